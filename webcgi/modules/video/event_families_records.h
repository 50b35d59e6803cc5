// Records of the event families beside motion: video loss (180-byte record per channel), the
// recorder's 16 alarm inputs (936-byte record per input), the cameras' I/O and audio (volume)
// alarms (84-byte record per channel and the daemon payloads about them), and the system
// exceptions (seven trigger settings, eight HTTP notifications). Their schedules, white-LED,
// HTTP-notification and PTZ parts are the shared records of records/event_records.h under the
// kinds and table names below. Like every record header, this one includes only the records layer
// and the platform: coresim builds the same records (event_families_records.cpp has the stores).
#pragma once
#include <cstddef>
#include <cstdint>

#include "event_records.h"

constexpr int RECORDER_ALARM_INPUTS = 16; // recorder alarm inputs 0 to 15

#pragma pack(push, 1)

// ---- video loss --------------------------------------------------------------------------------

struct VideoLossRecord {
    int32_t chnid;
    int32_t enable;
    int32_t tri_alarms;
    int32_t interval;
    int32_t email_enable;
    int32_t email_interval;
    char tri_chn_alarms[2][65];
    char pad0[6];
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t audio_id;
    int32_t http_notification_interval;
};

// ---- recorder alarm inputs ---------------------------------------------------------------------

struct AlarmInRecord {
    int32_t id;
    int32_t enable;
    char name[256];
    int32_t type;
    uint32_t tri_channel_mask;
    int32_t tri_alarms;
    int32_t interval;
    char tri_channels[65];
    char pad0[23];
    int32_t email_enable;
    int32_t email_interval;
    char tri_snapshot[65];
    char pad1[7];
    char tri_chn_alarms[2][65];
    char pad2[6];
    int32_t ptz_interval;
    int32_t alarmout_interval;
    int32_t white_interval;
    int32_t http_notification_interval;
    int32_t email_pic_enable;
    char tri_channels_pic[65];
    char reserved[263];
    int32_t audio_id;
};

// ---- camera I/O and audio alarms ---------------------------------------------------------------

// The config database's copy of a camera alarm (I/O and audio alike).
struct CameraAlarmRecord {
    int32_t cam_id;
    int32_t enable;
    uint32_t tri_channel_mask;
    int32_t tri_actions;
    char tri_channels[65];
    char pad0[3];
};

// Payload of 3214.
struct CameraIoAlarmSet {
    int32_t cam_id;
    int32_t enable;
    int32_t type;
};

// Payload of 3216.
struct CameraAudioAlarmSet {
    int32_t cam_id;
    int32_t enable;
    int32_t type;
    int32_t volume;
    int32_t duration;
    int32_t on_event;
    int32_t off_event;
    int32_t ongoing_event;
};

// Answer of 3213.
struct CameraIoAlarmState {
    int32_t result;
    int32_t cam_id;
    int32_t enable;
    int32_t type;
    int32_t tri_actions;
    int32_t reserved;
    char tri_channels[65];
    char pad0[3];
};

// Answer of 3215.
struct CameraAudioAlarmState {
    int32_t result;
    int32_t cam_id;
    int32_t enable;
    int32_t type;
    int32_t volume;
    int32_t duration;
    int32_t on_event;
    int32_t off_event;
    int32_t ongoing_event;
    int32_t tri_actions;
    int32_t reserved;
    char tri_channels[65];
    char pad0[3];
};

// ---- exceptions --------------------------------------------------------------------------------

constexpr int EXCEPTION_TRIGGERS = 7;
constexpr int EXCEPTIONS = 8;
constexpr int EXCEPTION_NAME_SIZE = 32;

struct ExceptionTriggerRecord {
    int32_t id; // always 0: one block
    int32_t values[EXCEPTION_TRIGGERS];
};

// The HTTP notification of exception `number`; params.channel is its exceptId (-1: none).
struct StoredExceptionHttp {
    int32_t number;
    HttpNotificationParams params;
};

#pragma pack(pop)

static_assert(sizeof(VideoLossRecord) == 180);
static_assert(offsetof(VideoLossRecord, enable) == 4);
static_assert(offsetof(VideoLossRecord, tri_alarms) == 8);
static_assert(offsetof(VideoLossRecord, interval) == 12);
static_assert(offsetof(VideoLossRecord, email_enable) == 16);
static_assert(offsetof(VideoLossRecord, email_interval) == 20);
static_assert(offsetof(VideoLossRecord, tri_chn_alarms) == 24);
static_assert(offsetof(VideoLossRecord, tri_chn_alarms) + 65 == 89);
static_assert(offsetof(VideoLossRecord, ptz_interval) == 160);
static_assert(offsetof(VideoLossRecord, alarmout_interval) == 164);
static_assert(offsetof(VideoLossRecord, white_interval) == 168);
static_assert(offsetof(VideoLossRecord, audio_id) == 172);
static_assert(offsetof(VideoLossRecord, http_notification_interval) == 176);

