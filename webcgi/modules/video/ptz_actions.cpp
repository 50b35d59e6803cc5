// PTZ action entries of an event: what PTZ cameras do when an event of a given type fires on a
// channel (go to a preset, run a patrol or a pattern). Every request names the event type number
// ("type": 1 motion, 2 video loss, 0 alarm input, the smart-event, plate and counting numbers ...)
// and the event channel ("chn_id", 0 to 63, else the text error); type 20 selects the people-
// counting list. The entries live in the config database (event_records.h); each change reads
// the list and writes it back in one transaction. Members are read through the rows' member lists
// (video.cpp): a key of the wrong JSON type is a missing key.
//
// Codes: /6160 add, /6161 list, /6162 delete, /6163 change, /6164 delete several (request table
// in video.cpp).
#include <cstring>

#include "json_encodings.h"
#include "kit.h"
#include "video.h"
#include "web_utils.h"

namespace {

// The event type and channel every request names (the rows refuse a request without them).
struct PtzTarget {
    int event_type;
    int channel;
};
bool read_ptz_request(const char *request, JsonRequest &body, PtzTarget *target)
{
    if (!kit_read_json(request, body))
        return false;
    *target = {body.int_of("type"), body.int_of("chn_id")};
    return true;
}

// The entry a request describes: the PTZ channel, the action type and the number that goes with it.
// A key that is missing or not an integer gives 0.
PtzActionEntry ptz_entry_of(const JsonRequest &body, int channel)
{
    PtzActionEntry entry{};
    entry.chn_id = channel;
    entry.acto_ptz_channel = body.int_of("acto_ptz_channel");
    entry.acto_ptz_type = body.int_of("acto_ptz_type");
    switch (entry.acto_ptz_type) {
    case 1: entry.acto_ptz_preset = body.int_of("acto_ptz_preset"); break;
    case 2: entry.acto_ptz_patrol = body.int_of("acto_ptz_patrol"); break;
    case 3: entry.acto_ptz_pattern = body.int_of("acto_ptz_pattern"); break;
    default: break;
    }
    return entry;
}

int delete_entry(int event_type, int channel, int ptz_channel)
{
    return event_type == PTZ_EVENT_PEOPLE_COUNTING ? delete_peoplecnt_ptz_params(VKDB_MAIN, channel, ptz_channel)
                                                   : delete_ptz_params(VKDB_MAIN, event_type, channel, ptz_channel);
}

} // namespace

int on_set_ptz_action_add(const char *request)
{
    JsonRequest body;
    PtzTarget target;
    if (!read_ptz_request(request, body, &target))
        return 0;
    const PtzActionEntry entry = ptz_entry_of(body, target.channel);
    if (target.event_type == PTZ_EVENT_PEOPLE_COUNTING)
        write_peoplecnt_ptz_params(VKDB_MAIN, &entry);
    else
        write_ptz_params(VKDB_MAIN, &entry, target.event_type);
    kit_answer_ok();
    return 0;
}

int on_get_ptz_action_list(const char *request)
{
    JsonRequest body;
    PtzTarget target;
    if (!read_ptz_request(request, body, &target))
        return 0;
    JsonPtr answer(json_object_new_object());
    json_object_object_add(answer.get(), "ptzInfo", get_ptz_params_json_object(target.event_type, target.channel));
    kit_answer_json(answer.get());
    return 0;
}

// The row refuses an "acto_ptz_channel" below 0 or missing.
int on_set_ptz_action_delete(const char *request)
{
    JsonRequest body;
    PtzTarget target;
    if (!read_ptz_request(request, body, &target))
        return 0;
    delete_entry(target.event_type, target.channel, body.int_of("acto_ptz_channel"));
    kit_answer_ok();
    return 0;
}

int on_set_ptz_action_update(const char *request)
{
    JsonRequest body;
    PtzTarget target;
    if (!read_ptz_request(request, body, &target))
        return 0;
    const PtzActionEntry entry = ptz_entry_of(body, target.channel);
    const int old_ptz_channel = body.int_or("old_chn_id", entry.acto_ptz_channel);
    if (target.event_type == PTZ_EVENT_PEOPLE_COUNTING)
        update_peoplecnt_ptz_params(VKDB_MAIN, &entry, old_ptz_channel);
    else
        update_ptz_params(VKDB_MAIN, &entry, target.event_type, old_ptz_channel);
    kit_answer_ok();
    return 0;
}

int on_set_ptz_action_delete_list(const char *request)
{
    JsonRequest body;
    PtzTarget target;
    if (!read_ptz_request(request, body, &target))
        return 0;
    // All deletions in one transaction; an element that is not an integer names no entry.
    json_object *channels = body.array("ptzChannel");
    vkdb_atomic(VKDB_MAIN, [&] {
        for (int i = 0; i < json_array_count(channels); ++i) {
            int ptz_channel = 0;
            if (json_array_int(channels, i, &ptz_channel))
                delete_entry(target.event_type, target.channel, ptz_channel);
        }
        return true;
    });
    kit_answer_ok();
    return 0;
}
