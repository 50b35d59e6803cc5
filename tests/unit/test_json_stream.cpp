// The streamed JSON answer writes exactly what json-c prints for the same tree (the answers are
// compared byte for byte): every byte in texts and keys, empty and nested containers, numbers at
// their limits, values json-c prints itself, and record fields of every type.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <json-c/json.h>
#include <string>

#include "json_answer.h"
#include "json_stream.h"
#include "kit.h"

namespace {

// The header JsonStream writes before any value; streamed checks it and strips it, so each answer
// compares with json-c's printing alone.
const std::string kHeader = "Content-type: application/json\r\n\r\n";

// What `write` streams, after the header.
std::string streamed(const std::function<void(JsonStream &)> &write)
{
    // open_memstream gives a FILE whose output collects in a malloc'd buffer; text and size are
    // only valid once the stream is flushed or closed.
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    {
        // The stream lives in its own scope so it is destroyed before out is closed; everything it
        // wrote must have reached text by then.
        JsonStream stream(out);
        write(stream);
    }
    std::fclose(out);
    // size excludes the NUL that open_memstream appends, and building the string from the length
    // keeps any NUL bytes written inside texts.
    std::string result(text, size);
    std::free(text);
    // EXPECT rather than ASSERT, so a wrong header is reported but the rest of the answer is still
    // returned and compared.
    EXPECT_EQ(result.substr(0, kHeader.size()), kHeader);
    return result.substr(kHeader.size());
}

// Takes ownership of tree: the printed text is copied into a std::string before json_object_put
// frees the tree, because json-c's returned buffer belongs to the object.
std::string printed(json_object *tree)
{
    std::string text = json_object_to_json_string_ext(tree, JSON_C_TO_STRING_SPACED);
    json_object_put(tree);
    return text;
}

json_object *text_of(const std::string &text)
{
    // The length form keeps embedded NUL bytes; the int cast is enough for the sizes used here, at
    // most 100000.
    return json_object_new_string_len(text.data(), static_cast<int>(text.size()));
}

TEST(JsonStream, TextsAndKeysAreEscapedAsJsonCEscapesThem)
{
    // Byte 0 is left out; the NUL case is the separate text below, where the key goes through
    // c_str() on both sides, so both cut that key at "nul".
    std::string every_byte;
    for (int c = 1; c < 256; ++c)
        every_byte.push_back(static_cast<char>(c));
    // Covers the empty text, every nonzero byte, an inner NUL, slash, backslash and quote, and
    // bytes from 0x7f upward.
    const std::string texts[] = {"", "plain", every_byte, std::string("nul\0inside", 10), "a/b\\c\"d", "\x7f\xc3\xa9"};
    for (const std::string &text : texts) {
        SCOPED_TRACE(text);
        json_object *object = json_object_new_object();
        json_object_object_add(object, text.c_str(), text_of(text));
        // The same key and value go to both sides, so whatever escaping json-c applies, the stream
        // must produce the same bytes.
        EXPECT_EQ(streamed([&](JsonStream &s) { s.begin_object().key(text.c_str()).value(text).end_object(); }),
                  printed(object));
    }
}

TEST(JsonStream, ContainersAndNumbersPrintAsJsonCPrintsThem)
{
    // The lambda at the next call writes the same items in the same order: empty object, empty
    // array, an object of numbers, a nested array, doubles, true and null.
    json_object *tree = json_object_new_array();
    json_object_array_add(tree, json_object_new_object());
    json_object_array_add(tree, json_object_new_array());
    json_object *numbers = json_object_new_object();
    // Signed 32- and 64-bit limits, each keyed by its own decimal text.
    for (const int64_t n : {int64_t{0}, int64_t{-1}, int64_t{INT32_MAX}, int64_t{INT32_MIN}, INT64_MAX, INT64_MIN})
        json_object_object_add(numbers, std::to_string(n).c_str(), json_object_new_int64(n));
    json_object_array_add(tree, numbers);
    json_object *inner = json_object_new_array();
    json_object *deep = json_object_new_object();
    json_object_object_add(deep, "empty", json_object_new_array());
    json_object_object_add(deep, "none", json_object_new_object());
    json_object_array_add(inner, deep);
    json_object_array_add(inner, json_object_new_int(7));
    json_object_array_add(tree, inner);
    // Negative zero, a large exponent, 0.1 and NaN test json-c's double formatting; the stream
    // side passes each as a json_object so it prints through the same value form.
    for (const double d : {1.5, 2.0, -0.0, 1e300, 0.1, double(NAN)})
        json_object_array_add(tree, json_object_new_double(d));
    json_object_array_add(tree, json_object_new_boolean(1));
    // A null element prints as null; the stream side matches it by passing a null json_object
    // pointer.
    json_object_array_add(tree, nullptr);

    const std::string streamed_text = streamed([](JsonStream &s) {
        s.begin_array();
        s.begin_object().end_object();
        s.begin_array().end_array();
        s.begin_object();
        for (const int64_t n : {int64_t{0}, int64_t{-1}, int64_t{INT32_MAX}, int64_t{INT32_MIN}, INT64_MAX, INT64_MIN})
            s.key(std::to_string(n)).value(n);
        s.end_object();
        s.begin_array().begin_object().key("empty").begin_array().end_array().key("none").begin_object().end_object();
        // end_object closes deep, then 7 is written and end_array closes inner.
        s.end_object().value(int64_t{7}).end_array();
        for (const double d : {1.5, 2.0, -0.0, 1e300, 0.1, double(NAN)}) {
            json_object *number = json_object_new_double(d);
            s.value(number);
            // The test keeps ownership of number and releases it right after the write.
            json_object_put(number);
        }
        json_object *yes = json_object_new_boolean(1);
        // The cast picks the json_object pointer form of value for the null pointer.
        s.value(yes).value(static_cast<json_object *>(nullptr));
        json_object_put(yes);
        s.end_array();
    });
    EXPECT_EQ(streamed_text, printed(tree));
}

// Trees as the handlers build them, answers and parts: json_answer prints them through JsonStream.
TEST(JsonStream, TreesPrintAsJsonCPrintsThem)
{
    // A double with a trailing zero, exponents, a value above INT64_MAX, the int64 limits,
    // escapes, and a bare text and a bare number as whole trees.
    const char *parsed[] = {
        R"({"a": 1.10, "b": [1e2, -0.5, 3], "c": {"d": null, "e": true, "f": false}, "g": "x\u0001\/\"y"})",
        R"([18446744073709551615, 9223372036854775807, -9223372036854775808, 0, {}, []])",
        R"("just a text")",
        "42",
    };
    for (const char *text : parsed) {
        SCOPED_TRACE(text);
        json_object *tree = json_tokener_parse(text);
        ASSERT_NE(tree, nullptr);
        // The tree stays alive until after the comparison because the expected text is json-c's
        // buffer inside it.
        EXPECT_EQ(streamed([&](JsonStream &s) { s.value(tree); }), json_object_to_json_string_ext(tree, JSON_C_TO_STRING_SPACED));
        json_object_put(tree);
    }
    // Built ones: unsigned and signed limits, a text with a NUL, members without value, parts
    // printed already at two depths.
    json_object *tree = json_object_new_object();
    // The unsigned maximum and the signed maximum check that both integer kinds print as json-c
    // prints them.
    json_object_object_add(tree, "u", json_object_new_uint64(UINT64_MAX));
    json_object_object_add(tree, "i", json_object_new_int64(INT64_MAX));
    json_object_object_add(tree, "t", text_of(std::string("a\0b", 3)));
    json_object_object_add(tree, "n", nullptr);
    json_object *part = json_object_new_array();
    json_object_array_add(part, json_object_new_int(1));
    json_object_array_add(part, nullptr);
    json_object_object_add(tree, "part", json_prerendered(part));
    json_object *list = json_object_new_array();
    json_object_array_add(list, json_prerendered_text("[ \"made\" ]"));
    json_object_array_add(list, json_object_new_double(0.25));
    json_object_object_add(tree, "list", list);
    // Here the reference is json_text, so streaming the tree must match the answer text
    // json_answer builds for it, prerendered parts included.
    EXPECT_EQ(streamed([&](JsonStream &s) { s.value(tree); }), json_text(tree));
    json_object_put(tree);
}

