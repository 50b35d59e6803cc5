// Snapshot schedules of several channels in one transaction (see snapshot_records.h).
#include "snapshot_records.h"

#include <algorithm>

int write_snapshot_schedule(const char *db, const ScheduleRecord *schedule, const SnapshotChannelList *list)
{
    if (schedule == nullptr || list == nullptr)
        return -1;
    // Held to 0-64, so a bad count never reads past the 64-place channel array, and a negative
    // count writes nothing.
    const int count = std::clamp(list->count, 0, EVENT_CHANNELS);
    return vkdb_atomic(db, [&] {
        for (int i = 0; i < count; ++i) {
            const int channel = list->channels[i];
            // Invalid channel numbers are skipped; the first failed write stops the loop and
            // returns false to vkdb_atomic.
            if (event_channel_valid(channel) &&
                write_event_schedule(db, SCHEDULE_KIND_SNAPSHOT, channel, schedule) != 0)
                return false;
        }
        return true;
    });
}
