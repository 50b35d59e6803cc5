// Records shared by every event page: the week schedule, the PTZ action entry, the white-LED
// action entry, the HTTP-notification parameters, the event alarm-output record, the alarm audio
// file record and the 328-byte event-action record; with the config-database kinds that hold
// them and the store functions the event families call (event_records.cpp). They are part of the
// records layer (nvr_records), which webcgi, coresim and the sandbox seeds share: nothing here
// knows about requests or answers. common/json_encodings.h turns them into JSON, and
// common/event_actions.h drives them for a family.
//
// Storage, as the config database keeps it (every kind keyed by kind name, table name, id):
// - a schedule is one row of a schedule kind ("motion_effective_schedule" ...), keyed by the
//   channel (or input) and, where a family keeps several per channel, a table name;
// - a PTZ action list is one row of 64 places per event type and event channel (table
//   "event_type_<n>"); people counting keeps its own kind;
// - the white-LED entries of an event channel are one row per table name and channel;
// - HTTP-notification parameters are one row per table name and channel.
// All records are packed, little-endian, with the same layout on x86-64 and 32-bit ARM.
#pragma once
#include <cstddef>
#include <cstdint>

#include "bounded_text.h" // the fixed text fields are filled and read with these
#include "record_decl.h"
#include "vkdb/vkdb.h"

constexpr int EVENT_CHANNELS = 64; // channel numbers 0 to 63

inline bool event_channel_valid(int channel) { return channel >= 0 && channel < EVENT_CHANNELS; }

// ---- week schedule ----------------------------------------------------------------------------

constexpr int SCHEDULE_DAYS = 8;
constexpr int SCHEDULE_PLACES = 48;       // period places of a day row
constexpr int SCHEDULE_JSON_PERIODS = 12; // the places the JSON forms use
constexpr int SCHEDULE_TIME_SIZE = 32;

NVR_RECORD(SchedulePeriod, 68,
    (char[SCHEDULE_TIME_SIZE], start_time,   0, "startTime"),
    (char[SCHEDULE_TIME_SIZE], end_time,    32, "endTime"),
    (int32_t,                  action_type, 64, "actionType"));

NVR_RECORD(ScheduleDay, 3272,
    (SchedulePeriod[SCHEDULE_PLACES], periods,                  0),
    (int32_t,                         whole_day_enable,      3264),
    (int32_t,                         whole_day_action_type, 3268)); // used by the recording schedules only

NVR_RECORD(ScheduleRecord, 26176,
    (ScheduleDay[SCHEDULE_DAYS], days, 0));

// The database row of a schedule: the channel it belongs to, then the schedule.
NVR_RECORD(StoredSchedule, 26180,
    (int32_t,        id,       0),
    (ScheduleRecord, schedule, 4));

// ---- PTZ actions ------------------------------------------------------------------------------

constexpr int PTZ_LIST_ENTRIES = 64;
constexpr int PTZ_EVENT_ALARM_IN = 0;
constexpr int PTZ_EVENT_MOTION = 1;
constexpr int PTZ_EVENT_VIDEO_LOSS = 2;
constexpr int PTZ_EVENT_PEOPLE_COUNTING = 20;

NVR_RECORD(PtzActionEntry, 28,
    (int32_t, chn_id,            0), // event channel
    (int32_t, acto_ptz_channel,  4, "acto_ptz_channel"), // the PTZ camera that acts; 0 or less marks an empty place
    (int32_t, zero,              8),
    (int32_t, acto_ptz_type,    12, "acto_ptz_type"), // 1 preset, 2 patrol, 3 pattern
    (int32_t, acto_ptz_preset,  16, "acto_ptz_preset"),
    (int32_t, acto_ptz_patrol,  20, "acto_ptz_patrol"),
    (int32_t, acto_ptz_pattern, 24, "acto_ptz_pattern"));

NVR_RECORD(PtzActionList, 1792,
    (PtzActionEntry[PTZ_LIST_ENTRIES], entries, 0));

