// The shared JSON encodings of the event pages and the stores behind them: schedules in their
// three variants, copy masks, trigger masks, PTZ lists, white-LED tables in both element forms,
// HTTP-notification parameters, alarm-output pairs, the audio file mask and the file helpers.
// The config database lives in a temporary sandbox root for the whole program.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "event_records.h"
#include "json_answer.h"
#include "json_encodings.h"
#include "lib/vk_alloc.h"

namespace {

// The sandbox root must be set before the first database call of the process.
const std::string g_root = [] {
    // Tests for the event pages' JSON encoders and decoders and the database stores behind them,
    // run against a temporary root directory. The initialiser makes a directory with mkdtemp, or
    // uses a fixed path if that fails, and exports it as NVR_ROOT; RootCleanup removes it once all
    // tests have run. The Encodings fixture empties every store kind the tests touch, both by
    // default and in the named tables, before each test. Schedule decoders are fed the 8 x 12
    // member built by full_schedule_json, and answers are compared as the text json_text prints.
    char pattern[] = "/tmp/nvr-encodings-XXXXXX";
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable array, not
    // a string literal.
    const char *dir = mkdtemp(pattern);
    std::string root = dir != nullptr ? dir : "/tmp/nvr-encodings";
    // The last argument 1 overwrites any NVR_ROOT already in the environment.
    setenv("NVR_ROOT", root.c_str(), 1);
    return root;
}();

struct RootCleanup : ::testing::Environment {
    void TearDown() override { std::filesystem::remove_all(g_root); }
};
// gtest takes ownership of the environment. TearDown runs once after the last test and removes the
// root with everything written under it.
const auto *g_cleanup = ::testing::AddGlobalTestEnvironment(new RootCleanup);

JsonPtr parse(const std::string &text)
{
    // A failed parse is recorded as a test failure showing the text, but the null is still
    // returned, so the caller's later ASSERT stops the test.
    JsonPtr o = json_parse_request(text.c_str());
    EXPECT_TRUE(o) << text;
    return o;
}

std::string text(json_object *o) { return json_text(o); }

template <typename T> std::string to_bytes(const T &record)
{
    // Copies the record's raw bytes, padding included, so EXPECT_EQ compares whole records and
    // prints both on a mismatch.
    return std::string(reinterpret_cast<const char *>(&record), sizeof record);
}

std::unique_ptr<ScheduleRecord> blank_schedule()
{
    auto s = std::make_unique<ScheduleRecord>();
    // Every byte is zeroed, so memcmp between two records made here compares only what the code
    // under test wrote.
    std::memset(s.get(), 0, sizeof *s);
    return s;
}

// A schedule request member of 8 days x 12 periods, period p of day d = ["dd:pp", "dd:pp+1", d*100+p].
std::string full_schedule_json()
{
    // For example, d = 3 and p = 4 give the period ["03:04","03:05",304], and d = 7, p = 11 gives
    // action 711, as checked below.
    std::string days = "[";
    for (int d = 0; d < 8; ++d) {
        days += d ? ",[" : "[";
        for (int p = 0; p < 12; ++p) {
            char period[64];
            // The comma goes before every period but the first, so the inner array stays valid
            // JSON.
            snprintf(period, sizeof period, "%s[\"%02d:%02d\",\"%02d:%02d\",%d]", p ? "," : "", d, p, d, p + 1, d * 100 + p);
            days += period;
        }
        days += "]";
    }
    return days + "]";
}

struct Encodings : ::testing::Test {
    void SetUp() override
    {
        // All six kinds are cleared in the default place and in each named table the tests use, so
        // no test sees rows written by another.
        for (const VkdbKind *kind : {&k_kind_ptz_params, &k_kind_peoplecnt_ptz_params, &k_kind_whiteled_params,
                                     &k_kind_peoplecnt_wled_params, &k_kind_http_notification_params,
                                     &k_kind_alarm_audio_file}) {
            vkdb_delete_all(VKDB_MAIN, *kind);
            for (const char *table : {"t1", "t2", "event_type_1", "event_type_2"})
                vkdb_delete_all(VKDB_MAIN, *kind, table);
        }
    }
};

// ---- schedules ------------------------------------------------------------------------------------

TEST_F(Encodings, ScheduleOutputFormHasEightDaysOfTwelvePeriodObjects)
{
    auto s = blank_schedule();
    copy_text(s->days[0].periods[0].start_time, "00:00");
    copy_text(s->days[0].periods[0].end_time, "23:59");
    s->days[0].periods[0].action_type = 3;
    std::memset(s->days[7].periods[11].start_time, 'x', SCHEDULE_TIME_SIZE); // no NUL in the field
    // The record holds more than twelve periods per day. This thirteenth one must not appear
    // anywhere in the answer.
    copy_text(s->days[7].periods[12].start_time, "never answered");
    JsonPtr o(get_schedule_json_object(s.get()));
    ASSERT_EQ(json_array_count(o.get()), 8);
    for (int d = 0; d < 8; ++d)
        ASSERT_EQ(json_array_count(json_element(o.get(), d)), 12);
    EXPECT_EQ(text(json_element(json_element(o.get(), 0), 0)),
              R"({ "startTime": "00:00", "endTime": "23:59", "actionType": 3 })");
    EXPECT_EQ(text(json_element(json_element(o.get(), 0), 1)), R"({ "startTime": "", "endTime": "", "actionType": 0 })");
    // The unterminated field is read for its full width, 32 bytes, and no further into the next
    // field.
    EXPECT_EQ(json_member_text(json_element(json_element(o.get(), 7), 11), "startTime"), std::string(32, 'x'));
    EXPECT_EQ(text(o.get()).find("never"), std::string::npos);
}

// Pages with several schedules answer each one's text made straight from the record: the bytes
// json-c prints for the object form, disabled days blanked in the camera variant.
TEST_F(Encodings, ScheduleTextIsWhatJsonCPrintsForTheObjectForm)
{
    auto s = blank_schedule();
    JsonPtr request = parse("{\"s\": " + full_schedule_json() + "}");
    ASSERT_EQ(get_schedule_by_json(request.get(), "s", s.get()), 0);
    // The quote, slash, backslash and tab check that the direct text escapes exactly as json-c
    // does, for example the slash as \/.
    copy_text(s->days[2].periods[3].start_time, "a\"b/c\\d\te");
    std::memset(s->days[7].periods[11].end_time, 'x', SCHEDULE_TIME_SIZE); // no NUL in the field
    // Only day 4 is whole-day enabled, so the camera variant keeps day 4 and blanks the other
    // seven.
    s->days[4].whole_day_enable = 1;
    const auto blank = blank_schedule();
    // Both a filled record and an all-zero one must give identical text by the two routes.
    for (const ScheduleRecord *schedule : {s.get(), blank.get()}) {
        JsonPtr plain(get_schedule_json_object(schedule));
        EXPECT_EQ(get_schedule_json_text(schedule), text(plain.get()));
        JsonPtr camera(get_schedule_json_object_ipc(schedule));
        // The true argument selects the camera variant of the text.
        EXPECT_EQ(get_schedule_json_text(schedule, true), text(camera.get()));
    }
}

TEST_F(Encodings, ScheduleInputIsPositionalAndClearsTheRest)
{
    JsonPtr request = parse("{\"s\": " + full_schedule_json() + "}");
    auto s = blank_schedule();
    // The 0x5a fill shows any byte the decoder leaves unwritten.
    std::memset(s.get(), 0x5a, sizeof *s);
    ASSERT_EQ(get_schedule_by_json(request.get(), "s", s.get()), 0);
    EXPECT_STREQ(s->days[3].periods[4].start_time, "03:04");
    EXPECT_STREQ(s->days[3].periods[4].end_time, "03:05");
    // 711 is 7 * 100 + 11, the third value of the last period of the last day.
    EXPECT_EQ(s->days[7].periods[11].action_type, 711);
    // Places beyond the twelfth and the whole-day words are cleared.
    EXPECT_EQ(s->days[2].periods[12].start_time[0], 0);
    EXPECT_EQ(s->days[2].whole_day_enable, 0);
    EXPECT_EQ(s->days[2].whole_day_action_type, 0);
}

TEST_F(Encodings, ScheduleInputCutsTimesAndReadsMissingPartsAsEmpty)
{
    const std::string long_time(40, '9');
    // Day 1 is an empty array, day 2's first period is empty and days 3 to 7 are absent. Each of
    // these reads as empty texts and 0, not as an error.
    JsonPtr request = parse(R"({"s": [[[")" + long_time + R"(", "b"]], [], [[], ["x"]]]})");
    auto s = blank_schedule();
    ASSERT_EQ(get_schedule_by_json(request.get(), "s", s.get()), 0);
    // A 40-character time keeps 31 characters plus the terminator in the 32-byte field.
    EXPECT_EQ(std::string(s->days[0].periods[0].start_time), std::string(31, '9'));
    EXPECT_STREQ(s->days[0].periods[0].end_time, "b");
    EXPECT_EQ(s->days[0].periods[0].action_type, 0);
    EXPECT_STREQ(s->days[2].periods[1].start_time, "x");
    EXPECT_EQ(s->days[2].periods[1].end_time[0], 0);
    EXPECT_EQ(s->days[5].periods[0].start_time[0], 0);
}

TEST_F(Encodings, ScheduleOutputSentBackIsNotAcceptedAsInput)
{
    auto s = blank_schedule();
    copy_text(s->days[1].periods[0].start_time, "08:00");
    // The answer gives each period as an object, but the decoder wants positional arrays. Sending
    // the answer back therefore fails with -1 and leaves the target untouched.
    JsonPtr answer(get_schedule_json_object(s.get()));
    JsonPtr request(json_object_new_object());
    // json_object_get adds a reference, because request now also holds answer and both JsonPtrs
    // release their own.
    json_object_object_add(request.get(), "schedule", json_object_get(answer.get()));
    auto target = blank_schedule();
    copy_text(target->days[0].periods[0].start_time, "kept");
    EXPECT_EQ(get_schedule_by_json(request.get(), "schedule", target.get()), -1);
    EXPECT_STREQ(target->days[0].periods[0].start_time, "kept");
}

TEST_F(Encodings, ScheduleInputRefusals)
{
    auto s = blank_schedule();
    // Refused: a number, an object, and an array whose first day is not an array. Null arguments
    // in each position are refused too.
    JsonPtr request = parse(R"({"a": 5, "b": {"x": 1}, "c": [5]})");
    EXPECT_EQ(get_schedule_by_json(request.get(), "missing", s.get()), -1);
    EXPECT_EQ(get_schedule_by_json(request.get(), "a", s.get()), -1);
    EXPECT_EQ(get_schedule_by_json(request.get(), "b", s.get()), -1);
    EXPECT_EQ(get_schedule_by_json(request.get(), "c", s.get()), -1);
    EXPECT_EQ(get_schedule_by_json(nullptr, "a", s.get()), -1);
    EXPECT_EQ(get_schedule_by_json(request.get(), nullptr, s.get()), -1);
    EXPECT_EQ(get_schedule_by_json(request.get(), "a", nullptr), -1);
    EXPECT_EQ(get_schedule_json_object(nullptr), nullptr);
}

TEST_F(Encodings, CameraScheduleVariantBlanksDisabledDaysAndEnablesEveryDay)
{
    auto s = blank_schedule();
    copy_text(s->days[0].periods[0].start_time, "01:00");
    copy_text(s->days[1].periods[0].start_time, "02:00");
    // Only day 1 is whole-day enabled, so day 0's period is blanked in the answer while day 1's is
    // kept.
    s->days[1].whole_day_enable = 1;
    JsonPtr out(get_schedule_json_object_ipc(s.get()));
    EXPECT_EQ(text(json_element(json_element(out.get(), 0), 0)), R"({ "startTime": "", "endTime": "", "actionType": 0 })");
    EXPECT_EQ(json_member_text(json_element(json_element(out.get(), 1), 0), "startTime"), std::string("02:00"));

    JsonPtr request = parse("{\"s\": " + full_schedule_json() + "}");
    // Decoding with the camera variant sets whole_day_enable on all eight days, whatever the
    // request holds.
    ASSERT_EQ(get_schedule_by_json_ipc(request.get(), "s", s.get()), 0);
    for (const ScheduleDay &day : s->days)
        EXPECT_EQ(day.whole_day_enable, 1);
    EXPECT_STREQ(s->days[6].periods[2].start_time, "06:02");
}

TEST_F(Encodings, ExtendedScheduleVariantBehavesAsThePlainPair)
{
    JsonPtr request = parse("{\"s\": " + full_schedule_json() + "}");
    auto plain = blank_schedule(), ex = blank_schedule();
    ASSERT_EQ(get_schedule_by_json(request.get(), "s", plain.get()), 0);
    ASSERT_EQ(get_schedule_by_json_ex(request.get(), "s", ex.get()), 0);
    // The extended decoder must fill every byte exactly as the plain one does, and its encoder
    // must print the same text.
    EXPECT_EQ(std::memcmp(plain.get(), ex.get(), sizeof *plain), 0);
    JsonPtr a(get_schedule_json_object(plain.get())), b(get_schedule_json_object_ex(ex.get()));
    EXPECT_EQ(text(a.get()), text(b.get()));
}

TEST_F(Encodings, SchedulesRoundTripThroughTheDatabase)
{
    JsonPtr request = parse("{\"s\": " + full_schedule_json() + "}");
    auto s = blank_schedule();
    ASSERT_EQ(get_schedule_by_json(request.get(), "s", s.get()), 0);
    // Stored for channel 4 in table t1. Reading channel 4 from t2 finds nothing and gives -1.
    ASSERT_EQ(write_whiteled_effective_schedule(VKDB_MAIN, s.get(), 4, "t1"), 0);
    auto back = blank_schedule();
    EXPECT_EQ(read_whiteled_effective_schedule(VKDB_MAIN, back.get(), 4, "t2"), -1); // other table
    ASSERT_EQ(read_whiteled_effective_schedule(VKDB_MAIN, back.get(), 4, "t1"), 0);
    EXPECT_EQ(std::memcmp(s.get(), back.get(), sizeof *s), 0);

    // Bits 9 and 63 name the target channels. Channel 8 is not in the mask, so reading it fails,
    // while channel 63 holds an exact copy.
    ASSERT_EQ(copy_http_notification_schedules(VKDB_MAIN, s.get(), "t1", (1ull << 9) | (1ull << 63)), 0);
    auto copied = blank_schedule();
    EXPECT_EQ(read_http_notification_schedule(VKDB_MAIN, copied.get(), "t1", 8), -1);
    ASSERT_EQ(read_http_notification_schedule(VKDB_MAIN, copied.get(), "t1", 63), 0);
    EXPECT_EQ(std::memcmp(s.get(), copied.get(), sizeof *s), 0);
}

// ---- copy masks and trigger masks -------------------------------------------------------------------

TEST_F(Encodings, CopyMaskFromChannelList)
{
    // copyCnt caps how many list elements are read, not how many bits get set. With count 1 only 3
    // is read, and a count longer than the list reads the whole list. Values 70, -1 and 64 fall
    // outside 0 to 63 and are skipped, as are non-numbers, though they still count toward copyCnt.
    // A count that is zero, negative, missing or not an int32 gives an empty mask.
    struct Case {
        const char *json;
        uint64_t mask;
    } cases[] = {
        {R"({"copyChn": [3, 70, 5], "copyCnt": 3})", (1ull << 3) | (1ull << 5)},
        {R"({"copyChn": [3, 70, 5], "copyCnt": 1})", 1ull << 3},
        {R"({"copyChn": [3, 5], "copyCnt": 9})", (1ull << 3) | (1ull << 5)},
        {R"({"copyChn": [0, 63, -1, 64], "copyCnt": 4})", 1ull | (1ull << 63)},
        {R"({"copyChn": [3, "x", null, {}, 6], "copyCnt": 5})", (1ull << 3) | (1ull << 6)},
        {R"({"copyChn": [3, 5], "copyCnt": 0})", 0},
        {R"({"copyChn": [3, 5], "copyCnt": -2})", 0},
        {R"({"copyChn": [3, 5]})", 0},
        {R"({"copyChn": 5, "copyCnt": 1})", 0},
        {R"({"copyCnt": 2})", 0},
        // Values are read by the typed reader: a number beyond 32 bits or a fraction is no
        // channel (cut to fit, 4294967301 would be channel 5), a text of digits is one.
        {R"({"copyChn": [4294967301, 1.5, "7", "7x", -4294967295], "copyCnt": 5})", 1ull << 7},
        {R"({"copyChn": [3, 5], "copyCnt": "2"})", (1ull << 3) | (1ull << 5)},
        {R"({"copyChn": [3, 5], "copyCnt": 4294967297})", 0},
        {R"({"copyChn": [3, 5], "copyCnt": 1.5})", 0},
        {R"({"copyChn": [3, 5], "copyCnt": [2]})", 0},
    };
    for (const Case &c : cases) {
        JsonPtr o = parse(c.json);
        EXPECT_EQ(get_copy_flag_by_json(o.get(), "copyChn", "copyCnt"), c.mask) << c.json;
    }
    // A null object gives an empty mask, not an error.
    EXPECT_EQ(get_copy_flag_by_json(nullptr, "copyChn", "copyCnt"), 0u);
}

TEST_F(Encodings, CopyMaskChannelsAscending)
{
    int32_t channels[EVENT_CHANNELS];
    // Filled with 0x7f, so the test shows that every slot after the last found channel is set to
    // 0.
    std::memset(channels, 0x7f, sizeof channels);
    // Bits 63, 5 and 0 come back ascending as 0, 5, 63, and the count 3 is returned.
    EXPECT_EQ(copy_mask_channels((1ull << 63) | (1ull << 5) | 1ull, channels), 3);
    EXPECT_EQ(channels[0], 0);
    EXPECT_EQ(channels[1], 5);
    EXPECT_EQ(channels[2], 63);
    EXPECT_EQ(channels[3], 0);
    EXPECT_EQ(channels[63], 0);
    EXPECT_EQ(copy_mask_channels(0, channels), 0);
}

TEST_F(Encodings, TriggerMaskTakesOnlyTheFirst32Positions)
{
    // Character i being '1' sets bit i: "0101" sets bits 1 and 3, giving 0xA, and "1x2 1" sets
    // bits 0 and 4, giving 0x11. Any other character leaves its bit clear, and characters past the
    // 32nd are ignored.
    EXPECT_EQ(get_trigger_channel_mask(std::string(40, '1').c_str()), 0xFFFFFFFFu);
    EXPECT_EQ(get_trigger_channel_mask("0101"), 0xAu);
    EXPECT_EQ(get_trigger_channel_mask("1x2 1"), 0x11u);
    EXPECT_EQ(get_trigger_channel_mask((std::string(32, '0') + "11").c_str()), 0u);
    EXPECT_EQ(get_trigger_channel_mask(""), 0u);
    EXPECT_EQ(get_trigger_channel_mask(nullptr), 0u);
}

// ---- PTZ actions ---------------------------------------------------------------------------------------

TEST_F(Encodings, PtzListAnswersOnlyActiveEntriesWithoutPattern)
{
    // The entry with acto_ptz_channel 0 counts as inactive and is left out of the answer. The
    // first entry's pattern 9 is stored but never answered.
    JsonPtr array = parse(R"([
        {"acto_ptz_channel": 2, "acto_ptz_type": 1, "acto_ptz_preset": 7, "acto_ptz_patrol": 0, "acto_ptz_pattern": 9},
        {"acto_ptz_channel": 0, "acto_ptz_type": 2, "acto_ptz_patrol": 4},
        {"acto_ptz_channel": 5, "acto_ptz_type": 2, "acto_ptz_patrol": 3}])");
    // set_ptz_params_by_json reports success with 1 and failure with 0, the reverse of the
    // decoders' 0 and -1.
    ASSERT_EQ(set_ptz_params_by_json(6, PTZ_EVENT_MOTION, array.get()), 1);
    JsonPtr out(get_ptz_params_json_object(PTZ_EVENT_MOTION, 6));
    EXPECT_EQ(text(out.get()),
              R"([ { "acto_ptz_channel": 2, "acto_ptz_type": 1, "acto_ptz_preset": 7, "acto_ptz_patrol": 0 }, )"
              R"({ "acto_ptz_channel": 5, "acto_ptz_type": 2, "acto_ptz_preset": 0, "acto_ptz_patrol": 3 } ])");

