// User management family: the account list ("/6070"), adding ("/6071"), changing ("/6072") and
// deleting ("/6073") accounts, the OEM account list ("/6074"), and the requests that hand the
// PoE-camera password work and the account-change notice to the core daemon ("/6075"-"/6077").
//
// Accounts are the user records of user_records.h, read and written whole, and answered and
// taken as JSON through the one field list of user_fields.h; after each change the core daemon
// is told (request 3505) so that it reloads them. Check-and-write sequences (name unique, free
// slot, slot in use) are one database transaction, so that two pages saving at once cannot both
// take the same slot or the same name.
//
// Sessions (common/session.h) carry an account's name, type and rights from its sign-in: any
// change of an account, and its deletion, ends the account's sessions, so that nobody goes on with
// rights or a password that no longer hold.
#include "users.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "kit.h"
#include "nvr_path.h"
#include "session.h"
#include "user_fields.h"
#include "user_records.h"
#include "web_utils.h"

namespace {
constexpr int REQ_USERS_CHANGED = 3505;
constexpr int REQ_POE_PASSWORD_NOWAIT = 3267;

// Another account in use (not `own_id`) already carries `name`.
bool name_taken(const char *name, int own_id)
{
    UserRecord other{};
    other.id = -1;
    return read_user_by_name(VKDB_MAIN, &other, name) == 0 && other.id >= 0 && other.id != own_id;
}

// The accounts in use as the JSON answer: an array of objects with the fields of `gives`.
void answer_accounts(const UserRecord *users, int count, UserRoles gives)
{
    JsonPtr list(json_object_new_array());
    for (int i = 0; i < count; ++i) {
        if (users[i].enable == 0)
            continue;
        json_object *account = json_object_new_object();
        user_to_json(users[i], account, gives);
        json_object_array_add(list.get(), account);
    }
    kit_answer_json(list.get());
}
} // namespace

int on_get_user_list(const char *)
{
    std::array<UserRecord, USER_MAX_COUNT> users{};
    int count = 0;
    if (read_users(VKDB_MAIN, users.data(), &count) != 0 || count < 0 || count > USER_MAX_COUNT)
        count = 0;
    answer_accounts(users.data(), count, user_every_field);
    return 0;
}

int on_set_user_add(const char *request)
{
    if (read_user_count(VKDB_MAIN) > USER_MAX_COUNT - 1) {
        kit_answer_text("FAILED_FULL");
        return 0;
    }
    JsonRequest body; // type, permission and remotePermission required within their ranges
    if (!kit_read_json(request, body))
        return 0;

    UserRecord user{};
    user.enable = 1;
    user_from_json(body.get(), user, user_add_takes);
    set_user_masks(user);

    // The page's rule looks the name up by its first 31 characters; the whole name is looked up
    // too, so that two accounts never share a longer name.
    const char *refusal = "FAILED_FULL";
    const int stored = vkdb_atomic(VKDB_MAIN, [&] {
        char short_name[32] = "";
        copy_text(short_name, field_text(user.name));
        if (name_taken(short_name, -1) || name_taken(user.name, -1)) {
            refusal = "SAMEUSER";
            return false;
        }
        return add_user(VKDB_MAIN, &user) == 0;
    });
    if (stored != 0) {
        kit_answer_text(refusal);
        return 0;
    }
    session_end_account(user.id); // a session left from an earlier account of this slot
    kit_notice(REQ_USERS_CHANGED);
    kit_log({.sub_type = LOG_SUB_SETTINGS, .parameter = LOG_PARAM_USER_ADDED});
    char answer[32];
    std::snprintf(answer, sizeof answer, "id=%d", user.id);
    kit_answer_text(answer);
    return 0;
}

int on_set_user_modify(const char *request)
{
    JsonRequest body; // id 0-99 required
    if (!kit_read_json(request, body))
        return 0;
    const int32_t id = body.int_of("id");
    bool same_user = false;
    bool changed = false;
    const int stored = kit_update_record<UserRecord>(k_user_kind, id, [&](UserRecord &user) {
        // Only an account in use can be changed: a free slot would come back as a new account
        // with whatever the request carries.
        if (user.enable == 0)
            return false;
        char name[sizeof user.name] = "";
        copy_text(name, body.text("name"));
        if (body.has("name") && name_taken(name, id)) {
            same_user = true;
            return false;
        }
        const UserRecord before = user;
        user_from_json(body.get(), user, user_change_takes);
        user.id = id;
        changed = std::memcmp(&before, &user, sizeof user) != 0;
        return true;
    });
    if (same_user) {
        kit_answer_text("SAMEUSER");
        return 0;
    }
    if (stored != 0)
        return 0;
    if (changed)
        session_end_account(id);
    kit_notice(REQ_USERS_CHANGED, id);
    kit_answer_ok();
    return 0;
}

int on_set_user_delete(const char *request)
{
    JsonRequest body; // id 0-99 and type 0-3 required
    if (!kit_read_json(request, body))
        return 0;
    const int32_t id = body.int_of("id");
    UserRecord cleared{};
    cleared.id = id;
    write_user(VKDB_MAIN, &cleared);
    session_end_account(id);
    kit_notice(REQ_USERS_CHANGED, id);
    kit_log({.sub_type = LOG_SUB_SETTINGS, .parameter = LOG_PARAM_USER_DELETED});
    kit_answer_ok();
    return 0;
}

int on_get_oem_user_list(const char *)
{
    struct stat st;
    if (stat(nvr_path(VKDB_OEM).c_str(), &st) != 0)
        return 0;
    std::array<UserRecord, USER_MAX_COUNT> users{};
    int count = 0;
    if (read_users_oem(users.data(), &count) != 0 || count < 0 || count > USER_MAX_COUNT)
        count = 0;
    answer_accounts(users.data(), count, user_oem_gives);
    return 0;
}

int on_set_poe_camera_password(const char *)
{
    kit_exchange();
    return 0;
}

bool on_set_poe_camera_password_cb(const DaemonAnswer &answer)
{
    if (answer.count < 1)
        return false; // no result word: the wait goes on, then the no-answer error
    int32_t result = 0;
    std::memcpy(&result, answer.payload, sizeof result);
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(result));
    kit_answer_text(text);
    return true;
}

int on_set_poe_camera_password_nowait(const char *)
{
    kit_notice(REQ_POE_PASSWORD_NOWAIT);
    kit_answer_ok();
    return 0;
}

int on_set_user_notify(const char *)
{
    session_end_stale();
    kit_notice(REQ_USERS_CHANGED);
    kit_answer_ok();
    return 0;
}
