// Answers, debug log, shell commands, the user name, the operation log record, the file lock,
// MAC addresses and the cookie/redirect headers (see web_utils.h).
#include "web_utils.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <net/if.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cgic.h"
#include "nvr_path.h"
#include "session.h"

// nvr_path resolves this path before use.
static constexpr const char *k_log_file = "/mnt/nand/cgi_log.txt";

int cgi_writeback_webserver(int type, const char *body)
{
    if (body == nullptr)
        return -1;
    FILE *out = cgiOut ? cgiOut : stdout;
    // Any other type writes no header, and the body is appended to whatever headers the caller has
    // already written.
    if (type == CGI_TEXT)
        std::fputs("Content-type: text/plain\r\n\r\n", out);
    else if (type == CGI_JSON)
        std::fputs("Content-type: application/json\r\n\r\n", out);
    std::fputs(body, out);
    std::fflush(out);
    return 0;
}

int cgi_error_to_webserver(int type)
{
    // Other types write nothing. The result is always 0.
    if (type == CGI_TEXT)
        cgi_writeback_webserver(CGI_TEXT, "CGI ERROR");
    else if (type == CGI_JSON)
        cgi_writeback_webserver(CGI_JSON, "{status:\"CGI ERROR\"}");
    return 0;
}

int cgi_log(const char *file, int line, const char *function, const char *format, ...)
{
    time_t now = time(nullptr);
    struct tm tm_now;
    localtime_r(&now, &tm_now);
    char when[64];
    snprintf(when, sizeof when, "%4d-%02d-%02d %02d:%02d:%02d", tm_now.tm_year + 1900,
             tm_now.tm_mon + 1, tm_now.tm_mday, tm_now.tm_hour, tm_now.tm_min, tm_now.tm_sec);

    char message[2048];
    va_list ap;
    va_start(ap, format);
    vsnprintf(message, sizeof message, format, ap);
    va_end(ap);

    char text[2048];
    // snprintf reports the length it would have needed. For example, 3000 is capped to 2047 bytes,
    // so an over-long line is cut and loses its newline.
    int n = snprintf(text, sizeof text, "[toman debug] %s  %s:%d in %s: %s\n", when, file ? file : "",
                     line, function ? function : "", message);
    if (n < 0)
        return -1;
    size_t len = static_cast<size_t>(n) < sizeof text ? static_cast<size_t>(n) : sizeof text - 1;

    // The log is opened in append mode and closed on every call, so separate processes add whole
    // lines without keeping a handle open.
    FILE *f = std::fopen(nvr_path(k_log_file).c_str(), "a+");
    if (f == nullptr)
        return -1;
    std::fwrite(text, 1, len, f);
    std::fflush(f);
    std::fclose(f);
    return 0;
}

// Both runners start their tools through PATH; in a sandbox the stand-in tools shadow the
// machine's own, and they find the sandbox through NVR_ROOT.
static void use_sandbox_tools()
{
    static bool path_set = false;
    // The change is made once per process and only in a sandbox. The sandbox bin directory goes
    // first on PATH.
    if (path_set || !nvr_in_sandbox())
        return;
    const char *old = std::getenv("PATH");
    std::string path = nvr_root() + "/bin:" + (old ? old : "/usr/bin:/bin");
    setenv("PATH", path.c_str(), 1);
    setenv("NVR_ROOT", nvr_root().c_str(), 1);
    path_set = true;
}

static int exit_status_result(int status)
{
    // This returns -1 when system() could not run, when the tool was killed by a signal, or when
    // it exited nonzero.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return 0;
}

int web_system(const char *command)
{
    if (command == nullptr)
        return -1;
    use_sandbox_tools();
    std::fflush(nullptr);
    return exit_status_result(std::system(command));
}

int web_run(const std::vector<std::string> &argv)
{
    if (argv.empty() || argv[0].empty())
        return -1;
    use_sandbox_tools();
    // Built before the fork: the child only execs.
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // Our buffered output goes out before the tool's.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execvp(args[0], args.data());
        // _exit skips atexit handlers and the parent's copied stdio buffers. The exit status 127
        // makes the parent return -1.
        _exit(127);
    }
    int status = 0;
    // The wait is retried on EINTR. Any other failure returns -1 without the tool's status.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return exit_status_result(status);
}

