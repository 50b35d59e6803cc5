// Records of the motion family: the 700-byte motion record of the config database (one per
// channel), its schedules, and the payloads exchanged with the core daemon about a channel's
// motion settings and the camera's motion grid. Shared records (schedules, PTZ, white-LED, HTTP)
// are in records/event_records.h. Like every record header, this one includes only the records
// layer and the platform: coresim and the sandbox seed build the same records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "event_records.h"
#include "record_decl.h"

// ---- config database ------------------------------------------------------------------------------

NVR_RECORD(MotionRecord, 700,
    (int32_t,     chnid,                        0, "chnid"),
    (int32_t,     enable,                       4, "enable"), // 0 off, 1 on (2 accepted)
    (int32_t,     sensitivity,                  8, "sensitivity"),
    (uint32_t,    tri_channel_mask,            12), // bits 0-31 of triChannels
    (int32_t,     tri_alarms,                  16, "triAlarms"), // recorder alarm outputs
    (char[368],   motion_table,                20, "motionTable"),
    (int32_t,     interval,                   388, "interval"),
    (int32_t,     enable_ms,                  392, "enableMS"), // camera-side motion switch
    (char[65],    tri_channels,               396, "triChannels"),
    (char[3],     pad0,                       461),
    (int32_t,     email_enable,               464, "email_enable"),
    (int32_t,     email_interval,             468, "email_interval"),
    (char[2][65], tri_chn_alarms,             472), // camera alarm outputs 1 and 2; the second at 537
    (char[2],     pad1,                       602),
    (int32_t,     reserved,                   604), // belongs to the core daemon
    (int32_t,     ptz_interval,               608, "ptz_interval"),
    (int32_t,     alarmout_interval,          612, "alarmout_interval"),
    (int32_t,     white_interval,             616, "white_interval"),
    (int32_t,     email_pic_enable,           620, "email_pic_enable"),
    (char[65],    tri_channels_pic,           624, "tri_channels_pic"),
    (char[3],     pad2,                       689),
    (int32_t,     audio_id,                   692, "audioId"),
    (int32_t,     http_notification_interval, 696, "http_notification_interval"));

inline constexpr VkdbKind k_kind_motion{"motion", sizeof(MotionRecord), offsetof(MotionRecord, chnid)};
VKDB_RECORD_FUNCTIONS(motion, MotionRecord, k_kind_motion, EVENT_CHANNELS)
inline int copy_motions(const char *db, const MotionRecord *record, uint64_t mask)
{
    return vkdb_copy(db, k_kind_motion, record, mask);
}

// Schedule kinds of a motion channel (the white-LED and HTTP-notification schedules are the
// shared kinds of event_records.h under the motion tables below).
constexpr const char *SCHEDULE_KIND_MOTION = "motion_schedule";
constexpr const char *SCHEDULE_KIND_MOTION_EFFECTIVE = "motion_effective_schedule";
constexpr const char *SCHEDULE_KIND_MOTION_AUDIBLE = "motion_audible_schedule";
constexpr const char *SCHEDULE_KIND_MOTION_EMAIL = "motion_email_schedule";
constexpr const char *SCHEDULE_KIND_MOTION_PTZ = "motion_ptz_schedule";

constexpr const char *MOTION_WHITELED_SCHEDULE_TABLE = "motion_whiteled_esche";
constexpr const char *MOTION_WHITELED_PARAMS_TABLE = "motion_white_led_params";
constexpr const char *MOTION_HTTP_SCHEDULE_TABLE = "motion_http_notification_sche";
constexpr const char *MOTION_HTTP_PARAMS_TABLE = "motion_http_notification_params";

EVENT_SCHEDULE_FUNCTIONS(motion, SCHEDULE_KIND_MOTION)
EVENT_SCHEDULE_FUNCTIONS(motion_effective, SCHEDULE_KIND_MOTION_EFFECTIVE)
EVENT_SCHEDULE_FUNCTIONS(motion_audible, SCHEDULE_KIND_MOTION_AUDIBLE)
EVENT_SCHEDULE_FUNCTIONS(motion_email, SCHEDULE_KIND_MOTION_EMAIL)
EVENT_SCHEDULE_FUNCTIONS(motion_ptz, SCHEDULE_KIND_MOTION_PTZ)

// ---- core daemon ------------------------------------------------------------------------------------

constexpr int REQ_MOTION_CHANGED = 1403;        // int32 channel, no answer
constexpr int REQ_MOTION_COPIED = 1410;         // uint64 copy mask, no answer
constexpr int REQ_CAMERA_MOTION_MAP_GET = 3206; // int32 channel, answered by 8206
constexpr int RSP_CAMERA_MOTION_MAP_GET = 8206;
constexpr int REQ_CAMERA_MOTION_MAP_SET = 3207;   // CameraMotionMap, no answer
constexpr int REQ_CAMERA_MOTION_SCHEDULE = 3209;  // CameraMotionSchedule of one channel
constexpr int REQ_CAMERA_MOTION_SWITCH = 3212;    // CameraMotionSwitch
constexpr int REQ_CAMERA_MOTION_MAP_COPY = 3251;  // CameraMotionMapCopy
constexpr int REQ_CAMERA_MOTION_SCHEDULE_COPY = 3252; // CameraMotionSchedule for a list

constexpr int MOTION_LOG_SUB_TYPE = 204;
constexpr int MOTION_LOG_PARAMETER = 909;

// Answer of 3206, payload of 3207.
NVR_RECORD(CameraMotionMap, 332,
    (int32_t,   enable,         0),
    (char[300], map,            4),
    (int32_t,   sensitivity,  304),
    (int32_t,   channel,      308),
    (int32_t,   result,       312),
    (int32_t,   model_type,   316),
    (int32_t,   fishdisplay,  320),
    (int32_t,   fishtransfer, 324),
    (int32_t,   fishinstall,  328));

NVR_RECORD(CameraMotionMapCopy, 572,
    (char[300],               motion_table,     0),
    (int32_t,                 sensitivity,    300),
    (int32_t,                 source_channel, 304),
    (int32_t,                 enable_ms,      308),
    (int32_t[EVENT_CHANNELS], targets,        312), // ascending, remaining slots zero
    (int32_t,                 target_count,   568));

NVR_RECORD(CameraMotionSwitch, 268,
    (int32_t,                 channel,        0),
    (int32_t,                 enable,         4), // 1 when enableMS is 1
    (int32_t[EVENT_CHANNELS], targets,        8),
    (int32_t,                 target_count, 264));

NVR_RECORD(CameraMotionPeriod, 16,
    (int32_t, start_hour,    0),
    (int32_t, start_minute,  4),
    (int32_t, end_hour,      8),
    (int32_t, end_minute,   12));

NVR_RECORD(CameraMotionDay, 136,
    (char[64],              zero,     0),
    (int32_t,               day,     64),
    (int32_t,               enable,  68),
    (CameraMotionPeriod[4], periods, 72));

NVR_RECORD(CameraMotionSchedule, 1216,
    (int32_t,                 channel,         0), // 0 in the list form
    (CameraMotionDay[7],      days,            4),
    (int32_t[EVENT_CHANNELS], targets,       956), // list form only
    (int32_t,                 target_count, 1212));
