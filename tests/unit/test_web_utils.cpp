// Services every handler uses: the exact bytes of the answers and headers, the debug log line,
// the success rule of web_system and the quoting helper, the argument-vector runner, the user
// name from the cookie, the operation log record, the file lock between processes, and the MAC
// address texts.
//
// The log and lock files live under NVR_ROOT, which names a scratch root before anything asks for
// the sandbox root (it is read once).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <ftw.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "cgic.h"
#include "nvr_path.h"
#include "web_utils.h"

namespace {

// Filled by the constructor below with the directory mkdtemp made; the destructor only walks the
// tree when the first byte has been set.
char g_root[64]; // a plain array: it must outlive every static object's destructor

// nftw callback: with FTW_DEPTH every entry is visited before its directory, so std::remove, which
// deletes files and empty directories, clears the tree bottom-up, and a nonzero return stops the
// walk.
int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return std::remove(path); }

// Priority 101 runs this ahead of constructors with a larger or no priority, so NVR_ROOT is
// already set when anything first asks for the sandbox root.
__attribute__((constructor(101))) void make_scratch_root()
{
    // mkdtemp needs the trailing six X characters and replaces them in place; the 26-character
    // template fits easily in the 64-byte array.
    snprintf(g_root, sizeof g_root, "/tmp/nvr-unit-utils-XXXXXX");
    // Every test depends on the scratch root, so there is nothing useful to do without it.
    if (mkdtemp(g_root) == nullptr)
        std::abort();
    // These are the directories nvr_path maps into: /mnt/nand holds cgi_log.txt, /tmp holds
    // scratch outputs and lock files, and /bin holds the scripts that web_system and web_run must
    // find first; mkdir errors are ignored.
    for (const char *d : {"/mnt", "/mnt/nand", "/tmp", "/bin"})
        mkdir((std::string(g_root) + d).c_str(), 0777);
    // Overwrite is 1, so an NVR_ROOT inherited from the environment is replaced.
    setenv("NVR_ROOT", g_root, 1);
}

