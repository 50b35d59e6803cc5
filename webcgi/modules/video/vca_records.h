// Records of the smart analytics (VCA): the detection rules the cameras keep (read and written
// through the core daemon), the camera-wide VCA settings, people counting, fisheye and zoom
// payloads, and the config-database side of the nine smart events (one 328-byte event-action
// record per channel and event, its schedules and its white-LED and HTTP-notification tables).
// Like every record header, this one includes only the records layer and the platform: coresim
// and the sandbox seed build the same records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "event_records.h"
#include "record_decl.h"

// ---- smart events ------------------------------------------------------------------------------------

// Smart event numbers 0 to 8; the PTZ event type of event n is n + 5.
enum SmartEvent : int {
    SMART_REGION_ENTRANCE = 0,
    SMART_REGION_EXIT = 1,
    SMART_ADVANCED_MOTION = 2,
    SMART_TAMPER = 3,
    SMART_LINE_CROSSING = 4,
    SMART_LOITERING = 5,
    SMART_HUMAN = 6,
    SMART_PEOPLE_COUNTING = 7,
    SMART_OBJECT_LEFT = 8,
};
constexpr int SMART_EVENTS = 9;
constexpr int SMART_EVENT_PTZ_BASE = 5;
inline bool smart_event_valid(int event) { return event >= 0 && event < SMART_EVENTS; }
constexpr int smart_event_ptz_type(int event) { return event + SMART_EVENT_PTZ_BASE; }

// Where one smart event keeps its actions: the table name of its record and of its own schedules,
// and the white-LED and HTTP-notification tables (schedule, parameters).
struct SmartEventTables {
    const char *name;
    const char *white_schedule;
    const char *white_params;
    const char *http_schedule;
    const char *http_params;
};
#define SMART_EVENT_TABLES(NAME)                                                                          \
    SmartEventTables { NAME, "vca_" NAME "_whiteled_esche", "vca_" NAME "_white_led_params",              \
                       "vca_" NAME "_http_notification_sche", "vca_" NAME "_http_notification_params" }
inline constexpr SmartEventTables k_smart_event_tables[SMART_EVENTS] = {
    SMART_EVENT_TABLES("region_entrance"), SMART_EVENT_TABLES("region_exit"), SMART_EVENT_TABLES("advanced_motion"),
    SMART_EVENT_TABLES("tamper"),          SMART_EVENT_TABLES("line_crossing"), SMART_EVENT_TABLES("loitering"),
    SMART_EVENT_TABLES("human"),           SMART_EVENT_TABLES("people_counting"), SMART_EVENT_TABLES("object_left"),
};
#undef SMART_EVENT_TABLES

// The white-LED (HTTP-notification) table of a smart event: which 0 for the schedule table, 1 for
// the parameter table; "" for an event outside 0-8.
inline const char *get_vca_white_table_name(int which, int event)
{
    if (!smart_event_valid(event))
        return "";
    return which == 0 ? k_smart_event_tables[event].white_schedule : k_smart_event_tables[event].white_params;
}
inline const char *get_vca_http_table_name(int which, int event)
{
    if (!smart_event_valid(event))
        return "";
    return which == 0 ? k_smart_event_tables[event].http_schedule : k_smart_event_tables[event].http_params;
}

// The smart-event record is the 328-byte event-action record, keyed by channel under the event's
// table name.
inline constexpr VkdbKind k_kind_smart_event{"smart_event", sizeof(EventActionRecord), offsetof(EventActionRecord, chnid)};
inline int read_smart_event(const char *db, EventActionRecord *record, int channel, int event)
{
    if (!smart_event_valid(event))
        return -1;
    return vkdb_read(db, k_kind_smart_event, channel, record, k_smart_event_tables[event].name);
}
inline int write_smart_event(const char *db, const EventActionRecord *record, int event)
{
    if (!smart_event_valid(event) || !event_channel_valid(record->chnid))
        return -1;
    return vkdb_write(db, k_kind_smart_event, record, k_smart_event_tables[event].name);
}

