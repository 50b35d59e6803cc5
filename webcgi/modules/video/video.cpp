// Video and events module: one request row per code and the registration. Its handler families
// live beside this file, each with its records in <family>_records.h (and its field lists in
// <family>_fields.h where the rows build their members from them):
//   motion.cpp          motion detection and its event actions, on the event-action set of
//                       common/event_actions.h that every event family shares
//   ptz_actions.cpp     the PTZ action entries of every event type
//   osd.cpp             OSD, channel names and privacy masks
//   event_families.cpp  video loss, alarm-input schedules, camera I/O and audio alarms
//   exceptions.cpp      the actions of the recorder's exceptions
//   vca.cpp             the cameras' smart analytics (detection rules, lines, boxes, fisheye, zoom)
//   smart_events.cpp    the actions of the smart events
//   anpr.cpp            licence plates: recognition settings, list modes and plate lists
//   snapshot.cpp        snapshot schedules and settings
//   people_counting.cpp regional people counting and its actions
#include <array>

#include "anpr_fields.h"
#include "event_families_records.h"
#include "kit.h"
#include "motion_records.h"
#include "osd_records.h"
#include "people_counting_records.h"
#include "request_row.h"
#include "snapshot_records.h"
#include "video.h"

namespace {

// The highest channel index. Every channel member below is bounded 0 to k_last_channel, which
// gives exactly EVENT_CHANNELS accepted values. This is the same range as FisheyeMode's
// required_range(0, EVENT_CHANNELS - 1) in vca_records.h and the limit get_channel_mask applies to
// a copy mask.
constexpr int32_t k_last_channel = EVENT_CHANNELS - 1;
// A body with a single required "chnid" in channel range. The rows /6010, /6117, /6094, /6181,
// /6186, /6190 and /6096 all use it, so a change to its bounds reaches each of them.
constexpr MemberSpec k_chnid_member[] = {{"chnid", MemberType::Int, 0, k_last_channel, Required}};
// The schedule writes: {"camId", "schedule"}.
constexpr MemberSpec k_schedule_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"schedule", MemberType::Array},
};
// Members of /6012, all Required. A MemberSpec is filled in order (key, type, lower bound, upper
// bound, flag), so the Text members still spell out INT32_MIN and INT32_MAX to reach the flag's
// position. "enable" accepts only 0 to 2 and "enableMS" any int32 value. Sensitivity, triAlarms
// and interval reject negatives.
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
// /6112 needs only the channel; the grid ("motionTable"), the actions "dialog" object and the copy
// targets are optional. Here "copyChn" is an Array with a separate "copyCnt". The VCA-settings and
// people-counting rows below take "copyChn" as Text instead.
constexpr MemberSpec k_motion_copy_members[] = {
    {"chnid", MemberType::Int, 0, k_last_channel, Required},
    {"dialog", MemberType::Object},
    {"enableMS", MemberType::Int},
    {"sensitivity", MemberType::Int},
    {"motionTable", MemberType::Text},
    {"copyChn", MemberType::Array},
    {"copyCnt", MemberType::Int},
};
// /6113 changes a channel already stored, so only "camId" is required and range-checked. Each
// other key is given only a key and a type, with no Required flag, so a body may bring any subset
// of them.
constexpr MemberSpec k_motion_schedule_info_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"sensitivity", MemberType::Int},
    {"enableMS", MemberType::Int},
    {"enable", MemberType::Int},
    {"triAlarms", MemberType::Int},
    {"interval", MemberType::Int},
    {"schedule", MemberType::Array},
};
// /6114, the trigger settings of a stored channel. As in /6113, "camId" is the only required and
// bounded key, and the others pass unbounded when present.
constexpr MemberSpec k_motion_trigger_info_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"sensitivity", MemberType::Int},
    {"triChannels", MemberType::Text},
    {"triAlarms", MemberType::Int},
    {"interval", MemberType::Int},
    {"enableMS", MemberType::Int},
};
// /6118: the e-mail switch, its interval and its schedule array, all optional behind the required
// "camId".
constexpr MemberSpec k_motion_email_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"enable", MemberType::Int},
    {"interval", MemberType::Int},
    {"schedule", MemberType::Array},
};
// /6119 stores trigger channels for "type" 1 and alarm outputs for "type" 2, per its row. For that
// reason both "triChannels" and "triAlarms" are optional here and neither is checked against the
// type.
constexpr MemberSpec k_motion_trigger_type_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"type", MemberType::Int},
    {"triChannels", MemberType::Text},
    {"triAlarms", MemberType::Int},
};
// /6098 names the channel "id", not "camId" or "chnid". Its row then asks the core daemon for the
// grid, and its builder answers from a response of sizeof(CameraMotionMap).
constexpr MemberSpec k_motion_map_members[] = {{"id", MemberType::Int, 0, k_last_channel, Required}};

// PTZ action entries: the event type and channel, then the entry.
constexpr MemberSpec k_ptz_list_members[] = {
    {"type", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"chn_id", MemberType::Int, 0, k_last_channel, Required},
};
// The members of one PTZ action entry come straight from PtzActionEntry's keyed fields. A key
// renamed in that record therefore changes what /6160 and /6163 accept.
constexpr auto k_ptz_entry_members = record_members<PtzActionEntry>();
// Optional, and joined only into the update list (/6163), the one PTZ request that names a second
// channel besides "chn_id".
constexpr MemberSpec k_ptz_old_channel_member[] = {{"old_chn_id", MemberType::Int}};
// /6162 names the entry to delete by this key, which is required. Its bounds are 0 to INT32_MAX,
// not the channel range.
constexpr MemberSpec k_ptz_delete_member[] = {{"acto_ptz_channel", MemberType::Int, 0, INT32_MAX, Required}};
// /6164 takes the entries to delete as an array. The member carries no bounds and no Required
// flag.
constexpr MemberSpec k_ptz_channels_member[] = {{"ptzChannel", MemberType::Array}};
// Every PTZ row starts with the type and chn_id pair from k_ptz_list_members. Add is that pair
// followed by the entry's keys.
constexpr auto k_ptz_add_members = join_members(k_ptz_list_members, k_ptz_entry_members);
// Update is the add members plus old_chn_id, three lists joined in that order.
constexpr auto k_ptz_update_members = join_members(k_ptz_list_members, k_ptz_entry_members, k_ptz_old_channel_member);
// Delete is the pair followed by the required "acto_ptz_channel".
constexpr auto k_ptz_delete_members = join_members(k_ptz_list_members, k_ptz_delete_member);
// Delete-list is the pair followed by the "ptzChannel" array.
constexpr auto k_ptz_delete_list_members = join_members(k_ptz_list_members, k_ptz_channels_member);

