// Sessions and the rights guard (see session.h).
#include "session.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bounded_text.h"
#include "cgic.h"
#include "json_answer.h"
#include "json_read.h"
#include "modules/system/user_records.h"
#include "nvr_path.h"
#include "vkdb/vkdb.h"
#include "web_utils.h"

namespace {

// The remote rights of the user record follow the Right values from LiveView to Shutdown.
static_assert(static_cast<int>(Right::Shutdown) - static_cast<int>(Right::LiveView) + 1 == SESSION_RIGHT_COUNT);
static_assert(offsetof(UserRecord, remoteShutdown) - offsetof(UserRecord, remoteLiveView) ==
              (SESSION_RIGHT_COUNT - 1) * sizeof(int32_t));

// The place of one of the ten account rights in SessionRecord::rights.
int right_index(Right right) { return static_cast<int>(right) - static_cast<int>(Right::LiveView); }

enum class GuardState { Unchecked, Off, On };
GuardState g_guard = GuardState::Unchecked;
SessionRecord g_session;
bool g_has_session = false;

constexpr const char *k_unauthorized = "Status: 401 Unauthorized\r\nContent-type: text/plain\r\n\r\n";
constexpr const char *k_forbidden = "Status: 403 Forbidden\r\nContent-type: text/plain\r\n\r\n";

void answer_refusal(const char *header)
{
    FILE *out = cgiOut ? cgiOut : stdout;
    std::fputs(header, out);
    std::fflush(out);
}

// Reads (pread) or writes (pwrite) `size` bytes at `offset`: the number done, less when the file
// ends or fails first.
template <typename Buffer, typename Io> size_t transfer_at(int fd, Buffer *buffer, size_t size, off_t offset, Io io)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = io(fd, reinterpret_cast<Buffer *>(reinterpret_cast<uintptr_t>(buffer) + done), size - done,
                             offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}
bool write_at(int fd, const void *buffer, size_t size, off_t offset)
{
    return transfer_at(fd, buffer, size, offset, ::pwrite) == size;
}

bool is_over(const SessionRecord &record, time_t last_use, time_t now)
{
    return now - last_use > session_timeout_seconds() || (record.expires != 0 && now > record.expires);
}

// The session table of one operation: read whole under an exclusive lock of the file, which
// closing the descriptor releases; slots are written back one by one. A missing or short file
// reads as free slots.
struct SessionTable {
    int fd = -1;
    std::vector<SessionSlot> slots;

    SessionTable() = default;
    SessionTable(const SessionTable &) = delete;
    SessionTable &operator=(const SessionTable &) = delete;
    ~SessionTable()
    {
        if (fd >= 0)
            close(fd);
    }

    // `create`: make the file when it is missing (a sign-in); else a missing table holds nothing.
    bool open(const std::string &path, bool create)
    {
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
        if (fd < 0)
            return false;
        while (flock(fd, LOCK_EX) != 0)
            if (errno != EINTR)
                return false;
        slots.assign(SESSION_LIMIT, SessionSlot{});
        transfer_at(fd, slots.data(), slots.size() * sizeof(SessionSlot), 0, ::pread);
        return true;
    }

    SessionSlot &operator[](int i) { return slots[static_cast<size_t>(i)]; }
    const SessionSlot &operator[](int i) const { return slots[static_cast<size_t>(i)]; }
    int size() const { return static_cast<int>(slots.size()); }

    // The slot of the session `id`, whatever its age; -1 when there is none.
    int find(std::string_view id) const
    {
        if (!session_id_is_valid(id))
            return -1;
        for (int i = 0; i < size(); ++i)
            if (field_text((*this)[i].record.id) == id)
                return i;
        return -1;
    }

    bool stored(int i) const { return session_id_is_valid(field_text((*this)[i].record.id)); }
    bool live(int i, time_t now) const { return stored(i) && !is_over((*this)[i].record, (*this)[i].last_use, now); }

