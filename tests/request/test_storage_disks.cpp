// Request tests of the storage disk family: the disk list (/6100) and its merge with the
// configured network disks, disk settings (/6101), formatting (/6102, /6103), SMART (/6206) and
// disk removal (/6207).
#include "json_answer.h"

#include "test_storage_fixture.h"

namespace {

// Builds a daemon disk record that reads as present, usable and with property 1, as in the
// expected JSON; every field not set here stays zero.
DaemonDiskRecord daemon_disk(int port, const char *vendor, int type = 0)
{
    DaemonDiskRecord disk{};
    disk.port = port;
    copy_text(disk.vendor, vendor);
    disk.state = 1;
    disk.usable = 1;
    disk.disk_type = type;
    disk.property = 1;
    return disk;
}

// Concatenates the raw bytes of the records in the given order, the form a daemon disk-list answer
// carries. An empty vector gives an empty answer.
std::string disk_records(const std::vector<DaemonDiskRecord> &disks)
{
    std::string bytes;
    for (const DaemonDiskRecord &disk : disks)
        bytes += bytes_of(disk);
    return bytes;
}

// The objects of "HDD" of a disk-list answer, parsed.
struct DiskList {
    // Null when the text after the header is not valid JSON. count() then reports -1, because no
    // "HDD" member can be found.
    JsonPtr answer;
    explicit DiskList(const CgiResult &result)
    {
        EXPECT_EQ(result.out.substr(0, kJsonHeader.size()), kJsonHeader);
        // The std::min keeps substr from throwing when the output is shorter than the header. A
        // short output then parses as empty text.
        answer.reset(json_tokener_parse(result.out.substr(std::min(result.out.size(), kJsonHeader.size())).c_str()));
    }
    json_object *disks() const
    {
        json_object *hdd = nullptr;
        json_object_object_get_ex(answer.get(), "HDD", &hdd);
        return hdd;
    }
    // -1 means "no HDD array at all", so it cannot be mistaken for an empty list.
    int count() const { return disks() ? static_cast<int>(json_object_array_length(disks())) : -1; }
    json_object *disk(int i) const { return json_object_array_get_idx(disks(), static_cast<size_t>(i)); }
    // A missing key gives 0, because json-c reads a null object as 0. Use text() when absence must
    // be told apart from zero.
    int64_t number(int i, const char *key) const
    {
        json_object *member = nullptr;
        json_object_object_get_ex(disk(i), key, &member);
        return json_object_get_int64(member);
    }
    std::string text(int i, const char *key) const
    {
        json_object *member = nullptr;
        json_object_object_get_ex(disk(i), key, &member);
        // "<absent>" marks a missing member, so it is not confused with an empty string.
        return member ? json_object_get_string(member) : "<absent>";
    }
};

using DiskListTest = StorageTest;

TEST_F(DiskListTest, MergesDaemonDisksWithConfiguredNetworkDisksInPortOrder)
{
    // The total is about 2 TB. 2000398934016 bytes shifted right by 20 give 1907729 MiB, since the
    // remainder of 90112 bytes is dropped. Used is exactly 100 MiB, so free comes out as 1907629.
    DaemonDiskRecord second = daemon_disk(2, "ST2000DM008");
    second.total_size = 2000398934016ull;
    second.used_size = 100ull << 20;
    second.free_size = second.total_size - second.used_size;
    second.group = 1;
    // The RAID record is sent before port 2 on purpose. The answer still lists port 2 first, which
    // shows the output is sorted by port and not by arrival.
    DaemonDiskRecord raid = daemon_disk(5, "RAID5", DISK_TYPE_RAID);
    raid.raid_level = 5;
    raid.raid_state = 2;
    raid.raid_progress = 40;
    raid.raid_member_count = 3;
    // Members 1, 2 and 3 set bits 1 to 3 of raid_sata_port: 2 + 4 + 8 = 14.
    raid.raid_members[0] = 1;
    raid.raid_members[1] = 2;
    raid.raid_members[2] = 3;
    // Port 7 is not reported by the daemon, so it appears only through the configuration. It shows
    // up with hddType 3, state 2 and bUsable 0. Its user name and password come out
    // percent-encoded.
    put_disk(config_disk(7, DISK_TYPE_NFS, "nas", "10.0.0.9", "/rec", "a b&c", "p%w"));
    set_param("esata_type", 2);

    // The disk list asks daemon 3433 with an empty payload, as the last check confirms.
    CgiResult r = get("/6100", "", answer_line(3433, disk_records({raid, second})));

    // raid_id always echoes portId, and raid_task repeats raid_progress. The slash in "/rec"
    // appears as "\/" because json-c escapes it.
    EXPECT_EQ(r.out,
              kJsonHeader +
                  "{ \"resultString\": \"OK\", \"esataType\": 2, \"HDD\": [ "
                  "{ \"portId\": 2, \"vendorName\": \"ST2000DM008\", \"address\": \"\", \"directory\": \"\", "
                  "\"totalSize\": 1907729, \"usedSize\": 100, \"freeSize\": 1907629, \"hddType\": 0, \"state\": 1, "
                  "\"group\": 1, \"property\": 1, \"bUsable\": 1, \"raid_id\": 2, \"raid_level\": 0, "
                  "\"raid_state\": 0, \"raid_progress\": 0, \"raid_sata_cnt\": 0, \"raid_task\": 0, "
                  "\"userName\": \"\", \"password\": \"\", \"raid_sata_port\": 0 }, "
                  "{ \"portId\": 5, \"vendorName\": \"RAID5\", \"address\": \"\", \"directory\": \"\", "
                  "\"totalSize\": 0, \"usedSize\": 0, \"freeSize\": 0, \"hddType\": 4, \"state\": 1, "
                  "\"group\": 0, \"property\": 1, \"bUsable\": 1, \"raid_id\": 5, \"raid_level\": 5, "
                  "\"raid_state\": 2, \"raid_progress\": 40, \"raid_sata_cnt\": 3, \"raid_task\": 40, "
                  "\"userName\": \"\", \"password\": \"\", \"raid_sata_port\": 14 }, "
                  "{ \"portId\": 7, \"vendorName\": \"nas\", \"address\": \"10.0.0.9\", \"directory\": \"\\/rec\", "
                  "\"totalSize\": 0, \"usedSize\": 0, \"freeSize\": 0, \"hddType\": 3, \"state\": 2, "
                  "\"group\": 0, \"property\": 1, \"bUsable\": 0, \"raid_id\": 7, \"raid_level\": 0, "
                  "\"raid_state\": 0, \"raid_progress\": 0, \"raid_sata_cnt\": 0, \"raid_task\": 0, "
                  "\"userName\": \"a%20b%26c\", \"password\": \"p%25w\", \"raid_sata_port\": 0 } ], "
                  "\"maxDiskNum\": 36 }");
    EXPECT_EQ(r.daemon_ids(), std::vector<int>{3433});
    EXPECT_EQ(r.payloads(3433), std::vector<std::string>{""});
}

TEST_F(DiskListTest, ConfiguredTextsReplaceOnlyNetworkDisksTheDaemonReports)
{
    // Port 2 is configured as NFS, but the daemon reports it as a local disk. The configured texts
    // are therefore ignored and the daemon's address stays.
    DaemonDiskRecord local = daemon_disk(2, "local-vendor");
    copy_text(local.address, "daemon-address");
    DaemonDiskRecord smb = daemon_disk(3, "daemon-smb", DISK_TYPE_SMB);
    copy_text(smb.address, "daemon-address");
    // 5 GiB becomes 5 << 30 >> 20 = 5120 MiB. This figure comes from the daemon, even though the
    // texts come from the configuration.
    smb.total_size = 5ull << 30;
    put_disk(config_disk(2, DISK_TYPE_NFS, "cfg2", "cfg-address", "/cfg2", "u2"));
    put_disk(config_disk(3, DISK_TYPE_SMB, "cfg3", "cfg-address", "/cfg3", "u3", "pw3"));
    // A configured port that is not enabled adds no entry. The list holds only ports 2 and 3.
    put_disk(config_disk(9, DISK_TYPE_NFS, "off", "x", "/x", "", "", 0)); // not enabled

    DiskList list(get("/6100", "", answer_line(3433, disk_records({local, smb}))));

    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.text(0, "vendorName"), "local-vendor");
    EXPECT_EQ(list.text(0, "address"), "daemon-address");
    EXPECT_EQ(list.number(0, "hddType"), 0);
    EXPECT_EQ(list.text(1, "vendorName"), "cfg3");
    EXPECT_EQ(list.text(1, "address"), "cfg-address");
    EXPECT_EQ(list.text(1, "directory"), "/cfg3");
    EXPECT_EQ(list.text(1, "userName"), "u3");
    EXPECT_EQ(list.text(1, "password"), "pw3");
    EXPECT_EQ(list.number(1, "state"), 1);      // the daemon's figures stay
    EXPECT_EQ(list.number(1, "totalSize"), 5120);
}

