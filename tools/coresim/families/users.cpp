// Accounts family of the simulated core daemon: the accounts and the signed-in sessions
// (UserState). It reloads the accounts from the database at start and on the account-change
// notice (3505), keeps who signed in and off from the operation log records of the sign-in and
// sign-off (3485), judges the sign-in links of alarm e-mails (request 3504; an accepted link signs
// in the temporary viewing user "temp") and answers the PoE-camera password change (request 3265).
// The unanswered PoE request (3267) is accepted.
//
// A mail link is accepted when one of its parameters is "token=<T>", T being the token this
// daemon keeps in "<root>/var/lib/coresim/mail_token" (first line). Without that file a random
// token is made and written there, so the demo can show a working link and a test can set its own.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bounded_text.h"
#include "coresim.h"
#include "dump_json.h"
#include "oplog_record.h"
#include "system/user_records.h"

namespace {
constexpr int32_t MAIL_ACCEPTED = 0;
constexpr int32_t MAIL_REFUSED = 1;

struct Account {
    int id;
    std::string name;
    int type;
};
struct Session {
    std::string user;
    std::string client;
    int64_t since; // simulated time of the login
};
struct UserState {
    std::vector<Account> accounts; // reloaded on the account-change notice
    std::vector<Session> sessions; // signed in (login records) and not yet signed off
};

void reload_accounts(UserState &state, RecorderModel &)
{
    std::vector<UserRecord> records(USER_MAX_COUNT);
    int count = 0;
    state.accounts.clear();
    if (read_users(VKDB_MAIN, records.data(), &count) != 0)
        return;
    for (int i = 0; i < std::clamp(count, 0, USER_MAX_COUNT); ++i)
        if (records[i].enable != 0)
            state.accounts.push_back(Account{records[i].id, std::string(field_text(records[i].name)), records[i].type});
}

void dump_users(const UserState &state, const RecorderModel &, json_object *root)
{
    using namespace dump;
    json_object_object_add(root, "users", object({
        {"accounts", array(state.accounts, [](const Account &a) {
             return object({{"id", num(a.id)}, {"name", text(a.name)}, {"type", num(a.type)}});
         })},
        {"sessions", array(state.sessions, [](const Session &s) {
             return object({{"user", text(s.user)}, {"client", text(s.client)}, {"since", num(s.since)}});
         })},
    }));
}

CORESIM_MODEL_PART(UserState, reload_accounts, dump_users);

std::string mail_token_path() { return coresim_root() + "/var/lib/coresim/mail_token"; }

std::string make_token()
{
    std::random_device source;
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 32; ++i)
        token.push_back(digits[source() % 16]);
    return token;
}

// The kept token, made on first use.
std::string mail_token()
{
    const std::string path = mail_token_path();
    std::string token;
    {
        std::ifstream in(path);
        std::getline(in, token);
    }
    while (!token.empty() && (token.back() == '\r' || token.back() == ' ' || token.back() == '\t'))
        token.pop_back();
    if (!token.empty())
        return token;
    token = make_token();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream(path) << token << '\n';
    return token;
}

bool mail_link_valid(std::string_view link, const std::string &token)
{
    if (!link.empty() && link.front() == '?')
        link.remove_prefix(1);
    while (!link.empty()) {
        size_t end = link.find('&');
        std::string_view parameter = link.substr(0, end);
        if (parameter.substr(0, 6) == "token=" && parameter.substr(6) == token)
            return true;
        if (end == std::string_view::npos)
            break;
        link.remove_prefix(end + 1);
    }
    return false;
}

void on_mail_login(RecorderModel &model, CoreRequest &request)
{
    std::string_view link(request.payload);
    link = link.substr(0, link.find('\0'));
    const bool accepted = mail_link_valid(link, mail_token());
    if (accepted)
        model_part<UserState>(model).sessions.push_back(Session{"temp", "mail link", model.clock.now()});
    const int32_t result = accepted ? MAIL_ACCEPTED : MAIL_REFUSED;
    request.answer_record(result);
}

void on_poe_password(RecorderModel &, CoreRequest &request)
{
    const int32_t done = 0;
    request.answer_record(done);
}

void on_accounts_changed(RecorderModel &model, CoreRequest &) { reload_accounts(model_part<UserState>(model), model); }

void on_sign_in_or_off(RecorderModel &model, CoreRequest &request)
{
    const auto record = request.arg<LogRecord>();
    if (record.main_type != LOG_MAIN_OPERATION)
        return;
    const std::string user(field_text(record.user_name));
    const std::string client(field_text(record.client_addr));
    std::vector<Session> &sessions = model_part<UserState>(model).sessions;
    if (record.sub_type == LOG_SUB_LOGIN) {
        sessions.push_back(Session{user, client, model.clock.now()});
    } else if (record.sub_type == LOG_SUB_LOGOUT) {
        // The newest session of that user from that client ends.
        auto it = std::find_if(sessions.rbegin(), sessions.rend(),
                               [&](const Session &s) { return s.user == user && s.client == client; });
        if (it != sessions.rend())
            sessions.erase(std::next(it).base());
    }
}

constexpr FamilyHandler k_users[] = {
    {Role::Answers, row("/1018"), on_mail_login},
    {Role::Answers, row("/6075"), on_poe_password},
    {Role::Observes, row("/6077"), on_accounts_changed},
    {Role::Observes, request(REQ_OPERATION_LOG), on_sign_in_or_off},
};
} // namespace

CORESIM_FAMILY(users, k_users);
