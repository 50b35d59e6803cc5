// Records of the licence-plate (ANPR) family: the camera's recognition settings and plate
// wildcards (exchanged with the core daemon), the actions of each list mode (the 328-byte
// event-action record and its schedules in the config database), and the plate lists, which live
// in a database file of their own ("/mnt/nand/app/anpr.db").
//
// List modes: 0 block list, 1 allow list, 2 visitor (any other plate); -1 is the general ANPR
// setting of a channel (its effective schedule and the actions of the settings page). A mode's
// records and schedules are stored under the mode's table name (anpr_mode_table).
//
// Plate lists: one record per plate, stored under the plate text as its table name (kind
// "anpr_list", id 0), so that finding, replacing and removing a plate is one keyed row and the
// plate never becomes part of an SQL text (vkdb binds it). A batch is one transaction.
#pragma once
#include <cstddef>
#include <cstdint>

#include "event_records.h"
#include "record_decl.h"

// ---- list modes -------------------------------------------------------------------------------------

constexpr int ANPR_MODE_GENERAL = -1;
constexpr int ANPR_MODE_BLOCK = 0;
constexpr int ANPR_MODE_ALLOW = 1;
constexpr int ANPR_MODE_VISITOR = 2;
constexpr int ANPR_PTZ_EVENT_BASE = 15; // PTZ event type of mode m: m + 15

inline bool anpr_mode_valid(int mode) { return mode >= ANPR_MODE_GENERAL && mode <= ANPR_MODE_VISITOR; }

// The table names of a mode: its own records and schedules, and its place in the white-LED and
// HTTP-notification kinds that every event family shares. The general setting keeps the
// visitor's white-LED and HTTP tables.
struct AnprModeTables {
    const char *mode;                // the event record and the four schedules of the mode
    const char *whiteled_schedule;
    const char *whiteled_params;
    const char *http_schedule;
    const char *http_params;
};
inline constexpr AnprModeTables k_anpr_mode_tables[] = {
    {"anpr_general", "lpr_vistor_whiteled_esche", "lpr_vistor_white_led_params",
     "lpr_visitor_mode_http_notification_sche", "lpr_visitor_mode_http_notification_params"},
    {"anpr_block", "lpr_black_whiteled_esche", "lpr_black_white_led_params", "lpr_black_mode_http_notification_sche",
     "lpr_black_mode_http_notification_params"},
    {"anpr_allow", "lpr_white_whiteled_esche", "lpr_white_white_led_params", "lpr_white_mode_http_notification_sche",
     "lpr_white_mode_http_notification_params"},
    {"anpr_visitor", "lpr_vistor_whiteled_esche", "lpr_vistor_white_led_params",
     "lpr_visitor_mode_http_notification_sche", "lpr_visitor_mode_http_notification_params"},
};
// The tables of `mode` (-1 to 2; anything else reads as the visitor's).
constexpr const AnprModeTables &anpr_mode_tables(int mode)
{
    return mode >= ANPR_MODE_GENERAL && mode <= ANPR_MODE_VISITOR ? k_anpr_mode_tables[mode + 1]
                                                                    : k_anpr_mode_tables[ANPR_MODE_VISITOR + 1];
}

// ---- actions of a mode (config database) -------------------------------------------------------------

inline constexpr VkdbKind k_kind_anpr_event{"anpr_event", sizeof(EventActionRecord), offsetof(EventActionRecord, chnid)};

inline int read_anpr_event(const char *db, EventActionRecord *record, int channel, int mode)
{
    return vkdb_read(db, k_kind_anpr_event, channel, record, anpr_mode_tables(mode).mode);
}
// Stores the record under the channel it carries.
inline int write_anpr_event(const char *db, const EventActionRecord *record, int mode)
{
    return vkdb_write(db, k_kind_anpr_event, record, anpr_mode_tables(mode).mode);
}

