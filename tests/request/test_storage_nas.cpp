// Request tests of the storage network-disk family: adding (/6201), deleting (/6200), searching
// (/6202) and editing (/6203) NFS and SMB/CIFS shares, and the recorder-mode round trip in which
// a share added through the page appears in the next disk list.
#include <algorithm>

#include "json_answer.h"
#include "test_storage_fixture.h"

namespace {

using NasTest = StorageTest;

DiskListPayload port_list(std::vector<int32_t> ports)
{
    // The ports are copied in order into a zeroed array, so the byte comparisons also check that
    // the unused tail of the list stays zero.
    DiskListPayload list{};
    list.count = static_cast<int32_t>(ports.size());
    std::copy(ports.begin(), ports.end(), list.ports);
    return list;
}

// A JSON array of n texts made by `make(i)`.
template <typename F> std::string json_array(int n, F make)
{
    std::string text = "[";
    for (int i = 0; i < n; ++i)
        text += (i ? ", " : "") + make(i);
    return text + "]";
}

TEST_F(NasTest, AddStoresDecodedRecordsAnnouncesAndLogsEachDisk)
{
    // Type 10 is stored as DISK_TYPE_SMB. User names and passwords are percent-decoded before they
    // are stored: "us%20er" becomes "us er", and "p%25%2B%26%22%C3%A9" becomes p%+&" followed by
    // the two UTF-8 bytes of é. A "+" stays a plus, and a trailing lone "%" ("50%") is kept as it
    // is.
    CgiResult r = post("/6201",
                       "{\"num\": 2, \"type\": 10, \"port\": [7, 8], \"vendor\": [\"nas-a\", \"nas-b\"], "
                       "\"address\": [\"10.0.0.7\", \"10.0.0.8\"], \"directory\": [\"/share/a\", \"/share/b\"], "
                       "\"userName\": [\"us%20er\", \"plain+user\"], "
                       "\"password\": [\"p%25%2B%26%22%C3%A9\", \"50%\"]}",
                       status_line(3507, 0));

    EXPECT_EQ(r.out, kJsonHeader + "{ \"status\": 0, \"res\": 0 }");
    // One list request goes to the daemon first, then one log record per disk.
    EXPECT_EQ(r.daemon_ids(), (std::vector<int>{3507, REQ_OPERATION_LOG, REQ_OPERATION_LOG}));
    expect_same_bytes(r.payloads(3507)[0], bytes_of(port_list({7, 8})));
    expect_same_bytes(bytes_of(disk(7)),
                      bytes_of(config_disk(7, DISK_TYPE_SMB, "nas-a", "10.0.0.7", "/share/a", "us er", "p%+&\"\xc3\xa9")));
    expect_same_bytes(bytes_of(disk(8)),
                      bytes_of(config_disk(8, DISK_TYPE_SMB, "nas-b", "10.0.0.8", "/share/b", "plain+user", "50%")));
    // Each log has sub type 219, the port as its channel, and detail code 101 holding the protocol
    // name, address and directory; user and password are never logged.
    expect_logs(r, {with_detail(expected_log(219, 0, 7), 101, nas_detail("SMB/CIFS", "10.0.0.7", "/share/a")),
                    with_detail(expected_log(219, 0, 8), 101, nas_detail("SMB/CIFS", "10.0.0.8", "/share/b"))});
}

TEST_F(NasTest, AddWithoutTypeStoresNfsDisks)
{
    CgiResult r = post("/6201",
                       "{\"num\": 1, \"port\": [9], \"vendor\": [\"v\"], \"address\": [\"h\"], "
                       "\"directory\": [\"/d\"], \"userName\": [\"\"], \"password\": [\"\"]}",
                       status_line(3507, 3));
    // The daemon's status word 3 goes into "res" while "status" stays 0.
    EXPECT_EQ(r.out, kJsonHeader + "{ \"status\": 0, \"res\": 3 }");
    EXPECT_EQ(disk(9).disk_type, DISK_TYPE_NFS);
    expect_logs(r, {with_detail(expected_log(219, 0, 9), 101, nas_detail("NFS", "h", "/d"))});
}

TEST_F(NasTest, AddTakesAtMostThirtyThreeDisks)
{
    auto port = [](int i) { return std::to_string(i + 1); };
    auto text = [](int i) { return "\"t" + std::to_string(i) + "\""; };
    // Of the 40 entries, only the first 33 are taken: ports 1 to 33 go into the list, 33 disks are
    // stored and 33 logs are sent. userName and password are absent, so both are stored empty.
    CgiResult r = post("/6201",
                       "{\"num\": 40, \"port\": " + json_array(40, port) + ", \"vendor\": " + json_array(40, text) +
                           ", \"address\": " + json_array(40, text) + ", \"directory\": " + json_array(40, text) + "}",
                       status_line(3507, 0));
    std::vector<int32_t> ports;
    for (int i = 1; i <= 33; ++i)
        ports.push_back(i);
    expect_same_bytes(r.payloads(3507)[0], bytes_of(port_list(ports)));
    EXPECT_EQ(disk_count(), 33);
    EXPECT_FALSE(has_disk(34));
    EXPECT_EQ(r.payloads(REQ_OPERATION_LOG).size(), 33u);
}

TEST_F(NasTest, AddNeverTakesMoreThanThePortArrayHoldsNorANegativeCount)
{
    // The count is bounded by the port array, so num 5 with two ports gives two disks and never a
    // port 0. The vendor array has one element, so disk 5 gets an empty vendor.
    CgiResult more = post("/6201", "{\"num\": 5, \"port\": [4, 5], \"vendor\": [\"only-one\"]}", status_line(3507, 0));
    expect_same_bytes(more.payloads(3507)[0], bytes_of(port_list({4, 5})));
    EXPECT_EQ(disk_count(), 2);
    EXPECT_FALSE(has_disk(0));
    EXPECT_EQ(field_text(disk(5).vendor), ""); // missing elements are empty texts

    // A negative num sends an empty list (count 0) and logs nothing, but the daemon is still
    // asked.
    CgiResult negative = post("/6201", "{\"num\": -3, \"port\": [4, 5]}", status_line(3507, 0));
    expect_same_bytes(negative.payloads(3507)[0], bytes_of(port_list({})));
    EXPECT_TRUE(negative.payloads(REQ_OPERATION_LOG).empty());
}

TEST_F(NasTest, AddCutsTextsToTheirFields)
{
    const std::string long_text(300, 'x');
    const std::string encoded_user(50, 'u');
    // Vendor and address keep 63 characters, directory 127, and user name and password 32 each.
    // The log detail carries the same cut texts.
    CgiResult r = post("/6201",
                       "{\"num\": 1, \"port\": [3], \"vendor\": [\"" + long_text + "\"], \"address\": [\"" + long_text +
                           "\"], \"directory\": [\"" + long_text + "\"], \"userName\": [\"" + encoded_user +
                           "\"], \"password\": [\"" + std::string(40, 'p') + "%41\"]}",
                       status_line(3507, 0));
    DiskConfigRecord stored = disk(3);
    EXPECT_EQ(field_text(stored.vendor), std::string(63, 'x'));
    EXPECT_EQ(field_text(stored.address), std::string(63, 'x'));
    EXPECT_EQ(field_text(stored.directory), std::string(127, 'x'));
    EXPECT_EQ(field_text(stored.user_name), std::string(32, 'u'));
    EXPECT_EQ(field_text(stored.password), std::string(32, 'p'));
    expect_logs(r, {with_detail(expected_log(219, 0, 3), 101,
                                nas_detail("NFS", std::string(63, 'x').c_str(), std::string(127, 'x').c_str()))});
}

TEST_F(NasTest, AddWithoutAnswerKeepsTheRecordsButLogsNothing)
{
    // With no answer the page gives the text error, yet disk 6 is stored: the record is written
    // before the daemon is asked. The logs wait for an answer.
    CgiResult r = post("/6201", "{\"num\": 1, \"port\": [6], \"vendor\": [\"v\"]}");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_TRUE(has_disk(6));
    EXPECT_TRUE(r.payloads(REQ_OPERATION_LOG).empty());
    // A truncated body gives empty output and sends no message.
    CgiResult bad = post("/6201", "{\"num\": 1, ");
    EXPECT_EQ(bad.out, "");
    EXPECT_TRUE(bad.daemon.empty());
}

TEST_F(NasTest, DeleteLogsEachConfiguredDiskAfterTheDaemonAnswered)
{
    put_disk(config_disk(7, DISK_TYPE_NFS, "a", "10.0.0.7", "/nfs"));
    put_disk(config_disk(8, DISK_TYPE_SMB, "b", "10.0.0.8", "/smb"));
    // All three ports go to the daemon, including 9, which has no record. Only the two configured
    // disks are logged, with sub type 220 and each disk's stored protocol.
    CgiResult r = post("/6200", "{\"num\": 3, \"port\": [7, 8, 9]}", status_line(3508, 0));
    EXPECT_EQ(r.out, kTextHeader + "OK");
    expect_same_bytes(r.payloads(3508)[0], bytes_of(port_list({7, 8, 9})));
    expect_logs(r, {with_detail(expected_log(220, 0, 7), 101, nas_detail("NFS", "10.0.0.7", "/nfs")),
                    with_detail(expected_log(220, 0, 8), 101, nas_detail("SMB/CIFS", "10.0.0.8", "/smb"))});

    // num 99 with one port still sends a list of one. Status 1 gives "Error", yet port 8 is
    // logged, so its record outlived the first delete and a non-zero status does not stop the log.
    CgiResult refused = post("/6200", "{\"num\": 99, \"port\": [8]}", status_line(3508, 1));
    EXPECT_EQ(refused.out, kTextHeader + "Error");
    expect_same_bytes(refused.payloads(3508)[0], bytes_of(port_list({8})));
    EXPECT_EQ(refused.payloads(REQ_OPERATION_LOG).size(), 1u);

    CgiResult silent = post("/6200", "{\"num\": 1, \"port\": [8]}");
    EXPECT_EQ(silent.out, kTextError);
    EXPECT_TRUE(silent.payloads(REQ_OPERATION_LOG).empty());
    // A form body that is not JSON gives empty output.
    EXPECT_EQ(post("/6200", "num=1").out, "");
}

TEST_F(NasTest, SearchListsTheSharesFound)
{
    ShareListRecord shares{};
    shares.count = 2;
    copy_text(shares.paths[0], "/export/nvr");
    // A path that fills its whole field is answered as all 256 bytes, so the field is read only up
    // to its size. The "\/" escaping of slashes comes from the JSON writer.
    std::memset(shares.paths[1], 'p', sizeof(shares.paths[1])); // a full field without NUL
    CgiResult r = post("/6202", "{\"port\": 12, \"serverAddr\": \"192.168.1.50\"}", answer_line(3440, bytes_of(shares)));
    EXPECT_EQ(r.out, kJsonHeader + "{ \"resultString\": \"OK\", \"NAS\": [ { \"filePath\": \"\\/export\\/nvr\" }, " +
                         "{ \"filePath\": \"" + std::string(256, 'p') + "\" } ] }");
    ShareSearchPayload search{};
    search.port = 12;
    copy_text(search.server, "192.168.1.50");
    // The search sends the port and the server address in one payload.
    EXPECT_EQ(r.payloads(3440), std::vector<std::string>{bytes_of(search)});
}

TEST_F(NasTest, SearchWithoutSharesAnswersNo)
{
    EXPECT_EQ(post("/6202", "{\"port\": 1, \"serverAddr\": \"h\"}", answer_line(3440, word_bytes(0))).out,
              kJsonHeader + "{ \"resultString\": \"NO\", \"NAS\": [ ] }");
    ShareListRecord many{};
    // A count of 1000 is capped at 64 entries in the answer.
    many.count = 1000;
    CgiResult r = post("/6202", "{\"port\": 1, \"serverAddr\": \"h\"}", answer_line(3440, bytes_of(many)));
    JsonPtr answer(json_tokener_parse(r.out.substr(kJsonHeader.size()).c_str()));
    EXPECT_EQ(json_object_array_length(json_object_object_get(answer.get(), "NAS")), 64u);
    EXPECT_EQ(post("/6202", "{\"port\": 1, \"serverAddr\": \"h\"}").out, kJsonError);
}

TEST_F(NasTest, EditStoresTheRecordAndLogsByProtocol)
{
    struct {
        int type;
        const char *protocol;
    } cases[] = {{DISK_TYPE_NFS, "NFS"}, {DISK_TYPE_SMB, "SMB/CIFS"}, {5, ""}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.type);
        CgiResult r = post("/6203",
                           "{\"port\": 7, \"type\": " + std::to_string(c.type) +
                               ", \"vendor\": \"v\", \"address\": \"10.0.0.1\", \"directory\": \"/d\", "
                               "\"userName\": \"a%26b\", \"password\": \"c%20d\"}",
                           status_line(3439, 0));
        EXPECT_EQ(r.out, kJsonHeader + "{ \"status\": 0, \"res\": 0 }");
        EXPECT_EQ(r.payloads(3439), std::vector<std::string>{word_bytes(7)});
        expect_same_bytes(bytes_of(disk(7)), bytes_of(config_disk(7, c.type, "v", "10.0.0.1", "/d", "a&b", "c d")));
        expect_logs(r, {with_detail(expected_log(221, 0, 7), 110, nas_detail(c.protocol, "10.0.0.1", "/d"))});
    }
}