// Members of: OSD, channel names and privacy masks (osd.cpp).
constexpr auto k_osd_settings_members = record_members<OsdRecord>();
// /6002 reuses OsdRecord's own specs for "camId" and "camName" and drops every other OSD key. A
// channel name is therefore checked by exactly the rules /6001 applies to it.
constexpr auto k_channel_name_members = only_members(record_members<OsdRecord>(), {"camId", "camName"});
// /6019 sends masks to chosen channels. Here "chnid" is an Array of channels, with "cnt" beside
// it, and "area" holds the mask areas. These three are required, and their int32-wide bounds only
// fill the places before the flag. The switches, mosaic keys and "delMask" are optional.
constexpr MemberSpec k_camera_masks_set_members[] = {
    {"cnt", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"chnid", MemberType::Array, INT32_MIN, INT32_MAX, Required},
    {"area", MemberType::Array, INT32_MIN, INT32_MAX, Required},
    {"enable", MemberType::Int},
    {"cgiSdkFlag", MemberType::Int},
    {"num", MemberType::Int},
    {"areaMaskEnable", MemberType::Int},
    {"mosaicSupport", MemberType::Int},
    {"mosaicNum", MemberType::Int},
    {"delMask", MemberType::Int},
};
// One camera by "id", required and in channel range. /6115, /6116 and /6997 each exchange it with
// the core daemon and build their answers in their own callbacks.
constexpr MemberSpec k_camera_id_member[] = {{"id", MemberType::Int, 0, k_last_channel, Required}};
// /6173 deletes one area of one camera. Both keys are required, and the area is bounded from 0 up
// to PRIVACY_MASK_AREAS.
constexpr MemberSpec k_camera_mask_delete_members[] = {
    {"chan_id", MemberType::Int, 0, k_last_channel, Required},
    {"area_id", MemberType::Int, 0, PRIVACY_MASK_AREAS, Required},
};
// /6198: the channel is range-checked, while "maskid" is required but accepts any int32 value.
constexpr MemberSpec k_camera_mask_select_members[] = {
    {"chnid", MemberType::Int, 0, k_last_channel, Required},
    {"maskid", MemberType::Int, INT32_MIN, INT32_MAX, Required},
};
// /6996 takes every keyed field of the camera OSD record. /6997 answers a response of
// sizeof(CameraOsdRecord).
constexpr auto k_camera_osd_members = record_members<CameraOsdRecord>();

// Members of: Video loss, alarm-input schedules, camera I/O and audio alarms (event_families.cpp).
constexpr MemberSpec k_video_loss_short_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"enable", MemberType::Int, 0, 2, Required},
    {"triAlarms", MemberType::Int, 0, INT32_MAX, Required},
    {"interval", MemberType::Int, 0, INT32_MAX, Required},
};
// /6017: the video-loss schedule together with its switch. Unlike /6016, "enable" here is optional
// and unbounded.
constexpr MemberSpec k_video_loss_schedule_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"schedule", MemberType::Array},
    {"enable", MemberType::Int},
};
// /6095 follows the motion copy row: the channel, the actions dialog, and the copy targets as an
// Array with their count. Its row announces the change with the list notice rather than the
// single-channel one.
constexpr MemberSpec k_video_loss_copy_members[] = {
    {"chnid", MemberType::Int, 0, k_last_channel, Required},
    {"dialog", MemberType::Object},
    {"copyCnt", MemberType::Int},
    {"copyChn", MemberType::Array},
};
// The list requests: the first "cnt" numbers of "chnid".
constexpr MemberSpec k_listed_members[] = {{"cnt", MemberType::Int}, {"chnid", MemberType::Array}};
// The audible and e-mail list rows share these three keys. "enable" and "interval" are required,
// but their bounds span all of int32; the schedule array is optional.
constexpr MemberSpec k_listed_pair_own[] = {
    {"schedule", MemberType::Array},
    {"enable", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"interval", MemberType::Int, INT32_MIN, INT32_MAX, Required},
};
// Only the alarm-input e-mail list (/6126) carries a snapshot trigger, joined after the channel
// list.
constexpr MemberSpec k_snapshot_member[] = {{"triSnapshot", MemberType::Text}};
// /6123 takes one required alarm-output value that applies to every listed channel.
constexpr MemberSpec k_listed_alarms_own[] = {{"triAlarms", MemberType::Int, INT32_MIN, INT32_MAX, Required}};
// /6127 addresses alarm inputs, so "camId" is bounded by RECORDER_ALARM_INPUTS - 1 instead of by
// the channel range. "type" is required; per its row, type 0 stores trigger channels and otherwise
// alarm outputs.
constexpr MemberSpec k_listed_trigger_own[] = {
    {"camId", MemberType::Int, 0, RECORDER_ALARM_INPUTS - 1, Required},
    {"type", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"triChannels", MemberType::Text},
    {"triAlarms", MemberType::Int},
};
// Shared by the PTZ list rows of video loss (/6165) and of alarm inputs (/6167). Per their rows,
// the source's PTZ actions are copied and the schedule is stored for the listed entries.
constexpr MemberSpec k_listed_ptz_own[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"schedule", MemberType::Array},
};
// In every listed join the row's own keys come first, followed by "cnt" and "chnid". Here that
// gives schedule, enable and interval, then the list, for /6121, /6122 and /6125.
constexpr auto k_listed_pair_members = join_members(k_listed_pair_own, k_listed_members);
// E-mail lists for alarm inputs (/6126): pair keys, channel list, then triSnapshot, in that order.
constexpr auto k_listed_email_members = join_members(k_listed_pair_own, k_listed_members, k_snapshot_member);
// /6123: the required triAlarms, then the channel list.
constexpr auto k_listed_alarms_members = join_members(k_listed_alarms_own, k_listed_members);
// /6127: the input, its type and its targets, then the channel list.
constexpr auto k_listed_trigger_members = join_members(k_listed_trigger_own, k_listed_members);
// /6165 and /6167: the source camId and the schedule, then the channel list.
constexpr auto k_listed_ptz_members = join_members(k_listed_ptz_own, k_listed_members);
// /6091: every key is required. "enable" is limited to 0 or 1 here, against 0 to 2 for the motion
// and video-loss switches, and "type" rejects negatives.
constexpr MemberSpec k_camera_io_members[] = {
    {"camId", MemberType::Int, 0, k_last_channel, Required},
    {"enable", MemberType::Int, 0, 1, Required},
    {"type", MemberType::Int, 0, INT32_MAX, Required},
    {"triActions", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"triChannels", MemberType::Text, INT32_MIN, INT32_MAX, Required},
};
// The audio alarm's own keys, each required and non-negative.
constexpr MemberSpec k_camera_audio_own[] = {
    {"volume", MemberType::Int, 0, INT32_MAX, Required},
    {"duration", MemberType::Int, 0, INT32_MAX, Required},
    {"onEvent", MemberType::Int, 0, INT32_MAX, Required},
    {"offEvent", MemberType::Int, 0, INT32_MAX, Required},
    {"ongoingEvent", MemberType::Int, 0, INT32_MAX, Required},
};
// /6093 takes the I/O members first. An audio request must therefore also bring camId, enable,
// type, triActions and triChannels, with their I/O bounds.
constexpr auto k_camera_audio_members = join_members(k_camera_io_members, k_camera_audio_own);

