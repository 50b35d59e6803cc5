// Recording settings: the holiday list, each channel's recording plan (a week of eight day
// columns of 48 timed entries) and plan mode, the recording options of a list of channels with
// the camera-side recording switch, and two read-outs of the core daemon. Settings are stored
// first and announced afterwards without waiting (1401, 1407, 1411, 1413, 1310); "OK" means
// stored. Every read-change-write of rows is one transaction, so concurrent pages never lose a
// change and a failed check stores nothing.
#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "json_encodings.h"
#include "modules/video/event_families_records.h"
#include "recording.h"
#include "web_utils.h"

namespace {

constexpr uint64_t channel_bit(int channel) { return uint64_t{1} << channel; }

// The holidays as the page lists them: "enable" before "name".
constexpr auto k_holiday_answer = fields_in_order<HolidayRecord>(
    {"id", "enable", "name", "type", "startYear", "startMon", "startMDay", "startMWeek", "startWDay", "endYear",
     "endMon", "endMDay", "endMWeek", "endWDay"});
// The record row's part of the options answer, in its order.
constexpr auto k_options_answer_head = fields_in_order<RecordRow>(
    {"id", "prevRecordOn", "prevRecordDuration", "postRecordOn", "postRecordDuration", "audioEnable"});
// The options a request copies into each listed row.
constexpr auto k_options_fields = fields_in_order<RecordRow>(
    {"prevRecordOn", "prevRecordDuration", "postRecordOn", "postRecordDuration", "audioEnable", "recordExpDate"});

json_object *day_json(const ScheduleDay &day)
{
    json_object *object = json_object_new_object();
    json_put_int(object, "wholedayEnable", day.whole_day_enable);
    json_put_int(object, "wholedayActionType", day.whole_day_action_type);
    json_object *plans = json_object_new_array_ext(RECORD_PLAN_ENTRIES);
    for (const SchedulePeriod &period : day.periods) {
        json_object *plan = json_object_new_object();
        record_to_json(k_schedule_period_fields, &period, plan);
        json_object_array_add(plans, plan);
    }
    json_object_object_add(object, "plans", plans);
    return object;
}

// One day object of a request: {"wholedayEnable", "wholedayActionType", "plans": [[start, end,
// action type] ...]}. The whole-day action counts only with the whole-day switch on; a plan entry
// without its three values (texts, texts, integer) is skipped.
void day_from_json(json_object *object, ScheduleDay &day)
{
    int whole_day = 0;
    if (json_member_int(object, "wholedayEnable", &whole_day) && whole_day != 0) {
        day.whole_day_enable = whole_day;
        day.whole_day_action_type = json_member_int_or(object, "wholedayActionType", 0);
    }
    json_object *plans = json_member_array(object, "plans");
    const int count = std::min(json_array_count(plans), RECORD_PLAN_ENTRIES);
    for (int p = 0; p < count; ++p) {
        json_object *entry = json_element(plans, p);
        std::string_view start, end;
        int32_t action = 0;
        if (json_array_count(entry) < 3 || json_value_text(json_element(entry, 0), &start) != JsonMember::Valid ||
            json_value_text(json_element(entry, 1), &end) != JsonMember::Valid ||
            json_value_int(json_element(entry, 2), &action) != JsonMember::Valid)
            continue;
        SchedulePeriod &period = day.periods[p];
        copy_text(period.start_time, start);
        copy_text(period.end_time, end);
        period.action_type = action;
    }
}

// Answers {KEY: [the records' fields ...]}.
template <typename Record>
void answer_record_list(const char *key, std::span<const RecordField> fields, const Record *records, int count)
{
    json_object *list = json_object_new_array_ext(count);
    for (int i = 0; i < count; ++i) {
        json_object *item = json_object_new_object();
        record_to_json(fields, &records[i], item);
        json_object_array_add(list, item);
    }
    JsonPtr answer(json_object_new_object());
    json_object_object_add(answer.get(), key, list);
    kit_answer_json(answer.get());
}

void log_recording(int parameter, int channel)
{
    kit_log({.sub_type = LOG_SUB_RECORD_SETTINGS, .parameter = parameter, .channel = channel});
}

} // namespace

// ---- holidays --------------------------------------------------------------------------------------

int on_get_holiday_info(const char *)
{
    std::array<HolidayRecord, HOLIDAY_COUNT> holidays{};
    int count = 0;
    read_holidays(VKDB_MAIN, holidays.data(), &count);
    answer_record_list("holidays", k_holiday_answer, holidays.data(), count);
    return 0;
}

// The row checks "id" 0-31, "enable" 0-1 and "type" from 0; the record is built from the request
// alone (a member it leaves out is stored as 0 or an empty text).
int on_set_holiday_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    HolidayRecord holiday{};
    record_from_json(record_fields<HolidayRecord>(), body.get(), &holiday);
    write_holiday(VKDB_MAIN, &holiday);
    kit_notice(REQ_HOLIDAYS_CHANGED);
    log_recording(LOG_PARAM_HOLIDAY, holiday.id + 1);
    kit_answer_ok();
    return 0;
}