TEST_F(DiskListTest, LaterRecordForAPortWinsAndPortsOutsideTheRangeAreIgnored)
{
    // Ports 0 and 37 fall outside 1 to 36 and are dropped. Port 4 is sent twice, and the second
    // record replaces the first. Port 36, the last valid port, is kept.
    DiskList list(get("/6100", "",
                      answer_line(3433, disk_records({daemon_disk(4, "first"), daemon_disk(0, "zero"),
                                                      daemon_disk(37, "too-far"), daemon_disk(4, "second"),
                                                      daemon_disk(36, "last")}))));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.text(0, "vendorName"), "second");
    EXPECT_EQ(list.number(1, "portId"), 36);
}

TEST_F(DiskListTest, NoDisksAnywhereAnswersNoWithAnEmptyList)
{
    // With no records and no configuration, esataType falls back to 0 because the fixture sets no
    // esata_type parameter.
    EXPECT_EQ(get("/6100", "", answer_line(3433, "")).out,
              kJsonHeader + "{ \"resultString\": \"NO\", \"esataType\": 0, \"HDD\": [ ], \"maxDiskNum\": 36 }");
}

TEST_F(DiskListTest, ResultIsOkWhenTheDaemonSentRecordsOrTheDatabaseFilledASlot)
{
    // A record whose port is unusable still counts as an answer with records.
    EXPECT_EQ(get("/6100", "", answer_line(3433, disk_records({daemon_disk(0, "x")}))).out,
              kJsonHeader + "{ \"resultString\": \"OK\", \"esataType\": 0, \"HDD\": [ ], \"maxDiskNum\": 36 }");
    // This configured SMB disk uses the default arguments, which enable it. With an empty daemon
    // answer, that one entry alone turns the result into OK.
    put_disk(config_disk(12, DISK_TYPE_SMB, "share", "host", "/d"));
    DiskList list(get("/6100", "", answer_line(3433, "")));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(json_object_get_string(json_object_object_get(list.answer.get(), "resultString")), std::string("OK"));
}

