// Shared JSON encodings of the event pages (see json_encodings.h). The config-database stores
// they read and write belong to the records layer (records/event_records.cpp).
#include "json_encodings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bounded_text.h"
#include "json_stream.h"
#include "lib/vk_alloc.h"

// ---- small JSON helpers ---------------------------------------------------------------------------

json_object *json_element(json_object *array, int index)
{
    // A negative index or one at or past the array's count gives null, so the readers below treat
    // a short array the same as one whose elements are missing.
    if (index < 0 || index >= json_array_count(array))
        return nullptr;
    return json_object_array_get_idx(array, static_cast<size_t>(index));
}

namespace {

// ---- schedules ------------------------------------------------------------------------------------

json_object *schedule_period_object(const SchedulePeriod &period)
{
    // Each period becomes one JSON object whose keys and values come from the
    // k_schedule_period_fields table, the same table write_schedule streams from.
    json_object *object = json_object_new_object();
    record_to_json(k_schedule_period_fields, &period, object);
    return object;
}

// Builds an array of days, each an array of SCHEDULE_JSON_PERIODS period objects; with
// blank_disabled_days a day whose whole_day_enable is 0 is printed with value-initialised periods
// instead of its stored ones. A null schedule gives null rather than an empty array.
json_object *schedule_to_json(const ScheduleRecord *schedule, bool blank_disabled_days)
{
    if (schedule == nullptr)
        return nullptr;
    constexpr SchedulePeriod blank_period{};
    json_object *days = json_object_new_array();
    for (const ScheduleDay &day : schedule->days) {
        json_object *periods = json_object_new_array();
        const bool blank = blank_disabled_days && day.whole_day_enable == 0;
        for (int p = 0; p < SCHEDULE_JSON_PERIODS; ++p)
            json_object_array_add(periods, schedule_period_object(blank ? blank_period : day.periods[p]));
        json_object_array_add(days, periods);
    }
    return days;
}

// Streams the same shape and values as schedule_to_json straight into a JsonStream without
// building json-c objects; `schedule` must not be null, which get_schedule_json_text checks before
// calling.
void write_schedule(JsonStream &out, const ScheduleRecord *schedule, bool blank_disabled_days)
{
    constexpr SchedulePeriod blank_period{};
    out.begin_array();
    for (const ScheduleDay &day : schedule->days) {
        out.begin_array();
        const bool blank = blank_disabled_days && day.whole_day_enable == 0;
        for (int p = 0; p < SCHEDULE_JSON_PERIODS; ++p)
            out.begin_object().fields(k_schedule_period_fields, blank ? &blank_period : &day.periods[p]).end_object();
        out.end_array();
    }
    out.end_array();
}

bool is_array_or_missing(json_object *value)
{
    return value == nullptr || json_object_is_type(value, json_type_array);
}

// Returns -1 and leaves `schedule` untouched when an argument is null or `key` is not an array
// member; only then are the two passes below run.
int schedule_from_json(json_object *object, const char *key, ScheduleRecord *schedule, bool enable_days)
{
    if (object == nullptr || key == nullptr || schedule == nullptr)
        return -1;
    json_object *days = json_member_array(object, key);
    if (days == nullptr)
        return -1;
    // Check the shape first so that a malformed member leaves the caller's schedule alone.
    for (int d = 0; d < SCHEDULE_DAYS; ++d) {
        json_object *day = json_element(days, d);
        if (!is_array_or_missing(day))
            return -1;
        for (int p = 0; p < SCHEDULE_JSON_PERIODS; ++p)
            if (!is_array_or_missing(json_element(day, p)))
                return -1;
    }
    // Cleared before filling, so whatever the JSON does not set ends as zero, including
    // whole_day_enable when enable_days is false.
    std::memset(schedule, 0, sizeof *schedule);
    for (int d = 0; d < SCHEDULE_DAYS; ++d) {
        json_object *day = json_element(days, d);
        for (int p = 0; p < SCHEDULE_JSON_PERIODS; ++p) {
            json_object *period = json_element(day, p);
            SchedulePeriod &out = schedule->days[d].periods[p];
            copy_text(out.start_time, json_array_text(period, 0));
            copy_text(out.end_time, json_array_text(period, 1));
            // A period array with no third element, or a missing period, gets action type 0.
            out.action_type = json_array_int_or(period, 2, 0);
        }
        if (enable_days)
            schedule->days[d].whole_day_enable = 1;
    }
    return 0;
}

} // namespace