// Members of: Exceptions (exceptions.cpp).
constexpr MemberSpec k_exception_members[] = {
    {"exception", MemberType::Array, INT32_MIN, INT32_MAX, Required},
    {"httpParams", MemberType::Object},
};

// Members of: Smart analytics (VCA) and smart-event actions (vca.cpp).
constexpr Right SA = Right::SmartAnalysis;
// Most VCA reads key the channel as "channel", while the VCA sets key it as "chnid". A page
// reading a rule and changing it names the same channel under two keys.
constexpr MemberSpec k_vca_channel_member[] = {{"channel", MemberType::Int, 0, k_last_channel, Required}};
// The reads /6189 and /6192 take "chnid", matching the second-form set /6193.
constexpr MemberSpec k_vca_chnid_member[] = {{"chnid", MemberType::Int, 0, k_last_channel, Required}};
// /6132 adds an optional "type". 0 reads region entrance through 3237 (answered by 8237); any
// other value reads region exit, whose response 8238 is registered in k_video_answers because no
// row names it.
constexpr MemberSpec k_vca_region_get_members[] = {{"channel", MemberType::Int, 0, k_last_channel, Required},
                                                   {"type", MemberType::Int}};
// The detection sets: the channel, the event type, the actions dialog, then the record's keys.
constexpr MemberSpec k_vca_set_extra[] = {
    {"chnid", MemberType::Int, 0, k_last_channel, Required}, {"type", MemberType::Int}, {"dialog", MemberType::Object}};
// The region-based sets add "regionInfo", an array of region entries keyed by
// k_vca_region_entry_fields ("enable", "objType", "time"). For /6133, "type" picks entrance (3244)
// or exit (3245), and the exit response 8245 also comes through k_video_answers.
constexpr MemberSpec k_vca_region_set_extra[] = {{"chnid", MemberType::Int, 0, k_last_channel, Required},
                                                 {"type", MemberType::Int},
                                                 {"dialog", MemberType::Object},
                                                 {"regionInfo", MemberType::Array}};
// Each detection set's members are its field list from vca_fields.h followed by the extra keys.
// The specs come from the record's field definitions, so a key renamed in vca_records.h moves with
// them. Region entrance and exit share this list.
constexpr auto k_region_set_members = record_members(k_region_fields, k_vca_region_set_extra);
// Advanced motion adds "ignore_time" to the region keys.
constexpr auto k_advanced_motion_set_members = record_members(k_advanced_motion_fields, k_vca_region_set_extra);
// Tamper's list has no region or polygon keys, so it takes k_vca_set_extra, which has no
// "regionInfo".
constexpr auto k_tamper_set_members = record_members(k_tamper_fields, k_vca_set_extra);
// Loitering uses "time" and "size" in place of a sensitivity.
constexpr auto k_loitering_set_members = record_members(k_loitering_fields, k_vca_region_set_extra);
// Human detection, like tamper, carries no regions: only enable, tracks and copyChn besides the
// extras.
constexpr auto k_human_set_members = record_members(k_human_fields, k_vca_set_extra);
// Object left takes the ObjectLeftRecord list, whose switches are "left_enable" and
// "remove_enable" rather than one "enable".
constexpr auto k_object_left_set_members = record_members(k_object_left_fields, k_vca_region_set_extra);
// The line coordinates (x1 to y2 in VcaLine and CameraLine) have no keys in the field lists, so
// both line-crossing sets carry them in the "line" array.
constexpr MemberSpec k_vca_lines_extra[] = {
    {"chnid", MemberType::Int, 0, k_last_channel, Required}, {"dialog", MemberType::Object}, {"line", MemberType::Array}};
// /6139 accepts every keyed LineCrossingRecord field: enable, width, height, objtype and copyChn.
// The record's comment says the camera's width and height belong in answers only.
constexpr auto k_line_crossing_set_members = record_members(k_line_crossing_fields, k_vca_lines_extra);
// /6193 uses the second-form list (width, height, sensitivity, lineType, lineScene, copyChn).
// "line" covers the record's VCA_LINES (4) CameraLine entries.
constexpr auto k_camera_line_crossing_set_members = record_members(k_camera_line_crossing_fields, k_vca_lines_extra);
// PeopleCountRecord's copy_chn has no key, so "copyChn" enters only through this extra, as Text,
// alongside the "position" array.
constexpr MemberSpec k_people_counting_extra[] = {{"chnid", MemberType::Int, 0, k_last_channel, Required},
                                                  {"copyChn", MemberType::Text},
                                                  {"position", MemberType::Array}};
