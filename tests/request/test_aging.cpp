// A recorder that has been used for a long time keeps files of the size it had after its first
// days: settings written ten thousand times over take no more room in the config database than
// after their first writes, the journal is empty between writes, and a thousand sign-ins (each an
// operation log record for the core daemon) leave the database untouched and the session table
// at its fixed size. (What the requests cost on such a recorder is bench/codes.sh --aged.)
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>

#include "records/event_records.h"
#include "session.h"
#include "vkdb/vkdb.h"
#include "webcgi_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSettingsWrites = 10000;
constexpr int kSignIns = 1000;

// A settings record of the size of the smaller pages' records.
struct SmallSetting {
    int32_t id;
    int32_t values[60];
    char name[64];
};
constexpr VkdbKind k_small_setting{"aging_setting", sizeof(SmallSetting), 0};

// The i-th of the writes a recorder's pages make over and over: parameters, whole records, a
// record changed in place, a week schedule (26 KB), a schedule copied to every channel, a list
// entry removed and added again.
void write_setting(const char *db, int i, ScheduleRecord &schedule)
{
    switch (i % 8) {
    case 0:
        ASSERT_EQ(set_param_int(db, "raidmode", i % 2), 0);
        break;
    case 1:
        ASSERT_EQ(set_param_int(db, "aging_counter", i), 0);
        break;
    case 2: {
        SmallSetting setting{};
        setting.id = i % 64;
        for (int32_t &v : setting.values)
            v = i;
        std::snprintf(setting.name, sizeof setting.name, "channel %d written %d", i % 64, i);
        ASSERT_EQ(vkdb_write(db, k_small_setting, &setting), 0);
        break;
    }
    case 3:
        ASSERT_EQ(vkdb_update<SmallSetting>(db, k_small_setting, i % 64, [&](SmallSetting &s) {
                      s.values[i % 60] = -i;
                      return true;
                  }),
                  0);
        break;
    case 4:
    case 5:
        std::snprintf(schedule.days[i % SCHEDULE_DAYS].periods[0].start_time, SCHEDULE_TIME_SIZE, "%02d:%02d",
                      i % 24, i % 60);
        ASSERT_EQ(write_event_schedule(db, "motion_schedule", i % 64, &schedule), 0);
        break;
    case 6:
        if (i % 1000 == 6) // now and then a schedule copied to every channel
            ASSERT_EQ(copy_event_schedules(db, "alarm_schedule", &schedule, ~uint64_t{0}), 0);
        else
            ASSERT_EQ(set_param_value(db, "raidmode", i % 3 ? "1" : "0"), 0);
        break;
    case 7: {
        SmallSetting entry{};
        entry.id = 100 + i % 16;
        ASSERT_EQ(vkdb_delete(db, k_small_setting, entry.id), 0);
        ASSERT_EQ(vkdb_write(db, k_small_setting, &entry), 0);
        break;
    }
    }
}

// The sandbox's database, copied to a directory on the RAM disk: the sizes are the same as on
// the flash, and ten thousand commits take seconds instead of minutes of syncs.
struct RamCopy {
    std::string dir;
    explicit RamCopy(const std::string &database)
    {
        char name[] = "/dev/shm/nvr-aging-XXXXXX";
        if (mkdtemp(name) == nullptr)
            throw std::runtime_error("mkdtemp");
        dir = name;
        fs::copy_file(database, dir + "/vkdb.db");
    }
    ~RamCopy()
    {
        vkdb_close_all();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

TEST(Aging, TenThousandSettingsWritesKeepTheDatabaseAtItsSizeAndTheJournalEmpty)
{
    Sandbox box;
    RamCopy copy(box.path(VKDB_MAIN));
    const std::string db = copy.dir + "/vkdb.db";
    const std::string journal = db + "-journal";
    auto schedule = std::make_unique<ScheduleRecord>();

    // The first pass writes every setting once, the copy to 64 channels included; from then on
    // the same settings are written again and again.
    uintmax_t after_first_pass = 0;
    for (int i = 0; i < kSettingsWrites; ++i) {
        write_setting(db.c_str(), i, *schedule);
        if (HasFatalFailure())
            return;
        ASSERT_EQ(fs::exists(journal) ? fs::file_size(journal) : 0u, 0u) << "the journal after write " << i;
        if (i == 1000)
            after_first_pass = fs::file_size(db);
    }
    vkdb_close_all();
    const uintmax_t at_the_end = fs::file_size(db);
    // Pages freed by a rewrite are taken again by the next one: the file keeps its size, give or
    // take the few pages a b-tree split may leave free at the end.
    EXPECT_LE(at_the_end, after_first_pass + 16 * 4096) << "grew from " << after_first_pass;
    EXPECT_FALSE(fs::exists(db + "-wal"));
}

TEST(Aging, AThousandSignInsLeaveTheDatabaseAsItWasAndTheSessionTableAtItsSize)
{
    Sandbox box;
    const std::string db = box.path(VKDB_MAIN);
    const std::string before = box.read_file(VKDB_MAIN);
    const pid_t coresim = start_coresim(box, {});
    const std::string login = R"({"userName":"admin","md5":"21232f297a57a5a743894a0e4a801fc3"})";
    int signed_in = 0;
    for (int i = 0; i < kSignIns; ++i) {
        CgiRequest request = CgiRequest::post_json("/1000", login);
        request.signed_in = false;
        request.daemon = Daemon::None; // the coresim above takes the operation log records
        signed_in += run_webcgi(box, request).out.find("Set-Cookie: sessionId=") == 0;
    }
    stop_coresim(coresim);
    EXPECT_EQ(signed_in, kSignIns);
    EXPECT_TRUE(box.read_file(VKDB_MAIN) == before) << "a sign-in changed the database";
    EXPECT_EQ(fs::file_size(box.path(SESSION_TABLE)), SESSION_LIMIT * sizeof(SessionSlot));
    EXPECT_EQ(session_ids(box.path(SESSION_TABLE)).size(), static_cast<size_t>(SESSION_LIMIT));
    EXPECT_LT(fs::file_size(box.path(LOGIN_FAILURES_FILE)), 4096u);
}

} // namespace
