// The handler kit: the regular shapes of a handler, written once, driven by the handler's request
// row (dispatch/request_row.h). A handler whose code has a regular shape is a few calls:
//
//   int on_set_disk_info(const char *request)              // row: members portId, property, group
//   {
//       JsonRequest body;
//       if (!kit_read_json(request, body))                // parse, check the row's members
//           return 0;                                      // (the row's refused answer is written)
//       const int port = body.int_of("portId");
//       if (kit_update_record<DiskConfigRecord>(k_disk_kind, port, [&](DiskConfigRecord &disk) {
//               disk.property = body.int_of("property");
//               body.get("group", &disk.group);
//               return true;
//           }) != 0)
//           return 0;
//       kit_notice(3435, DiskSettingsPayload{...});
//       kit_log({.sub_type = LOG_SUB_SETTINGS, .parameter = LOG_PARAM_DISK_SETTINGS, .channel = port});
//       kit_answer_ok();
//       return 0;
//   }
//
//   int on_get_disk_info(const char *) { kit_exchange(); return 0; }   // row: 3433 -> 8433, builder
//
// Irregular codes stay plain functions and use what fits.
#pragma once
#include <array>
#include <cstdint>
#include <json-c/json.h>
#include <span>
#include <string_view>

#include "ipc.h"
#include "json_answer.h"
#include "json_read.h"
#include "records/oplog_record.h"
#include "records/record_decl.h"
#include "request_row.h"
#include "vkdb/vkdb.h"

// ---- JSON requests ---------------------------------------------------------------------------------

// A parsed JSON request read against the members its row declares. Values of undeclared keys
// are not read through it: a key read here is a key the row lists, with the row's type and range.
struct JsonRequest {
    JsonPtr object;
    const RequestRow *row = nullptr;

    json_object *get() const { return object.get(); }
    // Present and valid (right type, within the row's range).
    bool has(const char *key) const;
    bool get(const char *key, int *out) const;
    bool get(const char *key, int64_t *out) const;
    // The value of a member the row requires (checked by kit_read_json), or of one that `has`.
    int int_of(const char *key) const;
    int int_or(const char *key, int fallback) const;
    std::string_view text(const char *key) const; // "" unless a valid text
    json_object *array(const char *key) const;     // null unless an array
    json_object *object_member(const char *key) const;
};

// Parses `request` as a JSON object for the running code's row and checks every required member.
// A body that is absent or no JSON object gets the row's bad-body answer, a required member that
// is missing or invalid its refused answer (either may be none); both return false.
bool kit_read_json(const char *request, JsonRequest &out);

// ---- answers ---------------------------------------------------------------------------------------

void kit_answer_text(const char *text);
void kit_answer_ok(); // the text "OK"
void kit_answer_json(json_object *object);
// The row's answer for refused input / for a daemon that did not answer.
void kit_refuse();
void kit_answer_no_daemon();

// ---- records as JSON -------------------------------------------------------------------------------

// How a field of a packed record reads and writes as a JSON member: RecordField (records/record_decl.h).
// Records declared with NVR_RECORD give their list as record_fields<Record>(); the FIELD_* macros
// name fields of a hand-written struct.
#define FIELD_I32(KEY, TYPE, MEMBER) RecordField{KEY, FieldType::I32, offsetof(TYPE, MEMBER), 0}
#define FIELD_I64(KEY, TYPE, MEMBER) RecordField{KEY, FieldType::I64, offsetof(TYPE, MEMBER), 0}
#define FIELD_U8(KEY, TYPE, MEMBER) RecordField{KEY, FieldType::U8, offsetof(TYPE, MEMBER), 0}
#define FIELD_DOUBLE(KEY, TYPE, MEMBER) RecordField{KEY, FieldType::Double, offsetof(TYPE, MEMBER), 0}
#define FIELD_TEXT(KEY, TYPE, MEMBER) RecordField{KEY, FieldType::Text, offsetof(TYPE, MEMBER), sizeof(TYPE::MEMBER)}

// Adds every field to `object`, in the list's order.
void record_to_json(std::span<const RecordField> fields, const void *record, json_object *object);
// Stores the members present (and valid for their type) into the record; returns how many.
int record_from_json(std::span<const RecordField> fields, json_object *request, void *record);
const RecordField *find_field(std::span<const RecordField> fields, std::string_view key);

// The request members of a record that a request carries whole: one per field, typed as
// record_from_json reads the field (an I32 any int, a U8 0-255, a Text), none of them required,
// after the `extra` members the request takes besides. So the keys are written once, in the field
// list, and the row declares exactly what the handler stores.
namespace kit_detail {
MemberSpec no_member_for_this_field_type(); // not constexpr: a field of another type fails to compile
constexpr MemberSpec member_of(const RecordField &field)
{
    switch (field.type) {
    case FieldType::I32:
        return {field.key, MemberType::Int};
    case FieldType::U8:
        return {field.key, MemberType::Int, 0, UINT8_MAX};
    case FieldType::Text:
        return {field.key, MemberType::Text};
    default:
        return no_member_for_this_field_type();
    }
}
} // namespace kit_detail

