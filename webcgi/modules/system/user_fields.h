// The JSON face of a user record: one list of the account keys in the order the account list
// answers them, each a field of the record's declaration (user_records.h) with the role it plays
// in the account requests. The login answer, the account list, the OEM list, the add/change
// requests and the members their rows declare all come from it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <json-c/json.h>
#include <span>
#include <string_view>

#include "kit.h"
#include "user_records.h"

enum class UserFieldRole : uint8_t {
    Id,
    Enable,
    Name,
    Password,
    Type,
    Summary,  // "permission", "remotePermission": -1 or 0 and more
    Right,    // one of the twenty rights, 1 = allowed
    Channels, // a channel string, with its bit mask beside it
};

struct UserField {
    RecordField field;
    UserFieldRole role;
    uint16_t mask_offset = 0; // Channels: the matching mask
};

#define USER_FIELD(KEY, ROLE) UserField{record_field<UserRecord>(#KEY), UserFieldRole::ROLE}
#define USER_CHANNELS(KEY, MASK) \
    UserField{record_field<UserRecord>(#KEY), UserFieldRole::Channels, offsetof(UserRecord, MASK)}

// Account keys in list order.
inline constexpr UserField k_user_fields[] = {
    USER_FIELD(id, Id),
    USER_FIELD(enable, Enable),
    USER_FIELD(name, Name),
    USER_FIELD(password, Password),
    USER_FIELD(type, Type),
    USER_FIELD(permission, Summary),
    USER_FIELD(localLiveView, Right),
    USER_FIELD(localPlayback, Right),
    USER_FIELD(localRetrieve, Right),
    USER_FIELD(localSmartAnalysis, Right),
    USER_FIELD(localEvent, Right),
    USER_FIELD(localCamera, Right),
    USER_FIELD(localStorage, Right),
    USER_FIELD(localSettings, Right),
    USER_FIELD(localStatus, Right),
    USER_FIELD(localShutdown, Right),
    USER_CHANNELS(localliveview, localMask),
    USER_CHANNELS(localplayback, localPlaybackMask),
    USER_FIELD(remotePermission, Summary),
    USER_FIELD(remoteLiveView, Right),
    USER_FIELD(remotePlayback, Right),
    USER_FIELD(remoteRetrieve, Right),
    USER_FIELD(remoteSmartAnalysis, Right),
    USER_FIELD(remoteEvent, Right),
    USER_FIELD(remoteCamera, Right),
    USER_FIELD(remoteStorage, Right),
    USER_FIELD(remoteSettings, Right),
    USER_FIELD(remoteStatus, Right),
    USER_FIELD(remoteShutdown, Right),
    USER_CHANNELS(remoteliveview, remoteMask),
    USER_CHANNELS(remoteplayback, remotePlaybackMask),
};
#undef USER_FIELD
#undef USER_CHANNELS
inline constexpr size_t k_user_field_count = std::size(k_user_fields);
static_assert(k_user_field_count == 31);

// The same list as the kit reads and writes records (record_to_json, record_from_json).
inline constexpr std::array<RecordField, k_user_field_count> k_user_record_fields = [] {
    std::array<RecordField, k_user_field_count> fields{};
    for (size_t i = 0; i < k_user_field_count; ++i)
        fields[i] = k_user_fields[i].field;
    return fields;
}();

constexpr size_t user_field_index(std::string_view key)
{
    size_t i = 0;
    while (i < k_user_field_count && key != k_user_fields[i].field.key)
        ++i;
    return i;
}

// The rights part of an account as the login answers it: "permission" to "remoteplayback", with
// the network summary spelled "remotePermisson" as the pages expect it there.
inline constexpr auto k_login_rights_fields = [] {
    constexpr size_t first = user_field_index("permission");
    std::array<RecordField, k_user_field_count - first> fields{};
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i] = k_user_fields[first + i].field;
    fields[user_field_index("remotePermission") - first].key = "remotePermisson";
    return fields;
}();
static_assert(k_login_rights_fields.size() == 26);

// Which fields a request takes or an answer gives, by role.
using UserRoles = bool (*)(UserFieldRole);
// Adding takes everything but the slot and its use, which the store decides.
constexpr bool user_add_takes(UserFieldRole role) { return role != UserFieldRole::Id && role != UserFieldRole::Enable; }
// Changing leaves the summaries as they were.
constexpr bool user_change_takes(UserFieldRole role)
{
    return user_add_takes(role) && role != UserFieldRole::Summary;
}
// The OEM list gives the account without its rights and channels.
constexpr bool user_oem_gives(UserFieldRole role)
{
    return role != UserFieldRole::Right && role != UserFieldRole::Channels;
}
constexpr bool user_every_field(UserFieldRole) { return true; }

// The members of a request that takes the fields of `Takes`, in list order: an integer field any
// integer, a text field any text. `Limits` (MemberSpec[]) narrows some of them (range, required)
// and may add fields that the request reads without storing them (the "id" of a change).
template <const auto &Limits> constexpr const MemberSpec *user_member_limit(std::string_view key)
{
    for (const MemberSpec &limit : Limits)
        if (key == limit.key)
            return &limit;
    return nullptr;
}
template <UserRoles Takes, const auto &Limits> constexpr size_t user_member_count()
{
    size_t n = 0;
    for (const UserField &f : k_user_fields)
        if (Takes(f.role) || user_member_limit<Limits>(f.field.key) != nullptr)
            ++n;
    return n;
}
template <const auto &Limits> constexpr bool user_limits_are_fields()
{
    for (const MemberSpec &limit : Limits) {
        bool found = false;
        for (const UserField &f : k_user_fields)
            found = found || std::string_view(limit.key) == f.field.key;
        if (!found)
            return false;
    }
    return true;
}
template <UserRoles Takes, const auto &Limits> constexpr auto user_members()
{
    static_assert(user_limits_are_fields<Limits>(), "a limit names no account field");
    std::array<MemberSpec, user_member_count<Takes, Limits>()> members{};
    size_t n = 0;
    for (const UserField &f : k_user_fields) {
        if (const MemberSpec *limit = user_member_limit<Limits>(f.field.key))
            members[n++] = *limit;
        else if (Takes(f.role))
            members[n++] = MemberSpec{f.field.key, f.field.type == FieldType::Text ? MemberType::Text : MemberType::Int};
    }
    return members;
}

// The fields of `gives` added to `object` in list order.
void user_to_json(const UserRecord &user, json_object *object, UserRoles gives = user_every_field);
// Stores the fields of `takes` that the request carries valid (texts cut to their field).
void user_from_json(json_object *request, UserRecord &user, UserRoles takes);
// The four channel masks, made from the channel strings as stored.
void set_user_masks(UserRecord &user);
