// The event-action set shared by every event family, whichever module holds it: presence-driven
// update of a family's record through its field map, the save and copy of the schedules,
// white-LED, HTTP-notification and PTZ parts, and the table-driven answer (see event_actions.h;
// the records and their stores are in records/event_records.{h,cpp}).
#include "event_actions.h"
#include "json_answer.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bounded_text.h"
#include "json_encodings.h"
#include "json_read.h"
#include "vkdb/vkdb.h"

namespace {

// The event-action map: the record's size and field list, tri_channel_mask as the trigger mask
// that apply_field rebuilds, and the pair of alarm-output texts that starts at tri_chn_alarms.
constexpr ActionRecordMap k_event_action_map{sizeof(EventActionRecord), record_fields<EventActionRecord>(),
                                             offsetof(EventActionRecord, tri_channel_mask),
                                             action_text_pair(offsetof(EventActionRecord, tri_chn_alarms), 65)};
// A map that fails action_map_is_valid stops the build instead of misplacing fields at run time.
static_assert(action_map_is_valid(k_event_action_map));

// Offsets come from offsetof in the maps, so the record's base address plus an offset lands on
// that field's first byte.
char *field_at(void *record, uint32_t offset) { return static_cast<char *>(record) + offset; }
const char *field_at(const void *record, uint32_t offset) { return static_cast<const char *>(record) + offset; }

// Reads the field through field_text with the field's own size as the bound, then copies it into a
// std::string for callers that need c_str().
std::string get_text(const void *record, uint32_t offset, uint32_t size)
{
    return std::string(field_text(field_at(record, offset), size));
}

// A null key never matches, so callers can pass entries of a key list unchecked.
bool is_key(const char *key, const char *name) { return key != nullptr && std::strcmp(key, name) == 0; }

// "triChnAlarms" into the pair when it is an array: an element the array lacks, or one that is no
// text, leaves its text as it was. false (pair untouched) when it is missing or no array.
bool apply_text_pair(void *record, const ActionTextPair &pair, json_object *object, const char *key)
{
    // A missing member or a member that is not an array returns false here, and the record keeps
    // both texts.
    json_object *texts = json_member_array(object, key);
    if (texts == nullptr)
        return false;
    // Both texts of the pair share pair.size: element 0 goes to the first offset, element 1 to the
    // second.
    const uint32_t offsets[2] = {pair.first, pair.second};
    for (int i = 0; i < 2; ++i) {
        std::string_view text;
        if (json_value_text(json_element(texts, i), &text) == JsonMember::Valid) {
            char *field = field_at(record, offsets[i]);
            // The whole field is cleared before the copy, so a shorter new text leaves none of the
            // old bytes behind it.
            std::memset(field, 0, pair.size);
            copy_text(field, pair.size, text);
        }
    }
    // True once the array is present, even if neither element was text, so the caller counts the
    // key as present.
    return true;
}

// The plain field of `key` through the kit's reader; a stored "triChannels" rebuilds the mask.
bool apply_field(void *record, const ActionRecordMap &map, const RecordField &field, json_object *object)
{
    // The kit reader gets a one-field span; 0 means the key was not applied and the record is
    // unchanged.
    if (record_from_json(std::span(&field, 1), object, record) == 0)
        return false;
    // Only a map with a trigger mask and only the Text field under the trigger-channels key
    // rebuild the mask. The mask is computed from the text as stored (after any truncation to the
    // field size) and copied bytewise, because the offset need not be aligned.
    if (map.trigger_mask != ACTION_NO_FIELD && field.type == FieldType::Text &&
        is_key(field.key, ACTION_TRIGGER_CHANNELS_KEY)) {
        const uint32_t mask = get_trigger_channel_mask(get_text(record, field.offset, field.size).c_str());
        std::memcpy(field_at(record, map.trigger_mask), &mask, sizeof mask);
    }
    return true;
}

// A null table name becomes "", so the store calls below always receive a string.
const char *table_of(const char *table) { return table != nullptr ? table : ""; }

// Bits 0 to SLOT_COUNT-1 are schedule slots: part 1u<<2 is slot 2, present only when that slot has
// a kind. White and HTTP parts need a table, and PTZ needs an event type of 0 or more. Any other
// value, including a mask of several bits, gives false.
bool has_part(const EventActionStore &store, unsigned part)
{
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        if (part == (1u << slot))
            return store.schedules[slot].kind != nullptr;
    if (part == PART_WHITE_PARAMS)
        return store.white_params_table != nullptr;
    if (part == PART_HTTP_PARAMS)
        return store.http_params_table != nullptr;
    if (part == PART_PTZ_LIST)
        return store.ptz_event_type >= 0;
    return false;
}

// Reads the slot's schedule for one channel with that slot's kind and table; the reader's result
// is passed back unchanged.
int read_slot_schedule(const EventActionStore &store, int slot, int channel, ScheduleRecord *schedule)
{
    const ScheduleStore &s = store.schedules[slot];
    return read_event_schedule(VKDB_MAIN, s.kind, channel, schedule, table_of(s.table));
}

WhiteLedKey white_key(const EventActionStore &store, int channel)
{
    // The key starts zeroed, so the table name stays terminated after copy_text fills it.
    WhiteLedKey key{};
    key.channel = channel;
    copy_text(key.table, table_of(store.white_params_table));
    return key;
}

// The parts of `parts` that `dialog` carries, stored for `channel` (inside the caller's
// transaction).
unsigned store_action_parts(const EventActionStore &store, int channel, json_object *dialog, unsigned parts)
{
    // Bitmask of the parts actually written; a part the dialog lacks or fails to parse keeps its
    // bit clear.
    unsigned stored = 0;
    // One heap record is reused by every slot instead of one per slot.
    auto schedule = std::make_unique<ScheduleRecord>();
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        const unsigned part = 1u << slot;
        if (!(parts & part) || !has_part(store, part))
            continue;
        // A nonzero parse result skips the slot: nothing is written for it and its bit stays
        // clear.
        if (get_schedule_by_json(dialog, k_schedule_slot_keys[slot], schedule.get()) != 0)
            continue;
        const ScheduleStore &s = store.schedules[slot];
        write_event_schedule(VKDB_MAIN, s.kind, channel, schedule.get(), table_of(s.table));
        stored |= part;
    }
    if ((parts & PART_WHITE_PARAMS) && has_part(store, PART_WHITE_PARAMS)) {
        auto table = std::make_unique<WhiteLedTable>();
        int count = 0;
        if (get_white_params_by_json(channel, table.get(), dialog, "whiteInfo", &count) == 0) {
            const WhiteLedKey key = white_key(store, channel);
            // Only the block of this channel is written, with the entry count the parse reported.
            write_whiteled_params_all(VKDB_MAIN, &table->blocks[channel], &key, count);
            stored |= PART_WHITE_PARAMS;
        }
    }
    if ((parts & PART_HTTP_PARAMS) && has_part(store, PART_HTTP_PARAMS)) {
        HttpNotificationParams params;
        if (get_http_params_by_json(channel, &params, dialog, "httpParams") == 0) {
            write_http_notification_params(VKDB_MAIN, &params, store.http_params_table);
            stored |= PART_HTTP_PARAMS;
        }
    }
    if ((parts & PART_PTZ_LIST) && has_part(store, PART_PTZ_LIST)) {
        if (json_object *list = json_member_array(dialog, "ptzParams")) {
            // ptzChnId and ptzType are optional and default to the saved channel and the store's
            // PTZ event type.
            const int ptz_channel = json_member_int_or(dialog, "ptzChnId", channel);
            const int ptz_type = json_member_int_or(dialog, "ptzType", store.ptz_event_type);
            // Only a result of 1 counts as stored.
            if (set_ptz_params_by_json(ptz_channel, ptz_type, list) == 1)
                stored |= PART_PTZ_LIST;
        }
    }
    return stored;
}

} // namespace