// ---- recording plans -------------------------------------------------------------------------------

int on_get_record_schedule(const char *request)
{
    int channel = 0;
    if (!kit_channel_text(request, &channel))
        return 0;
    RecordRow row{};
    read_record(VKDB_MAIN, &row, channel);
    auto stored = std::make_unique<RecordScheduleRow>();
    read_record_schedule(VKDB_MAIN, stored.get(), channel);
    json_object *days = json_object_new_array_ext(SCHEDULE_DAYS);
    for (const ScheduleDay &day : stored->schedule.days)
        json_object_array_add(days, json_prerendered(day_json(day)));
    JsonPtr answer(json_object_new_object());
    json_put_int(answer.get(), "id", row.id);
    json_object_object_add(answer.get(), "schedule", days);
    kit_answer_json(answer.get());
    return 0;
}

// One plan for every listed channel 0-63 (the first "cnt" elements of "chnid"), and their plan
// mode set to "recordplanmode" where it differs. A request whose "schedule" is no array stores no
// plan (it never clears the listed channels' plans); its modes are still set.
int on_set_record_schedule(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    auto plan = std::make_unique<RecordScheduleRow>();
    json_object *days = body.array("schedule");
    for (int d = 0; d < SCHEDULE_DAYS; ++d)
        if (json_object *day = json_element(days, d); json_object_is_type(day, json_type_object))
            day_from_json(day, plan->schedule.days[d]);
    int mode = 0;
    const bool sets_mode = body.get("recordplanmode", &mode);
    uint64_t listed = 0, mode_mask = 0;
    int last = -1;
    vkdb_atomic(VKDB_MAIN, [&] {
        listed = mode_mask = 0;
        RecordRow rows[RECORD_CHANNELS];
        read_records(VKDB_MAIN, rows);
        kit_for_each_listed(body.array("chnid"), body.int_of("cnt"), RECORD_CHANNELS, 0, RECORD_CHANNELS - 1, [&](int c) {
            listed |= channel_bit(c);
            last = c;
            if (sets_mode && rows[c].mode != mode)
                mode_mask |= channel_bit(c);
        });
        if (days != nullptr)
            copy_record_schedules(VKDB_MAIN, plan.get(), listed);
        copy_table_column_int(VKDB_MAIN, "record", "mode", mode, mode_mask);
        return true;
    });
    const uint64_t copy_mask = days != nullptr ? listed : 0;
    kit_notice(REQ_RECORD_MODES_CHANGED, mode_mask);
    kit_notice(REQ_RECORD_SCHEDULES_CHANGED, copy_mask);
    log_recording(LOG_PARAM_RECORD_PLAN, last >= 0 ? last + 1 : 1);
    kit_answer_ok();
    return 0;
}

int on_get_record_modes(const char *)
{
    std::array<RecordRow, RECORD_CHANNELS> rows{};
    int count = 0;
    vkdb_read_all(VKDB_MAIN, k_kind_record, rows.data(), RECORD_CHANNELS, &count);
    count = std::min(count, get_param_int(VKDB_MAIN, "max_cameras", 32));
    constexpr auto fields = fields_in_order<RecordRow>({"id", "mode"});
    answer_record_list("records", fields, rows.data(), count);
    return 0;
}

// Element i of "records" is channel i's mode (its own "id" is checked, 0-63, not used); every
// element must pass before any row is written, and all rows are written together.
int on_set_record_modes(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    json_object *list = body.array("records");
    const int count = std::min(json_array_count(list), RECORD_CHANNELS);
    const bool stored = list != nullptr && vkdb_atomic(VKDB_MAIN, [&] {
            RecordRow rows[RECORD_CHANNELS];
            read_records(VKDB_MAIN, rows);
            uint64_t written = 0;
            for (int i = 0; i < count; ++i) {
                json_object *element = json_element(list, i);
                int id = 0, mode = 0;
                if (!json_member_int(element, "id", &id, 0, RECORD_CHANNELS - 1) ||
                    !json_member_int(element, "mode", &mode, 0, 2))
                    return false;
                rows[i].id = i;
                rows[i].mode = mode;
                written |= channel_bit(i);
            }
            return write_records(VKDB_MAIN, rows, written) == 0;
        }) == 0;
    if (!stored) {
        kit_answer_text("ERROR");
        return 0;
    }
    log_recording(LOG_PARAM_RECORD_MODE, 0);
    kit_answer_ok();
    for (int i = 0; i < count; ++i)
        kit_notice(REQ_RECORD_MODE_CHANGED, int32_t{i});
    return 0;
}

// ---- recording options -----------------------------------------------------------------------------

