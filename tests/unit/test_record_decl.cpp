// The record declaration form (records/record_decl.h) and what the kit makes of it: one
// declaration gives the packed struct, the JSON field list, the request members and the layout
// visit; a code takes a subset, another order, another key or another range without restating the
// record. What a declaration must refuse to compile is checked by record_decl_refuses_bad_declarations
// (tests/layout/record_decl_check.cmake).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "json_answer.h"
#include "kit.h"
#include "records/record_decl.h"

// A record of every field form: keyed with and without a spec, keyless, text, array, sub-record.
NVR_RECORD(TrialPoint, 8,
    (int32_t, x, 0, "x"),
    (int32_t, y, 4, "y", range(-100, 100)));

// Offsets are given explicitly; pad, origin and spare have no key, so they appear in the layout
// but not in the field list; total is answer_only, so it is a field but not a member.
NVR_RECORD(TrialRecord, 64,
    (int32_t,    chnid,   0, "chnid", required_range(0, 63)),
    (uint8_t,    level,   4, "level"),                 // the type's range: 0-255
    (uint8_t[3], pad,     5),
    (int64_t,    total,   8, "total", answer_only),
    (double,     ratio,  16, "ratio"),
    (char[20],   name,   24, "name", required),
    (int32_t,    mode,   44, "mode", range(0, 2)),
    (TrialPoint, origin, 48),
    (int32_t[2], spare,  56));

namespace {

// Collects the keys in list order, so the tests check ordering as well as content.
std::vector<std::string> keys_of(std::span<const RecordField> fields)
{
    std::vector<std::string> keys;
    for (const RecordField &field : fields)
        keys.emplace_back(field.key);
    return keys;
}

// The overload for the fixed arrays that record_members and its helpers return.
template <size_t N> std::vector<std::string> keys_of(const std::array<MemberSpec, N> &members)
{
    std::vector<std::string> keys;
    for (const MemberSpec &member : members)
        keys.emplace_back(member.key);
    return keys;
}

// Compares every attribute of one member; the trace tags a failure with its key.
void expect_member(const MemberSpec &member, const char *key, MemberType type, int32_t min, int32_t max, bool required)
{
    SCOPED_TRACE(key);
    EXPECT_STREQ(member.key, key);
    EXPECT_EQ(member.type, type);
    EXPECT_EQ(member.min, min);
    EXPECT_EQ(member.max, max);
    EXPECT_EQ(member.required, required);
}

} // namespace

TEST(RecordDecl, TheStructHasTheDeclaredBytes)
{
    // alignof 1 shows the struct is packed, and its size equals the declared 64.
    static_assert(sizeof(TrialRecord) == 64 && alignof(TrialRecord) == 1);
    static_assert(std::is_same_v<decltype(TrialRecord::name), char[20]>);
    static_assert(std::is_same_v<decltype(TrialRecord::pad), uint8_t[3]>);
    static_assert(std::is_same_v<decltype(TrialRecord::origin), TrialPoint>);
    // Offsets equal the declared ones with no padding inserted, for example origin at 48.
    static_assert(offsetof(TrialRecord, total) == 8 && offsetof(TrialRecord, origin) == 48);
    static_assert(std::is_trivially_copyable_v<TrialRecord> && std::is_standard_layout_v<TrialRecord>);

    // A record reads and writes as its bytes, little-endian, whatever the host's alignment.
    TrialRecord record{};
    // 0x01020304 at offset 0 stores 04 first and 01 at byte 3; -2 at offset 8 fills bytes 8 to 15
    // starting with FE and ending with FF; origin.y sits at 48 + 4 = 52.
    record.chnid = 0x01020304;
    record.total = -2;
    record.origin.y = 7;
    unsigned char bytes[sizeof record];
    std::memcpy(bytes, &record, sizeof record);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
    EXPECT_EQ(bytes[8], 0xFE);
    EXPECT_EQ(bytes[15], 0xFF);
    EXPECT_EQ(bytes[52], 7);
}

TEST(RecordDecl, KeyedFieldsInDeclarationOrderWithTheirTypes)
{
    const auto &fields = record_fields<TrialRecord>();
    // Only keyed fields are listed, in declaration order; pad, origin and spare are skipped.
    EXPECT_EQ(keys_of(fields), (std::vector<std::string>{"chnid", "level", "total", "ratio", "name", "mode"}));
    struct Expected {
        FieldType type;
        uint32_t offset, size;
    };
    // size is 0 for numbers and the buffer length, 20, for the text field.
    const Expected expected[] = {{FieldType::I32, 0, 0},  {FieldType::U8, 4, 0},    {FieldType::I64, 8, 0},
                                 {FieldType::Double, 16, 0}, {FieldType::Text, 24, 20}, {FieldType::I32, 44, 0}};
    for (size_t i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(fields[i].key);
        EXPECT_EQ(fields[i].type, expected[i].type);
        EXPECT_EQ(fields[i].offset, expected[i].offset);
        EXPECT_EQ(fields[i].size, expected[i].size);
    }
    // The sub-record carries its own two keyed fields, x and y.
    EXPECT_TRUE(record_fields<TrialPoint>().size() == 2);
}

