// Request tests of the daemon exchange: webcgi-probe's exchange handlers (tests/support/
// probe_ipc.cpp) against `coresim --replay`. They cover answered and unanswered requests, answers
// that must be ignored (another response id, a null payload, a late answer after the wait gave
// up), no-wait sends, a callback that ends the wait without an answer, a daemon that is not
// running, short and empty payloads handed to builders, the shared answer builders, several
// exchanges in one process, the wait limit of a request id (with a large NVR_TIME_SCALE; times
// are checked with loose bounds only), a daemon that misbehaves on the wire (stops in the middle
// of a message, drips it, lies about its length, floods other messages, does not read what it
// is sent), and the replay script's payloads and options that coresim must refuse.
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "child_run.h"
#include "vksocket/vksocket.h"
#include "webcgi_run.h"

namespace {

struct Exchange {
    const char *name;
    std::string body;   // request text for /9100
    std::string replay; // coresim --replay script
    std::string out;    // exact stdout
    size_t sent = 1;    // messages the daemon receives
};

CgiRequest probe(const std::string &code, const std::string &body, const std::string &replay, long scale)
{
    CgiRequest req = CgiRequest::post_json(code, body);
    req.program = "webcgi-probe";
    req.replay = replay;
    req.time_scale = scale;
    return req;
}

// The lines the probe's callback reported on standard error ("delivered ...").
std::vector<std::string> deliveries(const CgiResult &r)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while ((pos = r.err.find("probe: delivered", pos)) != std::string::npos) {
        size_t end = r.err.find('\n', pos);
        lines.push_back(r.err.substr(pos + 7, end - pos - 7));
        pos = end;
    }
    return lines;
}

// Microseconds the first cgi_start_ipc of a /9100 run took ("probe: waited us=N"), -1 if none.
long long waited_us(const CgiResult &r)
{
    long long us = -1;
    const size_t at = r.err.find("probe: waited us=");
    if (at != std::string::npos)
        std::sscanf(r.err.c_str() + at, "probe: waited us=%lld", &us);
    return us;
}

// "done=D us=N wake=W" of /9101.
struct Timing {
    int done = -1;
    long long us = -1;
    long long wake = -2;
    long long sleeps = -1;
};
Timing timed(const CgiResult &r)
{
    Timing t;
    const std::string prefix = kTextHeader;
    if (r.out.compare(0, prefix.size(), prefix) == 0)
        std::sscanf(r.out.c_str() + prefix.size(), "done=%d us=%lld wake=%lld sleeps=%lld", &t.done, &t.us,
                    &t.wake, &t.sleeps);
    return t;
}

// One sandbox for the suite: the probe handlers leave nothing in it that a later case reads.
class ExchangeTest : public ::testing::Test {
protected:
    static inline Sandbox *shared = nullptr;
    static void SetUpTestSuite() { shared = new Sandbox; }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }
    Sandbox &box = *shared;
    // The wait limit is wall-clock time: 1000 ticks are 400 ms at the default scale, room enough
    // for an answer on a busy machine; the cases that expect none run at 1000 (40 ms).
    CgiResult run(const std::string &body, const std::string &replay, long scale = 100)
    {
        return run_webcgi(box, probe("/9100", body, replay, scale));
    }
    Timing time(const std::string &body, const std::string &replay, long scale, Daemon daemon = Daemon::Replay)
    {
        CgiRequest req = probe("/9101", body, replay, scale);
        req.daemon = daemon;
        CgiResult r = run_webcgi(box, req);
        Timing t = timed(r);
        EXPECT_GE(t.us, 0) << r.out;
        return t;
    }
};

