// PTZ module: pan, tilt and zoom control of the cameras, presets, tours and patterns, the serial PTZ
// port and the stored speeds of a channel. This file is the module's map: one request row per code
// and the registration; the handlers live in ptz_control.cpp and ptz_settings.cpp (see ptz.h).
//
// Rights: what a user does from the live view's PTZ panel (moves, presets, tours, patterns, zoom,
// speeds, whether a camera has PTZ) needs the live-view right; the camera's PTZ hardware settings
// (serial port, basic settings) need the camera right.
#include "camera_param_record.h"
#include "ptz.h"
#include "request_row.h"

namespace {

// The highest channel a row accepts. Every channel member below is required within
// 0..k_last_channel, so a request naming another channel is refused before its handler runs.
constexpr int32_t k_last_channel = EVENT_CHANNELS - 1;
// An upper bound that lets any non-negative int32 through. The speeds of /5001 use it with 0 as
// the lower bound, so only negative speeds are refused.
constexpr int32_t k_any = INT32_MAX;

// Not a PtzCommand field. on_set_ptz_control reads it with a default of 0 and, when it is 1 after
// action 21, sends a second move with action 12.
constexpr MemberSpec k_auto_focus_member[] = {{"isAutoFocus", MemberType::Int}};
// Keeps only the listed PtzCommand members and appends isAutoFocus. presetId and name are not
// among them.
constexpr auto k_control_members = join_members(
    only_members(record_members<PtzCommand>(), {"channelId", "action", "panSpeed", "tiltSpeed", "zoomSpeed",
                                                "focusSpeed", "fisheyeType", "streamId"}),
    k_auto_focus_member);

// /5001 checks the preset id and every speed.
constexpr MemberSpec k_name_member[] = {{"name", MemberType::Text}};
// Built in a constexpr lambda so that override_member can be applied once for presetId and then
// once per speed, each result feeding the next.
constexpr auto k_preset_members = [] {
    // Adds "name" to PtzCommand's members. on_set_ptz_preset copies it only for action 22, keeping
    // at most PTZ_PRESET_NAME_LENGTH characters.
    auto members = record_members<PtzCommand>(k_name_member);
    // presetId is required within 0..PTZ_PRESETS, so 0 is accepted and passed on.
    members = override_member(members, {"presetId", MemberType::Int, 0, PTZ_PRESETS, Required});
    // Each of the four speeds is required and must be at least 0.
    for (const char *speed : {"panSpeed", "tiltSpeed", "zoomSpeed", "focusSpeed"})
        members = override_member(members, {speed, MemberType::Int, 0, k_any, Required});
    return members;
}();

// Shared by tour run (/5002) and stop (/5003). Their tourid keeps only the record's own check.
constexpr auto k_tour_command_members = record_members<TourCommand>();
constexpr MemberSpec k_tour_id_member = {"tourid", MemberType::Int, 1, PTZ_TOURS, Required};
// Only tour clear (/6057) requires tourid within 1..PTZ_TOURS.
constexpr auto k_tour_clear_members = override_member(k_tour_command_members, k_tour_id_member);
// on_get_ptz_info reads only these. When fisheyeType is 0 it sends the channel to 1265; otherwise
// it sends channel and streamId to 1268.
constexpr auto k_info_members = only_members(k_tour_command_members, {"chn", "fisheyeType", "streamId"});
// Written out by hand because on_set_ptz_pattern builds its PtzCommand itself. It maps action 0-4
// to a camera code (for example 1 becomes 21, and out of range becomes 0) and puts tourid into
// preset_id.
constexpr MemberSpec k_pattern_members[] = {
    {"chn", MemberType::Int, 0, k_last_channel, Required},
    {"action", MemberType::Int},
    {"tourid", MemberType::Int},
};
// For /5008, "Speed" goes to the camera's PTZ page as one less, but at least 1. For example, Speed
// 5 sends "4", and Speed 0 or 1 sends "1".
constexpr MemberSpec k_camera_speed_members[] = {
    {"chn", MemberType::Int, 0, k_last_channel, Required},
    {"Speed", MemberType::Int},
};
// rowsize is required within 0..PTZ_TOUR_POINTS (48), the number of points a TourSetPayload holds.
constexpr MemberSpec k_tour_path_members[] = {
    {"chn", MemberType::Int, 0, k_last_channel, Required},
    k_tour_id_member,
    {"rowsize", MemberType::Int, 0, PTZ_TOUR_POINTS, Required},
    {"path", MemberType::Array},
};
constexpr MemberSpec k_stream_member[] = {{"streamId", MemberType::Int}};
// The fisheye tour (/6056) takes the same members plus the view's streamId.
constexpr auto k_fisheye_tour_members = join_members(k_tour_path_members, k_stream_member);

// Used by /5010, /6050 and /2056. on_get_ptz_led_status passes the same spelling "chnid" to
// exchange_channel, so the row's key and the handler's key must match.
constexpr MemberSpec k_chnid_member[] = {{"chnid", MemberType::Int, 0, k_last_channel, Required}};
// Used by /6052 and /6053 and appended to the speed record's members.
constexpr MemberSpec k_cam_id_member[] = {{"camId", MemberType::Int, 0, k_last_channel, Required}};
// Used by /5011. on_get_ptz_basic reads "chnId" by that exact spelling.
constexpr MemberSpec k_chn_id_member[] = {{"chnId", MemberType::Int, 0, k_last_channel, Required}};
constexpr MemberSpec k_channel_mask_member[] = {{"channelMask", MemberType::Text}};
// on_set_ptz_basic copies channelMask into channel_mask with EVENT_CHANNELS + 1 bytes, one
// character per channel plus the terminator.
constexpr auto k_basic_members = record_members<PtzBasicRecord>(k_channel_mask_member);
// Both are required. The bounds INT32_MIN..k_any put no limit on their values.
constexpr MemberSpec k_port_list_members[] = {
    {"cnt", MemberType::Int, INT32_MIN, k_any, Required},
    {"chnid", MemberType::Array, INT32_MIN, k_any, Required},
};
// PtzPortRecord's ranges apply to each port setting (for example dataBits 5-8 and parityType 0-2).
// The channel list is appended to them.
constexpr auto k_port_members = record_members<PtzPortRecord>(k_port_list_members);
// PtzSpeedRecord's channel has no JSON name, so the channel arrives as camId.
constexpr auto k_speed_members = record_members<PtzSpeedRecord>(k_cam_id_member);
constexpr auto k_preset_action_members = record_members<PresetActionCommand>();
constexpr auto k_zoom_members = record_members<ZoomCommand>();
constexpr auto k_command_members = record_members<PtzGenericCommand>();

constexpr Right LiveView = Right::LiveView;
constexpr Right Camera = Right::Camera;
constexpr ErrorAnswer TextError = ErrorAnswer::Text;
constexpr ErrorAnswer JsonError = ErrorAnswer::Json;
// The answer size of the exchanges answered by a single int32.
constexpr int WORD = 4; // one int32
// The camera's PTZ page through the camera parameter request; its answer has no body.
constexpr DaemonExchange k_camera_setting{REQ_CAMERA_PARAM_SET, REQ_CAMERA_PARAM_SET + 5000, WORD};

// A row naming only a daemon request sends it without waiting. A row with a response code (request
// + 5000) and size awaits that answer, and its builder writes the HTTP answer. /5000 and /5008
// both end with the camera-setting exchange, which on_ptz_camera_param_cb answers with empty text.
// /5000 also has the move notice sent first. The error fields choose text or JSON for a bad body,
// a refused right or a missing answer.
constexpr RequestRow k_ptz_rows[] = {
    {.code = "/5000", HANDLER(on_set_ptz_control), .intake = Intake::Json, .members = k_control_members,
     .right = LiveView, .answer = Answer::Text, .no_answer = TextError, .daemon = k_camera_setting,
     .builder = on_ptz_camera_param_cb,
     .description = "move or lens command (1251), then the pan speed to the camera's PTZ page"},
    {.code = "/5001", HANDLER(on_set_ptz_preset), .intake = Intake::Json, .members = k_preset_members,
     .right = LiveView, .answer = Answer::Text, .no_answer = TextError, .daemon = {.request = REQ_PTZ_PRESET},
     .description = "set, call or clear a preset (a fisheye camera's named preset also to its PTZ page)"},
    {.code = "/5002", HANDLER(on_set_ptz_tour_run), .intake = Intake::Json, .members = k_tour_command_members,
     .right = LiveView, .answer = Answer::Text, .daemon = {.request = REQ_PTZ_TOUR_RUN}, .description = "run a tour"},
    {.code = "/5003", HANDLER(on_set_ptz_tour_stop), .intake = Intake::Json, .members = k_tour_command_members,
     .right = LiveView, .answer = Answer::Text, .daemon = {.request = REQ_PTZ_TOUR_STOP}, .description = "stop a tour"},
    {.code = "/5004", HANDLER(on_set_ptz_pattern), .intake = Intake::Json, .members = k_pattern_members,
     .right = LiveView, .answer = Answer::Text, .daemon = {.request = REQ_PTZ_PATTERN},
     .description = "pattern command (record, run, stop, delete ...)"},
    {.code = "/5005", HANDLER(on_get_ptz_info), .intake = Intake::Json, .members = k_info_members,
     .right = LiveView, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_PTZ_INFO, REQ_PTZ_INFO + 5000, sizeof(PtzInfoRecord)}, .builder = on_get_ptz_info_cb,
     .description = "a camera's presets, tours, patterns and their states (a fisheye view's: 1268)"},
    {.code = "/5006", HANDLER(on_set_ptz_preset_action), .intake = Intake::Json,
     .members = k_preset_action_members, .right = LiveView, .answer = Answer::Text,
     .daemon = {.request = REQ_PTZ_PRESET_BY_ACTION}, .description = "call a preset by action"},
    {.code = "/5007", HANDLER(on_set_ptz_zoom), .intake = Intake::Json, .members = k_zoom_members,
     .right = LiveView, .answer = Answer::Text, .daemon = {.request = REQ_PTZ_ZOOM}, .description = "zoom"},
    {.code = "/5008", HANDLER(on_set_ptz_camera_speed), .intake = Intake::Json, .members = k_camera_speed_members,
     .right = LiveView, .answer = Answer::Text, .no_answer = TextError, .daemon = k_camera_setting,
     .builder = on_ptz_camera_param_cb, .description = "the PTZ speed to the camera's PTZ page"},
    {.code = "/5009", HANDLER(on_set_ptz_command), .intake = Intake::Json,
     .members = k_command_members, .right = LiveView, .answer = Answer::Json,
     .bad_body = JsonError, .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_PTZ_COMMAND, REQ_PTZ_COMMAND + 5000, WORD}, .builder = on_set_ptz_command_cb,
     .description = "generic PTZ command"},
    {.code = "/5010", HANDLER(on_get_ptz_led_status), .intake = Intake::Json, .members = k_chnid_member,
     .right = LiveView, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_PTZ_LED_STATUS, REQ_PTZ_LED_STATUS + 5000, sizeof(PtzLedStatus)},
     .builder = on_get_ptz_led_status_cb, .description = "a camera's LED status"},
    {.code = "/5011", HANDLER(on_get_ptz_basic), .intake = Intake::Json, .members = k_chn_id_member,
     .right = Camera, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_PTZ_BASIC_GET, REQ_PTZ_BASIC_GET + 5000, sizeof(PtzBasicRecord)},
     .builder = on_get_ptz_basic_cb, .description = "a camera's PTZ basic settings"},
    {.code = "/5012", HANDLER(on_set_ptz_basic), .intake = Intake::Json, .members = k_basic_members,
     .right = Camera, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_PTZ_BASIC_SET, REQ_PTZ_BASIC_SET + 5000, WORD}, .builder = on_set_ptz_basic_cb,
     .description = "set the PTZ basic settings of the masked channels' cameras"},

    {.code = "/6050", HANDLER(on_get_ptz_port), .intake = Intake::Json, .members = k_chnid_member, .right = Camera,
     .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .description = "the serial PTZ port of a channel"},
    {.code = "/6051", HANDLER(on_set_ptz_ports), .intake = Intake::Json, .members = k_port_members, .right = Camera,
     .answer = Answer::Text, .daemon = {.request = REQ_PTZ_PORT_CHANGED},
     .description = "set the serial PTZ port of the listed channels"},
    {.code = "/6052", HANDLER(on_get_ptz_support_text), .intake = Intake::Json, .members = k_cam_id_member,
     .right = LiveView, .answer = Answer::Text, .no_answer = TextError,
     .daemon = {REQ_PTZ_SUPPORT, REQ_PTZ_SUPPORT + 5000, WORD}, .builder = on_get_ptz_support_text_cb,
     .description = "whether a channel's camera has PTZ (\"-1\": no)"},
    {.code = "/6053", HANDLER(on_get_ptz_speed), .intake = Intake::Json, .members = k_cam_id_member,
     .right = LiveView, .answer = Answer::Json, .description = "the PTZ speeds stored for a channel"},
    {.code = "/6054", HANDLER(on_set_ptz_speed), .intake = Intake::Json, .members = k_speed_members,
     .right = LiveView, .answer = Answer::Text, .description = "store a channel's PTZ speeds"},
    {.code = "/6055", HANDLER(on_set_ptz_tour), .intake = Intake::Json, .members = k_tour_path_members,
     .right = LiveView, .answer = Answer::Text, .daemon = {.request = REQ_PTZ_TOUR_SET},
     .description = "set the points of a tour (stored, and sent to the camera)"},
    {.code = "/6056", HANDLER(on_set_ptz_fisheye_tour), .intake = Intake::Json, .members = k_fisheye_tour_members,
     .right = LiveView, .answer = Answer::Text, .daemon = {.request = REQ_PTZ_FISHEYE_TOUR},
     .description = "set the points of a fisheye view's tour (camera only)"},
    {.code = "/6057", HANDLER(on_set_ptz_tour_clear), .intake = Intake::Json, .members = k_tour_clear_members,
     .right = LiveView, .answer = Answer::Text, .daemon = {.request = REQ_PTZ_TOUR_CLEAR},
     .description = "clear the presets of a tour"},

    // A cameras code, kept here until the cameras module has its rows.
    {.code = "/2056", HANDLER(on_cgi_get_ptz_support), .intake = Intake::Json, .members = k_chnid_member,
     .right = LiveView, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_PTZ_SUPPORT, REQ_PTZ_SUPPORT + 5000, WORD}, .builder = on_cgi_get_ptz_support_cb,
     .description = "whether a channel's camera has PTZ, as {\"res\"}"},
};

// The answers no row awaits: a fisheye view's PTZ information, and the camera's answer to a
// fisheye preset (/5001, whose row sends the preset without waiting).
constexpr ModuleAnswer k_ptz_answers[] = {
    {RSP_PTZ_INFO_FISHEYE, sizeof(PtzInfoRecord), on_get_ptz_info_cb},
    {REQ_CAMERA_PARAM_SET + 5000, WORD, on_ptz_camera_param_cb},
};

} // namespace

// Registers the rows together with the answers no row awaits. These are 6268 for the fisheye PTZ
// information and the camera-setting answer that follows a fisheye named preset from /5001.
WEBCGI_MODULE_WITH_ANSWERS(ptz, k_ptz_rows, k_ptz_answers)
