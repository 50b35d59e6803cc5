// Shared pieces of the storage request tests: a fresh sandbox per test with direct access to its
// config database (vkdb with the sandbox's own paths), replay-script lines built from records,
// and the operation log records the storage handlers are expected to send.
#pragma once
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

#include "modules/storage/storage_records.h"
#include "web_utils.h"
#include "webcgi_run.h"

// No-answer cases wait the full limit: scaled so that even 15000 ticks pass in well under a second.
constexpr long kFastTimeout = 20000;
// A request whose answer the replay script holds waits only for coresim to send it; at the fast
// scale the 1000 ticks of most requests last a couple of milliseconds, which a busy machine
// overruns. 1000 ticks last 0.2 s at this scale.
constexpr long kAnsweredTimeout = 200;
// The scale for a request: fast when nothing is scripted to answer it.
constexpr long kAutoTimeout = -1;

inline std::string bytes_of(const void *data, size_t size) { return std::string(static_cast<const char *>(data), size); }
template <typename T> std::string bytes_of(const T &record) { return bytes_of(&record, sizeof(T)); }
inline std::string word_bytes(int32_t value) { return bytes_of(value); }

// One replay line: request `request_id` is answered with `payload` under response id + 5000.
inline std::string answer_line(int request_id, const std::string &payload)
{
    return std::to_string(request_id) + " " + std::to_string(request_id + 5000) + " " +
           (payload.empty() ? std::string("-") : to_hex(payload)) + "\n";
}
inline std::string status_line(int request_id, int32_t status) { return answer_line(request_id, word_bytes(status)); }

// A configured disk record as the network-disk pages store it.
inline DiskConfigRecord config_disk(int port, int type, const char *vendor, const char *address, const char *directory,
                                    const char *user = "", const char *password = "", int enable = 1)
{
    DiskConfigRecord disk{};
    disk.port = port;
    disk.enable = enable;
    disk.disk_type = type;
    disk.property = 1;
    copy_text(disk.vendor, vendor);
    copy_text(disk.address, address);
    copy_text(disk.directory, directory);
    copy_text(disk.user_name, user);
    copy_text(disk.password, password);
    return disk;
}

// One sandbox per test suite (making one costs seconds); each test starts from the storage state
// of a fresh sandbox: no disk records, the sixteen unnamed groups, no eSATA backup record and the
// storage parameters at their defaults.
struct StorageTest : ::testing::Test {
    static inline Sandbox *shared = nullptr;
    static void SetUpTestSuite() { shared = new Sandbox(); }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }
    Sandbox &box = *shared;

    void SetUp() override { reset_storage(); }

    void reset_storage()
    {
        const std::string file = db();
        vkdb_delete_all(file.c_str(), k_disk_kind);
        vkdb_delete_all(file.c_str(), k_esata_auto_backup_kind);
        vkdb_delete_all(file.c_str(), k_group_kind);
        const GroupRecord unnamed{};
        vkdb_copy(file.c_str(), k_group_kind, &unnamed, 0xFFFF);
        sqlite3 *handle = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &handle), SQLITE_OK);
        sqlite3_busy_timeout(handle, 5000);
        ASSERT_EQ(sqlite3_exec(handle,
                               "DELETE FROM params WHERE key IN "
                               "('raidmode', 'esata_type', 'group_mode', 'max_cameras')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(handle);
    }

    std::string db() const { return box.path(VKDB_MAIN); }
    // Also fails on a webcgi that did not end normally (a sanitizer report lands in `err`).
    CgiResult run(const CgiRequest &request)
    {
        CgiResult result = run_webcgi(box, request);
        EXPECT_EQ(result.status, 0) << request.code << ": " << result.err;
        return result;
    }
    static long scale_for(const std::string &replay, long time_scale)
    {
        if (time_scale != kAutoTimeout)
            return time_scale;
        return replay.empty() ? kFastTimeout : kAnsweredTimeout;
    }
    CgiResult post(const std::string &code, const std::string &json, const std::string &replay = "",
                   long time_scale = kAutoTimeout)
    {
        CgiRequest request = CgiRequest::post_json(code, json);
        request.replay = replay;
        request.time_scale = scale_for(replay, time_scale);
        return run(request);
    }
    CgiResult get(const std::string &code, const std::string &query = "", const std::string &replay = "",
                  long time_scale = kAutoTimeout)
    {
        CgiRequest request = CgiRequest::get(code, query);
        request.replay = replay;
        request.time_scale = scale_for(replay, time_scale);
        return run(request);
    }

    void put_disk(const DiskConfigRecord &disk) const { ASSERT_EQ(write_disk(db().c_str(), &disk), 0); }
    bool has_disk(int port) const
    {
        DiskConfigRecord disk{};
        return read_disk(db().c_str(), &disk, port) == 0;
    }
    DiskConfigRecord disk(int port) const
    {
        DiskConfigRecord disk{};
        read_disk(db().c_str(), &disk, port);
        return disk;
    }
    int disk_count() const { return vkdb_count(db().c_str(), k_disk_kind); }
    int param(const char *key, int fallback) const { return get_param_int(db().c_str(), key, fallback); }
    void set_param(const char *key, int value) const { set_param_int(db().c_str(), key, value); }
    GroupRecord group(int id) const
    {
        GroupRecord group{};
        read_group(db().c_str(), &group, id);
        return group;
    }
    // Everything the storage handlers store: disk records, the eSATA backup record, groups and
    // the storage parameters, as one text to compare.
    std::string storage_state() const
    {
        const std::string file = db();
        DiskConfigRecord disks[64] = {};
        int disk_records = 0;
        vkdb_read_all(file.c_str(), k_disk_kind, disks, 64, &disk_records);
        GroupRecord groups[STORAGE_MAX_GROUPS] = {};
        int group_records = 0;
        read_groups(file.c_str(), groups, &group_records);
        EsataAutoBackupRecord backup{};
        int has_backup = read_esata_auto_backup(file.c_str(), &backup);
        return to_hex(disks, sizeof(DiskConfigRecord) * static_cast<size_t>(disk_records)) + "|" +
               to_hex(groups, sizeof(GroupRecord) * static_cast<size_t>(group_records)) + "|" +
               std::to_string(has_backup) + hex_of(backup) + "|" + std::to_string(param("group_mode", -1)) + "|" +
               std::to_string(param("raidmode", -1));
    }
};

