// Licence-plate recognition (ANPR): the camera's recognition settings and plate wildcards
// (through the core daemon), the actions a recognised plate sets off in each list mode (block
// list, allow list, visitor; the general mode -1 holds the ANPR effective schedule), and the
// recorder's plate lists in their own database file. The actions of a mode are the event-action
// set of common/event_actions.h over the 328-byte event-action record, described by the tables
// below; records and store functions are in anpr_records.h.
//
// Codes: /6179 /6180 /6181 /6182 /6183 /6184 /6185 /6186 /6190 /6191 (request table in video.cpp).
//
// Plate batches: the count of a request is clamped to the plate array's real length and to 10000;
// the list ends at the first element that is not of the expected form, so a missing plate is never
// read as an empty one. Plates reach the database only as bound values (vkdb).
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "anpr_fields.h"
#include "anpr_records.h"
#include "event_actions.h"
#include "json_answer.h"
#include "json_encodings.h"
#include "json_read.h"
#include "kit.h"
#include "lib/url_coding.h"
#include "video.h"

namespace {

// ---- the list modes' actions ----------------------------------------------------------------------------

constexpr EventActionStore anpr_store(int mode)
{
    const AnprModeTables &t = anpr_mode_tables(mode);
    return {{{SCHEDULE_KIND_ANPR_EFFECTIVE, t.mode},
             {SCHEDULE_KIND_ANPR_AUDIBLE, t.mode},
             {SCHEDULE_KIND_ANPR_MAIL, t.mode},
             {SCHEDULE_KIND_ANPR_PTZ, t.mode},
             {SCHEDULE_KIND_WHITELED_EFFECTIVE, t.whiteled_schedule},
             {SCHEDULE_KIND_HTTP_NOTIFICATION, t.http_schedule}},
            t.whiteled_params,
            t.http_params,
            mode + ANPR_PTZ_EVENT_BASE};
}
constexpr EventActionStore k_anpr_stores[] = {anpr_store(-1), anpr_store(0), anpr_store(1), anpr_store(2)};
const EventActionStore &store_of(int mode) { return k_anpr_stores[mode - ANPR_MODE_GENERAL]; }

// Record keys the dialog updates by presence ("enable" is the request's own member).
constexpr const char *k_anpr_action_keys[] = {
    "triChnAlarms", "triAlarms", "interval", "audioId", "email_interval", "email_pic_enable", "tri_channels_pic",
    "ptz_interval", "alarmout_interval", "white_interval", "http_notification_interval", "triChannels",
};

json_object *mode_value(const ActionAnswerContext &context)
{
    return json_object_new_int(*static_cast<const int *>(context.family_data));
}

// The answers of /6179, in answer order: the general mode's, and a list mode's.
constexpr ActionAnswerRow k_anpr_general_answer[] = {
    {"chnid", ActionAnswer::Channel},
    {"mode", ActionAnswer::Custom, 0, nullptr, mode_value},
    answer_schedule("effective", SLOT_EFFECTIVE),
};
constexpr ActionAnswerRow k_anpr_action_answer[] = {
    {"chnid", ActionAnswer::Channel},
    {"mode", ActionAnswer::Custom, 0, nullptr, mode_value},
    answer_field("enable"),
    answer_field("triAlarms"),
    answer_field("interval"),
    answer_field("email_interval"),
    answer_field("email_pic_enable"),
    answer_field("tri_channels_pic"),
    answer_field("ptz_interval"),
    answer_field("alarmout_interval"),
    answer_field("white_interval"),
    answer_field("http_notification_interval"),
    answer_field("triChannels"),
    answer_schedule("effective", SLOT_EFFECTIVE),
    answer_schedule("audible", SLOT_AUDIBLE),
    answer_schedule("email", SLOT_EMAIL),
    answer_schedule("ptz", SLOT_PTZ),
    answer_field("triChnAlarms"),
    answer_schedule("white", SLOT_WHITE),
    {"whiteInfo", ActionAnswer::WhiteInfo},
    answer_schedule("httpSche", SLOT_HTTP),
    {"httpParams", ActionAnswer::HttpParams},
    answer_field("audioId"),
    {"audioIdMask", ActionAnswer::AudioIdMask},
    {"ptzParams", ActionAnswer::PtzParams},
};

// The ANPR action save of (channel, mode): the dialog's schedules, white-LED, HTTP and PTZ parts,
// then the record by presence, with `enable` when given; the record is written when one of its
// keys was present or the PTZ list was stored. One transaction.
void save_anpr_actions(int channel, int mode, json_object *dialog, const int *enable)
{
    const EventActionFamily family{store_of(mode), &k_event_action_record_map, k_anpr_action_keys, PART_ALL};
    vkdb_atomic(VKDB_MAIN, [&] {
        EventActionRecord record{};
        record.chnid = channel;
        read_anpr_event(VKDB_MAIN, &record, channel, mode);
        bool changed = dialog != nullptr && save_event_actions(family, channel, &record, dialog);
        if (enable != nullptr) {
            record.enable = *enable;
            changed = true;
        }
        if (!changed)
            return true;
        record.chnid = channel;
        return write_anpr_event(VKDB_MAIN, &record, mode) == 0;
    });
}

// ---- the recognition settings ------------------------------------------------------------------------

json_object *areas_json(const AnprArea *areas, int count, std::span<const RecordField> fields)
{
    json_object *array = json_object_new_array();
    for (int i = 0; i < count; ++i) {
        json_object *box = json_object_new_object();
        record_to_json(fields, &areas[i], box);
        json_object_array_add(array, box);
    }
    return array;
}

// Boxes of `array` (objects) into `areas`, at most `count`; an element that is no object is left.
void areas_from_json(json_object *array, AnprArea *areas, int count)
{
    const int given = std::min(json_array_count(array), count);
    for (int i = 0; i < given; ++i)
        if (json_object *box = json_element(array, i); json_object_is_type(box, json_type_object))
            record_from_json(k_anpr_area_fields, box, &areas[i]);
}

AnprSettings settings_from_request(const JsonRequest &body)
{
    AnprSettings record{};
    record.chnid = body.int_of("chnid");
    record_from_json(k_anpr_settings_fields, body.get(), &record);
    json_object *regions = body.array("region");
    const int region_count = std::min(json_array_count(regions), ANPR_REGIONS);
    for (int i = 0; i < region_count; ++i) {
        std::string_view text;
        if (json_value_text(json_element(regions, i), &text) == JsonMember::Valid)
            copy_text(record.region[i], text);
    }
    areas_from_json(body.array("roi"), record.roi, ANPR_ROIS);
    json_object *presets = body.array("preset");
    const int preset_count = std::min(json_array_count(presets), ANPR_PRESETS);
    for (int p = 0; p < preset_count; ++p)
        areas_from_json(json_element(presets, p), record.preset[p], 4);
    return record;
}

// ---- plate wildcards ------------------------------------------------------------------------------

// The three members of wildcard `i`, where they lie in the record.
std::array<RecordField, 3> wildcard_fields(int i)
{
    const auto index = static_cast<uint32_t>(i);
    return {RecordField{"enable", FieldType::I32, static_cast<uint32_t>(offsetof(PlateWildcards, enable)) + 4 * index},
            RecordField{"cr_count", FieldType::I32, static_cast<uint32_t>(offsetof(PlateWildcards, cr_count)) + 4 * index},
            RecordField{"format", FieldType::Text, static_cast<uint32_t>(offsetof(PlateWildcards, format)) + 16 * index, 16}};
}

// "chnid", "filter" and up to 9 "wildcards" of `object`; the channel is checked by the caller.
PlateWildcards wildcards_from_json(json_object *object, int channel)
{
    PlateWildcards record{};
    record.chnid = channel;
    record.filter = json_member_int_or(object, "filter", 0);
    json_object *wildcards = json_member_array(object, "wildcards");
    const int count = std::min(json_array_count(wildcards), PLATE_WILDCARDS);
    for (int i = 0; i < count; ++i)
        if (json_object *entry = json_element(wildcards, i); json_object_is_type(entry, json_type_object))
            record_from_json(wildcard_fields(i), entry, &record);
    return record;
}

// ---- plate batches --------------------------------------------------------------------------------

// A plate of a request: cut to 63 characters, then URL-decoded into `plate`.
template <size_t N> bool decode_plate(json_object *value, char (&plate)[N])
{
    std::string_view text;
    if (json_value_text(value, &text) != JsonMember::Valid)
        return false;
    char cut[N] = {};
    copy_text(cut, text);
    std::memset(plate, 0, N);
    get_url_decode(cut, plate, static_cast<int>(N));
    return true;
}

// An entry [type, plate] starting at element `first` of `array`.
bool entry_from(json_object *array, int first, PlateListEntry &entry)
{
    std::string_view type;
    if (json_value_text(json_element(array, first), &type) != JsonMember::Valid)
        return false;
    copy_text(entry.type, type);
    return decode_plate(json_element(array, first + 1), entry.plate);
}

// A plate batch request: its entries (each element read by `take`, taken from the heap) handed to
// `store`; the row's refused answer when the batch cannot be had or holds no entry.
template <typename Take, typename Store> void store_plate_batch(const char *request, Take &&take, Store &&store)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return;
    json_object *plates = body.array("plate");
    const int listed = std::min({body.int_of("cnt"), json_array_count(plates), ANPR_PLATE_BATCH_MAX});
    std::unique_ptr<PlateListEntry[]> entries(new (std::nothrow) PlateListEntry[std::max(listed, 1)]());
    int count = 0;
    while (entries && count < listed && take(json_element(plates, count), entries[count]))
        ++count;
    if (count == 0) {
        kit_refuse();
        return;
    }
    store(entries.get(), count);
}

