// The event families beside motion: video loss on a channel, the per-action schedule requests of
// the recorder's 16 alarm inputs, and the cameras' own I/O and audio (volume) alarms.
//
// Video loss is a family of the event-action set (common/event_actions.h), described by the
// tables below as motion describes its own; it has no effective schedule and no trigger channels.
// The list requests set one action of many channels (or inputs) at once: the "cnt" first numbers
// of "chnid" that name a channel (0 to 63) or an input (0 to 15) are listed, the others skipped;
// schedules go to every listed number, records are written for the numbers whose values the
// request changes (or for all listed, where a request sets rather than compares), and the core
// daemon is told the mask (1414 video loss, 1415 alarm inputs). A list's records, schedules and
// PTZ lists are written in one config-database transaction; the notices go out after it.
//
// The camera alarms live in the camera: reads wait for the core daemon (3213, 3215), writes keep
// the database's copy and tell the camera (3214, 3216) without waiting.
//
// Codes (request table in video.cpp): video loss /6014 /6015 /6016 /6017 /6094 /6095 /6121 /6122
// /6123 /6124 /6165 /6166; alarm inputs /6125 /6126 /6127 /6128 /6129 /6167 /6168 /6169 /6170;
// camera alarms /6090 /6091 /6092 /6093.
#include <cstring>
#include <memory>
#include <vector>

#include "event_actions.h"
#include "event_families_records.h"
#include "json_encodings.h"
#include "json_read.h"
#include "kit.h"
#include "video.h"

