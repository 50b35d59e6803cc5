// Request tests of the storage RAID family: creating (/6104) and removing (/6105) arrays, hot
// spares (/6106), rebuilds (/6107) and the RAID mode parameter (/6108, /6109).
#include "test_storage_fixture.h"

namespace {

using RaidTest = StorageTest;

// Builds the RaidPayload a create request is expected to send. The record is zero-initialised, so
// member slots past the given list and any padding stay zero, and the byte comparison checks them
// as well.
RaidPayload raid_payload(int32_t id, int32_t enable, int32_t level, int32_t count, std::vector<int32_t> members)
{
    RaidPayload raid{};
    raid.id = id;
    raid.enable = enable;
    raid.level = level;
    raid.member_count = count;
    for (size_t i = 0; i < members.size(); ++i)
        raid.members[i] = members[i];
    return raid;
}

// The port mask is read bit by bit from bit 0. Mask 5 is binary 101, so bits 0 and 2 are set and
// the members become {0, 2}, with sata_cnt sent as member_count.
TEST_F(RaidTest, CreateBuildsMembersFromTheSataPortMask)
{
    CgiResult r = post("/6104", "{\"id\": 10, \"enable\": 1, \"level\": 1, \"sata_cnt\": 2, \"sata_port\": 5}",
                       status_line(3420, 0));
    // A zero status from daemon message 3420 gives the text "OK". It is the only message sent.
    EXPECT_EQ(r.out, kTextHeader + "OK");
    EXPECT_EQ(r.daemon_ids(), std::vector<int>{3420});
    expect_same_bytes(r.payloads(3420)[0], bytes_of(raid_payload(10, 1, 1, 2, {0, 2})));
}

// Mask 262143 has bits 0 to 17 set, but only bits 0 to 15 become members, so the array holds 0 to
// 15. The payload is still sent when the daemon answers -1, and the reply is then "Error".
TEST_F(RaidTest, CreateTakesAtMostTheSixteenLowBits)
{
    std::vector<int32_t> all;
    for (int i = 0; i < 16; ++i)
        all.push_back(i);
    CgiResult r = post("/6104", "{\"id\": 15, \"enable\": 0, \"level\": 5, \"sata_cnt\": 16, \"sata_port\": 262143}",
                       status_line(3420, -1));
    EXPECT_EQ(r.out, kTextHeader + "Error");
    expect_same_bytes(r.payloads(3420)[0], bytes_of(raid_payload(15, 0, 5, 16, all)));
}

TEST_F(RaidTest, CreateRefusesIncompleteOrOutOfRangeInput)
{
    // Each body lacks a required member, has one out of range or is cut short JSON. Ids 9 and 16
    // are refused here, while id 15 is accepted above, so a create takes ids 10 to 15.
    const char *bodies[] = {
        "{\"id\": 9, \"enable\": 1, \"level\": 1, \"sata_cnt\": 2, \"sata_port\": 5}",
        "{\"id\": 16, \"enable\": 1, \"level\": 1, \"sata_cnt\": 2, \"sata_port\": 5}",
        "{\"enable\": 1, \"level\": 1, \"sata_cnt\": 2, \"sata_port\": 5}",
        "{\"id\": 10, \"level\": 1, \"sata_cnt\": 2, \"sata_port\": 5}",
        "{\"id\": 10, \"enable\": 1, \"level\": -1, \"sata_cnt\": 2, \"sata_port\": 5}",
        "{\"id\": 10, \"enable\": 1, \"level\": 1, \"sata_cnt\": -2, \"sata_port\": 5}",
        "{\"id\": 10, \"enable\": 1, \"level\": 1, \"sata_cnt\": 2, \"sata_port\": -5}",
        "{\"id\": 10, \"enable\": 1, \"level\": 1, \"sata_cnt\": 2}",
        "{\"id\": 10, \"enable\": 1, \"sata_cnt\": 2, \"sata_port\": 5}",
        "{\"id\": 10, \"enable\": 1, \"level\": 1, \"sata_port\": 5}",
        "{\"id\": 10,",
    };
    // A refused body writes no output at all and sends nothing to the daemon, even though a zero
    // status is queued.
    for (const char *body : bodies) {
        CgiResult r = post("/6104", body, status_line(3420, 0));
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(r.daemon.empty()) << body;
    }
}

// No status line is queued here, so no daemon answers. Each of the four RAID requests then writes
// kTextError.
TEST_F(RaidTest, NoAnswerGivesTheTextError)
{
    EXPECT_EQ(post("/6104", "{\"id\": 12, \"enable\": 1, \"level\": 0, \"sata_cnt\": 1, \"sata_port\": 1}").out,
              kTextError);
    EXPECT_EQ(get("/6105", "12").out, kTextError);
    EXPECT_EQ(post("/6106", "{\"port\": 3, \"hotflag\": 1}").out, kTextError);
    EXPECT_EQ(post("/6107", "{\"diskport\": 3, \"raidport\": 10}").out, kTextError);
}

TEST_F(RaidTest, RemoveTakesABareIdFromTenToSixteen)
{
    // The body is the id as bare text, not JSON. The payload is a RaidPayload with only the id set
    // and every other field zero.
    for (int id : {10, 16}) {
        CgiResult r = get("/6105", std::to_string(id), status_line(3421, 0));
        EXPECT_EQ(r.out, kTextHeader + "OK");
        RaidPayload raid{};
        raid.id = id;
        EXPECT_EQ(r.payloads(3421), std::vector<std::string>{bytes_of(raid)});
    }
    // Any nonzero status, here 2, answers "Error".
    EXPECT_EQ(get("/6105", "11", status_line(3421, 2)).out, kTextHeader + "Error");
    // 4294967306 cut to 32 bits would be id 10.
    for (const char *text : {"9", "17", "abc", "{\"id\": 12}", "", "4294967306"}) {
        CgiResult r = get("/6105", text, status_line(3421, 0));
        EXPECT_EQ(r.out, "") << text;
        EXPECT_TRUE(r.daemon.empty()) << text;
    }
}

TEST_F(RaidTest, HotSpareSetsOrClearsByFlag)
{
    // Both statuses are queued, but only the message chosen by hotflag is sent. A nonzero flag (2
    // here) sends message 3423, and its status 0 gives "OK". The payload is the port as one word.
    CgiResult set = post("/6106", "{\"port\": 3, \"hotflag\": 2}", status_line(3423, 0) + status_line(3424, 1));
    EXPECT_EQ(set.out, kTextHeader + "OK");
    EXPECT_EQ(set.daemon_ids(), std::vector<int>{3423});
    EXPECT_EQ(set.payloads(3423)[0], word_bytes(3));

    // Flag 0 sends message 3424 instead. Its queued status 1 gives "Error". Port 40 is passed on
    // unchanged.
    CgiResult clear = post("/6106", "{\"port\": 40, \"hotflag\": 0}", status_line(3423, 0) + status_line(3424, 1));
    EXPECT_EQ(clear.out, kTextHeader + "Error");
    EXPECT_EQ(clear.daemon_ids(), std::vector<int>{3424});
    EXPECT_EQ(clear.payloads(3424)[0], word_bytes(40));

    CgiResult bad = post("/6106", "hotflag=1", status_line(3423, 0));
    EXPECT_EQ(bad.out, "");
    EXPECT_TRUE(bad.daemon.empty());
}

TEST_F(RaidTest, RebuildSendsDiskAndArray)
{
    // The payload is a RaidRebuildPayload of the disk port followed by the array port.
    CgiResult r = post("/6107", "{\"diskport\": 5, \"raidport\": 11}", status_line(3425, 0));
    EXPECT_EQ(r.out, kTextHeader + "OK");
    EXPECT_EQ(r.payloads(3425), std::vector<std::string>{bytes_of(RaidRebuildPayload{5, 11})});
    // Status -4 answers "Error". A body that is not a JSON object ("[") writes nothing.
    EXPECT_EQ(post("/6107", "{\"diskport\": 5, \"raidport\": 11}", status_line(3425, -4)).out, kTextHeader + "Error");
    EXPECT_EQ(post("/6107", "[", status_line(3425, 0)).out, "");
}

TEST_F(RaidTest, ModeIsStoredAsZeroOrOne)
{
    // With no raidmode stored, /6108 answers 0.
    EXPECT_EQ(get("/6108").out, kTextHeader + "0");
    // /6109 writes the parameter directly and sends no daemon message.
    CgiResult r = get("/6109", "1");
    EXPECT_EQ(r.out, kTextHeader + "OK");
    EXPECT_TRUE(r.daemon.empty());
    EXPECT_EQ(param("raidmode", -1), 1);
    EXPECT_EQ(get("/6108").out, kTextHeader + "1");
    // Only "1" is stored as 1. Any other text, including "7", "-1" and a non-number, stores 0 and
    // still answers "OK". The mode is reset to 1 before each case, which shows the 0 was written.
    for (const char *text : {"7", "-1", "x"}) {
        set_param("raidmode", 1);
        EXPECT_EQ(get("/6109", text).out, kTextHeader + "OK") << text;
        EXPECT_EQ(param("raidmode", -1), 0) << text;
    }
}

using RaidBadMemberTest = BadMemberTest;

TEST_F(RaidBadMemberTest, WrongTypesAndNumbersBeyondThirtyTwoBitsActAsMissingMembers)
{
    // The create body is left open so that each entry can append the remaining members.
    const std::string create = "{\"enable\": 1, \"level\": 1, \"sata_cnt\": 2, ";
    // Both hot-spare messages get status 0, so either flag value reaches an answer.
    const std::string hot_spare = status_line(3423, 0) + status_line(3424, 0);
    // In each entry, @ marks the member under test, and the second text is the same body without
    // that member. The first entry adds 4294967306 to the values tried.
    expect_as_missing({
        // 4294967306 cut to 32 bits would be id 10.
        {"/6104", create + "\"sata_port\": 5, \"id\": @}", create + "\"sata_port\": 5}", status_line(3420, 0),
         {"4294967306"}},
        {"/6104", create + "\"id\": 10, \"sata_port\": @}", create + "\"id\": 10}", status_line(3420, 0)},
        {"/6106", "{\"port\": @, \"hotflag\": 1}", "{\"hotflag\": 1}", hot_spare},
        {"/6106", "{\"port\": 3, \"hotflag\": @}", "{\"port\": 3}", hot_spare},
        {"/6107", "{\"diskport\": @, \"raidport\": 11}", "{\"raidport\": 11}", status_line(3425, 0)},
        {"/6107", "{\"diskport\": 5, \"raidport\": @}", "{\"diskport\": 5}", status_line(3425, 0)},
    });
}

} // namespace
