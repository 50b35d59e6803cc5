// The cameras' alarm points: up to four alarm inputs and two alarm outputs per channel. Their live
// state (how many a camera has, type, switch, status) comes from the camera through the core daemon
// (3298, 3296) and their settings go back the same way (3325, 3324, 3352); their names, delays,
// schedules and the actions of the inputs (the event-action set of common/event_actions.h, one set
// per channel and alarm index) live in the config database.
//
// A set request takes at most the points a camera has: "alarmCnt" is cut to 4 inputs or 2 outputs
// and to the elements the request's arrays hold; an element that is no object ends the list sent
// to the camera, so a point the request does not describe is never switched off by a zero. A copy
// mask (every set takes one) gives the same index of the masked channels the same settings, and the
// daemon hears of the channel and the masked ones together.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <type_traits>

#include "alarm.h"
#include "event_actions.h"
#include "json_encodings.h"

namespace {

constexpr uint64_t bit(int n) { return uint64_t{1} << n; }

constexpr EventActionStore camera_alarm_in_store(int index)
{
    return {{{SCHEDULE_KIND_CHN_IN_EFFECTIVE, k_chn_in_tables[index]},
             {SCHEDULE_KIND_CHN_IN_AUDIBLE, k_chn_in_tables[index]},
             {SCHEDULE_KIND_CHN_IN_MAIL, k_chn_in_tables[index]},
             {SCHEDULE_KIND_CHN_IN_PTZ, k_chn_in_tables[index]},
             {SCHEDULE_KIND_WHITELED_EFFECTIVE, k_chn_in_white_schedule_tables[index]},
             {SCHEDULE_KIND_HTTP_NOTIFICATION, k_chn_in_http_schedule_tables[index]}},
            k_chn_in_white_params_tables[index],
            k_chn_in_http_params_tables[index],
            converse_chn_alarmid_to_event_in(index)};
}
constexpr auto k_camera_alarm_in_stores = [] {
    std::array<EventActionStore, CAMERA_ALARM_INPUTS> stores{};
    for (int index = 0; index < CAMERA_ALARM_INPUTS; ++index)
        stores[index] = camera_alarm_in_store(index);
    return stores;
}();

// Record keys of a dialog entry.
constexpr const char *k_dialog_keys[] = {
    "triChnAlarms", "triAlarms", "interval", "audioId", "email_interval", "email_pic_enable", "tri_channels_pic",
    "ptz_interval", "alarmout_interval", "white_interval", "http_notification_interval", "triChannels",
};

// What a camera alarm input's answer shows besides its actions.
struct CameraAlarmInView {
    const CameraAlarmInState *state;
    int index;
    const char *name;
};
const CameraAlarmInView &view_of(const ActionAnswerContext &context)
{
    return *static_cast<const CameraAlarmInView *>(context.family_data);
}
json_object *alarm_enable(const ActionAnswerContext &c) { return json_object_new_int(view_of(c).state->alarm_enable[view_of(c).index]); }
json_object *alarm_type(const ActionAnswerContext &c) { return json_object_new_int(view_of(c).state->alarm_type[view_of(c).index]); }
json_object *alarm_status(const ActionAnswerContext &c) { return json_object_new_int(view_of(c).state->alarm_status[view_of(c).index]); }
json_object *alarm_name(const ActionAnswerContext &c) { return json_object_new_string(view_of(c).name); }

// One input of the answer of /6024, in answer order.
constexpr ActionAnswerRow k_camera_alarm_in_answer[] = {
    {"alarmEnable", ActionAnswer::Custom, 0, nullptr, alarm_enable},
    {"alarmType", ActionAnswer::Custom, 0, nullptr, alarm_type},
    {"alarmStatus", ActionAnswer::Custom, 0, nullptr, alarm_status},
    {"alarmName", ActionAnswer::Custom, 0, nullptr, alarm_name},
    answer_schedule("effective", SLOT_EFFECTIVE),
    answer_schedule("audible", SLOT_AUDIBLE),
    answer_field("interval"),
    answer_field("audioId"),
    {"audioIdMask", ActionAnswer::AudioIdMask},
    answer_schedule("email", SLOT_EMAIL),
    answer_field("email_interval"),
    answer_field("email_pic_enable"),
    answer_field("tri_channels_pic"),
    answer_schedule("ptz", SLOT_PTZ),
    answer_field("ptz_interval"),
    {"ptzParams", ActionAnswer::PtzParams},
    answer_field("alarmout_interval"),
    answer_field("triAlarms"),
    answer_field("triChannels"),
    answer_field("triChnAlarms"),
    answer_schedule("white", SLOT_WHITE),
    {"whiteInfo", ActionAnswer::WhiteInfo},
    answer_field("white_interval"),
    answer_field("http_notification_interval"),
    answer_schedule("httpSche", SLOT_HTTP),
    {"httpParams", ActionAnswer::HttpParams},
};

// The channel the running request asked the daemon about (the answer builders run on the daemon
// channel's thread while the handler waits; one request per process).
int g_requested_channel = 0;

template <typename Record> Record name_record_of(const VkdbKind &kind, int channel, int index, const char *table)
{
    Record record{};
    vkdb_read(VKDB_MAIN, kind, channel, &record, table);
    record.channel = channel;
    record.index = index;
    return record;
}

// How many leading elements of `array` (at most `limit`) are objects.
int leading_objects(json_object *array, int limit)
{
    int count = 0;
    while (count < limit && json_object_is_type(json_element(array, count), json_type_object))
        ++count;
    return count;
}

// An element's "alarmName" into a name field (cut to 63 characters); false when it has none.
bool take_name(char (&name)[64], json_object *element)
{
    std::string_view text;
    if (json_read_text(element, "alarmName", &text) != JsonMember::Valid)
        return false;
    std::memset(name, 0, sizeof name);
    copy_text(name, ALARM_NAME_LENGTH + 1, text);
    return true;
}

// One dialog entry of /6025 for input `index` of `channel`, and its copy to the masked channels.
void save_camera_alarm_in_actions(int channel, int index, json_object *dialog, uint64_t copies)
{
    const EventActionFamily family{k_camera_alarm_in_stores[index], &k_event_action_record_map, k_dialog_keys, PART_ALL};
    const char *table = k_chn_in_tables[index];
    // Inside the caller's transaction: the record is written only when the dialog changed it.
    EventActionRecord record{};
    read_alarm_chnIn_event(VKDB_MAIN, &record, channel, index);
    record.chnid = channel;
    const bool changed = save_event_actions(family, channel, &record, dialog);
    int32_t interval;
    if (json_read_int(dialog, "interval", &interval) == JsonMember::Valid)
        record.enable = 2;
    if (changed)
        vkdb_write(VKDB_MAIN, k_kind_alarm_chn_in_event, &record, table);
    if (copies == 0)
        return;
    copy_alarm_chnIn_events(VKDB_MAIN, &record, index, copies);
    copy_event_action_parts(family.store, channel, copies, PART_ALL);
}

void add_text(json_object *array, std::string_view text)
{
    json_object_array_add(array, json_object_new_string_len(text.data(), static_cast<int>(text.size())));
}

json_object *names_json(std::initializer_list<std::string_view> names)
{
    json_object *list = json_object_new_array();
    for (std::string_view name : names)
        add_text(list, name);
    return list;
}

// ---- the shapes the input and output requests share -----------------------------------------------

// The camera's state record of an answer; false, with the JSON error written, for an empty one.
template <typename State> bool camera_state_of(const DaemonAnswer &answer, State &state)
{
    if (answer.count < 1) {
        kit_answer_no_daemon();
        return false;
    }
    std::memcpy(&state, answer.payload, sizeof state);
    return true;
}

// {"chnid", "alarmCnt", "alarm"} with the points of the requested channel.
void answer_camera_points(int32_t alarm_cnt, json_object *alarms)
{
    JsonPtr result(json_object_new_object());
    json_put_int(result.get(), "chnid", g_requested_channel);
    json_put_int(result.get(), "alarmCnt", alarm_cnt);
    json_object_object_add(result.get(), "alarm", alarms);
    kit_answer_json(result.get());
}

// A set of a camera's points: the channel, "alarmCnt" cut to the camera's points, the copy mask
// (without the channel), the "dialog" and "alarm" arrays and how many points "alarm" describes.
struct CameraPointsSet {
    int channel;
    int points;
    uint64_t copies;
    json_object *dialogs;
    json_object *alarms;
    int described;
};

CameraPointsSet camera_points_set_of(const JsonRequest &body, int camera_points)
{
    const int channel = body.int_of("chnid");
    const int points = std::min(body.int_of("alarmCnt"), camera_points);
    json_object *alarms = body.array("alarm");
    return {channel, points, get_copy_flag_by_json(body.get(), "copyChn", "copyCnt") & ~bit(channel),
            body.array("dialog"), alarms, leading_objects(alarms, points)};
}

// In one transaction: dialog(index, entry) for each of the first `points` dialog entries whose
// "alarmId" names one of the camera's points, point(i, element) for each point "alarm" describes
// (after its entry i of the payload took the element's members); then the payload goes to the
// camera of the channel and of the copies, the daemon hears of them, and the answer is OK.
template <typename Payload, typename Dialog, typename Point>
void set_camera_points(const CameraPointsSet &set, int camera_points, int request_id, int changed_notice,
                       Dialog &&dialog, Point &&point)
{
    using Entry = std::remove_reference_t<decltype(Payload::entries[0])>;
    Payload payload{};
    payload.alarm_cnt = set.described;
    payload.mask = set.copies | bit(set.channel);
    vkdb_atomic(VKDB_MAIN, [&] {
        for (int i = 0; i < set.points; ++i) {
            json_object *entry = json_element(set.dialogs, i);
            int index = -1;
            if (json_member_int(entry, "alarmId", &index, 0, camera_points - 1))
                dialog(index, entry);
        }
        for (int i = 0; i < set.described; ++i) {
            json_object *element = json_element(set.alarms, i);
            Entry &entry = payload.entries[i];
            entry.index = i;
            record_from_json(record_fields<Entry>(), element, &entry);
            point(i, element);
        }
        return true;
    });
    kit_notice(request_id, payload);
    kit_notice(changed_notice, payload.mask);
    kit_answer_ok();
}

} // namespace

