// Motion detection of the recorder's 64 channels: the settings of a channel, the camera's motion
// grid (through the core daemon), the actions a detected motion sets off with their schedules,
// copying all of it to other channels, and the notices that tell the core daemon what changed
// (1403 for a channel, 1410 for a copy). The actions are the event-action set of
// common/event_actions.h, described here by the motion tables below; the other event families
// describe theirs the same way. The motion record and its kinds are in motion_records.h, the
// shared event records in records/event_records.h.
//
// Codes: /6010 /6011 /6012 /6013 /6098 /6112 /6113 /6114 /6117 /6118 /6119 /6120 /6152 /6153
// /6158 /6159 (request table in video.cpp).
//
// Every channel that reaches the config database or the core daemon is 0 to 63; a request naming
// another channel, or giving it as anything but an integer (a text of digits counts), is refused
// the way the request refuses a negative one. Members are read with json_read.h: a key of the
// wrong JSON type is a missing key.
//
// A change to stored settings is one config-database transaction (the record read, changed and
// written back; a copy's record and action parts for every target channel), so two pages saving
// the same channel at once both keep their change. The notices to the core daemon go out after
// the transaction: the daemon reads the same file when it reloads the channel.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "event_actions.h"
#include "ipc.h"
#include "kit.h"
#include "json_answer.h"
#include "json_encodings.h"
#include "json_read.h"
#include "motion_records.h"
#include "video.h"
#include "web_utils.h"