// For destructors a smaller priority runs later, so this runs after destructors with larger
// numbers; FTW_PHYS removes symbolic links themselves instead of following them, and 16 caps the
// descriptors nftw keeps open.
__attribute__((destructor(101))) void remove_scratch_root()
{
    if (g_root[0])
        nftw(g_root, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

// Reads the whole file as raw bytes; a file that cannot be opened gives empty text.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// lstat does not follow links, so a dangling link still counts as existing.
bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// cgiOut redirected to a temporary file for the life of the object.
struct CapturedOut {
    // Members initialise in declaration order, so the old cgiOut is saved before the temporary
    // file replaces it; tmpfile's file disappears on fclose.
    FILE *saved = cgiOut;
    FILE *file = std::tmpfile();
    CapturedOut() { cgiOut = file; }
    // cgiOut is restored before the file is closed, so it never points at a closed FILE.
    ~CapturedOut()
    {
        cgiOut = saved;
        std::fclose(file);
    }
    // What reached the file itself (so unflushed bytes do not count).
    std::string written() const
    {
        // The size comes from fstat and the bytes from pread at offset 0, so only data already in
        // the file is seen and the stdio position is not moved; the Writeback tests use this to
        // catch answers left in the buffer.
        struct stat st;
        fstat(fileno(file), &st);
        std::string out(static_cast<size_t>(st.st_size), '\0');
        pread(fileno(file), out.data(), out.size(), 0);
        return out;
    }
    // Flushes first, for callers whose flushing is not under test.
    std::string text()
    {
        std::fflush(file);
        return written();
    }
};

// Candidate texts for the time range [before, after], so that a second boundary crossed during
// a call never fails a test.
template <typename F> bool any_second(std::time_t before, std::time_t after, F matches)
{
    // Inclusive range: one second if the clock did not tick during the call, two if it did.
    for (std::time_t t = before; t <= after; ++t)
        if (matches(t))
            return true;
    return false;
}

// The text with every digit shown as '9', to compare the shape of clock-dependent texts.
std::string digits_masked(std::string text)
{
    // For example, "2025-01-09 10:00:00" becomes "9999-99-99 99:99:99".
    for (char &c : text)
        if (c >= '0' && c <= '9')
            c = '9';
    return text;
}

// --- answers ----------------------------------------------------------------------------------

TEST(Writeback, ExactBytesByType)
{
    struct Case {
        int type;
        const char *body;
        int result;
        std::string out;
    };
    // Types other than CGI_TEXT and CGI_JSON, such as 2 and -1, get the body with no header; a
    // null body returns -1 and writes nothing, whatever the type.
    const Case cases[] = {
        {CGI_TEXT, "hello", 0, "Content-type: text/plain\r\n\r\nhello"},
        {CGI_JSON, "{}", 0, "Content-type: application/json\r\n\r\n{}"},
        {CGI_JSON, "", 0, "Content-type: application/json\r\n\r\n"},
        {CGI_TEXT, "line\n", 0, "Content-type: text/plain\r\n\r\nline\n"},
        {2, "raw body", 0, "raw body"},
        {-1, "raw", 0, "raw"},
        {CGI_TEXT, nullptr, -1, ""},
        {CGI_JSON, nullptr, -1, ""},
        {7, nullptr, -1, ""},
    };
    // A fresh capture for each case, so each expected text is compared against an empty file.
    for (const auto &c : cases) {
        CapturedOut out;
        EXPECT_EQ(cgi_writeback_webserver(c.type, c.body), c.result) << c.type;
        EXPECT_EQ(out.written(), c.out) << "type " << c.type << ": not written, or not flushed";
    }
    // Pins the header lengths: 24 characters of "Content-type: text/plain" plus the 4 bytes of
    // CRLF CRLF make 28, and the JSON line makes 30 + 4 = 34.
    EXPECT_EQ(std::string("Content-type: text/plain\r\n\r\n").size(), 28u);
    EXPECT_EQ(std::string("Content-type: application/json\r\n\r\n").size(), 34u);
}

TEST(Writeback, ErrorBodies)
{
    struct Case {
        int type;
        std::string out;
    };
    // Only the text and JSON types answer with a header and an error body, and the JSON body's key
    // is unquoted; other types write nothing but still return 0.
    const Case cases[] = {
        {CGI_TEXT, "Content-type: text/plain\r\n\r\nCGI ERROR"},
        {CGI_JSON, "Content-type: application/json\r\n\r\n{status:\"CGI ERROR\"}"},
        {2, ""},
        {-1, ""},
    };
    for (const auto &c : cases) {
        CapturedOut out;
        EXPECT_EQ(cgi_error_to_webserver(c.type), 0);
        EXPECT_EQ(out.written(), c.out) << c.type;
    }
    EXPECT_EQ(std::string("{status:\"CGI ERROR\"}").size(), 20u);
}

TEST(Headers, LocationEndsTheHeaderBlock)
{
    CapturedOut out;
    // The Location line is followed by a blank line, so it closes the header block.
    EXPECT_EQ(cgiHeaderLocation("/index.html?lang=en"), 0);
    EXPECT_EQ(out.text(), "Location: /index.html?lang=en\r\n\r\n");
}

std::string cookie_line(std::time_t expires, const char *name, const char *value, const char *path,
                        const char *domain)
{
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm g;
    // The expiry is rendered in GMT with fixed English day and month names, so the expected text
    // does not depend on the locale or time zone.
    gmtime_r(&expires, &g);
    char line[512];
    // Field order is name=value, then domain, expires and path, and the line ends with CRLF but no
    // blank line.
    snprintf(line, sizeof line, "Set-Cookie: %s=%s; domain=%s; expires=%s, %02d-%s-%04d %02d:%02d:%02d GMT; path=%s\r\n",
             name, value, domain, days[g.tm_wday], g.tm_mday, months[g.tm_mon], g.tm_year + 1900, g.tm_hour,
             g.tm_min, g.tm_sec, path);
    return line;
}

TEST(Headers, SetCookieLine)
{
    // A ttl of 0 expires at the call time, 86400*40 is forty days ahead, and -86400 is one day in
    // the past.
    for (int ttl : {0, 3600, 86400 * 40, -86400}) {
        CapturedOut out;
        std::time_t before = std::time(nullptr);
        // The expected expiry is the call time plus the ttl, for example t + 3600 for one hour.
        EXPECT_EQ(cgiHeaderCookieSetString("sid", "A1b2", ttl, "/", "192.168.1.100"), 0);
        std::time_t after = std::time(nullptr);
        const std::string got = out.text();
        EXPECT_TRUE(any_second(before, after, [&](std::time_t t) {
            return got == cookie_line(t + ttl, "sid", "A1b2", "/", "192.168.1.100");
        })) << got;
        // The fixed shape, independent of the clock: "Thu, 09-Jan-2025 10:00:00 GMT".
        const std::string head = "Set-Cookie: sid=A1b2; domain=192.168.1.100; expires=";
        // 29 is the length of the date: 3 for the day, 2 for ", ", 2 for the day of month, 1 + 3 +
        // 1 for "-Jan-", 4 for the year, 1 for a space, 8 for the clock and 4 for " GMT".
        ASSERT_EQ(got.size(), head.size() + 29 + std::string("; path=/\r\n").size()) << got;
        EXPECT_EQ(got.substr(0, head.size()), head);
        const std::string date = got.substr(head.size(), 29);
        // The day name is at offset 0, and the month starts at offset 8, after "Thu, 09-".
        EXPECT_NE(std::string("SunMonTueWedThuFriSat").find(date.substr(0, 3)), std::string::npos) << date;
        EXPECT_NE(std::string("JanFebMarAprMayJunJulAugSepOctNovDec").find(date.substr(8, 3)), std::string::npos) << date;
        // The masked text proves two-digit day and clock fields and a four-digit year, whatever
        // the time.
        EXPECT_EQ(digits_masked(date.substr(3)), ", 99-" + date.substr(8, 3) + "-9999 99:99:99 GMT") << date;
    }
}

TEST(Headers, SetCookieThenLocationMakeOneHeaderBlock)
{
    CapturedOut out;
    // The cookie line ends with a single CRLF and the Location that follows adds the blank line,
    // so the two form one header block.
    cgiHeaderCookieSetString("userName", "admin", 60, "/", "nvr");
    cgiHeaderLocation("/main.html");
    const std::string got = out.text();
    // rfind with a start position of 0 tests whether the text begins with the prefix.
    EXPECT_EQ(got.rfind("Set-Cookie: userName=admin; domain=nvr; expires=", 0), 0u) << got;
    const std::string tail = " GMT; path=/\r\nLocation: /main.html\r\n\r\n";
    ASSERT_GE(got.size(), tail.size());
    EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
}

// --- debug log --------------------------------------------------------------------------------

class DebugLog : public ::testing::Test {
protected:
    // Removed before and after each test, so each test reads only the lines it wrote.
    std::string file = nvr_path("/mnt/nand/cgi_log.txt");
    void SetUp() override { std::remove(file.c_str()); }
    void TearDown() override { std::remove(file.c_str()); }
};

TEST_F(DebugLog, LineFormatAndLocalTime)
{
    std::time_t before = std::time(nullptr);
    // An empty function name still prints "in :"; each line is a 14-character prefix, a
    // 19-character time, two spaces, "file:line in function: message" and a newline.
    EXPECT_EQ(cgi_log("OnState.c", 663, "", "real_name:%s id=%d", "cam", 7), 0);
    EXPECT_EQ(cgi_log("storage.c", 12, "fn", "%s", "second"), 0);
    std::time_t after = std::time(nullptr);
    const std::string log = slurp(file);
    const std::string first = "[toman debug] 9999-99-99 99:99:99  OnState.c:663 in : real_name:cam id=7\n";
    const std::string second = "[toman debug] 9999-99-99 99:99:99  storage.c:12 in fn: second\n";
    ASSERT_EQ(log.size(), first.size() + second.size()) << log;
    // 34 = the 14-character prefix + the 19-character time + the first of the two spaces; only
    // that part is masked, so the line number 663 is compared literally.
    EXPECT_EQ(digits_masked(log.substr(0, 34)) + log.substr(34, first.size() - 34), first) << log;
    EXPECT_EQ(digits_masked(log.substr(first.size(), 34)) + log.substr(first.size() + 34), second) << log;
    // The time is at offset 14 and is compared with localtime_r, so the log uses local time, not
    // UTC.
    const std::string when = log.substr(14, 19);
    EXPECT_TRUE(any_second(before, after, [&](std::time_t t) {
        std::tm tm;
        localtime_r(&t, &tm);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
        return when == text;
    })) << when;
}

TEST_F(DebugLog, MacroPassesTheLineAndAnEmptyFunction)
{
    // __LINE__ + 1 is the line of the CGI_LOG call, which the macro passes on along with an empty
    // function name.
    const int line = __LINE__ + 1;
    CGI_LOG("storage.c", "disk %d", 3);
    const std::string log = slurp(file);
    const std::string want = "  storage.c:" + std::to_string(line) + " in : disk 3\n";
    ASSERT_GE(log.size(), want.size());
    EXPECT_EQ(log.substr(log.size() - want.size()), want);
}

TEST_F(DebugLog, AppendsAndCutsLongLines)
{
    { std::ofstream(file) << "earlier line\n"; }
    // 5000 characters are far past the line limit.
    const std::string big(5000, 'm');
    EXPECT_EQ(cgi_log("a.c", 1, "", "%s", big.c_str()), 0);
    const std::string log = slurp(file);
    ASSERT_EQ(log.rfind("earlier line\n[toman debug] ", 0), 0u) << "the log was not appended to";
    // 13 is the length of "earlier line\n", so the remainder is the new line alone.
    const std::string line = log.substr(13);
    EXPECT_EQ(line.size(), 2047u) << "a line is cut to 2047 characters";
    EXPECT_EQ(line.find("  a.c:1 in : mmm"), 33u);
    // The last character is 'm' and not a newline, so the newline is lost when a line is cut.
    EXPECT_EQ(line.back(), 'm');
}

TEST_F(DebugLog, UnopenableFileLosesTheLine)
{
    // The open fails on a directory, so cgi_log must report -1.
    ASSERT_EQ(mkdir(file.c_str(), 0755), 0); // a directory where the file should be
    EXPECT_EQ(cgi_log("a.c", 1, "", "lost"), -1);
    rmdir(file.c_str());
}

// --- commands ---------------------------------------------------------------------------------

TEST(WebSystem, SuccessOnlyForANormalExitWithStatusZero)
{
    struct Case {
        const char *command;
        int result;
    };
    // The commands run as shell text: $$ is the shell's own process id, so each kill ends the
    // shell itself by that signal; an unknown command, a nonzero exit and a signal all give -1,
    // and an empty command exits 0.
    const Case cases[] = {
        {"true", 0},
        {"exit 0", 0},
        {"exit 1", -1},
        {"exit 2", -1},
        {"false", -1},
        {"kill -KILL $$", -1},
        {"kill -TERM $$", -1},
        {"kill -SEGV $$", -1},
        {"nvr-no-such-command-anywhere", -1},
        {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(web_system(c.command), c.result) << c.command;
    // A null command is refused with -1.
    EXPECT_EQ(web_system(nullptr), -1);
}

TEST(WebSystem, SandboxStandInsComeFirstOnThePath)
{
    // The name exists nowhere else, so success shows that the sandbox's bin is searched.
    const std::string tool = nvr_path("/bin/nvr-test-standin");
    {
        std::ofstream out(tool);
        // The script inherits NVR_ROOT from the environment, and $* joins its arguments with
        // single spaces.
        out << "#!/bin/sh\necho \"standin $*\" >> \"$NVR_ROOT/standin.log\"\n";
    }
    chmod(tool.c_str(), 0755);
    EXPECT_EQ(web_system("nvr-test-standin one two"), 0);
    EXPECT_EQ(slurp(nvr_path("/standin.log")), "standin one two\n");
}

TEST(WebSystem, QuotedTextsReachTheCommandAsOneArgument)
{
    // Quotes, spaces, substitutions, separators, globs, option-like text and a newline: each must
    // reach printf as exactly one argument.
    const std::vector<std::string> hostile = {
        "plain", "", "it's", "'", "''", "a b  c", "$(touch MARK)", "`touch MARK`", "x; touch MARK", "a\"b",
        "a\\b", "line\nbreak", "*", "-n", "$HOME", "!x", "a|b&c>d<e",
    };
    const std::string out = nvr_path("/tmp/quoted.out");
    const std::string mark = nvr_path("/tmp/MARK");
    for (const auto &text : hostile) {
        // The command runs from the scratch tmp directory, so any injected "touch MARK" would
        // create the mark checked below; printf '%s' prints its argument with no escape processing
        // and no added newline, and "-n" comes after the format, so it is not an option.
        std::string cmd = "cd " + shell_quote(nvr_path("/tmp")) + " && printf '%s' " + shell_quote(text) + " > " +
                          shell_quote(out);
        ASSERT_EQ(web_system(cmd.c_str()), 0) << text;
        EXPECT_EQ(slurp(out), text);
        EXPECT_FALSE(exists(mark)) << text;
    }
    // Each single quote becomes '\'' (close, escaped quote, reopen); empty text becomes a pair of
    // quotes, so it is still one argument.
    EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
    EXPECT_EQ(shell_quote(""), "''");
}

// A stand-in in the sandbox's bin that writes each argument it was given, each followed by a NUL,
// to `out`.
void make_argument_recorder(const std::string &name, const std::string &out)
{
    // The script is placed in the sandbox bin, which takes precedence on the search path.
    const std::string tool = nvr_path("/bin/" + name);
    {
        std::ofstream script(tool);
        // ": >" empties the output on each run, and NUL separators are used because arguments may
        // contain newlines.
        script << "#!/bin/sh\n: > '" << out << "'\nfor a in \"$@\"; do printf '%s\\000' \"$a\" >> '" << out
               << "'; done\n";
    }
    chmod(tool.c_str(), 0755);
}

// Splits at each NUL: "a\0\0" gives {"a", ""}, text after the last NUL is dropped, and empty text
// gives no parts.
std::vector<std::string> split_at_nul(const std::string &text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t nul; (nul = text.find('\0', start)) != std::string::npos; start = nul + 1)
        parts.push_back(text.substr(start, nul - start));
    return parts;
}

TEST(WebRun, ArgumentsReachTheProgramUnchangedAndNothingElseRuns)
{
    const std::string out = nvr_path("/tmp/args.out");
    const std::string mark = nvr_path("/tmp/MARK");
    make_argument_recorder("nvr-test-args", out);
    // These marks are absolute paths because no directory change happens here.
    const std::vector<std::string> hostile = {
        "plain", "", "it's", "'", "a b  c", " lead and trail ", "$(touch " + mark + ")", "`touch " + mark + "`",
        "x; touch " + mark, "x && touch " + mark, "a\"b", "a\\b", "line\nbreak; touch " + mark, "\ttab",
        "*", "-n", "--", "$HOME", "${PATH}", "!x", "a|b&c>d<e", "#comment",
    };
    // argv[0] names the program to look up; the rest are passed on as they stand.
    std::vector<std::string> argv = {"nvr-test-args"};
    argv.insert(argv.end(), hostile.begin(), hostile.end());
    ASSERT_EQ(web_run(argv), 0);
    // Equality with the list proves each text arrived as one argument, unchanged and in order.
    EXPECT_EQ(split_at_nul(slurp(out)), hostile);
    EXPECT_FALSE(exists(mark));

    // One argument at a time too: each arrives alone.
    for (const auto &text : hostile) {
        ASSERT_EQ(web_run({"nvr-test-args", text}), 0) << text;
        EXPECT_EQ(split_at_nul(slurp(out)), std::vector<std::string>{text});
    }
    EXPECT_FALSE(exists(mark));
}

TEST(WebRun, SuccessOnlyForANormalExitWithStatusZero)
{
    make_argument_recorder("nvr-test-args", nvr_path("/tmp/args.out"));
    struct Case {
        std::vector<std::string> argv;
        int result;
    };
    // A name containing a slash runs directly, a shell runs only when sh is asked for, and a name
    // with "; touch" is looked up as one program and not found; an empty name and an empty vector
    // both fail.
    const Case cases[] = {
        {{"nvr-test-args"}, 0},
        {{nvr_path("/bin/nvr-test-args"), "by path"}, 0},
        {{"sh", "-c", "exit 0"}, 0},
        {{"false"}, -1},
        {{"sh", "-c", "exit 3"}, -1},
        {{"sh", "-c", "kill -KILL $$"}, -1},
        {{"sh", "-c", "kill -TERM $$"}, -1},
        {{"nvr-no-such-program-anywhere"}, -1},
        {{nvr_path("/tmp")}, -1},                 // a directory cannot be started
        {{"true; touch " + nvr_path("/tmp/MARK")}, -1}, // one program name, never a command
        {{""}, -1},
        {{}, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(web_run(c.argv), c.result) << (c.argv.empty() ? "(empty)" : c.argv[0]);
    EXPECT_FALSE(exists(nvr_path("/tmp/MARK")));
}

TEST(WebRun, SandboxStandInsComeFirstOnThePath)
{
    // "true" is on every machine's PATH: only the sandbox's own may answer.
    const std::string log = nvr_path("/tmp/true.args");
    // "true" found in the sandbox records its arguments; recording "one two" as one entry proves
    // the sandbox bin is searched before the system directories.
    make_argument_recorder("true", log);
    EXPECT_EQ(web_run({"true", "one two"}), 0);
    EXPECT_EQ(split_at_nul(slurp(log)), std::vector<std::string>{"one two"});
    // Removed so later calls to "true" reach the system program.
    unlink(nvr_path("/bin/true").c_str());
}

// --- user name and operation log record --------------------------------------------------------

struct CookieScope {
    // Saved before the constructor body replaces it, and restored by the destructor.
    char *saved = cgiCookie;
    std::string text;
    // cgiCookie points into this object's own string, so the text stays valid for the life of the
    // scope.
    explicit CookieScope(const std::string &cookie) : text(cookie) { cgiCookie = text.data(); }
    ~CookieScope() { cgiCookie = saved; }
};

TEST(UserName, FromTheCookie)
{
    struct Case {
        std::string cookie;
        int result;
        std::string name;
    };
    // The key "userName=" is case-sensitive and the value runs to ';' or the end; in
    // "userName=a=b" the name read is "b", the text after the next '=', and 100 characters are cut
    // to 63 so they fit the 64-byte buffer.
    const std::vector<Case> cases = {
        {"sid=1; userName=admin; lang=en", 0, "admin"},
        {"sid=1; lang=en; userName=admin", 0, "admin"},
        {"userName=admin", 0, "admin"},
        {"userName=a=b", 0, "b"},
        {"userName=a=b=c; x=1", 0, "b=c"},
        {"userName=; lang=en", 0, ""},
        {"userName=" + std::string(100, 'u'), 0, std::string(63, 'u')},
        {"sid=1; lang=en", -1, "untouched"},
        {"username=admin", -1, "untouched"},
        {"", -1, "untouched"},
    };
    for (const auto &c : cases) {
        CookieScope scope(c.cookie);
        char buffer[64];
        // Preset, so a failing call can be shown to leave the buffer unchanged.
        snprintf(buffer, sizeof buffer, "untouched");
        EXPECT_EQ(get_current_username(buffer), c.result) << c.cookie;
        EXPECT_EQ(std::string(buffer), c.name) << c.cookie;
    }
    CookieScope scope("userName=admin");
    // A null buffer is refused even when the cookie has a name.
    EXPECT_EQ(get_current_username(nullptr), -1);
}

TEST(UserName, NameAtTheVeryEndReadsNothingBeyondTheCookie)
{
    // A key with no '=' at the very end of the cookie must yield an empty name without reading
    // past the terminating NUL.
    for (const char *cookie : {"userName", "a=1; userName"}) {
        CookieScope scope(cookie);
        char buffer[64] = "x";
        get_current_username(buffer);
        EXPECT_STREQ(buffer, "") << cookie;
    }
}

TEST(LogRecord, InitFillsTypeRemoteUserAndAddress)
{
    // The remote address pointer is restored before the final check.
    char *saved_addr = cgiRemoteAddr;
    std::string addr = "192.168.1.20";
    cgiRemoteAddr = addr.data();
    {
        CookieScope scope("sid=9; userName=operator; lang=en");
        LogRecord r;
        // Filling with 0xAB means any byte the call leaves unset, padding included, fails the
        // memcmp against the zeroed record.
        std::memset(&r, 0xAB, sizeof r);
        ASSERT_EQ(cgi_init_log_info(&r), 0);
        LogRecord want;
        std::memset(&want, 0, sizeof want);
        want.main_type = 4;
        want.remote = 1;
        snprintf(want.client_addr, sizeof want.client_addr, "192.168.1.20");
        snprintf(want.user_name, sizeof want.user_name, "operator");
        EXPECT_EQ(std::memcmp(&r, &want, sizeof r), 0) << "every other byte is zero";
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&r);
        // The offsets pin the record layout: main_type at 0, remote at 28, client_addr at 36 and
        // user_name at 82, which gives client_addr 46 bytes, that is 45 characters and a NUL.
        EXPECT_EQ(bytes[0], 4);
        EXPECT_EQ(bytes[28], 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes + 36)), "192.168.1.20");
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes + 82)), "operator");
    }
    {
        // No user in the cookie; an address longer than its field (an IPv6 text with a zone).
        addr = "fe80:0000:0000:0000:0202:b3ff:fe1e:8329%eth0-extra-long";
        cgiRemoteAddr = addr.data();
        CookieScope scope("sid=9");
        LogRecord r;
        std::memset(&r, 0xAB, sizeof r);
        ASSERT_EQ(cgi_init_log_info(&r), 0);
        EXPECT_EQ(std::string(r.user_name), "");
        // 45 = the 46-byte field less its terminating NUL.
        EXPECT_EQ(std::string(r.client_addr), addr.substr(0, 45));
        EXPECT_EQ(r.zero2[0], 0);
        EXPECT_EQ(r.zero2[1], 0);
    }
    {
        CookieScope scope("userName=" + std::string(80, 'n'));
        LogRecord r;
        ASSERT_EQ(cgi_init_log_info(&r), 0);
        EXPECT_EQ(std::string(r.user_name), std::string(63, 'n'));
        EXPECT_EQ(r.zero2[0], 0) << "the user name ran over its field";
    }
    cgiRemoteAddr = saved_addr;
    // A null record is refused with -1.
    EXPECT_EQ(cgi_init_log_info(nullptr), -1);
}