    // A slot for a new session: a free one, or one whose session is over, or else the one of the
    // session unused for longest.
    int slot_for_new(time_t now) const
    {
        int idlest = 0;
        for (int i = 0; i < size(); ++i) {
            if (!live(i, now))
                return i;
            if ((*this)[i].last_use < (*this)[idlest].last_use)
                idlest = i;
        }
        return idlest;
    }

    bool put(int i, const SessionRecord &record, time_t last_use)
    {
        (*this)[i] = SessionSlot{record, last_use};
        return write_at(fd, &(*this)[i], sizeof(SessionSlot), static_cast<off_t>(i * sizeof(SessionSlot)));
    }

    bool set_last_use(int i, time_t last_use)
    {
        (*this)[i].last_use = last_use;
        return write_at(fd, &(*this)[i].last_use, sizeof(int64_t),
                        static_cast<off_t>(i * sizeof(SessionSlot) + offsetof(SessionSlot, last_use)));
    }

    void clear(int i) { put(i, SessionRecord{}, 0); }

    // Ends every stored session for which `ends(record)` holds; the number ended.
    template <typename Ends> int end_where(Ends &&ends)
    {
        int ended = 0;
        for (int i = 0; i < size(); ++i)
            if (stored(i) && ends((*this)[i].record)) {
                clear(i);
                ++ended;
            }
        return ended;
    }
};

// Stores `record` (its id set) in the slot a new session takes; false when the id is taken.
bool store_new(SessionTable &table, const SessionRecord &record, time_t now)
{
    if (table.find(field_text(record.id)) >= 0)
        return false;
    return table.put(table.slot_for_new(now), record, now);
}

// The live session `id` into *out; `touch`: marked as used now. An over session is removed.
bool look_up(std::string_view id, SessionRecord *out, bool touch)
{
    SessionTable table;
    const int i = session_id_is_valid(id) && table.open(nvr_path(SESSION_TABLE), false) ? table.find(id) : -1;
    if (i < 0)
        return false;
    const time_t now = time(nullptr);
    if (!table.live(i, now)) {
        table.clear(i);
        return false;
    }
    *out = table[i].record;
    if (touch && table[i].last_use != now)
        table.set_last_use(i, now);
    return true;
}

// Ends the stored sessions for which `ends(record)` holds; the number ended.
template <typename Ends> int end_sessions(Ends &&ends)
{
    SessionTable table;
    return table.open(nvr_path(SESSION_TABLE), false) ? table.end_where(ends) : 0;
}

// The live session named by a "sessionId" cookie of the request, marked as used now.
bool session_of_cookie(SessionRecord *out)
{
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
        id = id.substr(0, id.find_last_not_of(" \t") + 1);
        if (look_up(id, out, true))
            return true;
    }
    return false;
}

bool read_random(unsigned char *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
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

} // namespace

// Read when asked, so that a change of an account's channels counts from its next request.
uint64_t session_channel_mask(const SessionRecord &session, ChannelList list)
{
    if (session.kind == SESSION_MAIL_LINK)
        return UINT64_MAX;
    UserRecord user{};
    if (session.account_id < 0 || read_user(VKDB_MAIN, &user, session.account_id) != 0)
        return 0;
    const bool live = list == ChannelList::LiveView;
    const char *text = live ? user.remoteliveview : user.remoteplayback;
    const size_t size = live ? sizeof user.remoteliveview : sizeof user.remoteplayback;
    uint64_t mask = 0;
    for (size_t c = 0; c < 64 && c < size && text[c] != '\0'; ++c)
        if (text[c] == '1')
            mask |= uint64_t{1} << c;
    return mask;
}

