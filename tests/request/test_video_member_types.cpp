// Request members of the wrong JSON type through the real webcgi: a channel given as a text, an
// array, an object, null, a fraction or a number beyond 32 bits is answered exactly as a missing
// channel and stores nothing (cut to 32 bits, 4294967301 would be channel 5; 1.5 would be 1; the
// other types would read as channel 0). Value members of the wrong type count as absent: they
// leave the stored value alone, or refuse the request where the key is required.
#include <map>

#include "test_video_fixture.h"

namespace {

const std::string kOk = kTextHeader + "OK";

// The channel values that are not a channel number.
const char *const kNotAChannel[] = {R"("abc")", "[1, 2]", "{}", "null", "1.5", "4294967301", "-4294967291", R"("5x")"};

struct ChannelRow {
    const char *code;
    const char *member;
    std::string rest;     // the other members of a well-formed request
    std::string refused;  // the answer of the request without the member
};

std::vector<ChannelRow> channel_rows()
{
    const std::string schedule = R"("schedule": )" + TaggedSchedule{"t", 1}.request();
    const std::string entry = R"("type": 1, "acto_ptz_channel": 2, "acto_ptz_type": 1, "acto_ptz_preset": 1, )"
                              R"("old_chn_id": 2, "ptzChannel": [2])";
    return {
        {"/6010", "chnid", "", kJsonError},
        {"/6012", "camId",
         R"("enable": 1, "sensitivity": 3, "triChannels": "01", "triAlarms": 2, "interval": 30, "motionTable": "ff", "enableMS": 1)",
         ""},
        {"/6013", "camId", schedule, ""},
        {"/6152", "camId", schedule, kTextError},
        {"/6159", "camId", schedule, kTextError},
        {"/6098", "id", "", ""},
        {"/6112", "chnid", R"("sensitivity": 2, "enableMS": 1, "copyChn": [3], "copyCnt": 1, "dialog": {"chnid": 2, "enable": 1})", ""},
        {"/6113", "camId", R"("sensitivity": 1, "enable": 1, )" + schedule, ""},
        {"/6114", "camId", R"("sensitivity": 1, "triChannels": "1")", ""},
        {"/6117", "chnid", R"("enable": 1, "effective": [])", kJsonError},
        {"/6118", "camId", R"("enable": 1, "interval": 9, )" + schedule, kTextError},
        {"/6119", "camId", R"("type": 2, "triAlarms": 9)", kTextError},
        {"/6160", "chn_id", entry, kTextError},
        {"/6161", "chn_id", entry, kTextError},
        {"/6162", "chn_id", entry, kTextError},
        {"/6163", "chn_id", entry, kTextError},
        {"/6164", "chn_id", entry, kTextError},
    };
}

std::string body(const ChannelRow &row, const std::string &channel)
{
    std::string members;
    if (!channel.empty())
        members = "\"" + std::string(row.member) + "\": " + channel;
    if (!row.rest.empty())
        members += (members.empty() ? "" : ", ") + row.rest;
    return "{" + members + "}";
}

using MemberTypes = VideoTest;

TEST_F(MemberTypes, AChannelOfTheWrongTypeIsAMissingChannel)
{
    // The camera grid request is answered, should one go out.
    const std::string grid = answer_line(3206, std::string(sizeof(CameraMotionMap), '\0'));
    // The ptz rows need an entry to delete or change, should a request get through.
    for (int channel : {0, 1, 5}) {
        PtzActionList list{};
        list.entries[0] = {channel, 2, 0, 1, 1, 0, 0};
        write_ptz_params_all(db().c_str(), &list, PTZ_EVENT_MOTION, channel);
    }
    for (const ChannelRow &row : channel_rows()) {
        const std::string before = stored_state();
        // The request without the member: the answer every wrong type must give.
        CgiResult missing = post(row.code, body(row, ""), grid);
        EXPECT_EQ(missing.out, row.refused) << row.code;
        for (const char *value : kNotAChannel) {
            CgiResult r = post(row.code, body(row, value), grid);
            EXPECT_EQ(r.out, row.refused) << row.code << " " << value;
            EXPECT_TRUE(r.daemon.empty()) << row.code << " " << value;
        }
        EXPECT_EQ(stored_state(), before) << row.code;
        // The same request with a channel, even as a text of digits, gets through: the rows
        // fail on their channel only.
        CgiResult accepted = post(row.code, body(row, R"("5")"), grid);
        EXPECT_NE(accepted.out, row.refused) << row.code;
    }
}

TEST_F(MemberTypes, ADialogChannelOfTheWrongTypeSkipsTheDialog)
{
    const std::string before = stored_state();
    for (const char *value : kNotAChannel) {
        CgiResult r = post("/6112", std::string(R"({"chnid": 1, "copyCnt": 0, "dialog": {"chnid": )") + value +
                                        R"(, "enable": 1, "white": [], "whiteInfo": []}})");
        EXPECT_EQ(r.out, kOk) << value;
        EXPECT_EQ(r.daemon_ids(), (std::vector<int>{3509, 3251, 1410, 3212})) << value;
    }
    EXPECT_EQ(stored_state(), before);
}

// ---- value members ------------------------------------------------------------------------------

TEST_F(MemberTypes, WholeRecordSetRefusesARequiredKeyOfTheWrongType)
{
    const std::string keys[][2] = {
        {"enable", "1.5"},        {"enable", R"("on")"},          {"sensitivity", "[3]"},
        {"sensitivity", "4294967299"}, {"triAlarms", "{}"},       {"interval", "null"},
        {"enableMS", R"("x")"},   {"triChannels", "[]"},          {"motionTable", "{}"},
        {"motionTable", "null"},
    };
    const std::map<std::string, std::string> good = {
        {"camId", "5"},       {"enable", "1"},         {"sensitivity", "3"},        {"triChannels", R"("01")"},
        {"triAlarms", "2"},   {"interval", "30"},      {"motionTable", R"("ff")"}, {"enableMS", "1"},
    };
    const std::string before = stored_state();
    for (const auto &[key, value] : keys) {
        std::string request;
        for (const auto &[k, v] : good)
            request += (request.empty() ? "{" : ", ") + ("\"" + k + "\": ") + (k == key ? value : v);
        request += "}";
        CgiResult r = post("/6012", request);
        EXPECT_EQ(r.out, "") << request;
        EXPECT_TRUE(r.daemon.empty()) << request;
    }
    EXPECT_EQ(stored_state(), before);
}

TEST_F(MemberTypes, ValueKeysOfTheWrongTypeLeaveTheStoredValues)
{
    const MotionRecord start = sample_motion(3);
    put_motion(start);
    struct Case {
        const char *code;
        const char *request;
    } cases[] = {
        // Presence-driven sets: a key of the wrong type is an absent key.
        {"/6114", R"({"camId": 3, "sensitivity": 4294967301, "triChannels": ["1"], "triAlarms": "many", "interval": 1.5,
                      "enableMS": {}})"},
        {"/6113", R"({"camId": 3, "sensitivity": [1], "enableMS": null, "enable": "x", "triAlarms": -4294967296,
                      "interval": {}})"},
        {"/6118", R"({"camId": 3, "enable": "on", "interval": 2.5})"},
        {"/6119", R"({"camId": 3, "type": 2, "triAlarms": [9]})"},
        {"/6119", R"({"camId": 3, "type": 1, "triChannels": {"a": "11"}})"},
        {"/6119", R"({"camId": 3, "type": 1.0, "triAlarms": 9, "triChannels": "11"})"},
    };
    for (const Case &c : cases) {
        CgiResult r = post(c.code, c.request);
        EXPECT_EQ(r.out, kOk) << c.request;
        EXPECT_EQ(to_hex(bytes_of(motion(3))), to_hex(bytes_of(start))) << c.request;
    }
}