TEST_F(NasTest, EditStoresAWholeNewRecordOfTheShare)
{
    // The old record has longer texts, group 4 and property 0. The new record matches a fresh
    // config_disk: type 3 is stored as NFS, user and password are empty, group is 0 and property
    // is 1.
    DiskConfigRecord old = config_disk(7, DISK_TYPE_SMB, "a-long-vendor-name", "192.168.100.200", "/a/long/directory",
                                       "a-long-user-name", "a-long-password");
    old.group = 4;
    old.property = 0;
    put_disk(old);
    CgiResult r = post("/6203", "{\"port\": 7, \"type\": 3, \"vendor\": \"v\", \"address\": \"h\", \"directory\": \"/d\"}",
                       status_line(3439, 0));
    EXPECT_EQ(r.out, kJsonHeader + "{ \"status\": 0, \"res\": 0 }");
    // No byte of the longer old texts left, and the record is the page's alone (group 0).
    expect_same_bytes(bytes_of(disk(7)), bytes_of(config_disk(7, DISK_TYPE_NFS, "v", "h", "/d")));
    EXPECT_EQ(disk_count(), 1);
}

TEST_F(NasTest, EditWithoutAnswerStoresButDoesNotLog)
{
    // A missing type is stored as NFS, and the record is written even when no answer arrives.
    CgiResult r = post("/6203", "{\"port\": 4, \"vendor\": \"v\"}");
    EXPECT_EQ(r.out, kTextError);
    EXPECT_EQ(disk(4).disk_type, DISK_TYPE_NFS);
    EXPECT_TRUE(r.payloads(REQ_OPERATION_LOG).empty());
}