    PtzActionList list{};
    int count = -1;
    ASSERT_EQ(read_ptz_params(VKDB_MAIN, &list, PTZ_EVENT_MOTION, 6, &count), 0);
    EXPECT_EQ(count, 2);
    // chn_id comes from the event channel passed in, 6, not from the request.
    EXPECT_EQ(list.entries[0].chn_id, 6);
    EXPECT_EQ(list.entries[0].acto_ptz_pattern, 9); // stored, only not answered
    EXPECT_EQ(list.entries[0].zero, 0);

    // Other event types and channels keep their own lists.
    JsonPtr other(get_ptz_params_json_object(PTZ_EVENT_VIDEO_LOSS, 6));
    EXPECT_EQ(text(other.get()), "[ ]");
    JsonPtr pcnt(get_ptz_params_json_object(PTZ_EVENT_PEOPLE_COUNTING, 6));
    EXPECT_EQ(text(pcnt.get()), "[ ]");
}

TEST_F(Encodings, PtzDecoderBounds)
{
    PtzActionList list;
    JsonPtr array = parse("[]");
    JsonPtr object = parse("{}");
    // Event channels must lie in 0 to 63, the input must be an array, and the output list must
    // exist.
    EXPECT_EQ(get_ptz_params_by_json(64, 1, array.get(), &list), -1);
    EXPECT_EQ(get_ptz_params_by_json(-1, 1, array.get(), &list), -1);
    EXPECT_EQ(get_ptz_params_by_json(0, 1, nullptr, &list), -1);
    EXPECT_EQ(get_ptz_params_by_json(0, 1, array.get(), nullptr), -1);
    EXPECT_EQ(get_ptz_params_by_json(0, 1, object.get(), &list), -1);
    EXPECT_EQ(set_ptz_params_by_json(0, 1, nullptr), 0);
    EXPECT_EQ(set_ptz_params_by_json(64, 1, array.get()), 0);

    // 70 elements against a 64-entry list: element 63 lands in the last slot with acto_ptz_channel
    // 64, and the rest are dropped.
    std::string many = "[";
    for (int i = 0; i < 70; ++i)
        many += std::string(i ? "," : "") + "{\"acto_ptz_channel\": " + std::to_string(i + 1) + "}";
    JsonPtr big = parse(many + "]");
    // The 0x33 fill shows that the decoder clears the whole list before filling it.
    std::memset(&list, 0x33, sizeof list);
    ASSERT_EQ(get_ptz_params_by_json(63, 1, big.get(), &list), 0);
    EXPECT_EQ(list.entries[63].acto_ptz_channel, 64);
    EXPECT_EQ(list.entries[63].chn_id, 63);
    EXPECT_EQ(list.entries[63].acto_ptz_type, 0); // missing keys give 0, the list was cleared
}