namespace {

// Bit c for every channel c (0-63) the request names where the row says (ChannelCheck). A list
// whose count is missing counts whole (at most 64 elements), so the check is never looser than
// the handler that reads it.
uint64_t named_channels(const ChannelCheck &check, const char *request)
{
    auto bit = [](int channel) { return channel >= 0 && channel < 64 ? uint64_t{1} << channel : 0; };
    if (check.place == ChannelPlace::Body)
        return request != nullptr && *request != '\0' ? bit(request_atoi(request)) : 0;
    JsonPtr body = json_parse_object(request);
    if (!body || check.key == nullptr)
        return 0;
    uint64_t named = 0;
    switch (check.place) {
    case ChannelPlace::Member: {
        int channel = -1;
        if (json_member_int(body.get(), check.key, &channel))
            named = bit(channel);
        break;
    }
    case ChannelPlace::Array: {
        json_object *array = json_member_array(body.get(), check.key);
        int listed = std::min(json_array_count(array), 64);
        int count = 0;
        if (check.count_key != nullptr && json_member_int(body.get(), check.count_key, &count))
            listed = std::min(listed, std::max(count, 0));
        for (int i = 0; i < listed; ++i) {
            int channel = -1;
            if (json_array_int(array, i, &channel))
                named |= bit(channel);
        }
        break;
    }
    case ChannelPlace::WordMasks:
        for (int word = 0; word < 2; ++word) {
            const std::string key = std::string(check.key) + std::to_string(word);
            int mask = 0;
            if (json_member_int(body.get(), key.c_str(), &mask))
                named |= uint64_t{static_cast<uint32_t>(mask)} << (32 * word);
        }
        break;
    case ChannelPlace::Body:
        break;
    }
    return named;
}

bool same_rights(const SessionRecord &session, const UserRecord &user)
{
    return std::memcmp(session.rights, &user.remoteLiveView, sizeof session.rights) == 0;
}

} // namespace

// ---- the guard ---------------------------------------------------------------------------------

bool session_guard_enabled()
{
    static int enabled = -1;
    if (enabled < 0) {
        char value[16] = "";
        get_param_value(VKDB_MAIN, "session_guard", value, sizeof value, "1");
        enabled = std::strcmp(value, "0") != 0;
    }
    return enabled == 1;
}

bool session_guard_check(const RequestRow *row, const char *request)
{
    g_has_session = false;
    if (!session_guard_enabled()) {
        g_guard = GuardState::Off;
        return true;
    }
    g_guard = GuardState::On;
    const Right right = row != nullptr ? row->right : Right::SignedIn;
    if (right == Right::Public)
        return true;
    if (!session_of_cookie(&g_session)) {
        answer_refusal(k_unauthorized);
        return false;
    }
    g_has_session = true;
    if (!session_has_right(g_session, right) || (row != nullptr && !session_may_see_channels(g_session, *row, request))) {
        answer_refusal(k_forbidden);
        return false;
    }
    return true;
}

bool session_may_see_channels(const SessionRecord &session, const RequestRow &row, const char *request)
{
    if (row.channels.list == ChannelList::None)
        return true;
    const uint64_t named = named_channels(row.channels, request);
    return named == 0 || (named & ~session_channel_mask(session, row.channels.list)) == 0;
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
        return session.type == 0;
    default:
        return session.rights[right_index(right)] == 1;
    }
}

void session_grant(SessionRecord &session, Right right)
{
    if (right >= Right::LiveView && right <= Right::Shutdown)
        session.rights[right_index(right)] = 1;
}

// ---- the store ---------------------------------------------------------------------------------