const ActionRecordMap k_event_action_record_map = k_event_action_map;

// Slot i reads its schedule from the JSON key at index i: slot 3, part bit 1u<<3, uses "ptz".
const char *const k_schedule_slot_keys[SLOT_COUNT] = {"effective", "audible", "email", "ptz", "white", "httpSche"};

// A field found in the map still counts only when action_field_fits accepts it for this map;
// otherwise it is treated as absent.
const RecordField *find_action_field(const ActionRecordMap &map, const char *key)
{
    if (key == nullptr)
        return nullptr;
    const RecordField *field = find_field(map.fields, key);
    return field != nullptr && action_field_fits(map, *field) ? field : nullptr;
}

// Returns how many of `keys` were present and applied. A null record or a non-object dialog gives
// 0. A key listed twice is counted twice.
int update_event_action_fields(void *record, const ActionRecordMap &map, json_object *object,
                               std::span<const char *const> keys)
{
    if (record == nullptr || !json_object_is_type(object, json_type_object))
        return 0;
    int present = 0;
    for (const char *key : keys) {
        // The alarm key goes to the pair only when the map has one; otherwise it falls through to
        // the plain field lookup.
        if (is_key(key, ACTION_CHN_ALARMS_KEY) && map.chn_alarms.size > 0) {
            present += apply_text_pair(record, map.chn_alarms, object, key) ? 1 : 0;
            continue;
        }
        const RecordField *field = find_action_field(map, key);
        if (field != nullptr && apply_field(record, map, *field, object))
            ++present;
    }
    return present;
}

