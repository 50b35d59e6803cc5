// The actions of the nine smart events (region entrance ... object left): for each channel and
// smart event, the 328-byte event-action record and the schedules, white-LED, HTTP-notification
// and PTZ parts of the event-action set (common/event_actions.h), described here by one store per
// event: the event's table name keys its record and its own schedules, its white-LED and
// HTTP-notification tables are its own, and its PTZ event type is its number + 5. After a change
// the core daemon hears which channels changed (1412, a 64-bit channel mask).
//
// Codes: /6148 /6149 /6150 /6151 (request table in video.cpp); the "dialog" of the detection sets
// (vca.cpp) comes here through save_smart_event_actions.
#include <array>
#include <cstring>

#include "event_actions.h"
#include "json_encodings.h"
#include "kit.h"
#include "video.h"
#include "web_utils.h"

namespace {

constexpr EventActionStore smart_event_store(int event)
{
    const SmartEventTables &t = k_smart_event_tables[event];
    return {{{SCHEDULE_KIND_SMART_EFFECTIVE, t.name},
             {SCHEDULE_KIND_SMART_AUDIBLE, t.name},
             {SCHEDULE_KIND_SMART_MAIL, t.name},
             {SCHEDULE_KIND_SMART_PTZ, t.name},
             {SCHEDULE_KIND_WHITELED_EFFECTIVE, t.white_schedule},
             {SCHEDULE_KIND_HTTP_NOTIFICATION, t.http_schedule}},
            t.white_params,
            t.http_params,
            smart_event_ptz_type(event)};
}
constexpr auto k_smart_event_stores = [] {
    std::array<EventActionStore, SMART_EVENTS> stores{};
    for (int event = 0; event < SMART_EVENTS; ++event)
        stores[event] = smart_event_store(event);
    return stores;
}();

// Record keys of the dialog of a detection set; /6149 takes "enable" besides and leaves out the
// HTTP-notification interval (with the HTTP-notification and PTZ-list parts).
constexpr const char *k_dialog_keys[] = {
    "triChnAlarms", "triAlarms", "interval", "audioId", "email_interval", "email_pic_enable", "tri_channels_pic",
    "ptz_interval", "alarmout_interval", "white_interval", "triChannels", "http_notification_interval",
};
constexpr const char *k_action_keys[] = {
    "enable", "triChnAlarms", "triAlarms", "interval", "audioId", "email_interval", "email_pic_enable",
    "tri_channels_pic", "ptz_interval", "alarmout_interval", "white_interval", "triChannels",
};
constexpr unsigned k_action_parts = PART_ALL & ~(PART_HTTP_SCHEDULE | PART_HTTP_PARAMS | PART_PTZ_LIST);

EventActionFamily dialog_family(int event)
{
    return {k_smart_event_stores[event], &k_event_action_record_map, k_dialog_keys, PART_ALL};
}
EventActionFamily action_family(int event)
{
    return {k_smart_event_stores[event], &k_event_action_record_map, k_action_keys, k_action_parts};
}

json_object *event_number(const ActionAnswerContext &context)
{
    return json_object_new_int(*static_cast<const int *>(context.family_data));
}

// The answer object of /6148, in answer order (no HTTP-notification settings).
constexpr ActionAnswerRow k_action_answer[] = {
    {"chnid", ActionAnswer::Channel},
    {"event", ActionAnswer::Custom, 0, nullptr, event_number},
    answer_field("enable"),
    answer_field("triAlarms"),
    answer_field("interval"),
    answer_field("email_interval"),
    answer_field("email_pic_enable"),
    answer_field("tri_channels_pic"),
    answer_field("ptz_interval"),
    answer_field("alarmout_interval"),
    answer_field("triChannels"),
    answer_schedule("effective", SLOT_EFFECTIVE),
    answer_schedule("audible", SLOT_AUDIBLE),
    answer_schedule("email", SLOT_EMAIL),
    answer_schedule("ptz", SLOT_PTZ),
    answer_field("triChnAlarms"),
    answer_schedule("white", SLOT_WHITE),
    {"whiteInfo", ActionAnswer::WhiteInfo},
    answer_field("white_interval"),
    answer_field("audioId"),
    {"audioIdMask", ActionAnswer::AudioIdMask},
    {"ptzParams", ActionAnswer::PtzParams},
};
// The answer of /6151.
constexpr ActionAnswerRow k_main_action_answer[] = {
    {"chnid", ActionAnswer::Channel}, answer_field("enable"),           answer_field("triAlarms"),
    answer_field("interval"),         answer_field("email_interval"),   answer_field("email_pic_enable"),
    answer_field("tri_channels_pic"), answer_field("triChannels"),
};

uint64_t channel_bit(int channel) { return uint64_t{1} << channel; }

void notify_smart_events_changed(uint64_t mask) { kit_notice(REQ_SMART_EVENTS_CHANGED, mask); }

// The stored record of (channel, event), or a cleared one carrying the channel.
EventActionRecord smart_event_of(int channel, int event)
{
    EventActionRecord record{};
    read_smart_event(VKDB_MAIN, &record, channel, event);
    record.chnid = channel;
    return record;
}

} // namespace

