// Request tests of the account family: list ("/6070"), add ("/6071"), change ("/6072"), delete
// ("/6073") through the real binary with the account table checked afterwards, the OEM list
// ("/6074") and the PoE-camera password and notice requests ("/6075"-"/6077").
#include <future>
#include <set>

#include "test_system_users_fixture.h"

namespace {

// Builds a string of n '1' characters, used for channel texts longer than a stored field or a
// 32-bit mask; ones(40) gives forty '1's.
std::string ones(size_t n) { return std::string(n, '1'); }

// The exact object the list request must print for the seeded administrator in slot 0. Every right
// is 1, both permissions are -1 and all four channel texts are kAllChannels. The comparison is on
// the whole string, so key order and spacing matter.
const std::string kAdminObject =
    "{ \"id\": 0, \"enable\": 1, \"name\": \"admin\", \"password\": \"" + kAdminDigest +
    "\", \"type\": 0, \"permission\": -1, \"localLiveView\": 1, \"localPlayback\": 1, \"localRetrieve\": 1, "
    "\"localSmartAnalysis\": 1, \"localEvent\": 1, \"localCamera\": 1, \"localStorage\": 1, "
    "\"localSettings\": 1, \"localStatus\": 1, \"localShutdown\": 1, \"localliveview\": \"" + kAllChannels +
    "\", \"localplayback\": \"" + kAllChannels + "\", \"remotePermission\": -1, \"remoteLiveView\": 1, "
    "\"remotePlayback\": 1, \"remoteRetrieve\": 1, \"remoteSmartAnalysis\": 1, \"remoteEvent\": 1, "
    "\"remoteCamera\": 1, \"remoteStorage\": 1, \"remoteSettings\": 1, \"remoteStatus\": 1, "
    "\"remoteShutdown\": 1, \"remoteliveview\": \"" + kAllChannels + "\", \"remoteplayback\": \"" +
    kAllChannels + "\" }";

// The listing expected for make_bob(3): mixed rights, short channel texts and an empty
// remoteplayback. If the test expects make_bob to store other values, this text must change with
// it.
const std::string kBobObject =
    "{ \"id\": 3, \"enable\": 1, \"name\": \"bob\", \"password\": \"" + kDigestA +
    "\", \"type\": 1, \"permission\": 5, \"localLiveView\": 1, \"localPlayback\": 0, \"localRetrieve\": 1, "
    "\"localSmartAnalysis\": 1, \"localEvent\": 0, \"localCamera\": 1, \"localStorage\": 0, "
    "\"localSettings\": 1, \"localStatus\": 1, \"localShutdown\": 0, \"localliveview\": \"1010\", "
    "\"localplayback\": \"0110\", \"remotePermission\": -1, \"remoteLiveView\": 0, \"remotePlayback\": 1, "
    "\"remoteRetrieve\": 1, \"remoteSmartAnalysis\": 0, \"remoteEvent\": 1, \"remoteCamera\": 0, "
    "\"remoteStorage\": 0, \"remoteSettings\": 1, \"remoteStatus\": 0, \"remoteShutdown\": 1, "
    "\"remoteliveview\": \"1\", \"remoteplayback\": \"\" }";

// --- list ------------------------------------------------------------------------------------

TEST(SystemUserList, SeededSandboxListsTheAdministrator)
{
    // A fresh sandbox holds only the administrator, so the list has exactly one object.
    UsersBox users;
    CgiResult r = run_webcgi(users.box, CgiRequest::get("/6070"));
    EXPECT_EQ(r.out, kJsonHeader + "[ " + kAdminObject + " ]");
    // Listing is a plain read, so no daemon message may be sent.
    EXPECT_TRUE(r.daemon.empty());
}

TEST(SystemUserList, SkipsFreeSlotsAndAnswersEveryKey)
{
    UsersBox users;
    // A zero-filled record with only its id set is a free slot. The list skips it, so slot 1 is
    // absent and the output runs admin, then bob, in slot order.
    UserRecord cleared{};
    cleared.id = 1;
    users.put(cleared);
    users.put(make_bob(3));
    CgiResult r = run_webcgi(users.box, CgiRequest::get("/6070"));
    EXPECT_EQ(r.out, kJsonHeader + "[ " + kAdminObject + ", " + kBobObject + " ]");
}

// --- add -------------------------------------------------------------------------------------

const std::string kRightsJson =
    "\"localLiveView\":1,\"localPlayback\":0,\"localRetrieve\":1,\"localSmartAnalysis\":0,\"localEvent\":1,"
    "\"localCamera\":0,\"localStorage\":1,\"localSettings\":0,\"localStatus\":1,\"localShutdown\":0,"
    "\"remoteLiveView\":0,\"remotePlayback\":1,\"remoteRetrieve\":0,\"remoteSmartAnalysis\":1,"
    "\"remoteEvent\":0,\"remoteCamera\":1,\"remoteStorage\":0,\"remoteSettings\":1,\"remoteStatus\":0,"
    "\"remoteShutdown\":1";

// Builds an add body with default name "carol" and permission -1. Its "id" of 0 is not where the
// account lands: the add test expects slot 2. The channel texts probe mask building: "101", forty
// '1's, 32 '0's then "11", and "1x1" with a non-digit.
std::string carol_json(const std::string &name = "carol", int permission = -1)
{
    return "{\"id\":0,\"enable\":0,\"name\":\"" + name + "\",\"password\":\"" + kDigestA +
           "\",\"type\":2,\"permission\":" + std::to_string(permission) + ",\"remotePermission\":7," + kRightsJson +
           ",\"localliveview\":\"101\",\"localplayback\":\"" + ones(40) +
           "\",\"remoteliveview\":\"" + std::string(32, '0') + "11\",\"remoteplayback\":\"1x1\"}";
}

// The record the add request must store for carol_json() in slot `id`, including the masks the
// request derives from the channel texts.
UserRecord carol_record(int id)
{
    UserRecord user = make_user(id, "carol", kDigestA, 2);
    user.permission = -1;
    user.remotePermission = 7;
    // These are the twenty rights in the order of kRightsJson. They are copied as one block
    // starting at localLiveView, so this relies on the rights being consecutive int32 fields in
    // that order.
    const int32_t rights[20] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    std::memcpy(reinterpret_cast<char *>(&user) + offsetof(UserRecord, localLiveView), rights, sizeof rights);
    copy_text(user.localliveview, "101");
    copy_text(user.localplayback, ones(40));
    copy_text(user.remoteliveview, std::string(32, '0') + "11");
    copy_text(user.remoteplayback, "1x1");
    // The mask from "101" sets bit i for each '1' at position i: bits 0 and 2, so 1 + 4 = 5.
    user.localMask = 5;
    user.localPlaybackMask = 0xFFFFFFFFu; // 40 channels allowed, 32 represented
    // The only '1's are at positions 32 and 33, beyond a 32-bit mask, so nothing is set.
    user.remoteMask = 0;                  // channels 33 and 34 only
    // In "1x1", positions 0 and 2 are '1' and the 'x' counts as unset, so the mask is again 5.
    user.remotePlaybackMask = 5;
    return user;
}

// Slot 0 holds admin and slot 1 bob, so the lowest free slot is 2 and the answer is "id=2".
TEST(SystemUserAdd, StoresTheAccountInTheLowestFreeSlotAndAnnouncesIt)
{
    UsersBox users;
    users.put(make_bob(1));
    CgiRequest req = CgiRequest::post_json("/6071", carol_json());
    // The cookie's userName is the name expected in the log message (3485) sent after the empty
    // 3505 notice.
    req.cookie = "userName=admin";
    CgiResult r = run_webcgi(users.box, req);
    EXPECT_EQ(r.out, kTextHeader + "id=2");
    UserRecord stored = users.get(2);
    EXPECT_TRUE(same_record(stored, carol_record(2))) << hex_of(stored) << "\n" << hex_of(carol_record(2));
    ASSERT_EQ(r.daemon_ids(), (std::vector<int>{3505, 3485}));
    EXPECT_EQ(r.daemon[0].payload, "");
    EXPECT_EQ(to_hex(r.daemon[1].payload), hex_of(expected_log(204, 921, "admin")));
}

TEST(SystemUserAdd, ReusesADeletedSlot)
{
    // Slot 2 is cleared between bob and dave. The add must reuse it rather than take slot 4 after
    // the last used one.
    UsersBox users;
    users.put(make_bob(1));
    UserRecord cleared{};
    cleared.id = 2;
    users.put(cleared);
    users.put(make_user(3, "dave", kDigestA, 1));
    EXPECT_EQ(run_webcgi(users.box, CgiRequest::post_json("/6071", carol_json())).out, kTextHeader + "id=2");
    EXPECT_TRUE(same_record(users.get(2), carol_record(2)));
}

TEST(SystemUserAdd, AbsentRightsStayZeroAndLongTextsAreCut)
{
    UsersBox users;
    // The name has 80 characters, the password digest has four extra 'f's, the channel text has 70
    // '1's, and only one right (remoteEvent) is sent.
    std::string body = "{\"name\":\"" + std::string(80, 'n') + "\",\"password\":\"" + kDigestA + "ffff" +
                       "\",\"type\":1,\"permission\":0,\"remotePermission\":-1,\"remoteEvent\":1,"
                       "\"localliveview\":\"" + ones(70) + "\"}";
    CgiResult r = run_webcgi(users.box, CgiRequest::post_json("/6071", body));
    EXPECT_EQ(r.out, kTextHeader + "id=1");
    // The expected record shows the cuts: the name stops at 63 characters, the password at
    // kDigestA's length, and localliveview at 64 '1's. Every right not sent stays 0.
    UserRecord expected = make_user(1, std::string(63, 'n').c_str(), kDigestA, 1);
    expected.permission = 0;
    expected.remotePermission = -1;
    expected.remoteEvent = 1;
    copy_text(expected.localliveview, ones(64));
    // Of 64 '1's only the first 32 fit the mask, giving 0xFFFFFFFF.
    expected.localMask = 0xFFFFFFFFu;
    EXPECT_TRUE(same_record(users.get(1), expected)) << hex_of(users.get(1));
}

TEST(SystemUserAdd, SameNameAnswersSameUserAndStoresNothing)
{
    UsersBox users;
    // "admin" is already taken by the seeded account, so the answer is SAMEUSER, no notice is sent
    // and the table keeps one account.
    CgiResult r = run_webcgi(users.box, CgiRequest::post_json("/6071", carol_json("admin")));
    EXPECT_EQ(r.out, kTextHeader + "SAMEUSER");
    EXPECT_TRUE(r.daemon.empty());
    EXPECT_EQ(users.all().size(), 1u);
}

// The name is looked up by its first 31 characters, and a longer name is never stored twice.
TEST(SystemUserAdd, LongNamesAnswerSameUserByTheirFirst31CharactersOrWhole)
{
    struct Case {
        const char *what;
        std::string stored, added;
        const char *answer;
    };
    // Case 1 matches a stored 31-character name by the added name's first 31 characters. Case 2
    // matches an identical 40-character name. Case 3 differs only at the 40th character and is
    // still added, in slot 2.
    const Case cases[] = {
        {"stored name is the first 31 characters", std::string(31, 'n'), std::string(40, 'n'), "SAMEUSER"},
        {"same long name", std::string(40, 'm'), std::string(40, 'm'), "SAMEUSER"},
        {"long names that differ after 31", std::string(40, 'k'), std::string(39, 'k') + "x", "id=2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UsersBox users;
        users.put(make_user(1, c.stored.c_str(), kDigestA, 1));
        CgiResult r = run_webcgi(users.box, CgiRequest::post_json("/6071", carol_json(c.added)));
        EXPECT_EQ(r.out, kTextHeader + c.answer);
        // Admin plus the stored account make 2. A successful add makes 3.
        EXPECT_EQ(users.all().size(), std::string(c.answer) == "SAMEUSER" ? 2u : 3u);
    }
}

TEST(SystemUserAdd, NameOfADeletedAccountIsFreeAgain)
{
    UsersBox users;
    // The answer is ignored. Deleting slot 0 frees both the slot and the name "admin", so the add
    // reuses them and answers "id=0".
    run_webcgi(users.box, CgiRequest::post_json("/6073", "{\"id\":0,\"type\":0}"));
    EXPECT_EQ(run_webcgi(users.box, CgiRequest::post_json("/6071", carol_json("admin"))).out, kTextHeader + "id=0");
}

TEST(SystemUserAdd, InvalidRequestsAnswerNothingAndStoreNothing)
{
    UsersBox users;
    // Each case below is an open object prefix. This name-and-password tail and a closing brace
    // are appended to it.
    const std::string rest = ",\"name\":\"x\",\"password\":\"" + kDigestA + "\"";
    // The cases show the accepted ranges: type from 0 to 3 and given as a number, permission and
    // remotePermission present and not below -1.
    const char *cases[] = {
        "{\"permission\":0,\"remotePermission\":0",             // no type
        "{\"type\":4,\"permission\":0,\"remotePermission\":0",  // type too high
        "{\"type\":-1,\"permission\":0,\"remotePermission\":0", // type negative
        "{\"type\":1,\"remotePermission\":0",                   // no permission
        "{\"type\":1,\"permission\":-2,\"remotePermission\":0", // permission below -1
        "{\"type\":1,\"permission\":0",                         // no remotePermission
        "{\"type\":1,\"permission\":0,\"remotePermission\":-5", // remotePermission below -1
        "{\"type\":\"x\",\"permission\":0,\"remotePermission\":0", // type not a number
    };
    for (const char *c : cases) {
        SCOPED_TRACE(c);
        // Invalid requests get no output at all, not even a header.
        CgiResult r = run_webcgi(users.box, CgiRequest::post_json("/6071", c + rest + "}"));
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.daemon.empty());
    }
    // Bodies that are empty, not JSON, or a JSON array instead of an object are refused the same
    // way.
    for (const char *body : {"", "not json", "[1]"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(run_webcgi(users.box, CgiRequest::post_json("/6071", body)).out, "");
    }
    // One sandbox is reused by every case, so any stored account would raise the count above the
    // administrator.
    EXPECT_EQ(users.all().size(), 1u);
}

TEST(SystemUserAdd, FullTableAnswersFailedFullBeforeReadingTheBody)
{
    UsersBox users;
    // Together with admin in slot 0, this fills every slot from 0 to USER_MAX_COUNT - 1.
    for (int id = 1; id < USER_MAX_COUNT; ++id)
        users.put(make_user(id, ("u" + std::to_string(id)).c_str(), kDigestA, 1));
    // An empty body gets FAILED_FULL too, which shows the table is checked for room before the
    // body is parsed.
    for (const std::string &body : {std::string(""), carol_json()}) {
        CgiResult r = run_webcgi(users.box, CgiRequest::post_json("/6071", body));
        EXPECT_EQ(r.out, kTextHeader + "FAILED_FULL");
        EXPECT_TRUE(r.daemon.empty());
    }
    // One deleted slot makes room for exactly one more.
    UserRecord cleared{};
    // Freeing slot 57 lets carol in there. The next add uses a different name ("erin") so that it
    // reaches the full check instead of answering SAMEUSER.
    cleared.id = 57;
    users.put(cleared);
    EXPECT_EQ(run_webcgi(users.box, CgiRequest::post_json("/6071", carol_json())).out, kTextHeader + "id=57");
    EXPECT_EQ(run_webcgi(users.box, CgiRequest::post_json("/6071", carol_json("erin"))).out,
              kTextHeader + "FAILED_FULL");
}

// Pages saving at the same moment: every account gets its own slot, and of two accounts with
// one name only the first is stored.
TEST(SystemUserAdd, ConcurrentAddsNeitherShareASlotNorAName)
{
    UsersBox users;
    auto add = [&](const std::string &name) {
        CgiRequest req = CgiRequest::post_json("/6071", carol_json(name));
        // No daemon runs for these requests. Only the answers and the table are checked.
        req.daemon = Daemon::None;
        return run_webcgi(users.box, req).out;
    };
    std::vector<std::future<std::string>> answers;
    // std::launch::async puts every add on its own thread, so the ten requests really overlap.
    for (int i = 0; i < 6; ++i)
        answers.push_back(std::async(std::launch::async, add, "user" + std::to_string(i)));
    for (int i = 0; i < 4; ++i)
        answers.push_back(std::async(std::launch::async, add, "twin"));
    std::set<std::string> ids;
    int same_user = 0;
    // Ids go into a set, so two adds sharing a slot would leave fewer than seven entries. Six
    // distinct names and one "twin" give ids 1 to 7, and the other three twins must answer
    // SAMEUSER. Eight accounts then include admin.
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
    EXPECT_EQ(users.all().size(), 8u);
}

// --- change ----------------------------------------------------------------------------------

TEST(SystemUserModify, TakesThePresentKeysAndKeepsTheMasks)
{
    UsersBox users;
    users.put(make_bob(3));
    // Only the present keys change. The body's permission 9 and enable 0 are not taken, and the
    // masks keep bob's values even though localliveview changes from "1010" to "0001".
    std::string body = "{\"id\":3,\"name\":\"robert\",\"password\":\"" + kAdminDigest +
                       "\",\"type\":2,\"localEvent\":1,\"remoteShutdown\":0,\"localliveview\":\"0001\","
                       "\"remoteplayback\":\"11\",\"permission\":9,\"enable\":0}";
    CgiResult r = run_webcgi(users.box, CgiRequest::post_json("/6072", body));
    EXPECT_EQ(r.out, kTextHeader + "OK");
    UserRecord expected = make_bob(3);
    copy_text(expected.name, "robert");
    copy_text(expected.password, kAdminDigest);
    expected.type = 2;
    expected.localEvent = 1;
    expected.remoteShutdown = 0;
    // The whole field is zeroed before writing, so the expected bytes after the text are zero too.
    std::memset(expected.localliveview, 0, sizeof expected.localliveview);
    copy_text(expected.localliveview, "0001");
    copy_text(expected.remoteplayback, "11");
    EXPECT_TRUE(same_record(users.get(3), expected)) << hex_of(users.get(3));
    // A change sends only the 3505 notice, with the account id as a 4-byte integer, and no log
    // message.
    ASSERT_EQ(r.daemon_ids(), std::vector<int>{3505});
    EXPECT_EQ(r.daemon[0].payload, int32_bytes(3));
}

// A member of the wrong JSON type is no member: the field keeps its value (a right given as an
// array never reads as 0, a channel string given as an object never clears the channels), while
// integers sent as decimal texts are taken.
TEST(SystemUserModify, MembersOfTheWrongTypeLeaveTheirFields)
{
    UsersBox users;
    users.put(make_bob(3));
    // Each member here has a JSON type its field does not take: a string for type, an array, a
    // float, a boolean, an object, or null. The record must come back byte-for-byte unchanged.
    std::string wrong = "{\"id\":3,\"type\":\"two\",\"localLiveView\":[0],\"localPlayback\":1.5,"
                        "\"remoteRetrieve\":false,\"remoteShutdown\":{},\"localliveview\":{\"a\":1},"
                        "\"remoteliveview\":[\"0\"],\"password\":null,\"name\":true}";
    CgiResult r = run_webcgi(users.box, CgiRequest::post_json("/6072", wrong));
    EXPECT_EQ(r.out, kTextHeader + "OK");
    EXPECT_TRUE(same_record(users.get(3), make_bob(3))) << hex_of(users.get(3));

    // Integers sent as decimal text are accepted, for the id as well as for fields.
    r = run_webcgi(users.box, CgiRequest::post_json("/6072", "{\"id\":\"3\",\"type\":\"2\",\"localEvent\":\"1\"}"));
    EXPECT_EQ(r.out, kTextHeader + "OK");
    UserRecord expected = make_bob(3);
    expected.type = 2;
    expected.localEvent = 1;
    EXPECT_TRUE(same_record(users.get(3), expected)) << hex_of(users.get(3));
}

TEST(SystemUserModify, RenameToOwnNameSucceedsToAnotherAnswersSameUser)
{
    UsersBox users;
    users.put(make_bob(3));
    // Renaming bob to the administrator's name is refused as a whole: even type 0 is not applied
    // and no notice is sent.
    CgiResult r = run_webcgi(users.box, CgiRequest::post_json("/6072", "{\"id\":3,\"name\":\"admin\",\"type\":0}"));
    EXPECT_EQ(r.out, kTextHeader + "SAMEUSER");
    EXPECT_TRUE(r.daemon.empty());
    EXPECT_TRUE(same_record(users.get(3), make_bob(3)));

    // Keeping bob's own name counts as no clash, so the rest of the change (type 0) is stored.
    r = run_webcgi(users.box, CgiRequest::post_json("/6072", "{\"id\":3,\"name\":\"bob\",\"type\":0}"));
    EXPECT_EQ(r.out, kTextHeader + "OK");
    EXPECT_EQ(users.get(3).type, 0);
}

TEST(SystemUserModify, RefusesAnIdThatIsNoAccountInUse)
{
    UsersBox users;
    UserRecord cleared{};
    cleared.id = 4;
    users.put(cleared);
    const UserRecord admin = users.get(0);
    // Out of range (100, -1), a free slot (4), an unused id (9) and a non-number ("x") must all
    // leave the table alone and answer nothing.
    const char *ids[] = {"100", "-1", "4", "9", "\"x\""};
    for (const char *id : ids) {
        SCOPED_TRACE(id);
        std::string body = std::string("{\"id\":") + id + ",\"name\":\"mallory\",\"password\":\"" + kDigestA +
                           "\",\"type\":0}";
        CgiResult r = run_webcgi(users.box, CgiRequest::post_json("/6072", body));
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.daemon.empty());
    }
    // A body without an id and a body that is not JSON are refused the same way.
    EXPECT_EQ(run_webcgi(users.box, CgiRequest::post_json("/6072", "{\"name\":\"mallory\"}")).out, "");
    EXPECT_EQ(run_webcgi(users.box, CgiRequest::post_json("/6072", "nonsense")).out, "");
    // The administrator is untouched, the free slot stays free and nothing was added.
    EXPECT_TRUE(same_record(users.get(0), admin));
    EXPECT_EQ(users.get(4).enable, 0);
    EXPECT_FALSE(users.stored(9));
    EXPECT_FALSE(users.stored(100));
}

// --- delete ----------------------------------------------------------------------------------

TEST(SystemUserDelete, ClearsTheSlotAnnouncesAndLogs)
{
    UsersBox users;
    users.put(make_bob(3));
    // Delete takes the id and a type in 0 to 3. The cookie supplies the user name for the log.
    CgiRequest req = CgiRequest::post_json("/6073", "{\"id\":3,\"type\":1}");
    req.cookie = "userName=admin";
    CgiResult r = run_webcgi(users.box, req);
    EXPECT_EQ(r.out, kTextHeader + "OK");
    UserRecord cleared{};
    cleared.id = 3;
    // The slot stays stored but is zeroed apart from its id, the same form the tests use for a
    // free slot.
    EXPECT_TRUE(users.stored(3));
    EXPECT_TRUE(same_record(users.get(3), cleared));
    ASSERT_EQ(r.daemon_ids(), (std::vector<int>{3505, 3485}));
    EXPECT_EQ(r.daemon[0].payload, int32_bytes(3));
    // After the 3505 notice carrying the id, a log message with code 922 follows; add logs 921.
    EXPECT_EQ(to_hex(r.daemon[1].payload), hex_of(expected_log(204, 922, "admin")));

    // The cleared slot no longer appears in the list.
    EXPECT_EQ(run_webcgi(users.box, CgiRequest::get("/6070")).out, kJsonHeader + "[ " + kAdminObject + " ]");
}

TEST(SystemUserDelete, InvalidRequestsDeleteNothing)
{
    UsersBox users;
    users.put(make_bob(3));
    // Refused deletes: the id is out of range, missing, non-numeric or null, or the type is
    // outside 0 to 3, missing or an empty string. A non-JSON body is refused too.
    const char *cases[] = {"{\"id\":100,\"type\":1}", "{\"id\":-1,\"type\":1}", "{\"id\":3,\"type\":4}",
                           "{\"id\":3,\"type\":-1}", "{\"id\":3}",           "{\"type\":1}",
                           "{\"id\":\"x\",\"type\":1}", "{\"id\":null,\"type\":1}", "{\"id\":3,\"type\":\"\"}",
                           "garbage"};
    for (const char *c : cases) {
        SCOPED_TRACE(c);
        CgiResult r = run_webcgi(users.box, CgiRequest::post_json("/6073", c));
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.daemon.empty());
    }
    EXPECT_TRUE(same_record(users.get(3), make_bob(3)));
    // The administrator is still enabled, so no case fell through to slot 0.
    EXPECT_EQ(users.get(0).enable, 1);
    EXPECT_FALSE(users.stored(100));
}