// One case of the RAID member mask: the count written into the record, the member words, and the
// raid_sata_port value the test expects.
struct MaskCase {
    const char *name;
    int32_t count;
    std::vector<int32_t> members;
    int64_t mask;
};

TEST_F(DiskListTest, RaidMemberMaskReadsAtMostSixteenMembersAndPortsOneToThirtyOne)
{
    std::vector<int32_t> seventeen;
    for (int i = 1; i <= 16; ++i)
        seventeen.push_back(i);
    // Each member sets bit 1 << port. Members 3 and 4 give 8 + 16 = 24. Bit 31 comes back as
    // INT32_MIN because the mask is a signed 32-bit value. Members 1 to 16 give bits 1 to 16,
    // which is 0x1FFFE.
    const MaskCase cases[] = {
        {"two members", 2, {3, 4}, 24},
        {"count limits the members", 1, {3, 4}, 8},
        {"zero, negative and large ports set no bit", 5, {0, -1, -40, 32, 35}, 0},
        {"port 31 is the top bit", 1, {31}, INT32_MIN},
        {"a huge count reads 16 words only", 1000, seventeen, 0x1FFFE},
        {"a negative count reads none", -3, {3, 4}, 0},
    };
    std::vector<DaemonDiskRecord> disks;
    // Each case gets its own port, starting at 1, so the answer lists the cases in order.
    int port = 1;
    for (const MaskCase &c : cases) {
        DaemonDiskRecord disk = daemon_disk(port++, c.name, DISK_TYPE_RAID);
        disk.raid_member_count = c.count;
        for (size_t i = 0; i < c.members.size(); ++i)
            disk.raid_members[i] = c.members[i];
        disks.push_back(disk);
    }
    // Member words beyond the 16 must not be read: the user name that follows reads as port 20.
    copy_text(disks[4].user_name, "\x14");

    DiskList list(get("/6100", "", answer_line(3433, disk_records(disks))));
    ASSERT_EQ(list.count(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(list.number(static_cast<int>(i), "raid_sata_port"), cases[i].mask) << cases[i].name;
        // raid_sata_cnt echoes the raw count, even 1000 or -3, while the mask is capped.
        EXPECT_EQ(list.number(static_cast<int>(i), "raid_sata_cnt"), cases[i].count) << cases[i].name;
    }
}

TEST_F(DiskListTest, TextsAreCutAtTheirFieldsAndCredentialsAreEncoded)
{
    // Every text field is filled without a terminating NUL. The decoder must therefore bound each
    // text by its field size rather than by a string end.
    DaemonDiskRecord disk = daemon_disk(6, "");
    std::memset(disk.vendor, 'v', sizeof(disk.vendor));       // no NUL in the field
    std::memset(disk.directory, 'd', sizeof(disk.directory)); // only the first 64 bytes count
    std::memset(disk.user_name, 'u', sizeof(disk.user_name));
    // Every byte outside the plain set is percent-encoded with upper-case hex. Quote, space, plus,
    // ampersand and percent are all encoded, and so is each byte of the two-byte UTF-8 character.
    copy_text(disk.password, "\"quote\" +&%\xc3\xa9");
    disk.total_size = 0xFFFFFFFFFFFFFFFFull;
    DiskList list(get("/6100", "", answer_line(3433, bytes_of(disk))));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.text(0, "vendorName"), std::string(64, 'v'));
    EXPECT_EQ(list.text(0, "directory"), std::string(64, 'd'));
    // The user name comes out as 33 characters, which is the whole field.
    EXPECT_EQ(list.text(0, "userName"), std::string(33, 'u'));
    EXPECT_EQ(list.text(0, "password"), "%22quote%22%20%2B%26%25%C3%A9");
    EXPECT_EQ(list.number(0, "totalSize"), -1); // 2^44 - 1 MiB as a 32-bit integer
}