// One Array member per PeopleCountLine key, such as lineEnable, startX or autoResetSec. Each array
// holds that key's values for every line, one element per line of the record's VCA_LINES (4).
constexpr auto k_people_counting_line_members = array_members(k_people_counting_line_fields);
// The scalars: the eight people-counting fields in answer order, then chnid, copyChn and position.
constexpr auto k_people_counting_scalar_members = record_members(k_people_counting_fields, k_people_counting_extra);
// /6145 takes the scalars first and the twelve per-line arrays after them.
constexpr auto k_people_counting_set_members = join_members(k_people_counting_scalar_members, k_people_counting_line_members);
// The same three keys as the people-counting extra. VcaSettingsRecord has no copy field and
// CameraVcaSettingsRecord's copy_chn has no key, so "copyChn" exists only here.
constexpr MemberSpec k_vca_settings_extra[] = {{"chnid", MemberType::Int, 0, k_last_channel, Required},
                                               {"copyChn", MemberType::Text},
                                               {"position", MemberType::Array}};
// Shared by /6147 and /6195: both forms hold these scalars at the same offsets, as the
// static_assert in vca_fields.h checks. None of the eight object-box keys is among these members.
constexpr auto k_vca_settings_set_members = record_members(k_vca_settings_fields, k_vca_settings_extra);
// /6154: the keys match PeopleCountClear's channel, line and resetdb. Only the channel is required
// and range-checked.
constexpr MemberSpec k_people_count_clear_members[] = {
    {"channel", MemberType::Int, 0, k_last_channel, Required}, {"line", MemberType::Int}, {"resetdb", MemberType::Int}};
// /6157's "channel" is required, but its bounds are the whole int32 range, so any integer passes
// the member check.
constexpr MemberSpec k_vca_support_members[] = {{"channel", MemberType::Int, INT32_MIN, INT32_MAX, Required}};
// /6130 names the fisheye channel "id", while FisheyeMode and /6131 call it "chnid".
constexpr MemberSpec k_fisheye_get_members[] = {{"id", MemberType::Int, 0, k_last_channel, Required}};
// /6131 keeps four of FisheyeMode's keys and leaves out "result", which the record marks
// answer_only. "chnid" keeps its required_range(0, EVENT_CHANNELS - 1).
constexpr auto k_fisheye_set_members =
    only_members(record_members<FisheyeMode>(), {"chnid", "fishcorrect", "fishmount", "fishdisplay"});
// /6196 sends the 260-byte FisheyeCamera: ddns, ipaddr, username, password and port.
constexpr auto k_fisheye_check_members = record_members<FisheyeCamera>();
// /6197 is the 272-byte FisheyeCameraSet: the FisheyeCamera part first, then transfer, install and
// display. record_members is given the check members because the camera field has no key of its
// own.
constexpr auto k_fisheye_camera_set_members = record_members<FisheyeCameraSet>(k_fisheye_check_members);
// Smart-event actions: the channel and the smart event.
constexpr MemberSpec k_smart_event_members[] = {{"chnid", MemberType::Int, 0, k_last_channel, Required},
                                                {"event", MemberType::Int, 0, SMART_EVENTS - 1, Required}};
// /6150 requires nothing. Channel and event are range-checked only when present, the event 0 to
// SMART_EVENTS - 1 (8), as smart_event_valid allows. Per its row, "type" 0 stores alarm outputs
// and 1 trigger channels.
constexpr MemberSpec k_smart_event_trigger_members[] = {{"channel", MemberType::Int, 0, k_last_channel},
                                                        {"event", MemberType::Int, 0, SMART_EVENTS - 1},
                                                        {"type", MemberType::Int},
                                                        {"triAlarms", MemberType::Int},
                                                        {"triChannels", MemberType::Text}};
// /6151 reads by "channel" with an optional "type", whereas /6148 and /6149 take "chnid" with a
// required "event".
constexpr MemberSpec k_smart_event_main_members[] = {{"channel", MemberType::Int, 0, k_last_channel, Required},
                                                     {"type", MemberType::Int}};

// Members of: Licence plates (ANPR) (anpr.cpp).
constexpr MemberSpec k_anpr_mode_members[] = {
    {"chnid", MemberType::Int, 0, k_last_channel, Required},
    {"mode", MemberType::Int, ANPR_MODE_GENERAL, ANPR_MODE_VISITOR, Required},
};
// Both optional: the actions dialog object and the mode's switch.
constexpr MemberSpec k_anpr_action_members[] = {{"dialog", MemberType::Object}, {"enable", MemberType::Int}};
// /6180 takes the /6179 keys first (the channel and a mode from ANPR_MODE_GENERAL to
// ANPR_MODE_VISITOR), then these two.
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
// /6182: the settings record's fields from anpr_fields.h first, then the channel, dialog, plate
// format and the region, roi and preset arrays.
constexpr auto k_anpr_settings_members = record_members(k_anpr_settings_fields, k_anpr_settings_extra_members);
// Shared by /6183 to /6185. "cnt" must lie between 1 and ANPR_PLATE_BATCH_MAX, so a batch of 0
// plates fails the member check, as does one past the maximum.
constexpr MemberSpec k_plate_batch_members[] = {
    {"cnt", MemberType::Int, 1, ANPR_PLATE_BATCH_MAX, Required},
    {"plate", MemberType::Array},
};
// /6191: the channel is required; the filter and the wildcards array are optional.
constexpr MemberSpec k_plate_wildcards_members[] = {
    {"chnid", MemberType::Int, 0, k_last_channel, Required},
    {"filter", MemberType::Int},
    {"wildcards", MemberType::Array},
};

// Members of: Snapshot schedules and settings (snapshot.cpp).
constexpr MemberSpec k_snapshot_schedule_members[] = {
    {"schedule", MemberType::Array}, {"cnt", MemberType::Int}, {"chnid", MemberType::Array}};