// Copies the record and every action part of (channel, event) to the channels of `mask`, in one
// transaction. 0 when copied.
int copy_smart_event_action(const char *db, int channel, int event, uint64_t mask)
{
    if (!event_channel_valid(channel) || !smart_event_valid(event))
        return -1;
    return vkdb_atomic(db, [&] {
        const EventActionRecord record = smart_event_of(channel, event);
        if (vkdb_copy(db, k_kind_smart_event, &record, mask, k_smart_event_tables[event].name) != 0)
            return false;
        copy_event_action_parts(k_smart_event_stores[event], channel, mask, PART_ALL);
        return true;
    });
}

int save_smart_event_actions(int event, json_object *dialog, uint64_t copy_mask)
{
    int channel = -1;
    if (!smart_event_valid(event) || !json_object_is_type(dialog, json_type_object) ||
        !json_member_int(dialog, "chnid", &channel, 0, EVENT_CHANNELS - 1))
        return -1;
    store_event_actions(dialog_family(event), k_kind_smart_event, channel, dialog, k_smart_event_tables[event].name);
    uint64_t notify = 0;
    if (copy_mask != 0 && copy_smart_event_action(VKDB_MAIN, channel, event, copy_mask) == 0)
        notify = copy_mask;
    notify_smart_events_changed(notify | channel_bit(channel));
    return 0;
}

int on_get_smart_event_actions(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chnid");
    const int event = body.int_of("event");
    const EventActionRecord record = smart_event_of(channel, event);
    JsonPtr action(json_object_new_object());
    add_event_action_answer(action.get(), k_action_answer,
                            {channel, &record, &k_event_action_record_map, &k_smart_event_stores[event], &event});
    JsonPtr answer(json_object_new_object());
    json_object *list = json_object_new_array();
    json_object_array_add(list, json_object_get(action.get()));
    json_object_object_add(answer.get(), "action", list);
    kit_answer_json(answer.get());
    return 0;
}

int on_set_smart_event_actions(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chnid");
    const int event = body.int_of("event");
    store_event_actions(action_family(event), k_kind_smart_event, channel, body.get(), k_smart_event_tables[event].name);
    notify_smart_events_changed(channel_bit(channel));
    kit_answer_ok();
    return 0;
}

// A channel or event out of range has no record to read: the same "ERROT" as a failed read.
int on_set_smart_event_trigger(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    int channel = -1;
    int event = -1;
    bool stored = false;
    if (body.get("channel", &channel) && body.get("event", &event)) {
        const int type = body.int_or("type", -1);
        vkdb_atomic(VKDB_MAIN, [&] {
            EventActionRecord record{};
            if (read_smart_event(VKDB_MAIN, &record, channel, event) != 0)
                return false;
            record.chnid = channel;
            if (type == 0) {
                record.tri_alarms = body.int_or("triAlarms", record.tri_alarms);
            } else if (type == 1 && body.has("triChannels")) {
                // Only the trigger mask follows the text; the stored string stays as it was.
                char cut[sizeof record.tri_channels] = {};
                copy_text(cut, body.text("triChannels"));
                record.tri_channel_mask = get_trigger_channel_mask(cut);
            }
            stored = write_smart_event(VKDB_MAIN, &record, event) == 0;
            return stored;
        });
    }
    if (!stored) {
        kit_answer_text("ERROT");
        return 0;
    }
    notify_smart_events_changed(channel_bit(channel));
    kit_answer_ok();
    return 0;
}

int on_get_smart_event_main_actions(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("channel");
    const int event = body.int_or("type", -1);
    EventActionRecord record{};
    if (read_smart_event(VKDB_MAIN, &record, channel, event) != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return 0;
    }
    JsonPtr answer(json_object_new_object());
    add_event_action_answer(answer.get(), k_main_action_answer, {channel, &record, &k_event_action_record_map, nullptr, nullptr});
    kit_answer_json(answer.get());
    return 0;
}
