// Records of the alarm module: the recorder's four alarm outputs, the names and schedules of the
// cameras' alarm inputs (four per channel) and outputs (two per channel), and the daemon payloads
// that read and set a camera's alarm points. The recorder's sixteen alarm inputs are the 936-byte
// record the video module's alarm-input requests share (modules/video/event_families_records.h);
// a camera alarm input's actions are the 328-byte event-action record (records/event_records.h),
// one per channel and alarm index.
//
// A camera alarm point is keyed by its channel (the record id) and its alarm index, which selects
// the table: "alarm_chnIn<i>" for input i's records and schedules, "alarm_chnOut<i>" for output
// i's; the white-LED and HTTP-notification tables of input i are "alarm_chnIn<i>_...".
#pragma once
#include <cstddef>
#include <cstdint>

#include "event_records.h"
#include "modules/video/event_families_records.h"
#include "record_decl.h"
#include "vkdb/vkdb.h"

constexpr int RECORDER_ALARM_OUTPUTS = 4; // alarmId 0 to 3
constexpr int CAMERA_ALARM_INPUTS = 4;    // alarm index 0 to 3 of a channel
constexpr int CAMERA_ALARM_OUTPUTS = 2;   // alarm index 0 and 1 of a channel
constexpr int ALARM_NAME_LENGTH = 63;     // characters of a camera alarm point's name

// ---- the recorder's alarm outputs ----------------------------------------------------------------

NVR_RECORD(AlarmOutRecord, 272,
    (int32_t,   id,              0, "id"),
    (char[256], name,            4, "name"),
    (int32_t,   type,          260, "type"),
    (int32_t,   enable,        264, "enable"),
    (int32_t,   duration_time, 268, "durationTime"));

inline constexpr VkdbKind k_kind_alarm_out{"alarm_out", sizeof(AlarmOutRecord), offsetof(AlarmOutRecord, id)};
inline int read_alarm_out(const char *db, AlarmOutRecord *record, int id) { return vkdb_read(db, k_kind_alarm_out, id, record); }
// All four outputs, each the stored record or a cleared one carrying its id (count: 4).
inline int read_alarm_outs(const char *db, AlarmOutRecord records[RECORDER_ALARM_OUTPUTS], int *count)
{
    if (count != nullptr)
        *count = RECORDER_ALARM_OUTPUTS;
    return read_records_by_id(db, k_kind_alarm_out, records, RECORDER_ALARM_OUTPUTS);
}
inline int write_alarm_outs(const char *db, const AlarmOutRecord records[RECORDER_ALARM_OUTPUTS], uint64_t mask)
{
    return write_records_by_mask(db, k_kind_alarm_out, records, RECORDER_ALARM_OUTPUTS, mask);
}

// Schedules: an output's effective schedule; the plain schedule of a recorder alarm input (the
// older requests); the alarm inputs' white-LED and HTTP-notification tables.
constexpr const char *SCHEDULE_KIND_ALARM_OUT = "alarm_out_schedule";
constexpr const char *SCHEDULE_KIND_ALARM_IN = "alarm_in_schedule";
EVENT_SCHEDULE_FUNCTIONS(alarm_out, SCHEDULE_KIND_ALARM_OUT)
EVENT_SCHEDULE_FUNCTIONS(alarm_in, SCHEDULE_KIND_ALARM_IN)
constexpr const char *ALARMIN_WHITELED_SCHEDULE_TABLE = "alarmin_whiteled_esche";
constexpr const char *ALARMIN_WHITELED_PARAMS_TABLE = "alarm_in_white_led_params";
constexpr const char *ALARMIN_HTTP_SCHEDULE_TABLE = "alarmin_http_notification_sche";
constexpr const char *ALARMIN_HTTP_PARAMS_TABLE = "alarmin_http_notification_params";

// ---- the cameras' alarm inputs ---------------------------------------------------------------------

// Tables of camera alarm input i (0-3).
constexpr const char *k_chn_in_tables[CAMERA_ALARM_INPUTS] = {"alarm_chnIn0", "alarm_chnIn1", "alarm_chnIn2", "alarm_chnIn3"};
constexpr const char *k_chn_in_white_schedule_tables[CAMERA_ALARM_INPUTS] = {
    "alarm_chnIn0_whiteled_esche", "alarm_chnIn1_whiteled_esche", "alarm_chnIn2_whiteled_esche",
    "alarm_chnIn3_whiteled_esche"};
