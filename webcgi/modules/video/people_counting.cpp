// Regional people counting: a camera counts people inside up to four polygonal regions. The
// region geometry, object sizes and thresholds belong to the camera and travel through the core
// daemon as one record (1220 read, 1221 write); the actions of each region's event are kept by
// the recorder, per channel and region, in the event-action set of common/event_actions.h (one
// 328-byte record, five schedules, a white-LED and an HTTP-notification table, a PTZ list of event
// type 22 + region), and can be copied to other channels in the same request.
//
// Codes: /6096 (read everything), /6097 (write everything).
//
// The channel is 0 to 63: it selects the block of the region's white-LED table and every stored
// record. /6097 refuses another channel with the JSON error (its row), and /6096 answers a camera
// record that names another channel without actions.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "event_actions.h"
#include "json_answer.h"
#include "json_encodings.h"
#include "json_read.h"
#include "kit.h"
#include "people_counting_records.h"
#include "video.h"

namespace {

// ---- field lists --------------------------------------------------------------------------------------

// The camera's record as /6096 answers it; /6097 takes all but the first two (the channel is the
// row's, the result is the camera's).
constexpr auto k_counting_fields = record_fields<RegionalCountingRecord>();
constexpr std::span<const RecordField> k_counting_settings_fields = std::span(k_counting_fields).subspan(2);

constexpr auto k_counting_region_fields = record_fields<CountingRegion>();

// ---- where a region keeps its actions ----------------------------------------------------------------------

constexpr EventActionStore region_store(int region)
{
    const char *table = k_counting_region_tables[region];
    return {{{nullptr, ""},
             {regional_schedule_kind_name(REGIONAL_SCHEDULE_AUDIBLE), table},
             {regional_schedule_kind_name(REGIONAL_SCHEDULE_EMAIL), table},
             {regional_schedule_kind_name(REGIONAL_SCHEDULE_PTZ), table},
             {regional_schedule_kind_name(REGIONAL_SCHEDULE_WHITE), table},
             {regional_schedule_kind_name(REGIONAL_SCHEDULE_HTTP), table}},
            k_counting_white_params_tables[region],
            k_counting_http_params_tables[region],
            PTZ_EVENT_COUNTING_REGION + region};
}
constexpr EventActionStore k_region_stores[COUNTING_REGIONS] = {region_store(0), region_store(1), region_store(2),
                                                                region_store(3)};

// The schedules and parameter tables of a region; its PTZ list is stored for the region's event
// type whatever "ptzChnId" and "ptzType" say, so it is stored here by hand.
constexpr unsigned k_region_parts = PART_AUDIBLE | PART_EMAIL | PART_PTZ_SCHEDULE | PART_WHITE_SCHEDULE |
                                    PART_HTTP_SCHEDULE | PART_WHITE_PARAMS | PART_HTTP_PARAMS;

// Record keys of an action element. The record's enable is not the pages' to change.
constexpr const char *k_region_action_keys[] = {
    "interval",          "audioId",   "email_interval", "email_pic_enable", "tri_channels_pic",
    "ptz_interval",      "white_interval", "http_notification_interval", "triChnAlarms",
    "alarmout_interval", "triAlarms", "triChannels",
};

// One element of "action" in the answer of /6096, in answer order.
constexpr ActionAnswerRow k_region_action_answer[] = {
    answer_schedule("audible", SLOT_AUDIBLE),
    answer_field("interval"),
    answer_field("audioId"),
    answer_schedule("email", SLOT_EMAIL),
    answer_field("email_interval"),
    answer_field("email_pic_enable"),
    answer_field("tri_channels_pic"),
    answer_schedule("ptz", SLOT_PTZ),
    answer_field("ptz_interval"),
    {"ptzParams", ActionAnswer::PtzParams},
    answer_schedule("white", SLOT_WHITE),
    {"whiteInfo", ActionAnswer::WhiteInfo},
    answer_field("white_interval"),
    answer_schedule("httpSche", SLOT_HTTP),
    {"httpParams", ActionAnswer::HttpParams},
    answer_field("http_notification_interval"),
    answer_field("alarmout_interval"),
    answer_field("triAlarms"),
    answer_field("triChannels"),
    answer_field("triChnAlarms"),
};

// ---- helpers ------------------------------------------------------------------------------------------------

// Bit i for every '1' at position i of a channel mask string (at most 64 characters count).
uint64_t copy_mask_of_text(std::string_view text)
{
    uint64_t mask = 0;
    for (size_t i = 0; i < text.size() && i < EVENT_CHANNELS; ++i)
        if (text[i] == '1')
            mask |= uint64_t{1} << i;
    return mask;
}

// Stores the actions of one region of `channel` from `action`, each part only when the element
// carries it well formed, and copies what it stored, and the record, to the channels of `mask`.
// The record is written whether or not anything changed. One transaction.
void store_region_actions(int channel, int region, json_object *action, uint64_t mask)
{
    const EventActionStore &store = k_region_stores[region];
    vkdb_atomic(VKDB_MAIN, [&] {
        EventActionRecord record{};
        record.chnid = channel;
        read_regional_pcnt_event(VKDB_MAIN, &record, channel, region);
        record.chnid = channel;
        unsigned stored = save_event_action_parts(store, channel, action, k_region_parts);
        if (set_ptz_params_by_json(channel, store.ptz_event_type, json_member_array(action, "ptzParams")) == 1)
            stored |= PART_PTZ_LIST;
        update_event_action_fields(&record, k_event_action_record_map, action, k_region_action_keys);
        write_regional_pcnt_event(VKDB_MAIN, &record, region);
        if (mask != 0) {
            copy_event_action_parts(store, channel, mask, stored);
            copy_regional_pcnt_event(VKDB_MAIN, &record, region, mask);
        }
        return true;
    });
}

json_object *region_actions_json(int channel, int region)
{
    EventActionRecord record{};
    record.chnid = channel;
    read_regional_pcnt_event(VKDB_MAIN, &record, channel, region);
    json_object *actions = json_object_new_object();
    add_event_action_answer(actions, k_region_action_answer,
                            {channel, &record, &k_event_action_record_map, &k_region_stores[region], nullptr});
    return actions;
}

} // namespace