static_assert(sizeof(AlarmInRecord) == 936);
static_assert(offsetof(AlarmInRecord, enable) == 4);
static_assert(offsetof(AlarmInRecord, name) == 8);
static_assert(offsetof(AlarmInRecord, type) == 264);
static_assert(offsetof(AlarmInRecord, tri_channel_mask) == 268);
static_assert(offsetof(AlarmInRecord, tri_alarms) == 272);
static_assert(offsetof(AlarmInRecord, interval) == 276);
static_assert(offsetof(AlarmInRecord, tri_channels) == 280);
static_assert(offsetof(AlarmInRecord, email_enable) == 368);
static_assert(offsetof(AlarmInRecord, email_interval) == 372);
static_assert(offsetof(AlarmInRecord, tri_snapshot) == 376);
static_assert(offsetof(AlarmInRecord, tri_chn_alarms) == 448);
static_assert(offsetof(AlarmInRecord, tri_chn_alarms) + 65 == 513);
static_assert(offsetof(AlarmInRecord, ptz_interval) == 584);
static_assert(offsetof(AlarmInRecord, alarmout_interval) == 588);
static_assert(offsetof(AlarmInRecord, white_interval) == 592);
static_assert(offsetof(AlarmInRecord, http_notification_interval) == 596);
static_assert(offsetof(AlarmInRecord, email_pic_enable) == 600);
static_assert(offsetof(AlarmInRecord, tri_channels_pic) == 604);
static_assert(offsetof(AlarmInRecord, audio_id) == 932);

static_assert(sizeof(CameraAlarmRecord) == 84);
static_assert(offsetof(CameraAlarmRecord, enable) == 4);
static_assert(offsetof(CameraAlarmRecord, tri_channel_mask) == 8);
static_assert(offsetof(CameraAlarmRecord, tri_actions) == 12);
static_assert(offsetof(CameraAlarmRecord, tri_channels) == 16);

static_assert(sizeof(CameraIoAlarmSet) == 12);
static_assert(offsetof(CameraIoAlarmSet, enable) == 4);
static_assert(offsetof(CameraIoAlarmSet, type) == 8);

static_assert(sizeof(CameraAudioAlarmSet) == 32);
static_assert(offsetof(CameraAudioAlarmSet, enable) == 4);
static_assert(offsetof(CameraAudioAlarmSet, type) == 8);
static_assert(offsetof(CameraAudioAlarmSet, volume) == 12);
static_assert(offsetof(CameraAudioAlarmSet, duration) == 16);
static_assert(offsetof(CameraAudioAlarmSet, on_event) == 20);
static_assert(offsetof(CameraAudioAlarmSet, off_event) == 24);
static_assert(offsetof(CameraAudioAlarmSet, ongoing_event) == 28);

static_assert(sizeof(CameraIoAlarmState) == 92);
static_assert(offsetof(CameraIoAlarmState, cam_id) == 4);
static_assert(offsetof(CameraIoAlarmState, enable) == 8);
static_assert(offsetof(CameraIoAlarmState, type) == 12);
static_assert(offsetof(CameraIoAlarmState, tri_actions) == 16);
static_assert(offsetof(CameraIoAlarmState, tri_channels) == 24);

static_assert(sizeof(CameraAudioAlarmState) == 112);
static_assert(offsetof(CameraAudioAlarmState, cam_id) == 4);
static_assert(offsetof(CameraAudioAlarmState, enable) == 8);
static_assert(offsetof(CameraAudioAlarmState, type) == 12);
static_assert(offsetof(CameraAudioAlarmState, volume) == 16);
static_assert(offsetof(CameraAudioAlarmState, duration) == 20);
static_assert(offsetof(CameraAudioAlarmState, on_event) == 24);
static_assert(offsetof(CameraAudioAlarmState, off_event) == 28);
static_assert(offsetof(CameraAudioAlarmState, ongoing_event) == 32);
static_assert(offsetof(CameraAudioAlarmState, tri_actions) == 36);
static_assert(offsetof(CameraAudioAlarmState, tri_channels) == 44);

static_assert(sizeof(ExceptionTriggerRecord) == 32);
static_assert(offsetof(ExceptionTriggerRecord, values) == 4);
static_assert(sizeof(StoredExceptionHttp) == 684);
static_assert(offsetof(StoredExceptionHttp, params) == 4);

