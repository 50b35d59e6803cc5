// PTZ action entries of an event: what PTZ cameras do when an event of a given type fires on a
// channel (go to a preset, run a patrol or a pattern). Every request names the event type number
// ("type": 1 motion, 2 video loss, 0 alarm input, the smart-event, plate and counting numbers ...)
// and the event channel ("chn_id", 0 to 63, else the text error); type 20 selects the people-
// counting list. The entries live in the config database (event_records.h); each change reads
// the list and writes it back in one transaction. Members are read with json_read.h: a key of the
// wrong JSON type is a missing key.
//
// Codes: /6160 add, /6161 list, /6162 delete, /6163 change, /6164 delete several (request table
// in video.cpp).
#include <cstring>

#include "ipc.h"
#include "json_answer.h"
#include "json_encodings.h"
#include "json_read.h"
#include "video.h"
#include "web_utils.h"

namespace {

// Event type and channel of a request; false (text error written) when either is missing, not an
// integer, or the channel is outside 0 to 63.
bool ptz_request_target(json_object *object, int *event_type, int *channel)
{
    if (!json_member_int(object, "type", event_type) ||
        !json_member_int(object, "chn_id", channel, 0, EVENT_CHANNELS - 1)) {
        cgi_error_to_webserver(CGI_TEXT);
        return false;
    }
    return true;
}

// The entry a request describes: the PTZ channel, the action type and the number that goes with it.
// A key that is missing or not an integer gives 0.
PtzActionEntry ptz_entry_of(json_object *object, int channel)
{
    PtzActionEntry entry{};
    entry.chn_id = channel;
    entry.acto_ptz_channel = json_member_int_or(object, "acto_ptz_channel", 0);
    entry.acto_ptz_type = json_member_int_or(object, "acto_ptz_type", 0);
    switch (entry.acto_ptz_type) {
    case 1: entry.acto_ptz_preset = json_member_int_or(object, "acto_ptz_preset", 0); break;
    case 2: entry.acto_ptz_patrol = json_member_int_or(object, "acto_ptz_patrol", 0); break;
    case 3: entry.acto_ptz_pattern = json_member_int_or(object, "acto_ptz_pattern", 0); break;
    default: break;
    }
    return entry;
}

int delete_entry(int event_type, int channel, int ptz_channel)
{
    return event_type == PTZ_EVENT_PEOPLE_COUNTING ? delete_peoplecnt_ptz_params(VKDB_MAIN, channel, ptz_channel)
                                                   : delete_ptz_params(VKDB_MAIN, event_type, channel, ptz_channel);
}

void answer_ok() { cgi_writeback_webserver(CGI_TEXT, "OK"); }

} // namespace

int on_set_ptz_action_add(const char *request)
{
    JsonPtr object = json_parse_object(request);
    int event_type = 0, channel = -1;
    if (!object || !ptz_request_target(object.get(), &event_type, &channel))
        return 0;
    const PtzActionEntry entry = ptz_entry_of(object.get(), channel);
    if (event_type == PTZ_EVENT_PEOPLE_COUNTING)
        write_peoplecnt_ptz_params(VKDB_MAIN, &entry);
    else
        write_ptz_params(VKDB_MAIN, &entry, event_type);
    answer_ok();
    return 0;
}

int on_get_ptz_action_list(const char *request)
{
    JsonPtr object = json_parse_object(request);
    int event_type = 0, channel = -1;
    if (!object || !ptz_request_target(object.get(), &event_type, &channel))
        return 0;
    JsonPtr answer(json_object_new_object());
    json_object_object_add(answer.get(), "ptzInfo", get_ptz_params_json_object(event_type, channel));
    json_answer(answer.get());
    return 0;
}

int on_set_ptz_action_delete(const char *request)
{
    JsonPtr object = json_parse_object(request);
    int event_type = 0, channel = -1;
    if (!object || !ptz_request_target(object.get(), &event_type, &channel))
        return 0;
    int ptz_channel = -1;
    if (!json_member_int(object.get(), "acto_ptz_channel", &ptz_channel, 0)) {
        cgi_error_to_webserver(CGI_TEXT);
        return 0;
    }
    delete_entry(event_type, channel, ptz_channel);
    answer_ok();
    return 0;
}

int on_set_ptz_action_update(const char *request)
{
    JsonPtr object = json_parse_object(request);
    int event_type = 0, channel = -1;
    if (!object || !ptz_request_target(object.get(), &event_type, &channel))
        return 0;
    const PtzActionEntry entry = ptz_entry_of(object.get(), channel);
    const int old_ptz_channel = json_member_int_or(object.get(), "old_chn_id", entry.acto_ptz_channel);
    if (event_type == PTZ_EVENT_PEOPLE_COUNTING)
        update_peoplecnt_ptz_params(VKDB_MAIN, &entry, old_ptz_channel);
    else
        update_ptz_params(VKDB_MAIN, &entry, event_type, old_ptz_channel);
    answer_ok();
    return 0;
}

int on_set_ptz_action_delete_list(const char *request)
{
    JsonPtr object = json_parse_object(request);
    int event_type = 0, channel = -1;
    if (!object || !ptz_request_target(object.get(), &event_type, &channel))
        return 0;
    // All deletions in one transaction; an element that is not an integer names no entry.
    json_object *channels = json_member_array(object.get(), "ptzChannel");
    vkdb_atomic(VKDB_MAIN, [&] {
        for (int i = 0; i < json_array_count(channels); ++i) {
            int ptz_channel = 0;
            if (json_array_int(channels, i, &ptz_channel))
                delete_entry(event_type, channel, ptz_channel);
        }
        return true;
    });
    answer_ok();
    return 0;
}
