// Storage module, settings family: the recycle (overwrite) mode, the per-channel storage quotas
// and the disk groups (group mode and group names). Quotas live in the daemon; groups live in the
// config database, where the daemon renames them on request 3436.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "storage.h"
#include "web_utils.h"

namespace {

constexpr int REQ_GROUP_MODE = 3442;
constexpr int REQ_GROUPS_CHANGED = 1307;

// One quota entry as /6208 answers it (the request of /6209 takes other members: see below).
constexpr auto k_quota_entry_fields = fields_in_order<QuotaEntry>(
    {"channel", "video_used", "video_quota", "picture_used", "picture_quota"});

} // namespace

// /6204: set the recycle mode (an absent or invalid member sends 0).
int on_set_recycle_mode(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    RecycleModeRecord mode{};
    record_from_json(record_fields<RecycleModeRecord>(), body.get(), &mode);
    kit_exchange(mode);
    return 0;
}

// "OK" only when the daemon took the mode: answering OK whatever its status would report a
// failure as success.
bool on_set_recycle_mode_cb(const DaemonAnswer &answer)
{
    JsonPtr result(json_object_new_object());
    json_put_text(result.get(), "status", payload_word(answer) == 0 ? "OK" : "ERROR");
    kit_answer_json(result.get());
    return true;
}

// /6205: read the recycle mode.
int on_get_recycle_mode(const char *)
{
    kit_exchange(int32_t{0});
    return 0;
}

bool on_get_recycle_mode_cb(const DaemonAnswer &answer)
{
    JsonPtr mode(json_object_new_object());
    record_to_json(record_fields<RecycleModeRecord>(), answer.payload, mode.get());
    kit_answer_json(mode.get());
    return true;
}

// /6208: read the quotas, with the groups and disks the page shows beside them.
int on_get_quota_info(const char *)
{
    kit_exchange();
    return 0;
}

bool on_get_quota_info_cb(const DaemonAnswer &answer)
{
    // The builder gets at least one whole record (a shorter answer comes padded); the count word
    // may promise more entries than the answer holds. Entries are read only as far as it goes.
    const int size = std::max(static_cast<int>(answer.length), static_cast<int>(sizeof(QuotaEntry)));
    const char *bytes = static_cast<const char *>(answer.payload);
    const int held = std::max(0, (size - static_cast<int>(offsetof(QuotaPayload, entries))) /
                                     static_cast<int>(sizeof(QuotaEntry)));
    const int entries = std::clamp(static_cast<int>(payload_word(answer, 1)), 0, std::min(held, STORAGE_MAX_QUOTAS));

    json_object *quotas = json_object_new_array();
    for (int i = 0; i < entries; ++i) {
        json_object *quota = json_object_new_object();
        record_to_json(k_quota_entry_fields,
                       bytes + offsetof(QuotaPayload, entries) + static_cast<size_t>(i) * sizeof(QuotaEntry), quota);
        json_object_array_add(quotas, quota);
    }

    std::array<DiskConfigRecord, STORAGE_MAX_DISKS> disks{};
    int disk_count = 0;
    read_disks(VKDB_MAIN, disks.data(), &disk_count);
    std::array<GroupRecord, STORAGE_MAX_GROUPS> groups{};
    int group_count = 0;
    read_groups(VKDB_MAIN, groups.data(), &group_count);

    json_object *group_names = json_object_new_array();
    for (const GroupRecord &group : groups)
        json_object_array_add(group_names, json_object_new_string(std::string(field_text(group.name)).c_str()));
    json_object *disk_groups = json_object_new_array();
    for (const DiskConfigRecord &disk : disks)
        json_object_array_add(disk_groups, json_object_new_int(disk.enable == 0 ? 0 : disk.group + 1));

    JsonPtr result(json_object_new_object());
    json_put_int(result.get(), "enable", payload_word(answer, 0));
    json_object_object_add(result.get(), "quota_array", quotas);
    json_object_object_add(result.get(), "channel", group_names);
    json_object_object_add(result.get(), "disk", disk_groups);
    json_put_int(result.get(), "max_chan", get_param_int(VKDB_MAIN, "max_cameras", 32));
    json_put_int(result.get(), "group_enable", get_param_int(VKDB_MAIN, "group_mode", 0));
    kit_answer_json(result.get());
    return true;
}

namespace {

// /6209 input ("enable" is required by the row): the entries of "quota_array" (at most 64). An
// entry without a channel that fits the payload's one channel byte is left out: cut to a byte,
// channel 300 would set the quota of channel 44, and a missing channel would set that of
// channel 0. The "used" figures are the daemon's: a request never sets them.
void read_quota_info(const JsonRequest &body, QuotaPayload *quotas)
{
    quotas->enable = body.int_of("enable");
    json_object *array = body.array("quota_array");
    const int elements = json_array_count(array);
    quotas->count = 0;
    for (int i = 0; i < elements && quotas->count < STORAGE_MAX_QUOTAS; ++i) {
        json_object *element = json_object_array_get_idx(array, static_cast<size_t>(i));
        int channel = 0;
        if (!json_member_int(element, "channel", &channel, 0, UINT8_MAX))
            continue;
        QuotaEntry &entry = quotas->entries[quotas->count++];
        entry.channel = static_cast<uint8_t>(channel);
        entry.video_quota = json_member_int_or(element, "video_quota", 0);
        entry.picture_quota = json_member_int_or(element, "picture_quota", 0);
    }
}

} // namespace

// /6209: set the quotas.
int on_set_quota_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    QuotaPayload quotas{};
    read_quota_info(body, &quotas);
    kit_exchange(quotas);
    return 0;
}

// /6210: group mode and group names.
int on_set_group_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int32_t mode = body.int_or("group_enable", 0);
    if (mode == 0) {
        set_param_int(VKDB_MAIN, "group_mode", 0);
        kit_notice(REQ_GROUP_MODE, mode);
        kit_answer_ok();
        return 0;
    }
    // An active mode is kept. The test and the store are one transaction, so that of two pages
    // enabling groups at once only the first sets the mode (and only it tells the daemon).
    bool switched = false;
    if (vkdb_atomic(VKDB_MAIN, [&] {
            switched = false;
            if (get_param_int(VKDB_MAIN, "group_mode", 0) != 0)
                return true;
            switched = set_param_int(VKDB_MAIN, "group_mode", mode) == 0;
            return switched;
        }) == 0 &&
        switched)
        kit_notice(REQ_GROUP_MODE, mode);
    std::array<GroupRecord, STORAGE_MAX_GROUPS> groups{};
    int group_count = 0;
    read_groups(VKDB_MAIN, groups.data(), &group_count);
    // One rename per given name (at most 16), in the order the groups were read; the daemon
    // stores it. Names beyond the stored groups are not sent: an empty place would carry group
    // id 0 and rename that group. An element that is not a text renames nothing rather than
    // wiping the group's name.
    json_object *names = body.array("channel");
    int renames = std::min({json_array_count(names), STORAGE_MAX_GROUPS, std::max(group_count, 0)});
    for (int i = 0; i < renames; ++i) {
        std::string_view name;
        if (json_value_text(json_object_array_get_idx(names, static_cast<size_t>(i)), &name) != JsonMember::Valid)
            continue;
        GroupRecord rename{};
        rename.id = groups[i].id;
        copy_text(rename.name, name);
        std::memcpy(rename.second, groups[i].second, sizeof(rename.second));
        kit_notice(REQ_GROUP_RENAME, rename);
    }
    kit_notice(REQ_GROUPS_CHANGED);
    kit_answer_ok();
    return 0;
}
