// Login family: sign-in with user name and password digest ("/1000"), sign-in from the link of
// an alarm e-mail ("/1018", judged by the core daemon) and the sign-off log entry ("/1014").
//
// A sign-in answers the account's type and rights, a fresh session identifier and a few device
// facts, and leaves an operation log record on the core daemon. With the session guard on
// (common/session.h) it also stores the session and sends its cookie, a mail link makes a
// temporary viewer's session, the sign-off ends the caller's session, and failed sign-ins are
// counted per client address. The accounts are the user records of user_records.h.
#include "login.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cgic.h"
#include "kit.h"
#include "nvr_path.h"
#include "session.h"
#include "user_fields.h"
#include "user_records.h"
#include "web_utils.h"

namespace {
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

// The kit's log entry names the user of the "userName" cookie; a sign-in names the user who
// signs in (at most 63 characters of the request's name).
void log_sign_in(const char *user_name)
{
    LogRecord record;
    cgi_init_log_info(&record);
    record.main_type = LOG_MAIN_OPERATION;
    record.sub_type = LOG_SUB_LOGIN;
    record.parameter = LOG_PARAM_GENERAL;
    std::memset(record.user_name, 0, sizeof record.user_name);
    copy_text(record.user_name, user_name);
    cgi_send_log(&record);
}

// The temporary viewer of an alarm e-mail link, as its cookies describe it: user "temp", type 2,
// live view and playback of every channel, for as long as the cookies live.
SessionRecord mail_link_session(time_t now)
{
    SessionRecord session{};
    session.kind = SESSION_MAIL_LINK;
    session.account_id = -1;
    copy_text(session.user_name, "temp");
    session.type = 2;
    session_grant(session, Right::LiveView);
    session_grant(session, Right::Playback);
    session.local_mask = session.local_playback_mask = UINT32_MAX;
    session.remote_mask = session.remote_playback_mask = UINT32_MAX;
    copy_text(session.remote_addr, cgiRemoteAddr != nullptr ? cgiRemoteAddr : "");
    session.created = now;
    session.expires = now + MAIL_COOKIE_SECONDS;
    return session;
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

    // With sessions, an address with too many recent failures is refused without its password
    // being looked at.
    const bool sessions = session_guard_enabled();
    const time_t now = time(nullptr);
    const bool locked = sessions && login_is_locked(cgiRemoteAddr, now);
    UserRecord user{};
    const bool found = !locked && read_user_by_name(VKDB_MAIN, &user, user_name) == 0;
    const int type = locked ? LOGIN_REFUSED : login_type_of(found, user, md5);
    if (sessions && !locked && type == LOGIN_REFUSED)
        login_failed(cgiRemoteAddr, now);

    JsonPtr answer(json_object_new_object());
    json_put_int(answer.get(), "type", type);

    const int failover_mode = get_param_int(VKDB_MAIN, "failover_mode", 0);
    const int same_channel = get_param_int(VKDB_MAIN, "same_channel_exist", 0) == 2 ? 1 : 0;
    char hardware_version[32] = "";
    get_param_value(VKDB_MAIN, "hardware_version", hardware_version, sizeof hardware_version, "V1.1");

    std::string session_id;
    if (type >= 0) {
        SessionRecord session = session_of_user(user, cgiRemoteAddr, now);
        session_id = sessions ? session_create(session) : session_new_id();
        if (session_id.empty()) {
            CGI_LOG("login.cpp", "login: no session could be made");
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
    if (sessions && type >= 0) {
        login_succeeded(cgiRemoteAddr);
        std::fprintf(cgiOut, "Set-Cookie: sessionId=%s; Path=/; HttpOnly; SameSite=Strict\r\n", session_id.c_str());
    }
    kit_answer_text(json_text(answer.get()));
    return 0;
}

int on_cgi_user_logout(const char *)
{
    kit_log({.sub_type = LOG_SUB_LOGOUT, .parameter = LOG_PARAM_GENERAL});
    if (const SessionRecord *session = current_session())
        session_end(field_text(session->id));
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
        // With sessions the viewer's cookie names its own session; a link the recorder accepted
        // but no session could be made for leads home like a refused one.
        std::string session_id = "0";
        if (session_guard_enabled()) {
            SessionRecord session = mail_link_session(time(nullptr));
            session_id = session_create(session);
        }
        if (!session_id.empty()) {
            const char *cookies[][2] = {
                {"userName", "temp"}, {"userType", "2"}, {"permission", "0"},
                {"sessionId", session_id.c_str()}, {"language", "en-US"},
            };
            for (const auto &cookie : cookies)
                cgiHeaderCookieSetString(cookie[0], cookie[1], MAIL_COOKIE_SECONDS, "/", domain);
        }
        cgiHeaderLocation(session_id.empty() ? "../../html/home.html" : "../../html/index.html");
    } else {
        cgiHeaderLocation("../../html/home.html");
    }
    std::fflush(cgiOut);
    return true;
}
