// Request-table driver (see webcgi_run.h).
#include "webcgi_run.h"

#include "child_run.h"
#include "sandbox_kit.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "session.h"
#include "vkdb/vkdb.h"

extern char **environ;

namespace {

// A file that cannot be opened yields an empty string, so a missing log or file reads as no
// content.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

pid_t start_coresim(const Sandbox &box, const std::vector<std::string> &extra)
{
    // A socket left by an earlier coresim is unlinked first, so the wait below can only be ended
    // by the new one's socket.
    std::string sock = box.path("/var/run/vksocket");
    unlink(sock.c_str());
    ChildSpec coresim{.program = bin_path("coresim"), .args = {"--root", box.root}, .inherit_env = true};
    coresim.args.insert(coresim.args.end(), extra.begin(), extra.end());
    const pid_t pid = start_child(coresim);
    if (pid < 0)
        throw std::runtime_error("coresim did not start");
    // Wait until the socket is there.
    for (int i = 0; i < 2000; ++i) {
        struct stat st;
        if (stat(sock.c_str(), &st) == 0)
            return pid;
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid)
            throw std::runtime_error("coresim did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop_child(pid);
    throw std::runtime_error("coresim socket did not appear");
}

int stop_coresim(pid_t pid) { return stop_child(pid); }

// Every Sandbox uses the NoFlash profile.
Sandbox::Sandbox() : root(make_sandbox(SandboxProfile::NoFlash)) {}

Sandbox::~Sandbox() { remove_sandbox(root); }

std::string Sandbox::read_file(const std::string &recorder_path) const { return slurp(path(recorder_path)); }

void Sandbox::write_file(const std::string &recorder_path, const std::string &content) const
{
    // trunc replaces any earlier content; the parent directories must already exist.
    std::ofstream out(path(recorder_path), std::ios::binary | std::ios::trunc);
    out << content;
}

bool Sandbox::exists(const std::string &recorder_path) const
{
    struct stat st;
    // lstat, so a symlink counts as present even when its target is missing.
    return lstat(path(recorder_path).c_str(), &st) == 0;
}

std::vector<std::string> Sandbox::commands() const
{
    std::vector<std::string> lines;
    // Without a commands.log the list is empty.
    std::istringstream in(read_file("/var/log/commands.log"));
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

CgiRequest CgiRequest::post_json(const std::string &code, const std::string &json)
{
    CgiRequest r;
    r.method = "POST";
    r.code = code;
    r.content_type = "application/json";
    r.body = json;
    return r;
}

CgiRequest CgiRequest::get(const std::string &code, const std::string &query)
{
    CgiRequest r;
    r.code = code;
    r.query = query;
    return r;
}

std::vector<int> CgiResult::daemon_ids() const
{
    std::vector<int> ids;
    // In the order coresim received them, repeats kept.
    for (auto &m : daemon)
        ids.push_back(m.id);
    return ids;
}

std::vector<std::string> CgiResult::payloads(int id) const
{
    std::vector<std::string> out;
    for (auto &m : daemon)
        if (m.id == id)
            out.push_back(m.payload);
    return out;
}

SessionRecord admin_session(const std::string &name)
{
    SessionRecord session{};
    session.kind = SESSION_SIGN_IN;
    session.account_id = 0;
    std::snprintf(session.user_name, sizeof session.user_name, "%s", name.c_str());
    session.type = 0;
    for (int32_t &right : session.rights)
        right = 1;
    session.local_mask = session.local_playback_mask = session.remote_mask = session.remote_playback_mask = UINT32_MAX;
    std::snprintf(session.remote_addr, sizeof session.remote_addr, "192.168.1.20");
    session.created = std::time(nullptr);
    return session;
}

std::string add_session(const Sandbox &box, SessionRecord session)
{
    const std::string dir = box.path(SESSION_DIR);
    // An mkdir failure, such as an existing directory, is ignored; only a failed write throws.
    mkdir(dir.c_str(), 0700);
    const std::string id = session_new_id();
    // snprintf cuts the identifier to the size of session.id and always terminates it.
    std::snprintf(session.id, sizeof session.id, "%s", id.c_str());
    if (!session_write_file(dir, session))
        throw std::runtime_error("cannot store a session in " + dir);
    return id;
}

void set_session_guard(const Sandbox &box, bool on)
{
    const std::string db = box.path(VKDB_MAIN);
    const char *value = on ? "1" : "0";
    if (check_param_key(db.c_str(), "session_guard") != 0)
        add_param_value(db.c_str(), "session_guard", value);
    else
        set_param_value(db.c_str(), "session_guard", value);
}

namespace {
// The "userName" cookie's value as the recorder reads it, or "".
std::string cookie_user(const std::string &cookie)
{
    // The value starts nine characters after "userName" (its eight letters plus one):
    // "userName=bob; x=1" gives "bob; x=1", cut at ';' to "bob"; with a further '=' only the part
    // after it is kept.
    size_t at = cookie.find("userName");
    if (at == std::string::npos || at + 9 > cookie.size())
        return "";
    std::string value = cookie.substr(at + 9);
    value = value.substr(0, value.find(';'));
    size_t eq = value.find('=');
    return eq == std::string::npos ? value : value.substr(eq + 1);
}
} // namespace

CgiResult run_webcgi(Sandbox &box, const CgiRequest &request)
{
    CgiResult result;
    std::string cookie = request.cookie;
    // The stored session's id is appended as a further cookie, separated by "; " when the test
    // brought cookies of its own.
    if (request.signed_in) {
        const std::string user = cookie_user(cookie);
        const std::string id = add_session(box, admin_session(user.empty() ? "admin" : user));
        cookie += (cookie.empty() ? "" : "; ") + std::string("sessionId=") + id;
    }
    // The log is removed first so that messages of an earlier run are not counted; with
    // Daemon::None no log is written and the daemon list stays empty.
    const std::string log_file = box.path("/var/log/coresim.msgs");
    unlink(log_file.c_str());
    pid_t daemon = -1;
    if (request.daemon == Daemon::Replay) {
        // The replay script is written into the sandbox and coresim is given its path there.
        const std::string script = box.path("/var/log/coresim.replay");
        box.write_file("/var/log/coresim.replay", request.replay);
        daemon = start_coresim(box, {"--replay", script, "--log", log_file});
    } else if (request.daemon == Daemon::Recorder) {
        daemon = start_coresim(box, {"--log", log_file});
    }

    // run_child does not inherit the test's environment here, so webcgi sees only these lines,
    // which is why the sanitizer options are copied over below.
    std::vector<std::string> env = {
        "NVR_ROOT=" + box.root,
        "NVR_TIME_SCALE=" + std::to_string(request.time_scale),
        "PATH=/usr/bin:/bin",
        "GATEWAY_INTERFACE=CGI/1.1",
        "SERVER_PROTOCOL=HTTP/1.1",
        "SERVER_SOFTWARE=lighttpd",
        "SCRIPT_NAME=/cgi-bin/webcgi",
        "REQUEST_METHOD=" + request.method,
        "PATH_INFO=" + request.code,
        "QUERY_STRING=" + request.query,
        "REMOTE_ADDR=" + request.remote_addr,
        "HTTP_HOST=" + request.host,
    };
    if (!request.content_type.empty())
        env.push_back("CONTENT_TYPE=" + request.content_type);
    // Any POST gets CONTENT_LENGTH, "0" for an empty body, and so does a GET with a body;
    // no_content_length leaves it out in both cases.
    if ((!request.body.empty() || request.method == "POST") && !request.no_content_length)
        env.push_back("CONTENT_LENGTH=" + std::to_string(request.body.size()));
    if (!cookie.empty())
        env.push_back("HTTP_COOKIE=" + cookie);
    for (auto &[k, v] : request.env)
        env.push_back(k + "=" + v);
    if (const char *asan = std::getenv("ASAN_OPTIONS"))
        env.push_back(std::string("ASAN_OPTIONS=") + asan);
    if (const char *ubsan = std::getenv("UBSAN_OPTIONS"))
        env.push_back(std::string("UBSAN_OPTIONS=") + ubsan);

    const ChildResult child =
        run_child({.program = bin_path(request.program), .env = env, .input = request.body, .timeout_ms = request.timeout_ms});
    result.status = child.status;
    result.out = child.out;
    result.err = child.err;
    // coresim is stopped and waited for only after webcgi ended, before its log is read.
    if (daemon > 0)
        stop_coresim(daemon);

    std::istringstream in(slurp(log_file));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        DaemonMessage m;
        std::string hex;
        // Lines without an id followed by a hex word are skipped; "-" means an empty payload, so
        // "3433 0100" gives id 3433 with the two bytes 01 00.
        if (!(words >> m.id >> hex))
            continue;
        m.payload = hex == "-" ? std::string() : from_hex(hex);
        result.daemon.push_back(std::move(m));
    }
    return result;
}

// Two lowercase digits per byte, high nibble first: 0xA5 gives "a5".
std::string to_hex(const void *data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const unsigned char *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[p[i] >> 4]);
        out.push_back(digits[p[i] & 15]);
    }
    return out;
}

std::string to_hex(const std::string &bytes) { return to_hex(bytes.data(), bytes.size()); }

// A trailing odd digit is dropped ("abc" gives one byte 0xab); a pair that is not hex makes
// std::stoi throw.
std::string from_hex(const std::string &hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}