// One member of each type the record field list handles, with a 12-byte text buffer.
struct Sample {
    int32_t i32;
    int64_t i64;
    uint8_t u8;
    char text[12];
    double real;
};
// The slash in "te/xt" checks that field keys are escaped like any other key.
constexpr RecordField k_sample_fields[] = {
    FIELD_I32("i32", Sample, i32), FIELD_I64("i64", Sample, i64), FIELD_U8("u8", Sample, u8),
    FIELD_TEXT("te/xt", Sample, text), FIELD_DOUBLE("real", Sample, real),
};
// Reuses the offsets of i32 and text under other keys.
constexpr RecordField k_other_fields[] = {FIELD_I32("other", Sample, i32), FIELD_TEXT("text", Sample, text)};

TEST(JsonStream, RecordFieldsAreTheMembersRecordToJsonAdds)
{
    Sample first{-5, INT64_MIN, 250, "a\"b", 2.5};
    Sample second{};
    // All 12 bytes are used, so both sides must stop at the field size instead of looking for a
    // terminator.
    std::memcpy(second.text, "full-twelve!", sizeof second.text); // no terminating NUL
    json_object *tree = json_object_new_array();
    // Field lists taking turns: the keys of each list are its own.
    for (const Sample *sample : {&first, &second, &first}) {
        for (std::span<const RecordField> fields : {std::span<const RecordField>(k_sample_fields),
                                                    std::span<const RecordField>(k_other_fields)}) {
            json_object *object = json_object_new_object();
            record_to_json(fields, sample, object);
            json_object_array_add(tree, object);
        }
    }
    const std::string streamed_text = streamed([&](JsonStream &s) {
        s.begin_array();
        for (const Sample *sample : {&first, &second, &first}) {
            // fields writes the members into the open object just as record_to_json adds them to a
            // json-c object.
            s.begin_object().fields(k_sample_fields, sample).end_object();
            s.begin_object().fields(k_other_fields, sample).end_object();
        }
        s.end_array();
    });
    EXPECT_EQ(streamed_text, printed(tree));
}

TEST(JsonStream, AnswersLargerThanTheBufferArriveWhole)
{
    // Three 100000-byte texts make the answer larger than the stream's buffer; the check is that
    // the pieces arrive in order and none is lost.
    const std::string long_text(100000, 'x');
    json_object *tree = json_object_new_array();
    for (int i = 0; i < 3; ++i)
        json_object_array_add(tree, text_of(long_text));
    EXPECT_EQ(streamed([&](JsonStream &s) { s.begin_array().value(long_text).value(long_text).value(long_text).end_array(); }),
              printed(tree));
}

} // namespace
