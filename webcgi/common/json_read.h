// Typed readers of JSON request members: the one way handlers take numbers, texts and arrays out
// of a parsed request.
//
// A member is Absent (no such key, or JSON null), Valid, or Invalid (present but of the wrong JSON
// type, or a number outside the range asked for). Handlers treat Invalid exactly as they treat a
// missing member: the convenience forms below return false / the fallback for both, so a text,
// an array or an object where a channel number belongs never reads as channel 0, and a number
// outside the C type is never cut to fit.
//
// Integers: a JSON integer, or a text that is one whole decimal integer ("12", "-3"; browsers
// sometimes send numbers as texts). Fractions, booleans, other texts, arrays and objects are
// Invalid.
// Texts: a JSON string, or a JSON integer in its decimal form. Other types are Invalid.
#pragma once
#include <cstdint>
#include <json-c/json.h>
#include <string_view>

enum class JsonMember { Absent, Valid, Invalid };

// Readers with the tri-state result; *out is written only when Valid.
JsonMember json_read_int(json_object *object, const char *key, int32_t *out, int32_t min = INT32_MIN,
                         int32_t max = INT32_MAX);
JsonMember json_read_int64(json_object *object, const char *key, int64_t *out);
JsonMember json_read_text(json_object *object, const char *key, std::string_view *out);
// The same rules for one JSON value (an array element, a member already looked up).
JsonMember json_value_int(json_object *value, int32_t *out, int32_t min = INT32_MIN, int32_t max = INT32_MAX);
JsonMember json_value_int64(json_object *value, int64_t *out);
JsonMember json_value_text(json_object *value, std::string_view *out);

// Convenience forms: true / the value only when Valid.
bool json_member_int(json_object *object, const char *key, int *out, int min = INT32_MIN, int max = INT32_MAX);
int json_member_int_or(json_object *object, const char *key, int fallback, int min = INT32_MIN, int max = INT32_MAX);
// "" (a view with a real address) when not a valid text.
std::string_view json_member_text(json_object *object, const char *key);
bool json_member_text(json_object *object, const char *key, std::string_view *out);
bool json_has_member(json_object *object, const char *key); // present, whatever its type or value

// Arrays: the member when it is a JSON array, else null.
json_object *json_member_array(json_object *object, const char *key);
// The member when it is a JSON object, else null.
json_object *json_member_object(json_object *object, const char *key);
int json_array_count(json_object *array); // 0 for null
// Element `index` as an integer / text; false / "" when missing or not valid.
bool json_array_int(json_object *array, int index, int *out, int min = INT32_MIN, int max = INT32_MAX);
int json_array_int_or(json_object *array, int index, int fallback);
std::string_view json_array_text(json_object *array, int index);

// A request text that is one decimal number (a channel, a port): the atoi rule (leading blanks,
// sign, leading digits; 0 when there are none), saturated to the int range instead of wrapping.
int request_atoi(const char *request);

// Answer members.
void json_put_int(json_object *object, const char *key, int64_t value);
void json_put_text(json_object *object, const char *key, std::string_view text);