// Schedule kinds of the smart events, each keyed by the channel under the event's table name.
constexpr const char *SCHEDULE_KIND_SMART_EFFECTIVE = "smart_event_effective_schedule";
constexpr const char *SCHEDULE_KIND_SMART_AUDIBLE = "smart_event_audible_schedule";
constexpr const char *SCHEDULE_KIND_SMART_MAIL = "smart_event_mail_schedule";
constexpr const char *SCHEDULE_KIND_SMART_PTZ = "smart_event_ptz_schedule";

#define SMART_EVENT_SCHEDULE_FUNCTIONS(NAME, KIND)                                                           \
    inline int read_smart_event_##NAME##_schedule(const char *db, ScheduleRecord *schedule, int channel, int event) \
    {                                                                                                        \
        return smart_event_valid(event) ? read_event_schedule(db, KIND, channel, schedule, k_smart_event_tables[event].name) : -1; \
    }                                                                                                        \
    inline int write_smart_event_##NAME##_schedule(const char *db, const ScheduleRecord *schedule, int channel, int event) \
    {                                                                                                        \
        return smart_event_valid(event) ? write_event_schedule(db, KIND, channel, schedule, k_smart_event_tables[event].name) : -1; \
    }
SMART_EVENT_SCHEDULE_FUNCTIONS(effective, SCHEDULE_KIND_SMART_EFFECTIVE)
SMART_EVENT_SCHEDULE_FUNCTIONS(audible, SCHEDULE_KIND_SMART_AUDIBLE)
SMART_EVENT_SCHEDULE_FUNCTIONS(mail, SCHEDULE_KIND_SMART_MAIL)
SMART_EVENT_SCHEDULE_FUNCTIONS(ptz, SCHEDULE_KIND_SMART_PTZ)
#undef SMART_EVENT_SCHEDULE_FUNCTIONS

// A channel mask string ('1' at position i selects channel i, at most 64 characters) as a copy
// mask.
inline uint64_t get_channel_mask(const char *text, size_t size)
{
    uint64_t mask = 0;
    for (size_t i = 0; i < size && i < EVENT_CHANNELS && text[i] != '\0'; ++i)
        if (text[i] == '1')
            mask |= uint64_t{1} << i;
    return mask;
}

// ---- core daemon ----------------------------------------------------------------------------------

constexpr int REQ_SMART_EVENTS_CHANGED = 1412; // uint64 channel mask, no answer
constexpr int REQ_CAMERA_LINE_GET = 1209;      // second form, answered by 6209
constexpr int REQ_CAMERA_LINE_SET = 1210;
constexpr int REQ_CAMERA_VCA_GET = 1211;       // answered by 6211
constexpr int REQ_CAMERA_VCA_SET = 1212;
constexpr int REQ_CAMERA_ZOOM_STATE = 1215;    // answered by 6215
constexpr int REQ_FISHEYE_SET = 3231;
constexpr int REQ_FISHEYE_GET = 3232;
constexpr int REQ_REGION_ENTRANCE_GET = 3237;
constexpr int REQ_REGION_EXIT_GET = 3238;
constexpr int REQ_ADVANCED_MOTION_GET = 3239;
constexpr int REQ_TAMPER_GET = 3240;
constexpr int REQ_LINE_CROSSING_GET = 3241;
constexpr int REQ_LOITERING_GET = 3242;
constexpr int REQ_HUMAN_GET = 3243;
constexpr int REQ_REGION_ENTRANCE_SET = 3244;
constexpr int REQ_REGION_EXIT_SET = 3245;
constexpr int REQ_ADVANCED_MOTION_SET = 3246;
constexpr int REQ_TAMPER_SET = 3247;
constexpr int REQ_LINE_CROSSING_SET = 3248;
constexpr int REQ_LOITERING_SET = 3249;
constexpr int REQ_HUMAN_SET = 3250;
constexpr int REQ_PEOPLE_COUNTING_GET = 3253;
constexpr int REQ_PEOPLE_COUNTING_SET = 3254;
constexpr int REQ_VCA_SUPPORT = 3257;
constexpr int REQ_VCA_SETTINGS_GET = 3259;
constexpr int REQ_VCA_SETTINGS_SET = 3260;
constexpr int REQ_PEOPLE_COUNT_CLEAR = 3261;
constexpr int REQ_OBJECT_LEFT_GET = 3268;
constexpr int REQ_OBJECT_LEFT_SET = 3269;
constexpr int REQ_FISHEYE_CAMERA_CHECK = 3373;
constexpr int REQ_FISHEYE_CAMERA_SET = 3374;
// Every answer comes under its request id + 5000.
constexpr int vca_response_of(int request) { return request + 5000; }