// Plain form: every day's stored periods are printed whatever its whole_day_enable says.
json_object *get_schedule_json_object(const ScheduleRecord *schedule) { return schedule_to_json(schedule, false); }

// A null schedule is answered as the JSON text null, matching what schedule_to_json gives.
std::string get_schedule_json_text(const ScheduleRecord *schedule, bool blank_disabled_days)
{
    std::string text;
    if (schedule == nullptr)
        return "null";
    JsonStream out(&text);
    write_schedule(out, schedule, blank_disabled_days);
    // Flushed before returning so that everything the stream buffered has reached `text`.
    out.flush();
    return text;
}

int get_schedule_by_json(json_object *object, const char *key, ScheduleRecord *schedule)
{
    return schedule_from_json(object, key, schedule, false);
}

// The ipc pair blanks disabled days on output and, on input, marks every day enabled.
json_object *get_schedule_json_object_ipc(const ScheduleRecord *schedule) { return schedule_to_json(schedule, true); }

int get_schedule_by_json_ipc(json_object *object, const char *key, ScheduleRecord *schedule)
{
    return schedule_from_json(object, key, schedule, true);
}

// The _ex forms are the plain forms under another name.
json_object *get_schedule_json_object_ex(const ScheduleRecord *schedule) { return get_schedule_json_object(schedule); }

int get_schedule_by_json_ex(json_object *object, const char *key, ScheduleRecord *schedule)
{
    return get_schedule_by_json(object, key, schedule);
}

// ---- copy mask and trigger channels -----------------------------------------------------------------

uint64_t get_copy_flag_by_json(json_object *object, const char *channels_key, const char *count_key)
{
    // Only the first `count` elements of the channels array are read, and each must be an integer
    // in 0 to EVENT_CHANNELS - 1 or it is skipped. Example: count 2 and channels [3, -1, 5] read 3
    // and -1, drop -1 and never reach 5, giving mask 0x8.
    if (object == nullptr || channels_key == nullptr || count_key == nullptr)
        return 0;
    const int count = json_member_int_or(object, count_key, 0);
    if (count <= 0)
        return 0;
    json_object *channels = json_member_array(object, channels_key);
    uint64_t mask = 0;
    for (int i = 0; i < count && i < json_array_count(channels); ++i) {
        int channel = -1;
        if (json_array_int(channels, i, &channel, 0, EVENT_CHANNELS - 1))
            mask |= uint64_t{1} << channel;
    }
    return mask;
}

// Zero-fills all EVENT_CHANNELS slots, then packs the indices of set bits in ascending order; mask
// 0x0A gives {1, 3, 0, ...} and returns 2. Bits at EVENT_CHANNELS and above are ignored.
int copy_mask_channels(uint64_t mask, int32_t channels[EVENT_CHANNELS])
{
    int count = 0;
    for (int n = 0; n < EVENT_CHANNELS; ++n)
        channels[n] = 0;
    for (int n = 0; n < EVENT_CHANNELS; ++n)
        if (mask & (uint64_t{1} << n))
            channels[count++] = n;
    return count;
}

// Character i of the text sets bit i only when it is '1'; any other character leaves the bit
// clear, and reading stops at the end of the text or after 32 characters. "1011" gives bits 0, 2
// and 3, that is 0xD.
uint32_t get_trigger_channel_mask(const char *channel_mask_text)
{
    if (channel_mask_text == nullptr)
        return 0;
    uint32_t mask = 0;
    for (int i = 0; i < 32 && channel_mask_text[i] != '\0'; ++i)
        if (channel_mask_text[i] == '1')
            mask |= uint32_t{1} << i;
    return mask;
}

