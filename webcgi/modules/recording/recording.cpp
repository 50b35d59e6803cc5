// Recording module: holidays, each channel's recording plan (mode and week schedule), the
// recording options and the camera-side recording switch. This file is the module's map: one
// request row per code and the registration; the handlers are in recording_settings.cpp.
#include "recording.h"
#include "request_row.h"

namespace {

// The holiday members and their checks come from HolidayRecord's own field list: "id" 0-31,
// "enable" 0-1 and "type" from 0 are required, and the rest are optional.
constexpr auto k_holiday_members = record_members<HolidayRecord>();
// Only "cnt" is required. A request without a "schedule" array still passes, and its handler then
// sets the listed channels' plan modes without touching their plans.
constexpr MemberSpec k_schedule_members[] = {
    {"schedule", MemberType::Array},
    {"cnt", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"chnid", MemberType::Array},
    {"recordplanmode", MemberType::Int, 0, 2},
};
// "records" is optional here; its handler answers "ERROR" when it is missing or when any element
// fails its checks.
constexpr MemberSpec k_modes_members[] = {{"records", MemberType::Array}};
// These members are always required. "recordStreamType" must be 0-2, and the others take any
// integer.
constexpr MemberSpec k_options_list_members[] = {
    {"cnt", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"chnid", MemberType::Array, INT32_MIN, INT32_MAX, Required},
    {"camAnr", MemberType::Int, INT32_MIN, INT32_MAX, Required},
    {"recordStreamType", MemberType::Int, 0, 2, Required},
};
// The six option members take their checks from RecordRow. For example, "prevRecordOn" must be
// 0-1, "postRecordDuration" is required, and "recordExpDate" has no check.
constexpr auto k_options_members = join_members(
    k_options_list_members,
    only_members(record_members<RecordRow>(), {"prevRecordOn", "prevRecordDuration", "postRecordOn",
                                               "postRecordDuration", "audioEnable", "recordExpDate"}));

// Every recording code is a setting of the recorder.
constexpr Right R = Right::Settings;
// The .no_answer value of the three rows that wait on a daemon answer (6045, 6046 and 6047).
constexpr ErrorAnswer JsonError = ErrorAnswer::Json;

// A notice row names only the request code. An exchange row names the request code, the answer
// code (the request code plus 5000, so 2285 is answered by 7285) and the answer's size, and its
// builder writes the page's answer from that payload.
constexpr RequestRow k_recording_rows[] = {
    {.code = "/6030", HANDLER(on_get_holiday_info), .right = R, .answer = Answer::Json,
     .description = "list the holidays"},
    {.code = "/6031", HANDLER(on_set_holiday_info), .intake = Intake::Json, .members = k_holiday_members, .right = R,
     .answer = Answer::Text, .daemon = {.request = REQ_HOLIDAYS_CHANGED}, .description = "store one holiday"},
    {.code = "/6040", HANDLER(on_get_record_schedule), .intake = Intake::Number, .right = R, .answer = Answer::Json,
     .description = "a channel 0-63's recording plan: 8 days of 48 entries"},
    {.code = "/6041", HANDLER(on_set_record_schedule), .intake = Intake::Json, .members = k_schedule_members,
     .right = R, .answer = Answer::Text, .daemon = {.request = REQ_RECORD_SCHEDULES_CHANGED},
     .description = "store one recording plan (and plan mode) for a list of channels"},
    {.code = "/6042", HANDLER(on_get_record_modes), .right = R, .answer = Answer::Json,
     .description = "the recording plan mode of every channel of the model"},
    {.code = "/6043", HANDLER(on_set_record_modes), .intake = Intake::Json, .members = k_modes_members, .right = R,
     .answer = Answer::Text, .daemon = {.request = REQ_RECORD_MODE_CHANGED},
     .description = "store the plan modes of channels 0 to n-1 (all or none)"},
    {.code = "/6044", HANDLER(on_get_record_info), .intake = Intake::Number, .right = R, .answer = Answer::Json,
     .description = "a channel 0-63's recording options and camera-side recording"},
    {.code = "/6045", HANDLER(on_set_record_info), .intake = Intake::Json, .members = k_options_members, .right = R,
     .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_CAMERA_RECORD_SWITCH, REQ_CAMERA_RECORD_SWITCH + 5000, sizeof(CameraRecordSwitchResult)},
     .builder = on_set_record_info_cb,
     .description = "store recording options for a list of channels and switch camera-side recording"},
    {.code = "/6046", HANDLER(on_get_camera_record_support), .intake = Intake::Number, .right = R,
     .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_CAMERA_RECORD_SUPPORT, REQ_CAMERA_RECORD_SUPPORT + 5000, sizeof(CameraRecordSupport)},
     .builder = on_get_camera_record_support_cb,
     .description = "whether a channel 0-63's camera can record by itself"},
    {.code = "/6047", HANDLER(on_get_record_stream_lists), .right = R, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_RECORD_STREAM_LISTS, REQ_RECORD_STREAM_LISTS + 5000, sizeof(RecordStreamLists)},
     .builder = on_get_record_stream_lists_cb, .description = "the daemon's primary and secondary lists"},
};

} // namespace

// Registers these rows under the module name recording.
WEBCGI_MODULE(recording, k_recording_rows)
