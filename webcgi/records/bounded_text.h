// Bounded texts in fixed record fields, the house's replacement for strcpy and friends: records
// carry char[N] fields that may be full (no NUL), and every text from a request or the daemon is
// cut to fit rather than trusted to.
#pragma once
#include <cstddef>
#include <string_view>

// Bounded copy: at most size - 1 characters of src, always NUL-terminated (when size > 0).
// Returns the length of src, so a result >= size means the text was cut.
size_t copy_text(char *dst, size_t size, std::string_view src);
// Text of a fixed field that may lack its NUL: at most `size` bytes.
std::string_view field_text(const char *field, size_t size);
template <size_t N> std::string_view field_text(const char (&field)[N]) { return field_text(field, N); }
template <size_t N> size_t copy_text(char (&dst)[N], std::string_view src) { return copy_text(dst, N, src); }
