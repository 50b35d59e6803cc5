// PTZ control: moves and lens commands, presets, patterns, tours run and stopped, zoom, the
// camera's PTZ speed, generic PTZ commands, the LED status, the PTZ information and basic settings
// of a camera. Everything goes to the core daemon, which drives the camera; commands are sent
// without waiting, and the few requests that wait name their exchange in their rows (ptz.cpp).
//
// Every code takes a channel 0-63 (the row refuses others): a command for a channel the recorder
// cannot have never reaches the daemon. /5000 and /5001 also refuse channels beyond the model's
// "max_cameras". The PTZ speed and fisheye presets are settings of the camera's own web interface,
// passed through the camera parameter request (3226); its answer carries nothing the page shows,
// so the HTTP answer is the text header with an empty body.
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "camera_param_record.h"
#include "json_answer.h"
#include "ptz.h"

namespace {

constexpr auto k_command_fields = record_fields<PtzCommand>();

int max_cameras() { return get_param_int(VKDB_MAIN, "max_cameras", 32); }

// The camera's "ptzspeed" is one below the page's speed, at least 1.
int camera_speed_of(int speed) { return speed < 1 ? 1 : speed - 1; }

// Sends a setting of the camera's PTZ page and waits for the camera; the row's builder answers.
void send_camera_setting(int channel, const char *key, const std::string &value)
{
    CameraParamRecord param{};
    param.id = channel;
    copy_text(param.httpname, PTZ_SPEED_PAGE);
    copy_text(param.key, key);
    copy_text(param.value, value);
    kit_exchange_request(REQ_CAMERA_PARAM_SET, param);
}

void send_camera_speed(int channel, int speed)
{
    send_camera_setting(channel, PTZ_SPEED_KEY, std::to_string(camera_speed_of(speed)));
}

// A JSON request whose channel (`key`, checked 0-63 by the row) also lies within max_cameras.
bool read_model_channel_request(const char *request, JsonRequest &body, const char *key)
{
    return kit_read_json(request, body) && body.int_of(key) < max_cameras();
}

// The codes that send one record built from their members, answer "OK" and log the channel
// named by `channel_key`.
template <typename Record> int send_command(const char *request, int request_id, const char *channel_key, int parameter)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    Record command{};
    body.fill(record_fields<Record>(), &command);
    kit_notice(request_id, command);
    kit_answer_ok();
    ptz_log(parameter, body.int_of(channel_key));
    return 0;
}

json_object *int_array(const int32_t *values, int count)
{
    json_object *array = json_object_new_array();
    for (int i = 0; i < count; ++i)
        json_object_array_add(array, json_object_new_int(values[i]));
    return array;
}

// A tour's leading points: from the first while the preset id is above 0.
json_object *tour_json(const TourColumns &tour)
{
    json_object *points = json_object_new_array();
    for (int i = 0; i < PTZ_TOUR_POINTS && tour.preset[i] > 0; ++i) {
        json_object *point = json_object_new_object();
        json_put_int(point, "preset_id", tour.preset[i]);
        json_put_int(point, "speed", tour.speed[i]);
        json_put_int(point, "timeout", tour.time[i]);
        json_object_array_add(points, point);
    }
    return points;
}

template <typename Record> Record first_record(const DaemonAnswer &answer)
{
    Record record;
    std::memcpy(&record, answer.payload, sizeof record);
    return record;
}

// The first record of the answer as its fields, in record order.
template <typename Record> bool answer_record_fields(const DaemonAnswer &answer)
{
    const auto record = first_record<Record>(answer);
    JsonPtr result(json_object_new_object());
    record_to_json(record_fields<Record>(), &record, result.get());
    kit_answer_json(result.get());
    return true;
}

} // namespace

int exchange_channel(const char *request, const char *key)
{
    JsonRequest body;
    if (kit_read_json(request, body))
        kit_exchange(int32_t{body.int_of(key)});
    return 0;
}

void ptz_log(int parameter, int channel)
{
    kit_log({.sub_type = PTZ_LOG_SUB_TYPE, .parameter = parameter, .channel = channel + 1});
}

// ---- moves, presets, patterns, tours ----------------------------------------------------------------

int on_set_ptz_control(const char *request)
{
    JsonRequest body;
    if (!read_model_channel_request(request, body, "channelId"))
        return 0;
    PtzCommand command{};
    body.fill(k_command_fields, &command);
    kit_notice(REQ_PTZ_MOVE, command);
    if (command.action == PTZ_ACTION_FOCUS_FOLLOWS && body.int_or("isAutoFocus", 0) == 1) {
        command.action = PTZ_ACTION_AUTO_FOCUS;
        kit_notice(REQ_PTZ_MOVE, command);
    }
    send_camera_speed(command.channel, command.pan_speed);
    ptz_log(PTZ_LOG_CONTROL, command.channel);
    return 0;
}

// Action 22 stores a preset under its name; on a fisheye camera the name also goes to the camera's
// own preset list, and the camera's answer is awaited.
int on_set_ptz_preset(const char *request)
{
    JsonRequest body;
    if (!read_model_channel_request(request, body, "channelId"))
        return 0;
    PtzCommand command{};
    body.fill(k_command_fields, &command);
    const bool named = command.action == PTZ_ACTION_PRESET_SET;
    if (named)
        copy_text(command.name, PTZ_PRESET_NAME_LENGTH + 1, body.text("name"));
    kit_notice(REQ_PTZ_PRESET, command);
    if (named && command.fisheye_type == 1) {
        send_camera_setting(command.channel, PTZ_FISHEYE_PRESET_KEY,
                            std::to_string(command.stream_id) + ":" + std::to_string(command.preset_id) + ":" +
                                std::string(field_text(command.name)));
    } else {
        kit_answer_ok();
    }
    ptz_log(PTZ_LOG_SETTINGS, command.channel);
    return 0;
}