int on_get_record_info(const char *request)
{
    int channel = 0;
    if (!kit_channel_text(request, &channel))
        return 0;
    RecordRow row{};
    read_record(VKDB_MAIN, &row, channel);
    CameraRecord camera{};
    read_camera(VKDB_MAIN, &camera, channel);
    JsonPtr answer(json_object_new_object());
    record_to_json(k_options_answer_head, &row, answer.get());
    json_put_int(answer.get(), "recordStreamType", camera.record_stream_type);
    json_put_int(answer.get(), "recordExpDate", row.record_exp_date);
    json_put_int(answer.get(), "cameraAnr", camera.camera_anr);
    json_put_int(answer.get(), "camEnable", camera.enable);
    json_put_int(answer.get(), "camProtocol", camera.cam_protocol);
    json_put_int(answer.get(), "poeChannel", camera.poe_channel);
    kit_answer_json(answer.get());
    return 0;
}

// The options go to every listed channel's row; the record stream type and the camera-side
// recording flag to its camera record, the flag switched on only for an enabled camera that is
// neither on a PoE port nor a plain RTSP source. Then the daemon is told which channels changed
// and which cameras switch, and its answer to the switch is the answer.
int on_set_record_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int cam_anr = body.int_of("camAnr");
    const int stream_type = body.int_of("recordStreamType");
    RecordChannelList changed{};
    CameraRecordSwitch switched{};
    switched.cam_anr = cam_anr;
    vkdb_atomic(VKDB_MAIN, [&] {
        changed = RecordChannelList{};
        switched.list = RecordChannelList{};
        auto rows = std::make_unique<RecordRow[]>(RECORD_CHANNELS);
        auto cameras = std::make_unique<CameraRecord[]>(RECORD_CHANNELS);
        read_records(VKDB_MAIN, rows.get());
        read_cameras(VKDB_MAIN, cameras.get());
        uint64_t row_mask = 0, stream_mask = 0, anr_mask = 0;
        kit_for_each_listed(body.array("chnid"), body.int_of("cnt"), RECORD_CHANNELS, 0, RECORD_CHANNELS - 1, [&](int c) {
            row_mask |= channel_bit(c);
            record_from_json(k_options_fields, body.get(), &rows[c]);
            changed.channels[changed.count++] = c;
            const CameraRecord &camera = cameras[c];
            if (camera.record_stream_type != stream_type)
                stream_mask |= channel_bit(c);
            const bool may_switch_on = camera.enable != 0 && camera.poe_channel == 0 &&
                                       camera.cam_protocol != CAMERA_PROTOCOL_RTSP;
            if (camera.camera_anr != cam_anr && (cam_anr == 0 || may_switch_on)) {
                switched.list.channels[switched.list.count++] = c;
                anr_mask |= channel_bit(c);
            }
        });
        write_records(VKDB_MAIN, rows.get(), row_mask);
        copy_table_column_int(VKDB_MAIN, "camera", "anr", cam_anr, anr_mask);
        copy_table_column_int(VKDB_MAIN, "camera", "record_stream", stream_type, stream_mask);
        return true;
    });
    kit_notice(REQ_RECORD_OPTIONS_CHANGED, changed);
    log_recording(LOG_PARAM_RECORD_OPTIONS, 0);
    kit_exchange(switched);
    return 0;
}

// A failed switch on any listed camera is a failure, however many were listed.
bool on_set_record_info_cb(const DaemonAnswer &answer)
{
    CameraRecordSwitchResult result;
    std::memcpy(&result, answer.payload, sizeof result);
    const int count = std::clamp(result.count, 0, RECORD_CHANNELS);
    const bool failed = result.flag != 0 && std::any_of(result.result, result.result + count, [](int32_t r) { return r != 0; });
    JsonPtr json(json_object_new_object());
    json_put_int(json.get(), "resp", failed ? -1 : 0);
    kit_answer_json(json.get());
    return true;
}

int on_get_camera_record_support(const char *request)
{
    int channel = 0;
    if (!kit_channel_text(request, &channel))
        return 0;
    kit_exchange(int32_t{channel});
    return 0;
}

bool on_get_camera_record_support_cb(const DaemonAnswer &answer)
{
    CameraRecordSupport support;
    std::memcpy(&support, answer.payload, sizeof support);
    JsonPtr json(json_object_new_object());
    json_put_int(json.get(), "chnid", support.chnid);
    json_put_int(json.get(), "support", support.support);
    kit_answer_json(json.get());
    return true;
}

int on_get_record_stream_lists(const char *)
{
    kit_exchange();
    return 0;
}

// The first "size" values of each list; a size beyond the 64 places the record has is answered
// as 64, the values the lists hold.
bool on_get_record_stream_lists_cb(const DaemonAnswer &answer)
{
    RecordStreamLists lists;
    std::memcpy(&lists, answer.payload, sizeof lists);
    const int size = std::clamp(lists.size, 0, RECORD_CHANNELS);
    auto list_json = [size](const int32_t *values) {
        json_object *list = json_object_new_array_ext(size);
        for (int i = 0; i < size; ++i)
            json_object_array_add(list, json_object_new_int(values[i]));
        return list;
    };
    JsonPtr json(json_object_new_object());
    json_object_object_add(json.get(), "primary", list_json(lists.primary));
    json_object_object_add(json.get(), "secondary", list_json(lists.secondary));
    json_put_int(json.get(), "size", size);
    kit_answer_json(json.get());
    return true;
}