int on_get_regional_counting(const char *request)
{
    JsonRequest body;
    if (kit_read_json(request, body))
        kit_exchange(static_cast<int32_t>(body.int_of("chnid")));
    return 0;
}

// The first record of 6220; the actions are those of the channel the record names.
bool on_get_regional_counting_cb(const DaemonAnswer &answer)
{
    RegionalCountingRecord record;
    std::memcpy(&record, answer.payload, sizeof record);
    JsonPtr result(json_object_new_object());
    json_object *o = result.get();
    record_to_json(k_counting_fields, &record, o);
    json_object *regions = json_object_new_array();
    for (const CountingRegion &region : record.regions) {
        json_object *r = json_object_new_object();
        record_to_json(k_counting_region_fields, &region, r);
        json_object_array_add(regions, r);
    }
    json_object_object_add(o, "regional", regions);
    json_object *actions = json_object_new_array();
    if (event_channel_valid(record.chnid))
        for (int region = 0; region < COUNTING_REGIONS; ++region)
            json_object_array_add(actions, json_prerendered(region_actions_json(record.chnid, region)));
    json_object_object_add(o, "action", actions);
    kit_answer_json(o);
    return true;
}

// The camera settings go to the request's channel only; the copy mask applies to the stored
// region actions alone. No notice and no log record follow.
int on_set_regional_counting(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chnid");
    RegionalCountingRecord record{};
    record.chnid = channel;
    record_from_json(k_counting_settings_fields, body.get(), &record);
    const uint64_t mask = copy_mask_of_text(body.text("copyChn"));

    // A region the array lacks, or one that is no object, stays cleared.
    json_object *regions = body.array("regional");
    for (int i = 0; i < COUNTING_REGIONS; ++i) {
        json_object *region = json_element(regions, i);
        if (json_object_is_type(region, json_type_object))
            record_from_json(k_counting_region_fields, region, &record.regions[i]);
    }

    // Elements in order, at most one per region; the first one that is missing ends the loop.
    json_object *actions = body.array("action");
    const int action_count = std::min(json_array_count(actions), COUNTING_REGIONS);
    for (int i = 0; i < action_count; ++i) {
        json_object *action = json_element(actions, i);
        if (action == nullptr)
            break;
        store_region_actions(channel, i, action, mask);
    }
    kit_exchange(record);
    return 0;
}

bool on_set_regional_counting_cb(const DaemonAnswer &answer) { return answer_daemon_int(answer, "res"); }