// Answers that reach the builder: exact answer bytes.
const std::vector<Exchange> kAnswered = {
    {"json status", R"({"id":9100,"answer":"json"})", "9100 14100 2a000000\n", kJsonHeader + "{ \"status\": 42 }"},
    {"json status of several records takes the first", R"({"id":9100,"answer":"json"})",
     "9100 14100 feffffff07000000\n", kJsonHeader + "{ \"status\": -2 }"},
    {"listed wait-limit id answered", R"({"id":3700,"answer":"json"})", "3700 8700 01000000\n",
     kJsonHeader + "{ \"status\": 1 }"},
    {"another response id first, then the right one", R"({"id":9100,"answer":"json"})",
     "9100 14101 09000000\n9100 9100 08000000\n9100 14100 03000000\n", kJsonHeader + "{ \"status\": 3 }"},
    {"whole records counted", R"({"id":9100,"answer":"record","size":4})", "9100 14100 0100000002000000ff\n",
     kTextHeader + "count=2 bytes=0100000002000000"},
    {"payload shorter than a record zero-padded, count 0", R"({"id":9100,"answer":"record","size":8})",
     "9100 14100 0102\n", kTextHeader + "count=0 bytes=0102000000000000"},
    {"empty payload handed as one zero record, count 0", R"({"id":9100,"answer":"record","size":6})",
     "9100 14100 -\n", kTextHeader + "count=0 bytes=000000000000"},
    {"text builder, negative status", R"({"id":9100,"answer":"text"})", "9100 14100 ffffffff\n",
     kTextHeader + "CGI ERROR status:[-1]"},
    {"text builder, status and data", R"({"id":9100,"answer":"text","data":"disk 3"})", "9100 14100 00000000\n",
     kTextHeader + "CGI OK status:[0], data:[disk 3]"},
    {"text builder, text cut to 255 characters", R"({"id":9100,"answer":"text","data":")" + std::string(300, 'x') + "\"}",
     "9100 14100 05000000\n", kTextHeader + "CGI OK status:[5], data:[" + std::string(255 - 25, 'x')},
    {"text builder on an empty payload reads status 0", R"({"id":9100,"answer":"text"})", "9100 14100 -\n",
     kTextHeader + "CGI OK status:[0]"},
    {"g_callback_done 2 ends the wait without an error answer", R"({"id":9100,"answer":"done2"})",
     "9100 14100 00000000\n", ""},
    {"dripped a byte a millisecond, whole within the limit", R"({"id":9100,"answer":"json"})",
     "9100 14100 2a000000 drip=1000\n", kJsonHeader + "{ \"status\": 42 }"},
    {"another response dripped first, then the right one", R"({"id":9100,"answer":"json"})",
     "9100 14101 09000000 drip=300\n9100 14100 03000000 drip=300\n", kJsonHeader + "{ \"status\": 3 }"},
    {"no-wait send answers by itself", R"({"id":9100,"nowait":1})", "9100 none\n", kTextHeader + "OK"},
    {"null callback sends nothing", R"({"id":9100,"nocallback":1})", "9100 14100 00000000\n",
     kTextHeader + "start=-1", 0},
};

TEST_F(ExchangeTest, AnswersReachTheBuilder)
{
    for (const Exchange &c : kAnswered) {
        SCOPED_TRACE(c.name);
        CgiResult r = run(c.body, c.replay, 10);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.daemon.size(), c.sent);
    }
}

// Nothing usable arrives: the full wait, then the JSON error body (milliseconds at this scale).
const std::vector<Exchange> kUnanswered = {
    {"accepted, never answered", R"({"id":9100})", "9100 none\n", kJsonError},
    {"not in the script", R"({"id":9100})", "", kJsonError},
    {"answer for another request id only", R"({"id":9100})", "9100 14101 01000000\n9100 9100 01000000\n", kJsonError},
    {"null payload ignored", R"({"id":9100,"null":1})", "9100 14100 01000000\n", kJsonError},
    {"json status with count 0 writes nothing", R"({"id":9100,"answer":"json"})", "9100 14100 0100\n", kJsonError},
    {"json status with empty payload writes nothing", R"({"id":9100,"answer":"json"})", "9100 14100 -\n", kJsonError},
};

TEST_F(ExchangeTest, UnansweredRequestsGetTheErrorBody)
{
    for (const Exchange &c : kUnanswered) {
        SCOPED_TRACE(c.name);
        CgiResult r = run(c.body, c.replay, 1000);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.daemon_ids(), std::vector<int>{9100});
    }
}

TEST_F(ExchangeTest, RequestPayloadReachesTheDaemonAsSent)
{
    CgiResult r = run(R"({"id":3433,"payload":"0102030405060708ff"})", "3433 8433 00000000\n");
    EXPECT_EQ(r.out, kJsonHeader + "{ \"status\": 0 }");
    ASSERT_EQ(r.daemon_ids(), std::vector<int>{3433});
    EXPECT_EQ(to_hex(r.daemon[0].payload), "0102030405060708ff");

    CgiResult empty = run(R"({"id":3433})", "3433 8433 00000000\n");
    ASSERT_EQ(empty.daemon.size(), 1u);
    EXPECT_EQ(empty.daemon[0].payload, "");
}