// The database row of a PTZ action list.
NVR_RECORD(StoredPtzList, 1800,
    (int32_t,       channel,    0),
    (int32_t,       event_type, 4),
    (PtzActionList, list,       8));

// ---- white-LED actions ------------------------------------------------------------------------

constexpr int WHITE_LED_ENTRIES = 64;
constexpr int WHITE_LED_TABLE_NAME_SIZE = 64;

NVR_RECORD(WhiteLedEntry, 16,
    (int32_t, chn_id,  0), // event channel
    (int32_t, chnid,   4, "chnid"), // white-LED channel
    (int32_t, mode,    8, "mode"),
    (int32_t, time,   12, "time"));

// The entries of one event channel.
NVR_RECORD(WhiteLedBlock, 1024,
    (WhiteLedEntry[WHITE_LED_ENTRIES], entries, 0));

// All channels of one event type together: block n holds the entries of event channel n.
NVR_RECORD(WhiteLedTable, 65536,
    (WhiteLedBlock[EVENT_CHANNELS], blocks, 0));

// The database row of one channel's white-LED entries: the channel, how many entries are used,
// then the entries.
NVR_RECORD(StoredWhiteLed, 1032,
    (int32_t,       channel, 0),
    (int32_t,       count,   4),
    (WhiteLedBlock, block,   8));

// Selects one channel's entries in a white-LED parameter table.
NVR_RECORD(WhiteLedKey, 68,
    (int32_t,                         channel, 0),
    (char[WHITE_LED_TABLE_NAME_SIZE], table,   4)); // at most 63 characters

// ---- HTTP notification ------------------------------------------------------------------------

NVR_RECORD(HttpNotificationParams, 680,
    (int32_t,   channel,    0, "chnId"),
    (char[513], url,        4, "url"),
    (char[97],  username, 517, "username"),
    (char[65],  password, 614, "password"),
    (char,      zero,     679));

// ---- event alarm outputs (always a pair, index 0 and 1) ----------------------------------------

NVR_RECORD(EventAlarmOutRecord, 76,
    (int32_t,  channel,  0),
    (int32_t,  index,    4),
    (char[65], text,     8),
    (char[3],  zero,    73));

// ---- alarm audio files ------------------------------------------------------------------------

constexpr int ALARM_AUDIO_FILES = 10;

NVR_RECORD(AlarmAudioFileRecord, 136,
    (int32_t,   id,      0), // 0 to 9
    (int32_t,   present, 4), // 1: the file is installed
    (char[128], name,    8));

// ---- the 328-byte event-action record (smart events, ANPR modes, counting regions, camera alarm
// inputs ...) ----------------------------------------------------------------------------------------

NVR_RECORD(EventActionRecord, 328,
    (int32_t,     chnid,                        0, "chnid"),
    (int32_t,     enable,                       4, "enable"),
    (uint32_t,    tri_channel_mask,             8),
    (char[65],    tri_channels,                12, "triChannels"),
    (char[3],     pad0,                        77),
    (int32_t,     tri_alarms,                  80, "triAlarms"),
    (int32_t,     interval,                    84, "interval"),
    (int32_t,     email_interval,              88, "email_interval"),
    (char[2][65], tri_chn_alarms,              92), // two texts, the second at 157
    (char[6],     pad1,                       222),
    (int32_t,     ptz_interval,               228, "ptz_interval"),
    (int32_t,     alarmout_interval,          232, "alarmout_interval"),
    (int32_t,     white_interval,             236, "white_interval"),
    (int32_t,     email_pic_enable,           240, "email_pic_enable"),
    (char[65],    tri_channels_pic,           244, "tri_channels_pic"),
    (char[3],     pad2,                       309),
    (int32_t,     audio_id,                   312, "audioId"),
    (int32_t,     http_notification_interval, 316, "http_notification_interval"),
    (char[8],     reserved,                   320));

// ---- config-database kinds ------------------------------------------------------------------------

