// Video and events module: one request row per code and the registration. Its handler families
// live beside this file: motion.cpp (motion detection and its event actions, through the
// event-action set of common/event_actions.h that every event family shares) and ptz_actions.cpp
// (the PTZ action entries of every event type). The module's records are in motion_records.h.
#include <array>

#include "kit.h"
#include "request_row.h"
#include "anpr_fields.h"
#include "motion_records.h"
#include "snapshot_records.h"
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

// Members of: Exceptions (exceptions.cpp).

// Members of: Smart analytics (VCA) and smart-event actions (vca.cpp).

// Members of: Licence plates (ANPR) (anpr.cpp).
constexpr MemberSpec k_anpr_mode_members[] = {
    {"chnid", MemberType::Int, 0, k_last_channel, Required},
    {"mode", MemberType::Int, ANPR_MODE_GENERAL, ANPR_MODE_VISITOR, Required},
};
constexpr MemberSpec k_anpr_action_members[] = {{"dialog", MemberType::Object}, {"enable", MemberType::Int}};
constexpr auto k_anpr_set_actions_members = join_members(k_anpr_mode_members, k_anpr_action_members);
// The settings record's members (anpr_fields.h) after these.
constexpr MemberSpec k_anpr_settings_extra_members[] = {
    {"chnid", MemberType::Int, 0, k_last_channel, Required},
    {"dialog", MemberType::Object},
    {"formatData", MemberType::Object},
    {"region", MemberType::Array},
    {"roi", MemberType::Array},
    {"preset", MemberType::Array},
};
constexpr auto k_anpr_settings_members = record_members(k_anpr_settings_fields, k_anpr_settings_extra_members);
constexpr MemberSpec k_plate_batch_members[] = {
    {"cnt", MemberType::Int, 1, ANPR_PLATE_BATCH_MAX, Required},
    {"plate", MemberType::Array},
};
constexpr MemberSpec k_plate_wildcards_members[] = {
    {"chnid", MemberType::Int, 0, k_last_channel, Required},
    {"filter", MemberType::Int},
    {"wildcards", MemberType::Array},
};

// Members of: Snapshot schedules and settings (snapshot.cpp).
constexpr MemberSpec k_snapshot_schedule_members[] = {
    {"schedule", MemberType::Array}, {"cnt", MemberType::Int}, {"chnid", MemberType::Array}};
constexpr MemberSpec k_snapshot_settings_members[] = {
    {"resolution", MemberType::Int}, {"quality", MemberType::Int}, {"interval", MemberType::Int},
    {"interval_unit", MemberType::Int}, {"expiration_date", MemberType::Int}, {"cnt", MemberType::Int},
    {"chnid", MemberType::Array}};
constexpr MemberSpec k_snapshot_start_stop_members[] = {
    {"snapshotCnt", MemberType::Int}, {"snapshotChnId", MemberType::Array},
    {"stopCnt", MemberType::Int}, {"stopChnId", MemberType::Array}};

// Members of: Regional people counting (people_counting.cpp).

