// Bounded copies into fixed fields (see bounded_text.h).
#include "bounded_text.h"

#include <cstring>

size_t copy_text(char *dst, size_t size, std::string_view src)
{
    if (size == 0 || dst == nullptr)
        return src.size();
    // Leaves room for the NUL: size 4 and a 10-character src give n = 3, and the returned 10 >= 4
    // tells the caller the text was cut.
    size_t n = src.size() < size - 1 ? src.size() : size - 1;
    if (n > 0)
        std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
    return src.size();
}

std::string_view field_text(const char *field, size_t size)
{
    const void *nul = std::memchr(field, '\0', size);
    // A full field with no NUL yields all `size` bytes.
    return std::string_view(field, nul ? static_cast<const char *>(nul) - field : size);
}