TEST_F(DiskListTest, NoAnswerGivesTheJsonError)
{
    // With no daemon answer at all, the fixed JSON error is the output, yet daemon 3433 was still
    // asked.
    CgiResult r = get("/6100");
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(r.daemon_ids(), std::vector<int>{3433});
}

using DiskSettingsTest = StorageTest;

TEST_F(DiskSettingsTest, StoresPropertyAndGroupAnnouncesAndLogs)
{
    put_disk(config_disk(5, DISK_TYPE_NFS, "nas", "10.0.0.9", "/rec", "user"));
    // The settings pass through to daemon 3435 as port, property and group, with a trailing 0
    // word. An operation log entry follows them.
    CgiResult r = post("/6101", "{\"portId\": 5, \"property\": 0, \"group\": 3}");

    EXPECT_EQ(r.out, kTextHeader + "OK");
    EXPECT_EQ(r.daemon_ids(), (std::vector<int>{3435, REQ_OPERATION_LOG}));
    EXPECT_EQ(r.payloads(3435)[0], bytes_of(DiskSettingsPayload{5, 0, 3, 0}));
    expect_logs(r, {expected_log(204, 919, 5)});
    DiskConfigRecord expected = config_disk(5, DISK_TYPE_NFS, "nas", "10.0.0.9", "/rec", "user");
    expected.property = 0;
    expected.group = 3;
    // Only property and group change in the stored row. Every other configured byte is compared
    // and must stay as it was.
    expect_same_bytes(bytes_of(disk(5)), bytes_of(expected));
}