// Every code here needs the event right. The set codes answer "OK"; a change is announced to the
// core daemon with the channel's settings-changed notice (1403).
constexpr Right R = Right::Event;
constexpr ErrorAnswer TextError = ErrorAnswer::Text;
constexpr ErrorAnswer JsonError = ErrorAnswer::Json;
constexpr DaemonExchange k_motion_changed{.request = REQ_MOTION_CHANGED};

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

    // Video loss, alarm-input schedules, camera I/O and audio alarms (event_families.cpp).

    // Exceptions (exceptions.cpp).

    // Smart analytics (VCA) and smart-event actions (vca.cpp).

    // Licence plates (ANPR) (anpr.cpp). The actions of the list modes need the event right; the
    // recognition settings, wildcards and plate lists the smart-analysis right.
    {.code = "/6179", HANDLER(on_get_anpr_actions), .intake = Intake::Json, .members = k_anpr_mode_members,
     .right = R, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .description = "read the actions of a channel's plate list mode"},
    {.code = "/6180", HANDLER(on_set_anpr_actions), .intake = Intake::Json, .members = k_anpr_set_actions_members,
     .right = R, .answer = Answer::Text, .bad_body = JsonError, .refused = JsonError,
     .daemon = {.request = REQ_ANPR_ACTIONS_CHANGED},
     .description = "store the actions of a channel's plate list mode"},
    {.code = "/6181", HANDLER(on_get_anpr_settings), .intake = Intake::Json, .members = k_chnid_member,
     .right = Right::SmartAnalysis, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .no_answer = JsonError, .daemon = {REQ_ANPR_SETTINGS_GET, RSP_ANPR_SETTINGS_GET, sizeof(AnprSettings)},
     .builder = on_get_anpr_settings_cb, .description = "read the camera's plate recognition settings"},
    {.code = "/6182", HANDLER(on_set_anpr_settings), .intake = Intake::Json, .members = k_anpr_settings_members,
     .right = Right::SmartAnalysis, .answer = Answer::Text, .bad_body = JsonError, .refused = JsonError,
     .no_answer = JsonError, .daemon = {REQ_ANPR_SETTINGS_SET, RSP_ANPR_SETTINGS_SET, sizeof(AnprResult)},
     .builder = on_set_anpr_settings_cb,
     .description = "store the general plate actions, send the wildcards and set the camera's recognition"},
    {.code = "/6183", HANDLER(on_set_anpr_plates_delete), .intake = Intake::Json, .members = k_plate_batch_members,
     .right = Right::SmartAnalysis, .answer = Answer::Text, .bad_body = JsonError, .refused = TextError,
     .description = "remove plates from the plate lists"},
    {.code = "/6184", HANDLER(on_set_anpr_plates_add), .intake = Intake::Json, .members = k_plate_batch_members,
     .right = Right::SmartAnalysis, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .description = "add plates to the plate lists"},
    {.code = "/6185", HANDLER(on_set_anpr_plates_change), .intake = Intake::Json, .members = k_plate_batch_members,
     .right = Right::SmartAnalysis, .answer = Answer::Text, .bad_body = TextError, .refused = TextError,
     .description = "replace plates of the plate lists"},
    {.code = "/6186", HANDLER(on_get_anpr_support), .intake = Intake::Json, .members = k_chnid_member,
     .right = Right::SmartAnalysis, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .no_answer = JsonError, .daemon = {REQ_ANPR_SUPPORT_GET, RSP_ANPR_SUPPORT_GET, sizeof(AnprSupport)},
     .builder = on_get_anpr_support_cb, .description = "read whether the camera recognises plates"},
    {.code = "/6190", HANDLER(on_get_plate_wildcards), .intake = Intake::Json, .members = k_chnid_member,
     .right = Right::SmartAnalysis, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .no_answer = JsonError, .daemon = {REQ_PLATE_WILDCARDS_GET, RSP_PLATE_WILDCARDS_GET, sizeof(PlateWildcards)},
     .builder = on_get_plate_wildcards_cb, .description = "read the camera's plate wildcards"},
    {.code = "/6191", HANDLER(on_set_plate_wildcards), .intake = Intake::Json, .members = k_plate_wildcards_members,
     .right = Right::SmartAnalysis, .answer = Answer::Text, .bad_body = JsonError, .refused = JsonError,
     .no_answer = JsonError, .daemon = {REQ_PLATE_WILDCARDS_SET, RSP_PLATE_WILDCARDS_SET, sizeof(AnprResult)},
     .builder = on_set_plate_wildcards_cb, .description = "set the camera's plate wildcards"},

    // Snapshot schedules and settings (snapshot.cpp).
    {.code = "/6174", HANDLER(on_get_snapshot_schedule), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .refused = TextError, .description = "read a channel's snapshot schedule"},
    {.code = "/6175", HANDLER(on_set_snapshot_schedule), .intake = Intake::Json, .members = k_snapshot_schedule_members,
     .right = R, .answer = Answer::Text, .bad_body = TextError, .refused = TextError,
     .daemon = {.request = REQ_SNAPSHOT_SCHEDULES_CHANGED},
     .description = "store one snapshot schedule for a list of channels"},
    {.code = "/6176", HANDLER(on_get_snapshot_info), .intake = Intake::Number, .right = R, .answer = Answer::Json,
     .refused = TextError, .description = "read a channel's snapshot settings"},
    {.code = "/6177", HANDLER(on_set_snapshot_info), .intake = Intake::Json, .members = k_snapshot_settings_members,
     .right = R, .answer = Answer::Text, .bad_body = TextError, .daemon = {.request = REQ_SNAPSHOT_SETTINGS_CHANGED},
     .description = "store one snapshot setting for a list of channels"},
    {.code = "/6178", HANDLER(on_set_snapshot_start_stop), .intake = Intake::Json,
     .members = k_snapshot_start_stop_members, .right = R, .answer = Answer::Text, .bad_body = TextError,
     .daemon = {.request = REQ_SNAPSHOT_START_STOP}, .description = "start or stop snapshots on lists of channels"},

    // Regional people counting (people_counting.cpp).
};

} // namespace

WEBCGI_MODULE(video, k_video_rows)
