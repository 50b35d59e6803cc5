// Video loss, alarm inputs and camera alarms in the simulated core daemon: the cameras' I/O and
// audio alarms and the daemon's copies of the video-loss and alarm-input records (CameraAlarms).
//
//   3213 get a camera's I/O alarm       -> 8213 with the channel's state
//   3214 set a camera's I/O alarm       (enable and type kept; actions and channels from the database)
//   3215 get a camera's audio alarm     -> 8215 with the channel's state
//   3216 set a camera's audio alarm     (all values kept; actions and channels from the database)
//   1402 / 1414 video loss of a channel / of a mask changed     (records reloaded)
//   1404 / 1415 an alarm input / the inputs of a mask changed   (records reloaded)
#include <array>

#include "bounded_text.h"
#include "coresim.h"
#include "dump_json.h"
#include "video/event_families_records.h"

namespace {

// Video loss, alarm-input schedules, camera I/O and audio alarms of one channel.
struct CameraAlarmChannel {
    CameraIoAlarmState io{};       // what the camera holds (3213, 3214)
    CameraAudioAlarmState audio{}; // (3215, 3216)
    bool loaded = false;           // both taken from the database's copies on first use
    VideoLossRecord video_loss{};  // the daemon's copy, reloaded on 1402 and 1414
};
struct CameraAlarms {
    std::array<CameraAlarmChannel, MODEL_CHANNELS> channels{};
    AlarmInRecord alarm_in[RECORDER_ALARM_INPUTS]{}; // the daemon's copies, reloaded on 1404 and 1415
};

void dump_alarms_of(const CameraAlarms &alarms, const RecorderModel &, const Channel &channel, ChannelDump &out)
{
    const CameraAlarmChannel &c = alarms.channels[static_cast<size_t>(channel.number)];
    json_object_object_add(out.camera_events, "ioAlarm",
                           dump::object({{"enable", dump::num(c.io.enable)}, {"type", dump::num(c.io.type)}}));
    json_object_object_add(out.camera_events, "audioAlarm",
                           dump::object({{"enable", dump::num(c.audio.enable)}, {"volume", dump::num(c.audio.volume)}}));
    json_object_object_add(out.camera_events, "videoLoss",
                           dump::object({{"enable", dump::num(c.video_loss.enable)},
                                         {"triAlarms", dump::num(c.video_loss.tri_alarms)}}));
}

CORESIM_MODEL_PART(CameraAlarms, nullptr, nullptr);
CORESIM_CHANNEL_DUMP(CameraAlarms, dump_alarms_of);

// The actions and trigger channels the pages stored beside the camera's settings.
template <typename State> void take_stored_actions(State &state, const VkdbKind &kind, int number)
{
    CameraAlarmRecord record{};
    if (vkdb_read(VKDB_MAIN, kind, number, &record) != 0)
        return;
    state.tri_actions = record.tri_actions;
    std::memset(state.tri_channels, 0, sizeof state.tri_channels);
    copy_text(state.tri_channels, field_text(record.tri_channels));
}

// A camera's alarms as the database last described them, the first time they are asked for.
CameraAlarmChannel *loaded_channel(RecorderModel &model, int number)
{
    CameraAlarmChannel *channel = channel_state<CameraAlarms>(model, number);
    if (channel == nullptr || channel->loaded)
        return channel;
    channel->loaded = true;
    CameraAlarmRecord record{};
    if (vkdb_read(VKDB_MAIN, k_kind_cameraio, number, &record) == 0)
        channel->io.enable = record.enable;
    if (vkdb_read(VKDB_MAIN, k_kind_volumedetect, number, &record) == 0)
        channel->audio.enable = record.enable;
    take_stored_actions(channel->io, k_kind_cameraio, number);
    take_stored_actions(channel->audio, k_kind_volumedetect, number);
    channel->io.cam_id = channel->audio.cam_id = number;
    return channel;
}

// The state of the request's channel; another channel number gets a cleared record with result -1
// (no camera there).
template <typename State> void answer_state(RecorderModel &model, CoreRequest &request, State CameraAlarmChannel::*state)
{
    const int number = request.arg<int32_t>(0);
    if (CameraAlarmChannel *channel = loaded_channel(model, number)) {
        request.answer_record(channel->*state);
        return;
    }
    State none{};
    none.cam_id = number;
    none.result = -1;
    request.answer_record(none);
}

void on_get_camera_io(RecorderModel &model, CoreRequest &request) { answer_state(model, request, &CameraAlarmChannel::io); }
void on_get_camera_audio(RecorderModel &model, CoreRequest &request)
{
    answer_state(model, request, &CameraAlarmChannel::audio);
}

void on_set_camera_io(RecorderModel &model, CoreRequest &request)
{
    const auto update = request.arg<CameraIoAlarmSet>();
    if (CameraAlarmChannel *channel = loaded_channel(model, update.cam_id)) {
        channel->io.enable = update.enable;
        channel->io.type = update.type;
        take_stored_actions(channel->io, k_kind_cameraio, update.cam_id);
    }
}

void on_set_camera_audio(RecorderModel &model, CoreRequest &request)
{
    const auto update = request.arg<CameraAudioAlarmSet>();
    if (CameraAlarmChannel *channel = loaded_channel(model, update.cam_id)) {
        CameraAudioAlarmState &state = channel->audio;
        state.enable = update.enable;
        state.type = update.type;
        state.volume = update.volume;
        state.duration = update.duration;
        state.on_event = update.on_event;
        state.off_event = update.off_event;
        state.ongoing_event = update.ongoing_event;
        take_stored_actions(state, k_kind_volumedetect, update.cam_id);
    }
}

void reload_video_loss(RecorderModel &model, int number)
{
    if (CameraAlarmChannel *channel = channel_state<CameraAlarms>(model, number)) {
        channel->video_loss = VideoLossRecord{};
        read_video_lost(VKDB_MAIN, &channel->video_loss, number);
    }
}

void reload_alarm_in(RecorderModel &model, int number)
{
    if (number >= 0 && number < RECORDER_ALARM_INPUTS) {
        AlarmInRecord &settings = model_part<CameraAlarms>(model).alarm_in[number];
        settings = AlarmInRecord{};
        read_alarm_in(VKDB_MAIN, &settings, number);
    }
}

template <void (*Reload)(RecorderModel &, int)> void reload_one(RecorderModel &model, CoreRequest &request)
{
    Reload(model, request.arg<int32_t>());
}
template <void (*Reload)(RecorderModel &, int)> void reload_mask(RecorderModel &model, CoreRequest &request)
{
    const auto mask = request.arg<uint64_t>();
    for (int n = 0; n < EVENT_CHANNELS; ++n)
        if (mask & (uint64_t{1} << n))
            Reload(model, n);
}

constexpr FamilyHandler k_event_families[] = {
    {Role::Answers, row("/6090"), on_get_camera_io},
    {Role::Answers, row("/6092"), on_get_camera_audio},
    {Role::Observes, request(REQ_CAMERA_IO_ALARM_SET), on_set_camera_io},
    {Role::Observes, request(REQ_CAMERA_AUDIO_ALARM_SET), on_set_camera_audio},
    {Role::Observes, request(REQ_VIDEO_LOSS_CHANGED), reload_one<reload_video_loss>},
    {Role::Observes, request(REQ_VIDEO_LOSS_LIST_CHANGED), reload_mask<reload_video_loss>},
    {Role::Observes, request(REQ_ALARM_IN_CHANGED), reload_one<reload_alarm_in>},
    {Role::Observes, request(REQ_ALARM_IN_LIST_CHANGED), reload_mask<reload_alarm_in>},
};

} // namespace

CORESIM_FAMILY(event_families, k_event_families);