// ---- config-database kinds and stores ------------------------------------------------------------

inline constexpr VkdbKind k_kind_video_loss{"video_loss", sizeof(VideoLossRecord), offsetof(VideoLossRecord, chnid)};
inline constexpr VkdbKind k_kind_alarm_in{"alarm_in", sizeof(AlarmInRecord), offsetof(AlarmInRecord, id)};
inline constexpr VkdbKind k_kind_cameraio{"cameraio", sizeof(CameraAlarmRecord), offsetof(CameraAlarmRecord, cam_id)};
inline constexpr VkdbKind k_kind_volumedetect{"volumedetect", sizeof(CameraAlarmRecord), offsetof(CameraAlarmRecord, cam_id)};
inline constexpr VkdbKind k_kind_trigger_alarms{"trigger_alarms", sizeof(ExceptionTriggerRecord), 0};
inline constexpr VkdbKind k_kind_exception_http{"exception_http_notification", sizeof(StoredExceptionHttp), 0};

// Every record of ids 0 to count - 1, each the stored one or, when none is stored, a cleared record
// carrying its id; and the records of `mask`'s ids written back, all in one transaction.
int read_records_by_id(const char *db, const VkdbKind &kind, void *records, int count);
int write_records_by_mask(const char *db, const VkdbKind &kind, const void *records, int count, uint64_t mask);
// Sets the int32 column of `table` to `value` in every row whose id is in `mask` (a row not stored
// yet is made from a cleared record). -1 for a table or column the database does not have.
int copy_table_column_int(const char *db, const char *table, const char *column, int value, uint64_t mask);

inline int read_video_lost(const char *db, VideoLossRecord *record, int channel)
{
    return vkdb_read(db, k_kind_video_loss, channel, record);
}
inline int write_video_lost(const char *db, const VideoLossRecord *record) { return vkdb_write(db, k_kind_video_loss, record); }
inline int read_video_losts(const char *db, VideoLossRecord records[EVENT_CHANNELS])
{
    return read_records_by_id(db, k_kind_video_loss, records, EVENT_CHANNELS);
}
inline int write_video_losts(const char *db, const VideoLossRecord records[EVENT_CHANNELS], uint64_t mask)
{
    return write_records_by_mask(db, k_kind_video_loss, records, EVENT_CHANNELS, mask);
}
inline int copy_video_losts(const char *db, const VideoLossRecord *record, uint64_t mask)
{
    return vkdb_copy(db, k_kind_video_loss, record, mask);
}

inline int read_alarm_in(const char *db, AlarmInRecord *record, int input) { return vkdb_read(db, k_kind_alarm_in, input, record); }
inline int write_alarm_in(const char *db, const AlarmInRecord *record) { return vkdb_write(db, k_kind_alarm_in, record); }
// All 16 inputs (count: 16).
inline int read_alarm_ins(const char *db, AlarmInRecord records[RECORDER_ALARM_INPUTS], int *count)
{
    if (count != nullptr)
        *count = RECORDER_ALARM_INPUTS;
    return read_records_by_id(db, k_kind_alarm_in, records, RECORDER_ALARM_INPUTS);
}
inline int write_alarm_ins(const char *db, const AlarmInRecord records[RECORDER_ALARM_INPUTS], uint64_t mask)
{
    return write_records_by_mask(db, k_kind_alarm_in, records, RECORDER_ALARM_INPUTS, mask);
}

inline int write_cameraio(const char *db, const CameraAlarmRecord *record) { return vkdb_write(db, k_kind_cameraio, record); }
inline int read_cameraio(const char *db, CameraAlarmRecord *record, int channel)
{
    return vkdb_read(db, k_kind_cameraio, channel, record);
}
inline int write_volumedetect(const char *db, const CameraAlarmRecord *record)
{
    return vkdb_write(db, k_kind_volumedetect, record);
}
inline int read_volumedetect(const char *db, CameraAlarmRecord *record, int channel)
{
    return vkdb_read(db, k_kind_volumedetect, channel, record);
}

// Schedule kinds and tables of video loss and of the alarm inputs.
constexpr const char *SCHEDULE_KIND_VIDEO_LOSS = "video_loss_schedule";
constexpr const char *SCHEDULE_KIND_VIDEOLOSS_AUDIBLE = "videoloss_audible_schedule";
constexpr const char *SCHEDULE_KIND_VIDEOLOSS_EMAIL = "videoloss_email_schedule";
constexpr const char *SCHEDULE_KIND_VIDEOLOSS_PTZ = "videoloss_ptz_schedule";
constexpr const char *VIDEOLOSS_WHITELED_SCHEDULE_TABLE = "videoloss_whiteled_esche";
constexpr const char *VIDEOLOSS_WHITELED_PARAMS_TABLE = "video_loss_white_led_params";
constexpr const char *VIDEOLOSS_HTTP_SCHEDULE_TABLE = "videoloss_http_notification_sche";
constexpr const char *VIDEOLOSS_HTTP_PARAMS_TABLE = "videoloss_http_notification_params";