namespace {

// ---- the video-loss family's tables -----------------------------------------------------------------

constexpr RecordField k_video_loss_fields[] = {
    FIELD_I32("chnid", VideoLossRecord, chnid),
    FIELD_I32("enable", VideoLossRecord, enable),
    FIELD_I32("triAlarms", VideoLossRecord, tri_alarms),
    FIELD_I32("interval", VideoLossRecord, interval),
    FIELD_I32("email_interval", VideoLossRecord, email_interval),
    FIELD_I32("ptz_interval", VideoLossRecord, ptz_interval),
    FIELD_I32("alarmout_interval", VideoLossRecord, alarmout_interval),
    FIELD_I32("white_interval", VideoLossRecord, white_interval),
    FIELD_I32("audioId", VideoLossRecord, audio_id),
    FIELD_I32("http_notification_interval", VideoLossRecord, http_notification_interval),
};
constexpr ActionRecordMap k_video_loss_map{sizeof(VideoLossRecord), k_video_loss_fields, ACTION_NO_FIELD,
                                           action_text_pair(offsetof(VideoLossRecord, tri_chn_alarms), 65)};
static_assert(action_map_is_valid(k_video_loss_map));

constexpr EventActionStore k_video_loss_store{
    {{nullptr, ""},
     {SCHEDULE_KIND_VIDEOLOSS_AUDIBLE, ""},
     {SCHEDULE_KIND_VIDEOLOSS_EMAIL, ""},
     {SCHEDULE_KIND_VIDEOLOSS_PTZ, ""},
     {SCHEDULE_KIND_WHITELED_EFFECTIVE, VIDEOLOSS_WHITELED_SCHEDULE_TABLE},
     {SCHEDULE_KIND_HTTP_NOTIFICATION, VIDEOLOSS_HTTP_SCHEDULE_TABLE}},
    VIDEOLOSS_WHITELED_PARAMS_TABLE,
    VIDEOLOSS_HTTP_PARAMS_TABLE,
    PTZ_EVENT_VIDEO_LOSS,
};

// Record keys of the dialog of /6095.
constexpr const char *k_video_loss_dialog_keys[] = {
    "triChnAlarms", "enable", "triAlarms", "interval", "audioId", "email_interval",
    "ptz_interval", "alarmout_interval", "white_interval", "http_notification_interval",
};

// The answer of /6094, in answer order.
constexpr ActionAnswerRow k_video_loss_answer[] = {
    {"chnid", ActionAnswer::Channel},
    answer_field("enable"),
    answer_field("triAlarms"),
    answer_field("interval"),
    answer_field("email_interval"),
    answer_field("ptz_interval"),
    answer_field("alarmout_interval"),
    answer_field("white_interval"),
    answer_field("http_notification_interval"),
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
// The answer of /6014.
constexpr ActionAnswerRow k_video_loss_short_answer[] = {
    {"camId", ActionAnswer::Channel},
    answer_field("enable"),
    answer_field("triAlarms"),
    answer_field("interval"),
};

// /6016 replaces these (its "enable" is checked by the row, not stored).
constexpr const char *k_video_loss_short_keys[] = {"triAlarms", "interval"};

// ---- list requests ----------------------------------------------------------------------------------

// Video-loss channels or alarm inputs: their records, how many there are, the notice of a list.
struct ListedRecords {
    const VkdbKind &kind;
    int count;
    int notice;
    int ptz_event_type;
};
constexpr ListedRecords k_video_loss_list{k_kind_video_loss, EVENT_CHANNELS, REQ_VIDEO_LOSS_LIST_CHANGED,
                                          PTZ_EVENT_VIDEO_LOSS};
constexpr ListedRecords k_alarm_in_list{k_kind_alarm_in, RECORDER_ALARM_INPUTS, REQ_ALARM_IN_LIST_CHANGED, PTZ_EVENT_ALARM_IN};

// The numbers among the first "cnt" entries of "chnid" that name one of the list's records.
uint64_t listed_mask(const ListedRecords &list, json_object *request)
{
    const uint64_t mask = get_copy_flag_by_json(request, "chnid", "cnt");
    return list.count < EVENT_CHANNELS ? mask & ((uint64_t{1} << list.count) - 1) : mask;
}

int32_t int_at(const char *record, uint32_t offset)
{
    int32_t value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}
void set_int_at(char *record, uint32_t offset, int32_t value) { std::memcpy(record + offset, &value, sizeof value); }

// The request's "schedule" when well formed, else null.
std::unique_ptr<ScheduleRecord> schedule_member(json_object *request)
{
    auto schedule = std::make_unique<ScheduleRecord>();
    if (get_schedule_by_json(request, "schedule", schedule.get()) != 0)
        return nullptr;
    return schedule;
}

// In one transaction: every record of the list is read, `change` (record bytes) -> "changed" runs
// on each listed one, the changed records are written back, and `schedule` (when given) is copied
// to the listed numbers under `schedule_kind`. Returns the changed mask.
template <typename Change>
uint64_t change_listed(const ListedRecords &list, uint64_t listed, const char *schedule_kind,
                       const ScheduleRecord *schedule, Change &&change)
{
    uint64_t changed = 0;
    vkdb_atomic(VKDB_MAIN, [&] {
        changed = 0;
        std::vector<char> records(static_cast<size_t>(list.count) * list.kind.size);
        read_records_by_id(VKDB_MAIN, list.kind, records.data(), list.count);
        for (int n = 0; n < list.count; ++n)
            if ((listed & (uint64_t{1} << n)) && change(records.data() + static_cast<size_t>(n) * list.kind.size))
                changed |= uint64_t{1} << n;
        if (schedule != nullptr)
            copy_event_schedules(VKDB_MAIN, schedule_kind, schedule, listed);
        write_records_by_mask(VKDB_MAIN, list.kind, records.data(), list.count, changed);
        return true;
    });
    return changed;
}

// A pair of int32 fields the request's "enable" and "interval" set.
struct FieldPair {
    uint32_t enable;
    uint32_t interval;
};

// /6121, /6122, /6125: listed numbers whose pair differs from the request's take it; the schedule
// goes to every listed number.
int set_listed_pair(const char *request, const ListedRecords &list, FieldPair fields, const char *schedule_kind)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const uint64_t listed = listed_mask(list, body.get());
    const int32_t enable = body.int_of("enable");
    const int32_t interval = body.int_of("interval");
    const auto schedule = schedule_member(body.get());
    change_listed(list, listed, schedule_kind, schedule.get(), [&](char *record) {
        if (int_at(record, fields.enable) == enable && int_at(record, fields.interval) == interval)
            return false;
        set_int_at(record, fields.enable, enable);
        set_int_at(record, fields.interval, interval);
        return true;
    });
    kit_notice(list.notice, listed);
    kit_answer_ok();
    return 0;
}

// /6165, /6167: camId's PTZ action list goes to every other listed number, each entry carrying
// that number as its event channel; the schedule to every listed number.
int set_listed_ptz(const char *request, const ListedRecords &list, const char *schedule_kind)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int source = body.int_of("camId");
    const uint64_t listed = get_copy_flag_by_json(body.get(), "chnid", "cnt");
    const auto schedule = schedule_member(body.get());
    vkdb_atomic(VKDB_MAIN, [&] {
        PtzActionList actions{};
        read_ptz_params(VKDB_MAIN, &actions, list.ptz_event_type, source, nullptr);
        copy_ptz_params_all(VKDB_MAIN, &actions, list.ptz_event_type, listed & ~(uint64_t{1} << source));
        if (schedule != nullptr)
            copy_event_schedules(VKDB_MAIN, schedule_kind, schedule.get(), listed);
        return true;
    });
    kit_notice(list.notice, listed);
    kit_answer_ok();
    return 0;
}