TEST_F(Encodings, PtzEntryOperations)
{
    // Field order: event channel, PTZ channel, zero word, type, preset, patrol, pattern. Both
    // entries go under event type 2 for event channel 3.
    PtzActionEntry a{3, 2, 0, 1, 5, 0, 0};
    PtzActionEntry b{3, 4, 0, 2, 0, 6, 0};
    ASSERT_EQ(write_ptz_params(VKDB_MAIN, &a, 2), 0);
    ASSERT_EQ(write_ptz_params(VKDB_MAIN, &b, 2), 0);
    a.acto_ptz_preset = 9;
    ASSERT_EQ(write_ptz_params(VKDB_MAIN, &a, 2), 0); // same PTZ channel: replaced, not added
    PtzActionList list{};
    int count = 0;
    read_ptz_params(VKDB_MAIN, &list, 2, 3, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(list.entries[0].acto_ptz_preset, 9);

    PtzActionEntry changed{3, 7, 0, 3, 0, 0, 8};
    // The entry whose PTZ channel is 4 is overwritten. No entry has PTZ channel 40, so that update
    // gives -1.
    EXPECT_EQ(update_ptz_params(VKDB_MAIN, &changed, 2, 4), 0);
    EXPECT_EQ(update_ptz_params(VKDB_MAIN, &changed, 2, 40), -1);
    read_ptz_params(VKDB_MAIN, &list, 2, 3, &count);
    EXPECT_EQ(list.entries[1].acto_ptz_channel, 7);
    EXPECT_EQ(list.entries[1].acto_ptz_pattern, 8);

    EXPECT_EQ(delete_ptz_params(VKDB_MAIN, 2, 3, 2), 0);
    read_ptz_params(VKDB_MAIN, &list, 2, 3, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list.entries[1].acto_ptz_channel, 7);

    PtzActionEntry far{64, 1, 0, 1, 1, 0, 0};
    // Event channel 64 is out of range, so the write fails and the table event_type_2 still holds
    // its one row.
    EXPECT_EQ(write_ptz_params(VKDB_MAIN, &far, 2), -1);
    EXPECT_EQ(vkdb_count(VKDB_MAIN, k_kind_ptz_params, "event_type_2"), 1);

    // A copy gives every active entry the target as its event channel.
    ASSERT_EQ(copy_ptz_params_all(VKDB_MAIN, &list, 2, (1ull << 10) | (1ull << 11)), 0);
    PtzActionList copied{};
    read_ptz_params(VKDB_MAIN, &copied, 2, 11, &count);
    EXPECT_EQ(copied.entries[1].chn_id, 11);
    EXPECT_EQ(copied.entries[1].acto_ptz_channel, 7);
}

TEST_F(Encodings, PeopleCountingPtzListIsItsOwn)
{
    PtzActionEntry entry{1, 3, 0, 1, 2, 0, 0};
    // The people-counting list is kept apart from the numbered event tables, so the
    // k_kind_ptz_params table event_type_20 stays empty.
    ASSERT_EQ(write_peoplecnt_ptz_params(VKDB_MAIN, &entry), 0);
    JsonPtr out(get_ptz_params_json_object(PTZ_EVENT_PEOPLE_COUNTING, 1));
    EXPECT_EQ(json_array_count(out.get()), 1);
    EXPECT_EQ(vkdb_count(VKDB_MAIN, k_kind_ptz_params, "event_type_20"), 0);
    JsonPtr array = parse("[]");
    // An empty array clears the list and still counts as success.
    EXPECT_EQ(set_ptz_params_by_json(1, PTZ_EVENT_PEOPLE_COUNTING, array.get()), 1);
    JsonPtr cleared(get_ptz_params_json_object(PTZ_EVENT_PEOPLE_COUNTING, 1));
    EXPECT_EQ(json_array_count(cleared.get()), 0);
}

// ---- white-LED actions ---------------------------------------------------------------------------------

TEST_F(Encodings, WhiteLedBothElementFormsStoreTheSameEntry)
{
    auto positional = std::make_unique<WhiteLedTable>();
    auto objects = std::make_unique<WhiteLedTable>();
    JsonPtr a = parse(R"({"w": [[2, 1, 30]]})");
    JsonPtr b = parse(R"({"w": [{"chnid": 2, "mode": 1, "time": 30}]})");
    int count_a = 0, count_b = 0;
    // The positional form [chnid, mode, time] and the object form give byte-identical tables. The
    // block index and each entry's chn_id come from the channel argument, 5.
    ASSERT_EQ(get_white_params_by_json(5, positional.get(), a.get(), "w", &count_a), 0);
    ASSERT_EQ(get_white_params_by_json(5, objects.get(), b.get(), "w", &count_b), 0);
    EXPECT_EQ(count_a, 1);
    EXPECT_EQ(count_b, 1);
    EXPECT_EQ(std::memcmp(positional.get(), objects.get(), sizeof(WhiteLedTable)), 0);
    const WhiteLedEntry &e = positional->blocks[5].entries[0];
    EXPECT_EQ(e.chn_id, 5);
    EXPECT_EQ(e.chnid, 2);
    EXPECT_EQ(e.mode, 1);
    EXPECT_EQ(e.time, 30);
}

TEST_F(Encodings, WhiteLedDecoderClearsTheTableAndBoundsTheEntries)
{
    auto table = std::make_unique<WhiteLedTable>();
    std::memset(table.get(), 0x44, sizeof(WhiteLedTable));
    JsonPtr empty = parse(R"({"w": []})");
    // Even an empty list clears the whole table, every block and not just block 9, which is why
    // block 0 and the last entry of block 63 read 0.
    ASSERT_EQ(get_white_params_by_json(9, table.get(), empty.get(), "w"), 0);
    EXPECT_EQ(table->blocks[9].entries[0].chn_id, 9); // the channel's first word
    EXPECT_EQ(table->blocks[0].entries[0].chn_id, 0);
    EXPECT_EQ(table->blocks[63].entries[63].time, 0);

    std::string many = "{\"w\": [";
    for (int i = 0; i < 70; ++i)
        many += std::string(i ? "," : "") + "[" + std::to_string(i) + ",1,2]";
    JsonPtr big = parse(many + "]}");
    int count = 0;
    // 70 elements are decoded but only 64 fit, so count is 64 and the last slot holds element 63.
    ASSERT_EQ(get_white_params_by_json(63, table.get(), big.get(), "w", &count), 0);
    EXPECT_EQ(count, 64);
    EXPECT_EQ(table->blocks[63].entries[63].chnid, 63);

    JsonPtr odd = parse(R"({"w": {"chnid": 1}, "v": 5})");
    // A member that is an object or a number, or one that is missing, is refused. So are channel
    // 64 and a null table.
    EXPECT_EQ(get_white_params_by_json(1, table.get(), odd.get(), "w"), -1);
    EXPECT_EQ(get_white_params_by_json(1, table.get(), odd.get(), "v"), -1);
    EXPECT_EQ(get_white_params_by_json(1, table.get(), odd.get(), "missing"), -1);
    EXPECT_EQ(get_white_params_by_json(64, table.get(), big.get(), "w"), -1);
    EXPECT_EQ(get_white_params_by_json(1, nullptr, big.get(), "w"), -1);
}

TEST_F(Encodings, WhiteLedParamsRoundTripThroughTheDatabase)
{
    auto table = std::make_unique<WhiteLedTable>();
    JsonPtr request = parse(R"({"w": [[2, 1, 30], [3, 0, 15]]})");
    int count = 0;
    ASSERT_EQ(get_white_params_by_json(7, table.get(), request.get(), "w", &count), 0);
    // The key pairs the event channel with the table name.
    WhiteLedKey key{7, "t1"};
    ASSERT_EQ(write_whiteled_params_all(VKDB_MAIN, &table->blocks[7], &key, count), 0);
    JsonPtr out(get_white_params_json_object(7, "t1"));
    EXPECT_EQ(text(out.get()), R"([ { "chnid": 2, "mode": 1, "time": 30 }, { "chnid": 3, "mode": 0, "time": 15 } ])");
    JsonPtr other(get_white_params_json_object(7, "t2"));
    EXPECT_EQ(text(other.get()), "[ ]");

    // Copying to the channel in bit 12 rewrites each entry's chn_id to 12 and keeps its other
    // fields.
    ASSERT_EQ(copy_whiteled_params(VKDB_MAIN, &table->blocks[7], count, "t1", 1ull << 12), 0);
    WhiteLedBlock block{};
    WhiteLedKey copied_key{12, "t1"};
    int copied = 0;
    ASSERT_EQ(read_whiteled_params(VKDB_MAIN, &block, &copied_key, &copied), 0);
    EXPECT_EQ(copied, 2);
    EXPECT_EQ(block.entries[1].chn_id, 12);
    EXPECT_EQ(block.entries[1].time, 15);
}

TEST_F(Encodings, PeopleCountingWhiteLedDecoderStopsAtTheFirstMissingElement)
{
    WhiteLedBlock list;
    std::memset(&list, 0x11, sizeof list);
    JsonPtr request = parse(R"({"w": [[2, 1, 30], null, [4, 4, 4]]})");
    int count = -1;
    // Decoding stops at the null element, so count is 1 and [4, 4, 4] is never read.
    ASSERT_EQ(get_pcnt_white_params_by_json(3, &list, request.get(), "w", &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list.entries[0].chn_id, 3);
    EXPECT_EQ(list.entries[0].time, 30);
    EXPECT_EQ(list.entries[1].chn_id, 0x11111111); // not cleared first

    ASSERT_EQ(write_peoplecnt_wled_params(VKDB_MAIN, &list, 3, count), 0);
    JsonPtr out(get_pcnt_white_params_json_object(3));
    EXPECT_EQ(text(out.get()), R"([ { "chnid": 2, "mode": 1, "time": 30 } ])");
    EXPECT_EQ(get_pcnt_white_params_by_json(3, &list, request.get(), "none"), -1);
}

// ---- HTTP notification ---------------------------------------------------------------------------------

TEST_F(Encodings, HttpParamsAreCopiedUnchangedAndCut)
{
    const std::string url = "http://host/x?a=%41%20b&c=%%";
    // Percent signs in any member are copied as they are, with no format handling.
    JsonPtr request = parse(R"({"h": {"url": ")" + url + R"(", "username": "u", "password": "p%s"}})");
    HttpNotificationParams record;
    // The 0x55 fill shows that the channel and the zero word are both set by the decoder.
    std::memset(&record, 0x55, sizeof record);
    ASSERT_EQ(get_http_params_by_json(4, &record, request.get(), "h"), 0);
    EXPECT_EQ(record.channel, 4);
    EXPECT_EQ(std::string(record.url), url);
    EXPECT_STREQ(record.password, "p%s");
    EXPECT_EQ(record.zero, 0);
    ASSERT_EQ(write_http_notification_params(VKDB_MAIN, &record, "t1"), 0);
    JsonPtr out(get_http_params_json_object(4, "t1"));
    // json-c prints each slash escaped as \/; the stored URL itself keeps plain slashes.
    EXPECT_EQ(text(out.get()), R"({ "chnId": 4, "url": "http:\/\/host\/x?a=%41%20b&c=%%", "username": "u", "password": "p%s" })");

    const std::string huge(600, 'u'), name(120, 'n'), pass(90, 'p');
    JsonPtr big = parse(R"({"h": {"url": ")" + huge + R"(", "username": ")" + name + R"(", "password": ")" + pass + R"("}})");
    ASSERT_EQ(get_http_params_by_json(4, &record, big.get(), "h"), 0);
    // Overlong texts are cut to 512, 96 and 64 characters.
    EXPECT_EQ(std::strlen(record.url), 512u);
    EXPECT_EQ(std::strlen(record.username), 96u);
    EXPECT_EQ(std::strlen(record.password), 64u);

    JsonPtr odd = parse(R"({"h": [1]})");
    EXPECT_EQ(get_http_params_by_json(4, &record, odd.get(), "h"), -1);
    EXPECT_EQ(get_http_params_by_json(4, &record, odd.get(), "none"), -1);
    EXPECT_EQ(get_http_params_by_json(4, nullptr, odd.get(), "h"), -1);

    // A channel without parameters answers empty texts under the channel asked for.
    JsonPtr none(get_http_params_json_object(30, "t1"));
    EXPECT_EQ(text(none.get()), R"({ "chnId": 30, "url": "", "username": "", "password": "" })");
}

// ---- values of the wrong JSON type ----------------------------------------------------------------------

// Inside every decoded member, a value of the wrong JSON type or a number outside int32 reads as a
// missing one (an empty text, 0), never as its serialised text or a number cut to 32 bits.
TEST_F(Encodings, DecodersReadWrongTypedValuesAsMissing)
{
    auto s = blank_schedule();
    // 4294967301 is beyond int32, so the action is 0. {} and [1] are not texts, so they read as
    // empty. "12" and "-4" are texts of digits and read as numbers. 1.5 is neither a text nor an
    // integer, so it reads as empty.
    JsonPtr schedule = parse(R"({"s": [[["08:00", 7, 4294967301], [{}, [1], "12"], [1.5, null, "-4"]]]})");
    ASSERT_EQ(get_schedule_by_json(schedule.get(), "s", s.get()), 0);
    EXPECT_STREQ(s->days[0].periods[0].start_time, "08:00");
    EXPECT_STREQ(s->days[0].periods[0].end_time, "7"); // an integer is a text in its decimal form
    EXPECT_EQ(s->days[0].periods[0].action_type, 0);
    EXPECT_STREQ(s->days[0].periods[1].start_time, "");
    EXPECT_STREQ(s->days[0].periods[1].end_time, "");
    EXPECT_EQ(s->days[0].periods[1].action_type, 12);
    EXPECT_STREQ(s->days[0].periods[2].start_time, "");
    EXPECT_EQ(s->days[0].periods[2].action_type, -4);

    PtzActionList list;
    JsonPtr ptz = parse(R"([{"acto_ptz_channel": "abc", "acto_ptz_type": 1.5, "acto_ptz_preset": 4294967301,
                              "acto_ptz_patrol": [2], "acto_ptz_pattern": "-3"}])");
    ASSERT_EQ(get_ptz_params_by_json(2, 1, ptz.get(), &list), 0);
    // Only the pattern, given as the text "-3", survives; chn_id 2 comes from the argument.
    EXPECT_EQ(to_bytes(list.entries[0]), to_bytes(PtzActionEntry{2, 0, 0, 0, 0, 0, -3}));

    auto table = std::make_unique<WhiteLedTable>();
    JsonPtr positional = parse(R"({"w": [[2, "x", 4294967296], [{}, 1.5, "30"]]})");
    ASSERT_EQ(get_white_params_by_json(4, table.get(), positional.get(), "w"), 0);
    // The entry fields run chn_id, chnid, mode, time. "x" and 4294967296 read as 0, and the text
    // "30" reads as 30.
    EXPECT_EQ(to_bytes(table->blocks[4].entries[0]), to_bytes(WhiteLedEntry{4, 2, 0, 0}));
    EXPECT_EQ(to_bytes(table->blocks[4].entries[1]), to_bytes(WhiteLedEntry{4, 0, 0, 30}));
    JsonPtr objects = parse(R"({"w": [{"chnid": [1], "mode": "1", "time": -2147483649}]})");
    ASSERT_EQ(get_white_params_by_json(4, table.get(), objects.get(), "w"), 0);
    // The text "1" gives mode 1, and a time below the int32 minimum reads as 0.
    EXPECT_EQ(to_bytes(table->blocks[4].entries[0]), to_bytes(WhiteLedEntry{4, 0, 1, 0}));

    HttpNotificationParams http;
    JsonPtr params = parse(R"({"h": {"url": 5, "username": ["u"], "password": {"p": 1}}})");
    ASSERT_EQ(get_http_params_by_json(1, &http, params.get(), "h"), 0);
    // The number 5 becomes the text "5", while an array and an object become empty texts.
    EXPECT_STREQ(http.url, "5");
    EXPECT_STREQ(http.username, "");
    EXPECT_STREQ(http.password, "");

    // An alarm-output element that is no text is one the array lacks: its record stays.
    EventAlarmOutRecord pair[2];
    std::memset(pair, 0, sizeof pair);
    copy_text(pair[0].text, "kept0");
    copy_text(pair[1].text, "kept1");
    JsonPtr outputs = parse(R"({"a": [{}, 12]})");
    ASSERT_EQ(get_event_chn_alarmout_by_object(3, outputs.get(), "a", pair), 0);
    EXPECT_STREQ(pair[0].text, "kept0");
    EXPECT_EQ(pair[0].channel, 0);
    // The second element, 12, becomes the text "12" and its record takes channel 3.
    EXPECT_STREQ(pair[1].text, "12");
    EXPECT_EQ(pair[1].channel, 3);
}