constexpr int VCA_REGIONS = 4;
constexpr int VCA_REGION_POLYGONS = 5;
constexpr int VCA_LINES = 4;
constexpr int VCA_SUB_LINES = 5;
constexpr int VCA_BOXES = 8;

NVR_RECORD(VcaPolygon, 128,
    (char[64], polygon_x,  0, "polygonX"),
    (char[64], polygon_y, 64, "polygonY"));

// One region of a detection rule.
NVR_RECORD(VcaRegion, 656,
    (int32_t,                         enable,    0, "enable"),
    (int32_t,                         zero,      4),
    (int32_t,                         time,      8, "time"),
    (int32_t,                         obj_type, 12, "objType"),
    (VcaPolygon[VCA_REGION_POLYGONS], polygons, 16));

// The detection rule of region entrance / exit, advanced motion, tamper, loitering and human
// detection (answers 8237-8243, requests 3244-3250).
NVR_RECORD(VcaDetectionRecord, 3200,
    (int32_t,                chnid,           0),
    (int32_t,                enable,          4, "enable"),
    (char[16],               reserved0,       8),
    (int32_t,                sensitivity,    24, "sensitivity"),
    (int32_t,                time,           28, "time"),
    (int32_t,                size,           32, "size"),
    (int32_t,                tracks,         36, "tracks"),
    (char[300],              region,         40, "region"),
    (int32_t,                ignore_time,   340, "ignore_time"),
    (int32_t,                objtype,       344, "objtype"),
    (char[64],               polygon_x,     348, "polygonX"),
    (char[64],               polygon_y,     412, "polygonY"),
    (char[65],               copy_chn,      476, "copyChn"),
    (char[23],               pad0,          541),
    (int32_t,                region_type,   564, "regionType"),
    (int32_t,                region_scene,  568, "regionScene"),
    (VcaRegion[VCA_REGIONS], regions,       572),
    (char[4],                reserved1,    3196));

NVR_RECORD(ObjectLeftRegion, 656,
    (int32_t,                         left_enable,    0, "leftEnable"),
    (int32_t,                         remove_enable,  4, "removeEnable"),
    (char[8],                         zero,           8),
    (VcaPolygon[VCA_REGION_POLYGONS], polygons,      16));

// Object left / removed (answer 8268, request 3269).
NVR_RECORD(ObjectLeftRecord, 3188,
    (int32_t,                       chnid,            0),
    (int32_t,                       sensitivity,      4, "sensitivity"),
    (int32_t,                       left_enable,      8, "left_enable"),
    (int32_t,                       remove_enable,   12, "remove_enable"),
    (int32_t,                       min_time,        16, "min_time"),
    (char[16],                      reserved0,       20),
    (char[300],                     region,          36, "region"),
    (char[64],                      polygon_x,      336, "polygonX"),
    (char[64],                      polygon_y,      400, "polygonY"),
    (char[65],                      copy_chn,       464, "copyChn"),
    (char[23],                      pad0,           529),
    (int32_t,                       region_type,    552, "regionType"),
    (int32_t,                       region_scene,   556, "regionScene"),
    (ObjectLeftRegion[VCA_REGIONS], regions,        560),
    (char[4],                       reserved1,     3184));