// A request member holding a value of the wrong JSON type, or a number its C type cannot hold,
// must do exactly what the request does without that member: same answer, same daemon messages,
// same stored state. `with` holds "@" where the value goes; `without` is the request without the
// member. Each request runs on the same stored state: a configured network disk on port 3 in
// group 6 and an eSATA backup record.
struct BadMemberCase {
    const char *code;
    std::string with;
    std::string without;
    std::string replay = "";
    std::vector<std::string> more_values = {}; // out-of-range values for this member
    std::vector<std::string> values = {};      // in place of kBadMemberValues (text members)
};

// 4294967299 is 2^32 + 3: a number cut to 32 bits would read as 3.
inline const std::vector<std::string> kBadMemberValues = {"\"abc\"", "[1, 2]", "{\"n\": 3}", "null",
                                                          "2.5", "4294967299", "-4294967293"};

struct BadMemberTest : StorageTest {
    struct Outcome {
        std::string out;
        std::vector<std::pair<int, std::string>> daemon;
        std::string state;
    };
    Outcome outcome(const BadMemberCase &c, const std::string &body)
    {
        reset_storage();
        DiskConfigRecord nfs = config_disk(3, DISK_TYPE_NFS, "nas", "10.0.0.3", "/rec", "user", "pw");
        nfs.group = 6;
        put_disk(nfs);
        EsataAutoBackupRecord backup{};
        backup.enable = 1;
        backup.port = 17;
        copy_text(backup.channel, "1111");
        EXPECT_EQ(write_esata_auto_backup(db().c_str(), &backup), 0);
        CgiResult result = post(c.code, body, c.replay);
        Outcome o{result.out, {}, storage_state()};
        for (const DaemonMessage &message : result.daemon)
            o.daemon.emplace_back(message.id, message.payload);
        return o;
    }
    void expect_as_missing(const std::vector<BadMemberCase> &cases)
    {
        for (const BadMemberCase &c : cases) {
            const Outcome missing = outcome(c, c.without);
            std::vector<std::string> values = c.values.empty() ? kBadMemberValues : c.values;
            values.insert(values.end(), c.more_values.begin(), c.more_values.end());
            for (const std::string &value : values) {
                std::string body = c.with;
                body.replace(body.find('@'), 1, value);
                SCOPED_TRACE(std::string(c.code) + " " + body);
                const Outcome bad = outcome(c, body);
                EXPECT_EQ(bad.out, missing.out);
                EXPECT_EQ(bad.daemon, missing.daemon);
                EXPECT_EQ(bad.state, missing.state);
            }
        }
    }
};

// The operation log record a handler sends (prepared by cgi_init_log_info for the driver's
// default request: signed in as "admin", client 192.168.1.20).
inline LogRecord expected_log(int64_t sub_type, int parameter, int channel)
{
    LogRecord record{};
    record.main_type = LOG_MAIN_OPERATION;
    record.remote = 1;
    record.sub_type = sub_type;
    record.parameter = parameter;
    record.channel = channel;
    copy_text(record.client_addr, "192.168.1.20");
    copy_text(record.user_name, "admin");
    return record;
}

// The detail area as packed: code and length as big-endian words, then the block.
template <typename T> LogRecord with_detail(LogRecord record, int code, const T &block)
{
    auto be32 = [](char *at, uint32_t v) {
        at[0] = static_cast<char>(v >> 24);
        at[1] = static_cast<char>(v >> 16);
        at[2] = static_cast<char>(v >> 8);
        at[3] = static_cast<char>(v);
    };
    be32(record.detail, static_cast<uint32_t>(code));
    be32(record.detail + 4, sizeof(T));
    std::memcpy(record.detail + 8, &block, sizeof(T));
    return record;
}

inline NetDiskLogDetail nas_detail(const char *protocol, const char *address, const char *directory)
{
    NetDiskLogDetail detail{};
    copy_text(detail.protocol, protocol);
    copy_text(detail.address, address);
    copy_text(detail.directory, directory);
    return detail;
}

// Compares whole records and, on a difference, names the first differing offset.
inline void expect_same_bytes(const std::string &actual, const std::string &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << "first difference at offset " << i;
            return;
        }
}
inline void expect_logs(const CgiResult &result, const std::vector<LogRecord> &expected)
{
    std::vector<std::string> logs = result.payloads(REQ_OPERATION_LOG);
    ASSERT_EQ(logs.size(), expected.size());
    for (size_t i = 0; i < logs.size(); ++i) {
        SCOPED_TRACE("log record " + std::to_string(i));
        expect_same_bytes(logs[i], bytes_of(expected[i]));
    }
}
