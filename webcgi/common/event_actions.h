// The event-action set: what an event sets off (recording on chosen channels, alarm outputs,
// camera alarm outputs, e-mail with snapshots, audible alarm, PTZ, white LED, HTTP notification),
// each action with its week schedule and repeat interval, under the same JSON keys in every event
// family (motion, video loss, alarm inputs, smart events, licence plates, people counting, POS).
//
// A family is described by tables instead of code:
// - an ActionRecordMap: where each JSON key of the set lies in the family's own record (motion
//   record, 328-byte event-action record, video-loss record ...);
// - an EventActionStore: which schedule kinds and tables hold the family's schedules, its white-LED
//   and HTTP-notification tables, and its PTZ event type number;
// - a key list for the presence-driven update and a row list for the answer.
// The functions below then do the presence-driven save, the copy to other channels and the answer
// for any family. Handlers keep their own checks, record reads and writes and daemon notices.
//
// The set lives in common/ because every event family uses it, whichever module holds the family
// (motion in video/ today; video loss, alarm inputs and smart events in their own modules). The
// records it reads and writes, the 328-byte event-action record among them, are in
// records/event_records.h.
//
// A family in a few rows (any module includes "event_actions.h"):
//
//   constexpr ActionRecordMap k_loss_map{sizeof(VideoLossRecord), record_fields<VideoLossRecord>(),
//       offsetof(VideoLossRecord, tri_channel_mask), action_text_pair(offsetof(VideoLossRecord, tri_chn_alarms), 65)};
//   static_assert(action_map_is_valid(k_loss_map));
//   constexpr EventActionStore k_loss_store{
//       {{nullptr, ""}, {"videoloss_audible_schedule", ""}, ..., {SCHEDULE_KIND_WHITELED_EFFECTIVE,
//        "videoloss_whiteled_esche"}, {SCHEDULE_KIND_HTTP_NOTIFICATION, "videoloss_http_notification_sche"}},
//       "video_loss_white_led_params", "videoloss_http_notification_params", PTZ_EVENT_VIDEO_LOSS};
//   const EventActionFamily k_loss_family{k_loss_store, &k_loss_map, k_loss_keys, PART_ALL};
//
//   store_event_actions(k_loss_family, k_kind_video_loss, channel, dialog); // one transaction
//   copy_event_action_parts(k_loss_store, channel, mask, PART_ALL);          // one transaction
//   add_event_action_answer(answer, k_loss_answer_rows, {channel, &record, &k_loss_map, &k_loss_store, nullptr});
//
// Families whose schedules are keyed by more than the channel (a smart event, an alarm index) put
// that key into the schedule tables (ScheduleStore::table).
//
// Saves and copies run as one config-database transaction each (vkdb_atomic), so a request saved
// at the same moment for the same channel never loses the other's changes. The core daemon reads
// the same file: send the notices (1403 ...) after these calls return, never from inside a
// transaction. Member values follow json_read.h: a key of the wrong JSON type counts as absent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <json-c/json.h>
#include <span>

#include "event_records.h"
#include "kit.h"

// ---- field map: JSON key -> place in a family's record ------------------------------------------------

// The key whose text field carries a trigger mask beside it, and the key of the alarm-output pair.
constexpr const char *ACTION_TRIGGER_CHANNELS_KEY = "triChannels";
constexpr const char *ACTION_CHN_ALARMS_KEY = "triChnAlarms";
constexpr uint32_t ACTION_NO_FIELD = UINT32_MAX;

// Two texts of `size` bytes answered and taken as a JSON array of two ("triChnAlarms").
struct ActionTextPair {
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t size = 0; // 0: the family has no such pair
};
// The pair as the records lay it out: char[2][size] at `offset`.
constexpr ActionTextPair action_text_pair(size_t offset, size_t size)
{
    return {static_cast<uint32_t>(offset), static_cast<uint32_t>(offset + size), static_cast<uint32_t>(size)};
}

// Where the keys of the set lie in a family's record. The plain keys are the record's keyed fields
// (record_fields<Record>() of its declaration: one list serves the presence-driven update, the
// answers and the family's own handlers); two keys have a form of their own:
// - the "triChannels" text field of the list rebuilds the uint32 trigger mask at `trigger_mask`
//   whenever it is stored (get_trigger_channel_mask of the text as stored);
// - "triChnAlarms" is the text pair `chn_alarms`.
struct ActionRecordMap {
    uint32_t record_size;
    std::span<const RecordField> fields;
    uint32_t trigger_mask = ACTION_NO_FIELD;
    ActionTextPair chn_alarms = {};
};

// Every field, the trigger mask and the pair lie inside the record (for a static_assert beside
// the family's tables).
constexpr uint32_t record_field_width(const RecordField &field)
{
    switch (field.type) {
    case FieldType::I32: return 4;
    case FieldType::I64: return 8;
    case FieldType::U8: return 1;
    case FieldType::Text: return field.size;
    case FieldType::Double: return 8;
    }
    return 0;
}
constexpr bool action_field_fits(const ActionRecordMap &map, const RecordField &field)
{
    const uint32_t width = record_field_width(field);
    return width > 0 && field.offset <= map.record_size && width <= map.record_size - field.offset;
}
constexpr bool action_map_is_valid(const ActionRecordMap &map)
{
    for (const RecordField &field : map.fields)
        if (!action_field_fits(map, field))
            return false;
    if (map.trigger_mask != ACTION_NO_FIELD && (map.trigger_mask > map.record_size || map.record_size - map.trigger_mask < 4))
        return false;
    const ActionTextPair &pair = map.chn_alarms;
    return pair.size == 0 || (pair.first <= map.record_size && pair.size <= map.record_size - pair.first &&
                              pair.second <= map.record_size && pair.size <= map.record_size - pair.second);
}

