// Records of the recording settings: the holiday list, each channel's record row (plan mode and
// recording options) and record schedule in the config database, the camera record fields the
// recording options read, and the daemon payloads that tell the core daemon which channels
// changed or switch camera-side recording. coresim reads the same records when a notice names
// them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "event_records.h"
#include "record_decl.h"
#include "vkdb/vkdb.h"

constexpr int RECORD_CHANNELS = EVENT_CHANNELS; // one record row and schedule per channel 0-63
constexpr int HOLIDAY_COUNT = 32;               // holiday ids 0-31
constexpr int RECORD_PLAN_ENTRIES = SCHEDULE_PLACES; // plan entries of a day of the record schedule

// One holiday (config database kind "holiday", keyed by id).
NVR_RECORD(HolidayRecord, 308,
    (int32_t,   id,             0, "id", required_range(0, HOLIDAY_COUNT - 1)),
    (char[256], name,           4, "name"),
    (int32_t,   enable,       260, "enable", required_range(0, 1)),
    (int32_t,   type,         264, "type", required_range(0, INT32_MAX)),
    (int32_t,   start_year,   268, "startYear"),
    (int32_t,   start_mon,    272, "startMon"),
    (int32_t,   start_mday,   276, "startMDay"),
    (int32_t,   start_mweek,  280, "startMWeek"),
    (int32_t,   start_wday,   284, "startWDay"),
    (int32_t,   end_year,     288, "endYear"),
    (int32_t,   end_mon,      292, "endMon"),
    (int32_t,   end_mday,     296, "endMDay"),
    (int32_t,   end_mweek,    300, "endMWeek"),
    (int32_t,   end_wday,     304, "endWDay"));

// A channel's record row (table "record", keyed by the channel id). Bytes without a name are
// the daemon's and are written back as read.
NVR_RECORD(RecordRow, 72,
    (int32_t,     id,                     0, "id", answer_only),
    (int32_t,     mode,                   4, "mode", range(0, 2)),   // recording plan mode; column "mode"
    (int32_t[7],  reserved0,              8),
    (int32_t,     audio_enable,          36, "audioEnable", required_range(0, 1)),
    (int32_t[2],  reserved1,             40),
    (int32_t,     prev_record_on,        48, "prevRecordOn", required_range(0, 1)),
    (int32_t,     prev_record_duration,  52, "prevRecordDuration", required_range(0, INT32_MAX)),
    (int32_t,     post_record_on,        56, "postRecordOn", required_range(0, 1)),
    (int32_t,     post_record_duration,  60, "postRecordDuration", required),
    (int32_t,     record_exp_date,       64, "recordExpDate"),
    (int32_t,     reserved2,             68));

// A channel's record schedule (kind "record_schedule"): 8 days of 48 plan entries, each with its
// whole-day switch and action, then the channel the row belongs to.
NVR_RECORD(RecordScheduleRow, 26180,
    (ScheduleRecord, schedule, 0),
    (int32_t,        chnid,    26176));

// The camera record fields the recording options read and set (1460 bytes; the cameras pages
// own the rest, which is kept as read). Fields named as the cameras pages name them.
NVR_RECORD(CameraRecord, 1460,
    (int32_t,       chnid,                 0),
    (int32_t,       deleted,               4),   // 1 once the channel's camera was deleted
    (int32_t,       enable,                8, "enable"),
    (char[736],     reserved0,            12),
    (int32_t,       cam_protocol,        748, "camProtocol"),   // 1: a plain RTSP source
    (int32_t[2],    reserved1,           752),
    (int32_t,       record_stream_type,  760),   // column "record_stream"
    (char[520],     reserved2,           764),
    (int32_t,       poe_channel,        1284, "poechannel"),    // 0: not on a PoE port
    (char[36],      reserved3,          1288),
    (int32_t,       camera_anr,         1324),   // camera-side recording; column "anr"
    (char[132],     reserved4,          1328));
constexpr int32_t CAMERA_PROTOCOL_RTSP = 1;

// 1310: the channels whose recording options changed, in request order.
NVR_RECORD(RecordChannelList, 260,
    (int32_t[64], channels, 0),
    (int32_t,     count,  256));
// 2285: switch camera-side recording on (camAnr) or off (0) for the listed channels.
NVR_RECORD(CameraRecordSwitch, 264,
    (RecordChannelList, list,      0),
    (int32_t,           cam_anr, 260));