// ---- alarm-output pair and other functions ----------------------------------------------------------------

TEST_F(Encodings, AlarmOutputPair)
{
    JsonPtr out(get_event_chn_alarmout_object("01", "10"));
    // The two texts are answered as a two-element array in the order given.
    EXPECT_EQ(text(out.get()), R"([ "01", "10" ])");

    EventAlarmOutRecord pair[2];
    std::memset(pair, 0, sizeof pair);
    copy_text(pair[1].text, "kept");
    // A 70-character text is cut to 64 characters. With only one element in the array, pair[1]
    // keeps the text it had.
    JsonPtr one = parse(R"({"a": [")" + std::string(70, '1') + R"("]})");
    ASSERT_EQ(get_event_chn_alarmout_by_object(8, one.get(), "a", pair), 0);
    EXPECT_EQ(pair[0].channel, 8);
    EXPECT_EQ(pair[0].index, 0);
    EXPECT_EQ(std::string(pair[0].text), std::string(64, '1'));
    EXPECT_STREQ(pair[1].text, "kept");

    JsonPtr two = parse(R"({"a": ["x", "y", "z"]})");
    // Only the first two elements are read, and the second record takes index 1.
    ASSERT_EQ(get_event_chn_alarmout_by_object(8, two.get(), "a", pair), 0);
    EXPECT_EQ(pair[1].index, 1);
    EXPECT_STREQ(pair[1].text, "y");
    EXPECT_EQ(get_event_chn_alarmout_by_object(8, two.get(), "none", pair), -1);
    EXPECT_EQ(get_event_chn_alarmout_by_object(8, nullptr, "a", pair), -1);
}

