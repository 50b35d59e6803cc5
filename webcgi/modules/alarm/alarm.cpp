// Alarm inputs and outputs module: the recorder's own alarm inputs and outputs and those of the
// cameras, with the actions an input sets off. This file is the module's map: one request row per
// code, the module's answers of the camera queries (8296, 8298) named in their rows, and the
// registration; the handlers live in recorder_alarms.cpp and camera_alarms.cpp (see alarm.h).
// Every code needs the event right: alarm points are event sources and event actions.
#include "alarm.h"
#include "request_row.h"

namespace {

// Highest channel index, the upper bound of chnid.
constexpr int32_t k_last_channel = EVENT_CHANNELS - 1;
// As an Int member's max, INT32_MAX leaves it without an upper bound: alarmCnt takes any count
// from 0.
constexpr int32_t k_any = INT32_MAX;

// alarmId of a recorder output, required and within 0 to RECORDER_ALARM_OUTPUTS - 1; the get code
// 6021 takes it alone, the set code 6022 begins with it.
constexpr MemberSpec k_output_member[] = {{"alarmId", MemberType::Int, 0, RECORDER_ALARM_OUTPUTS - 1, Required}};
// The input counterpart, alone for 6026 and first among 6027's members.
constexpr MemberSpec k_input_member[] = {{"alarmId", MemberType::Int, 0, RECORDER_ALARM_INPUTS - 1, Required}};
// The channel of a camera query (6024, 6028) and the head of the camera sets.
constexpr MemberSpec k_channel_member[] = {{"chnid", MemberType::Int, 0, k_last_channel, Required}};
// Optional and unbounded: copyCnt keeps the default range INT32_MIN to INT32_MAX.
constexpr MemberSpec k_copy_members[] = {{"copyCnt", MemberType::Int}, {"copyChn", MemberType::Array}};
constexpr MemberSpec k_dialog_object[] = {{"dialog", MemberType::Object}};

// The members of 6022: alarmId first, then the output record's name, type, enable and durationTime
// members, then dialog and the copy members, put together at compile time.
constexpr auto k_set_output_members = join_members(
    k_output_member, only_members(record_members<AlarmOutRecord>(), {"name", "type", "enable", "durationTime"}),
    k_dialog_object, k_copy_members);
// The input set's own members, both optional: unlike 6022 they are listed here rather than taken
// from a record.
constexpr MemberSpec k_input_own_members[] = {{"alarmType", MemberType::Int}, {"name", MemberType::Text}};
constexpr auto k_set_input_members = join_members(k_input_member, k_input_own_members, k_dialog_object, k_copy_members);
// The camera sets: the channel, how many points the request describes, their actions and settings.
constexpr MemberSpec k_camera_set_own[] = {
    {"alarmCnt", MemberType::Int, 0, k_any, Required},
    {"dialog", MemberType::Array},
    {"alarm", MemberType::Array},
};
// Shared by 6025 and 6029, which differ only in handler, daemon request and description.
constexpr auto k_camera_set_members = join_members(k_channel_member, k_camera_set_own, k_copy_members);
// Each switch code takes the members of its whole switch record: 6023 those of AlarmOutSwitch,
// 6033 those of CameraAlarmOutSwitch.
constexpr auto k_switch_members = record_members<AlarmOutSwitch>();
constexpr auto k_camera_switch_members = record_members<CameraAlarmOutSwitch>();
// Object members have no bounds; INT32_MIN and k_any restate the defaults only so that Required
// can be given in its position. Shared by 6063 and 6064.
constexpr MemberSpec k_alarm_object[] = {{"alarm", MemberType::Object, INT32_MIN, k_any, Required}};
// 6062 requires the alarm object; its schedule array is optional.
constexpr MemberSpec k_alarm_schedule_members[] = {
    {"alarm", MemberType::Object, INT32_MIN, k_any, Required},
    {"schedule", MemberType::Array},
};

// Since every row shares R, request_rights_table splits this module only where code numbers jump.
constexpr Right R = Right::Event;
constexpr ErrorAnswer TextError = ErrorAnswer::Text;
constexpr ErrorAnswer JsonError = ErrorAnswer::Json;

// The order matters beyond lookup: the rights table groups consecutive codes in this order. Rows
// with a body but no bad_body or refused (6023, 6062-6064) keep ErrorAnswer::None and answer
// nothing when the body fails or is refused. A row with only .request sends to the daemon and
// awaits nothing, so its catalogue waitTicks is 0; 6024 and 6028 await request + 5000 with records
// of their state struct, answered by the builder, and answer the JSON error when the daemon stays
// silent.
constexpr RequestRow k_alarm_rows[] = {
    {.code = "/6020", HANDLER(on_get_alarm_outs), .right = R, .answer = Answer::Json,
     .description = "list the recorder's alarm outputs"},
    {.code = "/6021", HANDLER(on_get_alarm_out), .intake = Intake::Json, .members = k_output_member, .right = R,
     .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .description = "a recorder alarm output with its schedule"},
    {.code = "/6022", HANDLER(on_set_alarm_out), .intake = Intake::Json, .members = k_set_output_members, .right = R,
     .answer = Answer::Text, .bad_body = TextError, .refused = TextError, .daemon = {.request = REQ_ALARM_OUT_CHANGED},
     .description = "set a recorder alarm output and its schedule, copy them to other outputs"},
    {.code = "/6023", HANDLER(on_set_alarm_out_switch), .intake = Intake::Json, .members = k_switch_members,
     .right = R, .answer = Answer::Text, .daemon = {.request = REQ_ALARM_OUT_SWITCH},
     .description = "switch a recorder alarm output by hand"},
    {.code = "/6024", HANDLER(on_get_camera_alarm_ins), .intake = Intake::Json, .members = k_channel_member,
     .right = R, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_CAMERA_ALARM_INS_GET, REQ_CAMERA_ALARM_INS_GET + 5000, sizeof(CameraAlarmInState)},
     .builder = on_get_camera_alarm_ins_cb, .description = "a camera's alarm inputs with their actions"},
    {.code = "/6025", HANDLER(on_set_camera_alarm_ins), .intake = Intake::Json, .members = k_camera_set_members,
     .right = R, .answer = Answer::Text, .bad_body = JsonError, .refused = JsonError,
     .daemon = {.request = REQ_CAMERA_ALARM_INS_SET},
     .description = "set a camera's alarm inputs, their names and actions, copy them to other channels"},
    {.code = "/6026", HANDLER(on_get_alarm_in_actions), .intake = Intake::Json, .members = k_input_member,
     .right = R, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .description = "a recorder alarm input with its actions"},
    {.code = "/6027", HANDLER(on_set_alarm_in_actions), .intake = Intake::Json, .members = k_set_input_members,
     .right = R, .answer = Answer::Text, .bad_body = JsonError, .refused = JsonError,
     .daemon = {.request = REQ_ALARM_IN_LIST_CHANGED},
     .description = "set a recorder alarm input and its actions, copy them to other inputs"},
    {.code = "/6028", HANDLER(on_get_camera_alarm_outs), .intake = Intake::Json, .members = k_channel_member,
     .right = R, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_CAMERA_ALARM_OUTS_GET, REQ_CAMERA_ALARM_OUTS_GET + 5000, sizeof(CameraAlarmOutState)},
     .builder = on_get_camera_alarm_outs_cb, .description = "a camera's alarm outputs"},
    {.code = "/6029", HANDLER(on_set_camera_alarm_outs), .intake = Intake::Json, .members = k_camera_set_members,
     .right = R, .answer = Answer::Text, .bad_body = JsonError, .refused = JsonError,
     .daemon = {.request = REQ_CAMERA_ALARM_OUTS_SET},
     .description = "set a camera's alarm outputs, their names, delays and schedules, copy them to other channels"},
    {.code = "/6032", HANDLER(on_get_alarm_out_names), .right = R, .answer = Answer::Json,
     .description = "names of every alarm output, the recorder's and the cameras'"},
    {.code = "/6033", HANDLER(on_set_camera_alarm_out_state), .intake = Intake::Json,
     .members = k_camera_switch_members, .right = R, .answer = Answer::Text, .bad_body = TextError,
     .refused = TextError, .daemon = {.request = REQ_CAMERA_ALARM_OUT_SWITCH},
     .description = "switch a camera alarm output by hand"},
    {.code = "/6034", HANDLER(on_get_alarm_in_names), .right = R, .answer = Answer::Json,
     .description = "names of every alarm input, the recorder's and the cameras'"},
    {.code = "/6060", HANDLER(on_get_alarm_ins), .right = R, .answer = Answer::Json,
     .description = "list the recorder's alarm inputs"},
    {.code = "/6061", HANDLER(on_get_alarm_in_schedule), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .description = "a recorder alarm input 0-15 with its plain schedule"},
    {.code = "/6062", HANDLER(on_set_alarm_in_schedule), .intake = Intake::Json, .members = k_alarm_schedule_members,
     .right = R, .answer = Answer::Text, .daemon = {.request = REQ_ALARM_IN_CHANGED},
     .description = "store a recorder alarm input and its plain schedule"},
    {.code = "/6063", HANDLER(on_set_alarm_in_name), .intake = Intake::Json, .members = k_alarm_object, .right = R,
     .answer = Answer::Text, .daemon = {.request = REQ_ALARM_IN_CHANGED},
     .description = "set the name, type and switch of a recorder alarm input"},
    {.code = "/6064", HANDLER(on_set_alarm_in_info), .intake = Intake::Json, .members = k_alarm_object, .right = R,
     .answer = Answer::Text, .daemon = {.request = REQ_ALARM_IN_CHANGED},
     .description = "set the name, type and triggers of a recorder alarm input"},
};

} // namespace

// Registers the rows before main() and removes them at exit, defining alarm_register and
// alarm_unregister; with no extra answers, every alarm row's moduleAnswers is empty, and a code
// listed twice in the table stops the build.
WEBCGI_MODULE(alarm, k_alarm_rows)