template <size_t N, size_t M>
constexpr std::array<MemberSpec, M + N> record_members(const RecordField (&fields)[N], const MemberSpec (&extra)[M])
{
    std::array<MemberSpec, M + N> members{};
    for (size_t i = 0; i < M; ++i)
        members[i] = extra[i];
    for (size_t i = 0; i < N; ++i)
        members[M + i] = kit_detail::member_of(fields[i]);
    return members;
}
template <size_t N> constexpr std::array<MemberSpec, N> record_members(const RecordField (&fields)[N])
{
    std::array<MemberSpec, N> members{};
    for (size_t i = 0; i < N; ++i)
        members[i] = kit_detail::member_of(fields[i]);
    return members;
}

// Member lists (arrays of MemberSpec, or std::arrays made by join_members and record_members) as
// one, in order (say the target members every code of a family takes, then a code's own).
template <typename List> inline constexpr size_t member_list_size = std::tuple_size<List>::value;
template <size_t N> inline constexpr size_t member_list_size<MemberSpec[N]> = N;
template <typename... Lists>
constexpr std::array<MemberSpec, (member_list_size<Lists> + ...)> join_members(const Lists &...lists)
{
    std::array<MemberSpec, (member_list_size<Lists> + ...)> members{};
    size_t next = 0;
    auto append = [&](const auto &list) {
        for (const MemberSpec &member : list)
            members[next++] = member;
    };
    (append(lists), ...);
    return members;
}

// The request members of a declared record (NVR_RECORD): one per keyed field that requests take,
// in declaration order, with the field's range and whether it is required; after the `extra`
// members the request takes besides.
namespace kit_detail {
constexpr MemberSpec member_of_declared(const RecordField &field)
{
    const MemberType type = field.type == FieldType::Text     ? MemberType::Text
                            : field.type == FieldType::Double ? MemberType::Double
                                                              : MemberType::Int;
    return {field.key, type, field.member.min, field.member.max, field.member.required};
}
template <typename Record> constexpr size_t taken_count()
{
    size_t n = 0;
    for (const RecordField &field : record_layout<Record>::json_fields)
        n += field.member.taken;
    return n;
}
} // namespace kit_detail

template <typename Record, typename... Extra>
constexpr auto record_members(const Extra &...extra)
{
    constexpr size_t taken = kit_detail::taken_count<Record>();
    std::array<MemberSpec, taken> own{};
    size_t next = 0;
    for (const RecordField &field : record_layout<Record>::json_fields)
        if (field.member.taken)
            own[next++] = kit_detail::member_of_declared(field);
    if constexpr (sizeof...(Extra) == 0)
        return own;
    else
        return join_members(extra..., own);
}

// A member list with the members named in `keys` only (a code that takes part of a record).
template <size_t K, size_t N>
constexpr std::array<MemberSpec, K> only_members(const std::array<MemberSpec, N> &members, const char *const (&keys)[K])
{
    std::array<MemberSpec, K> out{};
    for (size_t k = 0; k < K; ++k)
        for (const MemberSpec &member : members)
            if (same_code_text(member.key, keys[k]))
                out[k] = member;
    return out;
}

// A member list with one member's range and requirement replaced (a code that takes a field
// within another range than the record's own, or requires it).
template <size_t N>
constexpr std::array<MemberSpec, N> override_member(std::array<MemberSpec, N> members, MemberSpec replacement)
{
    for (MemberSpec &member : members)
        if (same_code_text(member.key, replacement.key))
            member = replacement;
    return members;
}

// ---- stored records ------------------------------------------------------------------------------

// Read-change-write of one record of the main database in one transaction (vkdb_update).
template <typename T, typename Change>
int kit_update_record(const VkdbKind &kind, int id, Change &&change, const char *table = "")
{
    return vkdb_update<T>(VKDB_MAIN, kind, id, std::forward<Change>(change), table);
}

// ---- notices and the operation log ----------------------------------------------------------------

// Sends a notice without waiting.
template <typename T> void kit_notice(int request_id, const T &payload)
{
    cgi_send_notice(request_id, &payload, static_cast<int>(sizeof(T)));
}
inline void kit_notice(int request_id) { cgi_send_notice(request_id, nullptr, 0); }

// An operation log record (request 3485; with a channel mask, 3509). Sub types and parameters are
// named once: the shared ones in records/oplog_record.h, a module's own in its *_records.h.
struct OplogEntry {
    int64_t sub_type = 0;
    int parameter = 0;
    int channel = 0;
    int main_type = LOG_MAIN_OPERATION;
    int detail_code = 0;            // with `detail`: packed into the record's detail area
    const void *detail = nullptr;
    int detail_size = 0;
};
void kit_log(const OplogEntry &entry);
void kit_batch_log(const OplogEntry &entry, uint64_t channel_mask);

// ---- daemon exchange -------------------------------------------------------------------------------

// Sends the row's daemon request with `payload` and waits for the row's response; its builder
// writes the answer. Without an answer in time, writes the row's no-answer error. True when a
// builder answered.
bool kit_exchange(const void *payload = nullptr, int size = 0);
template <typename T> bool kit_exchange(const T &payload) { return kit_exchange(&payload, static_cast<int>(sizeof(T))); }
// The same with another request id than the row's (a code that sends one of two requests).
bool kit_exchange_request(int request_id, const void *payload, int size);
template <typename T> bool kit_exchange_request(int request_id, const T &payload)
{
    return kit_exchange_request(request_id, &payload, static_cast<int>(sizeof(T)));
}

// The daemon channel's callback of every kit exchange: the running row's response goes to the
// row's builder, other responses to the module's answer table; see ipc_deliver_answer.
int kit_ipc_callback(void *context, const uint32_t *header, const void *payload);
