// Motion family of the simulated core daemon: the cameras' motion grids and the daemon's copy of
// each channel's motion settings (MotionChannels, seeded from the motion records of the database).
//
//   3206 get the grid of a channel        -> 8206 with the channel's grid
//   3207 set the grid of a channel        (kept)
//   3251 set the grid of a list           (kept for the source and every target)
//   3212 camera-side motion switch        (kept as the grid's enable)
//   1403 a channel's settings changed     (its motion record reloaded from the database)
//   1410 settings copied to channels      (the motion records of the mask reloaded)
// The camera schedules 3209 and 3252 are accepted without an answer.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "bounded_text.h"
#include "coresim.h"
#include "dump_json.h"
#include "video/motion_records.h"

static_assert(MODEL_CHANNELS == EVENT_CHANNELS);

namespace {

// The daemon's copy of a channel's motion settings, reloaded from the motion record whenever a
// page announces a change (notices 1403 and 1410).
struct MotionSettings {
    int enable = 0;
    int sensitivity = 0;
    int interval = 0;
    int tri_alarms = 0;
    std::string tri_channels;
};

struct MotionChannel {
    CameraMotionMap grid{}; // what the camera holds (3206, 3207, 3251, 3212)
    MotionSettings motion;
};
struct MotionChannels {
    std::array<MotionChannel, MODEL_CHANNELS> channels{};
};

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

void seed_motion(MotionChannels &state, RecorderModel &)
{
    std::vector<MotionRecord> records(MODEL_CHANNELS);
    int count = 0;
    if (read_motions(VKDB_MAIN, records.data(), &count) != 0)
        count = 0;
    std::array<const MotionRecord *, MODEL_CHANNELS> by_channel{};
    for (int i = 0; i < std::clamp(count, 0, MODEL_CHANNELS); ++i)
        if (event_channel_valid(records[i].chnid))
            by_channel[records[i].chnid] = &records[i];
    for (int n = 0; n < MODEL_CHANNELS; ++n) {
        const MotionRecord stored = by_channel[n] ? *by_channel[n] : MotionRecord{};
        state.channels[n].grid = grid_of(stored, n);
        state.channels[n].motion = motion_settings_of(stored);
    }
}

void dump_motion_of(const MotionChannels &state, const RecorderModel &, const Channel &channel, ChannelDump &out)
{
    const MotionChannel &c = state.channels[static_cast<size_t>(channel.number)];
    const MotionSettings &m = c.motion;
    json_object_object_add(out.channel, "motion",
                           dump::object({{"enable", dump::num(m.enable)}, {"sensitivity", dump::num(m.sensitivity)},
                                         {"interval", dump::num(m.interval)}, {"triAlarms", dump::num(m.tri_alarms)},
                                         {"triChannels", dump::text(m.tri_channels)}}));
    json_object_object_add(out.channel, "grid",
                           dump::object({{"enable", dump::num(c.grid.enable)}, {"map", dump::text(field_text(c.grid.map))},
                                         {"sensitivity", dump::num(c.grid.sensitivity)}}));
}

CORESIM_MODEL_PART(MotionChannels, seed_motion, nullptr);
CORESIM_CHANNEL_DUMP(MotionChannels, dump_motion_of);

MotionChannel *channel_of(RecorderModel &model, int number) { return channel_state<MotionChannels>(model, number); }

void reload_channel_motion(RecorderModel &model, int number)
{
    if (MotionChannel *channel = channel_of(model, number)) {
        MotionRecord record{};
        read_motion(VKDB_MAIN, &record, number);
        channel->motion = motion_settings_of(record);
    }
}

// The grid of the request's channel; channel numbers outside 0-63 get an all-zero grid with
// result -1 (the camera is not there).
void on_get_motion_map(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>(0);
    if (const MotionChannel *channel = channel_of(model, number)) {
        request.answer_record(channel->grid);
        return;
    }
    CameraMotionMap none{};
    none.channel = number;
    none.result = -1;
    request.answer_record(none);
}

void set_grid(RecorderModel &model, int number, const char (&map)[300], int sensitivity)
{
    if (MotionChannel *channel = channel_of(model, number)) {
        copy_text(channel->grid.map, field_text(map));
        channel->grid.sensitivity = sensitivity;
    }
}

void on_set_motion_map(RecorderModel &model, CoreRequest &request)
{
    const auto update = request.arg<CameraMotionMap>();
    set_grid(model, update.channel, update.map, update.sensitivity);
}

void on_copy_motion_map(RecorderModel &model, CoreRequest &request)
{
    const auto copy = request.arg<CameraMotionMapCopy>();
    set_grid(model, copy.source_channel, copy.motion_table, copy.sensitivity);
    for (int i = 0; i < copy.target_count && i < EVENT_CHANNELS; ++i)
        set_grid(model, copy.targets[i], copy.motion_table, copy.sensitivity);
}

void on_motion_switch(RecorderModel &model, CoreRequest &request)
{
    const auto update = request.arg<CameraMotionSwitch>();
    auto apply = [&](int number) {
        if (MotionChannel *channel = channel_of(model, number))
            channel->grid.enable = update.enable == 1 ? 1 : 0;
    };
    apply(update.channel);
    for (int i = 0; i < update.target_count && i < EVENT_CHANNELS; ++i)
        apply(update.targets[i]);
}

void on_motion_changed(RecorderModel &model, CoreRequest &request)
{
    reload_channel_motion(model, request.arg<int32_t>());
}

void on_motion_copied(RecorderModel &model, CoreRequest &request)
{
    const auto mask = request.arg<uint64_t>();
    for (int n = 0; n < EVENT_CHANNELS; ++n)
        if (mask & (uint64_t{1} << n))
            reload_channel_motion(model, n);
}

constexpr FamilyHandler k_motion[] = {
    {Role::Answers, row("/6098"), on_get_motion_map},
    {Role::Observes, request(REQ_CAMERA_MOTION_MAP_SET), on_set_motion_map},
    {Role::Observes, request(REQ_CAMERA_MOTION_MAP_COPY), on_copy_motion_map},
    {Role::Observes, request(REQ_CAMERA_MOTION_SWITCH), on_motion_switch},
    {Role::Observes, request(REQ_MOTION_CHANGED), on_motion_changed},
    {Role::Observes, request(REQ_MOTION_COPIED), on_motion_copied},
};

} // namespace

CORESIM_FAMILY(motion, k_motion);