namespace {

// ---- the motion family's tables ---------------------------------------------------------------------

constexpr RecordField k_motion_fields[] = {
    FIELD_I32("chnid", MotionRecord, chnid),
    FIELD_I32("enable", MotionRecord, enable),
    FIELD_I32("sensitivity", MotionRecord, sensitivity),
    FIELD_TEXT("triChannels", MotionRecord, tri_channels),
    FIELD_I32("triAlarms", MotionRecord, tri_alarms),
    FIELD_TEXT("motionTable", MotionRecord, motion_table),
    FIELD_I32("interval", MotionRecord, interval),
    FIELD_I32("enableMS", MotionRecord, enable_ms),
    FIELD_I32("email_enable", MotionRecord, email_enable),
    FIELD_I32("email_interval", MotionRecord, email_interval),
    FIELD_I32("ptz_interval", MotionRecord, ptz_interval),
    FIELD_I32("alarmout_interval", MotionRecord, alarmout_interval),
    FIELD_I32("white_interval", MotionRecord, white_interval),
    FIELD_I32("email_pic_enable", MotionRecord, email_pic_enable),
    FIELD_TEXT("tri_channels_pic", MotionRecord, tri_channels_pic),
    FIELD_I32("audioId", MotionRecord, audio_id),
    FIELD_I32("http_notification_interval", MotionRecord, http_notification_interval),
};
constexpr ActionRecordMap k_motion_map{sizeof(MotionRecord), k_motion_fields, offsetof(MotionRecord, tri_channel_mask),
                                       action_text_pair(offsetof(MotionRecord, tri_chn_alarms), 65)};
static_assert(action_map_is_valid(k_motion_map));

constexpr EventActionStore k_motion_store{
    {{SCHEDULE_KIND_MOTION_EFFECTIVE, ""},
     {SCHEDULE_KIND_MOTION_AUDIBLE, ""},
     {SCHEDULE_KIND_MOTION_EMAIL, ""},
     {SCHEDULE_KIND_MOTION_PTZ, ""},
     {SCHEDULE_KIND_WHITELED_EFFECTIVE, MOTION_WHITELED_SCHEDULE_TABLE},
     {SCHEDULE_KIND_HTTP_NOTIFICATION, MOTION_HTTP_SCHEDULE_TABLE}},
    MOTION_WHITELED_PARAMS_TABLE,
    MOTION_HTTP_PARAMS_TABLE,
    PTZ_EVENT_MOTION,
};

// Record keys of the dialog of /6112; /6117 takes all but the last, the HTTP-notification interval.
constexpr const char *k_motion_dialog_keys[] = {
    "triChnAlarms", "enable", "triAlarms", "interval", "audioId", "email_interval", "email_pic_enable",
    "tri_channels_pic", "ptz_interval", "alarmout_interval", "white_interval", "triChannels",
    "http_notification_interval",
};
constexpr std::span<const char *const> k_motion_action_keys{k_motion_dialog_keys, std::size(k_motion_dialog_keys) - 1};

const EventActionFamily k_motion_dialog_family{k_motion_store, &k_motion_map, k_motion_dialog_keys, PART_ALL};
const EventActionFamily k_motion_action_family{
    k_motion_store, &k_motion_map, k_motion_action_keys,
    PART_EFFECTIVE | PART_AUDIBLE | PART_EMAIL | PART_PTZ_SCHEDULE | PART_WHITE_SCHEDULE | PART_WHITE_PARAMS};

// The answer of /6010, in answer order.
constexpr ActionAnswerRow k_motion_answer[] = {
    {"chnid", ActionAnswer::Channel},
    answer_field("enable"),
    answer_field("sensitivity"),
    answer_field("triChannels"),
    answer_field("triAlarms"),
    answer_field("interval"),
    answer_field("enableMS"),
    answer_field("motionTable"),
    answer_field("email_enable"),
    answer_field("email_interval"),
    answer_field("email_pic_enable"),
    answer_field("tri_channels_pic"),
    answer_field("ptz_interval"),
    answer_field("alarmout_interval"),
    answer_field("http_notification_interval"),
    answer_schedule("effective", SLOT_EFFECTIVE),
    answer_schedule("audible", SLOT_AUDIBLE),
    answer_schedule("email", SLOT_EMAIL),
    answer_schedule("ptz", SLOT_PTZ),
    answer_field("triChnAlarms"),
    answer_schedule("white", SLOT_WHITE),
    {"whiteInfo", ActionAnswer::WhiteInfo},
    answer_field("white_interval"),
    answer_schedule("httpSche", SLOT_HTTP),
    {"httpParams", ActionAnswer::HttpParams},
    answer_field("audioId"),
    {"audioIdMask", ActionAnswer::AudioIdMask},
    {"ptzParams", ActionAnswer::PtzParams},
};

// Record keys of /6113 and /6114 (besides camId).
constexpr const char *k_motion_schedule_info_keys[] = {"sensitivity", "enableMS", "enable", "triAlarms", "interval"};
constexpr const char *k_motion_trigger_info_keys[] = {"sensitivity", "triChannels", "triAlarms", "interval", "enableMS"};

// ---- helpers ------------------------------------------------------------------------------------------

// The channel of member `key` when it is an integer from 0 to 63; anything else (missing, of
// another JSON type, out of range) is refused alike.
bool channel_member(json_object *object, const char *key, int *channel)
{
    return json_member_int(object, key, channel, 0, EVENT_CHANNELS - 1);
}

MotionRecord read_motion_of(int channel)
{
    MotionRecord record{};
    read_motion(VKDB_MAIN, &record, channel);
    record.chnid = channel;
    return record;
}

// Read-change-write of one channel's motion record in one transaction; the record as stored.
template <typename Change> MotionRecord update_motion(int channel, Change &&change)
{
    MotionRecord stored{};
    vkdb_update<MotionRecord>(VKDB_MAIN, k_kind_motion, channel, [&](MotionRecord &record) {
        record.chnid = channel;
        change(record);
        stored = record;
        return true;
    });
    return stored;
}

void notify_motion_changed(int channel) { kit_notice(REQ_MOTION_CHANGED, static_cast<int32_t>(channel)); }

// The operation log record of a motion change: one channel (numbered from 1), or a copy's mask.
constexpr OplogEntry k_motion_log{.sub_type = LOG_SUB_SETTINGS, .parameter = LOG_PARAM_EVENT_SETTINGS};

void send_motion_log(int channel)
{
    OplogEntry entry = k_motion_log;
    entry.channel = channel + 1;
    kit_log(entry);
}

CameraMotionSwitch motion_switch(int channel, int enable_ms)
{
    CameraMotionSwitch payload{};
    payload.channel = channel;
    payload.enable = enable_ms == 1 ? 1 : 0;
    return payload;
}

// The week schedule that arms the camera's detection all week.
CameraMotionSchedule whole_week_camera_schedule(int channel)
{
    CameraMotionSchedule payload{};
    payload.channel = channel;
    for (int d = 0; d < 7; ++d) {
        payload.days[d].day = d;
        payload.days[d].enable = 1;
        for (CameraMotionPeriod &period : payload.days[d].periods)
            period = {0, 0, 24, 0};
    }
    return payload;
}

// The camera-side motion switch of one channel, with the whole-week schedule when it is on.
void send_camera_motion_switch(int channel, int enable_ms)
{
    const CameraMotionSwitch payload = motion_switch(channel, enable_ms);
    kit_notice(REQ_CAMERA_MOTION_SWITCH, payload);
    if (enable_ms == 1)
        kit_notice(REQ_CAMERA_MOTION_SCHEDULE, whole_week_camera_schedule(channel));
}

// The schedule of member "schedule" stored by `write`; a missing or malformed member stores
// nothing.
void store_schedule_member(json_object *request, int channel,
                           int (*write)(const char *, const ScheduleRecord *, int))
{
    auto schedule = std::make_unique<ScheduleRecord>();
    if (get_schedule_by_json(request, "schedule", schedule.get()) == 0)
        write(VKDB_MAIN, schedule.get(), channel);
}

// Schedule reads: the channel number as text (atoi rule, not range-checked).
int answer_schedule_of(const char *request, int (*read)(const char *, ScheduleRecord *, int))
{
    if (request == nullptr || request[0] == '\0')
        return 0;
    auto schedule = std::make_unique<ScheduleRecord>();
    std::memset(schedule.get(), 0, sizeof *schedule);
    read(VKDB_MAIN, schedule.get(), request_atoi(request));
    JsonPtr answer(get_schedule_json_object(schedule.get()));
    kit_answer_json(answer.get());
    return 0;
}

// Schedule writes {"camId", "schedule"} (the row refuses a channel outside 0 to 63).
int set_schedule_of(const char *request, int (*write)(const char *, const ScheduleRecord *, int))
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("camId");
    store_schedule_member(body.get(), channel, write);
    notify_motion_changed(channel);
    kit_answer_ok();
    return 0;
}