// ---- camera alarm inputs ---------------------------------------------------------------------------------

int on_get_camera_alarm_ins(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    g_requested_channel = body.int_of("chnid");
    CameraAlarmInState query{};
    query.channel = g_requested_channel;
    query.alarm_cnt = CAMERA_ALARM_INPUTS;
    kit_exchange(query);
    return 0;
}

bool on_get_camera_alarm_ins_cb(const DaemonAnswer &answer)
{
    CameraAlarmInState state;
    if (!camera_state_of(answer, state))
        return true;
    const int channel = g_requested_channel;
    json_object *alarms = json_object_new_array();
    for (int index = 0; index < std::min(state.alarm_cnt, CAMERA_ALARM_INPUTS); ++index) {
        const auto name = name_record_of<CameraAlarmInName>(k_kind_alarm_chn_in_name, channel, index, k_chn_in_tables[index]);
        EventActionRecord record{};
        read_alarm_chnIn_event(VKDB_MAIN, &record, channel, index);
        const std::string name_text(field_text(name.name));
        const CameraAlarmInView view{&state, index, name_text.c_str()};
        json_object *alarm = json_object_new_object();
        add_event_action_answer(alarm, k_camera_alarm_in_answer,
                                {channel, &record, &k_event_action_record_map, &k_camera_alarm_in_stores[index], &view});
        json_object_array_add(alarms, alarm);
    }
    answer_camera_points(state.alarm_cnt, alarms);
    return true;
}

