// Typed readers of JSON request members (see json_read.h).
#include "json_read.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Missing texts are "" views with a real address: an empty default view has a null data pointer,
// which must never reach memcpy.
constexpr std::string_view k_no_text("");

// Every member reader starts here: a null or non-object container, a null key or a missing key all
// give null, so each later reader reports them as Absent.
json_object *member_of(json_object *object, const char *key)
{
    json_object *member = nullptr;
    if (object == nullptr || key == nullptr || !json_object_is_type(object, json_type_object) ||
        !json_object_object_get_ex(object, key, &member))
        return nullptr;
    return member; // JSON null reads as a null member too
}

// A text that is one whole decimal integer, within int64.
bool decimal_text(const char *text, int64_t *out)
{
    if (text == nullptr || *text == '\0')
        return false;
    char *end = nullptr;
    // errno is cleared first because strtoll sets it only on failure, so a stale ERANGE from
    // earlier would otherwise reject a good number.
    errno = 0;
    long long number = std::strtoll(text, &end, 10);
    // end == text means no digits at all ("-"), a non-NUL end means trailing characters ("12a"),
    // and errno means beyond the long long range; each case is Invalid. strtoll itself skips
    // leading blanks, so " 12" is accepted.
    if (end == text || *end != '\0' || errno != 0)
        return false;
    *out = number;
    return true;
}

} // namespace

JsonMember json_value_int64(json_object *value, int64_t *out)
{
    if (value == nullptr)
        return JsonMember::Absent;
    int64_t number = 0;
    switch (json_object_get_type(value)) {
    case json_type_int:
        // json-c keeps integers above INT64_MAX as unsigned 64-bit values; they do not fit.
        if (json_object_get_uint64(value) > static_cast<uint64_t>(INT64_MAX) && json_object_get_int64(value) >= 0)
            return JsonMember::Invalid;
        // Reached for every JSON integer that fits int64, negative ones included.
        number = json_object_get_int64(value);
        break;
    case json_type_string:
        // Texts must be one whole decimal integer: "12" gives 12, while "1.5" or "" gives Invalid.
        if (!decimal_text(json_object_get_string(value), &number))
            return JsonMember::Invalid;
        break;
    // Doubles, booleans, arrays and objects are Invalid rather than Absent, so a caller can tell a
    // wrong type from a missing key.
    default:
        return JsonMember::Invalid;
    }
    *out = number;
    return JsonMember::Valid;
}

JsonMember json_value_int(json_object *value, int32_t *out, int32_t min, int32_t max)
{
    int64_t number = 0;
    JsonMember state = json_value_int64(value, &number);
    if (state != JsonMember::Valid)
        return state;
    // The range is checked on the 64-bit value before narrowing, so 4294967296 with the default
    // int32 range is Invalid instead of wrapping to 0.
    if (number < min || number > max)
        return JsonMember::Invalid;
    *out = static_cast<int32_t>(number);
    return JsonMember::Valid;
}

JsonMember json_value_text(json_object *value, std::string_view *out)
{
    if (value == nullptr)
        return JsonMember::Absent;
    // A JSON integer is accepted as text and reads as json-c's decimal form of it, e.g. 7 gives
    // "7". The view points into text held by the json object, so it is valid only while that
    // object lives.
    if (!json_object_is_type(value, json_type_string) && !json_object_is_type(value, json_type_int))
        return JsonMember::Invalid;
    const char *text = json_object_get_string(value);
    *out = text != nullptr ? std::string_view(text) : k_no_text;
    return JsonMember::Valid;
}

JsonMember json_read_int(json_object *object, const char *key, int32_t *out, int32_t min, int32_t max)
{
    return json_value_int(member_of(object, key), out, min, max);
}

JsonMember json_read_int64(json_object *object, const char *key, int64_t *out)
{
    return json_value_int64(member_of(object, key), out);
}

JsonMember json_read_text(json_object *object, const char *key, std::string_view *out)
{
    return json_value_text(member_of(object, key), out);
}

bool json_member_int(json_object *object, const char *key, int *out, int min, int max)
{
    int32_t value = 0;
    if (json_read_int(object, key, &value, min, max) != JsonMember::Valid)
        return false;
    *out = value;
    return true;
}

int json_member_int_or(json_object *object, const char *key, int fallback, int min, int max)
{
    // json_member_int writes only when the value is Valid, so the fallback survives both Absent
    // and Invalid. For example, a member "x" with fallback 5 returns 5.
    int value = fallback;
    json_member_int(object, key, &value, min, max);
    return value;
}

bool json_member_text(json_object *object, const char *key, std::string_view *out)
{
    return json_read_text(object, key, out) == JsonMember::Valid;
}

std::string_view json_member_text(json_object *object, const char *key)
{
    std::string_view text = k_no_text;
    json_member_text(object, key, &text);
    return text;
}

bool json_has_member(json_object *object, const char *key)
{
    // Unlike member_of, a member holding JSON null counts as present here.
    return object != nullptr && key != nullptr && json_object_is_type(object, json_type_object) &&
           json_object_object_get_ex(object, key, nullptr);
}

json_object *json_member_array(json_object *object, const char *key)
{
    json_object *member = member_of(object, key);
    // When member_of returns null, the type test fails and the result is null.
    return json_object_is_type(member, json_type_array) ? member : nullptr;
}

json_object *json_member_object(json_object *object, const char *key)
{
    json_object *member = member_of(object, key);
    return json_object_is_type(member, json_type_object) ? member : nullptr;
}

int json_array_count(json_object *array)
{
    if (!json_object_is_type(array, json_type_array))
        return 0;
    const size_t n = json_object_array_length(array);
    // Lengths above INT_MAX are clamped so the count always fits a non-negative int.
    return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

bool json_array_int(json_object *array, int index, int *out, int min, int max)
{
    // The index is checked against the count first, so a negative or too-large index reads as
    // missing before json-c is asked for the element.
    if (index < 0 || index >= json_array_count(array))
        return false;
    int32_t value = 0;
    if (json_value_int(json_object_array_get_idx(array, static_cast<size_t>(index)), &value, min, max) !=
        JsonMember::Valid)
        return false;
    *out = value;
    return true;
}

int json_array_int_or(json_object *array, int index, int fallback)
{
    int value = fallback;
    json_array_int(array, index, &value);
    return value;
}

std::string_view json_array_text(json_object *array, int index)
{
    std::string_view text = k_no_text;
    // The result stays k_no_text for a bad index or an element of the wrong type.
    if (index >= 0 && index < json_array_count(array))
        json_value_text(json_object_array_get_idx(array, static_cast<size_t>(index)), &text);
    return text;
}

int request_atoi(const char *request)
{
    if (request == nullptr)
        return 0;
    errno = 0;
    // An overflowing text becomes LLONG_MAX or LLONG_MIN from strtoll and is then saturated below:
    // "99999999999" gives INT_MAX.
    long long number = std::strtoll(request, nullptr, 10);
    if (number > INT_MAX)
        return INT_MAX;
    if (number < INT_MIN)
        return INT_MIN;
    return static_cast<int>(number);
}

void json_put_int(json_object *object, const char *key, int64_t value)
{
    json_object_object_add(object, key, json_object_new_int64(value));
}

void json_put_text(json_object *object, const char *key, std::string_view text)
{
    // An empty view may carry a null data pointer, so it takes the literal form. Other texts use
    // the length form, which needs no terminator and keeps any embedded NUL bytes.
    json_object_object_add(object, key,
                           text.empty() ? json_object_new_string("")
                                        : json_object_new_string_len(text.data(), static_cast<int>(text.size())));
}
