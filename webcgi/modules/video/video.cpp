// Video and events module: one request row per code and the registration. Its handler families
// live beside this file: motion.cpp (motion detection and its event actions, through the
// event-action set of common/event_actions.h that every event family shares) and ptz_actions.cpp
// (the PTZ action entries of every event type). The module's records are in motion_records.h.
#include <array>

#include "kit.h"
#include "request_row.h"
#include "motion_records.h"
#include "event_families_records.h"
#include "video.h"

namespace {

constexpr int32_t k_last_channel = EVENT_CHANNELS - 1;
constexpr MemberSpec k_chnid_member[] = {{"chnid", MemberType::Int, 0, k_last_channel, Required}};
// The schedule writes: {"camId", "schedule"}.
constexpr MemberSpec k_schedule_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"schedule", MemberType::Array},
};
constexpr MemberSpec k_motion_settings_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"enable", MemberType::Int, 0, 2, Required},
    {"sensitivity", MemberType::Int, 0, INT32_MAX, Required},
    {"triAlarms", MemberType::Int, 0, INT32_MAX, Required},
    {"interval", MemberType::Int, 0, INT32_MAX, Required},
    {"triChannels", MemberType::Text, INT32_MIN, INT32_MAX, Required},
    {"motionTable", MemberType::Text, INT32_MIN, INT32_MAX, Required},
    {"enableMS", MemberType::Int, INT32_MIN, INT32_MAX, Required},
};
constexpr MemberSpec k_motion_copy_members[] = {
    {"chnid", MemberType::Int, 0, k_last_channel, Required},
    {"dialog", MemberType::Object},
    {"enableMS", MemberType::Int},
    {"sensitivity", MemberType::Int},
    {"motionTable", MemberType::Text},
    {"copyChn", MemberType::Array},
    {"copyCnt", MemberType::Int},
};
constexpr MemberSpec k_motion_schedule_info_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"sensitivity", MemberType::Int},
    {"enableMS", MemberType::Int},
    {"enable", MemberType::Int},
    {"triAlarms", MemberType::Int},
    {"interval", MemberType::Int},
    {"schedule", MemberType::Array},
};
constexpr MemberSpec k_motion_trigger_info_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"sensitivity", MemberType::Int},
    {"triChannels", MemberType::Text},
    {"triAlarms", MemberType::Int},
    {"interval", MemberType::Int},
    {"enableMS", MemberType::Int},
};
constexpr MemberSpec k_motion_email_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"enable", MemberType::Int},
    {"interval", MemberType::Int},
    {"schedule", MemberType::Array},
};
constexpr MemberSpec k_motion_trigger_type_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"type", MemberType::Int},
    {"triChannels", MemberType::Text},
    {"triAlarms", MemberType::Int},
};
constexpr MemberSpec k_motion_map_members[] = {{"id", MemberType::Int, 0, k_last_channel, Required}};

// PTZ action entries: the event type and channel, then the entry.
constexpr MemberSpec k_ptz_list_members[] = {
    {"type", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"chn_id", MemberType::Int, 0, k_last_channel, Required},
};
constexpr MemberSpec k_ptz_entry_members[] = {
    {"acto_ptz_channel", MemberType::Int}, {"acto_ptz_type", MemberType::Int},
    {"acto_ptz_preset", MemberType::Int},  {"acto_ptz_patrol", MemberType::Int},
    {"acto_ptz_pattern", MemberType::Int},
};
constexpr MemberSpec k_ptz_old_channel_member[] = {{"old_chn_id", MemberType::Int}};
constexpr MemberSpec k_ptz_delete_member[] = {{"acto_ptz_channel", MemberType::Int, 0, INT32_MAX, Required}};
constexpr MemberSpec k_ptz_channels_member[] = {{"ptzChannel", MemberType::Array}};
constexpr auto k_ptz_add_members = join_members(k_ptz_list_members, k_ptz_entry_members);
constexpr auto k_ptz_update_members = join_members(k_ptz_list_members, k_ptz_entry_members, k_ptz_old_channel_member);
constexpr auto k_ptz_delete_members = join_members(k_ptz_list_members, k_ptz_delete_member);
constexpr auto k_ptz_delete_list_members = join_members(k_ptz_list_members, k_ptz_channels_member);

// Members of: OSD, channel names and privacy masks (osd.cpp).