// /6113 and /6114 select the record by camId among the stored records; a channel beyond them
// is refused without an answer.
bool read_stored_motion_request(const char *request, JsonRequest &body, int *channel)
{
    if (!kit_read_json(request, body))
        return false;
    auto records = std::make_unique<MotionRecord[]>(EVENT_CHANNELS);
    int count = 0;
    read_motions(VKDB_MAIN, records.get(), &count);
    *channel = body.int_of("camId");
    return *channel < count;
}

} // namespace

// ---- the dialog of /6112 ----------------------------------------------------------------------------------

// Stores an event-action set for the dialog's "chnid": schedules, white-LED and HTTP-notification
// parameters and PTZ list when present, the record when one of its keys was present; tells the
// core daemon about the channel in every case. Nothing at all for a missing dialog or channel.
int save_motion_dialog_data(json_object *dialog)
{
    int channel = -1;
    if (!json_object_is_type(dialog, json_type_object) || !channel_member(dialog, "chnid", &channel))
        return -1;
    store_event_actions(k_motion_dialog_family, k_kind_motion, channel, dialog);
    notify_motion_changed(channel);
    return 0;
}

// ---- handlers -------------------------------------------------------------------------------------------

int on_get_motion_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chnid");
    const MotionRecord record = read_motion_of(channel);
    JsonPtr answer(json_object_new_object());
    add_event_action_answer(answer.get(), k_motion_answer, {channel, &record, &k_motion_map, &k_motion_store, nullptr});
    kit_answer_json(answer.get());
    return 0;
}