// The reads that send the request's channel and answer from the daemon's record.
int exchange_for_channel(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    kit_exchange(static_cast<int32_t>(body.int_of("chnid")));
    return 0;
}


bool answer_result(const DaemonAnswer &answer)
{
    AnprResult result;
    std::memcpy(&result, answer.payload, sizeof result);
    kit_answer_text(answer.length >= sizeof result && result.result == 0 ? "OK" : "FAILED");
    return true;
}

} // namespace

// ---- handlers: list mode actions ----------------------------------------------------------------------

int on_get_anpr_actions(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chnid");
    const int mode = body.int_of("mode");
    EventActionRecord record{};
    record.chnid = channel;
    read_anpr_event(VKDB_MAIN, &record, channel, mode);
    const std::span<const ActionAnswerRow> rows =
        mode == ANPR_MODE_GENERAL ? std::span<const ActionAnswerRow>(k_anpr_general_answer) : k_anpr_action_answer;
    JsonPtr answer(json_object_new_object());
    add_event_action_answer(answer.get(), rows, {channel, &record, &k_event_action_record_map, &store_of(mode), &mode});
    kit_answer_json(answer.get());
    return 0;
}

int on_set_anpr_actions(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chnid");
    const int mode = body.int_of("mode");
    int enable = 0;
    const bool has_enable = body.get("enable", &enable);
    save_anpr_actions(channel, mode, body.object_member("dialog"), has_enable ? &enable : nullptr);
    kit_notice(REQ_ANPR_ACTIONS_CHANGED, AnprModeNotice{channel, mode});
    kit_answer_ok();
    return 0;
}

