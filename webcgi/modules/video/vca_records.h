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

#pragma pack(push, 1)

struct VcaPolygon {
    char polygon_x[64];
    char polygon_y[64];
};

// One region of a detection rule.
struct VcaRegion {
    int32_t enable;
    int32_t zero;
    int32_t time;
    int32_t obj_type;
    VcaPolygon polygons[VCA_REGION_POLYGONS];
};

// The detection rule of region entrance / exit, advanced motion, tamper, loitering and human
// detection (answers 8237-8243, requests 3244-3250).
struct VcaDetectionRecord {
    int32_t chnid;
    int32_t enable;
    char reserved0[16];
    int32_t sensitivity;
    int32_t time;
    int32_t size;
    int32_t tracks;
    char region[300];
    int32_t ignore_time;
    int32_t objtype;
    char polygon_x[64];
    char polygon_y[64];
    char copy_chn[65];
    char pad0[23];
    int32_t region_type;
    int32_t region_scene;
    VcaRegion regions[VCA_REGIONS];
    char reserved1[4];
};

struct ObjectLeftRegion {
    int32_t left_enable;
    int32_t remove_enable;
    char zero[8];
    VcaPolygon polygons[VCA_REGION_POLYGONS];
};

// Object left / removed (answer 8268, request 3269).
struct ObjectLeftRecord {
    int32_t chnid;
    int32_t sensitivity;
    int32_t left_enable;
    int32_t remove_enable;
    int32_t min_time;
    char reserved0[16];
    char region[300];
    char polygon_x[64];
    char polygon_y[64];
    char copy_chn[65];
    char pad0[23];
    int32_t region_type;
    int32_t region_scene;
    ObjectLeftRegion regions[VCA_REGIONS];
    char reserved1[4];
};

// A line in camera pixels.
struct VcaLine {
    int32_t x1, y1, x2, y2;
    int32_t direction;
};

struct LineCrossingLine {
    VcaLine line;
    char reserved[104];
};

// Line crossing (answer 8241, request 3248); width and height are the camera's, in answers only.
struct LineCrossingRecord {
    int32_t chnid;
    int32_t enable;
    int32_t width;
    int32_t height;
    LineCrossingLine lines[VCA_LINES];
    int32_t objtype;
    char copy_chn[65];
    char pad0[31];
};

struct PeopleCountLine {
    uint8_t line_enable;
    uint8_t auto_reset_enable;
    uint8_t direction;
    uint8_t show_cnt_enable;
    int32_t start_x, start_y, stop_x, stop_y;
    int32_t auto_reset_weekday, auto_reset_hour, auto_reset_min, auto_reset_sec;
};

// People counting (answer 8253, request 3254).
struct PeopleCountRecord {
    int32_t chnid;
    int32_t width;
    int32_t height;
    int32_t osd_enable;
    int32_t osd_font_size;
    int32_t osd_text_pos;
    int32_t sensitivity;
    uint8_t osd_type;
    char pad0[3];
    int32_t line_num;
    PeopleCountLine lines[VCA_LINES];
    char copy_chn[65];
    char pad1[3];
};

// An object box in camera pixels: the smallest and the largest object analysed.
struct VcaBox {
    int32_t min_start_x, min_start_y, min_width, min_height;
    int32_t max_start_x, max_start_y, max_width, max_height;
};

// VCA settings of a camera (answer 8259, request 3260).
struct VcaSettingsRecord {
    int32_t chnid;
    int32_t vca_type;
    int32_t fps;
    int32_t mode;
    int32_t installation;
    int32_t analysis;
    int32_t width;
    int32_t height;
    VcaBox box;
};

// Camera line crossing, second form (answer 6209, request 1210).
struct CameraLine {
    int32_t enable;
    int32_t x1, y1, x2, y2;
    int32_t direction;
    int32_t objtype;
    VcaLine sub_lines[VCA_SUB_LINES];
};
struct CameraLineCrossingRecord {
    int32_t chnid;
    int32_t sensitivity;
    int32_t width;
    int32_t height;
    CameraLine lines[VCA_LINES];
    char reserved0[4];
    char copy_chn[65];
    char pad0[3];
    int32_t line_type;
    int32_t line_scene;
    char reserved1[20];
};