std::string shell_quote(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        // For example, it's becomes 'it'\''s': the first quote closes, an escaped quote follows,
        // and a new quote reopens.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

int get_current_username(char *buffer)
{
    // The buffer must hold 64 bytes, since both paths copy up to that size.
    if (buffer == nullptr)
        return -1;
    // With the session guard on, the user is the one who signed in, whatever the cookie says.
    std::string session_user;
    if (session_user_name(&session_user)) {
        // With the guard on and no session (a Public row), there is no user, even if a cookie
        // names one.
        if (session_user.empty())
            return -1;
        copy_text(buffer, 64, session_user);
        return 0;
    }
    if (cgiCookie == nullptr)
        return -1;
    const char *found = std::strstr(cgiCookie, "userName");
    if (found == nullptr)
        return -1;
    // The value starts after "userName" and the character that follows it.
    size_t start = static_cast<size_t>(found - cgiCookie) + 9;
    std::string_view cookie(cgiCookie);
    std::string_view value = start <= cookie.size() ? cookie.substr(start) : std::string_view();
    size_t semi = value.find(';');
    if (semi != std::string_view::npos)
        value = value.substr(0, semi);
    size_t eq = value.find('=');
    if (eq != std::string_view::npos)
        value = value.substr(eq + 1);
    copy_text(buffer, 64, value);
    return 0;
}

int cgi_init_log_info(LogRecord *record)
{
    if (record == nullptr)
        return -1;
    // The record is zeroed first, so a field that cannot be filled is left empty.
    std::memset(record, 0, sizeof *record);
    record->main_type = LOG_MAIN_OPERATION;
    record->remote = 1;
    char user[64] = "";
    if (get_current_username(user) == 0)
        copy_text(record->user_name, user);
    copy_text(record->client_addr, 46, cgiRemoteAddr ? cgiRemoteAddr : "");
    return 0;
}

int file_lock(const char *path)
{
    if (path == nullptr)
        return -1;
    // The lock file is created with mode 0644 when it is missing. The caller keeps the returned
    // descriptor for file_unlock.
    int fd = open(nvr_path(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    // F_LOCK blocks until the whole file, with length 0 from offset 0, can be locked. The wait is
    // retried on EINTR.
    while (lockf(fd, F_LOCK, 0) != 0) {
        if (errno != EINTR) {
            close(fd);
            return -1;
        }
    }
    return fd;
}

void file_unlock(int descriptor)
{
    if (descriptor < 0)
        return;
    // Closing the descriptor would also release the lock. The explicit unlock comes first.
    lockf(descriptor, F_ULOCK, 0);
    close(descriptor);
}

static void read_mac(const char *ifname, char *out, const char *fallback)
{
    // The fallback is written first, so `out` always holds text even when the socket or ioctl
    // fails. Eighteen bytes fit the 17 characters and the terminator.
    copy_text(out, 18, fallback);
    int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) {
        perror("create socket fail\n");
        return;
    }
    struct ifreq ifr;
    std::memset(&ifr, 0, sizeof ifr);
    copy_text(ifr.ifr_name, IFNAMSIZ, ifname);
    // SIOCGIFHWADDR reads the interface's hardware address into ifr_hwaddr.sa_data.
    int rc = ioctl(sock, SIOCGIFHWADDR, &ifr);
    close(sock);
    if (rc < 0)
        return;
    const unsigned char *m = reinterpret_cast<const unsigned char *>(ifr.ifr_hwaddr.sa_data);
    snprintf(out, 18, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
}

int get_mac_addr(char *eth0, char *eth1)
{
    // A null buffer skips that interface. The result is always 0.
    if (eth0)
        read_mac("eth0", eth0, "02:4B:7D:0A:19:C8");
    if (eth1)
        read_mac("eth1", eth1, "02:4B:7D:0A:19:C9");
    return 0;
}

int cgiHeaderCookieSetString(const char *name, const char *value, int seconds_to_live,
                             const char *path, const char *domain)
{
    // The names come from fixed English arrays, so the expiry date does not depend on the locale.
    static constexpr const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    time_t expires = time(nullptr) + seconds_to_live;
    struct tm gmt;
    gmtime_r(&expires, &gmt);
    FILE *out = cgiOut ? cgiOut : stdout;
    // The line ends with a single CRLF and no blank line, so further headers can follow.
    std::fprintf(out, "Set-Cookie: %s=%s; domain=%s; expires=%s, %02d-%s-%04d %02d:%02d:%02d GMT; path=%s\r\n",
                 name ? name : "", value ? value : "", domain ? domain : "", days[gmt.tm_wday],
                 gmt.tm_mday, months[gmt.tm_mon], gmt.tm_year + 1900, gmt.tm_hour, gmt.tm_min,
                 gmt.tm_sec, path ? path : "");
    return 0;
}

int cgiHeaderLocation(const char *url)
{
    FILE *out = cgiOut ? cgiOut : stdout;
    // The blank line ends the header block, and the flush sends the redirect at once.
    std::fprintf(out, "Location: %s\r\n\r\n", url ? url : "");
    std::fflush(out);
    return 0;
}
