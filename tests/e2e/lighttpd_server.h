// What the end-to-end tests share: lighttpd started on a free loopback port with a configuration
// of the test's own, the CGI program as the server runs it (through the emulator's launcher in
// cross builds), and curl runs whose headers and body land in files.
//
//   LighttpdServer server;
//   ASSERT_TRUE(server.start(dir, [&](int port) { return config_text(port); })) << server.error();
//   curl_request(curl, dir, {"-b", "sessionId=...", server.url("/4013")});
#pragma once
#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "child_run.h"
#include "webcgi_run.h"

namespace e2e {

inline std::string find_program(const std::string &name)
{
    for (const char *dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin", "/usr/local/bin"}) {
        std::string p = std::string(dir) + "/" + name;
        if (access(p.c_str(), X_OK) == 0)
            return p;
    }
    return "";
}

inline std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Runs argv (no shell), standard output appended to *out, standard input empty.
inline int run(const std::vector<std::string> &argv, std::string *out)
{
    const ChildResult r = run_child({.program = argv.at(0), .args = {argv.begin() + 1, argv.end()}, .inherit_env = true});
    *out += r.out;
    return r.status;
}

// The path the server runs build/bin/NAME under: the program itself, or under an emulator (cross
// builds) a launcher script of the same name in `dir`.
inline std::string cgi_program(const std::string &dir, const std::string &name)
{
    const std::string program = bin_path(name);
    const char *emulator = std::getenv("NVR_TEST_EMULATOR");
    if (emulator == nullptr || *emulator == '\0')
        return program;
    const std::string launcher = dir + "/" + name;
    write_text(launcher, std::string("#!/bin/sh\nexec ") + emulator + " " + program + " \"$@\"\n");
    chmod(launcher.c_str(), 0755);
    return launcher;
}

inline int free_port()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        close(s);
        return -1;
    }
    close(s);
    return ntohs(a.sin_port);
}

inline bool accepts(int port)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// A scratch directory (configuration, logs, downloads), removed with what it holds.
struct ScratchDir {
    std::string path;
    ScratchDir()
    {
        char pattern[] = "/tmp/nvr-e2e-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            path = pattern;
    }
    ~ScratchDir()
    {
        std::string out;
        if (!path.empty())
            run({"/bin/rm", "-rf", path}, &out);
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
};

// lighttpd in the foreground (-D) on 127.0.0.1, stopped by stop() or the destructor.
class LighttpdServer {
public:
    LighttpdServer() = default;
    LighttpdServer(const LighttpdServer &) = delete;
    LighttpdServer &operator=(const LighttpdServer &) = delete;
    ~LighttpdServer() { stop(); }

    static bool available() { return !find_program("lighttpd").empty(); }

    // Writes `config(port)` to DIR/lighttpd.conf and starts the server on a free port (another
    // one when the port was taken meanwhile); false with error() when it did not start.
    bool start(const std::string &dir, const std::function<std::string(int port)> &config,
               const std::string &error_log)
    {
        const std::string lighttpd = find_program("lighttpd");
        if (lighttpd.empty()) {
            why_ = "lighttpd is not installed";
            return false;
        }
        for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
            port_ = free_port();
            if (port_ <= 0)
                break;
            write_text(dir + "/lighttpd.conf", config(port_));
            pid_t pid = start_child({.program = lighttpd, .args = {"-D", "-f", dir + "/lighttpd.conf"}, .inherit_env = true});
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (pid > 0 && std::chrono::steady_clock::now() < deadline) {
                int status;
                if (waitpid(pid, &status, WNOHANG) == pid) {
                    pid = -1; // did not start (port taken meanwhile?): try another port
                    break;
                }
                if (accepts(port_)) {
                    pid_ = pid;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (pid_ < 0 && pid > 0)
                stop_child(pid);
        }
        if (pid_ < 0)
            why_ = "lighttpd did not start: " + slurp(error_log);
        return pid_ > 0;
    }

    void stop()
    {
        if (pid_ > 0)
            stop_child(pid_);
        pid_ = -1;
    }

    int port() const { return port_; }
    const std::string &error() const { return why_; }
    std::string url(const std::string &path_and_query) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + "/cgi-bin/webcgi" + path_and_query;
    }

private:
    pid_t pid_ = -1;
    int port_ = -1;
    std::string why_;
};

struct Response {
    int status = 0;
    std::string headers; // the header block as received
    std::string body;
    // A header's value (names compare without regard to case), "<none>" when absent.
    std::string header(const std::string &name) const
    {
        std::istringstream lines(headers);
        std::string line;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.size() > name.size() + 1 && strncasecmp(line.c_str(), name.c_str(), name.size()) == 0 &&
                line.compare(name.size(), 2, ": ") == 0)
                return line.substr(name.size() + 2);
        }
        return "<none>";
    }
};

// curl with `args` (the URL among them): headers to DIR/headers, the body to DIR/body.
inline Response curl_request(const std::string &curl, const std::string &dir, const std::vector<std::string> &args,
                             bool *ran = nullptr)
{
    std::vector<std::string> argv = {curl, "-s", "-S", "-g", "--max-time", "60", "-D", dir + "/headers",
                                     "-o", dir + "/body", "-w", "%{http_code}"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string code;
    Response r;
    const int status = run(argv, &code);
    if (ran != nullptr)
        *ran = status == 0;
    r.status = std::atoi(code.c_str());
    r.headers = slurp(dir + "/headers");
    r.body = slurp(dir + "/body");
    return r;
}

} // namespace e2e
