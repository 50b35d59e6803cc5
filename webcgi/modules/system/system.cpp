// System and users module: the request rows of every system request code. The handlers live
// beside this file, one family per file:
//   login.cpp   sign-in, mail-link sign-in, sign-off entry
//   users.cpp   accounts (user records: user_records.h, their JSON fields: user_fields.h)
// Both awaited responses are the rows' own, so the module needs no answer table of its own.
#include <cstdint>

#include "login.h"
#include "request_row.h"
#include "user_fields.h"
#include "user_records.h"
#include "users.h"

namespace {
constexpr int INT_MAX32 = INT32_MAX;

// A name or digest that is missing or no text matches no account: nothing is required.
constexpr MemberSpec k_login_members[] = {{"userName", MemberType::Text}, {"md5", MemberType::Text}};

// The account fields a request takes come from the account field list; these narrow them.
constexpr MemberSpec k_user_add_limits[] = {
    {"type", MemberType::Int, 0, USER_TYPE_MAX, Required},
    {"permission", MemberType::Int, -1, INT_MAX32, Required},
    {"remotePermission", MemberType::Int, -1, INT_MAX32, Required},
};
constexpr auto k_user_add_members = user_members<user_add_takes, k_user_add_limits>();
constexpr MemberSpec k_user_change_limits[] = {{"id", MemberType::Int, 0, USER_MAX_COUNT - 1, Required}};
constexpr auto k_user_change_members = user_members<user_change_takes, k_user_change_limits>();
constexpr MemberSpec k_user_delete_members[] = {
    {"id", MemberType::Int, 0, USER_MAX_COUNT - 1, Required},
    {"type", MemberType::Int, 0, USER_TYPE_MAX, Required},
};

constexpr RequestRow k_system_rows[] = {
    {.code = "/1000", HANDLER(on_cgi_user_login), .intake = Intake::Json, .members = k_login_members,
     .right = Right::Public, .answer = Answer::Text,
     .description = "sign in with user name and password digest: type, rights, session id and device facts (JSON as text)"},
    {.code = "/1014", HANDLER(on_cgi_user_logout), .right = Right::SignedIn, .answer = Answer::Text,
     .description = "record the sign-off in the operation log"},
    {.code = "/1018", HANDLER(on_cgi_user_login_from_mail), .intake = Intake::Text, .right = Right::Public,
     .answer = Answer::Redirect, .no_answer = ErrorAnswer::Text, .daemon = {3504, 8504, sizeof(int32_t)},
     .builder = on_user_login_from_mail_cb,
     .description = "sign in from an alarm e-mail link: the recorder judges it; cookies of a temporary viewer and a redirect"},
    {.code = "/6070", HANDLER(on_get_user_list), .right = Right::Admin, .answer = Answer::Json,
     .description = "list the accounts in use"},
    {.code = "/6071", HANDLER(on_set_user_add), .intake = Intake::Json, .members = k_user_add_members,
     .right = Right::Admin, .answer = Answer::Text,
     .description = "add an account in the lowest free slot: id=N, FAILED_FULL or SAMEUSER"},
    {.code = "/6072", HANDLER(on_set_user_modify), .intake = Intake::Json, .members = k_user_change_members,
     .right = Right::Admin, .answer = Answer::Text,
     .description = "change the keys present of an account in use: OK or SAMEUSER"},
    {.code = "/6073", HANDLER(on_set_user_delete), .intake = Intake::Json, .members = k_user_delete_members,
     .right = Right::Admin, .answer = Answer::Text, .description = "delete an account (its slot becomes free)"},
    {.code = "/6074", HANDLER(on_get_oem_user_list), .right = Right::Admin, .answer = Answer::Json,
     .description = "list the accounts of the OEM database, without rights and channels"},
    {.code = "/6075", HANDLER(on_set_poe_camera_password), .right = Right::Admin, .answer = Answer::Text,
     .no_answer = ErrorAnswer::Json, .daemon = {3265, 8265, sizeof(int32_t)}, .builder = on_set_poe_camera_password_cb,
     .description = "change the password of the PoE-port cameras: the recorder's result as decimal text"},
    {.code = "/6076", HANDLER(on_set_poe_camera_password_nowait), .right = Right::Admin, .answer = Answer::Text,
     .daemon = {3267}, .description = "hand the PoE-camera password change to the recorder without waiting"},
    {.code = "/6077", HANDLER(on_set_user_notify), .right = Right::Admin, .answer = Answer::Text,
     .daemon = {3505}, .description = "tell the recorder that the accounts changed"},
};
} // namespace

WEBCGI_MODULE(system, k_system_rows)