constexpr const char *SCHEDULE_KIND_ALARMIN_EFFECTIVE = "alarmin_effective_schedule";
constexpr const char *SCHEDULE_KIND_ALARMIN_AUDIBLE = "alarmin_audible_schedule";
constexpr const char *SCHEDULE_KIND_ALARMIN_EMAIL = "alarmin_email_schedule";
constexpr const char *SCHEDULE_KIND_ALARMIN_PTZ = "alarmin_ptz_schedule";

EVENT_SCHEDULE_FUNCTIONS(video_loss, SCHEDULE_KIND_VIDEO_LOSS)
EVENT_SCHEDULE_FUNCTIONS(videoloss_audible, SCHEDULE_KIND_VIDEOLOSS_AUDIBLE)
EVENT_SCHEDULE_FUNCTIONS(videoloss_email, SCHEDULE_KIND_VIDEOLOSS_EMAIL)
EVENT_SCHEDULE_FUNCTIONS(videoloss_ptz, SCHEDULE_KIND_VIDEOLOSS_PTZ)
EVENT_SCHEDULE_FUNCTIONS(alarmin_effective, SCHEDULE_KIND_ALARMIN_EFFECTIVE)
EVENT_SCHEDULE_FUNCTIONS(alarmin_audible, SCHEDULE_KIND_ALARMIN_AUDIBLE)
EVENT_SCHEDULE_FUNCTIONS(alarmin_email, SCHEDULE_KIND_ALARMIN_EMAIL)
EVENT_SCHEDULE_FUNCTIONS(alarmin_ptz, SCHEDULE_KIND_ALARMIN_PTZ)

// Exceptions: the seven trigger settings as one block, and the eight HTTP notifications.
constexpr const char *EXCEPT_HTTP_PARAMS_TABLE = "except_http_notification_params";
int read_trigger_alarms(const char *db, int32_t values[EXCEPTION_TRIGGERS]);
int write_trigger_alarms(const char *db, const int32_t values[EXCEPTION_TRIGGERS]);
// Record n is exception n's; one never stored reads with exceptId (channel) -1 and empty texts.
int read_http_notification_params_init(const char *db, HttpNotificationParams records[EXCEPTIONS], const char *table);
int write_http_notification_params_batch(const char *db, const HttpNotificationParams records[EXCEPTIONS],
                                         const char *table);
// The name of exception `number` (0 to 7), the key of its notification; "" for another number.
const char *get_exception_name(int number);

// ---- core daemon ---------------------------------------------------------------------------------

constexpr int REQ_VIDEO_LOSS_CHANGED = 1402;   // int32 channel
constexpr int REQ_ALARM_IN_CHANGED = 1404;     // int32 input
constexpr int REQ_VIDEO_LOSS_LIST_CHANGED = 1414; // uint64 channel mask
constexpr int REQ_ALARM_IN_LIST_CHANGED = 1415;   // uint64 input mask
constexpr int REQ_CAMERA_IO_ALARM_GET = 3213;  // int32 channel, answered by 8213
constexpr int RSP_CAMERA_IO_ALARM_GET = 8213;
constexpr int REQ_CAMERA_IO_ALARM_SET = 3214;  // CameraIoAlarmSet
constexpr int REQ_CAMERA_AUDIO_ALARM_GET = 3215; // int32 channel, answered by 8215
constexpr int RSP_CAMERA_AUDIO_ALARM_GET = 8215;
constexpr int REQ_CAMERA_AUDIO_ALARM_SET = 3216; // CameraAudioAlarmSet
constexpr int REQ_EXCEPTION_TRIGGERS_CHANGED = 2104; // no payload
constexpr int REQ_EXCEPTION_HTTP_CHANGED = 3394;     // no payload

// Parameters of the operation log entries (sub type LOG_SUB_SETTINGS; copies to several channels
// are logged with LOG_PARAM_EVENT_SETTINGS, oplog_record.h).
constexpr int LOG_PARAM_VIDEO_LOSS = 908;
constexpr int LOG_PARAM_CAMERA_IO_ALARM = 923;
constexpr int LOG_PARAM_CAMERA_AUDIO_ALARM = 924;