// A whole round through the real binary: add, change, sign in with the new digest, delete.
TEST(SystemUserFlow, AddChangeSignInDelete)
{
    UsersBox users;
    // Only admin is stored, so carol lands in slot 1.
    CgiResult r = run_webcgi(users.box, CgiRequest::post_json("/6071", carol_json()));
    ASSERT_EQ(r.out, kTextHeader + "id=1");
    r = run_webcgi(users.box,
                   CgiRequest::post_json("/6072", "{\"id\":1,\"password\":\"" + kAdminDigest + "\"}"));
    ASSERT_EQ(r.out, kTextHeader + "OK");
    // Sign-in on "/1000" compares the md5 member with the stored digest. Succeeding with
    // kAdminDigest proves the change replaced carol's password, and the answer carries her type 2.
    r = run_webcgi(users.box, CgiRequest::post_json("/1000", "{\"userName\":\"carol\",\"md5\":\"" + kAdminDigest +
                                                                   "\"}"));
    EXPECT_NE(r.out.find(kTextHeader + "{ \"type\": 2, \"userName\": \"carol\", "), std::string::npos) << r.out;
    // The id is given as text here, which delete accepts too.
    r = run_webcgi(users.box, CgiRequest::post_json("/6073", "{\"id\":\"1\",\"type\":2}")); // id as text
    ASSERT_EQ(r.out, kTextHeader + "OK");
    r = run_webcgi(users.box, CgiRequest::post_json("/1000", "{\"userName\":\"carol\",\"md5\":\"" + kAdminDigest +
                                                                   "\"}"));
    // Once the slot is cleared the same sign-in answers type -1.
    EXPECT_EQ(r.out, kTextHeader + "{ \"type\": -1 }");
}