TEST_F(MemberTypes, EventActionsWithOnlyWrongTypedKeysStoreNoRecord)
{
    drop_motion(6);
    CgiResult r = post("/6117", R"({"chnid": 6, "enable": [1], "interval": {}, "triChannels": [], "triChnAlarms": "01",
                                    "audioId": 1.5, "email_interval": 4294967296, "tri_channels_pic": null,
                                    "effective": {"a": 1}, "whiteInfo": "none"})");
    EXPECT_EQ(r.out, kOk);
    EXPECT_EQ(r.daemon_ids(), std::vector<int>{1403});
    EXPECT_FALSE(has_motion(6));
    EXPECT_FALSE(schedule(SCHEDULE_KIND_MOTION_EFFECTIVE, 6));

    // Beside a key of the right type, the wrong ones still change nothing: only audioId moves.
    const MotionRecord start = sample_motion(6);
    put_motion(start);
    r = post("/6117", R"({"chnid": 6, "audioId": 9, "enable": [1], "triChnAlarms": [{}, "0011"], "interval": "1e3"})");
    EXPECT_EQ(r.out, kOk);
    MotionRecord expected = start;
    expected.audio_id = 9;
    copy_text(expected.tri_chn_alarms[1], "0011");
    EXPECT_EQ(to_hex(bytes_of(motion(6))), to_hex(bytes_of(expected)));
}

TEST_F(MemberTypes, PtzMembersOfTheWrongTypeReadAsMissing)
{
    // An entry member that is no integer gives 0; the action type 1.5 is no type at all.
    EXPECT_EQ(post("/6160", R"({"type": 1, "chn_id": 4, "acto_ptz_channel": 2, "acto_ptz_type": 1, "acto_ptz_preset": "7"})").out, kOk);
    EXPECT_EQ(post("/6160", R"({"type": 1, "chn_id": 4, "acto_ptz_channel": 3, "acto_ptz_type": 1.5, "acto_ptz_preset": 7})").out, kOk);
    PtzActionList list{};
    int count = 0;
    read_ptz_params(db().c_str(), &list, 1, 4, &count);
    EXPECT_EQ(to_hex(bytes_of(list.entries[0])), hex_of(PtzActionEntry{4, 2, 0, 1, 7, 0, 0}));
    EXPECT_EQ(to_hex(bytes_of(list.entries[1])), hex_of(PtzActionEntry{4, 3, 0, 0, 0, 0, 0}));

    // The event type is required like the channel; a PTZ channel to delete must be an integer.
    for (const char *request : {R"({"type": "motion", "chn_id": 4, "acto_ptz_channel": 2})",
                                R"({"type": 4294967297, "chn_id": 4, "acto_ptz_channel": 2})",
                                R"({"type": 1, "chn_id": 4, "acto_ptz_channel": "two"})",
                                R"({"type": 1, "chn_id": 4, "acto_ptz_channel": 4294967298})"})
        EXPECT_EQ(post("/6162", request).out, kTextError) << request;
    // Elements of the delete list that are no PTZ channel are skipped (cut, 4294967298 would be 2).
    EXPECT_EQ(post("/6164", R"({"type": 1, "chn_id": 4, "ptzChannel": [4294967298, "x", 2.0, null]})").out, kOk);
    read_ptz_params(db().c_str(), &list, 1, 4, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(post("/6164", R"({"type": 1, "chn_id": 4, "ptzChannel": ["3"]})").out, kOk);
    read_ptz_params(db().c_str(), &list, 1, 4, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list.entries[0].acto_ptz_channel, 2);
}

} // namespace