// A line in camera pixels.
NVR_RECORD(VcaLine, 20,
    (int32_t, x1,         0),
    (int32_t, y1,         4),
    (int32_t, x2,         8),
    (int32_t, y2,        12),
    (int32_t, direction, 16));

NVR_RECORD(LineCrossingLine, 124,
    (VcaLine,   line,      0),
    (char[104], reserved, 20));

// Line crossing (answer 8241, request 3248); width and height are the camera's, in answers only.
NVR_RECORD(LineCrossingRecord, 612,
    (int32_t,                     chnid,      0),
    (int32_t,                     enable,     4, "enable"),
    (int32_t,                     width,      8, "width"),
    (int32_t,                     height,    12, "height"),
    (LineCrossingLine[VCA_LINES], lines,     16),
    (int32_t,                     objtype,  512, "objtype"),
    (char[65],                    copy_chn, 516, "copyChn"),
    (char[31],                    pad0,     581));

NVR_RECORD(PeopleCountLine, 36,
    (uint8_t, line_enable,         0, "lineEnable"),
    (uint8_t, auto_reset_enable,   1, "autoResetEnable"),
    (uint8_t, direction,           2, "direction"),
    (uint8_t, show_cnt_enable,     3, "showCntEnable"),
    (int32_t, start_x,             4, "startX"),
    (int32_t, start_y,             8, "startY"),
    (int32_t, stop_x,             12, "stopX"),
    (int32_t, stop_y,             16, "stopY"),
    (int32_t, auto_reset_weekday, 20, "autoResetWeekday"),
    (int32_t, auto_reset_hour,    24, "autoResetHour"),
    (int32_t, auto_reset_min,     28, "autoResetMin"),
    (int32_t, auto_reset_sec,     32, "autoResetSec"));

// People counting (answer 8253, request 3254).
NVR_RECORD(PeopleCountRecord, 248,
    (int32_t,                    chnid,           0),
    (int32_t,                    width,           4, "width"),
    (int32_t,                    height,          8, "height"),
    (int32_t,                    osd_enable,     12, "osdEnable"),
    (int32_t,                    osd_font_size,  16, "osdFontSize"),
    (int32_t,                    osd_text_pos,   20, "osdTextPos"),
    (int32_t,                    sensitivity,    24, "sensitivity"),
    (uint8_t,                    osd_type,       28, "osdType"),
    (char[3],                    pad0,           29),
    (int32_t,                    line_num,       32, "lineNum"),
    (PeopleCountLine[VCA_LINES], lines,          36),
    (char[65],                   copy_chn,      180),
    (char[3],                    pad1,          245));

// An object box in camera pixels: the smallest and the largest object analysed.
NVR_RECORD(VcaBox, 32,
    (int32_t, min_start_x,  0, "minStartX"),
    (int32_t, min_start_y,  4, "minStartY"),
    (int32_t, min_width,    8, "minWidth"),
    (int32_t, min_height,  12, "minHeight"),
    (int32_t, max_start_x, 16, "maxStartX"),
    (int32_t, max_start_y, 20, "maxStartY"),
    (int32_t, max_width,   24, "maxWidth"),
    (int32_t, max_height,  28, "maxHeight"));

// VCA settings of a camera (answer 8259, request 3260).
NVR_RECORD(VcaSettingsRecord, 64,
    (int32_t, chnid,         0),
    (int32_t, vca_type,      4, "vcaType"),
    (int32_t, fps,           8, "fps"),
    (int32_t, mode,         12, "mode"),
    (int32_t, installation, 16, "installation"),
    (int32_t, analysis,     20, "analysis"),
    (int32_t, width,        24, "width"),
    (int32_t, height,       28, "height"),
    (VcaBox,  box,          32));

// Camera line crossing, second form (answer 6209, request 1210).
NVR_RECORD(CameraLine, 128,
    (int32_t,                enable,     0, "enable"),
    (int32_t,                x1,         4),
    (int32_t,                y1,         8),
    (int32_t,                x2,        12),
    (int32_t,                y2,        16),
    (int32_t,                direction, 20, "direction"),
    (int32_t,                objtype,   24, "objtype"),
    (VcaLine[VCA_SUB_LINES], sub_lines, 28));