TEST_F(DiskSettingsTest, APortWithoutRecordGetsItsOwnRow)
{
    // A row for port 0 already exists. Setting port 4 must add a second row instead of overwriting
    // that one.
    put_disk(config_disk(0, 0, "row-zero", "", ""));
    CgiResult r = post("/6101", "{\"portId\": 4, \"property\": 1, \"group\": 2}");
    EXPECT_EQ(r.out, kTextHeader + "OK");
    DiskConfigRecord stored = disk(4);
    EXPECT_EQ(stored.port, 4);
    EXPECT_EQ(stored.property, 1);
    EXPECT_EQ(stored.group, 2);
    EXPECT_EQ(field_text(disk(0).vendor), "row-zero"); // the other row is untouched
    EXPECT_EQ(disk_count(), 2);
}

TEST_F(DiskSettingsTest, AbsentGroupKeepsTheStoredGroup)
{
    DiskConfigRecord stored = config_disk(3, 0, "", "", "");
    stored.group = 6;
    put_disk(stored);
    // With no group in the body, the stored group 6 is sent to the daemon and kept in the row.
    CgiResult r = post("/6101", "{\"portId\": 3, \"property\": 0}");
    EXPECT_EQ(r.payloads(3435)[0], bytes_of(DiskSettingsPayload{3, 0, 6, 0}));
    EXPECT_EQ(disk(3).group, 6);
}

TEST_F(DiskSettingsTest, RefusesBadInputSilently)
{
    // Refused bodies: port 36, port -1, property 2, either required member missing, text that is
    // not JSON, and a JSON array.
    for (const char *body : {"{\"portId\": 36, \"property\": 0}", "{\"portId\": -1, \"property\": 0}",
                             "{\"portId\": 2, \"property\": 2}", "{\"portId\": 2}", "{\"property\": 1}", "not json",
                             "[1, 2]"}) {
        CgiResult r = post("/6101", body);
        // A refusal writes no output at all, sends nothing to a daemon, and stores no row.
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(r.daemon.empty()) << body;
    }
    EXPECT_EQ(disk_count(), 0);
}

using FormatTest = StorageTest;

// One format outcome: the status word the daemon returns, the exact output expected, and the
// result written into the log detail.
struct FormatCase {
    int32_t status;
    std::string answer;
    int32_t logged;
};

TEST_F(FormatTest, AnswersEachStatusAndLogsTheOutcome)
{
    // Only status 0 logs a result of 1. Every other status, including unknown ones, logs -1.
    const FormatCase cases[] = {
        {0, kTextHeader + "OK", 1},
        {1, kTextHeader + "USING", -1},
        {-1, kTextHeader + "ERROR FORMAT", -1},
        {-3, kTextHeader + "NAS LOW CAP", -1},
        {7, "", -1}, // unknown: no answer at all, and no error either
    };
    for (const FormatCase &c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status));
        // The query text is the port, and it is sent to daemon 3434 as one word. A log entry
        // 207/900 follows, carrying a detail with tag 102.
        CgiResult r = get("/6102", "3", status_line(3434, c.status));
        EXPECT_EQ(r.out, c.answer);
        EXPECT_EQ(r.daemon_ids(), (std::vector<int>{3434, REQ_OPERATION_LOG}));
        EXPECT_EQ(r.payloads(3434)[0], word_bytes(3));
        FormatLogDetail detail{};
        detail.port = 3;
        detail.result = c.logged;
        expect_logs(r, {with_detail(expected_log(207, 900, 3), 102, detail)});
    }
}