inline constexpr VkdbKind k_kind_ptz_params{"ptz_params", sizeof(StoredPtzList), 0};
inline constexpr VkdbKind k_kind_peoplecnt_ptz_params{"peoplecnt_ptz_params", sizeof(StoredPtzList), 0};
inline constexpr VkdbKind k_kind_whiteled_params{"whiteled_params", sizeof(StoredWhiteLed), 0};
inline constexpr VkdbKind k_kind_peoplecnt_wled_params{"peoplecnt_wled_params", sizeof(StoredWhiteLed), 0};
inline constexpr VkdbKind k_kind_http_notification_params{"http_notification_params", sizeof(HttpNotificationParams), 0};
inline constexpr VkdbKind k_kind_alarm_audio_file{"alarm_audio_file", sizeof(AlarmAudioFileRecord), 0};

// Schedule kinds shared by several families (the white-LED and HTTP-notification schedules are
// told apart by their table names).
constexpr const char *SCHEDULE_KIND_WHITELED_EFFECTIVE = "whiteled_effective_schedule";
constexpr const char *SCHEDULE_KIND_HTTP_NOTIFICATION = "http_notification_schedule";
constexpr const char *PEOPLECNT_WLED_TABLE = "peoplecnt_wled_params";

// ---- schedules ------------------------------------------------------------------------------------
// Every schedule kind is one VkdbKind of StoredSchedule rows named `kind`. A read of a missing
// schedule leaves `schedule` as it was (-1).
int read_event_schedule(const char *db, const char *kind, int id, ScheduleRecord *schedule, const char *table = "");
int write_event_schedule(const char *db, const char *kind, int id, const ScheduleRecord *schedule, const char *table = "");
int copy_event_schedules(const char *db, const char *kind, const ScheduleRecord *schedule, uint64_t mask,
                         const char *table = "");

// read_NAME_schedule(db, schedule, channel), write_NAME_schedule(db, schedule, channel) and
// copy_NAME_schedules(db, schedule, mask) for a family's own schedule kind KIND.
#define EVENT_SCHEDULE_FUNCTIONS(NAME, KIND)                                                          \
    inline int read_##NAME##_schedule(const char *db, ScheduleRecord *schedule, int channel)         \
    {                                                                                               \
        return read_event_schedule(db, KIND, channel, schedule);                                    \
    }                                                                                               \
    inline int write_##NAME##_schedule(const char *db, const ScheduleRecord *schedule, int channel)  \
    {                                                                                               \
        return write_event_schedule(db, KIND, channel, schedule);                                   \
    }                                                                                               \
    inline int copy_##NAME##_schedules(const char *db, const ScheduleRecord *schedule, uint64_t mask) \
    {                                                                                               \
        return copy_event_schedules(db, KIND, schedule, mask);                                      \
    }

// White-LED schedule of a channel, keyed by the channel and an event family's table name.
inline int read_whiteled_effective_schedule(const char *db, ScheduleRecord *schedule, int channel, const char *table)
{
    return read_event_schedule(db, SCHEDULE_KIND_WHITELED_EFFECTIVE, channel, schedule, table);
}
inline int write_whiteled_effective_schedule(const char *db, const ScheduleRecord *schedule, int channel, const char *table)
{
    return write_event_schedule(db, SCHEDULE_KIND_WHITELED_EFFECTIVE, channel, schedule, table);
}
inline int copy_whiteled_effective_schedules(const char *db, const ScheduleRecord *schedule, const char *table, uint64_t mask)
{
    return copy_event_schedules(db, SCHEDULE_KIND_WHITELED_EFFECTIVE, schedule, mask, table);
}
// HTTP-notification schedule, keyed by an event family's table name and the channel.
inline int read_http_notification_schedule(const char *db, ScheduleRecord *schedule, const char *table, int channel)
{
    return read_event_schedule(db, SCHEDULE_KIND_HTTP_NOTIFICATION, channel, schedule, table);
}
inline int write_http_notification_schedule(const char *db, const ScheduleRecord *schedule, const char *table, int channel)
{
    return write_event_schedule(db, SCHEDULE_KIND_HTTP_NOTIFICATION, channel, schedule, table);
}
inline int copy_http_notification_schedules(const char *db, const ScheduleRecord *schedule, const char *table, uint64_t mask)
{
    return copy_event_schedules(db, SCHEDULE_KIND_HTTP_NOTIFICATION, schedule, mask, table);
}

