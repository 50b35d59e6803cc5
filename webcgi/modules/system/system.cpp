// System and users module: the request table of every system request code, the answer table
// that routes the core daemon's responses to the families' answer builders, and the module's
// one response callback. The handlers live beside this file, one family per file:
//   login.cpp   sign-in, mail-link sign-in, sign-off entry
//   users.cpp   accounts (user records: user_records.h)
#include <array>

#include "request_row.h"
#include "ipc.h"
#include "login.h"
#include "system.h"
#include "users.h"

namespace {
constexpr RequestRow k_system_rows[] = {
    {.code = "/1000", HANDLER(on_cgi_user_login)},
    {.code = "/1014", HANDLER(on_cgi_user_logout)},
    {.code = "/1018", HANDLER(on_cgi_user_login_from_mail)},
    {.code = "/6070", HANDLER(on_get_user_list)},
    {.code = "/6071", HANDLER(on_set_user_add)},
    {.code = "/6072", HANDLER(on_set_user_modify)},
    {.code = "/6073", HANDLER(on_set_user_delete)},
    {.code = "/6074", HANDLER(on_get_oem_user_list)},
    {.code = "/6075", HANDLER(on_set_poe_camera_password)},
    {.code = "/6076", HANDLER(on_set_poe_camera_password_nowait)},
    {.code = "/6077", HANDLER(on_set_user_notify)},
};

// Response id, record size, answer builder.
constexpr IpcAnswer k_system_answers[] = {
    {8265, 4, on_set_poe_camera_password_cb},
    {8504, 4, on_user_login_from_mail_cb},
};
} // namespace

int on_system_ipc_callback(void *context, const uint32_t *header, const void *payload)
{
    return ipc_dispatch_answer(k_system_answers, ipc_table_size(k_system_answers), header, payload);
}

WEBCGI_MODULE(system, k_system_rows)