int on_get_motion_audible_schedule(const char *request) { return answer_schedule_of(request, read_motion_audible_schedule); }
int on_get_motion_email_schedule(const char *request) { return answer_schedule_of(request, read_motion_email_schedule); }
int on_get_motion_effective_schedule(const char *request) { return answer_schedule_of(request, read_motion_effective_schedule); }
int on_get_motion_ptz_schedule(const char *request) { return answer_schedule_of(request, read_motion_ptz_schedule); }

int on_set_motion_effective_schedule(const char *request) { return set_schedule_of(request, write_motion_effective_schedule); }
int on_set_motion_ptz_schedule(const char *request) { return set_schedule_of(request, write_motion_ptz_schedule); }

// Every member is required and range-checked by the row.
int on_set_motion_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;

    // The record is built from the request alone: every field it does not carry is zero.
    MotionRecord record{};
    const int channel = record.chnid = body.int_of("camId");
    record.enable = body.int_of("enable");
    record.sensitivity = body.int_of("sensitivity");
    record.tri_alarms = body.int_of("triAlarms");
    record.interval = body.int_of("interval");
    record.enable_ms = body.int_of("enableMS");
    copy_text(record.motion_table, body.text("motionTable"));
    copy_text(record.tri_channels, body.text("triChannels"));
    record.tri_channel_mask = get_trigger_channel_mask(record.tri_channels);
    write_motion(VKDB_MAIN, &record);
    notify_motion_changed(channel);

    CameraMotionMap map{};
    copy_text(map.map, body.text("motionTable"));
    map.sensitivity = record.sensitivity;
    map.channel = channel;
    kit_notice(REQ_CAMERA_MOTION_MAP_SET, map);
    send_camera_motion_switch(channel, record.enable_ms);
    send_motion_log(channel);
    kit_answer_ok();
    return 0;
}

int on_set_motion_schedule(const char *request) { return set_schedule_of(request, write_motion_schedule); }

int on_get_motion_map(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    kit_exchange(static_cast<int32_t>(body.int_of("id")));
    return 0;
}

// The first record of 8206 (a shorter answer reads as zeros).
bool on_get_motion_map_cb(const DaemonAnswer &answer)
{
    CameraMotionMap map;
    std::memcpy(&map, answer.payload, sizeof map);
    JsonPtr result(json_object_new_object());
    json_object *o = result.get();
    json_object_object_add(o, "map", json_object_new_string(std::string(field_text(map.map)).c_str()));
    json_object_object_add(o, "sensitivity", json_object_new_int(map.sensitivity));
    json_object_object_add(o, "result", json_object_new_int(map.result));
    json_object_object_add(o, "enable", json_object_new_int(map.enable));
    json_object_object_add(o, "modelType", json_object_new_int(map.model_type));
    json_object_object_add(o, "fishdisplay", json_object_new_int(map.fishdisplay));
    json_object_object_add(o, "fishtransfer", json_object_new_int(map.fishtransfer));
    json_object_object_add(o, "fishinstall", json_object_new_int(map.fishinstall));
    kit_answer_json(o);
    return true;
}