TEST_F(Encodings, AudioFileMaskHasABitPerInstalledFile)
{
    // The fixture cleared the audio store, so no bit is set at the start.
    EXPECT_EQ(get_audio_file_id_mask(), 0);
    for (int id : {0, 3, 9, 5}) {
        AlarmAudioFileRecord record{};
        record.id = id;
        // Record 5 is written but marked not present, so it gets no bit; ids 0, 3 and 9 do.
        record.present = id == 5 ? 0 : 1;
        write_alarm_audio_file(VKDB_MAIN, &record);
    }
    EXPECT_EQ(get_audio_file_id_mask(), (1 << 0) | (1 << 3) | (1 << 9));
}

TEST_F(Encodings, RequestTokener)
{
    // A null text, non-JSON input and an unfinished object all give null.
    EXPECT_EQ(get_request_tokener_json_object(nullptr), nullptr);
    EXPECT_EQ(get_request_tokener_json_object("not json"), nullptr);
    EXPECT_EQ(get_request_tokener_json_object("{\"a\": "), nullptr);
    JsonPtr o(get_request_tokener_json_object(R"({"a": 1})"));
    ASSERT_TRUE(o);
    EXPECT_EQ(json_member_int_or(o.get(), "a", 0), 1);
}

TEST_F(Encodings, FileDataRoundTrip)
{
    const std::string path = g_root + "/file.bin";
    // An embedded NUL and a newline check that the write and read keep every byte.
    const std::string bytes("a\0b\nc", 5);
    ASSERT_EQ(vk_wirte_file_data(path.c_str(), bytes.data(), static_cast<int>(bytes.size())), 0);
    int size = -1;
    // The returned buffer belongs to the caller and is released with vk_free.
    char *data = vk_get_file_data(path.c_str(), &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, static_cast<size_t>(size)), bytes);
    vk_free(data);

    ASSERT_EQ(vk_wirte_file_data(path.c_str(), "", 0), 0); // truncates
    data = vk_get_file_data(path.c_str(), &size);
    EXPECT_EQ(size, 0);
    vk_free(data);

    // size is preset to 7 so the test shows that a failed read sets it to 0.
    size = 7;
    EXPECT_EQ(vk_get_file_data((g_root + "/missing").c_str(), &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(vk_get_file_data(nullptr, &size), nullptr);
    // Writing fails with -1 when a parent directory is missing or the path is null.
    EXPECT_EQ(vk_wirte_file_data((g_root + "/no/such/dir/f").c_str(), "x", 1), -1);
    EXPECT_EQ(vk_wirte_file_data(nullptr, "x", 1), -1);
}

} // namespace