// --- OEM accounts ----------------------------------------------------------------------------

TEST(SystemOemUserList, AnswersNothingWithoutTheOemDatabase)
{
    UsersBox users;
    // The sandbox starts without the OEM database. The list request answers nothing and must not
    // create the file.
    ASSERT_FALSE(users.box.exists(VKDB_OEM));
    CgiResult r = run_webcgi(users.box, CgiRequest::get("/6074"));
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(users.box.exists(VKDB_OEM));
}

TEST(SystemOemUserList, ListsTheAccountsInUse)
{
    UsersBox users;
    // Bob is stored in slot 2 of the OEM database and a cleared record in slot 5. Only bob is
    // listed, in a shorter object with no rights or channel texts.
    UserRecord oem = make_bob(2);
    ASSERT_EQ(write_user(users.oem_db().c_str(), &oem), 0);
    UserRecord cleared{};
    cleared.id = 5;
    ASSERT_EQ(write_user(users.oem_db().c_str(), &cleared), 0);
    CgiResult r = run_webcgi(users.box, CgiRequest::get("/6074"));
    EXPECT_EQ(r.out, kJsonHeader + "[ { \"id\": 2, \"enable\": 1, \"name\": \"bob\", \"password\": \"" + kDigestA +
                         "\", \"type\": 1, \"permission\": 5, \"remotePermission\": -1 } ]");
}