// The field map of the 328-byte event-action record.
extern const ActionRecordMap k_event_action_record_map;

// Presence-driven update: each key of `keys` that `object` has with the field's JSON type (as
// record_from_json reads it: an integer within int32, a text; an array for "triChnAlarms")
// replaces its field of `record` as given (no range check); "triChannels" also rebuilds the
// trigger mask. A key of another type, or null, counts as absent. Returns how many keys were
// present. Keys missing from the map are ignored.
int update_event_action_fields(void *record, const ActionRecordMap &map, json_object *object,
                               std::span<const char *const> keys);
// The plain field of `key` (one that lies inside the record), or null.
const RecordField *find_action_field(const ActionRecordMap &map, const char *key);

// ---- where a family keeps its actions -------------------------------------------------------------

enum ScheduleSlot { SLOT_EFFECTIVE, SLOT_AUDIBLE, SLOT_EMAIL, SLOT_PTZ, SLOT_WHITE, SLOT_HTTP, SLOT_COUNT };
// JSON keys of the slots: "effective", "audible", "email", "ptz", "white", "httpSche".
extern const char *const k_schedule_slot_keys[SLOT_COUNT];

// A schedule kind (null: the family has no such schedule) and the table that selects the family
// inside a shared kind ("" when the kind is the family's own).
struct ScheduleStore {
    const char *kind;
    const char *table;
};

struct EventActionStore {
    ScheduleStore schedules[SLOT_COUNT];
    const char *white_params_table; // "whiteInfo"
    const char *http_params_table;  // "httpParams"
    int ptz_event_type;             // "ptzParams"
};

// Parts of the set besides the record fields, as bits.
enum ActionPart : unsigned {
    PART_EFFECTIVE = 1u << SLOT_EFFECTIVE,
    PART_AUDIBLE = 1u << SLOT_AUDIBLE,
    PART_EMAIL = 1u << SLOT_EMAIL,
    PART_PTZ_SCHEDULE = 1u << SLOT_PTZ,
    PART_WHITE_SCHEDULE = 1u << SLOT_WHITE,
    PART_HTTP_SCHEDULE = 1u << SLOT_HTTP,
    PART_WHITE_PARAMS = 1u << 6,
    PART_HTTP_PARAMS = 1u << 7,
    PART_PTZ_LIST = 1u << 8,
    PART_SCHEDULES = 0x3fu,
    PART_ALL = 0x1ffu,
};

// Stores, for `channel`, each part of `parts` that `dialog` carries well formed: schedules,
// "whiteInfo", "httpParams", and "ptzParams" (for "ptzChnId" and "ptzType", which default to the
// channel and the store's event type). Returns the parts stored. One transaction.
unsigned save_event_action_parts(const EventActionStore &store, int channel, json_object *dialog, unsigned parts);

// Reads each part of `parts` of `channel` and writes it to every channel of `mask`, all in one
// transaction (joined by a caller's vkdb_atomic, so that a family's record copy goes with it).
void copy_event_action_parts(const EventActionStore &store, int channel, uint64_t mask, unsigned parts);

// One family's dialog save: the parts, then the presence-driven update of `record`.
struct EventActionFamily {
    EventActionStore store;
    const ActionRecordMap *map;
    std::span<const char *const> record_keys;
    unsigned parts;
};
// true when the record must be written back: a record key was present or the PTZ list was stored.
// The caller reads and writes `record`; wrap all three in one vkdb_atomic, or use
// store_event_actions.
bool save_event_actions(const EventActionFamily &family, int channel, void *record, json_object *dialog);
// The whole save of one channel's dialog as one transaction: the family's record of `kind` (id
// `channel`, a cleared record carrying the channel when none is stored) is read, the parts are
// stored, and the record is written back when save_event_actions says so. true when it was
// written. Nothing for a channel outside 0 to 63 or a kind whose size is not the map's record.
bool store_event_actions(const EventActionFamily &family, const VkdbKind &kind, int channel, json_object *dialog,
                         const char *table = "");

// ---- answers --------------------------------------------------------------------------------------

struct ActionAnswerContext {
    int channel;
    const void *record;
    const ActionRecordMap *map;
    const EventActionStore *store;
    const void *family_data; // for Custom rows
};

enum class ActionAnswer : uint8_t {
    Channel,     // the channel
    Field,       // the record field named `field` (or the row's key)
    Schedule,    // the schedule of `slot`, output form
    WhiteInfo,   // the white-LED entries
    HttpParams,  // the HTTP-notification parameters
    AudioIdMask, // the mask of installed alarm sounds
    PtzParams,   // the PTZ action list
    Custom,      // custom(context)
};

struct ActionAnswerRow {
    const char *key;
    ActionAnswer source;
    int slot = 0;
    const char *field = nullptr;
    json_object *(*custom)(const ActionAnswerContext &) = nullptr;
};

constexpr ActionAnswerRow answer_field(const char *key) { return {key, ActionAnswer::Field}; }
constexpr ActionAnswerRow answer_schedule(const char *key, ScheduleSlot slot) { return {key, ActionAnswer::Schedule, slot}; }

// Adds one member per row to `answer`, in row order (a Field row whose field the map lacks adds
// the key with null).
void add_event_action_answer(json_object *answer, std::span<const ActionAnswerRow> rows,
                             const ActionAnswerContext &context);
