// Storage module, disk family: the disk list (the daemon's disks merged with the network disks
// of the config database), a disk's group and property, formatting and its progress, SMART
// self-evaluation and the removal of any kind of disk.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/lib/url_coding.h"
#include "storage.h"
#include "web_utils.h"

namespace {

// Set by the format answer builder when the daemon reports success; read by the format handler
// for its log entry.
std::atomic<int> g_format_done{0};

constexpr int STATE_CONFIGURED = 2;  // state of a configured disk the daemon did not report
constexpr int REQ_RAID_REMOVE = 3421;
constexpr int REQ_NET_DISKS_DELETE = 3508;

// Network-disk texts of a config record into a disk-list slot (each text cut as the list answers
// it: 63 characters, credentials 32).
void copy_config_texts(DaemonDiskRecord &slot, const DiskConfigRecord &config)
{
    copy_text(slot.vendor, field_text(config.vendor));
    copy_text(slot.address, field_text(config.address));
    std::memset(slot.directory, 0, sizeof(slot.directory));
    copy_text(slot.directory, 64, field_text(config.directory));
    copy_text(slot.user_name, field_text(config.user_name));
    copy_text(slot.password, field_text(config.password));
}

// Merges the configured network disks into the daemon's slots.
void merge_config_disks(std::array<DaemonDiskRecord, STORAGE_MAX_DISKS> &slots)
{
    std::array<DiskConfigRecord, STORAGE_MAX_DISKS> configs{};
    int count = 0;
    read_disks(VKDB_MAIN, configs.data(), &count);
    count = std::clamp(count, 0, STORAGE_MAX_DISKS);
    for (int i = 0; i < count; ++i) {
        const DiskConfigRecord &config = configs[i];
        if (config.enable != 1 || config.port < 1 || config.port > STORAGE_MAX_DISKS)
            continue;
        DaemonDiskRecord &slot = slots[config.port - 1];
        if (slot.port == 0) {
            slot = DaemonDiskRecord{};
            slot.port = config.port;
            slot.disk_type = config.disk_type;
            slot.property = config.property;
            slot.group = config.group;
            slot.state = STATE_CONFIGURED;
            copy_config_texts(slot, config);
        } else if (is_network_disk_type(slot.disk_type)) {
            copy_config_texts(slot, config);
        }
    }
}

// Bit n for each RAID member port n; the daemon's count is not trusted beyond the 16 member words
// and only ports 1-31 have a bit.
int32_t raid_member_mask(const DaemonDiskRecord &slot)
{
    int members = std::clamp(slot.raid_member_count, 0, STORAGE_MAX_RAID_MEMBERS);
    uint32_t mask = 0;
    for (int i = 0; i < members; ++i) {
        int port = slot.raid_members[i];
        if (port >= 1 && port <= 31)
            mask |= 1u << port;
    }
    return static_cast<int32_t>(mask);
}

std::string url_encoded(std::string_view text)
{
    char encoded[128];
    std::string plain(text);
    get_url_encode(plain.c_str(), encoded, sizeof(encoded));
    return encoded;
}

int32_t mebibytes(uint64_t bytes) { return static_cast<int32_t>(bytes >> 20); }

json_object *disk_object(const DaemonDiskRecord &slot)
{
    json_object *disk = json_object_new_object();
    json_put_int(disk, "portId", slot.port);
    json_put_text(disk, "vendorName", field_text(slot.vendor));
    json_put_text(disk, "address", field_text(slot.address));
    json_put_text(disk, "directory", field_text(slot.directory, 64));
    json_put_int(disk, "totalSize", mebibytes(slot.total_size));
    json_put_int(disk, "usedSize", mebibytes(slot.used_size));
    json_put_int(disk, "freeSize", mebibytes(slot.free_size));
    json_put_int(disk, "hddType", slot.disk_type);
    json_put_int(disk, "state", slot.state);
    json_put_int(disk, "group", slot.group);
    json_put_int(disk, "property", slot.property);
    json_put_int(disk, "bUsable", slot.usable);
    json_put_int(disk, "raid_id", slot.port);
    json_put_int(disk, "raid_level", slot.raid_level);
    json_put_int(disk, "raid_state", slot.raid_state);
    json_put_int(disk, "raid_progress", slot.raid_progress);
    json_put_int(disk, "raid_sata_cnt", slot.raid_member_count);
    json_put_int(disk, "raid_task", slot.raid_progress);
    json_put_text(disk, "userName", url_encoded(field_text(slot.user_name)));
    json_put_text(disk, "password", url_encoded(field_text(slot.password)));
    json_put_int(disk, "raid_sata_port", raid_member_mask(slot));
    return disk;
}

} // namespace

// /6100: the disk list.
int on_get_disk_info(const char *)
{
    kit_exchange();
    return 0;
}

