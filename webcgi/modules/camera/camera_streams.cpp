// A camera's streams and generic parameters, which live in the camera: the handlers translate
// between the page's JSON and the core daemon's records (camera_records.h) and store nothing.
//
// Stream settings go out in one record for the channels of its mask, in which -1 leaves a setting
// as the camera has it. Only the settings that a request form does not hold at all are sent as -1
// (the transport of one channel, the recording and event-stream values of a batch); a key that
// the form holds and the request leaves out is sent as 0, as the cameras have always been sent it.
//
// Codes: /2009 /2010 /2030 /2060 /2061 /2023 /2024 /2025.
#include <algorithm>
#include <cstdio>
#include <string>

#include "camera.h"
#include "json_encodings.h"
#include "json_read.h"
#include "sandbox/nvr_path.h"

namespace {

// ---- field lists --------------------------------------------------------------------------------------

// /2009: the capability record's keys between the camera's stored settings.
constexpr auto k_stream_head_fields = fields_in_order<StreamCapabilityRecord>({"stateCode", "id"});
constexpr auto k_stream_switch_fields = fields_in_order<StreamCapabilityRecord>({"subEnable", "audioEnable", "videoTypeEnable"});
constexpr auto k_stream_type_fields = fields_in_order<StreamCapabilityRecord>({"ipc_type"});
constexpr auto k_stream_smart_fields = fields_in_order<StreamCapabilityRecord>(
    {"mainStream", "subStream", "SupportSmartStream", "SmartStream", "SmartStreamLevel", "SubSupportSmartStream",
     "SubSmartStream", "SubSmartStreamLevel"});
constexpr auto k_stored_sync_fields = fields_in_order<CameraRecord>({"syncTime"});
constexpr auto k_stored_port_fields = fields_in_order<CameraRecord>(
    {"managePort", "physicalport", "poechannel", "mac_addr", "transmitProtocol", "ddns"});

// The settings one channel's request gives (all keys but the transport and time sync) ...
constexpr auto k_single_stream_fields = fields_in_order<StreamSettingsRecord>(
    {"videoTypeEnable", "subEnable", "fisheyeType", "mainVideoType", "mainResWidth", "mainResHeight", "mainFramerate",
     "mainBitrate", "IframeInterval", "bitrateControl", "SmartStream", "SmartStreamLevel", "recordtype", "etframerate",
     "etIframeinterval", "etbitrate", "subVideoType", "subResWidth", "subResHeight", "subFramerate", "subBitrate",
     "subIframeInterval", "SubBitrateControl", "SubSmartStream", "SubSmartStreamLevel"});
// ... and those a batch gives under the same keys (the bit-rate controls have keys of their own).
constexpr auto k_batch_stream_fields = fields_in_order<StreamSettingsRecord>(
    {"transmitProtocol", "syncTime", "subEnable", "mainVideoType", "mainResWidth", "mainResHeight", "mainFramerate",
     "mainBitrate", "IframeInterval", "SmartStream", "SmartStreamLevel", "subVideoType", "subResWidth", "subResHeight",
     "subFramerate", "subBitrate", "subIframeInterval", "SubSmartStream", "SubSmartStreamLevel"});

// The camera's parameter as /2023 asks for it: no value.
constexpr auto k_param_query_fields = fields_in_order<CameraParamRequest>({"id", "pagename", "httpname", "key"});

// A rate-control change needs the camera to settle first.
constexpr int RATE_CONTROL_SETTLE_MS = 2000;

// ---- helpers ------------------------------------------------------------------------------------------

// A stream as /2009 answers it: the index of the current resolution, the resolutions listed (up to
// the first with no width or height), then the limits and the current values.
json_object *stream_json(const StreamCapabilities &stream)
{
    json_object *o = json_object_new_object();
    json_object *list = json_object_new_array();
    int current = -1;
    int listed = 0;
    for (const StreamResolution &resolution : stream.resolutions) {
        if (resolution.width == 0 || resolution.height == 0)
            break;
        if (current < 0 && resolution.width == stream.width && resolution.height == stream.height)
            current = listed;
        json_object *entry = json_object_new_object();
        json_put_int(entry, "width", resolution.width);
        json_put_int(entry, "height", resolution.height);
        json_put_text(entry, "name", std::to_string(resolution.width) + "*" + std::to_string(resolution.height));
        json_object_array_add(list, entry);
        ++listed;
    }
    json_put_int(o, "curRes", std::max(current, 0));
    json_object_object_add(o, "res", list);
    record_to_json(record_fields<StreamCapabilities>(), &stream, o);
    return o;
}

// A settings record with every setting that no request form holds left unchanged.
StreamSettingsRecord stream_settings_base()
{
    StreamSettingsRecord settings{};
    std::memset(settings.channels, '0', EVENT_CHANNELS);
    settings.unchanged0 = STREAM_UNCHANGED;
    std::fill(std::begin(settings.unchanged1), std::end(settings.unchanged1), STREAM_UNCHANGED);
    return settings;
}

} // namespace

// ---- stream capabilities and settings ----------------------------------------------------------------------

int on_get_stream_info(const char *request) { return exchange_member(request, "chnid"); }