TEST(RecordDecl, MembersCarryTheDeclaredRangesAndLeaveAnswerOnlyFieldsOut)
{
    // Five members are the six keyed fields minus total, which is answer_only.
    constexpr auto members = record_members<TrialRecord>();
    static_assert(members.size() == 5);
    expect_member(members[0], "chnid", MemberType::Int, 0, 63, true);
    // level has no spec and gets its type's range, 0 to 255; ratio and name carry the full int32
    // bounds.
    expect_member(members[1], "level", MemberType::Int, 0, UINT8_MAX, false);
    expect_member(members[2], "ratio", MemberType::Double, INT32_MIN, INT32_MAX, false);
    expect_member(members[3], "name", MemberType::Text, INT32_MIN, INT32_MAX, true);
    expect_member(members[4], "mode", MemberType::Int, 0, 2, false);

    // Extra members come first, followed by the record's members in declaration order.
    constexpr MemberSpec extra[] = {{"cnt", MemberType::Int}, {"chnids", MemberType::Array}};
    constexpr auto with_extra = record_members<TrialRecord>(extra);
    EXPECT_EQ(keys_of(with_extra), (std::vector<std::string>{"cnt", "chnids", "chnid", "level", "ratio", "name", "mode"}));
}

TEST(RecordDecl, ACodeTakesPartOfARecordOrAnotherRange)
{
    // only_members follows the order of the given keys, not the declaration order, and keeps each
    // member's declared spec.
    constexpr auto part = only_members(record_members<TrialRecord>(), {"mode", "chnid"});
    EXPECT_EQ(keys_of(part), (std::vector<std::string>{"mode", "chnid"}));
    expect_member(part[1], "chnid", MemberType::Int, 0, 63, true);

    // override_member replaces the member with the same key in place, at index 4, and leaves the
    // others as they were.
    constexpr auto wider = override_member(record_members<TrialRecord>(), {"mode", MemberType::Int, 0, 5, true});
    expect_member(wider[4], "mode", MemberType::Int, 0, 5, true);
    expect_member(wider[0], "chnid", MemberType::Int, 0, 63, true);

    // A field list in another order gives its members in that order, with the declared ranges.
    constexpr auto listed = record_members(fields_in_order<TrialRecord>({"mode", "level"}));
    expect_member(listed[0], "mode", MemberType::Int, 0, 2, false);
    expect_member(listed[1], "level", MemberType::Int, 0, UINT8_MAX, false);
}

TEST(RecordDecl, AnswersListFieldsInTheirOwnOrderAndSpelling)
{
    // Picks fields by key in the given order; total is answer_only yet can still appear in an
    // answer.
    constexpr auto answer = fields_in_order<TrialRecord>({"name", "chnid", "total"});
    EXPECT_EQ(keys_of(answer), (std::vector<std::string>{"name", "chnid", "total"}));
    // Looks up a single field by key at compile time.
    constexpr RecordField mode = record_field<TrialRecord>("mode");
    EXPECT_EQ(mode.offset, 44u);
    // rename_field returns a new list; the renamed entry keeps chnid's offset, 0.
    constexpr auto renamed = rename_field(answer, "chnid", "channel");
    EXPECT_EQ(keys_of(renamed), (std::vector<std::string>{"name", "channel", "total"}));
    EXPECT_EQ(renamed[1].offset, 0u);
    EXPECT_STREQ(answer[1].key, "chnid"); // the list it came from keeps its keys
}

TEST(RecordDecl, FieldsReadAndWriteThroughTheKit)
{
    TrialRecord record{};
    record.chnid = 12;
    record.level = 200;
    // A value above INT32_MAX, so the int64 path is exercised.
    record.total = 5000000000;
    record.ratio = 0.5;
    // Six bytes copy "front" together with its terminating NUL.
    std::memcpy(record.name, "front", 6);
    record.mode = 2;
    record.spare[1] = 99; // no key: never answered
    JsonPtr object(json_object_new_object());
    record_to_json(record_fields<TrialRecord>(), &record, object.get());
    // Plain printing shows the keys in field order, with 0.5 printed as is.
    EXPECT_STREQ(json_object_to_json_string_ext(object.get(), JSON_C_TO_STRING_PLAIN),
                 R"({"chnid":12,"level":200,"total":5000000000,"ratio":0.5,"name":"front","mode":2})");

    // "spare" has no field, and the name is longer than the 20-byte buffer holds.
    JsonPtr request(json_tokener_parse(R"({"name":"a name far longer than nineteen","level":7,"spare":1})"));
    TrialRecord changed = record;
    // Two keys, name and level, are applied; spare is ignored.
    EXPECT_EQ(record_from_json(record_fields<TrialRecord>(), request.get(), &changed), 2);
    // 19 characters plus a NUL fill the 20 bytes.
    EXPECT_STREQ(changed.name, "a name far longer t"); // cut to the field, terminated
    EXPECT_EQ(changed.level, 7);
    // A field absent from the request keeps its previous value.
    EXPECT_EQ(changed.chnid, 12);
    EXPECT_EQ(changed.spare[1], 99);
}

TEST(RecordDecl, TheLayoutVisitNamesEveryFieldWithItsTypeAndOffset)
{
    std::vector<std::string> seen;
    // visit calls the lambda with each field's type as V, for every declared field including
    // keyless ones, and treats the sub-record as a single entry.
    record_layout<TrialRecord>::visit([&]<typename V>(const char *name, size_t offset) {
        seen.push_back(std::string(name) + "@" + std::to_string(offset) + "+" + std::to_string(sizeof(V)));
    });
    // Sizes come from sizeof(V), for example pad 3 and spare 2 × 4 = 8.
    EXPECT_EQ(seen, (std::vector<std::string>{"chnid@0+4", "level@4+1", "pad@5+3", "total@8+8", "ratio@16+8", "name@24+20",
                                              "mode@44+4", "origin@48+8", "spare@56+8"}));
    // name holds the declared record name as text.
    EXPECT_STREQ(record_layout<TrialRecord>::name, "TrialRecord");
}