// Camera VCA settings, second form (answer 6211, request 1212): eight boxes, field by field.
struct CameraVcaSettingsRecord {
    int32_t chnid;
    int32_t vca_type;
    int32_t fps;
    int32_t mode;
    int32_t installation;
    int32_t analysis;
    int32_t width;
    int32_t height;
    int32_t min_start_x[VCA_BOXES];
    int32_t min_start_y[VCA_BOXES];
    int32_t min_width[VCA_BOXES];
    int32_t min_height[VCA_BOXES];
    int32_t max_start_x[VCA_BOXES];
    int32_t max_start_y[VCA_BOXES];
    int32_t max_width[VCA_BOXES];
    int32_t max_height[VCA_BOXES];
    char copy_chn[65];
    char pad0[3];
};

// Answer of 3257.
struct VcaSupportRecord {
    int32_t chnid;
    int32_t support;
    int32_t type;
    char reserved[32];
};

// Request 3261.
struct PeopleCountClear {
    int32_t channel;
    int32_t zero[2];
    int32_t line;
    int32_t resetdb;
};

// Answer of 3232; payload of 3231 (result 0).
struct FisheyeMode {
    int32_t chnid;
    int32_t fishmount;
    int32_t fishdisplay;
    int32_t fishcorrect;
    int32_t result;
};

// Request 3373; the first part of 3374.
struct FisheyeCamera {
    char ddns[64];
    char ipaddr[64];
    char username[64];
    char password[64];
    int32_t port;
};
struct FisheyeCameraSet {
    FisheyeCamera camera;
    int32_t transfer;
    int32_t install;
    int32_t display;
};
// Answer of 3373.
struct FisheyeCameraCheck {
    int32_t support;
    int32_t transfer;
    int32_t install;
    int32_t display;
    int32_t stream_cnt;
};

// Answer of 1215.
struct CameraZoomState {
    int32_t chnid;
    int32_t state;
    int32_t zoom_number;
};

#pragma pack(pop)

static_assert(sizeof(VcaPolygon) == 128);
static_assert(sizeof(VcaRegion) == 656);
static_assert(offsetof(VcaRegion, time) == 8);
static_assert(offsetof(VcaRegion, obj_type) == 12);
static_assert(offsetof(VcaRegion, polygons) == 16);
static_assert(sizeof(VcaDetectionRecord) == 3200);
static_assert(offsetof(VcaDetectionRecord, enable) == 4);
static_assert(offsetof(VcaDetectionRecord, sensitivity) == 24);
static_assert(offsetof(VcaDetectionRecord, time) == 28);
static_assert(offsetof(VcaDetectionRecord, size) == 32);
static_assert(offsetof(VcaDetectionRecord, tracks) == 36);
static_assert(offsetof(VcaDetectionRecord, region) == 40);
static_assert(offsetof(VcaDetectionRecord, ignore_time) == 340);
static_assert(offsetof(VcaDetectionRecord, objtype) == 344);
static_assert(offsetof(VcaDetectionRecord, polygon_x) == 348);
static_assert(offsetof(VcaDetectionRecord, polygon_y) == 412);
static_assert(offsetof(VcaDetectionRecord, copy_chn) == 476);
static_assert(offsetof(VcaDetectionRecord, region_type) == 564);
static_assert(offsetof(VcaDetectionRecord, region_scene) == 568);
static_assert(offsetof(VcaDetectionRecord, regions) == 572);

static_assert(sizeof(ObjectLeftRegion) == 656);
static_assert(offsetof(ObjectLeftRegion, polygons) == 16);
static_assert(sizeof(ObjectLeftRecord) == 3188);
static_assert(offsetof(ObjectLeftRecord, sensitivity) == 4);
static_assert(offsetof(ObjectLeftRecord, left_enable) == 8);
static_assert(offsetof(ObjectLeftRecord, remove_enable) == 12);
static_assert(offsetof(ObjectLeftRecord, min_time) == 16);
static_assert(offsetof(ObjectLeftRecord, region) == 36);
static_assert(offsetof(ObjectLeftRecord, polygon_x) == 336);
static_assert(offsetof(ObjectLeftRecord, polygon_y) == 400);
static_assert(offsetof(ObjectLeftRecord, copy_chn) == 464);
static_assert(offsetof(ObjectLeftRecord, region_type) == 552);
static_assert(offsetof(ObjectLeftRecord, region_scene) == 556);
static_assert(offsetof(ObjectLeftRecord, regions) == 560);