// Members of: Video loss, alarm-input schedules, camera I/O and audio alarms (event_families.cpp).
constexpr MemberSpec k_video_loss_short_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"enable", MemberType::Int, 0, 2, Required},
    {"triAlarms", MemberType::Int, 0, INT32_MAX, Required},
    {"interval", MemberType::Int, 0, INT32_MAX, Required},
};
constexpr MemberSpec k_video_loss_schedule_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"schedule", MemberType::Array},
    {"enable", MemberType::Int},
};
constexpr MemberSpec k_video_loss_copy_members[] = {
    {"chnid", MemberType::Int, 0, k_last_channel, Required},
    {"dialog", MemberType::Object},
    {"copyCnt", MemberType::Int},
    {"copyChn", MemberType::Array},
};
// The list requests: the first "cnt" numbers of "chnid".
constexpr MemberSpec k_listed_members[] = {{"cnt", MemberType::Int}, {"chnid", MemberType::Array}};
constexpr MemberSpec k_listed_pair_own[] = {
    {"schedule", MemberType::Array},
    {"enable", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"interval", MemberType::Int, INT32_MIN, INT32_MAX, Required},
};
constexpr MemberSpec k_snapshot_member[] = {{"triSnapshot", MemberType::Text}};
constexpr MemberSpec k_listed_alarms_own[] = {{"triAlarms", MemberType::Int, INT32_MIN, INT32_MAX, Required}};
constexpr MemberSpec k_listed_trigger_own[] = {
    {"camId", MemberType::Int, 0, RECORDER_ALARM_INPUTS - 1, Required},
    {"type", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"triChannels", MemberType::Text},
    {"triAlarms", MemberType::Int},
};
constexpr MemberSpec k_listed_ptz_own[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"schedule", MemberType::Array},
};
constexpr auto k_listed_pair_members = join_members(k_listed_pair_own, k_listed_members);
constexpr auto k_listed_email_members = join_members(k_listed_pair_own, k_listed_members, k_snapshot_member);
constexpr auto k_listed_alarms_members = join_members(k_listed_alarms_own, k_listed_members);
constexpr auto k_listed_trigger_members = join_members(k_listed_trigger_own, k_listed_members);
constexpr auto k_listed_ptz_members = join_members(k_listed_ptz_own, k_listed_members);
constexpr MemberSpec k_camera_io_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"enable", MemberType::Int, 0, 1, Required},
    {"type", MemberType::Int, 0, INT32_MAX, Required},
    {"triActions", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"triChannels", MemberType::Text, INT32_MIN, INT32_MAX, Required},
};
constexpr MemberSpec k_camera_audio_own[] = {
    {"volume", MemberType::Int, 0, INT32_MAX, Required},
    {"duration", MemberType::Int, 0, INT32_MAX, Required},
    {"onEvent", MemberType::Int, 0, INT32_MAX, Required},
    {"offEvent", MemberType::Int, 0, INT32_MAX, Required},
    {"ongoingEvent", MemberType::Int, 0, INT32_MAX, Required},
};
constexpr auto k_camera_audio_members = join_members(k_camera_io_members, k_camera_audio_own);

// Members of: Exceptions (exceptions.cpp).
constexpr MemberSpec k_exception_members[] = {
    {"exception", MemberType::Array, INT32_MIN, INT32_MAX, Required},
    {"httpParams", MemberType::Object},
};

// Members of: Smart analytics (VCA) and smart-event actions (vca.cpp).

// Members of: Licence plates (ANPR) (anpr.cpp).

// Members of: Snapshot schedules and settings (snapshot.cpp).

// Members of: Regional people counting (people_counting.cpp).

// Every code here needs the event right. The set codes answer "OK"; a change is announced to the
// core daemon with the channel's settings-changed notice (1403).
constexpr Right R = Right::Event;
constexpr ErrorAnswer TextError = ErrorAnswer::Text;
constexpr ErrorAnswer JsonError = ErrorAnswer::Json;
constexpr DaemonExchange k_motion_changed{.request = REQ_MOTION_CHANGED};
constexpr DaemonExchange k_video_loss_changed{.request = REQ_VIDEO_LOSS_CHANGED};
constexpr DaemonExchange k_video_loss_list_changed{.request = REQ_VIDEO_LOSS_LIST_CHANGED};
constexpr DaemonExchange k_alarm_in_list_changed{.request = REQ_ALARM_IN_LIST_CHANGED};