int on_set_camera_alarm_ins(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const CameraPointsSet set = camera_points_set_of(body, CAMERA_ALARM_INPUTS);
    set_camera_points<CameraAlarmInSet>(
        set, CAMERA_ALARM_INPUTS, REQ_CAMERA_ALARM_INS_SET, REQ_CAMERA_ALARM_INS_CHANGED,
        [&](int index, json_object *dialog) { save_camera_alarm_in_actions(set.channel, index, dialog, set.copies); },
        [&](int i, json_object *alarm) {
            auto name = name_record_of<CameraAlarmInName>(k_kind_alarm_chn_in_name, set.channel, i, k_chn_in_tables[i]);
            if (take_name(name.name, alarm))
                vkdb_write(VKDB_MAIN, k_kind_alarm_chn_in_name, &name, k_chn_in_tables[i]);
        });
    return 0;
}

// ---- camera alarm outputs --------------------------------------------------------------------------------

int on_get_camera_alarm_outs(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    g_requested_channel = body.int_of("chnid");
    kit_exchange(int32_t{g_requested_channel});
    return 0;
}

// Always both outputs, whatever the camera reports.
bool on_get_camera_alarm_outs_cb(const DaemonAnswer &answer)
{
    CameraAlarmOutState state;
    if (!camera_state_of(answer, state))
        return true;
    const int channel = g_requested_channel;
    json_object *alarms = json_object_new_array();
    auto schedule = std::make_unique<ScheduleRecord>();
    for (int index = 0; index < CAMERA_ALARM_OUTPUTS; ++index) {
        const auto name = name_record_of<CameraAlarmOutName>(k_kind_alarm_chn_out_name, channel, index, k_chn_out_tables[index]);
        std::memset(schedule.get(), 0, sizeof *schedule);
        read_event_schedule(VKDB_MAIN, SCHEDULE_KIND_CHN_OUT_EFFECTIVE, channel, schedule.get(), k_chn_out_tables[index]);
        json_object *alarm = json_object_new_object();
        json_put_int(alarm, "alarmType", state.alarm_type[index]);
        json_put_int(alarm, "alarmStatus", state.alarm_status[index]);
        json_put_text(alarm, "alarmName", field_text(name.name));
        json_put_int(alarm, "delayTime", name.delay_time);
        json_object_object_add(alarm, "effective", get_schedule_json_object(schedule.get()));
        json_object_array_add(alarms, alarm);
    }
    answer_camera_points(state.alarm_cnt, alarms);
    return true;
}

