// Snapshot family of the simulated core daemon: the daemon's copy of each channel's snapshot
// settings and schedule, and whether the channel is taking snapshots. No snapshot request awaits
// an answer.
//
//   1311 settings of a channel list changed  (Channel::snapshot reloaded from the database)
//   1312 schedules of a channel list changed (Channel::snapshot_schedule_periods recounted)
//   1313 start or stop on flagged channels   (Channel::snapshot_running)
#include <algorithm>
#include <memory>

#include "coresim.h"

namespace {

Channel *channel_of(RecorderModel &model, int number)
{
    return event_channel_valid(number) && static_cast<size_t>(number) < model.channels.size() ? &model.channels[number]
                                                                                                : nullptr;
}

template <typename Reload> void for_each_listed(RecorderModel &model, const CoreRequest &request, Reload &&reload)
{
    const auto list = request.arg<SnapshotChannelList>();
    const int count = std::clamp(list.count, 0, EVENT_CHANNELS);
    for (int i = 0; i < count; ++i)
        if (Channel *channel = channel_of(model, list.channels[i]))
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
    for_each_listed(model, request, [](Channel &channel, int number) {
        SnapshotSettings settings{};
        read_snapshot(VKDB_MAIN, &settings, number);
        channel.snapshot = settings;
    });
}

void on_schedules_changed(RecorderModel &model, CoreRequest &request)
{
    auto schedule = std::make_unique<ScheduleRecord>();
    for_each_listed(model, request, [&](Channel &channel, int number) {
        *schedule = ScheduleRecord{};
        read_snapshot_schedule(VKDB_MAIN, schedule.get(), number);
        channel.snapshot_schedule_periods = periods_in_use(*schedule);
    });
}

void on_start_stop(RecorderModel &model, CoreRequest &request)
{
    const auto payload = request.arg<SnapshotStartStop>();
    for (int n = 0; n < EVENT_CHANNELS; ++n)
        if (Channel *channel = channel_of(model, n); channel != nullptr && payload.flags[n] == 1)
            channel->snapshot_running = payload.action == 1;
}

constexpr FamilyHandler k_snapshot[] = {
    {Role::Observes, request(REQ_SNAPSHOT_SETTINGS_CHANGED), on_settings_changed},
    {Role::Observes, request(REQ_SNAPSHOT_SCHEDULES_CHANGED), on_schedules_changed},
    {Role::Observes, request(REQ_SNAPSHOT_START_STOP), on_start_stop},
};

} // namespace

CORESIM_FAMILY(snapshot, k_snapshot);