TEST_F(ExchangeTest, EmptyPayloadIsDeliveredWithAPointerAndLengthZero)
{
    CgiResult r = run(R"({"id":9100,"answer":"record","size":4})", "9100 14100 -\n", 10);
    EXPECT_EQ(r.out, kTextHeader + "count=0 bytes=00000000");
    EXPECT_EQ(deliveries(r), std::vector<std::string>{"delivered id=14100 length=0 pointer=yes"});
}

TEST_F(ExchangeTest, LateAnswerAfterTheTimeoutWritesNothingMore)
{
    // 9100 is never answered; after the wait gave up, 9200 provokes an answer with 9100's
    // response id on the still open channel.
    CgiResult r = run(R"({"id":9100,"answer":"json","late":9200})", "9100 none\n9200 14100 05000000\n", 1000);
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(r.daemon_ids(), (std::vector<int>{9100, 9200}));
    EXPECT_NE(r.err.find("probe: late delivered=1"), std::string::npos) << r.err;
}

TEST_F(ExchangeTest, SeveralExchangesInOneProcess)
{
    // An answered exchange, one that times out, and one answered after it: each has its own
    // start and stop, and the timed-out one does not keep later answers out.
    CgiResult r = run(R"([{"id":9100,"answer":"json"},{"id":9110},{"id":9120,"answer":"record","size":4}])",
                      "9100 14100 01000000\n9120 14120 02000000\n");
    EXPECT_EQ(r.out, kJsonHeader + "{ \"status\": 1 }" + kJsonError + kTextHeader + "count=1 bytes=02000000");
    EXPECT_EQ(r.daemon_ids(), (std::vector<int>{9100, 9110, 9120}));
}

TEST_F(ExchangeTest, DaemonNotRunning)
{
    // Every send attempt fails; the handler still waits its limit and answers the error.
    CgiRequest req = probe("/9100", R"({"id":9100,"answer":"json"})", "", 1000);
    req.daemon = Daemon::None;
    CgiResult r = run_webcgi(box, req);
    EXPECT_EQ(r.out, kJsonError);
    EXPECT_EQ(r.status, 0);

    req.body = R"({"id":9100,"nowait":1})";
    r = run_webcgi(box, req);
    EXPECT_EQ(r.out, kTextHeader + "OK");
}

TEST_F(ExchangeTest, AnsweredWaitEndsAtOnce)
{
    // At the real time scale a waiter that only looked every 40 ms would return a uniform 0-40 ms
    // after the answer, a median of about 20 ms over 15 exchanges; one woken by the builder
    // returns within scheduling latency.
    Timing t = time(R"({"id":9101,"repeat":15})", "9101 14101 00000000\n", 1);
    EXPECT_EQ(t.done, 2);
    EXPECT_GE(t.wake, 0);
    EXPECT_LT(t.wake, 8000);
}

TEST_F(ExchangeTest, NoWaitReturnsWithoutWaitingForAnAnswer)
{
    // The daemon never answers; waiting would take 4 s at this scale.
    Timing t = time(R"({"id":9101,"nowait":1})", "9101 none\n", 10);
    EXPECT_EQ(t.done, 0);
    EXPECT_LT(t.us, 1000000);
}

TEST_F(ExchangeTest, WaitLimitOfTheRequestId)
{
    // (The limits of codes that are built live in their rows: see the request rows test.)
    // A waiter that receives nothing ends at its limit, never before, and not long after (the
    // least of two runs, and room for a busy machine); it sleeps until its deadline instead of
    // waking every tick.
    struct Limit {
        int request_id;
        int ticks;
    };
    const Limit limits[] = {{9101, 1000}, {3700, 1500}, {1153, 3000}, {1701, 6000}, {3494, 15000}};
    const long scale = 1000;
    for (const Limit &l : limits) {
        SCOPED_TRACE(l.request_id);
        Timing t = time("{\"id\":" + std::to_string(l.request_id) + ",\"repeat\":2}", "", scale);
        const long long limit_us = l.ticks * 40000LL / scale;
        EXPECT_EQ(t.done, 0);
        EXPECT_EQ(t.wake, -1);
        EXPECT_GE(t.us, limit_us);
        EXPECT_LT(t.us, 2 * limit_us + 20000);
        EXPECT_GE(t.sleeps, 1);
        EXPECT_LE(t.sleeps, 4);
    }
}