TEST_F(FormatTest, TheFinishedFormatResponseAnswersToo)
{
    // A daemon line with code 8402 and status 0 also yields OK. It also shows that port 36 is
    // accepted for formatting.
    CgiResult r = get("/6102", "36", "3434 8402 " + to_hex(word_bytes(0)) + "\n");
    EXPECT_EQ(r.out, kTextHeader + "OK");
    EXPECT_EQ(r.payloads(3434)[0], word_bytes(36));
}

TEST_F(FormatTest, NoAnswerGivesTheJsonErrorAndStillLogs)
{
    CgiRequest request;
    request.method = "POST";
    request.code = "/6102";
    // The port also arrives as a form-encoded POST body, and it is handled like the GET query.
    request.content_type = "application/x-www-form-urlencoded";
    request.body = "0";
    request.time_scale = kFastTimeout;
    CgiResult r = run(request);
    EXPECT_EQ(r.out, kJsonError);
    FormatLogDetail detail{};
    detail.port = 0;
    // A missing answer is logged with result -1, like a failed format.
    detail.result = -1;
    expect_logs(r, {with_detail(expected_log(207, 900, 0), 102, detail)});
}

TEST_F(FormatTest, RefusesPortsOutsideTheRange)
{
    // 4294967299 cut to 32 bits would be port 3.
    for (const char *port : {"37", "-1", "99999999999999999999", "4294967299"}) {
        CgiResult r = get("/6102", port, status_line(3434, 0));
        EXPECT_EQ(r.out, "") << port;
        EXPECT_TRUE(r.daemon.empty()) << port;
    }
}

TEST_F(FormatTest, ProgressAnswersOkForPortsUpToSixteen)
{
    // Progress never contacts a daemon. It answers OK for ports 0 to 16 and writes nothing outside
    // that range.
    EXPECT_EQ(get("/6103", "0").out, kTextHeader + "OK");
    CgiResult r = get("/6103", "16");
    EXPECT_EQ(r.out, kTextHeader + "OK");
    EXPECT_TRUE(r.daemon.empty());
    EXPECT_EQ(get("/6103", "17").out, "");
    EXPECT_EQ(get("/6103", "-2").out, "");
}

using SmartTest = StorageTest;

// Copies at most the field size and adds no NUL. A text as long as the field therefore fills it
// completely.
SmartResultRecord smart(const char *text)
{
    SmartResultRecord result{};
    std::memcpy(result.evaluation, text, std::min(std::strlen(text), sizeof(result.evaluation)));
    return result;
}

// The port asked about is port[num - 1], taken from the last element when num runs past the array.
// Port 0 is sent when num is zero, negative or absent.
TEST_F(SmartTest, AsksAboutTheLastPortWithinNum)
{
    struct {
        const char *body;
        int32_t port;
    } cases[] = {
        {"{\"num\": 2, \"port\": [1, 4]}", 4},
        {"{\"num\": 1, \"port\": [1, 4]}", 1},
        {"{\"num\": 5, \"port\": [1, 4]}", 4},  // num beyond the array: its last element
        {"{\"num\": 0, \"port\": [1, 4]}", 0},
        {"{\"num\": -2, \"port\": [1, 4]}", 0},
        {"{\"port\": [9]}", 0},
    };
    for (auto &c : cases) {
        CgiResult r = post("/6206", c.body, answer_line(3403, bytes_of(smart("PASSED"))));
        EXPECT_EQ(r.out, kJsonHeader + "{ \"selfEvaluation\": 1 }") << c.body;
        EXPECT_EQ(r.payloads(3403), std::vector<std::string>{word_bytes(c.port)}) << c.body;
    }
}