unsigned save_event_action_parts(const EventActionStore &store, int channel, json_object *dialog, unsigned parts)
{
    // An invalid channel or a non-object dialog writes nothing and reports no part stored.
    if (!event_channel_valid(channel) || !json_object_is_type(dialog, json_type_object))
        return 0;
    unsigned stored = 0;
    // All requested parts are written in one vkdb_atomic call, and the lambda returns true
    // whatever was stored.
    vkdb_atomic(VKDB_MAIN, [&] {
        stored = store_action_parts(store, channel, dialog, parts);
        return true;
    });
    return stored;
}

void copy_event_action_parts(const EventActionStore &store, int channel, uint64_t mask, unsigned parts)
{
    // An empty mask or an invalid source channel copies nothing.
    if (mask == 0 || !event_channel_valid(channel))
        return;
    // Every part to every channel of the mask in one transaction: the source cannot change half
    // way, and a reader never sees a channel with half of its copy.
    vkdb_atomic(VKDB_MAIN, [&] {
        auto schedule = std::make_unique<ScheduleRecord>();
        for (int slot = 0; slot < SLOT_COUNT; ++slot) {
            const unsigned part = 1u << slot;
            if (!(parts & part) || !has_part(store, part))
                continue;
            // Cleared for each slot, so a read that fails copies an empty schedule instead of the
            // previous slot's one.
            std::memset(schedule.get(), 0, sizeof *schedule);
            read_slot_schedule(store, slot, channel, schedule.get());
            const ScheduleStore &s = store.schedules[slot];
            copy_event_schedules(VKDB_MAIN, s.kind, schedule.get(), mask, table_of(s.table));
        }
        if ((parts & PART_WHITE_PARAMS) && has_part(store, PART_WHITE_PARAMS)) {
            WhiteLedBlock block{};
            int count = 0;
            const WhiteLedKey key = white_key(store, channel);
            read_whiteled_params(VKDB_MAIN, &block, &key, &count);
            copy_whiteled_params(VKDB_MAIN, &block, count, store.white_params_table, mask);
        }
        if ((parts & PART_HTTP_PARAMS) && has_part(store, PART_HTTP_PARAMS)) {
            HttpNotificationParams params{};
            read_http_notification_params(VKDB_MAIN, &params, store.http_params_table, channel);
            copy_http_notification_params(VKDB_MAIN, &params, store.http_params_table, mask);
        }
        if ((parts & PART_PTZ_LIST) && has_part(store, PART_PTZ_LIST)) {
            PtzActionList list{};
            int count = 0;
            read_ptz_params(VKDB_MAIN, &list, store.ptz_event_type, channel, &count);
            copy_ptz_params_all(VKDB_MAIN, &list, store.ptz_event_type, mask);
        }
        return true;
    });
}

// The parts are saved first and the record fields second. The result is true only when a record
// field was present or the PTZ list was stored: schedules, white-LED or HTTP parts saved alone
// give false.
bool save_event_actions(const EventActionFamily &family, int channel, void *record, json_object *dialog)
{
    const unsigned stored = save_event_action_parts(family.store, channel, dialog, family.parts);
    int present = 0;
    if (family.map != nullptr)
        present = update_event_action_fields(record, *family.map, dialog, family.record_keys);
    return present > 0 || (stored & PART_PTZ_LIST) != 0;
}