int on_set_ptz_tour_run(const char *request)
{
    return send_command<TourCommand>(request, REQ_PTZ_TOUR_RUN, "chn", PTZ_LOG_CONTROL);
}

int on_set_ptz_tour_stop(const char *request)
{
    return send_command<TourCommand>(request, REQ_PTZ_TOUR_STOP, "chn", PTZ_LOG_CONTROL);
}

// The page's pattern operations 0-4 as the camera's action codes; anything else is 0.
int on_set_ptz_pattern(const char *request)
{
    static constexpr int32_t k_pattern_actions[] = {26, 21, 25, 27, 40};
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int operation = body.int_or("action", -1);
    PtzCommand command{};
    command.channel = body.int_of("chn");
    command.action = operation >= 0 && operation < static_cast<int>(std::size(k_pattern_actions))
                         ? k_pattern_actions[operation]
                         : 0;
    command.preset_id = body.int_of("tourid");
    kit_notice(REQ_PTZ_PATTERN, command);
    kit_answer_ok();
    ptz_log(PTZ_LOG_SETTINGS, command.channel);
    return 0;
}

int on_set_ptz_preset_action(const char *request)
{
    return send_command<PresetActionCommand>(request, REQ_PTZ_PRESET_BY_ACTION, "channelId", PTZ_LOG_CONTROL);
}

int on_set_ptz_zoom(const char *request)
{
    return send_command<ZoomCommand>(request, REQ_PTZ_ZOOM, "camId", PTZ_LOG_CONTROL);
}

int on_set_ptz_camera_speed(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chn");
    send_camera_speed(channel, body.int_of("Speed"));
    ptz_log(PTZ_LOG_SETTINGS, channel);
    return 0;
}

bool on_ptz_camera_param_cb(const DaemonAnswer &)
{
    kit_answer_text("");
    return true;
}

// ---- PTZ information ----------------------------------------------------------------------------------

// A plain camera asks with the channel (1265), a fisheye camera with the channel and view (1268).
int on_get_ptz_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int32_t channel = body.int_of("chn");
    if (body.int_of("fisheyeType") == 0) {
        kit_exchange(channel);
    } else {
        const int32_t view[2] = {channel, body.int_of("streamId")};
        kit_exchange_request(REQ_PTZ_INFO_FISHEYE, view);
    }
    return 0;
}

bool on_get_ptz_info_cb(const DaemonAnswer &answer)
{
    JsonPtr result(json_object_new_object());
    if (answer.count < 1) {
        json_put_text(result.get(), "status", "Error");
        kit_answer_json(result.get());
        return true;
    }
    const auto info = std::make_unique<PtzInfoRecord>();
    std::memcpy(info.get(), answer.payload, sizeof *info);
    json_put_text(result.get(), "status", "OK");
    json_object *presets = json_object_new_array();
    for (const PtzPresetInfo &preset : info->presets) {
        json_object *entry = json_object_new_object();
        record_to_json(record_fields<PtzPresetInfo>(), &preset, entry);
        json_object_array_add(presets, entry);
    }
    json_object_object_add(result.get(), "PRESET", presets);
    json_object *tours = json_object_new_array();
    for (const TourColumns &tour : info->tours)
        json_object_array_add(tours, tour_json(tour));
    json_object_object_add(result.get(), "TOUR", tours);
    json_object *patterns = json_object_new_array();
    for (const int32_t enable : info->pattern_enable) {
        json_object *pattern = json_object_new_object();
        json_put_int(pattern, "enable", enable);
        json_object_array_add(patterns, pattern);
    }
    json_object_object_add(result.get(), "PATTERN", patterns);
    json_object_object_add(result.get(), "autoscan_status", int_array(info->autoscan_status, PTZ_TOUR_STATUS_ROWS));
    json_object *status = json_object_new_array();
    for (const auto &row : info->tour_status)
        json_object_array_add(status, int_array(row, PTZ_TOURS));
    json_object_object_add(result.get(), "tour_status", status);
    kit_answer_json(result.get());
    return true;
}

// ---- generic commands, LED status, basic settings --------------------------------------------------

int on_set_ptz_command(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    PtzGenericCommand command{};
    body.fill(record_fields<PtzGenericCommand>(), &command);
    kit_exchange(command);
    ptz_log(PTZ_LOG_SETTINGS, command.chnid);
    return 0;
}

bool on_set_ptz_command_cb(const DaemonAnswer &answer)
{
    JsonPtr result(json_object_new_object());
    json_put_int(result.get(), "res", first_record<int32_t>(answer));
    kit_answer_json(result.get());
    return true;
}

int on_get_ptz_led_status(const char *request) { return exchange_channel(request, "chnid"); }
bool on_get_ptz_led_status_cb(const DaemonAnswer &answer) { return answer_record_fields<PtzLedStatus>(answer); }

int on_get_ptz_basic(const char *request) { return exchange_channel(request, "chnId"); }
bool on_get_ptz_basic_cb(const DaemonAnswer &answer) { return answer_record_fields<PtzBasicRecord>(answer); }

int on_set_ptz_basic(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    PtzBasicRecord basic{};
    body.fill(record_fields<PtzBasicRecord>(), &basic);
    copy_text(basic.channel_mask, EVENT_CHANNELS + 1, body.text("channelMask"));
    kit_exchange(basic);
    return 0;
}

bool on_set_ptz_basic_cb(const DaemonAnswer &answer)
{
    on_cgi_common_json_cb(1, answer.payload);
    return true;
}
