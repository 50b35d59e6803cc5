// Two pages saving different settings of the same channel at the same moment, through the real
// webcgi: each request reads the motion record, changes its own fields and writes it back, so
// unless the read and the write are one transaction the later write puts back the field the
// other request had just changed. One sandbox and one coresim for all rounds; every round runs
// both requests at once and then checks that both changes are stored.
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "modules/video/motion_records.h"
#include "webcgi_run.h"

namespace {

const std::string kOk = kTextHeader + "OK";

// Requests that wait for an answer that never comes: 40 s pass in a few milliseconds.
constexpr long kFastTimeout = 20000;

// A coresim that accepts the motion notices, shared by every run of the test (run_webcgi would
// start one per run on the same socket). Its messages go to `log`.
struct SharedDaemon {
    pid_t pid = -1;
    std::string log;

    SharedDaemon(Sandbox &box, const std::string &replay)
    {
        box.write_file("/var/log/concurrency.replay", replay);
        log = box.path("/var/log/concurrency.msgs");
        const std::string socket = box.path("/var/run/vksocket");
        unlink(socket.c_str());
        const std::vector<std::string> argv = {bin_path("coresim"), "--root", box.root, "--replay",
                                               box.path("/var/log/concurrency.replay"), "--log", log};
        pid = fork();
        if (pid == 0) {
            const int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            std::vector<char *> args;
            for (const std::string &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        struct stat st;
        for (int i = 0; i < 2000 && stat(socket.c_str(), &st) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~SharedDaemon()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status;
            waitpid(pid, &status, 0);
        }
    }
    bool running() const { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }
    // How many messages of `id` it received, once it has logged at least `expected` of them or has
    // had 10 seconds to: a notice is sent without waiting, so the sender may have ended before
    // coresim read it.
    int received(int id, int expected) const
    {
        int n = count(id);
        for (int i = 0; i < 2000 && n < expected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            n = count(id);
        }
        return n;
    }
    int count(int id) const
    {
        std::ifstream in(log);
        std::string line;
        int n = 0;
        const std::string prefix = std::to_string(id) + " ";
        while (std::getline(in, line))
            n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
};

struct Concurrency : ::testing::Test {
    Sandbox box;
    std::unique_ptr<SharedDaemon> daemon;

    std::string db() const { return box.path(VKDB_MAIN); }
    MotionRecord motion(int channel) const
    {
        MotionRecord record{};
        read_motion(db().c_str(), &record, channel);
        return record;
    }

    void SetUp() override
    {
        daemon = std::make_unique<SharedDaemon>(box, "1403 none\n3485 none\n");
        ASSERT_TRUE(daemon->running());
    }
    static CgiRequest request(const std::string &code, const std::string &json)
    {
        CgiRequest r = CgiRequest::post_json(code, json);
        r.daemon = Daemon::None; // the shared daemon answers
        r.time_scale = kFastTimeout;
        return r;
    }
    // Runs the requests at the same moment; each must answer OK.
    void run_together(const std::vector<CgiRequest> &requests)
    {
        std::vector<CgiResult> results(requests.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < requests.size(); ++i)
            threads.emplace_back([&, i] { results[i] = run_webcgi(box, requests[i]); });
        for (std::thread &t : threads)
            t.join();
        for (size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(results[i].status, 0) << results[i].err;
            EXPECT_EQ(results[i].out, kOk) << requests[i].code << " " << requests[i].body;
        }
    }
    static void expect_nothing_lost(const std::vector<std::string> &lost, int rounds)
    {
        std::string report;
        for (const std::string &line : lost)
            report += line + "\n";
        EXPECT_TRUE(lost.empty()) << lost.size() << " of " << rounds << " rounds lost a change:\n" << report;
    }
};

TEST_F(Concurrency, TwoSettingsOfOneChannelSavedAtOnceAreBothKept)
{
    constexpr int kRounds = 100;
    std::vector<std::string> lost;
    for (int i = 0; i < kRounds && !HasFailure(); ++i) {
        const int sensitivity = 1000 + i, interval = 2000 + i;
        run_together({request("/6114", R"({"camId": 5, "sensitivity": )" + std::to_string(sensitivity) + "}"),
                      request("/6118", R"({"camId": 5, "enable": 1, "interval": )" + std::to_string(interval) + "}")});
        const MotionRecord stored = motion(5);
        if (stored.sensitivity != sensitivity || stored.email_interval != interval || stored.email_enable != 1)
            lost.push_back("round " + std::to_string(i) + ": sensitivity " + std::to_string(stored.sensitivity) +
                           " (sent " + std::to_string(sensitivity) + "), email_interval " +
                           std::to_string(stored.email_interval) + " (sent " + std::to_string(interval) + ")");
    }
    expect_nothing_lost(lost, kRounds);
    // Every request announced its channel.
    EXPECT_EQ(daemon->received(1403, 2 * kRounds), 2 * kRounds);
    EXPECT_EQ(daemon->received(3485, kRounds), kRounds);
}

// Four pages on one channel at once, each changing its own field of the record: the event-action
// set (stored with its record in one transaction too), the trigger settings, the e-mail action and
// the alarm outputs.
TEST_F(Concurrency, FourChangesOfOneRecordAtOnceAreAllKept)
{
    constexpr int kRounds = 30;
    std::vector<std::string> lost;
    for (int i = 0; i < kRounds && !HasFailure(); ++i) {
        const std::string n = std::to_string(i);
        run_together({request("/6117", R"({"chnid": 5, "audioId": 1)" + n + "}"),
                      request("/6114", R"({"camId": 5, "interval": 2)" + n + "}"),
                      request("/6118", R"({"camId": 5, "enable": 1, "interval": 3)" + n + "}"),
                      request("/6119", R"({"camId": 5, "type": 2, "triAlarms": 4)" + n + "}")});
        const MotionRecord r = motion(5);
        const std::string got = std::to_string(r.audio_id) + " " + std::to_string(r.interval) + " " +
                                std::to_string(r.email_interval) + " " + std::to_string(r.tri_alarms);
        if (got != "1" + n + " 2" + n + " 3" + n + " 4" + n)
            lost.push_back("round " + n + ": audioId, interval, email_interval, triAlarms = " + got);
    }
    expect_nothing_lost(lost, kRounds);
}

// Four entries added to one PTZ action list at once: each add reads the list, takes a free place
// and writes the list back.
TEST_F(Concurrency, PtzEntriesAddedAtOnceAreAllListed)
{
    constexpr int kRounds = 16; // four entries a round, the list holds 64
    std::vector<std::string> lost;
    const auto add = [](int ptz_channel) {
        return request("/6160", R"({"type": 1, "chn_id": 7, "acto_ptz_channel": )" + std::to_string(ptz_channel) +
                                    R"(, "acto_ptz_type": 1, "acto_ptz_preset": 1})");
    };
    for (int i = 0; i < kRounds && !HasFailure(); ++i) {
        run_together({add(4 * i + 1), add(4 * i + 2), add(4 * i + 3), add(4 * i + 4)});
        PtzActionList list{};
        int count = 0;
        read_ptz_params(db().c_str(), &list, PTZ_EVENT_MOTION, 7, &count);
        std::string missing;
        for (int ptz_channel = 4 * i + 1; ptz_channel <= 4 * i + 4; ++ptz_channel)
            if (std::none_of(std::begin(list.entries), std::end(list.entries),
                             [&](const PtzActionEntry &e) { return e.acto_ptz_channel == ptz_channel; }))
                missing += " " + std::to_string(ptz_channel);
        if (!missing.empty())
            lost.push_back("round " + std::to_string(i) + ": PTZ channels" + missing + " not listed");
    }
    expect_nothing_lost(lost, kRounds);
}

} // namespace
