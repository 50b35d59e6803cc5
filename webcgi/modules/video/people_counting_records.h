// Records of regional people counting: the camera's counting record (object sizes and up to four
// counting regions) that the core daemon relays, and where the recorder keeps the actions of each
// channel's regions: one 328-byte event-action record, five schedules, a white-LED table and an
// HTTP-notification table per region. Like every record header, this one includes only the records
// layer and the platform.
#pragma once
#include <cstddef>
#include <cstdint>

#include "event_records.h"
#include "record_decl.h"

constexpr int COUNTING_REGIONS = 4;
constexpr int PTZ_EVENT_COUNTING_REGION = 22; // region i acts as event type 22 + i

NVR_RECORD(CountingRegion, 156,
    (int32_t,  enable,                 0, "enable"),
    (char[64], polygon_x,              4, "polygonX"), // the corners as the page writes them
    (char[64], polygon_y,             68, "polygonY"),
    (int32_t,  max_stay_enable,      132, "maxStayEnable"),
    (int32_t,  max_stay_value,       136, "maxStayValue"),
    (int32_t,  min_stay_enable,      140, "minStayEnable"),
    (int32_t,  min_stay_value,       144, "minStayValue"),
    (int32_t,  max_stay_time_enable, 148, "maxStayTimeEnable"),
    (int32_t,  max_stay_time_value,  152, "maxStayTimeValue"));

// Payload of 1221 and answer of 1220.
NVR_RECORD(RegionalCountingRecord, 736,
    (int32_t,                          result,           0, "result", answer_only), // the camera's result code
    (int32_t,                          chnid,            4, "chnid", required_range(0, EVENT_CHANNELS - 1)),
    (int32_t,                          sensitivity,      8, "sensitivity"),
    (int32_t,                          min_obj_x,       12, "minObjX"),
    (int32_t,                          min_obj_y,       16, "minObjY"),
    (int32_t,                          min_obj_width,   20, "minObjWidth"),
    (int32_t,                          min_obj_height,  24, "minObjHeight"),
    (int32_t,                          max_obj_x,       28, "maxObjX"),
    (int32_t,                          max_obj_y,       32, "maxObjY"),
    (int32_t,                          max_obj_width,   36, "maxObjWidth"),
    (int32_t,                          max_obj_height,  40, "maxObjHeight"),
    (CountingRegion[COUNTING_REGIONS], regions,         44),
    (char[68],                         reserved,       668));

constexpr int REQ_REGIONAL_COUNTING_GET = 1220; // int32 chnid, answered by 6220
constexpr int RSP_REGIONAL_COUNTING_GET = 6220; // RegionalCountingRecord records
constexpr int REQ_REGIONAL_COUNTING_SET = 1221; // RegionalCountingRecord, answered by 6221
constexpr int RSP_REGIONAL_COUNTING_SET = 6221; // int32 result

// ---- where the recorder keeps a region's actions -------------------------------------------------------
// Every store is keyed by the channel and, through the table name, by the region.

// "region0" ... "region3": the table of a region's event-action record and schedules.
constexpr const char *k_counting_region_tables[COUNTING_REGIONS] = {"region0", "region1", "region2", "region3"};
constexpr const char *k_counting_white_params_tables[COUNTING_REGIONS] = {
    "regional_pcnt_whiteled_params", "regional_pcnt1_whiteled_params", "regional_pcnt2_whiteled_params",
    "regional_pcnt3_whiteled_params"};
constexpr const char *k_counting_http_params_tables[COUNTING_REGIONS] = {
    "regional_pcnt_http_notification_params", "regional_pcnt1_http_notification_params",
    "regional_pcnt2_http_notification_params", "regional_pcnt3_http_notification_params"};

inline bool counting_region_valid(int region) { return region >= 0 && region < COUNTING_REGIONS; }

inline constexpr VkdbKind k_kind_regional_pcnt_event{"regional_pcnt_event", sizeof(EventActionRecord),
                                                     offsetof(EventActionRecord, chnid)};

// Regional schedule kinds: 1 audible, 2 e-mail, 3 PTZ, 4 white LED, 6 HTTP notification.
constexpr int REGIONAL_SCHEDULE_AUDIBLE = 1;
constexpr int REGIONAL_SCHEDULE_EMAIL = 2;
constexpr int REGIONAL_SCHEDULE_PTZ = 3;
constexpr int REGIONAL_SCHEDULE_WHITE = 4;
constexpr int REGIONAL_SCHEDULE_HTTP = 6;
// The config-database kind of a regional schedule kind, or null for one that is not used.
constexpr const char *regional_schedule_kind_name(int kind)
{
    switch (kind) {
    case REGIONAL_SCHEDULE_AUDIBLE: return "regional_pcnt_audible_schedule";
    case REGIONAL_SCHEDULE_EMAIL: return "regional_pcnt_email_schedule";
    case REGIONAL_SCHEDULE_PTZ: return "regional_pcnt_ptz_schedule";
    case REGIONAL_SCHEDULE_WHITE: return "regional_pcnt_white_schedule";
    case REGIONAL_SCHEDULE_HTTP: return "regional_pcnt_http_schedule";
    default: return nullptr;
    }
}

// The event-action record of (channel, region); a missing one leaves `record` as it was.
int read_regional_pcnt_event(const char *db, EventActionRecord *record, int channel, int region);
// Stores the record under the channel it carries.
int write_regional_pcnt_event(const char *db, const EventActionRecord *record, int region);
int copy_regional_pcnt_event(const char *db, const EventActionRecord *record, int region, uint64_t mask);

int read_regional_pcnt_schedule(const char *db, int kind, ScheduleRecord *schedule, int channel, int region);
int write_regional_pcnt_schedule(const char *db, int kind, const ScheduleRecord *schedule, int channel, int region);
int copy_regional_pcnt_schedule(const char *db, int kind, const ScheduleRecord *schedule, uint64_t mask, int region);