// ---- schedules of one channel or input ----------------------------------------------------------------

enum class NumberCheck { None, Channel };

// Schedule reads: the number as text (atoi rule); no text, or a number the code checks and finds
// outside 0 to 63, gets no answer.
int answer_stored_schedule(const char *request, const char *kind, NumberCheck check)
{
    if (request == nullptr || request[0] == '\0')
        return 0;
    const int number = request_atoi(request);
    if (check == NumberCheck::Channel && !event_channel_valid(number))
        return 0;
    auto schedule = std::make_unique<ScheduleRecord>();
    std::memset(schedule.get(), 0, sizeof *schedule);
    read_event_schedule(VKDB_MAIN, kind, number, schedule.get());
    JsonPtr answer(get_schedule_json_object(schedule.get()));
    kit_answer_json(answer.get());
    return 0;
}

// The channel of a Number request (0 to 63), or -1: no text or another number.
int channel_of_text(const char *request)
{
    if (request == nullptr || request[0] == '\0')
        return -1;
    const int channel = request_atoi(request);
    return event_channel_valid(channel) ? channel : -1;
}

void send_event_log(int parameter, int channel)
{
    kit_log({.sub_type = LOG_SUB_SETTINGS, .parameter = parameter, .channel = channel + 1});
}
void send_batch_log(uint64_t mask)
{
    kit_batch_log({.sub_type = LOG_SUB_SETTINGS, .parameter = LOG_PARAM_EVENT_SETTINGS}, mask);
}

VideoLossRecord read_video_loss_of(int channel)
{
    VideoLossRecord record{};
    record.chnid = channel;
    read_video_lost(VKDB_MAIN, &record, channel);
    record.chnid = channel;
    return record;
}

void answer_video_loss(int channel, std::span<const ActionAnswerRow> rows)
{
    const VideoLossRecord record = read_video_loss_of(channel);
    JsonPtr answer(json_object_new_object());
    add_event_action_answer(answer.get(), rows, {channel, &record, &k_video_loss_map, &k_video_loss_store, nullptr});
    kit_answer_json(answer.get());
}

// ---- camera alarms ------------------------------------------------------------------------------------

// The database's copy, as a set request gives it.
constexpr RecordField k_camera_alarm_fields[] = {
    FIELD_I32("camId", CameraAlarmRecord, cam_id),
    FIELD_I32("enable", CameraAlarmRecord, enable),
    FIELD_I32("triActions", CameraAlarmRecord, tri_actions),
    FIELD_TEXT("triChannels", CameraAlarmRecord, tri_channels),
};
// The set payloads, member by member.
constexpr RecordField k_camera_io_set_fields[] = {
    FIELD_I32("camId", CameraIoAlarmSet, cam_id),
    FIELD_I32("enable", CameraIoAlarmSet, enable),
    FIELD_I32("type", CameraIoAlarmSet, type),
};
constexpr RecordField k_camera_audio_set_fields[] = {
    FIELD_I32("camId", CameraAudioAlarmSet, cam_id),
    FIELD_I32("enable", CameraAudioAlarmSet, enable),
    FIELD_I32("type", CameraAudioAlarmSet, type),
    FIELD_I32("volume", CameraAudioAlarmSet, volume),
    FIELD_I32("duration", CameraAudioAlarmSet, duration),
    FIELD_I32("onEvent", CameraAudioAlarmSet, on_event),
    FIELD_I32("offEvent", CameraAudioAlarmSet, off_event),
    FIELD_I32("ongoingEvent", CameraAudioAlarmSet, ongoing_event),
};
// The answers of the camera's records, in answer order.
constexpr RecordField k_camera_io_state_fields[] = {
    FIELD_I32("camId", CameraIoAlarmState, cam_id),
    FIELD_I32("enable", CameraIoAlarmState, enable),
    FIELD_I32("type", CameraIoAlarmState, type),
    FIELD_I32("triActions", CameraIoAlarmState, tri_actions),
    FIELD_TEXT("triChannels", CameraIoAlarmState, tri_channels),
};
constexpr RecordField k_camera_audio_state_fields[] = {
    FIELD_I32("camId", CameraAudioAlarmState, cam_id),
    FIELD_I32("enable", CameraAudioAlarmState, enable),
    FIELD_I32("type", CameraAudioAlarmState, type),
    FIELD_I32("volume", CameraAudioAlarmState, volume),
    FIELD_I32("duration", CameraAudioAlarmState, duration),
    FIELD_I32("onEvent", CameraAudioAlarmState, on_event),
    FIELD_I32("offEvent", CameraAudioAlarmState, off_event),
    FIELD_I32("ongoingEvent", CameraAudioAlarmState, ongoing_event),
    FIELD_I32("triActions", CameraAudioAlarmState, tri_actions),
    FIELD_TEXT("triChannels", CameraAudioAlarmState, tri_channels),
};

