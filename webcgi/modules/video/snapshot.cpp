// Timed snapshots of the recorder's channels: the snapshot week schedule and the snapshot
// settings of a channel, one setting or schedule applied to a list of channels, and starting or
// stopping snapshots on lists of channels. The values live in the config database; the core
// daemon is told which channels changed (1311 settings, 1312 schedules) and which start or stop
// (1313), without waiting. Records in snapshot_records.h.
//
// Codes: /6174 /6175 /6176 /6177 /6178 (request table in video.cpp).
//
// A channel list comes from a count and an array of channel numbers: the count is clamped to the
// array's real length, elements that are no channel number 0-63 (of another JSON type, out of
// range) are skipped, and the list holds at most 64 channels.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "json_encodings.h"
#include "json_read.h"
#include "kit.h"
#include "snapshot_records.h"
#include "video.h"

namespace {

// The settings a page reads and writes, in answer order (the page lists resolution first).
constexpr auto k_snapshot_fields = fields_in_order<SnapshotSettings>(
    {"resolution", "quality", "interval", "interval_unit", "expiration_date"});

// Calls `take` with each channel number 0-63 among the first `count` elements of `array`, in
// array order; returns how many it took (stops after 64).
template <typename Take> int for_each_listed_channel(json_object *array, int count, Take &&take)
{
    const int listed = std::min(std::max(count, 0), json_array_count(array));
    int taken = 0;
    for (int i = 0; i < listed && taken < EVENT_CHANNELS; ++i) {
        int channel = -1;
        if (json_array_int(array, i, &channel, 0, EVENT_CHANNELS - 1)) {
            take(channel);
            ++taken;
        }
    }
    return taken;
}

SnapshotChannelList channel_list_of(json_object *array, int count)
{
    SnapshotChannelList list{};
    list.count = for_each_listed_channel(array, count, [&](int channel) { list.channels[list.count++] = channel; });
    return list;
}

SnapshotStartStop start_stop_of(int action, json_object *array, int count)
{
    SnapshotStartStop payload{};
    payload.action = action;
    for_each_listed_channel(array, count, [&](int channel) { payload.flags[channel] = 1; });
    return payload;
}

// The channel number of a read request (atoi rule, not range-checked); false, with the row's
// text error written, when there is no text.
bool channel_text(const char *request, int *channel)
{
    if (request == nullptr || request[0] == '\0') {
        kit_refuse();
        return false;
    }
    *channel = request_atoi(request);
    return true;
}

} // namespace

int on_get_snapshot_schedule(const char *request)
{
    int channel = 0;
    if (!channel_text(request, &channel))
        return 0;
    auto schedule = std::make_unique<ScheduleRecord>();
    std::memset(schedule.get(), 0, sizeof *schedule);
    read_snapshot_schedule(VKDB_MAIN, schedule.get(), channel);
    JsonPtr answer(get_schedule_json_object(schedule.get()));
    kit_answer_json(answer.get());
    return 0;
}

// The schedule goes to every listed channel; a request without a well-formed schedule stores
// nothing (it never clears the listed channels' schedules) and still announces the list.
int on_set_snapshot_schedule(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    auto schedule = std::make_unique<ScheduleRecord>();
    std::memset(schedule.get(), 0, sizeof *schedule);
    const bool has_schedule = get_schedule_by_json(body.get(), "schedule", schedule.get()) == 0;
    const SnapshotChannelList list = channel_list_of(body.array("chnid"), body.int_or("cnt", 0));
    if (has_schedule)
        write_snapshot_schedule(VKDB_MAIN, schedule.get(), &list);
    kit_notice(REQ_SNAPSHOT_SCHEDULES_CHANGED, list);
    kit_answer_ok();
    return 0;
}

int on_get_snapshot_info(const char *request)
{
    int channel = 0;
    if (!channel_text(request, &channel))
        return 0;
    SnapshotSettings record{};
    read_snapshot(VKDB_MAIN, &record, channel);
    JsonPtr answer(json_object_new_object());
    record_to_json(k_snapshot_fields, &record, answer.get());
    kit_answer_json(answer.get());
    return 0;
}

// One settings record, built from the request alone, written to every listed channel.
int on_set_snapshot_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    SnapshotSettings record{};
    record_from_json(k_snapshot_fields, body.get(), &record);
    const SnapshotChannelList list = channel_list_of(body.array("chnid"), body.int_or("cnt", 0));
    uint64_t mask = 0;
    for (int i = 0; i < list.count; ++i)
        mask |= uint64_t{1} << list.channels[i];
    if (mask != 0)
        copy_snapshots(VKDB_MAIN, &record, mask);
    kit_notice(REQ_SNAPSHOT_SETTINGS_CHANGED, list);
    kit_answer_ok();
    return 0;
}

int on_set_snapshot_start_stop(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int start_count = body.int_or("snapshotCnt", 0);
    const int stop_count = body.int_or("stopCnt", 0);
    if (start_count > 0)
        kit_notice(REQ_SNAPSHOT_START_STOP, start_stop_of(1, body.array("snapshotChnId"), start_count));
    if (stop_count > 0)
        kit_notice(REQ_SNAPSHOT_START_STOP, start_stop_of(0, body.array("stopChnId"), stop_count));
    kit_answer_ok();
    return 0;
}
