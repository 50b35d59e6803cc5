// Request tests of sessions and the rights guard: every registered code refuses a caller without
// a session and runs nothing; a session's rights decide the rest; sessions end by idle time, by
// sign-off and by changes of their account; sign-ins store sessions and send their cookie, also
// when many run at once; the mail link makes a temporary viewer's session; failed sign-ins lock
// an address out; and with "session_guard" = "0" none of this happens.
//
// Sessions are aged by setting their last use back, never by waiting.
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <json-c/json.h>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "modules/system/user_records.h"
#include "session.h"
#include "web_utils.h"
#include "webcgi_run.h"

namespace {

const std::string kAdminDigest = "21232f297a57a5a743894a0e4a801fc3"; // "admin"
const std::string kDigestA = "0cc175b9c0f1b6a831c399e269772661";     // "a"

// A sandbox whose account table the test writes directly (through vkdb with the sandbox's own
// paths; the test process has no NVR_ROOT, so vkdb takes them as they are).
struct UsersBox {
    Sandbox box;
    std::string db() const { return box.path(VKDB_MAIN); }
    void put(const UserRecord &user) const { ASSERT_EQ(write_user(db().c_str(), &user), 0); }
    void set_int(const char *key, int value) const { set_param_int(db().c_str(), key, value); }
};

// "bob" in slot 3, type 1: every right different from its neighbours, the channel strings and
// their masks set.
UserRecord make_bob()
{
    UserRecord user{};
    user.id = 3;
    user.enable = 1;
    copy_text(user.name, "bob");
    copy_text(user.password, kDigestA);
    user.type = 1;
    const int32_t local[10] = {1, 0, 1, 1, 0, 1, 0, 1, 1, 0};
    const int32_t remote[10] = {0, 1, 1, 0, 1, 0, 0, 1, 0, 1};
    std::memcpy(reinterpret_cast<char *>(&user) + offsetof(UserRecord, localLiveView), local, sizeof local);
    std::memcpy(reinterpret_cast<char *>(&user) + offsetof(UserRecord, remoteLiveView), remote, sizeof remote);
    user.permission = 5;
    user.remotePermission = -1;
    copy_text(user.localliveview, "1010");
    copy_text(user.localplayback, "0110");
    copy_text(user.remoteliveview, "1");
    user.localMask = 5;
    user.localPlaybackMask = 6;
    user.remoteMask = 1;
    return user;
}

// The operation log record a handler sends from the web (main type 4) for a client at 192.168.1.20.
LogRecord expected_log(int64_t sub_type, int parameter, const char *user_name)
{
    LogRecord record{};
    record.main_type = LOG_MAIN_OPERATION;
    record.sub_type = sub_type;
    record.parameter = parameter;
    record.remote = 1;
    copy_text(record.client_addr, "192.168.1.20");
    copy_text(record.user_name, user_name);
    return record;
}

const std::string kUnauthorized = "Status: 401 Unauthorized\r\nContent-type: text/plain\r\n\r\n";
const std::string kForbidden = "Status: 403 Forbidden\r\nContent-type: text/plain\r\n\r\n";

// The request sent with the cookie of session `id` (and no session of the driver's own).
CgiRequest with_session(CgiRequest request, const std::string &id)
{
    request.signed_in = false;
    request.cookie += (request.cookie.empty() ? "" : "; ") + std::string("sessionId=") + id;
    return request;
}

CgiRequest without_session(CgiRequest request)
{
    request.signed_in = false;
    return request;
}

CgiRequest login(const std::string &name, const std::string &md5)
{
    return without_session(
        CgiRequest::post_json("/1000", "{\"userName\":\"" + name + "\",\"md5\":\"" + md5 + "\"}"));
}

std::string session_table(const Sandbox &box) { return box.path(SESSION_TABLE); }

// The stored sessions' identifiers.
std::set<std::string> stored_sessions(const Sandbox &box)
{
    const std::vector<std::string> ids = session_ids(session_table(box));
    return {ids.begin(), ids.end()};
}

bool is_stored(const Sandbox &box, const std::string &id) { return stored_sessions(box).count(id) != 0; }

SessionRecord read_session(const Sandbox &box, const std::string &id)
{
    SessionRecord record{};
    time_t last_use = 0;
    EXPECT_TRUE(session_read(session_table(box), id, &record, &last_use)) << "no session " << id;
    return record;
}

// Sets the session's last use `seconds` back.
void age_session(const Sandbox &box, const std::string &id, time_t seconds)
{
    ASSERT_TRUE(session_set_last_use(session_table(box), id, std::time(nullptr) - seconds));
}

time_t last_use(const Sandbox &box, const std::string &id)
{
    SessionRecord record{};
    time_t when = 0;
    session_read(session_table(box), id, &record, &when);
    return when;
}

// The session cookie a sign-in sent ("" when none), checked against the answer's "sessionId".
std::string cookie_of_login(const std::string &out)
{
    const std::string prefix = "Set-Cookie: sessionId=";
    const std::string suffix = "; Path=/; HttpOnly; SameSite=Strict\r\n" + kTextHeader;
    if (out.rfind(prefix, 0) != 0 || out.size() < prefix.size() + SESSION_ID_DIGITS + suffix.size())
        return "";
    const std::string id = out.substr(prefix.size(), SESSION_ID_DIGITS);
    EXPECT_EQ(out.substr(prefix.size() + SESSION_ID_DIGITS, suffix.size()), suffix) << out;
    EXPECT_NE(out.find("\"sessionId\": \"" + id + "\""), std::string::npos) << out;
    return id;
}

// Every registered code and whether its row is public, from the program's own catalogue.
std::vector<std::pair<std::string, bool>> catalogue_codes()
{
    FILE *p = popen(("env -i PATH=/usr/bin:/bin " + bin_path("webcgi") + " --catalogue").c_str(), "r");
    std::string text;
    char buffer[65536];
    size_t n;
    while (p != nullptr && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        text.append(buffer, n);
    if (p != nullptr)
        pclose(p);
    std::vector<std::pair<std::string, bool>> codes;
    json_object *catalogue = json_tokener_parse(text.c_str());
    for (size_t i = 0; catalogue != nullptr && i < json_object_array_length(catalogue); ++i) {
        json_object *row = json_object_array_get_idx(catalogue, i);
        json_object *code = nullptr, *is_public = nullptr;
        json_object_object_get_ex(row, "code", &code);
        json_object_object_get_ex(row, "public", &is_public);
        codes.emplace_back(json_object_get_string(code), json_object_get_boolean(is_public));
    }
    json_object_put(catalogue);
    return codes;
}

// --- the whole table without a session --------------------------------------------------------

// A body that most handlers would act on: deleting account 0, formatting disk 0, and so on.
const std::string kActingQuery = "{%22id%22:0,%22type%22:0,%22portId%22:0,%22chnid%22:0,%22num%22:1}";

TEST(SessionGuard, EveryCodeWithoutASessionIsRefusedAndRunsNothing)
{
    UsersBox users;
    const auto codes = catalogue_codes();
    ASSERT_GT(codes.size(), 50u);
    const std::string db_before = users.box.read_file(VKDB_MAIN);
    const std::string commands_before = users.box.read_file("/var/log/commands.log");
    int guarded = 0;
    for (const auto &[code, is_public] : codes) {
        if (is_public)
            continue;
        SCOPED_TRACE(code);
        ++guarded;
        CgiRequest req = without_session(CgiRequest::get(code, kActingQuery));
        req.cookie = "userName=admin; permission=0; userType=0";
        CgiResult r = run_webcgi(users.box, req);
        EXPECT_EQ(r.out, kUnauthorized);
        EXPECT_TRUE(r.daemon.empty()) << "a daemon message was sent";
    }
    EXPECT_EQ(guarded, static_cast<int>(codes.size()) - 2);
    EXPECT_TRUE(users.box.read_file(VKDB_MAIN) == db_before) << "the database changed";
    EXPECT_EQ(users.box.read_file("/var/log/commands.log"), commands_before) << "a command ran";
}

TEST(SessionGuard, OnlyTheSignInCodesArePublic)
{
    std::set<std::string> public_codes;
    for (const auto &[code, is_public] : catalogue_codes())
        if (is_public)
            public_codes.insert(code);
    // "/json", the sign-in page's language blocks, joins them when it is registered.
    EXPECT_EQ(public_codes, (std::set<std::string>{"/1000", "/1018"}));
}

// A cookie names a session only with exactly 32 digits of a live one; nothing else is looked up.
TEST(SessionGuard, CookiesThatNameNoLiveSessionAreRefused)
{
    Sandbox box;
    const std::string live = add_session(box, admin_session());
    const std::string expired = add_session(box, admin_session());
    age_session(box, expired, 31 * 60);
    const std::string cookies[] = {
        "",
        "sessionId=",
        "sessionId=" + live.substr(1),
        "sessionId=" + live + "0",
        "sessionId=" + std::string(32, '0'),
        "sessionId=../" + std::string(29, '1'),
        "sessionId=../../" + std::string(26, '1'),
        "sessionId=" + live.substr(0, 31) + "a",
        "sessionId=" + expired,
        "sessionid=" + live,
        "xsessionId=" + live,
        "userName=admin; userType=0; permission=-1",
    };
    for (const std::string &cookie : cookies) {
        SCOPED_TRACE(cookie);
        CgiRequest req = without_session(CgiRequest::get("/6070"));
        req.cookie = cookie;
        EXPECT_EQ(run_webcgi(box, req).out, kUnauthorized);
    }
    // The live one passes, also beside other cookies and a stale one.
    for (const std::string &cookie : {"sessionId=" + live, "lang=en; sessionId=" + expired + ";  sessionId=" + live + " "}) {
        SCOPED_TRACE(cookie);
        CgiRequest req = without_session(CgiRequest::get("/6070"));
        req.cookie = cookie;
        EXPECT_EQ(run_webcgi(box, req).out.rfind(kJsonHeader + "[ { \"id\": 0,", 0), 0u);
    }
}

// --- rights ---------------------------------------------------------------------------------

TEST(SessionGuard, RightsOfTheSessionDecide)
{
    Sandbox box;
    SessionRecord viewer = admin_session("viewer");
    viewer.type = 1;
    viewer.account_id = 4;
    std::fill(std::begin(viewer.rights), std::end(viewer.rights), 0);
    session_grant(viewer, Right::LiveView);
    session_grant(viewer, Right::Playback);
    const std::string viewer_id = add_session(box, viewer);
    SessionRecord keeper = viewer;
    session_grant(keeper, Right::Storage);
    const std::string keeper_id = add_session(box, keeper);
    SessionRecord operator_all = admin_session("operator"); // every right, but not type 0
    operator_all.type = 1;
    const std::string operator_id = add_session(box, operator_all);

    struct Case {
        const char *what;
        const std::string &id;
        const char *code;
        bool allowed;
    } cases[] = {
        {"viewer: storage", viewer_id, "/6100", false},
        {"viewer: accounts", viewer_id, "/6070", false},
        {"viewer: sign-off needs a session only", viewer_id, "/1014", true},
        {"storage keeper: storage", keeper_id, "/6100", true},
        {"storage keeper: accounts", keeper_id, "/6070", false},
        {"every right, type 1: accounts need type 0", operator_id, "/6070", false},
        {"every right, type 1: storage", operator_id, "/6100", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CgiRequest req = with_session(CgiRequest::get(c.code), c.id);
        req.replay = "3433 8433 -\n";
        CgiResult r = run_webcgi(box, req);
        if (c.allowed) {
            EXPECT_NE(r.out, kForbidden);
            EXPECT_FALSE(r.daemon.empty());
        } else {
            EXPECT_EQ(r.out, kForbidden);
            EXPECT_TRUE(r.daemon.empty());
        }
    }
}

// --- lifetime ---------------------------------------------------------------------------------

TEST(SessionLifetime, IdleSessionsEndAndUsedOnesLiveOn)
{
    UsersBox users;
    const std::string id = add_session(users.box, admin_session());
    age_session(users.box, id, 29 * 60);
    const time_t before = std::time(nullptr);
    EXPECT_NE(run_webcgi(users.box, with_session(CgiRequest::get("/6070"), id)).out, kUnauthorized);
    EXPECT_GE(last_use(users.box, id), before) << "a use marks the session as used now";

    age_session(users.box, id, 30 * 60 + 2);
    EXPECT_EQ(run_webcgi(users.box, with_session(CgiRequest::get("/6070"), id)).out, kUnauthorized);
    EXPECT_FALSE(is_stored(users.box, id)) << "an ended session is removed";

    // The idle limit is a config parameter, in minutes.
    users.set_int("session_timeout", 5);
    const std::string short_lived = add_session(users.box, admin_session());
    age_session(users.box, short_lived, 4 * 60);
    EXPECT_NE(run_webcgi(users.box, with_session(CgiRequest::get("/6070"), short_lived)).out, kUnauthorized);
    age_session(users.box, short_lived, 5 * 60 + 2);
    EXPECT_EQ(run_webcgi(users.box, with_session(CgiRequest::get("/6070"), short_lived)).out, kUnauthorized);
}

TEST(SessionLifetime, SignOffEndsTheCallersSessionAndLogsItsUser)
{
    Sandbox box;
    const std::string mine = add_session(box, admin_session("alice"));
    const std::string other = add_session(box, admin_session("alice"));
    // The log names the session's user, whatever the "userName" cookie says.
    CgiRequest req = with_session(CgiRequest::get("/1014"), mine);
    req.cookie = "userName=mallory; sessionId=" + mine;
    CgiResult r = run_webcgi(box, req);
    EXPECT_EQ(r.out, kTextHeader + "OK");
    ASSERT_EQ(r.daemon_ids(), std::vector<int>{3485});
    EXPECT_EQ(to_hex(r.daemon[0].payload), hex_of(expected_log(202, 900, "alice")));
    EXPECT_EQ(stored_sessions(box), std::set<std::string>{other});
    EXPECT_EQ(run_webcgi(box, with_session(CgiRequest::get("/1014"), mine)).out, kUnauthorized);
}

// --- sign-in ----------------------------------------------------------------------------------

TEST(SessionSignIn, StoresTheSessionAndSendsItsCookieBeforeTheAnswer)
{
    UsersBox users;
    users.put(make_bob());
    const time_t before = std::time(nullptr);
    CgiResult r = run_webcgi(users.box, login("bob", kDigestA));
    const std::string id = cookie_of_login(r.out);
    ASSERT_TRUE(session_id_is_valid(id)) << r.out;
    EXPECT_NE(r.out.find(kTextHeader + "{ \"type\": 1, \"userName\": \"bob\", "), std::string::npos);
    EXPECT_EQ(stored_sessions(users.box), std::set<std::string>{id});

    const SessionRecord stored = read_session(users.box, id);
    const UserRecord bob = make_bob();
    EXPECT_EQ(field_text(stored.id), id);
    EXPECT_EQ(stored.kind, SESSION_SIGN_IN);
    EXPECT_EQ(stored.account_id, 3);
    EXPECT_EQ(field_text(stored.user_name), "bob");
    EXPECT_EQ(stored.type, 1);
    EXPECT_EQ(std::memcmp(stored.rights, &bob.remoteLiveView, sizeof stored.rights), 0);
    EXPECT_EQ(stored.local_mask, 5u);
    EXPECT_EQ(stored.local_playback_mask, 6u);
    EXPECT_EQ(stored.remote_mask, 1u);
    EXPECT_EQ(field_text(stored.remote_addr), "192.168.1.20");
    EXPECT_GE(stored.created, before);
    EXPECT_LE(stored.created, std::time(nullptr));
    EXPECT_EQ(stored.expires, 0);

    // Bob holds remoteStorage 0 and remoteSettings 1: the session carries exactly that.
    EXPECT_EQ(run_webcgi(users.box, with_session(CgiRequest::get("/6100"), id)).out, kForbidden);
    EXPECT_EQ(run_webcgi(users.box, with_session(CgiRequest::get("/1014"), id)).out, kTextHeader + "OK");
}

TEST(SessionSignIn, RefusedSignInsStoreNothing)
{
    UsersBox users;
    for (const CgiRequest &req : {login("admin", kDigestA), login("nobody", kAdminDigest)}) {
        CgiResult r = run_webcgi(users.box, req);
        EXPECT_EQ(r.out, kTextHeader + "{ \"type\": -1 }");
    }
    EXPECT_TRUE(stored_sessions(users.box).empty());
}

TEST(SessionSignIn, ConcurrentSignInsEachGetTheirOwnWholeSession)
{
    UsersBox users;
    constexpr int kProcesses = 8;
    std::vector<std::future<CgiResult>> runs;
    for (int i = 0; i < kProcesses; ++i)
        runs.push_back(std::async(std::launch::async, [&users] {
            CgiRequest req = login("admin", kAdminDigest);
            req.daemon = Daemon::None; // one coresim per sandbox: the log record goes nowhere
            return run_webcgi(users.box, req);
        }));
    std::set<std::string> ids;
    for (auto &run : runs) {
        const std::string id = cookie_of_login(run.get().out);
        EXPECT_TRUE(session_id_is_valid(id));
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), static_cast<size_t>(kProcesses));
    EXPECT_EQ(stored_sessions(users.box), ids);
    for (const std::string &id : ids) {
        EXPECT_EQ(field_text(read_session(users.box, id).user_name), "admin");
        EXPECT_EQ(run_webcgi(users.box, with_session(CgiRequest::get("/6070"), id)).out.rfind(kJsonHeader, 0), 0u);
    }
}

// The table holds SESSION_LIMIT sessions. With every slot live, a sign-in ends the session unused
// for longest and no other; a slot whose session is over goes first.
TEST(SessionSignIn, ASignInBeyondTheLimitEndsTheSessionUnusedForLongest)
{
    UsersBox users;
    const time_t now = std::time(nullptr);
    std::vector<std::string> ids;
    for (int i = 0; i < SESSION_LIMIT; ++i) {
        ids.push_back(add_session(users.box, admin_session()));
        // Slot i last used i seconds ago, slot 5 25 minutes ago: all within the idle limit.
        age_session(users.box, ids.back(), i == 5 ? 25 * 60 : i);
    }
    const std::string id = cookie_of_login(run_webcgi(users.box, login("admin", kAdminDigest)).out);
    ASSERT_TRUE(session_id_is_valid(id));
    std::set<std::string> expected(ids.begin(), ids.end());
    expected.erase(ids[5]);
    expected.insert(id);
    EXPECT_EQ(stored_sessions(users.box), expected);
    EXPECT_GE(last_use(users.box, id), now);
    EXPECT_EQ(run_webcgi(users.box, with_session(CgiRequest::get("/6070"), ids[5])).out, kUnauthorized);
    EXPECT_NE(run_webcgi(users.box, with_session(CgiRequest::get("/6070"), ids[6])).out, kUnauthorized);
}

TEST(SessionSignIn, ASignInTakesTheSlotOfASessionThatIsOverFirst)
{
    UsersBox users;
    std::vector<std::string> ids;
    for (int i = 0; i < SESSION_LIMIT; ++i) {
        SessionRecord session = admin_session();
        if (i == 70) { // a mail-link viewer past its end, used a moment ago
            session.kind = SESSION_MAIL_LINK;
            session.expires = std::time(nullptr) - 1;
        }
        ids.push_back(add_session(users.box, session));
        age_session(users.box, ids.back(), i == 70 ? 0 : 10 * 60 + i);
    }
    const std::string id = cookie_of_login(run_webcgi(users.box, login("admin", kAdminDigest)).out);
    ASSERT_TRUE(session_id_is_valid(id));
    std::set<std::string> expected(ids.begin(), ids.end());
    expected.erase(ids[70]);
    expected.insert(id);
    EXPECT_EQ(stored_sessions(users.box), expected);
}

// --- account changes --------------------------------------------------------------------------

class SessionAccounts : public ::testing::Test {
protected:
    UsersBox users;
    std::string bob_session;
    void SetUp() override
    {
        users.put(make_bob());
        bob_session = cookie_of_login(run_webcgi(users.box, login("bob", kDigestA)).out);
        ASSERT_TRUE(session_id_is_valid(bob_session));
    }
    // (Asking the guard would take a code that bob may run: the only one, sign-off, ends it.)
    bool bob_signed_in() const { return is_stored(users.box, bob_session); }
    CgiResult admin_runs(CgiRequest req) { return run_webcgi(users.box, req); }
};

TEST_F(SessionAccounts, ChangedPasswordTypeOrRightsEndTheAccountsSessions)
{
    const char *changes[] = {
        "{\"id\":3,\"password\":\"21232f297a57a5a743894a0e4a801fc3\"}",
        "{\"id\":3,\"type\":2}",
        "{\"id\":3,\"remoteStorage\":1}",
        "{\"id\":3,\"remoteliveview\":\"11\"}",
    };
    for (const char *change : changes) {
        SCOPED_TRACE(change);
        users.put(make_bob()); // as made, and signed in again
        bob_session = cookie_of_login(run_webcgi(users.box, login("bob", kDigestA)).out);
        const std::string admin = add_session(users.box, admin_session());
        EXPECT_EQ(admin_runs(with_session(CgiRequest::post_json("/6072", change), admin)).out, kTextHeader + "OK");
        EXPECT_FALSE(bob_signed_in());
        EXPECT_TRUE(is_stored(users.box, admin)) << "another account's session ended too";
    }
}

TEST_F(SessionAccounts, AChangeThatChangesNothingKeepsTheSession)
{
    EXPECT_EQ(admin_runs(CgiRequest::post_json("/6072", "{\"id\":3,\"type\":1,\"remoteStorage\":0}")).out,
              kTextHeader + "OK");
    EXPECT_TRUE(bob_signed_in());
}

TEST_F(SessionAccounts, DeletionEndsTheAccountsSessions)
{
    EXPECT_EQ(admin_runs(CgiRequest::post_json("/6073", "{\"id\":3,\"type\":1}")).out, kTextHeader + "OK");
    EXPECT_FALSE(bob_signed_in());
}

// Accounts replaced behind the pages' back ("/6077" announces it): sessions whose account no
// longer matches end, the others stay.
TEST_F(SessionAccounts, AnnouncedChangesEndTheSessionsThatNoLongerMatch)
{
    EXPECT_EQ(admin_runs(CgiRequest::get("/6077")).out, kTextHeader + "OK");
    EXPECT_TRUE(bob_signed_in());
    UserRecord bob = make_bob();
    bob.remoteSettings = 0;
    users.put(bob);
    EXPECT_EQ(admin_runs(CgiRequest::get("/6077")).out, kTextHeader + "OK");
    EXPECT_FALSE(bob_signed_in());
}

// --- the mail link ----------------------------------------------------------------------------

TEST(SessionMailLink, AcceptedLinkMakesATemporaryViewersSession)
{
    Sandbox box;
    CgiRequest req = without_session(CgiRequest::get("/1018", "token=abc"));
    req.replay = "3504 8504 00000000\n";
    const time_t before = std::time(nullptr);
    CgiResult r = run_webcgi(box, req);
    const std::string prefix = "sessionId=";
    const size_t at = r.out.find("Set-Cookie: sessionId=");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string id = r.out.substr(at + 12 + prefix.size(), SESSION_ID_DIGITS);
    ASSERT_TRUE(session_id_is_valid(id)) << r.out;
    EXPECT_EQ(r.out.substr(at + 12 + prefix.size() + SESSION_ID_DIGITS, 2), "; ");
    EXPECT_NE(r.out.find("Set-Cookie: userName=temp; "), std::string::npos);
    EXPECT_NE(r.out.find("Location: ../../html/index.html\r\n\r\n"), std::string::npos);

    const SessionRecord viewer = read_session(box, id);
    EXPECT_EQ(viewer.kind, SESSION_MAIL_LINK);
    EXPECT_EQ(field_text(viewer.user_name), "temp");
    EXPECT_EQ(viewer.type, 2);
    EXPECT_GE(viewer.expires, before + MAIL_SESSION_SECONDS);
    EXPECT_LE(viewer.expires, std::time(nullptr) + MAIL_SESSION_SECONDS);
    for (Right right : {Right::LiveView, Right::Playback})
        EXPECT_TRUE(session_has_right(viewer, right));
    for (Right right : {Right::Storage, Right::Settings, Right::Admin})
        EXPECT_FALSE(session_has_right(viewer, right));

    CgiResult off = run_webcgi(box, with_session(CgiRequest::get("/1014"), id));
    EXPECT_EQ(off.out, kTextHeader + "OK");
    ASSERT_EQ(off.daemon_ids(), std::vector<int>{3485});
    EXPECT_EQ(to_hex(off.daemon[0].payload), hex_of(expected_log(202, 900, "temp")));
    EXPECT_EQ(run_webcgi(box, with_session(CgiRequest::get("/6100"), add_session(box, viewer))).out, kForbidden);
}

TEST(SessionMailLink, ViewerSessionEndsWithItsCookies)
{
    Sandbox box;
    SessionRecord viewer = admin_session("temp");
    viewer.kind = SESSION_MAIL_LINK;
    viewer.expires = std::time(nullptr) - 1;
    const std::string id = add_session(box, viewer);
    EXPECT_EQ(run_webcgi(box, with_session(CgiRequest::get("/1014"), id)).out, kUnauthorized);
}

TEST(SessionMailLink, RefusedLinkMakesNoSession)
{
    Sandbox box;
    CgiRequest req = without_session(CgiRequest::get("/1018", "token=abc"));
    req.replay = "3504 8504 01000000\n";
    EXPECT_EQ(run_webcgi(box, req).out, "Location: ../../html/home.html\r\n\r\n");
    EXPECT_TRUE(stored_sessions(box).empty());
}

// --- failed sign-ins --------------------------------------------------------------------------

TEST(SessionLockout, FiveFailuresLockTheAddressOutForFiveMinutes)
{
    UsersBox users;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(run_webcgi(users.box, login("admin", kDigestA)).out, kTextHeader + "{ \"type\": -1 }");
    // The right password from that address is not even looked at; another address signs in.
    CgiResult locked = run_webcgi(users.box, login("admin", kAdminDigest));
    EXPECT_EQ(locked.out, kTextHeader + "{ \"type\": -1 }");
    EXPECT_TRUE(locked.daemon.empty());
    EXPECT_TRUE(stored_sessions(users.box).empty());
    CgiRequest elsewhere = login("admin", kAdminDigest);
    elsewhere.remote_addr = "192.168.1.21";
    EXPECT_TRUE(session_id_is_valid(cookie_of_login(run_webcgi(users.box, elsewhere).out)));

    // Five minutes later (the lock's end set back) the address may try again.
    std::string failures = users.box.read_file(LOGIN_FAILURES_FILE);
    const std::string key = "192.168.1.20 ";
    const size_t at = failures.find(key);
    ASSERT_NE(at, std::string::npos) << failures;
    const size_t end = failures.find_first_of(" \n", at + key.size());
    failures.replace(at + key.size(), end - at - key.size(), std::to_string(std::time(nullptr) - 1));
    users.box.write_file(LOGIN_FAILURES_FILE, failures);
    EXPECT_TRUE(session_id_is_valid(cookie_of_login(run_webcgi(users.box, login("admin", kAdminDigest)).out)));
}

TEST(SessionLockout, ASuccessForgetsTheFailuresAndOldFailuresDoNotCount)
{
    UsersBox users;
    auto fail = [&](int times) {
        for (int i = 0; i < times; ++i)
            run_webcgi(users.box, login("admin", kDigestA));
    };
    fail(4);
    ASSERT_TRUE(session_id_is_valid(cookie_of_login(run_webcgi(users.box, login("admin", kAdminDigest)).out)));
    fail(4);
    ASSERT_TRUE(session_id_is_valid(cookie_of_login(run_webcgi(users.box, login("admin", kAdminDigest)).out)));
    // Four failures more than five minutes ago and one now are no lockout.
    const time_t old = std::time(nullptr) - LOGIN_FAILURE_WINDOW - 1;
    std::ostringstream line;
    line << "192.168.1.20 0 " << old << " " << old << " " << old << " " << old << "\n";
    users.box.write_file(LOGIN_FAILURES_FILE, line.str());
    fail(1);
    EXPECT_TRUE(session_id_is_valid(cookie_of_login(run_webcgi(users.box, login("admin", kAdminDigest)).out)));
}

// --- guard off --------------------------------------------------------------------------------

TEST(SessionGuardOff, EverythingRunsAsDocumentedAndNothingIsStored)
{
    UsersBox users;
    set_session_guard(users.box, false);
    std::filesystem::remove(session_table(users.box));

    // Any code runs without a session.
    EXPECT_EQ(run_webcgi(users.box, without_session(CgiRequest::get("/6070"))).out.rfind(kJsonHeader + "[ { ", 0), 0u);
    // Failed sign-ins lock nothing out; the sign-in sends no cookie.
    for (int i = 0; i < 6; ++i)
        run_webcgi(users.box, login("admin", kDigestA));
    CgiResult in = run_webcgi(users.box, login("admin", kAdminDigest));
    EXPECT_EQ(in.out.rfind(kTextHeader + "{ \"type\": 0, ", 0), 0u) << in.out;
    // The log names the cookie's user.
    CgiRequest off = without_session(CgiRequest::get("/1014"));
    off.cookie = "userName=alice";
    CgiResult r = run_webcgi(users.box, off);
    ASSERT_EQ(r.daemon_ids(), std::vector<int>{3485});
    EXPECT_EQ(to_hex(r.daemon[0].payload), hex_of(expected_log(202, 900, "alice")));

    EXPECT_FALSE(users.box.exists(SESSION_TABLE));
    EXPECT_FALSE(users.box.exists(LOGIN_FAILURES_FILE));
}

} // namespace