TEST_F(SmartTest, LooksForPassedOnlyInsideTheField)
{
    auto evaluate = [&](const std::string &payload) {
        return post("/6206", "{\"num\": 1, \"port\": [2]}", answer_line(3403, payload)).out;
    };
    const std::string passed = kJsonHeader + "{ \"selfEvaluation\": 1 }";
    const std::string failed = kJsonHeader + "{ \"selfEvaluation\": 0 }";
    // The text here is 28 bytes long and fills the evaluation field exactly, with PASSED in its
    // last six bytes.
    EXPECT_EQ(evaluate(bytes_of(smart("SMART overall-health: PASSED"))), passed); // fills the field, no NUL
    EXPECT_EQ(evaluate(bytes_of(smart("FAILED"))), failed);
    // "PASS" ends the field and "ED" begins the next record: not a PASSED inside the field.
    SmartResultRecord first = smart("xxxxxxxxxxxxxxxxxxxxxxxxPASS");
    SmartResultRecord second{};
    std::memcpy(&second, "ED", 2);
    // Whether "ED" comes as a full second record or as two loose bytes, the search must stop at
    // the field's end.
    EXPECT_EQ(evaluate(bytes_of(first) + bytes_of(second)), failed);
    EXPECT_EQ(evaluate(bytes_of(first) + "ED"), failed);
    EXPECT_EQ(evaluate(""), failed); // an empty answer reads as an empty field
}

TEST_F(SmartTest, NoAnswerGivesTheJsonErrorAndBadJsonNothing)
{
    EXPECT_EQ(post("/6206", "{\"num\": 1, \"port\": [2]}").out, kJsonError);
    // Malformed JSON gets no output and sends no daemon request. A missing answer, by contrast,
    // gets the JSON error.
    CgiResult r = post("/6206", "{num");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.daemon.empty());
}

using DiskRemoveTest = StorageTest;

TEST_F(DiskRemoveTest, RaidArrayIsRemovedAndLogged)
{
    // hddType 4 selects RAID removal. Daemon 3421 receives a RaidPayload whose id is the port, and
    // the removal is logged as 224/900.
    CgiResult r = post("/6207", "{\"port\": 11, \"hddType\": 4}", status_line(3421, 0));
    EXPECT_EQ(r.out, kTextHeader + "OK");
    RaidPayload raid{};
    raid.id = 11;
    EXPECT_EQ(r.payloads(3421), std::vector<std::string>{bytes_of(raid)});
    expect_logs(r, {expected_log(224, 900, 11)});
}

TEST_F(DiskRemoveTest, NetworkDiskIsDeletedAsAOneDiskListWithoutLog)
{
    for (int type : {DISK_TYPE_NFS, DISK_TYPE_SMB}) {
        // NFS and SMB removals go to daemon 3508 as a list holding one port. A non-zero status
        // answers "Error", and no log entry is written.
        CgiResult r = post("/6207", "{\"port\": 8, \"hddType\": " + std::to_string(type) + "}", status_line(3508, 1));
        EXPECT_EQ(r.out, kTextHeader + "Error");
        DiskListPayload list{};
        list.count = 1;
        list.ports[0] = 8;
        EXPECT_EQ(r.payloads(3508), std::vector<std::string>{bytes_of(list)});
        EXPECT_TRUE(r.payloads(REQ_OPERATION_LOG).empty());
    }
}

