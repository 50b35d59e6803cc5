// Services every handler uses: the one HTTP answer of the process, the generic error answer, the
// debug log file, shell commands, the requesting user's name, the operation log record filled in
// for the request, an advisory file lock, the MAC addresses and the cookie and redirect headers.
// The record itself (records/oplog_record.h) and the bounded text helpers through which every
// text reaches a fixed buffer (records/bounded_text.h) belong to the records layer and come with
// this header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bounded_text.h"
#include "oplog_record.h"

// Answer types of cgi_writeback_webserver / cgi_error_to_webserver.
enum { CGI_TEXT = 0, CGI_JSON = 1 };

int cgi_writeback_webserver(int type, const char *body);
int cgi_error_to_webserver(int type);

// Appends "[toman debug] <time>  <file>:<line> in <function>: <message>" to /mnt/nand/cgi_log.txt.
int cgi_log(const char *file, int line, const char *function, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
// Callers pass their own source file name and an empty function name.
#define CGI_LOG(FILE_NAME, ...) cgi_log(FILE_NAME, __LINE__, "", __VA_ARGS__)

// Runs a command through the shell; 0 only for a normal exit with status 0. In a sandbox the
// stand-in tools in $NVR_ROOT/bin come first on PATH. Request data must reach `command` only
// through shell_quote().
int web_system(const char *command);
// Runs the program argv[0] (looked up on PATH like web_system's commands) with exactly these
// arguments and no shell in between, and waits for it; 0 only for a normal exit with status 0.
// An empty vector, a program that cannot be started and a child killed by a signal are failures.
// The way to run a tool on request data: nothing in an argument is ever interpreted.
int web_run(const std::vector<std::string> &argv);
// 'text' quoted for the shell: single quotes, with each embedded quote written as '\''.
std::string shell_quote(std::string_view text);

// The requesting user: the signed-in session's user while the session guard is on, else the
// "userName" cookie. Buffer of at least 64 bytes; 63 characters kept.
int get_current_username(char *buffer);

// Clears `record` and fills in what every operation log entry of this request carries: the
// operation type, "from the web", the requesting user (get_current_username) and the client address.
int cgi_init_log_info(LogRecord *record);

int file_lock(const char *path);
void file_unlock(int descriptor);

int get_mac_addr(char *eth0, char *eth1); // two 18-byte buffers

int cgiHeaderCookieSetString(const char *name, const char *value, int seconds_to_live,
                             const char *path, const char *domain);
int cgiHeaderLocation(const char *url);