NVR_RECORD(CameraLineCrossingRecord, 628,
    (int32_t,               chnid,         0),
    (int32_t,               sensitivity,   4, "sensitivity"),
    (int32_t,               width,         8, "width"),
    (int32_t,               height,       12, "height"),
    (CameraLine[VCA_LINES], lines,        16),
    (char[4],               reserved0,   528),
    (char[65],              copy_chn,    532, "copyChn"),
    (char[3],               pad0,        597),
    (int32_t,               line_type,   600, "lineType"),
    (int32_t,               line_scene,  604, "lineScene"),
    (char[20],              reserved1,   608));

// Camera VCA settings, second form (answer 6211, request 1212): eight boxes, field by field.
NVR_RECORD(CameraVcaSettingsRecord, 356,
    (int32_t,            chnid,          0),
    (int32_t,            vca_type,       4),
    (int32_t,            fps,            8),
    (int32_t,            mode,          12),
    (int32_t,            installation,  16),
    (int32_t,            analysis,      20),
    (int32_t,            width,         24),
    (int32_t,            height,        28),
    (int32_t[VCA_BOXES], min_start_x,   32),
    (int32_t[VCA_BOXES], min_start_y,   64),
    (int32_t[VCA_BOXES], min_width,     96),
    (int32_t[VCA_BOXES], min_height,   128),
    (int32_t[VCA_BOXES], max_start_x,  160),
    (int32_t[VCA_BOXES], max_start_y,  192),
    (int32_t[VCA_BOXES], max_width,    224),
    (int32_t[VCA_BOXES], max_height,   256),
    (char[65],           copy_chn,     288),
    (char[3],            pad0,         353));

// Answer of 3257.
NVR_RECORD(VcaSupportRecord, 44,
    (int32_t,  chnid,     0),
    (int32_t,  support,   4),
    (int32_t,  type,      8),
    (char[32], reserved, 12));

// Request 3261.
NVR_RECORD(PeopleCountClear, 20,
    (int32_t,    channel,  0),
    (int32_t[2], zero,     4),
    (int32_t,    line,    12),
    (int32_t,    resetdb, 16));

// Answer of 3232; payload of 3231 (result 0).
NVR_RECORD(FisheyeMode, 20,
    (int32_t, chnid,        0, "chnid", required_range(0, EVENT_CHANNELS - 1)),
    (int32_t, fishmount,    4, "fishmount"),
    (int32_t, fishdisplay,  8, "fishdisplay"),
    (int32_t, fishcorrect, 12, "fishcorrect"),
    (int32_t, result,      16, "result", answer_only));

// Request 3373; the first part of 3374.
NVR_RECORD(FisheyeCamera, 260,
    (char[64], ddns,       0, "ddns"),
    (char[64], ipaddr,    64, "ipaddr"),
    (char[64], username, 128, "username"),
    (char[64], password, 192, "password"),
    (int32_t,  port,     256, "port"));
NVR_RECORD(FisheyeCameraSet, 272,
    (FisheyeCamera, camera,     0),
    (int32_t,       transfer, 260, "transfer"),
    (int32_t,       install,  264, "install"),
    (int32_t,       display,  268, "display"));
// Answer of 3373.
NVR_RECORD(FisheyeCameraCheck, 20,
    (int32_t, support,     0, "support"),
    (int32_t, transfer,    4, "transfer"),
    (int32_t, install,     8, "install"),
    (int32_t, display,    12, "display"),
    (int32_t, stream_cnt, 16, "streamCnt"));

// Answer of 1215.
NVR_RECORD(CameraZoomState, 12,
    (int32_t, chnid,       0, "chnid"),
    (int32_t, state,       4, "state"),
    (int32_t, zoom_number, 8, "zoomNumber"));