// The recorder's daemon mounts what the page configured; the next disk list shows it.
TEST_F(NasTest, RecorderListsANetworkDiskAddedThroughThePage)
{
    auto list_disks = [&] {
        CgiRequest request = CgiRequest::get("/6100");
        request.daemon = Daemon::Recorder;
        return run(request).out;
    };
    // Before the add, the recorder model lists port 1 and not port 20.
    const std::string before = list_disks();
    EXPECT_NE(before.find("\"portId\": 1,"), std::string::npos);
    EXPECT_EQ(before.find("\"portId\": 20,"), std::string::npos);

    CgiRequest add = CgiRequest::post_json("/6201", "{\"num\": 1, \"type\": 10, \"port\": [20], \"vendor\": [\"office\"], "
                                                    "\"address\": [\"192.168.1.60\"], \"directory\": [\"rec\"], "
                                                    "\"userName\": [\"nvr%40office\"], \"password\": [\"s%26cret\"]}");
    add.daemon = Daemon::Recorder;
    EXPECT_EQ(run(add).out, kJsonHeader + "{ \"status\": 0, \"res\": 0 }");

    const std::string after = list_disks();
    const std::string added = "{ \"portId\": 20, \"vendorName\": \"office\", \"address\": \"192.168.1.60\", "
                              "\"directory\": \"rec\", ";
    EXPECT_NE(after.find(added), std::string::npos) << after;
    EXPECT_NE(after.find("\"hddType\": 10, \"state\": 1,"), std::string::npos);
    // The list shows the user name and password percent-encoded again, as posted, although the
    // stored record holds them decoded.
    EXPECT_NE(after.find("\"userName\": \"nvr%40office\", \"password\": \"s%26cret\""), std::string::npos);

    CgiRequest remove = CgiRequest::post_json("/6200", "{\"num\": 1, \"port\": [20]}");
    remove.daemon = Daemon::Recorder;
    // Deleting through the recorder removes both the database record and the list entry.
    EXPECT_EQ(run(remove).out, kTextHeader + "OK");
    EXPECT_FALSE(has_disk(20));
    EXPECT_EQ(list_disks().find("\"portId\": 20,"), std::string::npos);
}