int on_set_motion_copy_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chnid");
    json_object *o = body.get();
    save_motion_dialog_data(body.object_member("dialog"));
    const uint64_t mask = get_copy_flag_by_json(o, "copyChn", "copyCnt");

    // The source's record carries the request's sensitivity and camera switch to the copies; the
    // source's own record is left as stored. The record and every action part go to the channels
    // of the mask in one transaction.
    MotionRecord record{};
    auto take_source = [&] {
        record = read_motion_of(channel);
        record.sensitivity = body.int_or("sensitivity", record.sensitivity);
        record.enable_ms = body.int_or("enableMS", record.enable_ms);
    };
    if (mask != 0) {
        vkdb_atomic(VKDB_MAIN, [&] {
            take_source();
            copy_motions(VKDB_MAIN, &record, mask);
            copy_event_action_parts(k_motion_store, channel, mask, PART_ALL);
            return true;
        });
    } else {
        take_source();
    }
    const std::string_view motion_table =
        body.has("motionTable") ? body.text("motionTable") : field_text(record.motion_table);

    CameraMotionMapCopy map_copy{};
    copy_text(map_copy.motion_table, motion_table);
    map_copy.sensitivity = record.sensitivity;
    map_copy.source_channel = channel;
    map_copy.enable_ms = record.enable_ms;
    map_copy.target_count = copy_mask_channels(mask, map_copy.targets);
    CameraMotionSwitch camera_switch = motion_switch(channel, record.enable_ms);
    camera_switch.target_count = copy_mask_channels(mask, camera_switch.targets);
    CameraMotionSchedule camera_schedule = whole_week_camera_schedule(0);
    camera_schedule.target_count = copy_mask_channels(mask, camera_schedule.targets);

    kit_batch_log(k_motion_log, mask);
    kit_notice(REQ_CAMERA_MOTION_MAP_COPY, map_copy);
    kit_notice(REQ_MOTION_COPIED, mask);
    kit_notice(REQ_CAMERA_MOTION_SWITCH, camera_switch);
    if (record.enable_ms == 1)
        kit_notice(REQ_CAMERA_MOTION_SCHEDULE_COPY, camera_schedule);
    kit_answer_ok();
    return 0;
}

int on_set_motion_schedule_info(const char *request)
{
    JsonRequest body;
    int channel = -1;
    if (!read_stored_motion_request(request, body, &channel))
        return 0;
    json_object *object = body.get();
    const MotionRecord record = update_motion(channel, [&](MotionRecord &r) {
        update_event_action_fields(&r, k_motion_map, object, k_motion_schedule_info_keys);
    });
    notify_motion_changed(channel);
    store_schedule_member(object, channel, write_motion_schedule);
    notify_motion_changed(channel);
    send_camera_motion_switch(channel, record.enable_ms);
    kit_answer_ok();
    return 0;
}

int on_set_motion_trigger_info(const char *request)
{
    JsonRequest body;
    int channel = -1;
    if (!read_stored_motion_request(request, body, &channel))
        return 0;
    update_motion(channel, [&](MotionRecord &r) {
        update_event_action_fields(&r, k_motion_map, body.get(), k_motion_trigger_info_keys);
    });
    notify_motion_changed(channel);
    send_motion_log(channel);
    kit_answer_ok();
    return 0;
}

int on_set_motion_event_actions(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chnid");
    store_event_actions(k_motion_action_family, k_kind_motion, channel, body.get());
    notify_motion_changed(channel);
    kit_answer_ok();
    return 0;
}

int on_set_motion_email_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("camId");
    // The record and the e-mail schedule in one transaction.
    vkdb_atomic(VKDB_MAIN, [&] {
        update_motion(channel, [&](MotionRecord &r) {
            r.email_enable = body.int_or("enable", r.email_enable);
            r.email_interval = body.int_or("interval", r.email_interval);
        });
        store_schedule_member(body.get(), channel, write_motion_email_schedule);
        return true;
    });
    notify_motion_changed(channel);
    kit_answer_ok();
    return 0;
}

int on_set_motion_trigger_type(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("camId");
    const int type = body.int_or("type", 0);
    update_motion(channel, [&](MotionRecord &r) {
        if (type == 1 && body.has("triChannels")) {
            // Only the trigger mask follows the text; the stored string stays as it was.
            char cut[sizeof r.tri_channels] = {};
            copy_text(cut, body.text("triChannels"));
            r.tri_channel_mask = get_trigger_channel_mask(cut);
        } else if (type == 2) {
            r.tri_alarms = body.int_or("triAlarms", r.tri_alarms);
        }
    });
    notify_motion_changed(channel);
    send_motion_log(channel);
    kit_answer_ok();
    return 0;
}