bool session_id_is_valid(std::string_view id)
{
    return id.size() == static_cast<size_t>(SESSION_ID_DIGITS) &&
           id.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string session_new_id()
{
    std::string id;
    id.reserve(SESSION_ID_DIGITS);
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

std::string session_create(SessionRecord &record)
{
    SessionTable table;
    if (!table.open(nvr_path(SESSION_TABLE), true)) {
        CGI_LOG("session.cpp", "cannot open the session table: %s", std::strerror(errno));
        return "";
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string id = session_new_id();
        if (id.empty())
            return "";
        copy_text(record.id, id);
        if (store_new(table, record, time(nullptr)))
            return id;
    }
    CGI_LOG("session.cpp", "cannot store a session: %s", std::strerror(errno));
    return "";
}

bool session_find(std::string_view id, SessionRecord *out) { return look_up(id, out, false); }

void session_end(std::string_view id)
{
    end_sessions([&](const SessionRecord &record) { return field_text(record.id) == id; });
}

int session_end_account(int account_id)
{
    return end_sessions([&](const SessionRecord &record) {
        return record.kind == SESSION_SIGN_IN && record.account_id == account_id;
    });
}

int session_end_stale()
{
    return end_sessions([](const SessionRecord &record) {
        if (record.kind != SESSION_SIGN_IN)
            return false;
        UserRecord user{};
        if (read_user(VKDB_MAIN, &user, record.account_id) != 0 || user.enable == 0)
            return true;
        return field_text(user.name) != field_text(record.user_name) || user.type != record.type ||
               !same_rights(record, user);
    });
}

time_t session_timeout_seconds()
{
    static time_t seconds = 0;
    if (seconds == 0) {
        int minutes = get_param_int(VKDB_MAIN, "session_timeout", SESSION_TIMEOUT_DEFAULT_MINUTES);
        // No setting may make a session live for ever.
        if (minutes <= 0)
            minutes = SESSION_TIMEOUT_DEFAULT_MINUTES;
        seconds = static_cast<time_t>(std::min(minutes, 366 * 24 * 60)) * 60;
    }
    return seconds;
}

// ---- the table as a file ---------------------------------------------------------------------

bool session_store(const std::string &table_file, const SessionRecord &record, time_t last_use)
{
    SessionTable table;
    return table.open(table_file, true) && store_new(table, record, last_use);
}

bool session_read(const std::string &table_file, std::string_view id, SessionRecord *out, time_t *last_use)
{
    SessionTable table;
    const int i = table.open(table_file, false) ? table.find(id) : -1;
    if (i < 0)
        return false;
    *out = table[i].record;
    *last_use = table[i].last_use;
    return true;
}

bool session_set_last_use(const std::string &table_file, std::string_view id, time_t last_use)
{
    SessionTable table;
    const int i = table.open(table_file, false) ? table.find(id) : -1;
    return i >= 0 && table.set_last_use(i, last_use);
}

std::vector<std::string> session_ids(const std::string &table_file)
{
    SessionTable table;
    std::vector<std::string> ids;
    if (table.open(table_file, false))
        for (int i = 0; i < table.size(); ++i)
            if (table.stored(i))
                ids.emplace_back(field_text(table[i].record.id));
    return ids;
}

// ---- failed sign-ins ----------------------------------------------------------------------------

namespace {

// One address: the end of its refusal (0: none) and the times of its recent failures.
struct FailureEntry {
    std::string address;
    int64_t locked_until = 0;
    std::vector<int64_t> failures;
};

constexpr size_t k_max_failure_entries = 256;

// The address as the file keeps it: one word of address characters.
std::string address_key(const char *remote_addr)
{
    std::string key;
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
    int fd = open(nvr_path(LOGIN_FAILURES_FILE).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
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
        if (ftruncate(fd, 0) == 0)
            write_at(fd, out.data(), out.size(), 0);
    }
    close(fd); // releases the lock
    return true;
}

bool expired(const FailureEntry &entry, int64_t now)
{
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
        return false;
    });
    return locked;
}

void login_failed(const char *remote_addr, time_t now)
{
    const std::string key = address_key(remote_addr);
    with_failures([&](std::vector<FailureEntry> &entries) {
        std::erase_if(entries, [&](const FailureEntry &e) { return e.address != key && expired(e, now); });
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const FailureEntry &e) { return e.address == key; });
        if (entry == entries.end()) {
            entries.push_back({key});
            entry = entries.end() - 1;
        }
        std::erase_if(entry->failures, [&](int64_t t) { return t <= now - LOGIN_FAILURE_WINDOW; });
        entry->failures.push_back(now);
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
        return std::erase_if(entries, [&](const FailureEntry &e) { return e.address == key; }) > 0;
    });
}