struct CameraAlarmFamily {
    const VkdbKind &kind;
    int set_request;
    std::span<const RecordField> set_fields;
    uint32_t set_size;
    int log_parameter;
};
constexpr CameraAlarmFamily k_camera_io{k_kind_cameraio, REQ_CAMERA_IO_ALARM_SET, k_camera_io_set_fields,
                                        sizeof(CameraIoAlarmSet), LOG_PARAM_CAMERA_IO_ALARM};
constexpr CameraAlarmFamily k_camera_audio{k_kind_volumedetect, REQ_CAMERA_AUDIO_ALARM_SET, k_camera_audio_set_fields,
                                           sizeof(CameraAudioAlarmSet), LOG_PARAM_CAMERA_AUDIO_ALARM};

// Every member is required and range-checked by the row.
int set_camera_alarm(const char *request, const CameraAlarmFamily &family)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    CameraAlarmRecord record{};
    record_from_json(k_camera_alarm_fields, body.get(), &record);
    record.tri_channel_mask = get_trigger_channel_mask(record.tri_channels);
    vkdb_write(VKDB_MAIN, family.kind, &record);

    CameraAudioAlarmSet payload{}; // the larger of the two payloads
    static_assert(sizeof(CameraAudioAlarmSet) >= sizeof(CameraIoAlarmSet));
    record_from_json(family.set_fields, body.get(), &payload);
    cgi_send_notice(family.set_request, &payload, static_cast<int>(family.set_size));
    send_event_log(family.log_parameter, record.cam_id);
    kit_answer_ok();
    return 0;
}

int get_camera_alarm(const char *request)
{
    const int channel = channel_of_text(request);
    if (channel >= 0)
        kit_exchange(static_cast<int32_t>(channel));
    return 0;
}

bool answer_camera_alarm(const DaemonAnswer &answer, std::span<const RecordField> fields)
{
    JsonPtr result(json_object_new_object());
    record_to_json(fields, answer.payload, result.get());
    kit_answer_json(result.get());
    return true;
}

} // namespace

// ---- video loss ---------------------------------------------------------------------------------------

int on_get_video_loss_info(const char *request)
{
    const int channel = channel_of_text(request);
    if (channel >= 0)
        answer_video_loss(channel, k_video_loss_short_answer);
    return 0;
}

int on_get_video_loss_audible_schedule(const char *request)
{
    return answer_stored_schedule(request, SCHEDULE_KIND_VIDEOLOSS_AUDIBLE, NumberCheck::Channel);
}
int on_get_video_loss_email_schedule(const char *request)
{
    return answer_stored_schedule(request, SCHEDULE_KIND_VIDEOLOSS_EMAIL, NumberCheck::None);
}
int on_get_video_loss_ptz_schedule(const char *request)
{
    return answer_stored_schedule(request, SCHEDULE_KIND_VIDEOLOSS_PTZ, NumberCheck::None);
}

int on_set_video_loss_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("camId");
    kit_update_record<VideoLossRecord>(k_kind_video_loss, channel, [&](VideoLossRecord &record) {
        update_event_action_fields(&record, k_video_loss_map, body.get(), k_video_loss_short_keys);
        return true;
    });
    kit_notice(REQ_VIDEO_LOSS_CHANGED, static_cast<int32_t>(channel));
    send_event_log(LOG_PARAM_VIDEO_LOSS, channel);
    kit_answer_ok();
    return 0;
}