// ---- PTZ actions ---------------------------------------------------------------------------------------

json_object *get_ptz_list_json_object(const PtzActionList *list)
{
    // A null list answers an empty array, not null; entries whose acto_ptz_channel is 0 or below
    // are skipped as unused.
    json_object *array = json_object_new_array();
    if (list == nullptr)
        return array;
    for (const PtzActionEntry &entry : list->entries) {
        if (entry.acto_ptz_channel <= 0)
            continue;
        json_object *item = json_object_new_object();
        record_to_json(k_ptz_entry_answer_fields, &entry, item);
        json_object_array_add(array, item);
    }
    return array;
}

json_object *get_ptz_params_json_object(int event_type, int channel)
{
    PtzActionList list{};
    int count = 0;
    // People counting keeps its PTZ actions in a store of its own; every other event type goes
    // through read_ptz_params. Read results are not checked: the list starts cleared, so a failed
    // read answers an empty array.
    if (event_type == PTZ_EVENT_PEOPLE_COUNTING)
        read_peoplecnt_ptz_params(VKDB_MAIN, &list, channel, &count);
    else
        read_ptz_params(VKDB_MAIN, &list, event_type, channel, &count);
    return get_ptz_list_json_object(&list);
}

int get_ptz_params_by_json(int channel, int event_type, json_object *array, PtzActionList *list)
{
    // Fails with -1 for an invalid channel or a non-array; otherwise at most PTZ_LIST_ENTRIES
    // elements are read and any further ones are ignored.
    if (!event_channel_valid(channel) || array == nullptr || list == nullptr ||
        !json_object_is_type(array, json_type_array))
        return -1;
    std::memset(list, 0, sizeof *list);
    const int n = json_array_count(array);
    for (int i = 0; i < n && i < PTZ_LIST_ENTRIES; ++i) {
        // The list is cleared: a member the element lacks stays 0.
        PtzActionEntry &entry = list->entries[i];
        // chn_id is set to the channel before the element's fields are read in.
        entry.chn_id = channel;
        record_from_json(k_ptz_entry_fields, json_element(array, i), &entry);
    }
    return 0;
}

// Returns 1 when the list parsed and the store accepted it, and 0 on bad input or a failed write;
// the store is chosen by event type as in get_ptz_params_json_object.
int set_ptz_params_by_json(int channel, int event_type, json_object *array)
{
    PtzActionList list;
    if (get_ptz_params_by_json(channel, event_type, array, &list) != 0)
        return 0;
    const int stored = event_type == PTZ_EVENT_PEOPLE_COUNTING
                           ? write_peoplecnt_ptz_params_ex(VKDB_MAIN, &list, channel)
                           : write_ptz_params_all(VKDB_MAIN, &list, event_type, channel);
    return stored == 0 ? 1 : 0;
}

// ---- white-LED actions ---------------------------------------------------------------------------------

namespace {

// `count` comes from the store read and is capped at WHITE_LED_ENTRIES, so a larger stored count
// cannot reach past the block.
json_object *white_block_json(const WhiteLedBlock &block, int count)
{
    json_object *array = json_object_new_array();
    for (int i = 0; i < count && i < WHITE_LED_ENTRIES; ++i) {
        const WhiteLedEntry &entry = block.entries[i];
        json_object *item = json_object_new_object();
        record_to_json(k_white_entry_fields, &entry, item);
        json_object_array_add(array, item);
    }
    return array;
}

// One white-LED element in either form; every field of the entry is set (a value the element
// lacks reads as 0), whatever the entry held before.
void white_entry_from_json(json_object *element, bool object_form, int channel, WhiteLedEntry &entry)
{
    entry = WhiteLedEntry{};
    entry.chn_id = channel;
    if (object_form) {
        record_from_json(k_white_entry_fields, element, &entry);
    } else {
        // Array form: [chnid, mode, time], with a missing position read as 0.
        entry.chnid = json_array_int_or(element, 0, 0);
        entry.mode = json_array_int_or(element, 1, 0);
        entry.time = json_array_int_or(element, 2, 0);
    }
}

// The form is chosen once for the whole array by whether its serialised text contains "chnid"
// anywhere; every element is then read as an object, or every element as a three-value array.
bool white_elements_are_objects(json_object *array) { return std::strstr(json_object_get_string(array), "chnid") != nullptr; }

// A null table name becomes the empty name; the name is copied bounded into the key's table field.
WhiteLedKey white_key(int channel, const char *table)
{
    WhiteLedKey key{};
    key.channel = channel;
    copy_text(key.table, table != nullptr ? table : "");
    return key;
}

} // namespace

