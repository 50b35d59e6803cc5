// Records of the timed snapshots of each channel: the snapshot settings record and the snapshot
// week schedule of the config database, and the channel lists of the notices that tell the core
// daemon which channels changed or start and stop taking snapshots.
#pragma once
#include <cstddef>
#include <cstdint>

#include "event_records.h"
#include "record_decl.h"

// Timed snapshots of one channel (config database kind "snapshot", keyed by chnid).
NVR_RECORD(SnapshotSettings, 36,
    (int32_t,    chnid,            0),
    (int32_t,    reserved0,        4),
    (int32_t,    quality,          8, "quality"),
    (int32_t,    interval,        12, "interval"),
    (int32_t,    interval_unit,   16, "interval_unit"),
    (int32_t[2], reserved1,       20),
    (int32_t,    expiration_date, 28, "expiration_date"),
    (int32_t,    resolution,      32, "resolution"));

// One place of the schedule table of write_snapshot_schedules: place n holds channel n's schedule.
NVR_RECORD(SnapshotScheduleEntry, 26180,
    (ScheduleRecord, schedule,     0),
    (int32_t,        reserved, 26176));

// Channels in request order (notices 1311 and 1312, write_snapshot_schedules).
NVR_RECORD(SnapshotChannelList, 260,
    (int32_t[EVENT_CHANNELS], channels,   0),
    (int32_t,                 count,    256));

// Notice 1313: start (action 1) or stop (0) snapshots on every channel n whose flag n is 1.
NVR_RECORD(SnapshotStartStop, 260,
    (int32_t,                 action, 0),
    (int32_t[EVENT_CHANNELS], flags,  4));

static_assert(sizeof(SnapshotScheduleEntry) * EVENT_CHANNELS == 1675520);

// ---- config database ------------------------------------------------------------------------------

inline constexpr VkdbKind k_kind_snapshot{"snapshot", sizeof(SnapshotSettings), offsetof(SnapshotSettings, chnid)};
inline int read_snapshot(const char *db, SnapshotSettings *record, int channel)
{
    return vkdb_read(db, k_kind_snapshot, channel, record);
}
inline int copy_snapshots(const char *db, const SnapshotSettings *record, uint64_t mask)
{
    return vkdb_copy(db, k_kind_snapshot, record, mask);
}

constexpr const char *SCHEDULE_KIND_SNAPSHOT = "snapshot_schedule";
inline int read_snapshot_schedule(const char *db, ScheduleRecord *schedule, int channel)
{
    return read_event_schedule(db, SCHEDULE_KIND_SNAPSHOT, channel, schedule);
}
// Stores table[n].schedule for every channel n of the list (channels outside 0-63 and places
// beyond the count are skipped), all in one transaction.
int write_snapshot_schedules(const char *db, const SnapshotScheduleEntry table[EVENT_CHANNELS],
                             const SnapshotChannelList *list);

// ---- core daemon ------------------------------------------------------------------------------------

constexpr int REQ_SNAPSHOT_SETTINGS_CHANGED = 1311; // SnapshotChannelList, no answer
constexpr int REQ_SNAPSHOT_SCHEDULES_CHANGED = 1312; // SnapshotChannelList, no answer
constexpr int REQ_SNAPSHOT_START_STOP = 1313;        // SnapshotStartStop, no answer
