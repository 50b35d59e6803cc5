// The recorder's own alarm points: its four alarm outputs (name, type, switch, duration, effective
// schedule, switched by hand) and its sixteen alarm inputs with the event-action set of
// common/event_actions.h (the newer /6026 and /6027) or the short field set and plain schedule of
// the older requests (/6060 to /6064).
//
// A change is stored first (one transaction with its copies), then the core daemon hears which
// points changed (1404/1415 inputs, 1405 outputs), then the operation log. A copy to other points
// takes the first "copyCnt" numbers of "copyChn" that the array holds, skipping the source and the
// numbers that name no point; the copied fields go to each target's own record, whose name stays.
#include <cstring>
#include <memory>

#include "alarm.h"
#include "event_actions.h"
#include "json_encodings.h"
#include "web_utils.h"

namespace {

constexpr uint64_t bit(int n) { return uint64_t{1} << n; }
constexpr uint64_t k_outputs_mask = bit(RECORDER_ALARM_OUTPUTS) - 1;
constexpr uint64_t k_inputs_mask = bit(RECORDER_ALARM_INPUTS) - 1;

// ---- the alarm input's fields, the order of the older answers first -------------------------------

constexpr RecordField k_alarm_in_fields[] = {
    FIELD_I32("id", AlarmInRecord, id),
    FIELD_I32("enable", AlarmInRecord, enable),
    FIELD_TEXT("name", AlarmInRecord, name),
    FIELD_I32("type", AlarmInRecord, type),
    FIELD_TEXT("triChannels", AlarmInRecord, tri_channels),
    FIELD_I32("triAlarms", AlarmInRecord, tri_alarms),
    FIELD_I32("interval", AlarmInRecord, interval),
    FIELD_TEXT("triSnapshot", AlarmInRecord, tri_snapshot),
    FIELD_I32("email_interval", AlarmInRecord, email_interval),
    FIELD_I32("email_pic_enable", AlarmInRecord, email_pic_enable),
    FIELD_TEXT("tri_channels_pic", AlarmInRecord, tri_channels_pic),
    FIELD_I32("ptz_interval", AlarmInRecord, ptz_interval),
    FIELD_I32("alarmout_interval", AlarmInRecord, alarmout_interval),
    FIELD_I32("white_interval", AlarmInRecord, white_interval),
    FIELD_I32("http_notification_interval", AlarmInRecord, http_notification_interval),
    FIELD_I32("audioId", AlarmInRecord, audio_id),
};
constexpr std::span<const RecordField> k_alarm_in_list_fields{k_alarm_in_fields, 6};     // /6060
constexpr std::span<const RecordField> k_alarm_in_short_fields{k_alarm_in_fields, 8};    // /6061
constexpr std::span<const RecordField> k_alarm_in_request_fields{k_alarm_in_fields, 7};  // /6062

constexpr ActionRecordMap k_alarm_in_map{sizeof(AlarmInRecord), k_alarm_in_fields, offsetof(AlarmInRecord, tri_channel_mask),
                                         action_text_pair(offsetof(AlarmInRecord, tri_chn_alarms), 65)};
static_assert(action_map_is_valid(k_alarm_in_map));

constexpr EventActionStore k_alarm_in_store{
    {{SCHEDULE_KIND_ALARMIN_EFFECTIVE, ""},
     {SCHEDULE_KIND_ALARMIN_AUDIBLE, ""},
     {SCHEDULE_KIND_ALARMIN_EMAIL, ""},
     {SCHEDULE_KIND_ALARMIN_PTZ, ""},
     {SCHEDULE_KIND_WHITELED_EFFECTIVE, ALARMIN_WHITELED_SCHEDULE_TABLE},
     {SCHEDULE_KIND_HTTP_NOTIFICATION, ALARMIN_HTTP_SCHEDULE_TABLE}},
    ALARMIN_WHITELED_PARAMS_TABLE,
    ALARMIN_HTTP_PARAMS_TABLE,
    PTZ_EVENT_ALARM_IN,
};

// Record keys of the dialog of /6027.
constexpr const char *k_dialog_keys[] = {
    "triChnAlarms", "triAlarms", "interval", "audioId", "email_interval", "email_pic_enable", "tri_channels_pic",
    "ptz_interval", "alarmout_interval", "white_interval", "http_notification_interval", "triChannels", "triSnapshot",
};
constexpr const char *k_name_key[] = {"name"};                        // /6027, besides "alarmType"
constexpr const char *k_name_keys[] = {"name", "type", "enable"};     // /6063
constexpr const char *k_short_keys[] = {"name", "type", "triChannels", "triAlarms", "interval"}; // /6064

// The answer of /6026, in answer order (no HTTP-notification settings).
constexpr ActionAnswerRow k_alarm_in_answer[] = {
    {"alarmId", ActionAnswer::Channel},
    answer_field("name"),
    {"alarmType", ActionAnswer::Field, 0, "type"},
    answer_field("enable"),
    answer_field("triAlarms"),
    answer_field("interval"),
    answer_field("email_interval"),
    answer_field("email_pic_enable"),
    answer_field("tri_channels_pic"),
    answer_field("ptz_interval"),
    answer_field("alarmout_interval"),
    answer_field("triChannels"),
    answer_field("triSnapshot"),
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

// The stored record of an input, or a cleared one carrying its number.
AlarmInRecord alarm_in_of(int input)
{
    AlarmInRecord record{};
    read_alarm_in(VKDB_MAIN, &record, input);
    record.id = input;
    return record;
}

AlarmOutRecord alarm_out_of(int output)
{
    AlarmOutRecord record{};
    read_alarm_out(VKDB_MAIN, &record, output);
    record.id = output;
    return record;
}

// The first "copyCnt" numbers of "copyChn" that name one of `points`, the source left out.
uint64_t copy_targets(const JsonRequest &body, uint64_t points, int source)
{
    return get_copy_flag_by_json(body.get(), "copyChn", "copyCnt") & points & ~bit(source);
}

bool has_int(json_object *object, const char *key)
{
    int32_t value;
    return json_read_int(object, key, &value) == JsonMember::Valid;
}

// What an input copy gives the targets: the actions and their switches, not the name, the
// trigger channels or the snapshot channels of the e-mail.
void copy_alarm_in_actions(const AlarmInRecord &source, AlarmInRecord &target)
{
    target.type = source.type;
    target.enable = source.enable;
    target.interval = source.interval;
    target.audio_id = source.audio_id;
    target.email_pic_enable = source.email_pic_enable;
    target.email_enable = source.email_enable;
    target.email_interval = source.email_interval;
    std::memcpy(target.tri_snapshot, source.tri_snapshot, sizeof target.tri_snapshot);
    target.tri_alarms = source.tri_alarms;
    target.ptz_interval = source.ptz_interval;
    target.alarmout_interval = source.alarmout_interval;
    target.white_interval = source.white_interval;
    target.http_notification_interval = source.http_notification_interval;
    std::memcpy(target.tri_chn_alarms, source.tri_chn_alarms, sizeof target.tri_chn_alarms);
}

// The alarm-input check of the older requests: "id" 0-15, "enable" 0-2, "type" 0 or 1,
// "triChannels" a text, "triAlarms" and "interval" 0 or more.
bool check_alarm_in_info(json_object *alarm)
{
    int value;
    std::string_view text;
    return json_member_int(alarm, "id", &value, 0, RECORDER_ALARM_INPUTS - 1) &&
           json_member_int(alarm, "enable", &value, 0, 2) && json_member_int(alarm, "type", &value, 0, 1) &&
           json_member_text(alarm, "triChannels", &text) && json_member_int(alarm, "triAlarms", &value, 0) &&
           json_member_int(alarm, "interval", &value, 0);
}

void log_alarm_change(int parameter, int point)
{
    kit_log({.sub_type = LOG_SUB_SETTINGS, .parameter = parameter, .channel = point + 1});
}

} // namespace

// ---- alarm outputs -------------------------------------------------------------------------------------

int on_get_alarm_outs(const char *)
{
    AlarmOutRecord outputs[RECORDER_ALARM_OUTPUTS];
    int count = 0;
    read_alarm_outs(VKDB_MAIN, outputs, &count);
    JsonPtr list(json_object_new_array());
    for (int i = 0; i < count; ++i) {
        json_object *output = json_object_new_object();
        record_to_json(record_fields<AlarmOutRecord>(), &outputs[i], output);
        json_object_array_add(list.get(), output);
    }
    kit_answer_json(list.get());
    return 0;
}

int on_get_alarm_out(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int output = body.int_of("alarmId");
    const AlarmOutRecord record = alarm_out_of(output);
    auto schedule = std::make_unique<ScheduleRecord>();
    std::memset(schedule.get(), 0, sizeof *schedule);
    read_alarm_out_schedule(VKDB_MAIN, schedule.get(), output);
    JsonPtr answer(json_object_new_object());
    record_to_json(record_fields<AlarmOutRecord>(), &record, answer.get());
    json_object_object_add(answer.get(), "effective", get_schedule_json_object(schedule.get()));
    kit_answer_json(answer.get());
    return 0;
}

// The output's schedule and fields, then the copies; the daemon hears of the output and then of
// each target in ascending order; one batch log entry names them all.
int on_set_alarm_out(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int output = body.int_of("alarmId");
    const uint64_t targets = copy_targets(body, k_outputs_mask, output);
    auto schedule = std::make_unique<ScheduleRecord>();
    vkdb_atomic(VKDB_MAIN, [&] {
        if (json_object *dialog = body.object_member("dialog"); get_schedule_by_json(dialog, "effective", schedule.get()) == 0)
            write_alarm_out_schedule(VKDB_MAIN, schedule.get(), output);
        // (A change that stores nothing must not end the transaction: no nested update here.)
        AlarmOutRecord record = alarm_out_of(output);
        if (body.fill(record_fields<AlarmOutRecord>(), &record) > 0)
            vkdb_write(VKDB_MAIN, k_kind_alarm_out, &record);
        if (targets == 0)
            return true;
        AlarmOutRecord outputs[RECORDER_ALARM_OUTPUTS];
        read_alarm_outs(VKDB_MAIN, outputs, nullptr);
        for (int n = 0; n < RECORDER_ALARM_OUTPUTS; ++n)
            if (targets & bit(n)) {
                outputs[n].enable = outputs[output].enable;
                outputs[n].type = outputs[output].type;
                outputs[n].duration_time = outputs[output].duration_time;
            }
        write_alarm_outs(VKDB_MAIN, outputs, targets);
        std::memset(schedule.get(), 0, sizeof *schedule);
        read_alarm_out_schedule(VKDB_MAIN, schedule.get(), output);
        copy_alarm_out_schedules(VKDB_MAIN, schedule.get(), targets);
        return true;
    });
    kit_notice(REQ_ALARM_OUT_CHANGED, int32_t{output});
    for (int n = 0; n < RECORDER_ALARM_OUTPUTS; ++n)
        if (targets & bit(n))
            kit_notice(REQ_ALARM_OUT_CHANGED, int32_t{n});
    kit_batch_log({.sub_type = LOG_SUB_SETTINGS, .parameter = ALARM_OUT_LOG_PARAMETER, .channel = output + 1},
                  targets | bit(output));
    kit_answer_ok();
    return 0;
}

int on_set_alarm_out_switch(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    AlarmOutSwitch change{};
    body.fill(record_fields<AlarmOutSwitch>(), &change);
    kit_notice(REQ_ALARM_OUT_SWITCH, change);
    log_alarm_change(ALARM_OUT_LOG_PARAMETER, change.id);
    kit_answer_ok();
    return 0;
}

// ---- alarm inputs with their actions -------------------------------------------------------------------

int on_get_alarm_in_actions(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int input = body.int_of("alarmId");
    const AlarmInRecord record = alarm_in_of(input);
    JsonPtr answer(json_object_new_object());
    add_event_action_answer(answer.get(), k_alarm_in_answer, {input, &record, &k_alarm_in_map, &k_alarm_in_store, nullptr});
    kit_answer_json(answer.get());
    return 0;
}

// The record is stored when a key was present or a part of the dialog stored; "interval" also
// switches the input on (2), "email_interval" the e-mail (2).
int on_set_alarm_in_actions(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int input = body.int_of("alarmId");
    json_object *dialog = body.object_member("dialog");
    const uint64_t targets = copy_targets(body, k_inputs_mask, input);
    vkdb_atomic(VKDB_MAIN, [&] {
        AlarmInRecord record = alarm_in_of(input);
        int changed = update_event_action_fields(&record, k_alarm_in_map, body.get(), k_name_key);
        if (body.has("alarmType")) {
            record.type = body.int_of("alarmType");
            ++changed;
        }
        if (dialog != nullptr) {
            changed += save_event_action_parts(k_alarm_in_store, input, dialog, PART_ALL) != 0;
            changed += update_event_action_fields(&record, k_alarm_in_map, dialog, k_dialog_keys);
            if (has_int(dialog, "interval"))
                record.enable = 2;
            if (has_int(dialog, "email_interval"))
                record.email_enable = 2;
        }
        if (changed > 0)
            write_alarm_in(VKDB_MAIN, &record);
        if (targets == 0)
            return true;
        auto inputs = std::make_unique<AlarmInRecord[]>(RECORDER_ALARM_INPUTS);
        read_alarm_ins(VKDB_MAIN, inputs.get(), nullptr);
        for (int n = 0; n < RECORDER_ALARM_INPUTS; ++n)
            if (targets & bit(n))
                copy_alarm_in_actions(inputs[input], inputs[n]);
        write_alarm_ins(VKDB_MAIN, inputs.get(), targets);
        copy_event_action_parts(k_alarm_in_store, input, targets, PART_ALL);
        return true;
    });
    kit_notice(REQ_ALARM_IN_LIST_CHANGED, targets | bit(input));
    kit_answer_ok();
    return 0;
}

// ---- alarm inputs, the older requests ------------------------------------------------------------------

int on_get_alarm_ins(const char *)
{
    auto inputs = std::make_unique<AlarmInRecord[]>(RECORDER_ALARM_INPUTS);
    int count = 0;
    read_alarm_ins(VKDB_MAIN, inputs.get(), &count);
    JsonPtr list(json_object_new_array());
    for (int i = 0; i < count; ++i) {
        json_object *input = json_object_new_object();
        record_to_json(k_alarm_in_list_fields, &inputs[i], input);
        json_object_array_add(list.get(), input);
    }
    kit_answer_json(list.get());
    return 0;
}

// The input number as text; one that names no input gets no answer.
int on_get_alarm_in_schedule(const char *request)
{
    if (request == nullptr || request[0] == '\0')
        return 0;
    const int input = request_atoi(request);
    if (input < 0 || input >= RECORDER_ALARM_INPUTS)
        return 0;
    const AlarmInRecord record = alarm_in_of(input);
    auto schedule = std::make_unique<ScheduleRecord>();
    std::memset(schedule.get(), 0, sizeof *schedule);
    read_alarm_in_schedule(VKDB_MAIN, schedule.get(), input);
    JsonPtr answer(json_object_new_object());
    json_object *alarm = json_object_new_object();
    record_to_json(k_alarm_in_short_fields, &record, alarm);
    json_object_object_add(answer.get(), "alarm", alarm);
    json_object_object_add(answer.get(), "schedule", get_schedule_json_object(schedule.get()));
    kit_answer_json(answer.get());
    return 0;
}

// The record is the request's alone (every other field zero), and every period of the stored
// schedule acts as type 6, whatever the request's periods say.
int on_set_alarm_in_schedule(const char *request)
{
    constexpr int SCHEDULED_ALARM_ACTION = 6;
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    json_object *alarm = body.object_member("alarm");
    if (!check_alarm_in_info(alarm))
        return 0;
    AlarmInRecord record{};
    record_from_json(k_alarm_in_request_fields, alarm, &record);
    record.tri_channel_mask = get_trigger_channel_mask(record.tri_channels);
    auto schedule = std::make_unique<ScheduleRecord>();
    const bool has_schedule = get_schedule_by_json(body.get(), "schedule", schedule.get()) == 0;
    if (has_schedule)
        for (ScheduleDay &day : schedule->days)
            for (int period = 0; period < SCHEDULE_JSON_PERIODS; ++period)
                day.periods[period].action_type = SCHEDULED_ALARM_ACTION;
    vkdb_atomic(VKDB_MAIN, [&] {
        write_alarm_in(VKDB_MAIN, &record);
        if (has_schedule)
            write_alarm_in_schedule(VKDB_MAIN, schedule.get(), record.id);
        return true;
    });
    kit_notice(REQ_ALARM_IN_CHANGED, int32_t{record.id});
    LogRecord log{};
    log.main_type = LOG_MAIN_OPERATION;
    log.sub_type = LOG_SUB_SETTINGS;
    log.parameter = ALARM_IN_LOG_PARAMETER;
    cgi_send_log(&log);
    kit_answer_ok();
    return 0;
}

namespace {

// Read-change-write of the input the request's "alarm" names, with the keys it carries.
int update_alarm_in(const JsonRequest &body, const char *id_key, std::span<const char *const> keys)
{
    json_object *alarm = body.object_member("alarm");
    int input = -1;
    if (!json_member_int(alarm, id_key, &input, 0, RECORDER_ALARM_INPUTS - 1))
        return 0;
    kit_update_record<AlarmInRecord>(k_kind_alarm_in, input, [&](AlarmInRecord &record) {
        update_event_action_fields(&record, k_alarm_in_map, alarm, keys);
        return true;
    });
    kit_notice(REQ_ALARM_IN_CHANGED, int32_t{input});
    log_alarm_change(ALARM_IN_LOG_PARAMETER, input);
    kit_answer_ok();
    return 0;
}

} // namespace

int on_set_alarm_in_name(const char *request)
{
    JsonRequest body;
    return kit_read_json(request, body) ? update_alarm_in(body, "camId", k_name_keys) : 0;
}

// "enable" is checked, not stored.
int on_set_alarm_in_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body) || !check_alarm_in_info(body.object_member("alarm")))
        return 0;
    return update_alarm_in(body, "id", k_short_keys);
}
