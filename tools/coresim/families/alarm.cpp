// Alarm family of the simulated core daemon: the cameras' alarm inputs and outputs (how many a
// camera has, their type, switch and status), the daemon's copies of the recorder's alarm outputs
// and of the cameras' alarm point names, and the recorder outputs switched by hand
// (RecorderModel::alarms). The recorder's alarm-input records are reloaded by the event families.
//
//   3298 a camera's alarm inputs  -> 8298 CameraAlarmInState (4 inputs on a channel in use)
//   3296 a camera's alarm outputs -> 8296 CameraAlarmOutState (2 outputs on a channel in use)
//   3325 / 3324 set the inputs / outputs of the masked channels' cameras (switch and type kept)
//   3352 switch a camera alarm output (its status follows)
//   1409 switch a recorder alarm output by hand
//   1405 a recorder alarm output changed              (record reloaded)
//   1417 / 1418 camera alarm inputs / outputs changed (names and delays of the mask reloaded)
#include <json-c/json.h>
#include <memory>
#include <string>
#include <vector>

#include "alarm/alarm_records.h"
#include "bounded_text.h"
#include "coresim.h"
#include "event_records.h"

namespace {

// Everything the daemon holds for one channel's camera: the state records answered as they stand
// to 3298 and 3296, and the point names and output delays read from the database. The name and
// delay arrays use the same index as the state records' per-point arrays.
struct CameraAlarmPoints {
    CameraAlarmInState inputs{};
    CameraAlarmOutState outputs{};
    std::string input_names[CAMERA_ALARM_INPUTS];
    std::string output_names[CAMERA_ALARM_OUTPUTS];
    int32_t output_delays[CAMERA_ALARM_OUTPUTS]{};
};

// One CameraAlarmPoints per event channel, created when the part is built so every valid channel
// index exists. There is also the daemon's copy of the recorder's alarm output records, indexed by
// output number.
struct AlarmState {
    std::vector<CameraAlarmPoints> cameras = std::vector<CameraAlarmPoints>(EVENT_CHANNELS);
    AlarmOutRecord outputs[RECORDER_ALARM_OUTPUTS]{};
};

// Returns null for a channel that event_channel_valid refuses. The getters then answer an empty
// record, and the camera output switch drops the request.
CameraAlarmPoints *camera_of(RecorderModel &model, int channel)
{
    return event_channel_valid(channel) ? &model_part<AlarmState>(model).cameras[channel] : nullptr;
}

// Reads one database table per input index. The name goes through field_text, so a name that fills
// its whole field still yields a bounded string.
void reload_input_names(CameraAlarmPoints &camera, int channel)
{
    for (int index = 0; index < CAMERA_ALARM_INPUTS; ++index) {
        CameraAlarmInName name{};
        vkdb_read(VKDB_MAIN, k_kind_alarm_chn_in_name, channel, &name, k_chn_in_tables[index]);
        camera.input_names[index] = std::string(field_text(name.name));
    }
}

// Works like the inputs, and also takes each output's delay time from the same name record.
void reload_output_names(CameraAlarmPoints &camera, int channel)
{
    for (int index = 0; index < CAMERA_ALARM_OUTPUTS; ++index) {
        CameraAlarmOutName name{};
        vkdb_read(VKDB_MAIN, k_kind_alarm_chn_out_name, channel, &name, k_chn_out_tables[index]);
        camera.output_names[index] = std::string(field_text(name.name));
        camera.output_delays[index] = name.delay_time;
    }
}

// A camera on a channel in use has four inputs and two outputs; another channel has none.
void seed_alarms(AlarmState &state, RecorderModel &model)
{
    // Every event channel gets its names and channel numbers, in use or not. Only alarm_cnt
    // depends on in_use, and nothing in this family changes it afterwards.
    for (int channel = 0; channel < EVENT_CHANNELS; ++channel) {
        CameraAlarmPoints &camera = state.cameras[channel];
        // model.channels may be shorter than EVENT_CHANNELS; a channel past its end counts as not
        // in use.
        const bool in_use = static_cast<size_t>(channel) < model.channels.size() && model.channels[channel].in_use;
        camera.inputs.channel = camera.outputs.channel = channel;
        camera.inputs.alarm_cnt = in_use ? CAMERA_ALARM_INPUTS : 0;
        camera.outputs.alarm_cnt = in_use ? CAMERA_ALARM_OUTPUTS : 0;
        reload_input_names(camera, channel);
        reload_output_names(camera, channel);
    }
    // All recorder outputs are read in one call. A single output is re-read later by
    // on_output_changed.
    read_alarm_outs(VKDB_MAIN, state.outputs, nullptr);
}

// ---- the cameras' points -----------------------------------------------------------------------------

// A channel the recorder cannot have reports no alarm points.
void on_get_inputs(RecorderModel &model, CoreRequest &request)
{
    // Only the channel field of the request's CameraAlarmInState is read. For a refused channel
    // the answer is a zeroed record with just the channel set, so its alarm_cnt is 0.
    const int channel = request.arg<CameraAlarmInState>().channel;
    CameraAlarmInState none{};
    none.channel = channel;
    const CameraAlarmPoints *camera = camera_of(model, channel);
    request.answer_record(camera != nullptr ? camera->inputs : none);
}

void on_get_outputs(RecorderModel &model, CoreRequest &request)
{
    // This request's payload is the bare int32 channel rather than a record.
    const int channel = request.arg<int32_t>();
    CameraAlarmOutState none{};
    none.channel = channel;
    const CameraAlarmPoints *camera = camera_of(model, channel);
    request.answer_record(camera != nullptr ? camera->outputs : none);
}

// Calls apply(camera, channel) for each set bit of mask below EVENT_CHANNELS, lowest channel
// first; higher bits are ignored. For example, mask 0x5 applies to channels 0 and 2.
template <typename Apply> void for_each_masked(RecorderModel &model, uint64_t mask, Apply &&apply)
{
    for (int channel = 0; channel < EVENT_CHANNELS; ++channel)
        if (mask & (uint64_t{1} << channel))
            apply(*camera_of(model, channel), channel);
}

void on_set_inputs(RecorderModel &model, CoreRequest &request)
{
    // Copies only as many entries as both the request and the camera have, so a channel with
    // alarm_cnt 0 is left unchanged. Switch and type are replaced; alarm_status is kept. As an
    // observer this sends no answer.
    const auto set = request.arg<CameraAlarmInSet>();
    for_each_masked(model, set.mask, [&](CameraAlarmPoints &camera, int) {
        for (int i = 0; i < std::min(set.alarm_cnt, camera.inputs.alarm_cnt); ++i) {
            camera.inputs.alarm_enable[i] = set.entries[i].alarm_enable;
            camera.inputs.alarm_type[i] = set.entries[i].alarm_type;
        }
    });
}

void on_set_outputs(RecorderModel &model, CoreRequest &request)
{
    // Only the alarm types are copied. An output's status changes only through 3352.
    const auto set = request.arg<CameraAlarmOutSet>();
    for_each_masked(model, set.mask, [&](CameraAlarmPoints &camera, int) {
        for (int i = 0; i < std::min(set.alarm_cnt, camera.outputs.alarm_cnt); ++i)
            camera.outputs.alarm_type[i] = set.entries[i].alarm_type;
    });
}

void on_switch_camera_output(RecorderModel &model, CoreRequest &request)
{
    // alarm_id is checked against the camera's output count. A switch for a channel not in use
    // (count 0) or for an id out of range is dropped.
    const auto change = request.arg<CameraAlarmOutSwitch>();
    CameraAlarmPoints *camera = camera_of(model, change.chnid);
    if (camera != nullptr && change.alarm_id >= 0 && change.alarm_id < camera->outputs.alarm_cnt)
        camera->outputs.alarm_status[change.alarm_id] = change.state;
}

void on_inputs_changed(RecorderModel &model, CoreRequest &request)
{
    // reload_input_names already has the (camera, channel) shape that for_each_masked passes to
    // apply.
    for_each_masked(model, request.arg<uint64_t>(), reload_input_names);
}

void on_outputs_changed(RecorderModel &model, CoreRequest &request)
{
    for_each_masked(model, request.arg<uint64_t>(), reload_output_names);
}

// ---- the recorder's outputs ----------------------------------------------------------------------------

void on_switch_output(RecorderModel &model, CoreRequest &request)
{
    // Matches by port number, not by position in model.alarms.outputs. Every port with that number
    // is switched, an unknown id changes nothing, and any nonzero enable turns the port on.
    const auto change = request.arg<AlarmOutSwitch>();
    for (AlarmPort &port : model.alarms.outputs)
        if (port.number == change.id)
            port.active = change.enable != 0;
}

void on_output_changed(RecorderModel &model, CoreRequest &request)
{
    // The payload is the output index; an index outside the recorder's outputs is ignored.
    const int output = request.arg<int32_t>();
    if (output < 0 || output >= RECORDER_ALARM_OUTPUTS)
        return;
    AlarmOutRecord &record = model_part<AlarmState>(model).outputs[output];
    // The record is cleared before the read, so no field of the old record survives where the read
    // leaves one untouched. The id is set after the read, so the record always carries its own
    // index.
    record = AlarmOutRecord{};
    read_alarm_out(VKDB_MAIN, &record, output);
    record.id = output;
}

// ---- dump ------------------------------------------------------------------------------------------------

json_object *text_of(const std::string &text) { return json_object_new_string_len(text.data(), static_cast<int>(text.size())); }

// Builds a JSON object from the pairs in the order given; each value is handed over to the object,
// as json_object_object_add takes ownership.
json_object *point_json(std::initializer_list<std::pair<const char *, json_object *>> members)
{
    json_object *point = json_object_new_object();
    for (const auto &[key, value] : members)
        json_object_object_add(point, key, value);
    return point;
}

// The recorder's outputs, and each channel in use with its camera's inputs and outputs.
void dump_alarms(const AlarmState &state, const RecorderModel &model, json_object *root)
{
    // All RECORDER_ALARM_OUTPUTS records are listed, including ones the database left zeroed.
    json_object *outputs = json_object_new_array();
    for (const AlarmOutRecord &output : state.outputs)
        json_object_array_add(outputs, point_json({{"id", json_object_new_int(output.id)},
                                                   {"name", text_of(std::string(field_text(output.name)))},
                                                   {"type", json_object_new_int(output.type)},
                                                   {"enable", json_object_new_int(output.enable)},
                                                   {"durationTime", json_object_new_int(output.duration_time)}}));
    json_object_object_add(root, "alarmOutputs", outputs);
    json_object *cameras = json_object_new_array();
    for (int channel = 0; channel < EVENT_CHANNELS; ++channel) {
        // Channels not in use are left out of cameraAlarms completely, even though their names
        // were seeded.
        if (static_cast<size_t>(channel) >= model.channels.size() || !model.channels[channel].in_use)
            continue;
        const CameraAlarmPoints &camera = state.cameras[channel];
        json_object *inputs = json_object_new_array();
        // Only alarm_cnt points are written, which is 4 inputs and 2 outputs for a channel in use
        // as seeded.
        for (int i = 0; i < camera.inputs.alarm_cnt; ++i)
            json_object_array_add(inputs, point_json({{"enable", json_object_new_int(camera.inputs.alarm_enable[i])},
                                                      {"type", json_object_new_int(camera.inputs.alarm_type[i])},
                                                      {"status", json_object_new_int(camera.inputs.alarm_status[i])},
                                                      {"name", text_of(camera.input_names[i])}}));
        json_object *camera_outputs = json_object_new_array();
        for (int i = 0; i < camera.outputs.alarm_cnt; ++i)
            json_object_array_add(camera_outputs,
                                  point_json({{"type", json_object_new_int(camera.outputs.alarm_type[i])},
                                              {"status", json_object_new_int(camera.outputs.alarm_status[i])},
                                              {"name", text_of(camera.output_names[i])},
                                              {"delayTime", json_object_new_int(camera.output_delays[i])}}));
        json_object_array_add(cameras, point_json({{"chn", json_object_new_int(channel)},
                                                   {"inputs", inputs},
                                                   {"outputs", camera_outputs}}));
    }
    json_object_object_add(root, "cameraAlarms", cameras);
}

// Ties AlarmState to the model with seed_alarms as its seeding and dump_alarms as its part of
// --dump.
CORESIM_MODEL_PART(AlarmState, seed_alarms, dump_alarms);

// Only the two gets answer. The sets, switches and change notices observe, so this family sends
// them no answer.
constexpr FamilyHandler k_alarm[] = {
    {Role::Answers, row("/6024"), on_get_inputs},
    {Role::Answers, row("/6028"), on_get_outputs},
    {Role::Observes, request(REQ_CAMERA_ALARM_INS_SET), on_set_inputs},
    {Role::Observes, request(REQ_CAMERA_ALARM_OUTS_SET), on_set_outputs},
    {Role::Observes, request(REQ_CAMERA_ALARM_OUT_SWITCH), on_switch_camera_output},
    {Role::Observes, request(REQ_CAMERA_ALARM_INS_CHANGED), on_inputs_changed},
    {Role::Observes, request(REQ_CAMERA_ALARM_OUTS_CHANGED), on_outputs_changed},
    {Role::Observes, request(REQ_ALARM_OUT_SWITCH), on_switch_output},
    {Role::Observes, request(REQ_ALARM_OUT_CHANGED), on_output_changed},
};

} // namespace

// Registers the table from a static constructor, before main runs.
CORESIM_FAMILY(alarm, k_alarm);
