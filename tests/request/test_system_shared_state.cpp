// Account and mail-link requests whose checks the case files cannot state: pages adding accounts at
// the same moment, and a mail token the recorder makes that the next request must carry. The other
// requests of the system module are in cases/system.cases.
#include <ctime>
#include <future>
#include <set>

#include "modules/system/user_records.h"
#include "webcgi_run.h"

namespace {

// Pages saving at the same moment: every account gets its own slot, and of two accounts with
// one name only the first is stored.
TEST(SystemUserAdd, ConcurrentAddsNeitherShareASlotNorAName)
{
    Sandbox box;
    auto add = [&](const std::string &name) {
        CgiRequest req = CgiRequest::post_json("/6071", "{\"name\":\"" + name +
                                                            "\",\"password\":\"0cc175b9c0f1b6a831c399e269772661\","
                                                            "\"type\":2,\"permission\":-1,\"remotePermission\":7}");
        req.daemon = Daemon::None;
        return run_webcgi(box, req).out;
    };
    std::vector<std::future<std::string>> answers;
    for (int i = 0; i < 6; ++i)
        answers.push_back(std::async(std::launch::async, add, "user" + std::to_string(i)));
    for (int i = 0; i < 4; ++i)
        answers.push_back(std::async(std::launch::async, add, "twin"));
    std::set<std::string> ids;
    int same_user = 0;
    for (auto &answer : answers) {
        std::string out = answer.get();
        if (out == kTextHeader + "SAMEUSER")
            ++same_user;
        else
            ids.insert(out);
    }
    EXPECT_EQ(same_user, 3);
    EXPECT_EQ(ids, (std::set<std::string>{kTextHeader + "id=1", kTextHeader + "id=2", kTextHeader + "id=3",
                                          kTextHeader + "id=4", kTextHeader + "id=5", kTextHeader + "id=6",
                                          kTextHeader + "id=7"}));
    std::vector<UserRecord> users(USER_MAX_COUNT);
    int count = 0;
    ASSERT_EQ(read_users(box.path(VKDB_MAIN).c_str(), users.data(), &count), 0);
    EXPECT_EQ(count, 8);
}

// The accepted answer of a mail link at 192.168.1.100 issued between the two moments: five
// cookies expiring ten minutes later, and the way to the index.
::testing::AssertionResult accepted_answer(const std::string &out, time_t before, time_t after)
{
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char *cookies[][2] = {{"userName", "temp"}, {"userType", "2"}, {"permission", "0"},
                                {"sessionId", "0"},   {"language", "en-US"}};
    for (time_t t = before; t <= after; ++t) {
        const time_t expires = t + 600;
        struct tm gmt;
        gmtime_r(&expires, &gmt);
        char when[64];
        std::snprintf(when, sizeof when, "%s, %02d-%s-%04d %02d:%02d:%02d GMT", days[gmt.tm_wday], gmt.tm_mday,
                      months[gmt.tm_mon], gmt.tm_year + 1900, gmt.tm_hour, gmt.tm_min, gmt.tm_sec);
        std::string expected;
        for (const auto &c : cookies)
            expected += std::string("Set-Cookie: ") + c[0] + "=" + c[1] + "; domain=192.168.1.100; expires=" + when +
                        "; path=/\r\n";
        if (out == expected + "Location: ../../html/index.html\r\n\r\n")
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "answer: " << out;
}

TEST(SystemMailLogin, RecorderMakesAndKeepsATokenWhenNoneIsSet)
{
    Sandbox box;
    set_session_guard(box, false);
    CgiRequest req = CgiRequest::get("/1018", "token=guess");
    req.daemon = Daemon::Recorder;
    EXPECT_EQ(run_webcgi(box, req).out, "Location: ../../html/home.html\r\n\r\n");
    std::string token = box.read_file("/var/lib/coresim/mail_token");
    ASSERT_FALSE(token.empty());
    ASSERT_EQ(token.back(), '\n');
    token.pop_back();
    ASSERT_EQ(token.size(), 32u);
    ASSERT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    req = CgiRequest::get("/1018", "token=" + token);
    req.daemon = Daemon::Recorder;
    const time_t before = std::time(nullptr);
    CgiResult r = run_webcgi(box, req);
    EXPECT_TRUE(accepted_answer(r.out, before, std::time(nullptr)));
}

} // namespace