// --- PoE-camera password and notices ---------------------------------------------------------

TEST(SystemPoePassword, AnswersTheDaemonResultAsText)
{
    Sandbox box;
    // Each replay answers request 3265 with response 8265 carrying the hex bytes. They are read as
    // a little-endian int32 and printed in decimal, so "fdffffff" prints as -3.
    const char *answers[][2] = {{"00000000", "0"}, {"07000000", "7"}, {"fdffffff", "-3"}};
    for (const auto &[hex, text] : answers) {
        CgiRequest req = CgiRequest::get("/6075");
        req.replay = std::string("3265 8265 ") + hex + "\n";
        CgiResult r = run_webcgi(box, req);
        EXPECT_EQ(r.out, kTextHeader + text);
        ASSERT_EQ(r.daemon_ids(), std::vector<int>{3265});
        EXPECT_EQ(r.daemon[0].payload, "");
    }
    CgiRequest recorder = CgiRequest::get("/6075");
    // With the recorder daemon and no replay script, the answer is 0.
    recorder.daemon = Daemon::Recorder;
    EXPECT_EQ(run_webcgi(box, recorder).out, kTextHeader + "0");
}

// A result word cut short is no result: the wait goes on and ends in the error; a response of
// another request (the mail-link result) must not answer with its redirect either.
TEST(SystemPoePassword, ShortOrForeignAnswersGetTheJsonError)
{
    Sandbox box;
    const char *answers[][2] = {
        {"3265 8265 07\n", nullptr},
        {"3265 8265 -\n", nullptr},
        {"3265 8504 00000000\n", nullptr},
        {"3265 8265 0700000009000000\n", "7"},
    };
    for (const auto &[script, text] : answers) {
        SCOPED_TRACE(script);
        CgiRequest req = CgiRequest::get("/6075");
        req.replay = script;
        EXPECT_EQ(run_webcgi(box, req).out, text != nullptr ? kTextHeader + text : kJsonError);
    }
}

TEST(SystemPoePassword, WithoutAnswerWritesTheJsonError)
{
    Sandbox box;
    // With no replay there is no answer, and the request writes the JSON error.
    EXPECT_EQ(run_webcgi(box, CgiRequest::get("/6075")).out, kJsonError);
}

TEST(SystemUserNotices, SendWithoutWaitingAndAnswerOk)
{
    Sandbox box;
    const struct {
        const char *code;
        int request;
    } cases[] = {{"/6076", 3267}, {"/6077", 3505}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        CgiResult r = run_webcgi(box, CgiRequest::get(c.code));
        EXPECT_EQ(r.out, kTextHeader + "OK");
        ASSERT_EQ(r.daemon_ids(), std::vector<int>{c.request});
        EXPECT_EQ(r.daemon[0].payload, "");
    }
}

} // namespace