// A dialog entry stores its output's schedule (and copies it); an "alarm" element the output's
// delay and name, and gives the copies its delay (their names stay).
int on_set_camera_alarm_outs(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const CameraPointsSet set = camera_points_set_of(body, CAMERA_ALARM_OUTPUTS);
    auto schedule = std::make_unique<ScheduleRecord>();
    auto names = std::make_unique<CameraAlarmOutName[]>(EVENT_CHANNELS);
    set_camera_points<CameraAlarmOutSet>(
        set, CAMERA_ALARM_OUTPUTS, REQ_CAMERA_ALARM_OUTS_SET, REQ_CAMERA_ALARM_OUTS_CHANGED,
        [&](int index, json_object *dialog) {
            if (get_schedule_by_json(dialog, "effective", schedule.get()) != 0)
                return;
            const char *table = k_chn_out_tables[index];
            write_event_schedule(VKDB_MAIN, SCHEDULE_KIND_CHN_OUT_EFFECTIVE, set.channel, schedule.get(), table);
            copy_event_schedules(VKDB_MAIN, SCHEDULE_KIND_CHN_OUT_EFFECTIVE, schedule.get(), set.copies, table);
        },
        [&](int i, json_object *alarm) {
            auto name = name_record_of<CameraAlarmOutName>(k_kind_alarm_chn_out_name, set.channel, i, k_chn_out_tables[i]);
            const int taken = record_from_json(record_fields<CameraAlarmOutName>(), alarm, &name);
            if (take_name(name.name, alarm) || taken > 0)
                vkdb_write(VKDB_MAIN, k_kind_alarm_chn_out_name, &name, k_chn_out_tables[i]);
            if (set.copies == 0)
                return;
            read_alarm_chnOut_event_names(VKDB_MAIN, names.get(), i);
            for (int n = 0; n < EVENT_CHANNELS; ++n)
                if (set.copies & bit(n))
                    names[n].delay_time = name.delay_time;
            write_alarm_chnOut_event_names(VKDB_MAIN, names.get(), i, set.copies);
        });
    return 0;
}