// The same cnt/chnid pair as k_listed_members. Here it is joined after a record's members rather
// than after a row's own keys.
constexpr MemberSpec k_snapshot_channel_list[] = {{"cnt", MemberType::Int}, {"chnid", MemberType::Array}};
// /6177 takes the SnapshotSettings keys first, then the channels that all receive the one setting.
constexpr auto k_snapshot_settings_members = join_members(record_members<SnapshotSettings>(), k_snapshot_channel_list);
// /6178 carries two independent lists, the channels to start with their count and the channels to
// stop with theirs. Nothing is required, so either list may be absent.
constexpr MemberSpec k_snapshot_start_stop_members[] = {
    {"snapshotCnt", MemberType::Int}, {"snapshotChnId", MemberType::Array},
    {"stopCnt", MemberType::Int}, {"stopChnId", MemberType::Array}};

// Members of: Regional people counting (people_counting.cpp).
// The settings record's members, then the channels to copy to, the regions and their actions.
constexpr MemberSpec k_counting_extra[] = {
    {"copyChn", MemberType::Text}, {"regional", MemberType::Array}, {"action", MemberType::Array}};
// /6097: RegionalCountingRecord's keys, then "copyChn" as Text and the "regional" and "action"
// arrays.
constexpr auto k_counting_set_members = join_members(record_members<RegionalCountingRecord>(), k_counting_extra);

// Every code here needs the event right. The set codes answer "OK"; a change is announced to the
// core daemon with the channel's settings-changed notice (1403).
constexpr Right R = Right::Event;
// Forms for the rows' failure fields (bad_body, absent_body, refused, no_answer). A row that sets
// ErrorAnswer::None for one of them sends no error answer in that case.
constexpr ErrorAnswer TextError = ErrorAnswer::Text;
// The JSON error form, chosen by the rows whose pages read JSON answers.
constexpr ErrorAnswer JsonError = ErrorAnswer::Json;
// Notices carry only .request: no response id or size, so nothing is awaited, unlike the rows that
// also name a response. Every motion set row announces through this one.
constexpr DaemonExchange k_motion_changed{.request = REQ_MOTION_CHANGED};
// The single-channel video-loss notice, used by /6016 and /6017.
constexpr DaemonExchange k_video_loss_changed{.request = REQ_VIDEO_LOSS_CHANGED};
// The video-loss list notice, used by /6095, /6121 to /6123 and /6165.
constexpr DaemonExchange k_video_loss_list_changed{.request = REQ_VIDEO_LOSS_LIST_CHANGED};
// Used by /6125 to /6127 and /6167. The alarm input's effective schedule (/6170) uses the
// single-input REQ_ALARM_IN_CHANGED instead.
constexpr DaemonExchange k_alarm_in_list_changed{.request = REQ_ALARM_IN_LIST_CHANGED};