constexpr const char *SCHEDULE_KIND_ANPR_EFFECTIVE = "anpr_effective_schedule";
constexpr const char *SCHEDULE_KIND_ANPR_AUDIBLE = "anpr_audible_schedule";
constexpr const char *SCHEDULE_KIND_ANPR_MAIL = "anpr_mail_schedule";
constexpr const char *SCHEDULE_KIND_ANPR_PTZ = "anpr_ptz_schedule";

// read_anpr_NAME_schedule(db, schedule, channel, mode) and write_anpr_NAME_schedule(...).
#define ANPR_SCHEDULE_FUNCTIONS(NAME, KIND)                                                                  \
    inline int read_anpr_##NAME##_schedule(const char *db, ScheduleRecord *schedule, int channel, int mode) \
    {                                                                                                      \
        return read_event_schedule(db, KIND, channel, schedule, anpr_mode_tables(mode).mode);              \
    }                                                                                                      \
    inline int write_anpr_##NAME##_schedule(const char *db, const ScheduleRecord *schedule, int channel,   \
                                            int mode)                                                      \
    {                                                                                                      \
        return write_event_schedule(db, KIND, channel, schedule, anpr_mode_tables(mode).mode);             \
    }
ANPR_SCHEDULE_FUNCTIONS(effective, SCHEDULE_KIND_ANPR_EFFECTIVE)
ANPR_SCHEDULE_FUNCTIONS(audible, SCHEDULE_KIND_ANPR_AUDIBLE)
ANPR_SCHEDULE_FUNCTIONS(mail, SCHEDULE_KIND_ANPR_MAIL)
ANPR_SCHEDULE_FUNCTIONS(ptz, SCHEDULE_KIND_ANPR_PTZ)
#undef ANPR_SCHEDULE_FUNCTIONS

// ---- plate lists ("/mnt/nand/app/anpr.db") -------------------------------------------------------------

constexpr int ANPR_PLATE_BATCH_MAX = 10000;

NVR_RECORD(PlateListEntry, 80,
    (char[16], type,   0), // the list the plate is on, as text
    (char[64], plate, 16));

// No id inside the entry: the plate is the key (the table name), the id always 0.
inline constexpr VkdbKind k_kind_anpr_list{"anpr_list", sizeof(PlateListEntry), sizeof(PlateListEntry)};

// One entry, keyed by its plate: add (or replace), replace, remove, find. read_anpr_list_plate
// is 0 when the plate is listed (entry filled), -1 when not (entry untouched).
int write_anpr_list(const char *db, const PlateListEntry *entry);
int update_anpr_list(const char *db, const PlateListEntry *entry);
int delete_anpr_list(const char *db, const char *plate);
int read_anpr_list_plate(const char *db, PlateListEntry *entry, const char *plate);
// Many entries in one transaction: add or replace each; remove the plate of each.
int write_anpr_list_replace_batch(const char *db, const PlateListEntry *entries, int count);
int delete_anpr_lists(const char *db, const PlateListEntry *entries, int count);

// ---- core daemon ------------------------------------------------------------------------------------

constexpr int REQ_ANPR_ACTIONS_CHANGED = 1416; // AnprModeNotice, no answer
constexpr int REQ_ANPR_SETTINGS_GET = 3289;    // int32 channel -> 8289 AnprSettings
constexpr int RSP_ANPR_SETTINGS_GET = 8289;
constexpr int REQ_ANPR_SETTINGS_SET = 3290;    // AnprSettings -> 8290 int32 result
constexpr int RSP_ANPR_SETTINGS_SET = 8290;
constexpr int REQ_ANPR_SUPPORT_GET = 3293;     // int32 channel -> 8293 AnprSupport
constexpr int RSP_ANPR_SUPPORT_GET = 8293;
constexpr int REQ_PLATE_WILDCARDS_GET = 1207;  // int32 channel -> 6207 PlateWildcards
constexpr int RSP_PLATE_WILDCARDS_GET = 6207;
constexpr int REQ_PLATE_WILDCARDS_SET = 1208;  // PlateWildcards -> 6208 int32 result
constexpr int RSP_PLATE_WILDCARDS_SET = 6208;