// ---- handlers: recognition settings, support and wildcards ------------------------------------------

int on_get_anpr_settings(const char *request) { return exchange_for_channel(request); }

bool on_get_anpr_settings_cb(const DaemonAnswer &answer)
{
    AnprSettings record;
    std::memcpy(&record, answer.payload, sizeof record);
    JsonPtr result(json_object_new_object());
    json_object *o = result.get();
    record_to_json(std::span(&k_anpr_chnid_field, 1), &record, o);
    record_to_json(k_anpr_scalar_fields, &record, o);
    json_object *regions = json_object_new_array();
    for (const auto &region : record.region)
        json_object_array_add(regions, json_object_new_string(std::string(field_text(region)).c_str()));
    json_object_object_add(o, "region", regions);
    record_to_json(k_anpr_cur_area_field, &record, o);
    record_to_json(std::span(&k_anpr_night_state_field, 1), &record, o);
    json_object_object_add(o, "roi", areas_json(record.roi, ANPR_ROIS, k_anpr_area_fields));
    json_object *presets = json_object_new_array();
    for (const auto &preset : record.preset)
        json_object_array_add(presets, areas_json(preset, 4, k_anpr_preset_answer_fields));
    json_object_object_add(o, "preset", presets);
    kit_answer_json(o);
    return true;
}

