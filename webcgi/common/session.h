// Sessions and the rights guard.
//
// A successful sign-in ("/1000", or an accepted alarm e-mail link "/1018") makes a session: a
// SessionRecord (records/session_record.h) in its own file "/dev/shm/webcgi_sessions/<id>" on the
// recorder's RAM disk. The browser holds the identifier in the "sessionId" cookie. Before any
// handler runs, DispatchWebReq asks session_guard_check() about the code's request row:
//   - a Public row runs without a session;
//   - any other row needs a live session named by the cookie, else the answer is 401 and the
//     handler does not run;
//   - the session must hold the row's right (the account's remote right; Admin: user type 0),
//     else 403.
// A session lives while it is used: the file's modification time is its last use, touched by each
// guarded request, and a session unused for "session_timeout" minutes (config parameter, default
// 30) is over. Files are written whole to a temporary name and renamed, so concurrent webcgi
// processes never read half a record.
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

#include "records/session_record.h"
#include "request_row.h"

struct UserRecord;

constexpr const char *SESSION_DIR = "/dev/shm/webcgi_sessions";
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
bool session_guard_check(const RequestRow *row);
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

// Exactly SESSION_ID_DIGITS decimal digits: the only text ever used as a session file name.
bool session_id_is_valid(std::string_view id);
// A new identifier from the kernel's random source; "" when none can be read.
std::string session_new_id();
// The session of an account signing in from `remote_addr` at `now` (its id still empty).
SessionRecord session_of_user(const UserRecord &user, const char *remote_addr, time_t now);
// Gives `record` a new identifier and stores it: the identifier, or "" when it could not be stored.
std::string session_create(SessionRecord &record);
// Writes `record` as the file <dir>/<record.id> (temporary file, then rename); false on failure.
bool session_write_file(const std::string &dir, const SessionRecord &record);
// The live session named `id` into *out (false: no such session, or over; an expired one is removed).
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

// ---- failed sign-ins ----------------------------------------------------------------------------

// The address is refused for now (LOGIN_FAILURE_LIMIT failures within the window).
bool login_is_locked(const char *remote_addr, time_t now);
void login_failed(const char *remote_addr, time_t now);
// A successful sign-in forgets the address's failures.
void login_succeeded(const char *remote_addr);