// A daemon that misbehaves on the wire: whatever arrives, the waiter gives up at its limit (40 ms
// at this scale: 1000 ticks, counted from the send), no builder sees a message that is not whole,
// and the JSON error body follows. A waiter that blocked in a read until a message was whole, or
// that began its limit again with every byte, would still be waiting when the run is killed.
struct Stall {
    const char *name;
    std::string replay;
    const char *delivered; // the only response id the callback may see, or nullptr for none
};
const std::vector<Stall> kStalls = {
    {"stops in the middle of the header", "9100 14100 2a000000 cut=16\n", nullptr},
    {"stops in the middle of the payload, after a whole record", "9100 14100 2a0000002b000000 cut=36\n", nullptr},
    {"wrong magic, a payload of 33 bytes", "9100 14100 ff*33 magic=12345678\n", nullptr},
    {"a length that claims more than comes", "9100 14100 2a000000 length=8\n", nullptr},
    {"drips one byte per tick, whole only after 42 s", "9100 14100 2a000000+00*1048576 drip=40\n", nullptr},
    {"a flood of other messages", "9100 14101 2a000000 forever\n", "id=14101"},
    {"other messages dripping in without end", "9100 14101 2a000000 forever drip=40\n", "id=14101"},
};

TEST_F(ExchangeTest, StalledDaemonGetsTheErrorBodyAtTheLimit)
{
    const long long limit_us = 40000;
    for (const Stall &c : kStalls) {
        SCOPED_TRACE(c.name);
        CgiRequest req = probe("/9100", R"({"id":9100,"answer":"json"})", c.replay, 1000);
        req.timeout_ms = 20000;
        const CgiResult r = run_webcgi(box, req);
        EXPECT_EQ(r.out, kJsonError);
        EXPECT_EQ(r.status, 0) << r.err.substr(0, 400);
        EXPECT_EQ(r.daemon_ids(), std::vector<int>{9100});
        const long long us = waited_us(r);
        EXPECT_GE(us, limit_us);
        EXPECT_LT(us, limit_us + 2000000);
        for (const std::string &line : deliveries(r))
            EXPECT_TRUE(c.delivered && line.find(c.delivered) != std::string::npos) << line;
    }
}

// A daemon that accepts the connection and never reads it: a message larger than the socket
// buffer cannot be handed over. The sends give up at their deadline (3000 attempts of 10 ms: 30 ms
// at this scale), so a notice returns and a waiting request waits its limit after that and answers
// the error body.
TEST_F(ExchangeTest, DaemonThatDoesNotReadCannotHoldTheSender)
{
    const int deaf = vksock_server_listen(box.path("/var/run/vksocket")); // listens, never accepts
    ASSERT_GE(deaf, 0);
    struct Case {
        const char *body;
        std::string out;
        long long at_least_us, at_most_us;
    };
    const Case cases[] = {
        {R"({"id":9100,"nowait":1,"fill":4194304})", kTextHeader + "OK", 30000, 30000 + 2000000},
        {R"({"id":9100,"answer":"json","fill":4194304})", kJsonError, 30000 + 40000, 70000 + 2000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        CgiRequest req = probe("/9100", c.body, "", 1000);
        req.daemon = Daemon::None;
        req.timeout_ms = 20000;
        const CgiResult r = run_webcgi(box, req);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, 0) << r.err.substr(0, 400);
        EXPECT_GE(waited_us(r), c.at_least_us);
        EXPECT_LT(waited_us(r), c.at_most_us);
    }
    close(deaf);
    unlink(box.path("/var/run/vksocket").c_str());
}

// A replay payload that is not hex parts with whole repeat counts (or that would pass 64 MiB), or
// an option coresim does not know or whose value is not a whole number in range, stops coresim at
// start, rather than answering with something the script did not say.
TEST(ReplayScript, MalformedLinesStopCoresimAtStart)
{
    Sandbox box;
    struct Bad {
        std::string tail;
        const char *error;
    };
    std::vector<Bad> bad;
    for (const char *payload : {"00*", "*4", "0*4", "zz*2", "00*4x", "00+", "+00", "00**2", "00*67108865", "00*-1"})
        bad.push_back({payload, "bad hex payload"});
    for (const char *options : {"cut", "cut=", "cut=-1", "cut=1x", "length=4294967296", "magic=xyz", "magic=123456789",
                                "drip=0", "drip", "forever=1", "slow"})
        bad.push_back({std::string("00 ") + options, "bad option"});
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.tail);
        box.write_file("/var/log/bad.replay", "3433 8433 " + b.tail + "\n");
        const ChildResult r = run_child({.program = bin_path("coresim"),
                                         .args = {"--root", box.root, "--replay", box.path("/var/log/bad.replay")},
                                         .env = {"PATH=/usr/bin:/bin"},
                                         .timeout_ms = 10000});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(b.error), std::string::npos) << r.err;
    }
}

} // namespace
