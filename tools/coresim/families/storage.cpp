// Storage family of the simulated core daemon: answers every request of the storage pages from
// its disks (StorageState: local disks on ports 1-4, a RAID 1 array 10 over ports 3 and 4, the
// eSATA disk on port 17, quotas and the recycle mode), its network disks and the model's long
// tasks.
//
// Network disks come and go with the add and delete requests: the pages store their config disk
// records first, and the model mounts what it finds there (and, like the recorder, removes the
// records again when a share is deleted). A format, a RAID rebuild and the eSATA backup are long
// tasks on the model's clock; their progress is what the clock says when a page asks.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "bounded_text.h"
#include "coresim.h"
#include "dump_json.h"
#include "storage/storage_records.h"

namespace {

// start_format returns BUSY while a format runs. on_format passes BUSY through, but
// on_esata_format turns it into FAILED.
constexpr int32_t OK = 0;
constexpr int32_t FAILED = -1;
constexpr int32_t BUSY = 1;

constexpr int ESATA_PORT = 17; // the eSATA disk, also the export disk
constexpr int DISK_TYPE_SATA = 0;
constexpr int DISK_TYPE_ESATA = 2;
constexpr int32_t DISK_STATE_NORMAL = 1;
// 1073741824 bytes.
constexpr uint64_t GiB = 1ull << 30;

// Simulated seconds a long task takes.
constexpr int FORMAT_SECONDS_PER_TB = 30;
// For example, a 1000204886016-byte array takes ceil(120.02) = 121 simulated seconds to rebuild,
// and formatting a disk of that size takes ceil(30.006) = 31 seconds.
constexpr int REBUILD_SECONDS_PER_TB = 120;
// A backup lasts the same time whatever the disk holds.
constexpr int BACKUP_SECONDS = 80;

// Local disks, the eSATA disk and RAID arrays, by port (arrays by their id); network disks
// mounted from the configured shares, by port.
struct StorageState {
    // Keyed by port, with arrays under their id (10 to 15). The map's order gives the disk list
    // and the dump in ascending port order.
    std::map<int, DaemonDiskRecord> disks;
    RecycleModeRecord recycle{1, 0};
    QuotaPayload quotas{};
    // A port that disks already holds is never mounted here, because mount_network_disk refuses
    // it.
    std::map<int, DaemonDiskRecord> shares;
};

StorageState &storage_of(RecorderModel &model) { return model_part<StorageState>(model); }

// A disk record as the daemon reports a healthy disk of that size.
DaemonDiskRecord make_disk(int port, const char *vendor, uint64_t total, uint64_t used, int type = DISK_TYPE_SATA)
{
    DaemonDiskRecord disk{};
    disk.port = port;
    copy_text(disk.vendor, vendor);
    disk.state = DISK_STATE_NORMAL;
    disk.usable = 1;
    disk.total_size = total;
    // used is clamped to total, so free_size cannot wrap. For example, total 3 with used 5 gives
    // used 3 and free 0.
    disk.used_size = std::min(used, total);
    disk.free_size = total - disk.used_size;
    disk.disk_type = type;
    disk.property = 1;
    return disk;
}

// Mounts (or remounts) the network disk configured on `port`; false when none is configured or
// the port is one of the recorder's own disks.
bool mount_network_disk(StorageState &storage, int port)
{
    DiskConfigRecord config{};
    // Checked before the database read, so the recorder's own ports never become shares even if a
    // record exists for them.
    if (storage.disks.count(port) != 0) // a port the recorder's own disks use
        return false;
    // Returns false when the read fails, the record is disabled, or the type is not a network
    // disk. Any share already mounted on that port stays in that case.
    if (read_disk(VKDB_MAIN, &config, port) != 0 || config.enable != 1 || !is_network_disk_type(config.disk_type))
        return false;
    // Every share reports the same 8000 GiB size with 350 GiB used, whatever the server holds.
    DaemonDiskRecord disk = make_disk(port, "", 8000 * GiB, 350 * GiB, config.disk_type);
    copy_text(disk.vendor, field_text(config.vendor));
    copy_text(disk.address, field_text(config.address));
    copy_text(disk.directory, field_text(config.directory));
    copy_text(disk.user_name, field_text(config.user_name));
    copy_text(disk.password, field_text(config.password));
    disk.group = config.group;
    disk.property = config.property;
    // Assignment replaces an earlier mount of the port, so an edit remounts with the new record.
    storage.shares[port] = disk;
    return true;
}

void seed_storage(StorageState &storage, RecorderModel &)
{
    auto add = [&](const DaemonDiskRecord &disk) { storage.disks[disk.port] = disk; };
    add(make_disk(1, "ST2000VX008-2E3164", 2000398934016ull, 612 * GiB));
    add(make_disk(2, "WDC WD40PURZ-85TTDY0", 4000787030016ull, 1200 * GiB));
    add(make_disk(3, "ST1000VX005-2EZ102", 1000204886016ull, 0));
    add(make_disk(4, "ST1000VX005-2EZ102", 1000204886016ull, 0));
    add(make_disk(ESATA_PORT, "TOSHIBA MQ04ABF100", 1000204886016ull, 40 * GiB, DISK_TYPE_ESATA));

    // The array is sized as one of its 1 TB members.
    DaemonDiskRecord raid = make_disk(10, "RAID1", 1000204886016ull, 80 * GiB, DISK_TYPE_RAID);
    raid.raid_level = 1;
    raid.raid_state = DISK_STATE_NORMAL;
    raid.raid_progress = 100;
    raid.raid_member_count = 2;
    raid.raid_members[0] = 3;
    raid.raid_members[1] = 4;
    add(raid);

    // Seeds entries for channels 0 to 3, with video used 10, 20, 30 and 40 and picture used 0 to
    // 3. The quota values themselves stay 0.
    storage.quotas.count = 4;
    for (int channel = 0; channel < storage.quotas.count; ++channel) {
        QuotaEntry &entry = storage.quotas.entries[channel];
        entry.channel = static_cast<uint8_t>(channel);
        entry.video_used = 10 * (channel + 1);
        entry.picture_used = channel;
    }

    std::vector<DiskConfigRecord> configs(STORAGE_MAX_DISKS);
    int count = 0;
    // On a failed read the local disks are already seeded and no shares are mounted.
    if (read_disks(VKDB_MAIN, configs.data(), &count) != 0)
        return;
    // count is clamped to the vector's size. Ports outside 1..STORAGE_MAX_DISKS are skipped, and
    // ports 1 to 4 are refused by mount_network_disk.
    for (int i = 0; i < std::clamp(count, 0, STORAGE_MAX_DISKS); ++i)
        if (configs[i].port >= 1 && configs[i].port <= STORAGE_MAX_DISKS)
            mount_network_disk(storage, configs[i].port);
}

// Whole MiB, truncated. For example, 612 GiB gives 626688.
int64_t mib(uint64_t bytes) { return static_cast<int64_t>(bytes >> 20); }

json_object *disk_json(const DaemonDiskRecord &d)
{
    using namespace dump;
    json_object *o = object({{"port", num(d.port)}, {"vendor", text(field_text(d.vendor))}, {"type", num(d.disk_type)},
                             {"state", num(d.state)}, {"totalMiB", num(mib(d.total_size))}, {"usedMiB", num(mib(d.used_size))},
                             {"freeMiB", num(mib(d.free_size))}, {"group", num(d.group)}, {"property", num(d.property)}});
    if (d.disk_type == DISK_TYPE_RAID) {
        // The member count is clamped so the span stays inside raid_members.
        const int members = std::clamp(d.raid_member_count, 0, STORAGE_MAX_RAID_MEMBERS);
        json_object_object_add(o, "raid", object({{"level", num(d.raid_level)}, {"state", num(d.raid_state)},
                                                  {"progress", num(d.raid_progress)},
                                                  {"members", array(std::span(d.raid_members, members),
                                                                    [](int32_t port) { return num(port); })}}));
    }
    if (is_network_disk_type(d.disk_type)) {
        // NFS is named only for DISK_TYPE_NFS; every other network type shows as SMB/CIFS. The
        // password held in the record is not dumped.
        json_object_object_add(o, "protocol", text(d.disk_type == DISK_TYPE_NFS ? "NFS" : "SMB/CIFS"));
        json_object_object_add(o, "address", text(field_text(d.address)));
        json_object_object_add(o, "directory", text(field_text(d.directory)));
        json_object_object_add(o, "userName", text(field_text(d.user_name)));
    }
    return o;
}

json_object *disks_json(const std::map<int, DaemonDiskRecord> &disks)
{
    return dump::array(disks, [](const auto &entry) { return disk_json(entry.second); });
}

void dump_storage(const StorageState &storage, const RecorderModel &, json_object *root)
{
    using namespace dump;
    // The count is clamped so the span stays inside entries.
    const auto quotas = std::span(storage.quotas.entries, std::clamp(storage.quotas.count, 0, STORAGE_MAX_QUOTAS));
    json_object_object_add(root, "storage", object({
        {"disks", disks_json(storage.disks)},
        {"recycle", object({{"mode", num(storage.recycle.mode)}, {"esata", num(storage.recycle.esata)}})},
        {"quotas", object({{"enable", num(storage.quotas.enable)},
                           {"entries", array(quotas, [](const QuotaEntry &q) {
                                return object({{"channel", num(q.channel)}, {"videoQuota", num(q.video_quota)},
                                               {"pictureQuota", num(q.picture_quota)}, {"videoUsed", num(q.video_used)},
                                               {"pictureUsed", num(q.picture_used)}});
                            })}})},
    }));
    // Shares go under their own "nas" key, apart from the recorder's disks.
    json_object_object_add(root, "nas", disks_json(storage.shares));
}

CORESIM_MODEL_PART(StorageState, seed_storage, dump_storage);

int seconds_for(uint64_t bytes, int per_tb)
{
    constexpr uint64_t TB = 1000000000000ull;
    // Ceiling division, at least 1 second. A tiny disk still takes 1 second.
    return static_cast<int>(std::max<uint64_t>(1, (bytes * static_cast<uint64_t>(per_tb) + TB - 1) / TB));
}

// Looks only at the recorder's own disks and arrays, never at shares.
DaemonDiskRecord *find_disk(RecorderModel &model, int port)
{
    std::map<int, DaemonDiskRecord> &disks = storage_of(model).disks;
    auto it = disks.find(port);
    return it != disks.end() ? &it->second : nullptr;
}

bool is_local(const DaemonDiskRecord *disk)
{
    // True for SATA and eSATA disks, or any other type that is neither an array nor a network
    // disk. False for null.
    return disk != nullptr && disk->disk_type != DISK_TYPE_RAID && !is_network_disk_type(disk->disk_type);
}

void reply_status(CoreRequest &request, int32_t status) { request.answer_record(status); }

// The ports of a disk-list payload (3507, 3508), count kept within the payload.
DiskListPayload disk_list(const CoreRequest &request)
{
    DiskListPayload list = request.arg<DiskListPayload>();
    // The count is clamped so loops over ports stay inside the payload.
    list.count = std::clamp(list.count, 0, STORAGE_MAX_LIST_PORTS);
    return list;
}

void append(std::string &records, const DaemonDiskRecord &disk)
{
    // The answer is the raw bytes of consecutive DaemonDiskRecord structures.
    records.append(reinterpret_cast<const char *>(&disk), sizeof(disk));
}

// Local disks and arrays (an array's progress is its rebuild's), then the network disks, by port.
void on_disk_list(RecorderModel &model, CoreRequest &request)
{
    const int64_t now = model.clock.now();
    std::string records;
    const StorageState &storage = storage_of(model);
    for (const auto &[port, stored] : storage.disks) {
        DaemonDiskRecord disk = stored;
        // A port with a rebuild task reports that task's percent in place of its stored
        // raid_progress. This includes new arrays, whose creation starts a rebuild.
        if (const LongTask *rebuild = model.tasks.latest(TaskKind::Rebuild, port))
            disk.raid_progress = rebuild->percent(now);
        append(records, disk);
    }
    for (const auto &[port, share] : storage.shares)
        if (!storage.disks.count(port))
            append(records, share);
    // With no disks and no shares, the answer is empty.
    request.answer(records.data(), records.size());
}

void on_disk_settings(RecorderModel &model, CoreRequest &request)
{
    const auto settings = request.arg<DiskSettingsPayload>();
    // The recorder's own disks are searched first, then shares. An unknown port is ignored, and
    // nothing answers this request.
    DaemonDiskRecord *disk = find_disk(model, settings.port);
    if (disk == nullptr) {
        std::map<int, DaemonDiskRecord> &shares = storage_of(model).shares;
        auto share = shares.find(settings.port);
        disk = share != shares.end() ? &share->second : nullptr;
    }
    if (disk == nullptr)
        return;
    disk->property = settings.property;
    disk->group = settings.group;
}

bool format_running(RecorderModel &model)
{
    // Only the latest format task counts. An older one still running is not seen.
    const LongTask *format = model.tasks.latest(TaskKind::Format);
    return format != nullptr && format->running(model.clock.now());
}

// Formatting empties the disk at once; the task shows its progress on the format page.
int32_t start_format(RecorderModel &model, DaemonDiskRecord &disk)
{
    // The check covers any running format, on any port.
    if (format_running(model))
        return BUSY;
    // The disk is emptied before the task ends, so the disk list shows it empty at once while the
    // format page shows progress.
    disk.used_size = 0;
    disk.free_size = disk.total_size;
    model.tasks.start(TaskKind::Format, disk.port, model.clock.now(), seconds_for(disk.total_size, FORMAT_SECONDS_PER_TB));
    return OK;
}

void on_format(RecorderModel &model, CoreRequest &request)
{
    DaemonDiskRecord *disk = find_disk(model, request.arg<int32_t>());
    // Arrays, shares and unknown ports answer FAILED.
    reply_status(request, is_local(disk) ? start_format(model, *disk) : FAILED);
}

void on_esata_format(RecorderModel &model, CoreRequest &request)
{
    DaemonDiskRecord *disk = find_disk(model, request.arg<int32_t>());
    const bool esata = disk != nullptr && disk->disk_type == DISK_TYPE_ESATA;
    // Only the eSATA disk is accepted, and BUSY from start_format becomes FAILED.
    reply_status(request, esata && start_format(model, *disk) == OK ? OK : FAILED);
}

void on_format_info(RecorderModel &model, CoreRequest &request)
{
    FormatInfoRecord info{};
    if (const LongTask *format = model.tasks.latest(TaskKind::Format)) {
        const int64_t now = model.clock.now();
        // percent and port are narrowed to uint8_t. type is 0 when the formatted disk has since
        // been removed.
        info.status = format->running(now) ? 1 : 0;
        info.percent = static_cast<uint8_t>(format->percent(now));
        info.port = static_cast<uint8_t>(format->target);
        const DaemonDiskRecord *disk = find_disk(model, format->target);
        info.type = disk != nullptr ? disk->disk_type : 0;
    } else {
        // With no format ever started, the answer is idle at 100 percent.
        info.percent = 100;
    }
    request.answer_record(info);
}

void on_smart(RecorderModel &model, CoreRequest &request)
{
    const int port = request.arg<int32_t>();
    SmartResultRecord result{};
    result.port = port;
    const bool local = is_local(find_disk(model, port));
    // A full field without its NUL, as the daemon may send it.
    std::memset(result.evaluation, ' ', sizeof(result.evaluation));
    const std::string text = local ? "SMART overall: PASSED" : "SMART overall: UNKNOWN";
    // The 21- or 22-character text overwrites the start of the spaces. No NUL is written.
    std::memcpy(result.evaluation, text.data(), text.size());
    request.answer_record(result);
}

void on_raid_create(RecorderModel &model, CoreRequest &request)
{
    const auto raid = request.arg<RaidPayload>();
    // The id must be 10 to 15 and free, with at least one member. The level is taken as given.
    if (raid.id < 10 || raid.id > 15 || find_disk(model, raid.id) != nullptr || raid.member_count < 1) {
        reply_status(request, FAILED);
        return;
    }
    // Every array gets the same 1 TB size, whatever its members. The vendor text is "RAID" plus
    // the level, so level 5 gives "RAID5".
    DaemonDiskRecord array = make_disk(raid.id, "", 1000204886016ull, 0, DISK_TYPE_RAID);
    copy_text(array.vendor, "RAID" + std::to_string(raid.level));
    array.raid_level = raid.level;
    array.raid_state = DISK_STATE_NORMAL;
    // Members beyond STORAGE_MAX_RAID_MEMBERS are dropped.
    const int members = std::min(raid.member_count, STORAGE_MAX_RAID_MEMBERS);
    array.raid_member_count = members;
    std::copy(raid.members, raid.members + members, array.raid_members);
    storage_of(model).disks[raid.id] = array;
    // A new array builds itself like a rebuilt one.
    model.tasks.start(TaskKind::Rebuild, raid.id, model.clock.now(), seconds_for(array.total_size, REBUILD_SECONDS_PER_TB));
    reply_status(request, OK);
}

void on_raid_remove(RecorderModel &model, CoreRequest &request)
{
    const int id = request.arg<int32_t>();
    const DaemonDiskRecord *array = find_disk(model, id);
    // Only an array can be removed here. Its member disks and any rebuild task stay.
    const bool found = array != nullptr && array->disk_type == DISK_TYPE_RAID;
    if (found)
        storage_of(model).disks.erase(id);
    reply_status(request, found ? OK : FAILED);
}

void on_hot_spare(RecorderModel &model, CoreRequest &request)
{
    // The same check answers both setting and clearing a spare: any port among the recorder's
    // disks succeeds, arrays included.
    reply_status(request, find_disk(model, request.arg<int32_t>()) != nullptr ? OK : FAILED);
}

void on_raid_rebuild(RecorderModel &model, CoreRequest &request)
{
    const auto rebuild = request.arg<RaidRebuildPayload>();
    const DaemonDiskRecord *array = find_disk(model, rebuild.raid_port);
    // Needs an existing array and a local disk on disk_port. The disk is not added to the array's
    // members.
    if (array == nullptr || array->disk_type != DISK_TYPE_RAID || !is_local(find_disk(model, rebuild.disk_port))) {
        reply_status(request, FAILED);
        return;
    }
    // A new rebuild on the same array takes over, since the disk list reads the latest one.
    model.tasks.start(TaskKind::Rebuild, rebuild.raid_port, model.clock.now(),
                      seconds_for(array->total_size, REBUILD_SECONDS_PER_TB));
    reply_status(request, OK);
}

void on_local_disk_remove(RecorderModel &model, CoreRequest &request)
{
    // Erases whatever the port holds among the recorder's disks, arrays and the eSATA disk
    // included.
    reply_status(request, storage_of(model).disks.erase(request.arg<int32_t>()) != 0 ? OK : FAILED);
}

void on_network_disks_add(RecorderModel &model, CoreRequest &request)
{
    const DiskListPayload list = disk_list(request);
    int32_t status = OK;
    // Every listed port is tried. One failure makes the answer FAILED, but the ports that did
    // mount stay mounted.
    for (int i = 0; i < list.count; ++i)
        if (!mount_network_disk(storage_of(model), list.ports[i]))
            status = FAILED;
    reply_status(request, status);
}

void on_network_disks_delete(RecorderModel &model, CoreRequest &request)
{
    const DiskListPayload list = disk_list(request);
    for (int i = 0; i < list.count; ++i) {
        storage_of(model).shares.erase(list.ports[i]);
        DiskConfigRecord config{};
        // The config record is deleted only when it still describes a network disk, so a local
        // disk's record survives.
        if (read_disk(VKDB_MAIN, &config, list.ports[i]) == 0 && is_network_disk_type(config.disk_type))
            vkdb_delete(VKDB_MAIN, k_disk_kind, list.ports[i]);
    }
    // The answer is always OK, even for ports that held no share.
    reply_status(request, OK);
}

void on_network_disk_edit(RecorderModel &model, CoreRequest &request)
{
    reply_status(request, mount_network_disk(storage_of(model), request.arg<int32_t>()) ? OK : FAILED);
}

void on_share_search(RecorderModel &, CoreRequest &request)
{
    const auto search = request.arg<ShareSearchPayload>();
    ShareListRecord shares{};
    // Any non-empty server name returns the same three paths. An empty name returns count 0.
    if (!field_text(search.server).empty())
        for (const char *path : {"/export/nvr", "/srv/recordings", "/volume1/backup"})
            copy_text(shares.paths[shares.count++], path);
    request.answer_record(shares);
}

void on_recycle_set(RecorderModel &model, CoreRequest &request)
{
    // The record is stored whole, without checks.
    storage_of(model).recycle = request.arg<RecycleModeRecord>();
    reply_status(request, OK);
}

void on_recycle_get(RecorderModel &model, CoreRequest &request) { request.answer_record(storage_of(model).recycle); }

void on_quota_get(RecorderModel &model, CoreRequest &request) { request.answer_record(storage_of(model).quotas); }

void on_quota_set(RecorderModel &model, CoreRequest &request)
{
    auto quotas = request.arg<QuotaPayload>();
    quotas.count = std::clamp(quotas.count, 0, STORAGE_MAX_QUOTAS);
    // The daemon keeps its own figures of what is used.
    QuotaPayload &kept = storage_of(model).quotas;
    // For each channel that the stored list already has, its used figures are carried over. A new
    // channel keeps the used figures sent with it. Channels missing from the new list are dropped.
    for (int i = 0; i < quotas.count; ++i)
        for (int k = 0; k < kept.count; ++k)
            if (kept.entries[k].channel == quotas.entries[i].channel) {
                quotas.entries[i].video_used = kept.entries[k].video_used;
                quotas.entries[i].picture_used = kept.entries[k].picture_used;
            }
    kept = quotas;
    reply_status(request, OK);
}

// The daemon renames a group in the config database.
void on_group_rename(RecorderModel &, CoreRequest &request)
{
    const auto rename = request.arg<GroupRecord>();
    GroupRecord group{};
    // An unknown group id changes nothing, and nothing answers this request.
    if (read_group(VKDB_MAIN, &group, rename.id) != 0)
        return;
    // The old name is zeroed so no tail of it remains past the new text.
    std::memset(group.name, 0, sizeof(group.name));
    copy_text(group.name, field_text(rename.name));
    write_group(VKDB_MAIN, &group);
}

std::string time_text(int64_t seconds)
{
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&when, &local);
    char text[64];
    // Local time in the form YYYY-MM-DD hh:mm:ss.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

LongTask *running_backup(RecorderModel &model)
{
    // Only the latest backup task is considered.
    LongTask *backup = model.tasks.latest(TaskKind::Backup);
    return backup != nullptr && backup->running(model.clock.now()) ? backup : nullptr;
}

void on_backup_set(RecorderModel &model, CoreRequest &request)
{
    EsataAutoBackupRecord settings{};
    // The settings come from the database, which the page has already written. The request carries
    // none.
    read_esata_auto_backup(VKDB_MAIN, &settings);
    // A running backup is stopped first, so each set either restarts the backup or leaves none
    // running.
    if (LongTask *backup = running_backup(model))
        backup->stopped = true;
    if (settings.enable == 0) {
        reply_status(request, OK);
        return;
    }
    // Without an eSATA disk the backup cannot start, although a running one has already been
    // stopped.
    if (find_disk(model, ESATA_PORT) == nullptr) {
        reply_status(request, FAILED);
        return;
    }
    model.tasks.start(TaskKind::Backup, ESATA_PORT, model.clock.now(), BACKUP_SECONDS);
    reply_status(request, OK);
}

void on_backup_progress(RecorderModel &model, CoreRequest &request)
{
    BackupProgressRecord progress{};
    if (const LongTask *backup = model.tasks.latest(TaskKind::Backup)) {
        const int64_t now = model.clock.now();
        progress.status = backup->running(now) ? 1 : 0;
        progress.percent = static_cast<float>(backup->percent(now));
        // While running, the last time is now. Otherwise it is the planned end, capped at now. For
        // a stopped backup this is the planned end, not the moment it stopped.
        const int64_t last = backup->running(now) ? now : std::min(now, backup->started + backup->duration);
        copy_text(progress.last_time, time_text(last));
    }
    if (const DaemonDiskRecord *esata = find_disk(model, ESATA_PORT))
        progress.capacity = static_cast<int32_t>(esata->free_size >> 20);
    request.answer_record(progress);
}

void on_backup_status(RecorderModel &model, CoreRequest &request)
{
    // The answer is 1 while a backup runs, else 0, using the same status field as the other
    // replies.
    reply_status(request, running_backup(model) != nullptr ? 1 : 0);
}

void on_backup_stop(RecorderModel &model, CoreRequest &request)
{
    // The answer is OK whether or not a backup was running.
    if (LongTask *backup = running_backup(model))
        backup->stopped = true;
    reply_status(request, OK);
}

void on_export_disk(RecorderModel &model, CoreRequest &request)
{
    std::string records;
    for (const auto &[port, disk] : storage_of(model).disks) {
        if (!is_local(&disk))
            continue;
        ExportDiskRecord record{};
        record.port = static_cast<uint8_t>(port);
        // The eSATA disk carries EXPORT_DISK_MARKER and other local disks carry 1. Arrays and
        // shares are not listed.
        record.marker = disk.disk_type == DISK_TYPE_ESATA ? EXPORT_DISK_MARKER : 1;
        records.append(reinterpret_cast<const char *>(&record), sizeof(record));
    }
    request.answer(records.data(), records.size());
}

// Entries whose role is Answers reply with a status or a record. The two Observes handlers change
// state without answering.
constexpr FamilyHandler k_storage[] = {
    {Role::Answers, row("/6100"), on_disk_list},
    {Role::Observes, row("/6101"), on_disk_settings},
    {Role::Answers, row("/6102"), on_format},
    {Role::Answers, row("/6104"), on_raid_create},
    {Role::Answers, row("/6105"), on_raid_remove},
    {Role::Answers, row("/6106"), on_hot_spare},
    {Role::Answers, request(REQ_HOT_SPARE_CLEAR), on_hot_spare},
    {Role::Answers, row("/6107"), on_raid_rebuild},
    {Role::Answers, row("/6200"), on_network_disks_delete},
    {Role::Answers, row("/6201"), on_network_disks_add},
    {Role::Answers, row("/6202"), on_share_search},
    {Role::Answers, row("/6203"), on_network_disk_edit},
    {Role::Answers, row("/6204"), on_recycle_set},
    {Role::Answers, row("/6205"), on_recycle_get},
    {Role::Answers, row("/6206"), on_smart},
    {Role::Answers, row("/6207"), on_local_disk_remove},
    {Role::Answers, row("/6208"), on_quota_get},
    {Role::Answers, row("/6209"), on_quota_set},
    {Role::Observes, request(REQ_GROUP_RENAME), on_group_rename},
    {Role::Answers, row("/6221"), on_backup_set},
    {Role::Answers, row("/6222"), on_backup_progress},
    {Role::Answers, row("/6223"), on_export_disk},
    {Role::Answers, row("/6224"), on_esata_format},
    {Role::Answers, row("/6225"), on_backup_status},
    {Role::Answers, row("/6226"), on_backup_stop},
    {Role::Answers, row("/6227"), on_format_info},
};
// 3442 (group mode, /6210) and 1307 (groups changed) are notices the model simply accepts.

} // namespace

CORESIM_FAMILY(storage, k_storage);