// The camera's own values, with what the recorder stores of the channel's camera between them.
bool on_get_stream_info_cb(const DaemonAnswer &answer)
{
    if (answer.count < 1)
        return false;
    const auto streams = answer_record<StreamCapabilityRecord>(answer);
    JsonPtr result(json_object_new_object());
    json_object *o = result.get();
    if (streams.state_code != 0) {
        json_put_int(o, "stateCode", streams.state_code);
        kit_answer_json(o);
        return true;
    }
    CameraRecord camera{};
    CameraModelRow model{};
    if (event_channel_valid(streams.chnid)) {
        read_camera(VKDB_MAIN, &camera, streams.chnid);
        read_ipc_model(VKDB_MAIN, &model, camera.cam_protocol);
    }
    record_to_json(k_stream_head_fields, &streams, o);
    put_channel_name(o, "name", streams.chnid);
    record_to_json(k_stream_switch_fields, &streams, o);
    json_put_int(o, "mainVideoType", streams.main_caps.video_type);
    json_put_int(o, "subVideoType", streams.sub_caps.video_type);
    record_to_json(k_stream_type_fields, &streams, o);
    record_to_json(k_stored_sync_fields, &camera, o);
    json_put_int(o, "protocol", model.protocol);
    record_to_json(k_stored_port_fields, &camera, o);
    record_to_json(k_stream_smart_fields, &streams, o);
    json_object_object_add(o, "main", stream_json(streams.main_caps));
    json_object_object_add(o, "sub", stream_json(streams.sub_caps));
    kit_answer_json(o);
    return true;
}

// The row checks the channel, the frame rate, bit rate and resolution of the main stream, the sub
// stream switch and the audio switch (which the record does not carry).
int on_set_stream_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    StreamSettingsRecord settings = stream_settings_base();
    settings.channels[body.int_of("id")] = '1';
    settings.transmit_protocol = STREAM_UNCHANGED;
    settings.sync_time = STREAM_UNCHANGED;
    record_from_json(k_single_stream_fields, body.get(), &settings);
    kit_exchange(settings);
    return 0;
}

// Element i of "chans" that is a number other than 0 selects channel i (at most 64 elements).
int on_set_streams_batch(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    StreamSettingsRecord settings = stream_settings_base();
    json_object *chans = body.array("chans");
    const int listed = std::min(json_array_count(chans), EVENT_CHANNELS);
    for (int i = 0; i < listed; ++i) {
        int flag = 0;
        if (json_array_int(chans, i, &flag) && flag != 0)
            settings.channels[i] = '1';
    }
    settings.video_type_enable = 1;
    settings.record_type = STREAM_UNCHANGED;
    settings.event_framerate = STREAM_UNCHANGED;
    settings.event_iframe_interval = STREAM_UNCHANGED;
    settings.event_bitrate = STREAM_UNCHANGED;
    record_from_json(k_batch_stream_fields, body.get(), &settings);
    settings.main_bitrate_control = body.int_of("mainBitrateControl");
    settings.sub_bitrate_control = body.int_of("subBitrateControl");
    kit_exchange(settings);
    return 0;
}

// The channels whose camera took the settings, as a mask string.
bool on_set_streams_cb(const DaemonAnswer &answer)
{
    if (answer.count < 1)
        return false;
    uint64_t mask = 0;
    std::memcpy(&mask, answer.payload, sizeof mask);
    std::string channels(EVENT_CHANNELS, '0');
    for (int i = 0; i < EVENT_CHANNELS; ++i)
        if ((mask >> i) & 1u)
            channels[static_cast<size_t>(i)] = '1';
    JsonPtr result(json_object_new_object());
    json_put_text(result.get(), "res", channels);
    kit_answer_json(result.get());
    return true;
}

// ---- event stream ---------------------------------------------------------------------------------------------

int on_get_event_stream(const char *request)
{
    JsonRequest body;
    if (kit_read_json(request, body))
        kit_exchange(EventStreamQuery{body.int_of("chnid"), body.int_of("fisheyeType")});
    return 0;
}

bool on_get_event_stream_cb(const DaemonAnswer &answer) { return answer_record_json<EventStreamRecord>(answer); }

int on_set_event_stream(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    EventStreamRecord stream{};
    record_from_json(record_fields<EventStreamRecord>(), body.get(), &stream);
    kit_exchange(stream);
    return 0;
}

bool on_set_event_stream_cb(const DaemonAnswer &answer) { return answer_word_json(answer, "res"); }

// ---- generic camera parameters and the camera type --------------------------------------------------------------

int on_get_camera_param(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    CameraParamRequest query{};
    record_from_json(k_param_query_fields, body.get(), &query);
    kit_exchange(query);
    return 0;
}

bool on_get_camera_param_cb(const DaemonAnswer &answer) { return answer_record_json<CameraParamAnswer>(answer); }

int on_set_camera_param(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    CameraParamRequest param{};
    record_from_json(record_fields<CameraParamRequest>(), body.get(), &param);
    const std::string_view key = field_text(param.key);
    if (key == "ratecontrol1" || key == "ratecontrol2")
        nvr_sleep_ms(RATE_CONTROL_SETTLE_MS);
    kit_exchange(param);
    return 0;
}

bool on_set_camera_param_cb(const DaemonAnswer &answer)
{
    int32_t status = 0;
    if (!answer_word(answer, &status))
        return false;
    kit_answer_text(status == 0 ? "OK" : "ERROR");
    return true;
}

int on_get_camera_type(const char *request) { return exchange_member(request, "id"); }

bool on_get_camera_type_cb(const DaemonAnswer &answer) { return answer_word_json(answer, "type"); }
