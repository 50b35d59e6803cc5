// A JSON answer written as it is made (see json_stream.h). json-c's spaced form: a container opens
// with "{" or "[", each member follows ", " (the first " "), an object member is "\"key\": value",
// and the container closes with " }" or " ]" (so an empty one is "{ }" or "[ ]"); numbers as
// printf's "%lld" gives them; texts escaped as json-c escapes them (\" \\ \/ \b \f \n \r \t and
// \u00xx for the other bytes below 0x20, every other byte as it is).
#include "json_stream.h"

#include <array>
#include <charconv>
#include <cstring>

#include "cgic.h"
#include "bounded_text.h"
#include "kit.h"

JsonStream::JsonStream(FILE *out) : out_(out != nullptr ? out : (cgiOut != nullptr ? cgiOut : stdout))
{
    put("Content-type: application/json\r\n\r\n");
}

JsonStream::JsonStream(std::string *text) : text_(text) {}

JsonStream::~JsonStream() { flush(); }

void JsonStream::flush()
{
    write_out();
    if (out_ != nullptr)
        std::fflush(out_);
}

void JsonStream::write_out()
{
    if (used_ > 0 && text_ != nullptr)
        text_->append(buffer_, used_);
    else if (used_ > 0)
        std::fwrite(buffer_, 1, used_, out_);
    used_ = 0;
}

void JsonStream::put_long(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (used_ == sizeof buffer_)
            write_out();
        const size_t n = std::min(bytes.size(), sizeof buffer_ - used_);
        std::memcpy(buffer_ + used_, bytes.data(), n);
        used_ += n;
        bytes.remove_prefix(n);
    }
}

void JsonStream::separate()
{
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (depth_ == 0)
        return;
    if (has_member_[depth_ - 1])
        put(',');
    put(' ');
    has_member_[depth_ - 1] = true;
}

namespace {
// What each byte becomes in a JSON text: 0 itself, 1 \\u00xx, else its escape in k_escapes.
constexpr std::array<unsigned char, 256> escape_table()
{
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = 1; // \u00xx
    table['\b'] = 2;
    table['\n'] = 3;
    table['\r'] = 4;
    table['\t'] = 5;
    table['\f'] = 6;
    table['"'] = 7;
    table['\\'] = 8;
    table['/'] = 9;
    return table;
}
constexpr std::array<unsigned char, 256> k_escape = escape_table();
constexpr std::string_view k_escapes[] = {"", "", "\\b", "\\n", "\\r", "\\t", "\\f", "\\\"", "\\\\", "\\/"};
} // namespace

void JsonStream::put_escaped(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(text.data());
    size_t plain = 0; // start of the bytes not written yet
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char escape = k_escape[bytes[i]];
        if (escape == 0)
            continue;
        put(text.substr(plain, i - plain));
        if (escape > 1) {
            put(k_escapes[escape]);
        } else {
            const char unicode[] = {'\\', 'u', '0', '0', hex[bytes[i] >> 4], hex[bytes[i] & 0xF]};
            put(std::string_view(unicode, sizeof unicode));
        }
        plain = i + 1;
    }
    put(text.substr(plain));
}

JsonStream &JsonStream::begin_object()
{
    separate();
    put('{');
    if (depth_ < k_max_depth)
        has_member_[depth_] = false;
    ++depth_;
    return *this;
}

JsonStream &JsonStream::end_object()
{
    put(" }");
    --depth_;
    return *this;
}

JsonStream &JsonStream::begin_array()
{
    separate();
    put('[');
    if (depth_ < k_max_depth)
        has_member_[depth_] = false;
    ++depth_;
    return *this;
}

JsonStream &JsonStream::end_array()
{
    put(" ]");
    --depth_;
    return *this;
}

JsonStream &JsonStream::key(std::string_view name)
{
    separate();
    put('"');
    put_escaped(name);
    put("\": ");
    after_key_ = true;
    return *this;
}