// --- file lock --------------------------------------------------------------------------------

bool wait_readable(int fd, int ms)
{
    // True only if a byte or end of file is ready within ms milliseconds.
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

TEST(FileLock, ExcludesASecondProcessUntilUnlocked)
{
    // A relative sandbox path: file_lock maps it through nvr_path, as the check after the lock
    // confirms; any old lock file is removed first.
    const char *path = "/tmp/lang.lock";
    std::remove(nvr_path(path).c_str());
    // A null path and a path in a directory that does not exist both fail with -1.
    EXPECT_EQ(file_lock(nullptr), -1);
    EXPECT_EQ(file_lock("/no/such/dir/x.lock"), -1);
    // A negative descriptor must be ignored without error.
    file_unlock(-1); // ignored

    const int fd = file_lock(path);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(exists(nvr_path(path))) << "the lock file is created inside the sandbox";

    int to_child[2], to_parent[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    // lockf locks belong to a process and are not inherited across fork, so the child is a
    // separate owner that must wait.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Probe without waiting, then wait for the lock.
        int probe = open(nvr_path(path).c_str(), O_RDWR);
        // F_TLOCK tries without blocking; failing there means the parent's lock is in force ('H'),
        // and 'F' covers both an unlocked file and a failed open.
        char held = (probe >= 0 && lockf(probe, F_TLOCK, 0) != 0) ? 'H' : 'F';
        if (write(to_parent[1], &held, 1) != 1)
            _exit(2);
        // This call blocks until the parent unlocks; 'L' reports that the lock was won.
        int got = file_lock(path);
        char done = got >= 0 ? 'L' : 'E';
        if (write(to_parent[1], &done, 1) != 1)
            _exit(2);
        file_unlock(got);
        // _exit skips atexit handlers and destructors in the child, including the one that deletes
        // the scratch root the parent still uses.
        _exit(0);
    }
    close(to_child[0]);
    close(to_parent[1]);
    char c = 0;
    ASSERT_EQ(read(to_parent[0], &c, 1), 1);
    EXPECT_EQ(c, 'H') << "a second process took the lock while it was held";
    // No byte within 100 ms shows the child is still blocked while the parent holds the lock.
    EXPECT_FALSE(wait_readable(to_parent[0], 100)) << "file_lock did not wait for the holder";
    // After unlocking, the child should get the lock and report within 10 seconds.
    file_unlock(fd);
    ASSERT_TRUE(wait_readable(to_parent[0], 10000));
    ASSERT_EQ(read(to_parent[0], &c, 1), 1);
    EXPECT_EQ(c, 'L');
    int status = 0;
    // Reaps the child; exit status 0 means both of its writes succeeded.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(to_child[1]);
    close(to_parent[0]);
}

// --- MAC addresses ----------------------------------------------------------------------------

std::string interface_mac(const std::string &name)
{
    // A missing interface gives empty text here, which selects the fixed fallback below.
    std::string text = slurp("/sys/class/net/" + name + "/address");
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // Uppercased because get_mac_addr's text is expected in uppercase hex.
    for (char &ch : text)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return text;
}

TEST(MacAddr, RealAddressesOrTheFixedFallbacks)
{
    // 18 bytes = 17 characters + NUL; the 'x' fill shows any byte that is not written, including a
    // missing terminator.
    char eth0[18], eth1[18];
    std::memset(eth0, 'x', sizeof eth0);
    std::memset(eth1, 'x', sizeof eth1);
    EXPECT_EQ(get_mac_addr(eth0, eth1), 0);
    auto is_mac = [](const std::string &m) {
        if (m.size() != 17)
            return false;
        // Positions 2, 5, 8, 11 and 14 must be ':', and every other position must be an uppercase
        // hex digit.
        for (size_t i = 0; i < m.size(); ++i)
            if (i % 3 == 2 ? m[i] != ':' : !std::isxdigit(static_cast<unsigned char>(m[i])) || std::islower(m[i]))
                return false;
        return true;
    };
    EXPECT_TRUE(is_mac(eth0)) << eth0;
    EXPECT_TRUE(is_mac(eth1)) << eth1;
    const std::string real0 = interface_mac("eth0"), real1 = interface_mac("eth1");
    // With no eth0 on this machine, the fixed fallback text is expected; eth1's fallback differs
    // from it only in the last byte.
    EXPECT_EQ(std::string(eth0), real0.empty() ? "02:4B:7D:0A:19:C8" : real0);
    EXPECT_EQ(std::string(eth1), real1.empty() ? "02:4B:7D:0A:19:C9" : real1);
}

// --- bounded copies ---------------------------------------------------------------------------

TEST(CopyText, CutsAndTerminates)
{
    // The array's size of 4 is deduced: 3 characters and a NUL are copied.
    char small[4];
    // The source length (6) is returned, not the copied count, so a result at or above the size
    // signals a cut.
    EXPECT_EQ(copy_text(small, "abcdef"), 6u);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(copy_text(small, "ab"), 2u);
    EXPECT_STREQ(small, "ab");
    // A null destination with size 0 only measures the source.
    EXPECT_EQ(copy_text(nullptr, 0, "ab"), 2u);
    char field[4] = {'a', 'b', 'c', 'd'};
    // A field without a NUL is read for at most its 4 bytes; in the next case the first NUL ends
    // the text early.
    EXPECT_EQ(field_text(field), "abcd");
    char shorter[4] = {'a', 0, 'c', 'd'};
    EXPECT_EQ(field_text(shorter), "a");
}

} // namespace
