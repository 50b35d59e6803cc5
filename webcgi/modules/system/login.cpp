// Login family: sign-in with user name and password digest ("/1000"), sign-in from the link of
// an alarm e-mail ("/1018", judged by the core daemon) and the sign-off log entry ("/1014").
//
// webcgi keeps no session: a sign-in answers the account's type and rights, a fresh session
// identifier and a few device facts, and leaves an operation log record on the core daemon.
// The accounts are the user records of user_records.h.
#include "login.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cgic.h"
#include "kit.h"
#include "nvr_path.h"
#include "user_fields.h"
#include "user_records.h"
#include "web_utils.h"

namespace {
constexpr int LOG_SUB_LOGIN = 201;
constexpr int LOG_SUB_LOGOUT = 202;
constexpr int LOG_PARAMETER_LOGIN = 900;
constexpr int MAIL_LINK_SIZE = 256;
constexpr int MAIL_COOKIE_SECONDS = 600;
constexpr int MAIL_DOMAIN_MAX = 53;

constexpr int LOGIN_REFUSED = -1;   // unknown user or wrong digest
constexpr int LOGIN_NOT_WEB = -2;   // type 3: never admitted to the web interface

constexpr const char *k_ssl_dirs[] = {"/mnt/nand/ssl", "/mnt/nand/ssl/tmp"};

// The certificate directories the HTTPS pages rely on, made the first time anyone signs in.
void config_ssl_params()
{
    for (const char *dir : k_ssl_dirs) {
        std::string path = nvr_path(dir);
        struct stat st;
        if (stat(path.c_str(), &st) != 0 && mkdir(path.c_str(), 0777) != 0)
            CGI_LOG("login.cpp", "mkdir %s failed: %s", path.c_str(), std::strerror(errno));
    }
}

// Fills `buffer` with random bytes from the kernel; false when no random source answers.
bool read_random(unsigned char *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = getrandom(buffer + done, size - done, 0);
        if (n > 0) {
            done += (size_t)n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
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

// The kit's log entry names the user of the "userName" cookie; a sign-in names the user who
// signs in (at most 63 characters of the request's name).
void log_sign_in(const char *user_name)
{
    LogRecord record;
    cgi_init_log_info(&record);
    record.main_type = LOG_MAIN_OPERATION;
    record.sub_type = LOG_SUB_LOGIN;
    record.parameter = LOG_PARAMETER_LOGIN;
    std::memset(record.user_name, 0, sizeof record.user_name);
    copy_text(record.user_name, user_name);
    cgi_send_log(&record);
}

// The login type of an account: its stored type, -1 for no account or a digest that differs
// (letter case aside), and -2 for type 3 whatever the digest. An empty digest matches nothing,
// not even an account stored without one.
int login_type_of(bool found, const UserRecord &user, const char *md5)
{
    if (!found)
        return LOGIN_REFUSED;
    if (user.type == USER_TYPE_NO_WEB)
        return LOGIN_NOT_WEB;
    std::string stored(field_text(user.password));
    if (md5[0] == '\0' || strcasecmp(stored.c_str(), md5) != 0)
        return LOGIN_REFUSED;
    return user.type;
}

} // namespace

std::string get_session_id()
{
    constexpr int digits = 32;
    std::string id;
    id.reserve(digits);
    unsigned char bytes[64];
    while ((int)id.size() < digits) {
        if (!read_random(bytes, sizeof bytes))
            return "";
        // Bytes from 250 up would favour the low digits.
        for (unsigned char b : bytes)
            if (b < 250 && (int)id.size() < digits)
                id.push_back((char)('0' + b % 10));
    }
    return id;
}

int on_cgi_user_login(const char *request)
{
    // Any JSON will do: a document that is no object names no account and is refused as one.
    JsonRequest body{json_parse_request(request), current_request_row()};
    if (!body.object)
        return 0;
    config_ssl_params();

    char user_name[256] = "";
    char md5[33] = "";
    copy_text(user_name, body.text("userName"));
    copy_text(md5, body.text("md5"));

    UserRecord user{};
    const bool found = read_user_by_name(VKDB_MAIN, &user, user_name) == 0;
    const int type = login_type_of(found, user, md5);

    JsonPtr answer(json_object_new_object());
    json_put_int(answer.get(), "type", type);

    const int failover_mode = get_param_int(VKDB_MAIN, "failover_mode", 0);
    const int same_channel = get_param_int(VKDB_MAIN, "same_channel_exist", 0) == 2 ? 1 : 0;
    char hardware_version[32] = "";
    get_param_value(VKDB_MAIN, "hardware_version", hardware_version, sizeof hardware_version, "V1.1");

    if (type >= 0) {
        const std::string session_id = get_session_id();
        if (session_id.empty()) {
            CGI_LOG("login.cpp", "login: no random source for the session id");
            cgi_error_to_webserver(CGI_TEXT);
            return 0;
        }
        char software_version[256] = "";
        char model[256] = "";
        get_param_value(VKDB_MAIN, "software_version", software_version, sizeof software_version,
                        "7x.7.0.9");
        get_param_value(VKDB_MAIN, "model", model, sizeof model, "");

        json_put_text(answer.get(), "userName", field_text(user.name));
        record_to_json(k_login_rights_fields, &user, answer.get());
        json_put_text(answer.get(), "sessionId", session_id);
        json_put_int(answer.get(), "failoverMode", failover_mode);
        json_put_int(answer.get(), "sameChannel", same_channel);
        json_put_text(answer.get(), "hardwareVersion", field_text(hardware_version));
        json_put_text(answer.get(), "softwareVersion", field_text(software_version));
        json_put_text(answer.get(), "model", field_text(model));

        log_sign_in(user_name);
    }
    kit_answer_text(json_text(answer.get()));
    return 0;
}

int on_cgi_user_logout(const char *)
{
    kit_log({.sub_type = LOG_SUB_LOGOUT, .parameter = LOG_PARAMETER_LOGIN});
    kit_answer_ok();
    return 0;
}

int on_cgi_user_login_from_mail(const char *request)
{
    // A link without any text (a bare GET) has nothing for the core daemon to judge.
    if (request == nullptr || request[0] == '\0')
        return 0;
    char link[MAIL_LINK_SIZE] = {};
    copy_text(link, request);
    kit_exchange(link, sizeof link);
    return 0;
}

bool on_user_login_from_mail_cb(const DaemonAnswer &answer)
{
    int32_t result = -1; // an answer without its whole result word accepts nothing
    if (answer.count >= 1)
        std::memcpy(&result, answer.payload, sizeof result);
    if (result == 0) {
        // The Host header is the client's to write: only a host name or address may reach the
        // cookie lines, so a line break or a ';' cannot add a header or a cookie attribute.
        std::string_view host = cgiServerAddr != nullptr ? cgiServerAddr : "";
        auto host_char = [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '.' || c == '-' || c == ':';
        };
        size_t keep = 0;
        while (keep < host.size() && host_char(host[keep]))
            ++keep;
        host = host.substr(0, keep);
        host = host.substr(0, host.find(':'));
        char domain[MAIL_DOMAIN_MAX + 1] = "";
        copy_text(domain, host);
        constexpr const char *cookies[][2] = {
            {"userName", "temp"}, {"userType", "2"}, {"permission", "0"},
            {"sessionId", "0"},   {"language", "en-US"},
        };
        for (const auto &cookie : cookies)
            cgiHeaderCookieSetString(cookie[0], cookie[1], MAIL_COOKIE_SECONDS, "/", domain);
        cgiHeaderLocation("../../html/index.html");
    } else {
        cgiHeaderLocation("../../html/home.html");
    }
    std::fflush(cgiOut);
    return true;
}