bool on_get_storage_info_cb(const DaemonAnswer &answer)
{
    std::array<DaemonDiskRecord, STORAGE_MAX_DISKS> slots{};
    const char *records = static_cast<const char *>(answer.payload);
    for (int i = 0; i < answer.count; ++i) {
        DaemonDiskRecord record;
        std::memcpy(&record, records + static_cast<size_t>(i) * sizeof(record), sizeof(record));
        if (record.port >= 1 && record.port <= STORAGE_MAX_DISKS)
            slots[record.port - 1] = record;
    }
    merge_config_disks(slots);

    json_object *disks = json_object_new_array();
    for (const DaemonDiskRecord &slot : slots)
        if (slot.port != 0)
            json_object_array_add(disks, disk_object(slot));
    bool nothing = answer.count == 0 && json_object_array_length(disks) == 0;

    JsonPtr list(json_object_new_object());
    json_put_text(list.get(), "resultString", nothing ? "NO" : "OK");
    json_put_int(list.get(), "esataType", get_param_int(VKDB_MAIN, "esata_type", 0));
    json_object_object_add(list.get(), "HDD", disks);
    json_put_int(list.get(), "maxDiskNum", STORAGE_MAX_DISKS);
    kit_answer_json(list.get());
    return true;
}

// /6101: a disk's property and group (the row checks "portId" 0-35 and "property" 0 or 1).
int on_set_disk_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int port = body.int_of("portId");
    const int property = body.int_of("property");
    // Only property and group change: the network-disk page and the daemon keep the rest of the
    // record, and one of them may be writing it at this very moment. A port without a record
    // yet gets its own row. Without "group" the stored group stays.
    int group = 0;
    if (kit_update_record<DiskConfigRecord>(k_disk_kind, port, [&](DiskConfigRecord &disk) {
            disk.property = property;
            body.get("group", &disk.group);
            group = disk.group;
            return true;
        }) != 0)
        return 0;  // not stored: no "OK", and nothing for the daemon to reload
    kit_notice(3435, DiskSettingsPayload{port, property, group, 0});
    kit_log({.sub_type = LOG_SUB_SETTINGS, .parameter = LOG_PARAM_DISK_SETTINGS, .channel = port});
    kit_answer_ok();
    return 0;
}

// /6102: format the disk on the port in the request text.
int on_set_disk_format(const char *request)
{
    const int32_t port = request_atoi(request);
    if (port < 0 || port > STORAGE_MAX_DISKS) {
        kit_refuse();
        return 0;
    }
    g_format_done = 0;
    kit_exchange(port);
    FormatLogDetail detail{};
    detail.port = port;
    detail.result = g_format_done ? 1 : -1;
    kit_log({.sub_type = LOG_SUB_DISK_FORMAT, .parameter = LOG_PARAM_GENERAL, .channel = port,
             .detail_code = LOG_DETAIL_FORMAT, .detail = &detail, .detail_size = sizeof(detail)});
    return 0;
}

// Also the builder of the finished-format response. An unknown status answers nothing, yet it is
// the daemon's answer all the same: it ends the wait without the error answer.
bool on_set_disk_format_cb(const DaemonAnswer &answer)
{
    switch (payload_word(answer)) {
    case 0:
        g_format_done = 1;
        kit_answer_ok();
        break;
    case 1:
        kit_answer_text("USING");
        break;
    case -1:
        kit_answer_text("ERROR FORMAT");
        break;
    case -3:
        kit_answer_text("NAS LOW CAP");
        break;
    default:
        break;
    }
    return true;
}

// /6103: format progress of a port 0-16 (the page polls the disk list for the figures).
int on_get_format_progress(const char *request)
{
    const int port = request_atoi(request);
    if (port >= 0 && port <= 16)
        kit_answer_ok();
    else
        kit_refuse();
    return 0;
}

// /6206: SMART self-evaluation of the last port listed within "num" (0 when none is listed).
// An element that is not a port number is not taken: the daemon is asked about a disk the
// request named, never about port 0 in its place.
int on_get_smart_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    json_object *ports = body.array("port");
    const int taken = std::min(body.int_or("num", 0), json_array_count(ports));
    int32_t port = 0;
    for (int i = 0; i < taken; ++i)
        json_array_int(ports, i, &port);
    kit_exchange(port);
    return 0;
}

// "PASSED" is looked for only inside the evaluation field, which may fill its 28 bytes without
// a NUL: a search running on past it would read the next record or beyond the payload.
bool on_get_smart_info_cb(const DaemonAnswer &answer)
{
    SmartResultRecord result;
    std::memcpy(&result, answer.payload, sizeof(result));
    const bool passed = field_text(result.evaluation).find("PASSED") != std::string_view::npos;
    JsonPtr evaluation(json_object_new_object());
    json_put_int(evaluation.get(), "selfEvaluation", passed ? 1 : 0);
    kit_answer_json(evaluation.get());
    return true;
}

// /6207: remove a RAID array, a network disk or a local disk (the row's own request); absent
// members read as 0, so the default is local disk 0.
int on_set_disk_remove(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int32_t port = body.int_of("port");
    const int type = body.int_of("hddType");
    if (type == DISK_TYPE_RAID) {
        RaidPayload raid{};
        raid.id = port;
        kit_exchange_request(REQ_RAID_REMOVE, raid);
    } else if (is_network_disk_type(type)) {
        DiskListPayload list{};
        list.count = 1;
        list.ports[0] = port;
        kit_exchange_request(REQ_NET_DISKS_DELETE, list);
        return 0;
    } else {
        kit_exchange(port);
        // The whole record starts again (one write): nothing of the removed disk is kept.
        DiskConfigRecord fresh{};
        fresh.port = port;
        fresh.property = 1;
        write_disk(VKDB_MAIN, &fresh);
    }
    kit_log({.sub_type = LOG_SUB_DISK_REMOVE, .parameter = LOG_PARAM_GENERAL, .channel = port});
    return 0;
}
