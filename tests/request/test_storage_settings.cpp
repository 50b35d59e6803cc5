// Request tests of the storage settings family: recycle mode (/6204, /6205), quotas (/6208,
// /6209) and disk groups (/6210), including a group rename carried out by the recorder's daemon.
#include "test_storage_fixture.h"

namespace {

using RecycleTest = StorageTest;

// Only a zero status from message 3475 gives the JSON "OK". Both a negative and a positive status
// give "ERROR", no answer gives kJsonError, and a body that is not JSON sends nothing.
TEST_F(RecycleTest, SetAnswersOkOnlyWhenTheDaemonAgrees)
{
    CgiResult ok = post("/6204", "{\"mode\": 1, \"esata\": 2}", status_line(3475, 0));
    EXPECT_EQ(ok.out, kJsonHeader + "{ \"status\": \"OK\" }");
    // The payload is a RecycleModeRecord of mode then esata.
    EXPECT_EQ(ok.payloads(3475), std::vector<std::string>{bytes_of(RecycleModeRecord{1, 2})});
    for (int32_t status : {-1, 1})
        EXPECT_EQ(post("/6204", "{\"mode\": 0, \"esata\": 0}", status_line(3475, status)).out,
                  kJsonHeader + "{ \"status\": \"ERROR\" }")
            << status;
    EXPECT_EQ(post("/6204", "{\"mode\": 0, \"esata\": 0}").out, kJsonError);
    CgiResult bad = post("/6204", "mode=1", status_line(3475, 0));
    EXPECT_EQ(bad.out, "");
    EXPECT_TRUE(bad.daemon.empty());
}

TEST_F(RecycleTest, ReadAnswersModeAndEsata)
{
    // /6205 sends a single zero word to message 3431 and answers the two fields of the
    // RecycleModeRecord it gets back.
    CgiResult r = get("/6205", "", answer_line(3431, bytes_of(RecycleModeRecord{2, 1})));
    EXPECT_EQ(r.out, kJsonHeader + "{ \"mode\": 2, \"esata\": 1 }");
    EXPECT_EQ(r.payloads(3431), std::vector<std::string>{word_bytes(0)});
    EXPECT_EQ(get("/6205").out, kJsonError);
}

using QuotaTest = StorageTest;

// The channel is narrowed to one byte, so callers pass values from 0 to 255. The value 200 used
// below fits.
QuotaEntry quota_entry(int channel, int video_quota, int picture_quota, int video_used, int picture_used)
{
    QuotaEntry entry{};
    entry.channel = static_cast<uint8_t>(channel);
    entry.video_quota = video_quota;
    entry.picture_quota = picture_quota;
    entry.video_used = video_used;
    entry.picture_used = picture_used;
    return entry;
}

// Lays out a quota answer as an enable word and a count word, followed by the raw entries. The
// count is written as given and may differ from the number of entries, which the bounds test
// relies on.
std::string quota_payload(int32_t enable, int32_t count, const std::vector<QuotaEntry> &entries)
{
    std::string bytes = word_bytes(enable) + word_bytes(count);
    for (const QuotaEntry &entry : entries)
        bytes += bytes_of(entry);
    return bytes;
}

// Builds a JSON array of n zeros. For example, n = 3 gives "[ 0, 0, 0 ]".
std::string zeros_json(int n)
{
    std::string text = "[ ";
    for (int i = 0; i < n; ++i)
        text += i ? ", 0" : "0";
    return text + " ]";
}

TEST_F(QuotaTest, ReadAnswersQuotasWithGroupsAndDisks)
{
    // Group 1 is stored as "Lobby", so the second of the 16 channel names in the answer is "Lobby"
    // and the rest are empty.
    GroupRecord second{};
    second.id = 1;
    copy_text(second.name, "Lobby");
    ASSERT_EQ(write_group(db().c_str(), &second), 0);
    DiskConfigRecord first_disk = config_disk(3, 0, "", "", "");
    first_disk.group = 1;
    put_disk(first_disk);
    put_disk(config_disk(5, 0, "", "", "", "", "", 0));
    // max_chan and group_enable are answered from these two parameters, not from the daemon.
    set_param("max_cameras", 16);
    set_param("group_mode", 1);

    CgiResult r = get("/6208", "",
                      answer_line(3529, quota_payload(1, 2, {quota_entry(0, 100, 10, 40, 2), quota_entry(200, 5, 6, 7, 8)})));

    // The disk array has 36 entries, and in this setup only the first is nonzero (2).
    std::string disks = "[ 2, 0";
    for (int i = 2; i < 36; ++i)
        disks += ", 0";
    disks += " ]";
    // Each quota entry is echoed in the order channel, video_used, video_quota, picture_used,
    // picture_quota. Channel 200 shows the whole byte range is kept.
    EXPECT_EQ(r.out, kJsonHeader +
                         "{ \"enable\": 1, \"quota_array\": [ "
                         "{ \"channel\": 0, \"video_used\": 40, \"video_quota\": 100, \"picture_used\": 2, "
                         "\"picture_quota\": 10 }, "
                         "{ \"channel\": 200, \"video_used\": 7, \"video_quota\": 5, \"picture_used\": 8, "
                         "\"picture_quota\": 6 } ], "
                         "\"channel\": [ \"\", \"Lobby\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", "
                         "\"\", \"\", \"\", \"\" ], "
                         "\"disk\": " + disks + ", \"max_chan\": 16, \"group_enable\": 1 }");
    // The request to message 3529 carries an empty payload.
    EXPECT_EQ(r.payloads(3529), std::vector<std::string>{""});
}

TEST_F(QuotaTest, ReadsNoMoreEntriesThanThePayloadHolds)
{
    // Counts how many entries the answer holds by counting the "video_used" keys in it.
    auto entries_answered = [&](const std::string &payload) {
        CgiResult r = get("/6208", "", answer_line(3529, payload));
        size_t count = 0;
        for (size_t at = r.out.find("\"video_used\""); at != std::string::npos; at = r.out.find("\"video_used\"", at + 1))
            ++count;
        return count;
    };
    std::vector<QuotaEntry> sixty_four(64, quota_entry(1, 1, 1, 1, 1));
    // The number of entries read is the smallest of the count word, 64, and what the payload
    // holds. Count 64 with 2 entries gives 2, count 500 with 64 gives 64, count 3 gives 3, and a
    // negative count gives 0.
    EXPECT_EQ(entries_answered(quota_payload(1, 64, {quota_entry(1, 1, 1, 1, 1), quota_entry(2, 2, 2, 2, 2)})), 2u);
    EXPECT_EQ(entries_answered(quota_payload(1, 64, sixty_four)), 64u);
    EXPECT_EQ(entries_answered(quota_payload(1, 500, sixty_four)), 64u);
    EXPECT_EQ(entries_answered(quota_payload(1, 3, sixty_four)), 3u);
    EXPECT_EQ(entries_answered(quota_payload(1, -1, sixty_four)), 0u);
}

TEST_F(QuotaTest, AnEmptyAnswerGivesDefaults)
{
    // An empty payload gives enable 0, no quota entries, 16 empty names and 36 zero disks. With no
    // max_cameras set in this test, max_chan answers 32.
    EXPECT_EQ(get("/6208", "", answer_line(3529, "")).out,
              kJsonHeader + "{ \"enable\": 0, \"quota_array\": [ ], \"channel\": [ \"\", \"\", \"\", \"\", \"\", \"\", "
                            "\"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\", \"\" ], \"disk\": " +
                  zeros_json(36) + ", \"max_chan\": 32, \"group_enable\": 0 }");
    // When the daemon gives no answer at all, the reply is kJsonError instead of the defaults.
    EXPECT_EQ(get("/6208").out, kJsonError);
}

TEST_F(QuotaTest, SetSendsTheQuotaPayload)
{
    // Four entries are given, and two are sent. The video_used value of 9 is not carried over,
    // since the expected entry has zero used values.
    CgiResult r = post("/6209",
                       "{\"enable\": 1, \"quota_array\": [ {\"channel\": 3, \"video_quota\": 50, \"picture_quota\": 5, "
                       "\"video_used\": 9}, {\"channel\": 300, \"video_quota\": 1}, {\"video_quota\": 7}, "
                       "{\"channel\": 255, \"video_quota\": 2} ]}",
                       status_line(3530, 0));
    EXPECT_EQ(r.out, kTextHeader + "OK");
    QuotaPayload expected{};
    expected.enable = 1;
    // The count word is the number of entries kept, not the number in the body.
    expected.count = 2;
    expected.entries[0] = quota_entry(3, 50, 5, 0, 0);
    // The channel is one byte: 300 does not fit (cut, it would set channel 44's quota), and an
    // entry without a channel names none. Both are left out.
    expected.entries[1] = quota_entry(255, 2, 0, 0, 0);
    expect_same_bytes(r.payloads(3530)[0], bytes_of(expected));
    // enable alone, with no quota_array, is accepted and sent. A status of 2 then answers "Error".
    EXPECT_EQ(post("/6209", "{\"enable\": 0}", status_line(3530, 2)).out, kTextHeader + "Error");
}

TEST_F(QuotaTest, SetTakesAtMostSixtyFourEntriesAndNeedsEnable)
{
    std::string entries;
    // Builds 70 entries with channels 0 to 69, which is more than the payload's 64 slots.
    for (int i = 0; i < 70; ++i)
        entries += std::string(i ? ", " : "") + "{\"channel\": " + std::to_string(i) + "}";
    CgiResult r = post("/6209", "{\"enable\": 1, \"quota_array\": [" + entries + "]}", status_line(3530, 0));
    QuotaPayload sent{};
    // Copies the sent bytes back into a QuotaPayload so its fields can be read.
    std::memcpy(&sent, r.payloads(3530)[0].data(), sizeof(sent));
    // Only the first 64 entries are kept, so the last slot holds channel 63.
    EXPECT_EQ(sent.count, 64);
    EXPECT_EQ(sent.entries[63].channel, 63);

    // A body without enable, or a cut-off one, is refused with no output and no message.
    for (const char *body : {"{\"quota_array\": []}", "{\"enable\": "}) {
        CgiResult refused = post("/6209", body, status_line(3530, 0));
        EXPECT_EQ(refused.out, "") << body;
        EXPECT_TRUE(refused.daemon.empty()) << body;
    }
    // A valid body with no daemon answer gives kTextError.
    EXPECT_EQ(post("/6209", "{\"enable\": 1}").out, kTextError);
}

using GroupTest = StorageTest;

// Builds the GroupRecord expected for a rename message. It is zero-initialised, so unused
// characters of both texts stay zero.
GroupRecord rename_payload(int id, const char *name, const char *second = "")
{
    GroupRecord rename{};
    rename.id = id;
    copy_text(rename.name, name);
    copy_text(rename.second, second);
    return rename;
}

TEST_F(GroupTest, DisablingStoresZeroAndTellsTheDaemon)
{
    set_param("group_mode", 1);
    // The mode is stored as 0 both when group_enable is 0 and when it is absent. Only message 3442
    // with a zero word is sent, and the given names rename nothing.
    for (const char *body : {"{\"group_enable\": 0, \"channel\": [\"a\"]}", "{}"}) {
        CgiResult r = post("/6210", body);
        EXPECT_EQ(r.out, kTextHeader + "OK") << body;
        EXPECT_EQ(r.daemon_ids(), std::vector<int>{3442}) << body;
        EXPECT_EQ(r.payloads(3442)[0], word_bytes(0));
        EXPECT_EQ(param("group_mode", -1), 0);
    }
}

TEST_F(GroupTest, EnablingStoresTheModeAndRenamesTheGroups)
{
    // Group 1 is stored with second set to "0101". The rename below keeps that value and replaces
    // only the name.
    GroupRecord second{};
    second.id = 1;
    copy_text(second.name, "old");
    copy_text(second.second, "0101");
    ASSERT_EQ(write_group(db().c_str(), &second), 0);
    CgiResult r = post("/6210", "{\"group_enable\": 2, \"channel\": [\"Entrance\", \"Yard\"]}");
    EXPECT_EQ(r.out, kTextHeader + "OK");
    // When the mode changes, message 3442 with the new mode is sent first. Then one 3436 rename is
    // sent per name, in array order, with the index as group id, and a final 1307 follows with an
    // empty payload.
    EXPECT_EQ(r.daemon_ids(), (std::vector<int>{3442, 3436, 3436, 1307}));
    EXPECT_EQ(r.payloads(3442)[0], word_bytes(2));
    std::vector<std::string> renames = r.payloads(3436);
    expect_same_bytes(renames[0], bytes_of(rename_payload(0, "Entrance")));
    expect_same_bytes(renames[1], bytes_of(rename_payload(1, "Yard", "0101")));
    EXPECT_EQ(r.payloads(1307), std::vector<std::string>{""});
    EXPECT_EQ(param("group_mode", -1), 2);
}

TEST_F(GroupTest, AnActiveModeIsKeptAndAtMostSixteenGroupsAreRenamed)
{
    // The mode is already nonzero, so group_enable 2 neither stores nor sends a new mode.
    set_param("group_mode", 1);
    std::string names;
    for (int i = 0; i < 17; ++i)
        names += std::string(i ? ", " : "") + "\"" + std::string(70, static_cast<char>('a' + i)) + "\"";
    CgiResult r = post("/6210", "{\"group_enable\": 2, \"channel\": [" + names + "]}");
    EXPECT_EQ(r.out, kTextHeader + "OK");
    EXPECT_TRUE(r.payloads(3442).empty());
    EXPECT_EQ(param("group_mode", -1), 1);
    std::vector<std::string> renames = r.payloads(3436);
    // Only the first 16 names are sent, and each name is cut to 64 characters.
    ASSERT_EQ(renames.size(), 16u);
    expect_same_bytes(renames[15], bytes_of(rename_payload(15, std::string(64, 'p').c_str())));
    EXPECT_EQ(r.daemon_ids().back(), 1307);
    // An unfinished body writes nothing.
    EXPECT_EQ(post("/6210", "{\"group_enable\"").out, "");
}

TEST_F(GroupTest, RecorderRenamesTheGroupInTheDatabase)
{
    // With Daemon::Recorder the request is answered by the recorder, which writes the names into
    // the group database itself.
    CgiRequest request = CgiRequest::post_json("/6210", "{\"group_enable\": 1, \"channel\": [\"Front\", \"Back\"]}");
    request.daemon = Daemon::Recorder;
    EXPECT_EQ(run(request).out, kTextHeader + "OK");
    EXPECT_EQ(field_text(group(0).name), "Front");
    EXPECT_EQ(field_text(group(1).name), "Back");
    // A group not named in the request keeps an empty name.
    EXPECT_EQ(field_text(group(2).name), "");

    CgiRequest quotas = CgiRequest::get("/6208");
    quotas.daemon = Daemon::Recorder;
    // A following /6208 answers the names just stored.
    EXPECT_NE(run(quotas).out.find("\"channel\": [ \"Front\", \"Back\", \"\""), std::string::npos);
}

using SettingsBadMemberTest = BadMemberTest;

TEST_F(SettingsBadMemberTest, WrongTypesAndNumbersBeyondThirtyTwoBitsActAsMissingMembers)
{
    // Starts with one valid entry, so that only the second entry carries the member under test.
    const std::string quota = "{\"enable\": 1, \"quota_array\": [{\"channel\": 3, \"video_quota\": 5}, ";
    expect_as_missing({
        {"/6204", "{\"mode\": @, \"esata\": 1}", "{\"esata\": 1}", status_line(3475, 0)},
        {"/6204", "{\"mode\": 1, \"esata\": @}", "{\"mode\": 1}", status_line(3475, 0)},
        {"/6209", "{\"enable\": @, \"quota_array\": [{\"channel\": 3}]}", "{\"quota_array\": [{\"channel\": 3}]}",
         status_line(3530, 0)},
        {"/6209", quota + "{\"channel\": @, \"video_quota\": 6}]}", quota + "{\"video_quota\": 6}]}",
         status_line(3530, 0), {"256", "300", "-1"}},
        {"/6210", "{\"group_enable\": @, \"channel\": [\"a\"]}", "{\"channel\": [\"a\"]}"},
        // A name that is not a text renames nothing (a number is a text in its decimal form).
        {"/6210", "{\"group_enable\": 1, \"channel\": [\"a\", @]}", "{\"group_enable\": 1, \"channel\": [\"a\"]}",
         "", {}, {"[1, 2]", "{\"n\": 3}", "null", "2.5", "true"}},
    });
}

} // namespace