static_assert(sizeof(VcaLine) == 20);
static_assert(sizeof(LineCrossingRecord) == 612);
static_assert(offsetof(LineCrossingRecord, width) == 8);
static_assert(offsetof(LineCrossingRecord, height) == 12);
static_assert(offsetof(LineCrossingRecord, lines) == 16);
static_assert(sizeof(LineCrossingLine) == 124);
static_assert(offsetof(LineCrossingRecord, objtype) == 512);
static_assert(offsetof(LineCrossingRecord, copy_chn) == 516);

static_assert(sizeof(PeopleCountLine) == 36);
static_assert(offsetof(PeopleCountLine, start_x) == 4);
static_assert(offsetof(PeopleCountLine, auto_reset_sec) == 32);
static_assert(sizeof(PeopleCountRecord) == 248);
static_assert(offsetof(PeopleCountRecord, width) == 4);
static_assert(offsetof(PeopleCountRecord, osd_enable) == 12);
static_assert(offsetof(PeopleCountRecord, osd_font_size) == 16);
static_assert(offsetof(PeopleCountRecord, osd_text_pos) == 20);
static_assert(offsetof(PeopleCountRecord, sensitivity) == 24);
static_assert(offsetof(PeopleCountRecord, osd_type) == 28);
static_assert(offsetof(PeopleCountRecord, line_num) == 32);
static_assert(offsetof(PeopleCountRecord, lines) == 36);
static_assert(offsetof(PeopleCountRecord, copy_chn) == 180);

static_assert(sizeof(VcaBox) == 32);
static_assert(sizeof(VcaSettingsRecord) == 64);
static_assert(offsetof(VcaSettingsRecord, vca_type) == 4);
static_assert(offsetof(VcaSettingsRecord, fps) == 8);
static_assert(offsetof(VcaSettingsRecord, width) == 24);
static_assert(offsetof(VcaSettingsRecord, height) == 28);
static_assert(offsetof(VcaSettingsRecord, box) == 32);

static_assert(sizeof(CameraLine) == 128);
static_assert(offsetof(CameraLine, objtype) == 24);
static_assert(offsetof(CameraLine, sub_lines) == 28);
static_assert(sizeof(CameraLineCrossingRecord) == 628);
static_assert(offsetof(CameraLineCrossingRecord, sensitivity) == 4);
static_assert(offsetof(CameraLineCrossingRecord, width) == 8);
static_assert(offsetof(CameraLineCrossingRecord, lines) == 16);
static_assert(offsetof(CameraLineCrossingRecord, copy_chn) == 532);
static_assert(offsetof(CameraLineCrossingRecord, line_type) == 600);
static_assert(offsetof(CameraLineCrossingRecord, line_scene) == 604);

static_assert(sizeof(CameraVcaSettingsRecord) == 356);
static_assert(offsetof(CameraVcaSettingsRecord, fps) == 8);
static_assert(offsetof(CameraVcaSettingsRecord, width) == 24);
static_assert(offsetof(CameraVcaSettingsRecord, min_start_x) == 32);
static_assert(offsetof(CameraVcaSettingsRecord, min_start_y) == 64);
static_assert(offsetof(CameraVcaSettingsRecord, min_width) == 96);
static_assert(offsetof(CameraVcaSettingsRecord, min_height) == 128);
static_assert(offsetof(CameraVcaSettingsRecord, max_start_x) == 160);
static_assert(offsetof(CameraVcaSettingsRecord, max_start_y) == 192);
static_assert(offsetof(CameraVcaSettingsRecord, max_width) == 224);
static_assert(offsetof(CameraVcaSettingsRecord, max_height) == 256);
static_assert(offsetof(CameraVcaSettingsRecord, copy_chn) == 288);

static_assert(sizeof(VcaSupportRecord) == 44);
static_assert(offsetof(VcaSupportRecord, support) == 4);
static_assert(offsetof(VcaSupportRecord, type) == 8);
static_assert(sizeof(PeopleCountClear) == 20);
static_assert(offsetof(PeopleCountClear, line) == 12);
static_assert(offsetof(PeopleCountClear, resetdb) == 16);
static_assert(sizeof(FisheyeMode) == 20);
static_assert(offsetof(FisheyeMode, fishcorrect) == 12);
static_assert(sizeof(FisheyeCamera) == 260);
static_assert(offsetof(FisheyeCamera, port) == 256);
static_assert(sizeof(FisheyeCameraSet) == 272);
static_assert(sizeof(FisheyeCameraCheck) == 20);
static_assert(sizeof(CameraZoomState) == 12);