// 7285: the daemon's result of 2285 for each listed channel.
NVR_RECORD(CameraRecordSwitchResult, 520,
    (int32_t[64], unused,   0),
    (int32_t[64], result, 256),
    (int32_t,     count,  512),
    (int32_t,     flag,   516));
// 7286: whether a channel's camera can record by itself.
NVR_RECORD(CameraRecordSupport, 8,
    (int32_t, chnid,   0),
    (int32_t, support, 4));
// 8218: the daemon's primary and secondary lists.
NVR_RECORD(RecordStreamLists, 516,
    (int32_t[64], primary,     0),
    (int32_t[64], secondary, 256),
    (int32_t,     size,      512));

// ---- config database ------------------------------------------------------------------------------

inline constexpr VkdbKind k_kind_holiday{"holiday", sizeof(HolidayRecord), offsetof(HolidayRecord, id)};
inline constexpr VkdbKind k_kind_record{"record", sizeof(RecordRow), offsetof(RecordRow, id)};
inline constexpr VkdbKind k_kind_record_schedule{"record_schedule", sizeof(RecordScheduleRow),
                                                 offsetof(RecordScheduleRow, chnid)};
inline constexpr VkdbKind k_kind_camera{"camera", sizeof(CameraRecord), offsetof(CameraRecord, chnid)};

// read_holidays(db, array, count) reads at most 32; write_holiday stores one under its id.
inline int read_holidays(const char *db, HolidayRecord *array, int *count)
{
    return vkdb_read_all(db, k_kind_holiday, array, HOLIDAY_COUNT, count);
}
inline int write_holiday(const char *db, const HolidayRecord *record) { return vkdb_write(db, k_kind_holiday, record); }

// One channel's row; all 64 rows (a row never stored reads as zeros with its id set).
inline int read_record(const char *db, RecordRow *row, int channel) { return vkdb_read(db, k_kind_record, channel, row); }
int read_records(const char *db, RecordRow rows[RECORD_CHANNELS]);
// Writes the rows of the channels in `mask`, all in one transaction.
int write_records(const char *db, const RecordRow rows[RECORD_CHANNELS], uint64_t mask);
inline int write_record(const char *db, const RecordRow *row) { return vkdb_write(db, k_kind_record, row); }

inline int read_record_schedule(const char *db, RecordScheduleRow *row, int channel)
{
    return vkdb_read(db, k_kind_record_schedule, channel, row);
}
// Writes the schedule to every channel of `mask` (each row with its own channel number).
inline int copy_record_schedules(const char *db, const RecordScheduleRow *row, uint64_t mask)
{
    return mask != 0 ? vkdb_copy(db, k_kind_record_schedule, row, mask) : 0;
}

inline int read_camera(const char *db, CameraRecord *record, int channel) { return vkdb_read(db, k_kind_camera, channel, record); }
int read_cameras(const char *db, CameraRecord cameras[RECORD_CHANNELS]);

// ---- core daemon ------------------------------------------------------------------------------------

constexpr int REQ_HOLIDAYS_CHANGED = 1401;         // no payload, no answer
constexpr int REQ_RECORD_MODE_CHANGED = 1407;      // int32 channel, no answer
constexpr int REQ_RECORD_SCHEDULES_CHANGED = 1411; // uint64 channel mask, no answer
constexpr int REQ_RECORD_MODES_CHANGED = 1413;     // uint64 channel mask, no answer
constexpr int REQ_RECORD_OPTIONS_CHANGED = 1310;   // RecordChannelList, no answer
constexpr int REQ_CAMERA_RECORD_SWITCH = 2285;     // CameraRecordSwitch -> 7285
constexpr int REQ_CAMERA_RECORD_SUPPORT = 2286;    // int32 channel -> 7286
constexpr int REQ_RECORD_STREAM_LISTS = 3218;      // no payload -> 8218

// ---- operation log (main type 4) ---------------------------------------------------------------------

constexpr int64_t LOG_SUB_RECORD_SETTINGS = 204;
constexpr int LOG_PARAM_RECORD_MODE = 905;
constexpr int LOG_PARAM_RECORD_OPTIONS = 906;
constexpr int LOG_PARAM_RECORD_PLAN = 907;
constexpr int LOG_PARAM_HOLIDAY = 920;