// ---- PTZ action lists -------------------------------------------------------------------------------
// The list of (event type, event channel): 64 places; `count` receives the number of places in use.
// Event type 20 (people counting) is kept by the peoplecnt_ functions. Adding, changing and
// removing an entry reads the list and writes it back in one transaction (vkdb_atomic), so two
// requests on the same list never lose each other's entry; a copy writes all its channels in one.
int read_ptz_params(const char *db, PtzActionList *list, int event_type, int channel, int *count);
// Adds an entry to the list of (event type, entry.chn_id); an entry for the same PTZ channel is
// replaced. -1 when the channel is out of range or the list is full.
int write_ptz_params(const char *db, const PtzActionEntry *entry, int event_type);
// Replaces the whole list of (event type, channel).
int write_ptz_params_all(const char *db, const PtzActionList *list, int event_type, int channel);
// Replaces the entry whose PTZ channel is `old_ptz_channel` in the list of entry.chn_id; -1 when
// there is none.
int update_ptz_params(const char *db, const PtzActionEntry *entry, int event_type, int old_ptz_channel);
// Removes the entry of PTZ channel `ptz_channel` from the list of (event type, channel).
int delete_ptz_params(const char *db, int event_type, int channel, int ptz_channel);
// Writes `list` for every channel of `mask`, each entry carrying that channel as its event channel.
int copy_ptz_params_all(const char *db, const PtzActionList *list, int event_type, uint64_t mask);

int read_peoplecnt_ptz_params(const char *db, PtzActionList *list, int channel, int *count);
int write_peoplecnt_ptz_params(const char *db, const PtzActionEntry *entry);
int write_peoplecnt_ptz_params_ex(const char *db, const PtzActionList *list, int channel);
int update_peoplecnt_ptz_params(const char *db, const PtzActionEntry *entry, int old_ptz_channel);
int delete_peoplecnt_ptz_params(const char *db, int channel, int ptz_channel);

// ---- white-LED parameters ---------------------------------------------------------------------------
// The entries of key.channel in table key.table; `count` receives how many are in use.
int read_whiteled_params(const char *db, WhiteLedBlock *block, const WhiteLedKey *key, int *count);
// Replaces the entries of key.channel with the first `count` entries of `block`.
int write_whiteled_params_all(const char *db, const WhiteLedBlock *block, const WhiteLedKey *key, int count);
// Writes the first `count` entries of `block` for every channel of `mask`, each entry carrying that
// channel as its event channel; all channels in one transaction.
int copy_whiteled_params(const char *db, const WhiteLedBlock *block, int count, const char *table, uint64_t mask);
int read_peoplecnt_wled_params(const char *db, WhiteLedBlock *list, int channel, int *count);
int write_peoplecnt_wled_params(const char *db, const WhiteLedBlock *list, int channel, int count);

// ---- HTTP-notification parameters -------------------------------------------------------------------
int read_http_notification_params(const char *db, HttpNotificationParams *record, const char *table, int channel);
// Stores the record under the channel it carries.
int write_http_notification_params(const char *db, const HttpNotificationParams *record, const char *table);
int copy_http_notification_params(const char *db, const HttpNotificationParams *record, const char *table, uint64_t mask);

// ---- alarm audio files ------------------------------------------------------------------------------
int read_alarm_audio_file(const char *db, AlarmAudioFileRecord *record, int id);
int write_alarm_audio_file(const char *db, const AlarmAudioFileRecord *record);