JsonStream &JsonStream::value(int64_t number)
{
    separate();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    put(std::string_view(digits, static_cast<size_t>(end - digits)));
    return *this;
}

JsonStream &JsonStream::value(std::string_view text)
{
    separate();
    put('"');
    put_escaped(text);
    put('"');
    return *this;
}

JsonStream &JsonStream::value(json_object *tree)
{
    if (tree == nullptr) {
        separate();
        put("null");
        return *this;
    }
    // A value with a printer of its own: a part printed already (json_prerendered, a boolean
    // carrying its text), or anything else json-c prints its own way.
    if (void *text = json_object_get_userdata(tree)) {
        separate();
        if (json_object_is_type(tree, json_type_boolean))
            put(*static_cast<const std::string *>(text));
        else
            put(json_object_to_json_string_ext(tree, JSON_C_TO_STRING_SPACED));
        return *this;
    }
    switch (json_object_get_type(tree)) {
    case json_type_object: {
        begin_object();
        json_object_object_foreach(tree, name, member) {
            key(name);
            value(member);
        }
        return end_object();
    }
    case json_type_array: {
        begin_array();
        const size_t count = json_object_array_length(tree);
        for (size_t i = 0; i < count; ++i)
            value(json_object_array_get_idx(tree, i));
        return end_array();
    }
    case json_type_string:
        return value(std::string_view(json_object_get_string(tree), static_cast<size_t>(json_object_get_string_len(tree))));
    case json_type_int: {
        // json-c keeps numbers beyond INT64_MAX as unsigned.
        const int64_t number = json_object_get_int64(tree);
        if (number != INT64_MAX)
            return value(number);
        separate();
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, json_object_get_uint64(tree)).ptr;
        put(std::string_view(digits, static_cast<size_t>(end - digits)));
        return *this;
    }
    case json_type_boolean:
        separate();
        put(json_object_get_boolean(tree) ? "true" : "false");
        return *this;
    default: // doubles, in json-c's own form
        separate();
        put(json_object_to_json_string_ext(tree, JSON_C_TO_STRING_SPACED));
        return *this;
    }
}

JsonStream &JsonStream::fields(std::span<const RecordField> fields, const void *record)
{
    // The keys as written ("\"key\": "), made once for a field list written many times.
    if (fields.data() != keyed_fields_) {
        keyed_fields_ = fields.data();
        key_texts_.clear();
        for (const RecordField &f : fields) {
            std::string text = "\"";
            for (const unsigned char c : std::string_view(f.key)) {
                if (k_escape[c] > 1)
                    text += k_escapes[k_escape[c]];
                else if (k_escape[c] == 1)
                    text += std::string("\\u00") + "0123456789abcdef"[c >> 4] + "0123456789abcdef"[c & 0xF];
                else
                    text += static_cast<char>(c);
            }
            key_texts_.push_back(text + "\": ");
        }
    }
    const char *base = static_cast<const char *>(record);
    for (size_t i = 0; i < fields.size(); ++i) {
        const RecordField &f = fields[i];
        separate();
        put(key_texts_[i]);
        after_key_ = true;
        switch (f.type) {
        case FieldType::I32: {
            int32_t v;
            std::memcpy(&v, base + f.offset, sizeof v);
            value(int64_t{v});
            break;
        }
        case FieldType::I64: {
            int64_t v;
            std::memcpy(&v, base + f.offset, sizeof v);
            value(v);
            break;
        }
        case FieldType::U8:
            value(int64_t{static_cast<uint8_t>(base[f.offset])});
            break;
        case FieldType::Text:
            value(field_text(base + f.offset, f.size));
            break;
        case FieldType::Double: {
            double v;
            std::memcpy(&v, base + f.offset, sizeof v);
            json_object *number = json_object_new_double(v);
            value(number);
            json_object_put(number);
            break;
        }
        }
    }
    return *this;
}