// A failed read leaves count 0, so the answer is an empty array.
json_object *get_white_params_json_object(int channel, const char *table_name)
{
    WhiteLedBlock block{};
    int count = 0;
    const WhiteLedKey key = white_key(channel, table_name);
    read_whiteled_params(VKDB_MAIN, &block, &key, &count);
    return white_block_json(block, count);
}

// The channel must be valid because it indexes table->blocks. The whole table is cleared and only
// that channel's block is filled; entries[0] carries the channel even when the array is empty, and
// *count is the element count capped at WHITE_LED_ENTRIES.
int get_white_params_by_json(int channel, WhiteLedTable *table, json_object *object, const char *key, int *count)
{
    if (table == nullptr || object == nullptr || key == nullptr || !event_channel_valid(channel))
        return -1;
    json_object *array = json_member_array(object, key);
    if (array == nullptr)
        return -1;
    std::memset(table, 0, sizeof *table);
    WhiteLedBlock &block = table->blocks[channel];
    block.entries[0].chn_id = channel;
    const bool objects = white_elements_are_objects(array);
    const int n = std::min(json_array_count(array), WHITE_LED_ENTRIES);
    for (int i = 0; i < n; ++i)
        white_entry_from_json(json_element(array, i), objects, channel, block.entries[i]);
    if (count != nullptr)
        *count = n;
    return 0;
}

json_object *get_pcnt_white_params_json_object(int channel)
{
    WhiteLedBlock list{};
    int count = 0;
    read_peoplecnt_wled_params(VKDB_MAIN, &list, channel, &count);
    return white_block_json(list, count);
}

// People-counting form: the list is not cleared. Elements are read until the first missing one or
// WHITE_LED_ENTRIES, and entries past that point keep their earlier contents.
int get_pcnt_white_params_by_json(int channel, WhiteLedBlock *list, json_object *object, const char *key, int *count)
{
    if (list == nullptr || object == nullptr || key == nullptr)
        return -1;
    json_object *array = json_member_array(object, key);
    if (array == nullptr)
        return -1;
    const bool objects = white_elements_are_objects(array);
    int n = 0;
    for (; n < WHITE_LED_ENTRIES; ++n) {
        json_object *element = json_element(array, n);
        if (element == nullptr)
            break;
        white_entry_from_json(element, objects, channel, list->entries[n]);
    }
    if (count != nullptr)
        *count = n;
    return 0;
}

// ---- HTTP notification ---------------------------------------------------------------------------------

json_object *get_http_params_json_object(int channel, const char *table_name)
{
    HttpNotificationParams record{};
    // A null table name reads the empty name; if the read fails the record stays zeroed apart from
    // the channel set below.
    read_http_notification_params(VKDB_MAIN, &record, table_name != nullptr ? table_name : "", channel);
    record.channel = channel; // answered for the channel asked, whatever the stored record says
    json_object *params = json_object_new_object();
    record_to_json(k_http_params_fields, &record, params);
    return params;
}

