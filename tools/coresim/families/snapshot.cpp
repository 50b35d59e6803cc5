// Snapshot family of the simulated core daemon: the daemon's copy of each channel's snapshot
// settings and schedule, and whether the channel is taking snapshots (SnapshotChannels). No
// snapshot request awaits an answer.
//
//   1311 settings of a channel list changed  (the settings reloaded from the database)
//   1312 schedules of a channel list changed (the periods in use recounted)
//   1313 start or stop on flagged channels
#include <algorithm>
#include <array>
#include <memory>

#include "coresim.h"
#include "dump_json.h"
#include "video/snapshot_records.h"

namespace {

struct SnapshotChannel {
    SnapshotSettings settings{};       // reloaded on 1311
    int schedule_periods = 0;          // periods in use in the stored schedule, reloaded on 1312
    bool running = false;              // started or stopped by 1313
};
struct SnapshotChannels {
    std::array<SnapshotChannel, MODEL_CHANNELS> channels{};
};

void dump_snapshot_of(const SnapshotChannels &state, const RecorderModel &, const Channel &channel, ChannelDump &out)
{
    const SnapshotChannel &c = state.channels[static_cast<size_t>(channel.number)];
    json_object_object_add(out.camera_events, "snapshot",
                           dump::object({{"running", dump::flag(c.running)}, {"interval", dump::num(c.settings.interval)},
                                         {"schedulePeriods", dump::num(c.schedule_periods)}}));
}

CORESIM_MODEL_PART(SnapshotChannels, nullptr, nullptr);
CORESIM_CHANNEL_DUMP(SnapshotChannels, dump_snapshot_of);

SnapshotChannel *channel_of(RecorderModel &model, int number) { return channel_state<SnapshotChannels>(model, number); }

template <typename Reload> void for_each_listed(RecorderModel &model, const CoreRequest &request, Reload &&reload)
{
    const auto list = request.arg<SnapshotChannelList>();
    const int count = std::clamp(list.count, 0, EVENT_CHANNELS);
    for (int i = 0; i < count; ++i)
        if (SnapshotChannel *channel = channel_of(model, list.channels[i]))
            reload(*channel, list.channels[i]);
}

int periods_in_use(const ScheduleRecord &schedule)
{
    int periods = 0;
    for (const ScheduleDay &day : schedule.days)
        for (const SchedulePeriod &period : day.periods)
            periods += period.start_time[0] != '\0' || period.end_time[0] != '\0' ? 1 : 0;
    return periods;
}

void on_settings_changed(RecorderModel &model, CoreRequest &request)
{
    for_each_listed(model, request, [](SnapshotChannel &channel, int number) {
        SnapshotSettings settings{};
        read_snapshot(VKDB_MAIN, &settings, number);
        channel.settings = settings;
    });
}

void on_schedules_changed(RecorderModel &model, CoreRequest &request)
{
    auto schedule = std::make_unique<ScheduleRecord>();
    for_each_listed(model, request, [&](SnapshotChannel &channel, int number) {
        *schedule = ScheduleRecord{};
        read_snapshot_schedule(VKDB_MAIN, schedule.get(), number);
        channel.schedule_periods = periods_in_use(*schedule);
    });
}

void on_start_stop(RecorderModel &model, CoreRequest &request)
{
    const auto payload = request.arg<SnapshotStartStop>();
    for (int n = 0; n < EVENT_CHANNELS; ++n)
        if (SnapshotChannel *channel = channel_of(model, n); channel != nullptr && payload.flags[n] == 1)
            channel->running = payload.action == 1;
}

constexpr FamilyHandler k_snapshot[] = {
    {Role::Observes, request(REQ_SNAPSHOT_SETTINGS_CHANGED), on_settings_changed},
    {Role::Observes, request(REQ_SNAPSHOT_SCHEDULES_CHANGED), on_schedules_changed},
    {Role::Observes, request(REQ_SNAPSHOT_START_STOP), on_start_stop},
};

} // namespace

CORESIM_FAMILY(snapshot, k_snapshot);