int on_set_camera_alarm_out_state(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    CameraAlarmOutSwitch change{};
    body.fill(record_fields<CameraAlarmOutSwitch>(), &change);
    kit_notice(REQ_CAMERA_ALARM_OUT_SWITCH, change);
    kit_answer_ok();
    return 0;
}

// ---- names of every alarm point -----------------------------------------------------------------------------

int on_get_alarm_out_names(const char *)
{
    AlarmOutRecord outputs[RECORDER_ALARM_OUTPUTS];
    int count = 0;
    read_alarm_outs(VKDB_MAIN, outputs, &count);
    auto names = std::make_unique<CameraAlarmOutName[]>(EVENT_CHANNELS * CAMERA_ALARM_OUTPUTS);
    for (int index = 0; index < CAMERA_ALARM_OUTPUTS; ++index)
        read_alarm_chnOut_event_names(VKDB_MAIN, &names[index * EVENT_CHANNELS], index);
    JsonPtr answer(json_object_new_object());
    json_object *recorder = json_object_new_array();
    for (int i = 0; i < count; ++i)
        add_text(recorder, field_text(outputs[i].name));
    json_object_object_add(answer.get(), "nvr", recorder);
    json_object *cameras = json_object_new_array();
    for (int channel = 0; channel < EVENT_CHANNELS; ++channel)
        json_object_array_add(cameras, names_json({field_text(names[channel].name),
                                                   field_text(names[EVENT_CHANNELS + channel].name)}));
    json_object_object_add(answer.get(), "camera", cameras);
    kit_answer_json(answer.get());
    return 0;
}

int on_get_alarm_in_names(const char *)
{
    auto inputs = std::make_unique<AlarmInRecord[]>(RECORDER_ALARM_INPUTS);
    int count = 0;
    read_alarm_ins(VKDB_MAIN, inputs.get(), &count);
    auto names = std::make_unique<CameraAlarmInName[]>(EVENT_CHANNELS * CAMERA_ALARM_INPUTS);
    for (int index = 0; index < CAMERA_ALARM_INPUTS; ++index)
        read_alarm_chnIn_event_names(VKDB_MAIN, &names[index * EVENT_CHANNELS], index);
    JsonPtr answer(json_object_new_object());
    json_object *recorder = json_object_new_array();
    for (int i = 0; i < count; ++i)
        add_text(recorder, field_text(inputs[i].name));
    json_object_object_add(answer.get(), "nvr", recorder);
    json_object *cameras = json_object_new_array();
    for (int channel = 0; channel < EVENT_CHANNELS; ++channel) {
        auto name = [&](int index) { return field_text(names[index * EVENT_CHANNELS + channel].name); };
        json_object_array_add(cameras, names_json({name(0), name(1), name(2), name(3)}));
    }
    json_object_object_add(answer.get(), "camera", cameras);
    kit_answer_json(answer.get());
    return 0;
}
