// Sessions and the rights guard (see session.h).
#include "session.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bounded_text.h"
#include "cgic.h"
#include "modules/system/user_records.h"
#include "nvr_path.h"
#include "vkdb/vkdb.h"
#include "web_utils.h"

namespace {

// The remote rights of the user record follow the Right values from LiveView to Shutdown.
static_assert(static_cast<int>(Right::Shutdown) - static_cast<int>(Right::LiveView) + 1 == SESSION_RIGHT_COUNT);
// The memcpy in session_of_user and the memcmp in same_rights treat the user's remote rights as
// SESSION_RIGHT_COUNT int32_t fields in a row starting at remoteLiveView, so these asserts stop
// the build if that layout changes.
static_assert(offsetof(UserRecord, remoteShutdown) - offsetof(UserRecord, remoteLiveView) ==
              (SESSION_RIGHT_COUNT - 1) * sizeof(int32_t));

// The place of one of the ten account rights in SessionRecord::rights.
int right_index(Right right) { return static_cast<int>(right) - static_cast<int>(Right::LiveView); }

// Unchecked lasts until session_guard_check runs in this process, and Off means the config turned
// the guard off. session_user_name answers only in the On state, so log records fall back to the
// cookie in the other two.
enum class GuardState { Unchecked, Off, On };
GuardState g_guard = GuardState::Unchecked;
SessionRecord g_session;
bool g_has_session = false;

// Each refusal is a header block with an empty body, and the handler never runs after it.
constexpr const char *k_unauthorized = "Status: 401 Unauthorized\r\nContent-type: text/plain\r\n\r\n";
constexpr const char *k_forbidden = "Status: 403 Forbidden\r\nContent-type: text/plain\r\n\r\n";
constexpr const char *k_temp_prefix = ".new-";
constexpr time_t k_temp_file_seconds = 60; // a temporary file older than this was left by a crash

// The answer is flushed at once, so it reaches the web server even though nothing else is written
// for the request.
void answer_refusal(const char *header)
{
    FILE *out = cgiOut ? cgiOut : stdout;
    std::fputs(header, out);
    std::fflush(out);
}

std::string session_dir() { return nvr_path(SESSION_DIR); }

// The id goes into the path unchecked, so each caller validates it first with session_id_is_valid
// (read_session_file, session_end, or a prior session_find).
std::string session_path(std::string_view id) { return session_dir() + "/" + std::string(id); }

// Reads or writes (`io`: read or write) all `size` bytes; false when the file ends or fails first.
template <typename Buffer, typename Io> bool transfer_all(int fd, Buffer *buffer, size_t size, Io io)
{
    size_t done = 0;
    while (done < size) {
        // A void pointer cannot be advanced, so the address is moved through uintptr_t. Buffer is
        // void for reads and const void for writes.
        ssize_t n = io(fd, reinterpret_cast<Buffer *>(reinterpret_cast<uintptr_t>(buffer) + done), size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero count means the file ended before `size` bytes, which counts as failure, just
        // like an error other than EINTR.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}
bool read_all(int fd, void *buffer, size_t size) { return transfer_all(fd, buffer, size, ::read); }
bool write_all(int fd, const void *buffer, size_t size) { return transfer_all(fd, buffer, size, ::write); }

// The stored record `id` and its last use, whatever its age; false when there is none or the file
// is not a whole record of that id.
bool read_session_file(std::string_view id, SessionRecord *out, time_t *last_use)
{
    // Checking first means only a name of digits reaches the path, never one with a slash or "..".
    if (!session_id_is_valid(id))
        return false;
    // O_NOFOLLOW makes open fail when the name is a symbolic link.
    int fd = open(session_path(id).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    SessionRecord record;
    // The file must be exactly one record long, and the id stored inside must equal the file name,
    // so a record linked or copied under another name is refused.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(sizeof record) &&
              read_all(fd, &record, sizeof record) && field_text(record.id) == id;
    close(fd);
    if (!ok)
        return false;
    *out = record;
    *last_use = st.st_mtime;
    return true;
}

bool is_over(const SessionRecord &record, time_t last_use, time_t now)
{
    // For example, with a 1800-second limit and a last use at 1000, the session is over from now =
    // 2801, because 1801 > 1800. An expires of 0 means there is no fixed end.
    return now - last_use > session_timeout_seconds() || (record.expires != 0 && now > record.expires);
}

// Calls `visit(id, record, last_use)` for every stored session; returns how many it ended (a
// visit that returns true ends its session).
template <typename Visit> int for_each_session(Visit &&visit)
{
    DIR *dir = opendir(session_dir().c_str());
    if (dir == nullptr)
        return 0;
    // All names are collected before any file is removed, so unlinking never happens while readdir
    // is still walking the directory. Names like "." and temporary files fail read_session_file
    // and are skipped.
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir))
        names.emplace_back(entry->d_name);
    closedir(dir);
    int ended = 0;
    for (const std::string &name : names) {
        SessionRecord record;
        time_t last_use = 0;
        if (read_session_file(name, &record, &last_use) && visit(record, last_use)) {
            session_end(name);
            ++ended;
        }
    }
    return ended;
}

// Removes the sessions unused for longer than the idle limit and the temporary files a crashed
// writer left behind. Only the files' times are looked at, so that a sign-in costs little however
// many sessions there are; a mail-link session past its end goes when it is next asked for.
void sweep_sessions(time_t now)
{
    DIR *dir = opendir(session_dir().c_str());
    if (dir == nullptr)
        return;
    const time_t timeout = session_timeout_seconds();
    while (const dirent *entry = readdir(dir)) {
        // Temporary names start with ".new-" (from session_write_file). Any other name is
        // considered only if it is a valid id.
        const bool temporary = std::strncmp(entry->d_name, k_temp_prefix, std::strlen(k_temp_prefix)) == 0;
        if (!temporary && !session_id_is_valid(entry->d_name))
            continue;
        struct stat st;
        // AT_SYMLINK_NOFOLLOW takes the time of a link itself. A temporary file goes after 60
        // seconds and a session after the idle limit; expires is not checked here.
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            now - st.st_mtime > (temporary ? k_temp_file_seconds : timeout))
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

// The live session named by a "sessionId" cookie of the request, marked as used now.
bool session_of_cookie(SessionRecord *out)
{
    // For example, "lang=en; sessionId=0123…" gives the pair "lang=en", which is skipped, and then
    // " sessionId=0123…", which is trimmed on the left and matched. If several sessionId cookies
    // appear, the first that names a live session wins.
    std::string_view cookie = cgiCookie != nullptr ? cgiCookie : "";
    while (!cookie.empty()) {
        size_t end = cookie.find(';');
        std::string_view pair = cookie.substr(0, end);
        cookie = end == std::string_view::npos ? std::string_view() : cookie.substr(end + 1);
        size_t first = pair.find_first_not_of(" \t");
        pair = first == std::string_view::npos ? std::string_view() : pair.substr(first);
        constexpr std::string_view name = "sessionId=";
        if (pair.substr(0, name.size()) != name)
            continue;
        std::string_view id = pair.substr(name.size());
        // Trailing blanks are cut. A value made only of blanks gives npos + 1 = 0, so the id is
        // empty and fails validation.
        id = id.substr(0, id.find_last_not_of(" \t") + 1);
        if (session_find(id, out)) {
            // The file's modification time is the last use.
            utimensat(AT_FDCWD, session_path(id).c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
            return true;
        }
    }
    return false;
}

bool read_random(unsigned char *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // A failure other than EINTR, or a zero return, ends the loop. The bytes already read are
        // kept, and /dev/urandom fills in only the rest.
        ssize_t n = getrandom(buffer + done, size - done, 0);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    if (done == size)
        return true;
    // Kernels older than getrandom: the same source through its device.
    FILE *device = std::fopen("/dev/urandom", "rb");
    if (device == nullptr)
        return false;
    bool ok = std::fread(buffer + done, 1, size - done, device) == size - done;
    std::fclose(device);
    return ok;
}

bool same_rights(const SessionRecord &session, const UserRecord &user)
{
    // This compares the raw int32_t rights, laid out as the static_asserts require. A right stored
    // as 2 in one record and 1 in the other counts as a difference.
    return std::memcmp(session.rights, &user.remoteLiveView, sizeof session.rights) == 0;
}

} // namespace

// ---- the guard ---------------------------------------------------------------------------------

bool session_guard_enabled()
{
    // The value is cached for the life of the process, with -1 meaning not read yet. Any stored
    // value other than exactly "0", including "false" or "", keeps the guard on, and so does a
    // missing parameter through the default "1".
    static int enabled = -1;
    if (enabled < 0) {
        char value[16] = "";
        get_param_value(VKDB_MAIN, "session_guard", value, sizeof value, "1");
        enabled = std::strcmp(value, "0") != 0;
    }
    return enabled == 1;
}

bool session_guard_check(const RequestRow *row)
{
    // This is reset on every check, so a session admitted for an earlier request in the same
    // process is never reported again.
    g_has_session = false;
    if (!session_guard_enabled()) {
        g_guard = GuardState::Off;
        return true;
    }
    // The state is set to On before the Public return, so on a Public row session_user_name
    // reports an empty name instead of falling back to the cookie.
    g_guard = GuardState::On;
    const Right right = row != nullptr ? row->right : Right::SignedIn;
    if (right == Right::Public)
        return true;
    if (!session_of_cookie(&g_session)) {
        answer_refusal(k_unauthorized);
        return false;
    }
    // This is set before the rights test, so a session exists even when the answer turns out to be
    // 403.
    g_has_session = true;
    if (!session_has_right(g_session, right)) {
        answer_refusal(k_forbidden);
        return false;
    }
    return true;
}

const SessionRecord *current_session() { return g_has_session ? &g_session : nullptr; }

bool session_user_name(std::string *name)
{
    if (g_guard != GuardState::On)
        return false;
    *name = g_has_session ? std::string(field_text(g_session.user_name)) : std::string();
    return true;
}

bool session_has_right(const SessionRecord &session, Right right)
{
    switch (right) {
    case Right::Public:
    case Right::SignedIn:
        return true;
    case Right::Admin:
        // Admin depends only on the user type and not on any stored right. Only the value 1 grants
        // a right; any other nonzero value does not.
        return session.type == 0;
    default:
        return session.rights[right_index(right)] == 1;
    }
}

void session_grant(SessionRecord &session, Right right)
{
    // A right outside the LiveView..Shutdown range, such as Admin or Public, is silently ignored.
    if (right >= Right::LiveView && right <= Right::Shutdown)
        session.rights[right_index(right)] = 1;
}

// ---- the store ---------------------------------------------------------------------------------

bool session_id_is_valid(std::string_view id)
{
    // The id must be exactly SESSION_ID_DIGITS characters, all '0'–'9', with no sign or blanks.
    return id.size() == static_cast<size_t>(SESSION_ID_DIGITS) &&
           id.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string session_new_id()
{
    std::string id;
    id.reserve(SESSION_ID_DIGITS);
    // The bytes are fetched 64 at a time, and another batch is read while digits are still
    // missing.
    unsigned char bytes[64];
    while (static_cast<int>(id.size()) < SESSION_ID_DIGITS) {
        if (!read_random(bytes, sizeof bytes))
            return "";
        // Bytes from 250 up would favour the low digits.
        for (unsigned char b : bytes)
            if (b < 250 && static_cast<int>(id.size()) < SESSION_ID_DIGITS)
                id.push_back(static_cast<char>('0' + b % 10));
    }
    return id;
}

SessionRecord session_of_user(const UserRecord &user, const char *remote_addr, time_t now)
{
    // Value-initialisation zeroes the id, expires (no fixed end) and any unused bytes, which
    // matters because the whole record is written to the file as raw bytes.
    SessionRecord record{};
    record.kind = SESSION_SIGN_IN;
    record.account_id = user.id;
    copy_text(record.user_name, field_text(user.name));
    record.type = user.type;
    std::memcpy(record.rights, &user.remoteLiveView, sizeof record.rights);
    record.local_mask = user.localMask;
    record.local_playback_mask = user.localPlaybackMask;
    record.remote_mask = user.remoteMask;
    record.remote_playback_mask = user.remotePlaybackMask;
    copy_text(record.remote_addr, remote_addr != nullptr ? remote_addr : "");
    record.created = now;
    return record;
}

bool session_write_file(const std::string &dir, const SessionRecord &record)
{
    if (!session_id_is_valid(field_text(record.id)))
        return false;
    // The temporary file is in the same directory, so link() stays within one file system.
    // mkostemp replaces the XXXXXX part.
    std::string temp = dir + "/" + k_temp_prefix + "XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC); // mode 0600: only the web server's user reads it
    if (fd < 0)
        return false;
    bool ok = write_all(fd, &record, sizeof record);
    // A failed close also fails the write, because data may not have reached the file.
    ok = close(fd) == 0 && ok;
    // A link appears whole, and never replaces another session of the same identifier.
    ok = ok && link(temp.c_str(), (dir + "/" + std::string(field_text(record.id))).c_str()) == 0;
    // The temporary name is always removed. After a successful link the record stays reachable
    // under its id.
    unlink(temp.c_str());
    return ok;
}

std::string session_create(SessionRecord &record)
{
    const std::string dir = session_dir();
    // The mode 0700 keeps the directory to the web server's user, and an existing directory is
    // accepted.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        CGI_LOG("session.cpp", "cannot make %s: %s", dir.c_str(), std::strerror(errno));
        return "";
    }
    sweep_sessions(time(nullptr));
    // Three ids are tried. The errno logged afterwards comes from the last failure.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string id = session_new_id();
        if (id.empty())
            return "";
        copy_text(record.id, id);
        if (session_write_file(dir, record))
            return id;
    }
    CGI_LOG("session.cpp", "cannot store a session in %s: %s", dir.c_str(), std::strerror(errno));
    return "";
}

bool session_find(std::string_view id, SessionRecord *out)
{
    SessionRecord record;
    time_t last_use = 0;
    if (!read_session_file(id, &record, &last_use))
        return false;
    // An expired session is deleted on lookup, which is how a session with a fixed end is removed.
    if (is_over(record, last_use, time(nullptr))) {
        session_end(id);
        return false;
    }
    *out = record;
    return true;
}

void session_end(std::string_view id)
{
    if (session_id_is_valid(id))
        unlink(session_path(id).c_str());
}

int session_end_account(int account_id)
{
    return for_each_session([&](const SessionRecord &record, time_t) {
        // Only sign-in sessions are matched; sessions of any other kind stay.
        return record.kind == SESSION_SIGN_IN && record.account_id == account_id;
    });
}

int session_end_stale()
{
    return for_each_session([](const SessionRecord &record, time_t) {
        if (record.kind != SESSION_SIGN_IN)
            return false;
        UserRecord user{};
        // A failed read, a missing account or a disabled account all end the session.
        if (read_user(VKDB_MAIN, &user, record.account_id) != 0 || user.enable == 0)
            return true;
        // The masks are not compared, so a change to them alone leaves the session running.
        return field_text(user.name) != field_text(record.user_name) || user.type != record.type ||
               !same_rights(record, user);
    });
}

time_t session_timeout_seconds()
{
    // Zero means not read yet. The value is cached for the process.
    static time_t seconds = 0;
    if (seconds == 0) {
        int minutes = get_param_int(VKDB_MAIN, "session_timeout", SESSION_TIMEOUT_DEFAULT_MINUTES);
        // No setting may make a session live for ever.
        if (minutes <= 0)
            minutes = SESSION_TIMEOUT_DEFAULT_MINUTES;
        // For example, -5 minutes becomes 30, giving 1800 seconds. The cap of 366 × 24 × 60 =
        // 527040 minutes gives 31622400 seconds.
        seconds = static_cast<time_t>(std::min(minutes, 366 * 24 * 60)) * 60;
    }
    return seconds;
}

// ---- failed sign-ins ----------------------------------------------------------------------------

namespace {

// One address: the end of its refusal (0: none) and the times of its recent failures.
struct FailureEntry {
    std::string address;
    // This is a time in seconds: the address is refused while it is greater than now.
    int64_t locked_until = 0;
    // These are failure times within the window, at most LOGIN_FAILURE_LIMIT of them. They are
    // cleared when a lock starts.
    std::vector<int64_t> failures;
};

// This caps the number of addresses kept in the file. The oldest entries are trimmed first by
// login_failed.
constexpr size_t k_max_failure_entries = 256;

// The address as the file keeps it: one word of address characters.
std::string address_key(const char *remote_addr)
{
    std::string key;
    // Only letters, digits and ".:%_-" are kept, up to 45 characters, so the key is always one
    // word of the file format. An address that leaves nothing becomes "-".
    for (const char *c = remote_addr != nullptr ? remote_addr : ""; *c != '\0' && key.size() < 45; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)) || std::strchr(".:%_-", *c) != nullptr)
            key.push_back(*c);
    return key.empty() ? "-" : key;
}

std::vector<FailureEntry> parse_failures(const std::string &text)
{
    std::vector<FailureEntry> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        FailureEntry entry;
        // A line without an address and a lock time is dropped. Any extra times beyond the limit
        // are ignored.
        if (!(words >> entry.address >> entry.locked_until))
            continue;
        int64_t t;
        while (words >> t && entry.failures.size() < static_cast<size_t>(LOGIN_FAILURE_LIMIT))
            entry.failures.push_back(t);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string format_failures(const std::vector<FailureEntry> &entries)
{
    std::string text;
    for (const FailureEntry &entry : entries) {
        // Each line is "address lock_until t1 t2 …", the format parse_failures reads back.
        text += entry.address + " " + std::to_string(entry.locked_until);
        for (int64_t t : entry.failures)
            text += " " + std::to_string(t);
        text += "\n";
    }
    return text;
}

// Runs `change` on the entries of the failure file under its lock and writes them back when it
// returns true. Without a readable file nothing is counted and nothing is refused.
template <typename Change> bool with_failures(Change &&change)
{
    // The file is created with mode 0600 on first use. A link in its place makes open fail, and
    // then nothing is counted.
    int fd = open(nvr_path(LOGIN_FAILURES_FILE).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The exclusive flock serialises every reader and writer across webcgi processes until close.
    while (flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) {
            close(fd);
            return false;
        }
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    std::vector<FailureEntry> entries = parse_failures(text);
    const bool changed = change(entries);
    if (changed) {
        const std::string out = format_failures(entries);
        // The file is rewritten in place while the lock is still held. A failed write is not
        // reported, and the call still returns true.
        if (lseek(fd, 0, SEEK_SET) == 0 && ftruncate(fd, 0) == 0)
            write_all(fd, out.data(), out.size());
    }
    close(fd); // releases the lock
    return true;
}

bool expired(const FailureEntry &entry, int64_t now)
{
    // For example, with a 300-second window and now = 1000, a failure at 700 is outside (700 <=
    // 700). An entry with no failures expires as soon as its lock has ended.
    return entry.locked_until <= now &&
           std::all_of(entry.failures.begin(), entry.failures.end(),
                       [&](int64_t t) { return t <= now - LOGIN_FAILURE_WINDOW; });
}

} // namespace

bool login_is_locked(const char *remote_addr, time_t now)
{
    const std::string key = address_key(remote_addr);
    bool locked = false;
    with_failures([&](std::vector<FailureEntry> &entries) {
        for (const FailureEntry &entry : entries)
            if (entry.address == key && entry.locked_until > now)
                locked = true;
        // Returning false means this check never rewrites the file.
        return false;
    });
    return locked;
}

void login_failed(const char *remote_addr, time_t now)
{
    const std::string key = address_key(remote_addr);
    with_failures([&](std::vector<FailureEntry> &entries) {
        // Stale entries of other addresses are dropped. This address keeps its entry, whose old
        // failures are pruned below.
        std::erase_if(entries, [&](const FailureEntry &e) { return e.address != key && expired(e, now); });
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const FailureEntry &e) { return e.address == key; });
        if (entry == entries.end()) {
            entries.push_back({key});
            entry = entries.end() - 1;
        }
        std::erase_if(entry->failures, [&](int64_t t) { return t <= now - LOGIN_FAILURE_WINDOW; });
        entry->failures.push_back(now);
        // With a limit of 5, the fifth failure inside the window sets locked_until to now +
        // LOGIN_LOCK_SECONDS and starts the count again from zero.
        if (entry->failures.size() >= static_cast<size_t>(LOGIN_FAILURE_LIMIT)) {
            entry->locked_until = now + LOGIN_LOCK_SECONDS;
            entry->failures.clear();
        }
        // Many addresses failing at once: the entries that failed longest ago go first.
        std::rotate(entry, entry + 1, entries.end());
        if (entries.size() > k_max_failure_entries)
            entries.erase(entries.begin(), entries.end() - k_max_failure_entries);
        return true;
    });
}

void login_succeeded(const char *remote_addr)
{
    const std::string key = address_key(remote_addr);
    with_failures([&](std::vector<FailureEntry> &entries) {
        // Every entry for the address goes. The file is rewritten only when one existed.
        return std::erase_if(entries, [&](const FailureEntry &e) { return e.address == key; }) > 0;
    });
}
