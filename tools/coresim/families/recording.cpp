// Recording settings of the simulated core daemon: its copy of each channel's plan mode, options
// and plan, reloaded from the database when a page announces a change, and the camera-side
// recording switch.
//
//   1401 holidays changed            (the holiday count reloaded)
//   1407, 1413 plan modes changed    (rows reloaded)
//   1411 plans changed               (the plan entries in use recounted)
//   1310 options changed             (rows reloaded)
//   2285 camera-side recording       -> 7285: 0 for each listed channel whose camera is in use,
//                                       -1 for the others; flag 1 when any failed
//   2286 camera-side support         -> 7286: 1 for a channel in use whose camera is not a plain
//                                       RTSP source (camera record), else 0
//   3218 primary / secondary lists   -> 8218: per channel in use, 1 in "primary" when it records
//                                       the main stream, 1 in "secondary" when the sub stream
#include <memory>

#include <json-c/json.h>

#include "coresim.h"
#include "recording/recording_records.h"

namespace {

struct RecordingState {
    std::array<RecordRow, RECORD_CHANNELS> rows{};
    std::array<int, RECORD_CHANNELS> plan_entries{}; // plan entries in use per channel
    std::array<int, RECORD_CHANNELS> camera_anr{};
    int holidays = 0;
};

bool in_use(const RecorderModel &model, int channel)
{
    return channel >= 0 && static_cast<size_t>(channel) < model.channels.size() && model.channels[channel].in_use;
}

void reload_rows(RecordingState &state) { read_records(VKDB_MAIN, state.rows.data()); }

void reload_plans(RecordingState &state, uint64_t mask)
{
    auto row = std::make_unique<RecordScheduleRow>();
    for (int c = 0; c < RECORD_CHANNELS; ++c) {
        if (!(mask & (uint64_t{1} << c)))
            continue;
        *row = RecordScheduleRow{};
        read_record_schedule(VKDB_MAIN, row.get(), c);
        int entries = 0;
        for (const ScheduleDay &day : row->schedule.days)
            for (const SchedulePeriod &period : day.periods)
                entries += period.start_time[0] != '\0' ? 1 : 0;
        state.plan_entries[c] = entries;
    }
}

void reload_holidays(RecordingState &state)
{
    auto holidays = std::make_unique<HolidayRecord[]>(HOLIDAY_COUNT);
    state.holidays = 0;
    read_holidays(VKDB_MAIN, holidays.get(), &state.holidays);
}

void seed_recording(RecordingState &state, RecorderModel &)
{
    reload_rows(state);
    reload_plans(state, UINT64_MAX);
    reload_holidays(state);
    auto cameras = std::make_unique<CameraRecord[]>(RECORD_CHANNELS);
    read_cameras(VKDB_MAIN, cameras.get());
    for (int c = 0; c < RECORD_CHANNELS; ++c)
        state.camera_anr[c] = cameras[c].camera_anr;
}

void dump_recording(const RecordingState &state, const RecorderModel &model, json_object *root)
{
    json_object *part = json_object_new_object();
    json_object *channels = json_object_new_array();
    for (int c = 0; c < RECORD_CHANNELS; ++c) {
        if (!in_use(model, c))
            continue;
        const RecordRow &row = state.rows[c];
        json_object *channel = json_object_new_object();
        json_object_object_add(channel, "channel", json_object_new_int(c));
        json_object_object_add(channel, "mode", json_object_new_int(row.mode));
        json_object_object_add(channel, "prevRecordDuration", json_object_new_int(row.prev_record_duration));
        json_object_object_add(channel, "postRecordDuration", json_object_new_int(row.post_record_duration));
        json_object_object_add(channel, "planEntries", json_object_new_int(state.plan_entries[c]));
        json_object_object_add(channel, "cameraAnr", json_object_new_int(state.camera_anr[c]));
        json_object_array_add(channels, channel);
    }
    json_object_object_add(part, "holidays", json_object_new_int(state.holidays));
    json_object_object_add(part, "channels", channels);
    json_object_object_add(root, "recording", part);
}

CORESIM_MODEL_PART(RecordingState, seed_recording, dump_recording);

RecordingState &state_of(RecorderModel &model) { return model_part<RecordingState>(model); }

void on_holidays_changed(RecorderModel &model, CoreRequest &) { reload_holidays(state_of(model)); }
void on_rows_changed(RecorderModel &model, CoreRequest &) { reload_rows(state_of(model)); }
void on_plans_changed(RecorderModel &model, CoreRequest &request) { reload_plans(state_of(model), request.arg<uint64_t>()); }

void on_camera_record_switch(RecorderModel &model, CoreRequest &request)
{
    const auto switched = request.arg<CameraRecordSwitch>();
    CameraRecordSwitchResult result{};
    result.count = std::clamp(switched.list.count, 0, RECORD_CHANNELS);
    for (int i = 0; i < result.count; ++i) {
        const int c = switched.list.channels[i];
        result.result[i] = in_use(model, c) ? 0 : -1;
        if (result.result[i] == 0)
            state_of(model).camera_anr[c] = switched.cam_anr;
        result.flag |= result.result[i] != 0 ? 1 : 0;
    }
    request.answer_record(result);
}

void on_camera_record_support(RecorderModel &model, CoreRequest &request)
{
    const int channel = request.arg<int32_t>();
    CameraRecord camera{};
    if (channel >= 0 && channel < RECORD_CHANNELS)
        read_camera(VKDB_MAIN, &camera, channel);
    const int support = in_use(model, channel) && camera.cam_protocol != CAMERA_PROTOCOL_RTSP ? 1 : 0;
    request.answer_record(CameraRecordSupport{channel, support});
}

void on_record_stream_lists(RecorderModel &model, CoreRequest &request)
{
    RecordStreamLists lists{};
    auto cameras = std::make_unique<CameraRecord[]>(RECORD_CHANNELS);
    read_cameras(VKDB_MAIN, cameras.get());
    for (int c = 0; c < RECORD_CHANNELS && in_use(model, c); ++c) {
        lists.primary[c] = cameras[c].record_stream_type == 0 ? 1 : 0;
        lists.secondary[c] = cameras[c].record_stream_type != 0 ? 1 : 0;
        lists.size = c + 1;
    }
    request.answer_record(lists);
}

constexpr FamilyHandler k_recording[] = {
    {Role::Observes, request(REQ_HOLIDAYS_CHANGED), on_holidays_changed},
    {Role::Observes, request(REQ_RECORD_MODE_CHANGED), on_rows_changed},
    {Role::Observes, request(REQ_RECORD_MODES_CHANGED), on_rows_changed},
    {Role::Observes, request(REQ_RECORD_OPTIONS_CHANGED), on_rows_changed},
    {Role::Observes, request(REQ_RECORD_SCHEDULES_CHANGED), on_plans_changed},
    {Role::Answers, row("/6045"), on_camera_record_switch},
    {Role::Answers, row("/6046"), on_camera_record_support},
    {Role::Answers, row("/6047"), on_record_stream_lists},
};

} // namespace

CORESIM_FAMILY(recording, k_recording);