bool store_event_actions(const EventActionFamily &family, const VkdbKind &kind, int channel, json_object *dialog,
                         const char *table)
{
    // The kind must hold exactly the map's record, and a 4-byte id must fit inside it: id_offset 8
    // with size 12 passes, because 8 + 4 = 12.
    if (!event_channel_valid(channel) || family.map == nullptr || kind.size != family.map->record_size ||
        kind.id_offset + 4u > kind.size)
        return false;
    bool written = false;
    vkdb_atomic(VKDB_MAIN, [&] {
        // The stored record, or a cleared one carrying the channel when none is stored yet.
        std::vector<char> record(kind.size, '\0');
        const int32_t id = channel;
        // The channel id is placed before the read, so when no record is stored the zeroed record
        // already carries its id; a record that is read in replaces these bytes.
        std::memcpy(record.data() + kind.id_offset, &id, sizeof id);
        vkdb_read(VKDB_MAIN, kind, channel, record.data(), table_of(table));
        // Nothing present means nothing to write: written stays false while the lambda returns
        // true.
        if (!save_event_actions(family, channel, record.data(), dialog))
            return true;
        // The lambda returns whether vkdb_write_id succeeded, and the same value becomes the
        // function's result.
        written = vkdb_write_id(VKDB_MAIN, kind, channel, record.data(), table_of(table)) == 0;
        return written;
    });
    return written;
}

namespace {

// Builds the value for one answer row from its source; nullptr when the row has nothing to give.
json_object *event_action_answer_value(const ActionAnswerRow &row, const ActionAnswerContext &context)
{
    const EventActionStore *store = context.store;
    switch (row.source) {
    case ActionAnswer::Channel:
        return json_object_new_int(context.channel);
    case ActionAnswer::Field: {
        // The pair; plain fields are added by add_event_action_answer itself.
        const ActionRecordMap *map = context.map;
        // Only the alarm-output pair is handled here; row.field, when set, names the field instead
        // of row.key.
        if (map == nullptr || context.record == nullptr || map->chn_alarms.size == 0 ||
            !is_key(row.field != nullptr ? row.field : row.key, ACTION_CHN_ALARMS_KEY))
            return nullptr;
        return get_event_chn_alarmout_object(get_text(context.record, map->chn_alarms.first, map->chn_alarms.size).c_str(),
                                             get_text(context.record, map->chn_alarms.second, map->chn_alarms.size).c_str());
    }
    case ActionAnswer::Schedule: {
        auto schedule = std::make_unique<ScheduleRecord>();
        std::memset(schedule.get(), 0, sizeof *schedule);
        // An unset slot, a slot out of range or a missing store renders the zeroed schedule.
        if (store != nullptr && row.slot >= 0 && row.slot < SLOT_COUNT && store->schedules[row.slot].kind != nullptr)
            read_slot_schedule(*store, row.slot, context.channel, schedule.get());
        return json_prerendered(get_schedule_json_object(schedule.get()));
    }
    case ActionAnswer::WhiteInfo:
        return get_white_params_json_object(context.channel, store != nullptr ? table_of(store->white_params_table) : "");
    case ActionAnswer::HttpParams:
        return get_http_params_json_object(context.channel, store != nullptr ? table_of(store->http_params_table) : "");
    case ActionAnswer::AudioIdMask:
        return json_object_new_int(get_audio_file_id_mask());
    case ActionAnswer::PtzParams:
        // Without a store the PTZ list is looked up for event type 0.
        return get_ptz_params_json_object(store != nullptr ? store->ptz_event_type : 0, context.channel);
    case ActionAnswer::Custom:
        return row.custom != nullptr ? row.custom(context) : nullptr;
    }
    return nullptr;
}

} // namespace

void add_event_action_answer(json_object *answer, std::span<const ActionAnswerRow> rows,
                             const ActionAnswerContext &context)
{
    for (const ActionAnswerRow &row : rows) {
        // A plain field found in the map is written by record_to_json from a copy renamed to
        // row.key, so the answer can use a key different from the record's own.
        if (row.source == ActionAnswer::Field && context.map != nullptr && context.record != nullptr) {
            // A plain field goes through the kit's field list under the row's key.
            if (const RecordField *field = find_action_field(*context.map, row.field != nullptr ? row.field : row.key)) {
                RecordField named = *field;
                named.key = row.key;
                record_to_json(std::span(&named, 1), context.record, answer);
                continue;
            }
        }
        // Every other row, including a Field row whose field is not found, takes its value from
        // event_action_answer_value, and a nullptr value is added as it is.
        json_object_object_add(answer, row.key, event_action_answer_value(row, context));
    }
}