int on_set_video_loss_schedule(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("camId");
    const auto schedule = schedule_member(body.get());
    vkdb_atomic(VKDB_MAIN, [&] {
        if (schedule != nullptr)
            write_video_loss_schedule(VKDB_MAIN, schedule.get(), channel);
        kit_update_record<VideoLossRecord>(k_kind_video_loss, channel, [&](VideoLossRecord &record) {
            record.enable = body.int_or("enable", record.enable);
            return true;
        });
        return true;
    });
    kit_notice(REQ_VIDEO_LOSS_CHANGED, static_cast<int32_t>(channel));
    kit_answer_ok();
    return 0;
}

int on_get_video_loss_actions(const char *request)
{
    JsonRequest body;
    if (kit_read_json(request, body))
        answer_video_loss(body.int_of("chnid"), k_video_loss_answer);
    return 0;
}

int on_set_video_loss_copy_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chnid");
    const uint64_t own_bit = uint64_t{1} << channel;

    // The dialog: anything stored or present marks the record (both switches on, as 2) and stores it.
    if (json_object *dialog = body.object_member("dialog")) {
        vkdb_atomic(VKDB_MAIN, [&] {
            VideoLossRecord record = read_video_loss_of(channel);
            const unsigned parts = save_event_action_parts(k_video_loss_store, channel, dialog, PART_ALL);
            const int present = update_event_action_fields(&record, k_video_loss_map, dialog, k_video_loss_dialog_keys);
            if (parts == 0 && present == 0)
                return true;
            record.enable = 2;
            record.email_enable = 2;
            return write_video_lost(VKDB_MAIN, &record) == 0;
        });
    }

    // The copy: the record and every action part of the channel, to the other listed channels.
    const uint64_t copies = get_copy_flag_by_json(body.get(), "copyChn", "copyCnt") & ~own_bit;
    if (copies != 0) {
        vkdb_atomic(VKDB_MAIN, [&] {
            const VideoLossRecord record = read_video_loss_of(channel);
            copy_video_losts(VKDB_MAIN, &record, copies);
            copy_event_action_parts(k_video_loss_store, channel, copies, PART_ALL);
            return true;
        });
    }
    kit_notice(REQ_VIDEO_LOSS_LIST_CHANGED, copies | own_bit);
    kit_answer_ok();
    return 0;
}

int on_set_video_loss_audible_list(const char *request)
{
    return set_listed_pair(request, k_video_loss_list,
                           {offsetof(VideoLossRecord, enable), offsetof(VideoLossRecord, interval)},
                           SCHEDULE_KIND_VIDEOLOSS_AUDIBLE);
}

int on_set_video_loss_email_list(const char *request)
{
    return set_listed_pair(request, k_video_loss_list,
                           {offsetof(VideoLossRecord, email_enable), offsetof(VideoLossRecord, email_interval)},
                           SCHEDULE_KIND_VIDEOLOSS_EMAIL);
}

// The listed channels whose alarm outputs differ get the request's; the daemon hears of those, the
// log of every listed channel.
int on_set_video_loss_alarm_out_list(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const uint64_t listed = listed_mask(k_video_loss_list, body.get());
    const int32_t tri_alarms = body.int_of("triAlarms");
    uint64_t changed = 0;
    vkdb_atomic(VKDB_MAIN, [&] {
        auto records = std::make_unique<VideoLossRecord[]>(EVENT_CHANNELS);
        read_video_losts(VKDB_MAIN, records.get());
        changed = 0;
        for (int n = 0; n < EVENT_CHANNELS; ++n)
            if ((listed & (uint64_t{1} << n)) && records[n].tri_alarms != tri_alarms)
                changed |= uint64_t{1} << n;
        return copy_table_column_int(VKDB_MAIN, "video_loss", "tri_alarms", tri_alarms, changed) == 0;
    });
    kit_notice(REQ_VIDEO_LOSS_LIST_CHANGED, changed);
    send_batch_log(listed);
    kit_answer_ok();
    return 0;
}

int on_set_video_loss_ptz_list(const char *request)
{
    return set_listed_ptz(request, k_video_loss_list, SCHEDULE_KIND_VIDEOLOSS_PTZ);
}

// ---- alarm inputs -------------------------------------------------------------------------------------

int on_set_alarm_in_audible_list(const char *request)
{
    return set_listed_pair(request, k_alarm_in_list, {offsetof(AlarmInRecord, enable), offsetof(AlarmInRecord, interval)},
                           SCHEDULE_KIND_ALARMIN_AUDIBLE);
}

