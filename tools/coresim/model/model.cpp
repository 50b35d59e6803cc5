// The recorder model (see model.h): its clock, its long tasks and its seeding from the config
// database.
#include "model.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "bounded_text.h"
#include "vkdb/vkdb.h"

// ---- clock ---------------------------------------------------------------------------------------

void SimClock::start(long time_scale)
{
    seed_time = static_cast<int64_t>(std::time(nullptr));
    started = std::chrono::steady_clock::now();
    scale = std::max(1L, time_scale);
}

double SimClock::elapsed() const
{
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - started;
    return real.count() * static_cast<double>(scale);
}

// ---- long tasks ----------------------------------------------------------------------------------

const char *task_kind_name(TaskKind kind)
{
    switch (kind) {
    case TaskKind::Format: return "format";
    case TaskKind::Rebuild: return "rebuild";
    case TaskKind::Backup: return "backup";
    case TaskKind::Upgrade: return "upgrade";
    }
    return "?";
}

int LongTask::percent(int64_t now) const
{
    if (duration <= 0)
        return 100;
    const int64_t done = std::clamp<int64_t>(now - started, 0, duration);
    return static_cast<int>(done * 100 / duration);
}

LongTask *TaskArea::latest(TaskKind kind, int target)
{
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it)
        if (it->kind == kind && (target < 0 || it->target == target))
            return &*it;
    return nullptr;
}

LongTask &TaskArea::start(TaskKind kind, int target, int64_t now, int duration)
{
    // One task per kind and target is kept: a new one replaces the finished one before it.
    std::erase_if(tasks, [&](const LongTask &t) { return t.kind == kind && t.target == target; });
    tasks.push_back(LongTask{kind, target, now, duration});
    return tasks.back();
}

// ---- seeding -------------------------------------------------------------------------------------

namespace {

constexpr uint64_t GiB = 1ull << 30;
constexpr int DEFAULT_CHANNELS = 32;
constexpr int ALARM_INPUTS = 16;  // recorder alarm inputs 0-15
constexpr int ALARM_OUTPUTS = 4;  // recorder alarm outputs 0-3

void seed_disks(DiskArea &area)
{
    auto add = [&](const DaemonDiskRecord &disk) { area.disks[disk.port] = disk; };
    add(make_disk(1, "ST2000VX008-2E3164", 2000398934016ull, 612 * GiB));
    add(make_disk(2, "WDC WD40PURZ-85TTDY0", 4000787030016ull, 1200 * GiB));
    add(make_disk(3, "ST1000VX005-2EZ102", 1000204886016ull, 0));
    add(make_disk(4, "ST1000VX005-2EZ102", 1000204886016ull, 0));
    add(make_disk(ESATA_PORT, "TOSHIBA MQ04ABF100", 1000204886016ull, 40 * GiB, DISK_TYPE_ESATA));

    DaemonDiskRecord raid = make_disk(10, "RAID1", 1000204886016ull, 80 * GiB, DISK_TYPE_RAID);
    raid.raid_level = 1;
    raid.raid_state = DISK_STATE_NORMAL;
    raid.raid_progress = 100;
    raid.raid_member_count = 2;
    raid.raid_members[0] = 3;
    raid.raid_members[1] = 4;
    add(raid);

    area.quotas.count = 4;
    for (int channel = 0; channel < area.quotas.count; ++channel) {
        QuotaEntry &entry = area.quotas.entries[channel];
        entry.channel = static_cast<uint8_t>(channel);
        entry.video_used = 10 * (channel + 1);
        entry.picture_used = channel;
    }
}

MotionSettings motion_settings_of(const MotionRecord &record)
{
    return MotionSettings{record.enable, record.sensitivity, record.interval, record.tri_alarms,
                          std::string(field_text(record.tri_channels))};
}

// The camera of a channel starts with the grid the recorder configured at start-up: the stored
// grid cut to the camera's 299 characters, the sensitivity and the camera-side switch.
CameraMotionMap grid_of(const MotionRecord &record, int channel)
{
    CameraMotionMap grid{};
    grid.channel = channel;
    copy_text(grid.map, field_text(record.motion_table));
    grid.sensitivity = record.sensitivity;
    grid.enable = record.enable_ms == 1 ? 1 : 0;
    return grid;
}

void seed_channels(RecorderModel &model)
{
    const int in_use = std::clamp(get_param_int(VKDB_MAIN, "max_cameras", DEFAULT_CHANNELS), 0, MODEL_CHANNELS);
    std::vector<MotionRecord> records(MODEL_CHANNELS);
    int count = 0;
    if (read_motions(VKDB_MAIN, records.data(), &count) != 0)
        count = 0;
    std::array<const MotionRecord *, MODEL_CHANNELS> by_channel{};
    for (int i = 0; i < std::clamp(count, 0, MODEL_CHANNELS); ++i)
        if (event_channel_valid(records[i].chnid))
            by_channel[records[i].chnid] = &records[i];

    model.channels.assign(MODEL_CHANNELS, Channel{});
    for (int n = 0; n < MODEL_CHANNELS; ++n) {
        Channel &channel = model.channels[n];
        channel.number = n;
        channel.in_use = n < in_use;
        channel.osd_title = "CH" + std::to_string(n + 1);
        const MotionRecord stored = by_channel[n] ? *by_channel[n] : MotionRecord{};
        channel.grid = grid_of(stored, n);
        channel.motion = motion_settings_of(stored);
    }
}

void seed_network_disks(RecorderModel &model)
{
    std::vector<DiskConfigRecord> configs(STORAGE_MAX_DISKS);
    int count = 0;
    if (read_disks(VKDB_MAIN, configs.data(), &count) != 0)
        return;
    for (int i = 0; i < std::clamp(count, 0, STORAGE_MAX_DISKS); ++i)
        if (configs[i].port >= 1 && configs[i].port <= STORAGE_MAX_DISKS)
            mount_network_disk(model, configs[i].port);
}

} // namespace

