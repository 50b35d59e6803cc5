// Sessions and the rights guard.
//
// A successful sign-in ("/1000", or an accepted alarm e-mail link "/1018") makes a session: a
// SessionRecord (records/session_record.h) in a slot of the session table
// "/dev/shm/webcgi_session_table" on the recorder's RAM disk. The browser holds the identifier in
// the "sessionId" cookie. Before any handler runs, DispatchWebReq asks session_guard_check() about
// the code's request row:
//   - a Public row runs without a session;
//   - any other row needs a live session named by the cookie, else the answer is 401 and the
//     handler does not run;
//   - the session must hold the row's right (the account's remote right; Admin: user type 0),
//     and, where the row names the request's channels (ChannelCheck), the account must see every
//     one of them in its remote live-view or playback channels; else 403.
// A session lives while it is used: each guarded request sets its slot's last use, and a session
// unused for "session_timeout" minutes (config parameter, default 30) is over.
//
// The table has SESSION_LIMIT slots, so sessions take a fixed share of the RAM disk whoever signs
// in how often. A sign-in takes a free slot or one whose session is over; when every slot holds a
// live session, it ends the one unused for longest: sessions left behind by closed browsers go,
// the ones in use stay, and nobody who may sign in is turned away. Every operation is one read of
// the table and at most one write under a lock of the file (flock), whatever the number of
// sessions: nothing is swept, nothing is looked at per session.
//
// Recorders whose web server authenticates by itself set the config parameter "session_guard" to
// "0": then every code runs as it always did, no session is made or stored, and log records name
// the user of the "userName" cookie.
//
// Failed sign-ins are counted per client address ("/dev/shm/webcgi_login_failures", one line per
// address, under flock): after LOGIN_FAILURE_LIMIT failures within LOGIN_FAILURE_WINDOW seconds the
// address is refused for LOGIN_LOCK_SECONDS without any password being checked.
#pragma once
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "records/session_record.h"
#include "request_row.h"

struct UserRecord;

constexpr const char *SESSION_TABLE = "/dev/shm/webcgi_session_table";
constexpr const char *LOGIN_FAILURES_FILE = "/dev/shm/webcgi_login_failures";
constexpr int SESSION_TIMEOUT_DEFAULT_MINUTES = 30;
constexpr int MAIL_SESSION_SECONDS = 600; // as long as the mail link's cookies live
constexpr int LOGIN_FAILURE_LIMIT = 5;
constexpr int LOGIN_FAILURE_WINDOW = 300;
constexpr int LOGIN_LOCK_SECONDS = 300;

// ---- the guard ---------------------------------------------------------------------------------

// True unless the config parameter "session_guard" is "0" (read once per process).
bool session_guard_enabled();
// Runs before the handler of `row` (null: a handler registered without a row, which is guarded
// like a SignedIn row). True: the handler may run. False: the 401 or 403 answer is written.
bool session_guard_check(const RequestRow *row, const char *request);
// True when the account of `session` may see every channel that `request` names where `row`
// says (always, for a row that names none).
bool session_may_see_channels(const SessionRecord &session, const RequestRow &row, const char *request);
// Bit c for every channel c the account of `session` may see in `list` (its user record's remote
// live-view or playback channel text, read when asked; the alarm e-mail viewer sees every channel).
uint64_t session_channel_mask(const SessionRecord &session, ChannelList list);
// The session the guard admitted for this request, or null (guard off, Public row, not checked).
const SessionRecord *current_session();
// The user name that log records of this request carry when the guard decides it: true with the
// session's name (empty on a Public row without session). False when the guard is off or has not
// run: then the "userName" cookie names the user.
bool session_user_name(std::string *name);
// True when `session` holds `right`; session_grant gives it one of the ten rights of an account.
bool session_has_right(const SessionRecord &session, Right right);
void session_grant(SessionRecord &session, Right right);

// ---- the store ---------------------------------------------------------------------------------

// Exactly SESSION_ID_DIGITS decimal digits: the only text that ever names a session.
bool session_id_is_valid(std::string_view id);
// A new identifier from the kernel's random source; "" when none can be read.
std::string session_new_id();
// The session of an account signing in from `remote_addr` at `now` (its id still empty).
SessionRecord session_of_user(const UserRecord &user, const char *remote_addr, time_t now);
// Gives `record` a new identifier and stores it: the identifier, or "" when it could not be stored.
std::string session_create(SessionRecord &record);
// The live session named `id` into *out (false: no such session, or over; an over one is removed).
bool session_find(std::string_view id, SessionRecord *out);
// Ends one session; ends every session of an account (the number ended).
void session_end(std::string_view id);
int session_end_account(int account_id);
// Ends the sessions whose account is no longer what they were made from: deleted or free, or with
// another name, type or rights. For changes the web pages do not see (the accounts were replaced
// by other means and announced with "/6077").
int session_end_stale();
// The idle limit in seconds ("session_timeout" minutes).
time_t session_timeout_seconds();

// ---- the table as a file, for tests and tools (`table`: its path on this machine) -------------

// Stores `record`, whose id is set, as a sign-in does, last used at `last_use`.
bool session_store(const std::string &table, const SessionRecord &record, time_t last_use);
// The stored session `id` and its last use, whatever its age.
bool session_read(const std::string &table, std::string_view id, SessionRecord *out, time_t *last_use);
bool session_set_last_use(const std::string &table, std::string_view id, time_t last_use);
// The identifiers of the stored sessions, in slot order.
std::vector<std::string> session_ids(const std::string &table);

// ---- failed sign-ins ----------------------------------------------------------------------------

// The address is refused for now (LOGIN_FAILURE_LIMIT failures within the window).
bool login_is_locked(const char *remote_addr, time_t now);
void login_failed(const char *remote_addr, time_t now);
// A successful sign-in forgets the address's failures.
void login_succeeded(const char *remote_addr);