// Every listed input takes the e-mail switch, interval and snapshot channels.
int on_set_alarm_in_email_list(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const uint64_t listed = listed_mask(k_alarm_in_list, body.get());
    const auto schedule = schedule_member(body.get());
    change_listed(k_alarm_in_list, listed, SCHEDULE_KIND_ALARMIN_EMAIL, schedule.get(), [&](char *bytes) {
        AlarmInRecord record;
        std::memcpy(&record, bytes, sizeof record);
        record.email_enable = body.int_of("enable");
        record.email_interval = body.int_of("interval");
        if (body.has("triSnapshot")) {
            std::memset(record.tri_snapshot, 0, sizeof record.tri_snapshot);
            copy_text(record.tri_snapshot, body.text("triSnapshot"));
        }
        std::memcpy(bytes, &record, sizeof record);
        return true;
    });
    kit_notice(REQ_ALARM_IN_LIST_CHANGED, listed);
    kit_answer_ok();
    return 0;
}

// Type 0: the trigger mask of "triChannels" (the inputs' own texts stay); another type: "triAlarms".
// Every listed input also takes input camId's effective schedule.
int on_set_alarm_in_trigger_list(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const uint64_t listed = listed_mask(k_alarm_in_list, body.get());
    const bool trigger_channels = body.int_of("type") == 0;
    char cut[sizeof AlarmInRecord::tri_channels] = {};
    copy_text(cut, body.text("triChannels"));
    const uint32_t trigger_mask = get_trigger_channel_mask(cut);
    vkdb_atomic(VKDB_MAIN, [&] {
        auto schedule = std::make_unique<ScheduleRecord>();
        std::memset(schedule.get(), 0, sizeof *schedule);
        read_alarmin_effective_schedule(VKDB_MAIN, schedule.get(), body.int_of("camId"));
        change_listed(k_alarm_in_list, listed, SCHEDULE_KIND_ALARMIN_EFFECTIVE, schedule.get(), [&](char *record) {
            if (trigger_channels && body.has("triChannels"))
                set_int_at(record, offsetof(AlarmInRecord, tri_channel_mask), static_cast<int32_t>(trigger_mask));
            else if (!trigger_channels && body.has("triAlarms"))
                set_int_at(record, offsetof(AlarmInRecord, tri_alarms), body.int_of("triAlarms"));
            return true;
        });
        return true;
    });
    kit_notice(REQ_ALARM_IN_LIST_CHANGED, listed);
    send_batch_log(listed);
    kit_answer_ok();
    return 0;
}

int on_get_alarm_in_email_schedule(const char *request)
{
    return answer_stored_schedule(request, SCHEDULE_KIND_ALARMIN_EMAIL, NumberCheck::None);
}
int on_get_alarm_in_audible_schedule(const char *request)
{
    return answer_stored_schedule(request, SCHEDULE_KIND_ALARMIN_AUDIBLE, NumberCheck::Channel);
}
int on_get_alarm_in_ptz_schedule(const char *request)
{
    return answer_stored_schedule(request, SCHEDULE_KIND_ALARMIN_PTZ, NumberCheck::None);
}
int on_get_alarm_in_effective_schedule(const char *request)
{
    return answer_stored_schedule(request, SCHEDULE_KIND_ALARMIN_EFFECTIVE, NumberCheck::None);
}

int on_set_alarm_in_ptz_list(const char *request)
{
    return set_listed_ptz(request, k_alarm_in_list, SCHEDULE_KIND_ALARMIN_PTZ);
}

int on_set_alarm_in_effective_schedule(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int input = body.int_of("camId");
    if (const auto schedule = schedule_member(body.get()))
        write_alarmin_effective_schedule(VKDB_MAIN, schedule.get(), input);
    kit_notice(REQ_ALARM_IN_CHANGED, static_cast<int32_t>(input));
    kit_answer_ok();
    return 0;
}

// ---- camera alarms ------------------------------------------------------------------------------------

int on_get_camera_io_alarm(const char *request) { return get_camera_alarm(request); }
int on_get_camera_audio_alarm(const char *request) { return get_camera_alarm(request); }
bool on_get_camera_io_alarm_cb(const DaemonAnswer &answer) { return answer_camera_alarm(answer, k_camera_io_state_fields); }
bool on_get_camera_audio_alarm_cb(const DaemonAnswer &answer)
{
    return answer_camera_alarm(answer, k_camera_audio_state_fields);
}
int on_set_camera_io_alarm(const char *request) { return set_camera_alarm(request, k_camera_io); }
int on_set_camera_audio_alarm(const char *request) { return set_camera_alarm(request, k_camera_audio); }