// Needs `key` to be an object member; the record is cleared, given the channel, and filled only
// from the text fields of k_http_params_text_fields, so every other field stays zero.
int get_http_params_by_json(int channel, HttpNotificationParams *record, json_object *object, const char *key)
{
    if (record == nullptr || object == nullptr || key == nullptr)
        return -1;
    json_object *params = json_member_object(object, key);
    if (params == nullptr)
        return -1;
    std::memset(record, 0, sizeof *record);
    record->channel = channel;
    record_from_json(k_http_params_text_fields, params, record);
    return 0;
}

// ---- event alarm outputs -------------------------------------------------------------------------------

json_object *get_event_chn_alarmout_object(const char *text0, const char *text1)
{
    json_object *array = json_object_new_array();
    json_object_array_add(array, json_object_new_string(text0 != nullptr ? text0 : ""));
    json_object_array_add(array, json_object_new_string(text1 != nullptr ? text1 : ""));
    return array;
}

// Reads a two-element array: each element that is a text replaces pair[index] entirely (cleared,
// then channel, index and text set), while a missing or non-text element leaves its record
// untouched. Returns 0 even when neither element was taken.
int get_event_chn_alarmout_by_object(int channel, json_object *object, const char *key, EventAlarmOutRecord pair[2])
{
    if (object == nullptr || key == nullptr || pair == nullptr)
        return -1;
    json_object *array = json_member_array(object, key);
    if (array == nullptr)
        return -1;
    for (int index = 0; index < 2; ++index) {
        // An element that is not a text counts as one the array lacks.
        std::string_view text;
        if (json_value_text(json_element(array, index), &text) != JsonMember::Valid)
            continue;
        EventAlarmOutRecord &record = pair[index];
        std::memset(&record, 0, sizeof record);
        record.channel = channel;
        record.index = index;
        copy_text(record.text, text);
    }
    return 0;
}

// ---- other functions ------------------------------------------------------------------------------------

int get_audio_file_id_mask()
{
    // Bit id is set only when the file record reads successfully and is marked present; files 0
    // and 2 present give 0x5.
    int mask = 0;
    for (int id = 0; id < ALARM_AUDIO_FILES; ++id) {
        AlarmAudioFileRecord record{};
        if (read_alarm_audio_file(VKDB_MAIN, &record, id) == 0 && record.present == 1)
            mask |= 1 << id;
    }
    return mask;
}

json_object *get_request_tokener_json_object(const char *text)
{
    // Unlike json_parse_request, the result has no owner: the caller must release it with
    // json_object_put.
    return text != nullptr ? json_tokener_parse(text) : nullptr;
}

// Reads the whole file in 4096-byte chunks into a vk_malloc buffer of exactly *size bytes with no
// terminating NUL added; a read error or a file larger than an int can count returns null with
// *size left 0.
char *vk_get_file_data(const char *path, int *size)
{
    if (size != nullptr)
        *size = 0;
    if (path == nullptr)
        return nullptr;
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path, "r"), std::fclose);
    if (!file)
        return nullptr;
    std::string data;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        data.append(chunk, got);
    if (std::ferror(file.get()) || data.size() > 0x7fffffffu)
        return nullptr;
    char *buffer = static_cast<char *>(vk_malloc(data.size()));
    if (buffer == nullptr)
        return nullptr;
    std::memcpy(buffer, data.data(), data.size());
    if (size != nullptr)
        *size = static_cast<int>(data.size());
    return buffer;
}

int vk_wirte_file_data(const char *path, const void *data, int size)
{
    if (path == nullptr || size < 0 || (data == nullptr && size > 0))
        return -1;
    // Opening with "w" truncates the file, so size 0 leaves an empty file.
    FILE *file = std::fopen(path, "w");
    if (file == nullptr)
        return -1;
    const size_t written = size > 0 ? std::fwrite(data, 1, static_cast<size_t>(size), file) : 0;
    // Closing flushes the stream, so a write error may show up only here; success needs every byte
    // written and the close to succeed.
    const bool closed = std::fclose(file) == 0;
    return written == static_cast<size_t>(size) && closed ? 0 : -1;
}