using NasBadMemberTest = BadMemberTest;

// A list element that is not a port number is left out of the list, as if the array ended
// before it: no disk is added, deleted or logged for it, and none for port 0 in its place.
TEST_F(NasBadMemberTest, WrongTypesAndNumbersBeyondThirtyTwoBitsActAsMissingMembers)
{
    // This is the shared tail of both /6201 bodies.
    const std::string add = "\"vendor\": [\"a\", \"b\"], \"address\": [\"h1\", \"h2\"]}";
    // In the second /6200 case an array is a valid value, so the case supplies its own bad values:
    // a lone 3 must not count as the list [3]. Numbers beyond 32 bits must not be cut down to a
    // valid port, such as 4294967299 read as 3.
    expect_as_missing({
        {"/6200", "{\"num\": 2, \"port\": [3, @]}", "{\"num\": 2, \"port\": [3]}", status_line(3508, 0)},
        // The list itself must be an array: a lone port is no list.
        {"/6200", "{\"num\": 1, \"port\": @}", "{\"num\": 1}", status_line(3508, 0), {},
         {"3", "\"3\"", "{\"n\": 3}", "null", "2.5"}},
        {"/6200", "{\"num\": @, \"port\": [3]}", "{\"port\": [3]}", status_line(3508, 0)},
        {"/6201", "{\"num\": 2, \"type\": 10, \"port\": [8, @], " + add, "{\"num\": 2, \"type\": 10, \"port\": [8], " + add,
         status_line(3507, 0)},
        {"/6201", "{\"num\": 1, \"port\": [8], \"type\": @, " + add, "{\"num\": 1, \"port\": [8], " + add,
         status_line(3507, 0)},
        {"/6202", "{\"port\": @, \"serverAddr\": \"h\"}", "{\"serverAddr\": \"h\"}", answer_line(3440, word_bytes(0))},
        {"/6203", "{\"port\": @, \"type\": 10, \"vendor\": \"v\"}", "{\"type\": 10, \"vendor\": \"v\"}",
         status_line(3439, 0)},
        {"/6203", "{\"port\": 3, \"type\": @, \"vendor\": \"v\"}", "{\"port\": 3, \"vendor\": \"v\"}",
         status_line(3439, 0)},
    });
}

} // namespace