constexpr RequestRow k_video_rows[] = {
    // Motion detection and its event actions (motion.cpp).
    {.code = "/6010", HANDLER(on_get_motion_info), .intake = Intake::Json, .members = k_chnid_member, .right = R,
     .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .description = "read a channel's motion settings, schedules and actions"},
    {.code = "/6011", HANDLER(on_get_motion_audible_schedule), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .description = "read a channel's motion audible schedule"},
    {.code = "/6012", HANDLER(on_set_motion_info), .intake = Intake::Json, .members = k_motion_settings_members,
     .right = R, .answer = Answer::Text, .daemon = k_motion_changed,
     .description = "store a channel's whole motion record and set up its camera"},
    {.code = "/6013", HANDLER(on_set_motion_schedule), .intake = Intake::Json, .members = k_schedule_members,
     .right = R, .answer = Answer::Text, .daemon = k_motion_changed,
     .description = "store a channel's motion schedule"},
    {.code = "/6098", HANDLER(on_get_motion_map), .intake = Intake::Json, .members = k_motion_map_members,
     .right = R, .answer = Answer::Json, .no_answer = TextError,
     .daemon = {REQ_CAMERA_MOTION_MAP_GET, RSP_CAMERA_MOTION_MAP_GET, sizeof(CameraMotionMap)},
     .builder = on_get_motion_map_cb, .description = "read the camera's motion grid"},
    {.code = "/6112", HANDLER(on_set_motion_copy_info), .intake = Intake::Json, .members = k_motion_copy_members,
     .right = R, .answer = Answer::Text, .daemon = k_motion_changed,
     .description = "store a channel's motion grid and actions and copy them to other channels"},
    {.code = "/6113", HANDLER(on_set_motion_schedule_info), .intake = Intake::Json,
     .members = k_motion_schedule_info_members, .right = R, .answer = Answer::Text, .daemon = k_motion_changed,
     .description = "store a stored channel's motion settings and schedule"},
    {.code = "/6114", HANDLER(on_set_motion_trigger_info), .intake = Intake::Json,
     .members = k_motion_trigger_info_members, .right = R, .answer = Answer::Text, .daemon = k_motion_changed,
     .description = "store a stored channel's motion trigger settings"},
    {.code = "/6117", HANDLER(on_set_motion_event_actions), .intake = Intake::Json, .members = k_chnid_member,
     .right = R, .answer = Answer::Text, .bad_body = JsonError, .refused = JsonError, .daemon = k_motion_changed,
     .description = "store the actions of a channel's motion events"},
    {.code = "/6118", HANDLER(on_set_motion_email_info), .intake = Intake::Json, .members = k_motion_email_members,
     .right = R, .answer = Answer::Text, .refused = TextError, .daemon = k_motion_changed,
     .description = "store a channel's motion e-mail action and schedule"},
    {.code = "/6119", HANDLER(on_set_motion_trigger_type), .intake = Intake::Json,
     .members = k_motion_trigger_type_members, .right = R, .answer = Answer::Text, .refused = TextError,
     .daemon = k_motion_changed, .description = "store a channel's trigger channels (type 1) or alarm outputs (type 2)"},
    {.code = "/6120", HANDLER(on_get_motion_email_schedule), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .description = "read a channel's motion e-mail schedule"},
    {.code = "/6152", HANDLER(on_set_motion_effective_schedule), .intake = Intake::Json, .members = k_schedule_members,
     .right = R, .answer = Answer::Text, .refused = TextError, .daemon = k_motion_changed,
     .description = "store a channel's motion effective schedule"},
    {.code = "/6153", HANDLER(on_get_motion_effective_schedule), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .description = "read a channel's motion effective schedule"},
    {.code = "/6158", HANDLER(on_get_motion_ptz_schedule), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .description = "read a channel's motion PTZ schedule"},
    {.code = "/6159", HANDLER(on_set_motion_ptz_schedule), .intake = Intake::Json, .members = k_schedule_members,
     .right = R, .answer = Answer::Text, .refused = TextError, .daemon = k_motion_changed,
     .description = "store a channel's motion PTZ schedule"},

    // PTZ action entries of any event type (ptz_actions.cpp).
    {.code = "/6160", HANDLER(on_set_ptz_action_add), .intake = Intake::Json, .members = k_ptz_add_members,
     .right = R, .answer = Answer::Text, .refused = TextError, .description = "add a PTZ action entry"},
    {.code = "/6161", HANDLER(on_get_ptz_action_list), .intake = Intake::Json, .members = k_ptz_list_members,
     .right = R, .answer = Answer::Json, .refused = TextError,
     .description = "list the PTZ action entries of an event type and channel"},
    {.code = "/6162", HANDLER(on_set_ptz_action_delete), .intake = Intake::Json, .members = k_ptz_delete_members,
     .right = R, .answer = Answer::Text, .refused = TextError, .description = "delete a PTZ action entry"},
    {.code = "/6163", HANDLER(on_set_ptz_action_update), .intake = Intake::Json, .members = k_ptz_update_members,
     .right = R, .answer = Answer::Text, .refused = TextError, .description = "change a PTZ action entry"},
    {.code = "/6164", HANDLER(on_set_ptz_action_delete_list), .intake = Intake::Json,
     .members = k_ptz_delete_list_members, .right = R, .answer = Answer::Text, .refused = TextError,
     .description = "delete several PTZ action entries"},

    // OSD, channel names and privacy masks (osd.cpp).

    // Video loss, alarm-input schedules, camera I/O and audio alarms (event_families.cpp). A change
    // is announced with 1402 (a video-loss channel), 1404 (an alarm input), 1414 or 1415 (a list).
    {.code = "/6014", HANDLER(on_get_video_loss_info), .intake = Intake::Number, .right = R, .answer = Answer::Json,
     .description = "read a channel's short video-loss settings"},
    {.code = "/6015", HANDLER(on_get_video_loss_audible_schedule), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .description = "read a channel's video-loss audible schedule"},
    {.code = "/6016", HANDLER(on_set_video_loss_info), .intake = Intake::Json, .members = k_video_loss_short_members,
     .right = R, .answer = Answer::Text, .daemon = k_video_loss_changed,
     .description = "store a channel's video-loss alarm outputs and interval"},
    {.code = "/6017", HANDLER(on_set_video_loss_schedule), .intake = Intake::Json,
     .members = k_video_loss_schedule_members, .right = R, .answer = Answer::Text, .daemon = k_video_loss_changed,
     .description = "store a channel's video-loss schedule and switch"},
    {.code = "/6094", HANDLER(on_get_video_loss_actions), .intake = Intake::Json, .members = k_chnid_member,
     .right = R, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .description = "read a channel's video-loss settings, schedules and actions"},
    {.code = "/6095", HANDLER(on_set_video_loss_copy_info), .intake = Intake::Json,
     .members = k_video_loss_copy_members, .right = R, .answer = Answer::Text, .bad_body = JsonError,
     .refused = JsonError, .daemon = k_video_loss_list_changed,
     .description = "store a channel's video-loss actions and copy them to other channels"},
    {.code = "/6121", HANDLER(on_set_video_loss_audible_list), .intake = Intake::Json,
     .members = k_listed_pair_members, .right = R, .answer = Answer::Text, .daemon = k_video_loss_list_changed,
     .description = "store the video-loss audible action and schedule of listed channels"},
    {.code = "/6122", HANDLER(on_set_video_loss_email_list), .intake = Intake::Json,
     .members = k_listed_pair_members, .right = R, .answer = Answer::Text, .daemon = k_video_loss_list_changed,
     .description = "store the video-loss e-mail action and schedule of listed channels"},
    {.code = "/6123", HANDLER(on_set_video_loss_alarm_out_list), .intake = Intake::Json,
     .members = k_listed_alarms_members, .right = R, .answer = Answer::Text, .daemon = k_video_loss_list_changed,
     .description = "store the video-loss alarm outputs of listed channels"},
    {.code = "/6124", HANDLER(on_get_video_loss_email_schedule), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .description = "read a channel's video-loss e-mail schedule"},
    {.code = "/6165", HANDLER(on_set_video_loss_ptz_list), .intake = Intake::Json, .members = k_listed_ptz_members,
     .right = R, .answer = Answer::Text, .refused = TextError, .daemon = k_video_loss_list_changed,
     .description = "copy a channel's video-loss PTZ actions and store the PTZ schedule of listed channels"},
    {.code = "/6166", HANDLER(on_get_video_loss_ptz_schedule), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .description = "read a channel's video-loss PTZ schedule"},
    {.code = "/6125", HANDLER(on_set_alarm_in_audible_list), .intake = Intake::Json, .members = k_listed_pair_members,
     .right = R, .answer = Answer::Text, .daemon = k_alarm_in_list_changed,
     .description = "store the audible action and schedule of listed alarm inputs"},
    {.code = "/6126", HANDLER(on_set_alarm_in_email_list), .intake = Intake::Json, .members = k_listed_email_members,
     .right = R, .answer = Answer::Text, .daemon = k_alarm_in_list_changed,
     .description = "store the e-mail action and schedule of listed alarm inputs"},
    {.code = "/6127", HANDLER(on_set_alarm_in_trigger_list), .intake = Intake::Json,
     .members = k_listed_trigger_members, .right = R, .answer = Answer::Text, .daemon = k_alarm_in_list_changed,
     .description = "store the trigger channels (type 0) or alarm outputs of listed alarm inputs"},
    {.code = "/6128", HANDLER(on_get_alarm_in_email_schedule), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .description = "read an alarm input's e-mail schedule"},
    {.code = "/6129", HANDLER(on_get_alarm_in_audible_schedule), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .description = "read an alarm input's audible schedule"},
    {.code = "/6167", HANDLER(on_set_alarm_in_ptz_list), .intake = Intake::Json, .members = k_listed_ptz_members,
     .right = R, .answer = Answer::Text, .refused = TextError, .daemon = k_alarm_in_list_changed,
     .description = "copy an alarm input's PTZ actions and store the PTZ schedule of listed inputs"},
    {.code = "/6168", HANDLER(on_get_alarm_in_ptz_schedule), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .description = "read an alarm input's PTZ schedule"},
    {.code = "/6169", HANDLER(on_get_alarm_in_effective_schedule), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .description = "read an alarm input's effective schedule"},
    {.code = "/6170", HANDLER(on_set_alarm_in_effective_schedule), .intake = Intake::Json,
     .members = k_schedule_members, .right = R, .answer = Answer::Text, .refused = TextError,
     .daemon = {.request = REQ_ALARM_IN_CHANGED}, .description = "store an alarm input's effective schedule"},
    {.code = "/6090", HANDLER(on_get_camera_io_alarm), .intake = Intake::Number, .right = R, .answer = Answer::Json,
     .no_answer = JsonError,
     .daemon = {REQ_CAMERA_IO_ALARM_GET, RSP_CAMERA_IO_ALARM_GET, sizeof(CameraIoAlarmState)},
     .builder = on_get_camera_io_alarm_cb, .description = "read a camera's I/O alarm"},
    {.code = "/6091", HANDLER(on_set_camera_io_alarm), .intake = Intake::Json, .members = k_camera_io_members,
     .right = R, .answer = Answer::Text, .daemon = {.request = REQ_CAMERA_IO_ALARM_SET},
     .description = "store a camera's I/O alarm and set it in the camera"},
    {.code = "/6092", HANDLER(on_get_camera_audio_alarm), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_CAMERA_AUDIO_ALARM_GET, RSP_CAMERA_AUDIO_ALARM_GET, sizeof(CameraAudioAlarmState)},
     .builder = on_get_camera_audio_alarm_cb, .description = "read a camera's audio alarm"},
    {.code = "/6093", HANDLER(on_set_camera_audio_alarm), .intake = Intake::Json, .members = k_camera_audio_members,
     .right = R, .answer = Answer::Text, .daemon = {.request = REQ_CAMERA_AUDIO_ALARM_SET},
     .description = "store a camera's audio alarm and set it in the camera"},

    // Exceptions (exceptions.cpp).
    {.code = "/6998", HANDLER(on_set_exceptions), .intake = Intake::Json, .members = k_exception_members, .right = R,
     .answer = Answer::Json, .daemon = {.request = REQ_EXCEPTION_TRIGGERS_CHANGED},
     .description = "store the exceptions' trigger settings and HTTP notifications"},
    {.code = "/6999", HANDLER(on_get_exceptions), .right = R, .answer = Answer::Json,
     .description = "read the exceptions' trigger settings and HTTP notifications"},

    // Smart analytics (VCA) and smart-event actions (vca.cpp).

    // Licence plates (ANPR) (anpr.cpp).

    // Snapshot schedules and settings (snapshot.cpp).

    // Regional people counting (people_counting.cpp).
};

} // namespace

WEBCGI_MODULE(video, k_video_rows)