DaemonDiskRecord make_disk(int port, const char *vendor, uint64_t total, uint64_t used, int type)
{
    DaemonDiskRecord disk{};
    disk.port = port;
    copy_text(disk.vendor, vendor);
    disk.state = DISK_STATE_NORMAL;
    disk.usable = 1;
    disk.total_size = total;
    disk.used_size = std::min(used, total);
    disk.free_size = total - disk.used_size;
    disk.disk_type = type;
    disk.property = 1;
    return disk;
}

void seed_model(RecorderModel &model, long time_scale)
{
    model = RecorderModel{};
    model.clock.start(time_scale);
    seed_channels(model);
    seed_disks(model.disks);
    seed_network_disks(model);
    reload_accounts(model);
    for (int i = 0; i < ALARM_INPUTS; ++i)
        model.alarms.inputs.push_back(AlarmPort{i, false});
    for (int i = 0; i < ALARM_OUTPUTS; ++i)
        model.alarms.outputs.push_back(AlarmPort{i, false});
    seed_model_parts(model);
}

void reload_channel_motion(RecorderModel &model, int channel)
{
    if (!event_channel_valid(channel) || static_cast<size_t>(channel) >= model.channels.size())
        return;
    MotionRecord record{};
    read_motion(VKDB_MAIN, &record, channel);
    model.channels[channel].motion = motion_settings_of(record);
}

void reload_accounts(RecorderModel &model)
{
    std::vector<UserRecord> records(USER_MAX_COUNT);
    int count = 0;
    model.users.accounts.clear();
    if (read_users(VKDB_MAIN, records.data(), &count) != 0)
        return;
    for (int i = 0; i < std::clamp(count, 0, USER_MAX_COUNT); ++i)
        if (records[i].enable != 0)
            model.users.accounts.push_back(Account{records[i].id, std::string(field_text(records[i].name)), records[i].type});
}

bool mount_network_disk(RecorderModel &model, int port)
{
    DiskConfigRecord config{};
    if (model.disks.disks.count(port) != 0) // a port the recorder's own disks use
        return false;
    if (read_disk(VKDB_MAIN, &config, port) != 0 || config.enable != 1 || !is_network_disk_type(config.disk_type))
        return false;
    DaemonDiskRecord disk = make_disk(port, "", 8000 * GiB, 350 * GiB, config.disk_type);
    copy_text(disk.vendor, field_text(config.vendor));
    copy_text(disk.address, field_text(config.address));
    copy_text(disk.directory, field_text(config.directory));
    copy_text(disk.user_name, field_text(config.user_name));
    copy_text(disk.password, field_text(config.password));
    disk.group = config.group;
    disk.property = config.property;
    model.nas.shares[port] = disk;
    return true;
}

void add_oplog_entry(RecorderModel &model, const LogRecord &record, uint64_t channel_mask, int request_id)
{
    std::deque<OplogEntry> &list = model.oplog.entries;
    while (list.size() >= OPLOG_MAX_ENTRIES)
        list.pop_front();
    OplogEntry entry{record, channel_mask, request_id};
    if (entry.record.pts == 0)
        entry.record.pts = static_cast<int32_t>(model.clock.now());
    list.push_back(entry);
}