// One row per code. Json rows check the body against .members, .right gates the request, and
// .answer sets the reply's form. A row that gives .daemon a request, a response id and a size also
// names a .builder, which forms the answer from that response. Every VCA response id is the
// request plus 5000; for example, REQ_TAMPER_GET 3240 is answered by 8240. One handler pair serves
// all detection codes, with each row's members and exchange sizes differing; object left expects
// sizeof(ObjectLeftRecord), not sizeof(VcaDetectionRecord).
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

    // OSD, channel names and privacy masks (osd.cpp): the camera right; a refused request gets no
    // answer unless the row says otherwise.
    {.code = "/6000", HANDLER(on_get_osd_info), .intake = Intake::Number, .right = Right::Camera,
     .answer = Answer::Json, .description = "read a channel's stored OSD settings"},
    {.code = "/6001", HANDLER(on_set_osd_info), .intake = Intake::Json, .members = k_osd_settings_members,
     .right = Right::Camera, .answer = Answer::Text, .daemon = {.request = REQ_OSD_CHANGED},
     .description = "store a channel's OSD settings"},
    {.code = "/6002", HANDLER(on_set_channel_name), .intake = Intake::Json, .members = k_channel_name_members,
     .right = Right::Camera, .answer = Answer::Text, .description = "store a channel's name"},
    {.code = "/6018", HANDLER(on_get_privacy_masks), .right = Right::Camera, .answer = Answer::Json,
     .description = "list the stored privacy masks of every channel"},
    {.code = "/6019", HANDLER(on_set_camera_privacy_masks), .intake = Intake::Json,
     .members = k_camera_masks_set_members, .right = Right::Camera, .answer = Answer::Text,
     .daemon = {.request = REQ_CAMERA_MASKS_SET}, .description = "send privacy masks to the cameras of chosen channels"},
    {.code = "/6115", HANDLER(on_get_camera_privacy_masks), .intake = Intake::Json, .members = k_camera_id_member,
     .right = Right::Camera, .answer = Answer::Json, .no_answer = TextError,
     .daemon = {REQ_CAMERA_MASKS_GET, RSP_CAMERA_MASKS_GET, sizeof(CameraPrivacyMask)},
     .builder = on_get_camera_privacy_masks_cb, .description = "read a camera's privacy masks"},
    {.code = "/6116", HANDLER(on_get_camera_model_type), .intake = Intake::Json, .members = k_camera_id_member,
     .right = Right::Camera, .answer = Answer::Json, .no_answer = TextError,
     .daemon = {REQ_CAMERA_MODEL_TYPE, RSP_CAMERA_MODEL_TYPE, sizeof(int32_t)},
     .builder = on_get_camera_model_type_cb, .description = "read a camera's model type"},
    {.code = "/6173", HANDLER(on_delete_camera_privacy_mask), .intake = Intake::Json,
     .members = k_camera_mask_delete_members, .right = Right::Camera, .answer = Answer::Text, .bad_body = JsonError,
     .refused = JsonError, .daemon = {.request = REQ_CAMERA_MASK_DELETE},
     .description = "delete one privacy mask area of a camera"},
    {.code = "/6198", HANDLER(on_select_camera_privacy_mask), .intake = Intake::Json,
     .members = k_camera_mask_select_members, .right = Right::Camera, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_CAMERA_MASK_SELECT, RSP_CAMERA_MASK_SELECT, sizeof(int32_t)},
     .builder = on_select_camera_privacy_mask_cb, .description = "select a camera's privacy mask for editing"},
    {.code = "/6996", HANDLER(on_set_camera_osd), .intake = Intake::Json, .members = k_camera_osd_members,
     .right = Right::Camera, .answer = Answer::Text, .no_answer = TextError,
     .daemon = {REQ_CAMERA_OSD_SET, RSP_CAMERA_OSD_SET, sizeof(int32_t)}, .builder = on_set_camera_osd_cb,
     .description = "send a camera its OSD"},
    {.code = "/6997", HANDLER(on_get_camera_osd), .intake = Intake::Json, .members = k_camera_id_member,
     .right = Right::Camera, .answer = Answer::Json, .no_answer = TextError,
     .daemon = {REQ_CAMERA_OSD_GET, RSP_CAMERA_OSD_GET, sizeof(CameraOsdRecord)}, .builder = on_get_camera_osd_cb,
     .description = "read a camera's OSD"},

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
    {.code = "/6130", HANDLER(on_get_fisheye_mode), .intake = Intake::Json, .members = k_fisheye_get_members, .right = Right::Camera,
     .answer = Answer::Json, .refused = ErrorAnswer::None, .no_answer = TextError, .daemon = {REQ_FISHEYE_GET, vca_response_of(REQ_FISHEYE_GET), sizeof(FisheyeMode)},
     .builder = on_get_fisheye_mode_cb, .description = "read a fisheye camera's mode"},
    {.code = "/6131", HANDLER(on_set_fisheye_mode), .intake = Intake::Json, .members = k_fisheye_set_members, .right = Right::Camera,
     .answer = Answer::Text, .bad_body = ErrorAnswer::None, .refused = ErrorAnswer::None, .no_answer = JsonError,
     .daemon = {REQ_FISHEYE_SET, vca_response_of(REQ_FISHEYE_SET), sizeof(int32_t)}, .builder = on_vca_result_cb, .description = "set a fisheye camera's mode"},
    {.code = "/6132", HANDLER(on_get_vca_detection), .intake = Intake::Json, .members = k_vca_region_get_members, .right = SA,
     .answer = Answer::Json, .refused = JsonError, .no_answer = JsonError, .daemon = {REQ_REGION_ENTRANCE_GET, vca_response_of(REQ_REGION_ENTRANCE_GET), sizeof(VcaDetectionRecord)},
     .builder = on_get_vca_detection_cb, .description = "read a camera's region entrance (type 0) or exit rule"},
    {.code = "/6133", HANDLER(on_set_vca_detection), .intake = Intake::Json, .members = k_region_set_members, .right = SA,
     .answer = Answer::Text, .bad_body = TextError, .refused = TextError, .no_answer = TextError,
     .daemon = {REQ_REGION_ENTRANCE_SET, vca_response_of(REQ_REGION_ENTRANCE_SET), sizeof(int32_t)}, .builder = on_vca_result_cb, .description = "set a camera's region entrance (type 0) or exit rule and its actions"},
    {.code = "/6134", HANDLER(on_get_vca_detection), .intake = Intake::Json, .members = k_vca_channel_member, .right = SA,
     .answer = Answer::Json, .refused = JsonError, .no_answer = JsonError, .daemon = {REQ_ADVANCED_MOTION_GET, vca_response_of(REQ_ADVANCED_MOTION_GET), sizeof(VcaDetectionRecord)},
     .builder = on_get_vca_detection_cb, .description = "read a camera's advanced motion rule"},
    {.code = "/6135", HANDLER(on_set_vca_detection), .intake = Intake::Json, .members = k_advanced_motion_set_members, .right = SA,
     .answer = Answer::Text, .bad_body = TextError, .refused = TextError, .no_answer = TextError,
     .daemon = {REQ_ADVANCED_MOTION_SET, vca_response_of(REQ_ADVANCED_MOTION_SET), sizeof(int32_t)}, .builder = on_vca_result_cb, .description = "set a camera's advanced motion rule and its actions"},
    {.code = "/6136", HANDLER(on_get_vca_detection), .intake = Intake::Json, .members = k_vca_channel_member, .right = SA,
     .answer = Answer::Json, .refused = JsonError, .no_answer = JsonError, .daemon = {REQ_TAMPER_GET, vca_response_of(REQ_TAMPER_GET), sizeof(VcaDetectionRecord)},
     .builder = on_get_vca_detection_cb, .description = "read a camera's tamper detection rule"},
    {.code = "/6137", HANDLER(on_set_vca_detection), .intake = Intake::Json, .members = k_tamper_set_members, .right = SA,
     .answer = Answer::Text, .bad_body = TextError, .refused = TextError, .no_answer = TextError,
     .daemon = {REQ_TAMPER_SET, vca_response_of(REQ_TAMPER_SET), sizeof(int32_t)}, .builder = on_vca_result_cb, .description = "set a camera's tamper detection rule and its actions"},
    {.code = "/6138", HANDLER(on_get_line_crossing), .intake = Intake::Json, .members = k_vca_channel_member, .right = SA,
     .answer = Answer::Json, .refused = JsonError, .no_answer = JsonError, .daemon = {REQ_LINE_CROSSING_GET, vca_response_of(REQ_LINE_CROSSING_GET), sizeof(LineCrossingRecord)},
     .builder = on_get_line_crossing_cb, .description = "read a camera's line crossing lines in the editor frame"},
    {.code = "/6139", HANDLER(on_set_line_crossing), .intake = Intake::Json, .members = k_line_crossing_set_members, .right = SA,
     .answer = Answer::Text, .bad_body = TextError, .refused = TextError, .no_answer = TextError,
     .daemon = {REQ_LINE_CROSSING_SET, vca_response_of(REQ_LINE_CROSSING_SET), sizeof(int32_t)}, .builder = on_vca_result_cb, .description = "set a camera's line crossing lines from the editor frame and their actions"},
    {.code = "/6140", HANDLER(on_get_vca_detection), .intake = Intake::Json, .members = k_vca_channel_member, .right = SA,
     .answer = Answer::Json, .refused = JsonError, .no_answer = JsonError, .daemon = {REQ_LOITERING_GET, vca_response_of(REQ_LOITERING_GET), sizeof(VcaDetectionRecord)},
     .builder = on_get_vca_detection_cb, .description = "read a camera's loitering rule"},
    {.code = "/6141", HANDLER(on_set_vca_detection), .intake = Intake::Json, .members = k_loitering_set_members, .right = SA,
     .answer = Answer::Text, .bad_body = TextError, .refused = TextError, .no_answer = TextError,
     .daemon = {REQ_LOITERING_SET, vca_response_of(REQ_LOITERING_SET), sizeof(int32_t)}, .builder = on_vca_result_cb, .description = "set a camera's loitering rule and its actions"},
    {.code = "/6142", HANDLER(on_get_vca_detection), .intake = Intake::Json, .members = k_vca_channel_member, .right = SA,
     .answer = Answer::Json, .refused = JsonError, .no_answer = JsonError, .daemon = {REQ_HUMAN_GET, vca_response_of(REQ_HUMAN_GET), sizeof(VcaDetectionRecord)},
     .builder = on_get_vca_detection_cb, .description = "read a camera's human detection rule"},
    {.code = "/6143", HANDLER(on_set_vca_detection), .intake = Intake::Json, .members = k_human_set_members, .right = SA,
     .answer = Answer::Text, .bad_body = TextError, .refused = TextError, .no_answer = TextError,
     .daemon = {REQ_HUMAN_SET, vca_response_of(REQ_HUMAN_SET), sizeof(int32_t)}, .builder = on_vca_result_cb, .description = "set a camera's human detection rule and its actions"},
    {.code = "/6144", HANDLER(on_get_people_counting), .intake = Intake::Json, .members = k_vca_channel_member, .right = SA,
     .answer = Answer::Json, .refused = JsonError, .no_answer = JsonError, .daemon = {REQ_PEOPLE_COUNTING_GET, vca_response_of(REQ_PEOPLE_COUNTING_GET), sizeof(PeopleCountRecord)},
     .builder = on_get_people_counting_cb, .description = "read a camera's people counting lines"},
    {.code = "/6145", HANDLER(on_set_people_counting), .intake = Intake::Json, .members = k_people_counting_set_members, .right = SA,
     .answer = Answer::Text, .bad_body = TextError, .refused = TextError, .no_answer = TextError,
     .daemon = {REQ_PEOPLE_COUNTING_SET, vca_response_of(REQ_PEOPLE_COUNTING_SET), sizeof(int32_t)}, .builder = on_vca_result_cb, .description = "set a camera's people counting lines"},
    {.code = "/6146", HANDLER(on_get_vca_settings), .intake = Intake::Json, .members = k_vca_channel_member, .right = SA,
     .answer = Answer::Json, .refused = JsonError, .no_answer = JsonError, .daemon = {REQ_VCA_SETTINGS_GET, vca_response_of(REQ_VCA_SETTINGS_GET), sizeof(VcaSettingsRecord)},
     .builder = on_get_vca_settings_cb, .description = "read a camera's VCA settings, object boxes in the editor frame"},
    {.code = "/6147", HANDLER(on_set_vca_settings), .intake = Intake::Json, .members = k_vca_settings_set_members, .right = SA,
     .answer = Answer::Text, .bad_body = TextError, .refused = TextError, .no_answer = TextError,
     .daemon = {REQ_VCA_SETTINGS_SET, vca_response_of(REQ_VCA_SETTINGS_SET), sizeof(int32_t)}, .builder = on_vca_result_cb, .description = "set a camera's VCA settings, object box from the editor frame"},
    {.code = "/6148", HANDLER(on_get_smart_event_actions), .intake = Intake::Json, .members = k_smart_event_members,
     .right = R, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .description = "read the actions of a channel's smart event"},
    {.code = "/6149", HANDLER(on_set_smart_event_actions), .intake = Intake::Json, .members = k_smart_event_members,
     .right = R, .answer = Answer::Text, .absent_body = TextError, .refused = TextError,
     .daemon = {.request = REQ_SMART_EVENTS_CHANGED}, .description = "store the actions of a channel's smart event"},
    {.code = "/6150", HANDLER(on_set_smart_event_trigger), .intake = Intake::Json, .members = k_smart_event_trigger_members,
     .right = R, .answer = Answer::Text, .daemon = {.request = REQ_SMART_EVENTS_CHANGED},
     .description = "store a smart event's alarm outputs (type 0) or trigger channels (type 1)"},
    {.code = "/6151", HANDLER(on_get_smart_event_main_actions), .intake = Intake::Json,
     .members = k_smart_event_main_members, .right = R, .answer = Answer::Json, .refused = TextError,
     .description = "read the main actions of a channel's smart event"},
    {.code = "/6154", HANDLER(on_clear_people_count), .intake = Intake::Json, .members = k_people_count_clear_members,
     .right = SA, .answer = Answer::Text, .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_PEOPLE_COUNT_CLEAR, vca_response_of(REQ_PEOPLE_COUNT_CLEAR), sizeof(int32_t)},
     .builder = on_vca_result_cb, .description = "clear a camera's people count"},
    {.code = "/6157", HANDLER(on_get_vca_support), .intake = Intake::Json, .members = k_vca_support_members, .right = SA,
     .answer = Answer::Json, .refused = ErrorAnswer::None, .no_answer = JsonError, .daemon = {REQ_VCA_SUPPORT, vca_response_of(REQ_VCA_SUPPORT), sizeof(VcaSupportRecord)},
     .builder = on_get_vca_support_cb, .description = "read whether a camera supports VCA, and which"},
    {.code = "/6171", HANDLER(on_set_vca_detection), .intake = Intake::Json, .members = k_object_left_set_members, .right = SA,
     .answer = Answer::Text, .bad_body = ErrorAnswer::None, .refused = ErrorAnswer::None, .no_answer = JsonError,
     .daemon = {REQ_OBJECT_LEFT_SET, vca_response_of(REQ_OBJECT_LEFT_SET), sizeof(int32_t)}, .builder = on_vca_result_cb, .description = "set a camera's object left / removed rule and its actions"},
    {.code = "/6172", HANDLER(on_get_vca_detection), .intake = Intake::Json, .members = k_vca_channel_member, .right = SA,
     .answer = Answer::Json, .refused = JsonError, .no_answer = JsonError, .daemon = {REQ_OBJECT_LEFT_GET, vca_response_of(REQ_OBJECT_LEFT_GET), sizeof(ObjectLeftRecord)},
     .builder = on_get_vca_detection_cb, .description = "read a camera's object left / removed rule"},
    {.code = "/6189", HANDLER(on_get_camera_zoom_state), .intake = Intake::Json, .members = k_vca_chnid_member, .right = Right::Camera,
     .answer = Answer::Json, .refused = JsonError, .no_answer = JsonError, .daemon = {REQ_CAMERA_ZOOM_STATE, vca_response_of(REQ_CAMERA_ZOOM_STATE), sizeof(CameraZoomState)},
     .builder = on_get_camera_zoom_state_cb, .description = "read a camera's zoom state"},
    {.code = "/6192", HANDLER(on_get_camera_line_crossing), .intake = Intake::Json, .members = k_vca_chnid_member, .right = SA,
     .answer = Answer::Json, .refused = JsonError, .no_answer = JsonError, .daemon = {REQ_CAMERA_LINE_GET, vca_response_of(REQ_CAMERA_LINE_GET), sizeof(CameraLineCrossingRecord)},
     .builder = on_get_camera_line_crossing_cb, .description = "read a camera's line crossing lines (second form) in the editor frame"},
    {.code = "/6193", HANDLER(on_set_camera_line_crossing), .intake = Intake::Json, .members = k_camera_line_crossing_set_members, .right = SA,
     .answer = Answer::Text, .bad_body = TextError, .refused = TextError, .no_answer = TextError,
     .daemon = {REQ_CAMERA_LINE_SET, vca_response_of(REQ_CAMERA_LINE_SET), sizeof(int32_t)}, .builder = on_vca_result_cb, .description = "set a camera's line crossing lines (second form) and their actions"},
    {.code = "/6194", HANDLER(on_get_camera_vca_settings), .intake = Intake::Json, .members = k_vca_channel_member, .right = SA,
     .answer = Answer::Json, .refused = JsonError, .no_answer = JsonError, .daemon = {REQ_CAMERA_VCA_GET, vca_response_of(REQ_CAMERA_VCA_GET), sizeof(CameraVcaSettingsRecord)},
     .builder = on_get_camera_vca_settings_cb, .description = "read a camera's VCA settings (second form)"},
    {.code = "/6195", HANDLER(on_set_camera_vca_settings), .intake = Intake::Json, .members = k_vca_settings_set_members, .right = SA,
     .answer = Answer::Text, .bad_body = TextError, .refused = TextError, .no_answer = TextError,
     .daemon = {REQ_CAMERA_VCA_SET, vca_response_of(REQ_CAMERA_VCA_SET), sizeof(int32_t)}, .builder = on_vca_result_cb, .description = "set a camera's VCA settings (second form)"},
    {.code = "/6196", HANDLER(on_check_fisheye_camera), .intake = Intake::Json, .members = k_fisheye_check_members,
     .right = Right::Camera, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_FISHEYE_CAMERA_CHECK, vca_response_of(REQ_FISHEYE_CAMERA_CHECK), sizeof(FisheyeCameraCheck)},
     .builder = on_check_fisheye_camera_cb, .description = "ask whether a camera is a fisheye camera"},
    {.code = "/6197", HANDLER(on_set_fisheye_camera), .intake = Intake::Json, .members = k_fisheye_camera_set_members,
     .right = Right::Camera, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_FISHEYE_CAMERA_SET, vca_response_of(REQ_FISHEYE_CAMERA_SET), sizeof(int32_t)},
     .builder = on_set_fisheye_camera_cb, .description = "set up a fisheye camera"},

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
     .right = Right::SmartAnalysis, .answer = Answer::Text, .bad_body = TextError, .absent_body = JsonError,
     .refused = TextError, .description = "replace plates of the plate lists"},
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

    // Regional people counting (people_counting.cpp): the camera's counting settings with the
    // actions of its regions, a detection setting of the analytics.
    {.code = "/6096", HANDLER(on_get_regional_counting), .intake = Intake::Json, .members = k_chnid_member,
     .right = Right::SmartAnalysis, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_REGIONAL_COUNTING_GET, RSP_REGIONAL_COUNTING_GET, sizeof(RegionalCountingRecord)},
     .builder = on_get_regional_counting_cb, .description = "read a camera's counting regions and their actions"},
    {.code = "/6097", HANDLER(on_set_regional_counting), .intake = Intake::Json, .members = k_counting_set_members,
     .right = Right::SmartAnalysis, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .no_answer = JsonError,
     .daemon = {REQ_REGIONAL_COUNTING_SET, RSP_REGIONAL_COUNTING_SET, sizeof(int32_t)},
     .builder = on_set_regional_counting_cb,
     .description = "store a camera's counting regions and their actions, the actions copied to channels"},
};

// Responses besides the rows' own: region exit, the second request of /6132 and /6133 ("type" not 0).
constexpr ModuleAnswer k_video_answers[] = {
    {vca_response_of(REQ_REGION_EXIT_GET), sizeof(VcaDetectionRecord), on_get_vca_detection_cb},
    {vca_response_of(REQ_REGION_EXIT_SET), sizeof(int32_t), on_vca_result_cb},
};

} // namespace

// Registers the rows together with k_video_answers. The region-exit responses 8238 (3238 + 5000)
// and 8245 (3245 + 5000), which no row names, thus reach on_get_vca_detection_cb and
// on_vca_result_cb just as the entrance responses do.
WEBCGI_MODULE_WITH_ANSWERS(video, k_video_rows, k_video_answers)