constexpr const char *k_chn_in_white_params_tables[CAMERA_ALARM_INPUTS] = {
    "alarm_chnIn0_white_led_params", "alarm_chnIn1_white_led_params", "alarm_chnIn2_white_led_params",
    "alarm_chnIn3_white_led_params"};
constexpr const char *k_chn_in_http_schedule_tables[CAMERA_ALARM_INPUTS] = {
    "alarm_chnIn0_http_notification_sche", "alarm_chnIn1_http_notification_sche",
    "alarm_chnIn2_http_notification_sche", "alarm_chnIn3_http_notification_sche"};
constexpr const char *k_chn_in_http_params_tables[CAMERA_ALARM_INPUTS] = {
    "alarm_chnIn0_http_notification_params", "alarm_chnIn1_http_notification_params",
    "alarm_chnIn2_http_notification_params", "alarm_chnIn3_http_notification_params"};
constexpr const char *SCHEDULE_KIND_CHN_IN_EFFECTIVE = "alarm_chnIn_effective_schedule";
constexpr const char *SCHEDULE_KIND_CHN_IN_AUDIBLE = "alarm_chnIn_audible_schedule";
constexpr const char *SCHEDULE_KIND_CHN_IN_MAIL = "alarm_chnIn_mail_schedule";
constexpr const char *SCHEDULE_KIND_CHN_IN_PTZ = "alarm_chnIn_ptz_schedule";

inline bool camera_alarm_input_valid(int index) { return index >= 0 && index < CAMERA_ALARM_INPUTS; }
inline bool camera_alarm_output_valid(int index) { return index >= 0 && index < CAMERA_ALARM_OUTPUTS; }

// The actions of camera alarm input `index` of a channel: the event-action record.
inline constexpr VkdbKind k_kind_alarm_chn_in_event{"alarm_chnIn_event", sizeof(EventActionRecord),
                                                    offsetof(EventActionRecord, chnid)};
inline int read_alarm_chnIn_event(const char *db, EventActionRecord *record, int channel, int index)
{
    return camera_alarm_input_valid(index) ? vkdb_read(db, k_kind_alarm_chn_in_event, channel, record, k_chn_in_tables[index])
                                           : -1;
}
inline int copy_alarm_chnIn_events(const char *db, const EventActionRecord *record, int index, uint64_t mask)
{
    return camera_alarm_input_valid(index) ? vkdb_copy(db, k_kind_alarm_chn_in_event, record, mask, k_chn_in_tables[index])
                                           : -1;
}

// The PTZ event type number of camera alarm input `index` (0-3): 27 to 30, after every number the
// other event families use (0-2 recorder alarm inputs, motion, video loss; 5-13 smart events; 15-17
// plate list modes; 20 people counting; 21 POS; 22-25 counting regions; 26 face detection).
constexpr int PTZ_EVENT_CAMERA_ALARM_IN = 27;
constexpr int converse_chn_alarmid_to_event_in(int index) { return PTZ_EVENT_CAMERA_ALARM_IN + index; }

// The name of a camera alarm input (table of the index).
NVR_RECORD(CameraAlarmInName, 72,
    (int32_t,  channel, 0),
    (int32_t,  index,   4),
    (char[64], name,    8));
inline constexpr VkdbKind k_kind_alarm_chn_in_name{"alarm_chnIn_event_name", sizeof(CameraAlarmInName),
                                                   offsetof(CameraAlarmInName, channel)};

// ---- the cameras' alarm outputs ------------------------------------------------------------------

constexpr const char *k_chn_out_tables[CAMERA_ALARM_OUTPUTS] = {"alarm_chnOut0", "alarm_chnOut1"};
constexpr const char *SCHEDULE_KIND_CHN_OUT_EFFECTIVE = "alarm_chnOut_effective_schedule";

// The name and delay of a camera alarm output (table of the index).
NVR_RECORD(CameraAlarmOutName, 76,
    (int32_t,  channel,     0),
    (int32_t,  index,       4),
    (int32_t,  delay_time,  8, "delayTime"),
    (char[64], name,       12));
inline constexpr VkdbKind k_kind_alarm_chn_out_name{"alarm_chnOut_event_name", sizeof(CameraAlarmOutName),
                                                    offsetof(CameraAlarmOutName, channel)};