TEST_F(DiskRemoveTest, LocalDiskIsRemovedAndItsRecordReset)
{
    DiskConfigRecord old = config_disk(2, 0, "old", "addr", "/dir", "user");
    old.group = 5;
    put_disk(old);
    // Other types remove through daemon 3496 with the port as one word.
    CgiResult r = post("/6207", "{\"port\": 2, \"hddType\": 0}", status_line(3496, 0));
    EXPECT_EQ(r.out, kTextHeader + "OK");
    EXPECT_EQ(r.payloads(3496), std::vector<std::string>{word_bytes(2)});
    expect_logs(r, {expected_log(224, 900, 2)});
    // After removal the stored row holds only the port and property 1. Its group, texts and other
    // fields are cleared.
    DiskConfigRecord fresh{};
    fresh.port = 2;
    fresh.property = 1;
    expect_same_bytes(bytes_of(disk(2)), bytes_of(fresh));
}

TEST_F(DiskRemoveTest, NoAnswerGivesTheTextErrorAndStillLogsLocalRemovals)
{
    CgiResult r = post("/6207", "{\"port\": 6, \"hddType\": 1}");
    // Here the error is the text error, not the JSON one. A local removal is logged and its row
    // reset even without an answer.
    EXPECT_EQ(r.out, kTextError);
    expect_logs(r, {expected_log(224, 900, 6)});
    EXPECT_EQ(disk(6).port, 6);
    // Type 10 writes no log entry when there is no answer.
    CgiResult nas = post("/6207", "{\"port\": 6, \"hddType\": 10}");
    EXPECT_EQ(nas.out, kTextError);
    EXPECT_TRUE(nas.payloads(REQ_OPERATION_LOG).empty());
}

TEST_F(DiskRemoveTest, RefusesBadJsonOnly)
{
    // Only bodies that are not a JSON object are refused. Missing members are not refused, as the
    // next request shows.
    for (const char *body : {"{\"port\": ", "[1, 4]", "7"}) {
        CgiResult r = post("/6207", body, status_line(3496, 0));
        EXPECT_EQ(r.out, "") << body;
        EXPECT_TRUE(r.daemon.empty()) << body;
    }
    EXPECT_EQ(disk_count(), 0);
    // Absent members read as 0: port 0, a local disk.
    CgiResult r = post("/6207", "{\"hddType\": 0}", status_line(3496, 0));
    EXPECT_EQ(r.out, kTextHeader + "OK");
    EXPECT_EQ(r.payloads(3496), std::vector<std::string>{word_bytes(0)});
    expect_logs(r, {expected_log(224, 900, 0)});
}

using DiskBadMemberTest = BadMemberTest;

TEST_F(DiskBadMemberTest, WrongTypesAndNumbersBeyondThirtyTwoBitsActAsMissingMembers)
{
    const std::string smart_passed = answer_line(3403, bytes_of(smart("PASSED")));
    // Status lines for all three removal daemons are supplied, so whichever path the substituted
    // value selects gets an answer.
    const std::string removals = status_line(3421, 0) + status_line(3508, 0) + status_line(3496, 0);
    // In each template, '@' is replaced by a value of the wrong type or one beyond 32 bits. The
    // result must match the second body, which simply lacks that member.
    expect_as_missing({
        {"/6101", "{\"portId\": @, \"property\": 1, \"group\": 2}", "{\"property\": 1, \"group\": 2}"},
        {"/6101", "{\"portId\": 3, \"property\": @, \"group\": 2}", "{\"portId\": 3, \"group\": 2}"},
        {"/6101", "{\"portId\": 3, \"property\": 0, \"group\": @}", "{\"portId\": 3, \"property\": 0}"},
        {"/6206", "{\"num\": 2, \"port\": [4, @]}", "{\"num\": 2, \"port\": [4]}", smart_passed},
        {"/6206", "{\"num\": @, \"port\": [4]}", "{\"port\": [4]}", smart_passed},
        {"/6207", "{\"port\": @, \"hddType\": 4}", "{\"hddType\": 4}", removals},
        {"/6207", "{\"port\": 3, \"hddType\": @}", "{\"port\": 3}", removals},
    });
}

} // namespace
