// Request-table driver: runs build/bin/webcgi as the web server would (CGI environment, body on
// standard input) inside a fresh sandbox, with coresim answering from a replay script (or in
// recorder mode), and gives back the exact standard output, the daemon messages received and
// access to the sandbox's databases and files.
//
//   Sandbox box;                                   // build/bin/nvr-sandbox in a temp dir
//   CgiRequest req{.code = "/6100"};
//   req.replay = "3433 8433 0100000002000000\n";   // coresim --replay lines
//   CgiResult r = run_webcgi(box, req);
//   EXPECT_EQ(r.out, "Content-type: application/json\r\n\r\n{ ... }");
//   EXPECT_EQ(r.daemon_ids(), std::vector<int>{3433});
//
// Every code but the public ones needs a signed-in session: by default the driver stores an
// administrator's session in the sandbox before the run and adds its "sessionId" cookie (the
// user is the one of the test's "userName" cookie, else "admin"). Tests of the guard itself set
// `signed_in = false` and bring their own session (add_session) or none.
#pragma once
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "records/session_record.h"

struct Sandbox {
    std::string root;
    Sandbox();                // fresh sandbox made by nvr-sandbox
    ~Sandbox();               // removed again
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;
    std::string path(const std::string &recorder_path) const { return root + recorder_path; }
    std::string read_file(const std::string &recorder_path) const;
    void write_file(const std::string &recorder_path, const std::string &content) const;
    bool exists(const std::string &recorder_path) const;
    // Lines appended by the stand-in tools.
    std::vector<std::string> commands() const;
};

enum class Daemon {
    Replay,   // coresim --replay with CgiRequest::replay (empty script: nothing answered)
    Recorder, // coresim in recorder mode
    None,     // no daemon running
};

struct CgiRequest {
    std::string method = "GET";
    std::string code;          // PATH_INFO
    std::string query;         // QUERY_STRING
    std::string content_type;  // CONTENT_TYPE (POST)
    std::string body;          // standard input
    std::string cookie;        // HTTP_COOKIE
    std::string remote_addr = "192.168.1.20";
    std::string host = "192.168.1.100";  // HTTP_HOST
    Daemon daemon = Daemon::Replay;
    std::string replay;        // coresim --replay script
    long time_scale = 100;     // NVR_TIME_SCALE: a 40 s wait lasts 0.4 s
    std::vector<std::pair<std::string, std::string>> env; // further variables
    std::string program = "webcgi"; // program in build/bin to run
    bool no_content_length = false; // leave CONTENT_LENGTH unset
    bool signed_in = true;          // an administrator's session comes with the cookie
    int timeout_ms = 120000;        // then webcgi is killed (status 128 + SIGKILL)
    // A JSON POST (sets method, content type and body).
    static CgiRequest post_json(const std::string &code, const std::string &json);
    static CgiRequest get(const std::string &code, const std::string &query = "");
};

struct DaemonMessage {
    int id;
    std::string payload; // raw bytes
};

struct CgiResult {
    int status = -1;           // exit status of webcgi
    std::string out;           // exact standard output
    std::string err;           // standard error
    std::vector<DaemonMessage> daemon; // messages coresim received, in order
    std::vector<int> daemon_ids() const;
    // The payloads of every message with this id.
    std::vector<std::string> payloads(int id) const;
};

CgiResult run_webcgi(Sandbox &box, const CgiRequest &request);

// A coresim of the sandbox left running for several requests (say, with Daemon::None in each):
// `extra` are its options ("--replay", FILE ...). Returns once its socket is there; throws when it
// does not start. stop_coresim gives its exit status.
pid_t start_coresim(const Sandbox &box, const std::vector<std::string> &extra);
int stop_coresim(pid_t pid);

// A session as a sign-in of `name` makes it: administrator (type 0, account 0, every right and
// channel) unless changed afterwards; created now.
SessionRecord admin_session(const std::string &name = "admin");
// Stores the session in the sandbox under a new identifier and returns the identifier.
std::string add_session(const Sandbox &box, SessionRecord session);
// Sets the config parameter "session_guard" of the sandbox ("0": off, as on a recorder whose web
// server authenticates by itself).
void set_session_guard(const Sandbox &box, bool on);

// Hex helpers for replay scripts and payload checks.
std::string to_hex(const std::string &bytes);
std::string to_hex(const void *data, size_t size);
std::string from_hex(const std::string &hex);
template <typename T> std::string hex_of(const T &record) { return to_hex(&record, sizeof(T)); }

// Standard answer prefixes.
inline const std::string kJsonHeader = "Content-type: application/json\r\n\r\n";
inline const std::string kTextHeader = "Content-type: text/plain\r\n\r\n";
inline const std::string kJsonError = kJsonHeader + "{status:\"CGI ERROR\"}";
inline const std::string kTextError = kTextHeader + "CGI ERROR";

// Path of a program in build/bin.
std::string bin_path(const std::string &name);