constexpr int ANPR_REGIONS = 32;
constexpr int ANPR_ROIS = 4;
constexpr int ANPR_PRESETS = 4;
constexpr int PLATE_WILDCARDS = 9;

NVR_RECORD(AnprModeNotice, 8,
    (int32_t, chnid, 0),
    (int32_t, mode,  4));

// A named box of the camera picture (a region of interest, a preset's area).
NVR_RECORD(AnprArea, 80,
    (char[64], name,     0, "name"),
    (int32_t,  start_x, 64, "startX"),
    (int32_t,  start_y, 68, "startY"),
    (int32_t,  end_x,   72, "endX"),
    (int32_t,  end_y,   76, "endY"));

NVR_RECORD(AnprSettings, 3672,
    (int32_t,                   chnid,                        0, "chnid"),
    (int32_t,                   enable,                       4, "enable"),
    (int32_t,                   resolution_width,             8, "resolution_width"),
    (int32_t,                   resolution_height,           12, "resolution_height"),
    (int32_t,                   area_x,                      16, "area_x"),
    (int32_t,                   area_y,                      20, "area_y"),
    (int32_t,                   area_width,                  24, "area_width"),
    (int32_t,                   area_height,                 28, "area_height"),
    (int32_t,                   day_night_mode_enable,       32, "day_night_mode_enable"),
    (int32_t,                   scene,                       36, "scene"),
    (int32_t,                   direction_enable,            40, "direction_enable"),
    (int32_t,                   region_enable,               44, "region_enable"),
    (int32_t,                   roiid_enable,                48, "roiid_enable"),
    (int32_t,                   process_mode,                52, "process_mode"),
    (int32_t,                   repeat_check_time_value,     56, "repeat_check_time_value"),
    (int32_t,                   repeat_check_time_unit,      60, "repeat_check_time_unit"),
    (int32_t,                   post_enable,                 64, "post_enable"),
    (int32_t,                   post_type,                   68, "post_type"),
    (int32_t,                   post_tcp_port,               72, "post_tcp_port"),
    (char[64],                  post_http_user,              76, "post_http_user"),
    (char[64],                  post_http_password,         140, "post_http_password"),
    (char[512],                 post_http_url,              204, "post_http_url"),
    (int32_t,                   confidence,                 716, "confidence"),
    (char[ANPR_REGIONS][32],    region,                     720),
    (char[32],                  cur_area,                  1744, "cur_area"),
    (int32_t,                   in_night_mode,             1776, "in_night_mode", answer_only),
    (AnprArea[ANPR_ROIS],       roi,                       1780),
    (AnprArea[ANPR_PRESETS][4], preset,                    2100),
    (char[264],                 reserved,                  3380),
    (int32_t,                   night_mode_enable,         3644, "night_mode_enable"),
    (int32_t,                   night_mode_level,          3648, "night_mode_level"),
    (int32_t,                   night_mode_starthour,      3652, "night_mode_starthour"),
    (int32_t,                   night_mode_startminute,    3656, "night_mode_startminute"),
    (int32_t,                   night_mode_stophour,       3660, "night_mode_stophour"),
    (int32_t,                   night_mode_stopminute,     3664, "night_mode_stopminute"),
    (int32_t,                   night_mode_effective_mode, 3668, "night_mode_effective_mode"));

NVR_RECORD(AnprSupport, 12,
    (int32_t, chnid,       0, "chnid"),
    (int32_t, vca_support, 4, "vca_support"),
    (int32_t, vca_version, 8, "vca_version"));

NVR_RECORD(PlateWildcards, 224,
    (int32_t,                   chnid,     0),
    (int32_t,                   filter,    4),
    (int32_t[PLATE_WILDCARDS],  enable,    8),
    (int32_t[PLATE_WILDCARDS],  cr_count, 44),
    (char[PLATE_WILDCARDS][16], format,   80));

NVR_RECORD(AnprResult, 4,
    (int32_t, result, 0)); // 0: done
