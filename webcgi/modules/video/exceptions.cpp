// System exceptions (storage or network trouble ...): the seven trigger settings the config
// database keeps as one block, and one HTTP notification per exception, named by the exception's
// name. A change is announced without waiting: 2104 for the trigger settings, 3394 for the
// notifications.
//
// Codes: /6998 set, /6999 get (request table in video.cpp).
#include <memory>

#include "event_families_records.h"
#include "json_encodings.h"
#include "json_read.h"
#include "kit.h"
#include "video.h"

namespace {

// One exception's notification: exceptId (-1: none) and the texts, each cut to its field.
constexpr auto k_exception_http_fields = rename_field(
    fields_in_order<HttpNotificationParams>({"chnId", "url", "username", "password"}), "chnId", "exceptId");

} // namespace

int on_get_exceptions(const char *)
{
    auto records = std::make_unique<HttpNotificationParams[]>(EXCEPTIONS);
    read_http_notification_params_init(VKDB_MAIN, records.get(), EXCEPT_HTTP_PARAMS_TABLE);
    int32_t triggers[EXCEPTION_TRIGGERS] = {};
    read_trigger_alarms(VKDB_MAIN, triggers);

    JsonPtr answer(json_object_new_object());
    json_object *http = json_object_new_object();
    json_object_object_add(answer.get(), "httpParams", http);
    for (int n = 0; n < EXCEPTIONS; ++n) {
        json_object *entry = json_object_new_object();
        record_to_json(k_exception_http_fields, &records[n], entry);
        json_object_object_add(http, get_exception_name(n), entry);
    }
    json_object *exception = json_object_new_array();
    json_object_object_add(answer.get(), "exception", exception);
    for (int32_t value : triggers)
        json_object_array_add(exception, json_object_new_int(value));
    json_object_array_add(exception, json_object_new_int(get_audio_file_id_mask()));
    kit_answer_json(answer.get());
    return 0;
}

// An "exception" array of fewer than seven entries changes nothing and gets no answer.
int on_set_exceptions(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    json_object *exception = body.array("exception");
    if (json_array_count(exception) < EXCEPTION_TRIGGERS)
        return 0;
    int32_t triggers[EXCEPTION_TRIGGERS] = {};
    for (int i = 0; i < EXCEPTION_TRIGGERS; ++i)
        triggers[i] = json_array_int_or(exception, i, 0);
    write_trigger_alarms(VKDB_MAIN, triggers);
    kit_notice(REQ_EXCEPTION_TRIGGERS_CHANGED);

    if (json_object *http = body.object_member("httpParams")) {
        auto records = std::make_unique<HttpNotificationParams[]>(EXCEPTIONS);
        for (int n = 0; n < EXCEPTIONS; ++n) {
            HttpNotificationParams &record = records[n];
            record = HttpNotificationParams{};
            record.channel = -1;
            if (json_object *entry = json_member_object(http, get_exception_name(n)))
                record_from_json(k_exception_http_fields, entry, &record);
        }
        write_http_notification_params_batch(VKDB_MAIN, records.get(), EXCEPT_HTTP_PARAMS_TABLE);
        kit_notice(REQ_EXCEPTION_HTTP_CHANGED);
    }
    JsonPtr answer(json_object_new_object());
    json_object_object_add(answer.get(), "status", json_object_new_string("CGI SUCCESS"));
    kit_answer_json(answer.get());
    return 0;
}