// The general actions, the wildcards (not waited for) and the camera's settings (waited for).
int on_set_anpr_settings(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chnid");
    save_anpr_actions(channel, ANPR_MODE_GENERAL, body.object_member("dialog"), nullptr);
    json_object *format = body.object_member("formatData");
    int wildcard_channel = -1;
    if (format != nullptr && json_member_int(format, "chnid", &wildcard_channel, 0, EVENT_CHANNELS - 1))
        kit_notice(REQ_PLATE_WILDCARDS_SET, wildcards_from_json(format, wildcard_channel));
    kit_exchange(settings_from_request(body));
    return 0;
}

bool on_set_anpr_settings_cb(const DaemonAnswer &answer) { return answer_result(answer); }

int on_get_anpr_support(const char *request) { return exchange_for_channel(request); }

bool on_get_anpr_support_cb(const DaemonAnswer &answer)
{
    AnprSupport support;
    std::memcpy(&support, answer.payload, sizeof support);
    JsonPtr result(json_object_new_object());
    record_to_json(record_fields<AnprSupport>(), &support, result.get());
    kit_answer_json(result.get());
    return true;
}

int on_get_plate_wildcards(const char *request) { return exchange_for_channel(request); }

bool on_get_plate_wildcards_cb(const DaemonAnswer &answer)
{
    PlateWildcards record;
    std::memcpy(&record, answer.payload, sizeof record);
    JsonPtr result(json_object_new_object());
    json_put_int(result.get(), "chnid", record.chnid);
    json_put_int(result.get(), "filter", record.filter);
    json_object *wildcards = json_object_new_array();
    for (int i = 0; i < PLATE_WILDCARDS; ++i) {
        json_object *entry = json_object_new_object();
        record_to_json(wildcard_fields(i), &record, entry);
        json_object_array_add(wildcards, entry);
    }
    json_object_object_add(result.get(), "wildcards", wildcards);
    kit_answer_json(result.get());
    return true;
}

int on_set_plate_wildcards(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    kit_exchange(wildcards_from_json(body.get(), body.int_of("chnid")));
    return 0;
}

bool on_set_plate_wildcards_cb(const DaemonAnswer &answer) { return answer_result(answer); }

// ---- handlers: plate lists ---------------------------------------------------------------------------

// {"cnt", "plate": [plate, ...]}: the plates leave their lists.
int on_set_anpr_plates_delete(const char *request)
{
    store_plate_batch(
        request, [](json_object *plate, PlateListEntry &entry) { return decode_plate(plate, entry.plate); },
        [](const PlateListEntry *entries, int count) {
            delete_anpr_lists(VKDB_ANPR, entries, count);
            kit_answer_ok();
        });
    return 0;
}

// {"cnt", "plate": [[type, plate], ...]}: each plate is added to its list, or moved when listed.
int on_set_anpr_plates_add(const char *request)
{
    store_plate_batch(
        request, [](json_object *pair, PlateListEntry &entry) { return entry_from(pair, 0, entry); },
        [](const PlateListEntry *entries, int count) {
            write_anpr_list_replace_batch(VKDB_ANPR, entries, count);
            JsonPtr answer(json_object_new_object());
            json_put_int(answer.get(), "count", count);
            kit_answer_json(answer.get());
        });
    return 0;
}

// {"cnt", "plate": [[old plate, type, new plate], ...]}: each old plate leaves its list and the
// new one is listed (its entry replaced when it was listed already). One transaction.
int on_set_anpr_plates_change(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    json_object *triples = body.array("plate");
    const int listed = std::min(body.int_of("cnt"), json_array_count(triples));
    vkdb_atomic(VKDB_ANPR, [&] {
        for (int i = 0; i < listed; ++i) {
            json_object *triple = json_element(triples, i);
            PlateListEntry old_entry{};
            PlateListEntry entry{};
            if (!json_object_is_type(triple, json_type_array) || !decode_plate(json_element(triple, 0), old_entry.plate) ||
                !entry_from(triple, 1, entry))
                break;
            delete_anpr_list(VKDB_ANPR, old_entry.plate);
            PlateListEntry listed_entry{};
            if (read_anpr_list_plate(VKDB_ANPR, &listed_entry, entry.plate) == 0)
                update_anpr_list(VKDB_ANPR, &entry);
            else
                write_anpr_list(VKDB_ANPR, &entry);
        }
        return true;
    });
    kit_answer_ok();
    return 0;
}
