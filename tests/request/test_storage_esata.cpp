// Request tests of the storage eSATA family: auto-backup settings (/6220, /6221), progress
// (/6222), the export disk (/6223), eSATA format (/6224), backup status and stop (/6225, /6226)
// and format information (/6227).
#include "test_storage_fixture.h"

namespace {

using EsataTest = StorageTest;

// Every member is set to a non-zero value, so a member the handler drops or misplaces shows up in
// the JSON answer or the byte comparison. The set test posts these same values as JSON and
// compares the stored record against this one.
EsataAutoBackupRecord backup_record()
{
    EsataAutoBackupRecord backup{};
    backup.enable = 1;
    copy_text(backup.backup_time, "02:30");
    backup.stream_type = 1;
    backup.file_type = 2;
    backup.recycle = 1;
    copy_text(backup.channel, "1100");
    backup.device = 3;
    backup.port = 17;
    return backup;
}

// The read goes into a zeroed record and its return value is ignored, so a missing record compares
// as all zeros.
EsataAutoBackupRecord stored_backup(const StorageTest &test)
{
    EsataAutoBackupRecord backup{};
    read_esata_auto_backup(test.db().c_str(), &backup);
    return backup;
}

TEST_F(EsataTest, SettingsAreAnsweredFromTheDatabase)
{
    // The fixture deleted the backup record before the test, so the page answers zeros and empty
    // texts instead of an error.
    EXPECT_EQ(get("/6220").out, kJsonHeader + "{ \"enable\": 0, \"streamType\": 0, \"fileType\": 0, \"recycle\": 0, "
                                              "\"channel\": \"\", \"backupTime\": \"\", \"device\": 0, \"port\": 0 }");
    EsataAutoBackupRecord backup = backup_record();
    // The record is written through the storage API rather than through /6221, so only the read
    // path is under test.
    ASSERT_EQ(write_esata_auto_backup(db().c_str(), &backup), 0);
    CgiResult r = get("/6220");
    EXPECT_EQ(r.out, kJsonHeader + "{ \"enable\": 1, \"streamType\": 1, \"fileType\": 2, \"recycle\": 1, "
                                   "\"channel\": \"1100\", \"backupTime\": \"02:30\", \"device\": 3, \"port\": 17 }");
    // Reading the settings needs no daemon: no replay line is given and no message is sent.
    EXPECT_TRUE(r.daemon.empty());
}

TEST_F(EsataTest, SetStoresTheRecordAndStartsTheBackup)
{
    CgiResult r = post("/6221",
                       "{\"enable\": 1, \"backupTime\": \"02:30\", \"streamType\": 1, \"fileType\": 2, \"recycle\": 1, "
                       "\"channel\": \"1100\", \"device\": 3, \"port\": 17}",
                       status_line(1316, 0));
    EXPECT_EQ(r.out, kJsonHeader + "{ \"result\": 0 }");
    EXPECT_EQ(r.daemon_ids(), std::vector<int>{1316});
    // The start message carries an empty payload; the settings reach the daemon only through the
    // database.
    EXPECT_EQ(r.payloads(1316)[0], "");
    // Comparing whole records also catches bytes written past the end of a text.
    expect_same_bytes(bytes_of(stored_backup(*this)), bytes_of(backup_record()));
}

TEST_F(EsataTest, SetCutsTextsAndStoresWhatTheRequestLeavesOutAsZero)
{
    EsataAutoBackupRecord backup = backup_record();
    ASSERT_EQ(write_esata_auto_backup(db().c_str(), &backup), 0);
    // Only 31 of the 40 't's and 64 of the 80 '1's are stored. Every member the body leaves out
    // reads back as zero, including enable from the record stored just before, so a post replaces
    // the record whole instead of merging into it.
    post("/6221",
         "{\"backupTime\": \"" + std::string(40, 't') + "\", \"channel\": \"" + std::string(80, '1') +
             "\", \"port\": 5}",
         status_line(1316, 0));
    EsataAutoBackupRecord expected{};
    std::memset(expected.backup_time, 't', 31);
    std::memset(expected.channel, '1', 64);
    expected.port = 5;
    expect_same_bytes(bytes_of(stored_backup(*this)), bytes_of(expected));
}

TEST_F(EsataTest, StopLeavesTheRecordAndStillAsksTheDaemon)
{
    // With stopBackup set, nothing is stored (the count of backup records stays 0), and the
    // daemon's status -2 comes back as "result".
    CgiResult r = post("/6221", "{\"stopBackup\": 1, \"enable\": 1, \"port\": 4}", status_line(1316, -2));
    EXPECT_EQ(r.out, kJsonHeader + "{ \"result\": -2 }");
    EXPECT_EQ(r.daemon_ids(), std::vector<int>{1316});
    EXPECT_EQ(vkdb_count(db().c_str(), k_esata_auto_backup_kind), 0);
    // With no scripted answer, a stop request gets the JSON error.
    EXPECT_EQ(post("/6221", "{\"stopBackup\": 1}").out, kJsonError);
    // A truncated body gives empty output and sends no message, even though an answer is scripted.
    CgiResult bad = post("/6221", "{\"stopBackup\": ", status_line(1316, 0));
    EXPECT_EQ(bad.out, "");
    EXPECT_TRUE(bad.daemon.empty());
}

TEST_F(EsataTest, ProgressAnswersPercentAsAString)
{
    struct {
        float percent;
        const char *text;
    } cases[] = {{37.5f, "37.5"}, {100.0f, "100.0"}, {0.04f, "0.0"}, {123456.0f, "123456."}};
    for (auto &c : cases) {
        BackupProgressRecord progress{};
        progress.status = 1;
        copy_text(progress.last_time, "2024-05-01 10:00:00");
        progress.percent = c.percent;
        progress.capacity = 2048;
        // The daemon answers with the raw bytes of the progress record; the request itself carries
        // an empty payload.
        CgiResult r = get("/6222", "", answer_line(1317, bytes_of(progress)));
        EXPECT_EQ(r.out, kJsonHeader + "{ \"status\": 1, \"percent\": \"" + c.text +
                             "\", \"last_time\": \"2024-05-01 10:00:00\", \"capacity\": 2048 }");
        EXPECT_EQ(r.payloads(1317), std::vector<std::string>{""});
    }
    EXPECT_EQ(get("/6222").out, kJsonError);
}

TEST_F(EsataTest, ExportDiskIsTheFirstMarkedRecord)
{
    auto export_disk = [](uint8_t port, int32_t marker) {
        ExportDiskRecord disk{};
        disk.port = port;
        disk.marker = marker;
        return bytes_of(disk);
    };
    // The first record's marker 1 does not count. Port 17 with marker 5 is the first marked
    // record, so its port is answered, and the later port 18 with marker 5 is ignored.
    CgiResult r = get("/6223", "", answer_line(3457, export_disk(1, 1) + export_disk(17, 5) + export_disk(18, 5)));
    EXPECT_EQ(r.out, kJsonHeader + "{ \"port\": 17, \"result\": 0 }");
    EXPECT_EQ(r.payloads(3457), std::vector<std::string>{""});
    EXPECT_EQ(get("/6223", "", answer_line(3457, export_disk(1, 1))).out, kJsonHeader + "{ \"result\": -1 }");
    // An empty answer is still result -1. The JSON error comes only when no answer arrives at all.
    EXPECT_EQ(get("/6223", "", answer_line(3457, "")).out, kJsonHeader + "{ \"result\": -1 }");
    EXPECT_EQ(get("/6223").out, kJsonError);
}

TEST_F(EsataTest, FormatChecksThePortBeforeAsking)
{
    CgiResult r = post("/6224", "{\"port\": 17}", status_line(3535, 0));
    EXPECT_EQ(r.out, kJsonHeader + "{ \"result\": 0 }");
    // The port is sent as a single 32-bit word.
    EXPECT_EQ(r.payloads(3535), std::vector<std::string>{word_bytes(17)});
    // Port 36 still reaches the daemon, and the daemon's -1 is passed through.
    EXPECT_EQ(post("/6224", "{\"port\": 36}", status_line(3535, -1)).out, kJsonHeader + "{ \"result\": -1 }");
    // Ports 37 and -1, a missing port, a truncated body and an empty body are all refused with the
    // JSON error before any message is sent, even though an answer is scripted.
    for (const char *body : {"{\"port\": 37}", "{\"port\": -1}", "{}", "{\"port\"", ""}) {
        CgiResult refused = post("/6224", body, status_line(3535, 0));
        EXPECT_EQ(refused.out, kJsonError) << body;
        EXPECT_TRUE(refused.daemon.empty()) << body;
    }
    // Port 0 with no scripted answer also gives the JSON error.
    EXPECT_EQ(post("/6224", "{\"port\": 0}").out, kJsonError);
}

TEST_F(EsataTest, BackupStatusAndStop)
{
    CgiResult status = get("/6225", "", status_line(3536, 1));
    EXPECT_EQ(status.out, kJsonHeader + "{ \"status\": 1 }");
    EXPECT_EQ(status.payloads(3536), std::vector<std::string>{""});
    CgiResult stop = get("/6226", "", status_line(3537, 0));
    EXPECT_EQ(stop.out, kJsonHeader + "{ \"result\": 0 }");
    EXPECT_EQ(stop.payloads(3537), std::vector<std::string>{""});
    EXPECT_EQ(get("/6225").out, kJsonError);
    EXPECT_EQ(get("/6226").out, kJsonError);
}

TEST_F(EsataTest, FormatInformation)
{
    FormatInfoRecord info{};
    info.status = 1;
    info.percent = 75;
    info.port = 17;
    info.type = 2;
    CgiResult r = get("/6227", "", answer_line(3540, bytes_of(info)));
    // The answer's member order differs from the record's: percent comes last.
    EXPECT_EQ(r.out, kJsonHeader + "{ \"status\": 1, \"port\": 17, \"type\": 2, \"percent\": 75 }");
    EXPECT_EQ(r.payloads(3540), std::vector<std::string>{""});
    EXPECT_EQ(get("/6227").out, kJsonError);
}

// The recorder model answers the eSATA pages from its disks (the eSATA disk is port 17).
TEST_F(EsataTest, RecorderAnswersBackupExportAndFormat)
{
    // The request goes straight to run() with the recorder daemon model, so no replay script or
    // time scale is set; the model alone produces the answers.
    auto recorder = [&](CgiRequest request) {
        request.daemon = Daemon::Recorder;
        return run(request).out;
    };
    EXPECT_EQ(recorder(CgiRequest::post_json("/6221", "{\"enable\": 1, \"port\": 17}")), kJsonHeader + "{ \"result\": 0 }");
    EXPECT_EQ(recorder(CgiRequest::get("/6223")), kJsonHeader + "{ \"port\": 17, \"result\": 0 }");
    EXPECT_EQ(recorder(CgiRequest::post_json("/6224", "{\"port\": 17}")), kJsonHeader + "{ \"result\": 0 }");
    // Port 1 is not the recorder's eSATA disk, so the model answers -1 rather than passing the
    // request on.
    EXPECT_EQ(recorder(CgiRequest::post_json("/6224", "{\"port\": 1}")), kJsonHeader + "{ \"result\": -1 }");
    EXPECT_EQ(recorder(CgiRequest::get("/6102", "1")), kTextHeader + "OK");
}

using EsataBadMemberTest = BadMemberTest;

TEST_F(EsataBadMemberTest, WrongTypesAndNumbersBeyondThirtyTwoBitsActAsMissingMembers)
{
    // Each "@" is replaced by every bad value in turn. A bad stopBackup acts as absent, so the
    // record with enable 1 and port 5 is stored. The /6224 case adds "37", which must act like an
    // empty body: the JSON error and no message.
    expect_as_missing({
        {"/6221", "{\"stopBackup\": @, \"enable\": 1, \"port\": 5}", "{\"enable\": 1, \"port\": 5}",
         status_line(1316, 0)},
        {"/6221", "{\"enable\": 1, \"port\": @}", "{\"enable\": 1}", status_line(1316, 0)},
        {"/6224", "{\"port\": @}", "{}", status_line(3535, 0), {"37"}},
    });
}

} // namespace