// The 64 channels' name records of one index (a channel never stored reads as a cleared record
// carrying its channel and index), and the channels of `mask` written back in one transaction.
int read_alarm_chnIn_event_names(const char *db, CameraAlarmInName records[EVENT_CHANNELS], int index);
int read_alarm_chnOut_event_names(const char *db, CameraAlarmOutName records[EVENT_CHANNELS], int index);
int write_alarm_chnOut_event_names(const char *db, const CameraAlarmOutName records[EVENT_CHANNELS], int index,
                                   uint64_t mask);

// ---- daemon payloads ------------------------------------------------------------------------------

// Answer 8298 (and the query 3298: channel, alarm_cnt 4, the rest zero).
NVR_RECORD(CameraAlarmInState, 56,
    (int32_t,    channel,       0),
    (int32_t[4], alarm_enable,  4),
    (int32_t[4], alarm_type,   20),
    (int32_t[4], alarm_status, 36),
    (int32_t,    alarm_cnt,    52));

// Answer 8296.
NVR_RECORD(CameraAlarmOutState, 24,
    (int32_t,    channel,       0),
    (int32_t[2], alarm_type,    4),
    (int32_t[2], alarm_status, 12),
    (int32_t,    alarm_cnt,    20));

// Request 3325: the inputs of a camera (and of the masked channels' cameras).
NVR_RECORD(CameraAlarmInEntry, 16,
    (int32_t, zero,          0),
    (int32_t, alarm_enable,  4, "alarmEnable"),
    (int32_t, index,         8),
    (int32_t, alarm_type,   12, "alarmType"));
NVR_RECORD(CameraAlarmInSet, 80,
    (CameraAlarmInEntry[4], entries,    0),
    (int32_t,               alarm_cnt, 64),
    (int32_t,               zero,      68),
    (uint64_t,              mask,      72));

// Request 3324: the outputs of a camera (and of the masked channels' cameras).
NVR_RECORD(CameraAlarmOutEntry, 12,
    (int32_t, zero,        0),
    (int32_t, index,       4),
    (int32_t, alarm_type,  8, "alarmType"));
NVR_RECORD(CameraAlarmOutSet, 40,
    (CameraAlarmOutEntry[2], entries,    0),
    (int32_t,                alarm_cnt, 24),
    (int32_t,                zero,      28),
    (uint64_t,               mask,      32));

// Request 1409: a recorder alarm output switched by hand.
NVR_RECORD(AlarmOutSwitch, 8,
    (int32_t, id,     0, "id", required_range(0, RECORDER_ALARM_OUTPUTS - 1)),
    (int32_t, enable, 4, "enable", required));

// Request 3352: a camera alarm output switched by hand.
NVR_RECORD(CameraAlarmOutSwitch, 12,
    (int32_t, chnid,    0, "chnid", required_range(0, EVENT_CHANNELS - 1)),
    (int32_t, alarm_id, 4, "alarmId", required_range(0, CAMERA_ALARM_OUTPUTS - 1)),
    (int32_t, state,    8, "state", required));

constexpr int REQ_ALARM_OUT_CHANGED = 1405;       // int32 output
constexpr int REQ_ALARM_OUT_SWITCH = 1409;        // AlarmOutSwitch
constexpr int REQ_CAMERA_ALARM_INS_CHANGED = 1417;  // uint64 channel mask
constexpr int REQ_CAMERA_ALARM_OUTS_CHANGED = 1418; // uint64 channel mask
constexpr int REQ_CAMERA_ALARM_OUTS_GET = 3296;   // int32 channel -> 8296 CameraAlarmOutState
constexpr int REQ_CAMERA_ALARM_INS_GET = 3298;    // CameraAlarmInState -> 8298 CameraAlarmInState
constexpr int REQ_CAMERA_ALARM_OUTS_SET = 3324;   // CameraAlarmOutSet
constexpr int REQ_CAMERA_ALARM_INS_SET = 3325;    // CameraAlarmInSet
constexpr int REQ_CAMERA_ALARM_OUT_SWITCH = 3352; // CameraAlarmOutSwitch

constexpr int ALARM_IN_LOG_PARAMETER = 910;
constexpr int ALARM_OUT_LOG_PARAMETER = 911;
