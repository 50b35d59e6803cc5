// Motion family of the simulated core daemon: the cameras' motion grids (Channel::grid) and the
// daemon's copy of each channel's motion settings (Channel::motion).
//
//   3206 get the grid of a channel        -> 8206 with the channel's grid
//   3207 set the grid of a channel        (kept)
//   3251 set the grid of a list           (kept for the source and every target)
//   3212 camera-side motion switch        (kept as the grid's enable)
//   1403 a channel's settings changed     (its motion record reloaded from the database)
//   1410 settings copied to channels      (the motion records of the mask reloaded)
// The camera schedules 3209 and 3252 are accepted without an answer.
#include "coresim.h"
#include "bounded_text.h"

namespace {

Channel *channel_of(RecorderModel &model, int number)
{
    return event_channel_valid(number) && static_cast<size_t>(number) < model.channels.size() ? &model.channels[number]
                                                                                                : nullptr;
}

// The grid of the request's channel; channel numbers outside 0-63 get an all-zero grid with
// result -1 (the camera is not there).
void on_get_motion_map(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>(0);
    if (const Channel *channel = channel_of(model, number)) {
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
    if (Channel *channel = channel_of(model, number)) {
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
        if (Channel *channel = channel_of(model, number))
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
