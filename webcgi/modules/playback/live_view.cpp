// Live view: starting and stopping a channel's live stream and where the player finds it, the
// RTSP addresses of every channel with the stream accounts the player signs in with, the external
// ports, the live image adjustment of a channel, the daemon's busy test, and the operation log
// entries of what the live and playback pages did by themselves.
#include <algorithm>
#include <cstring>

#include "playback.h"
#include "session.h"

namespace {

constexpr auto k_rtsp_camera_fields = fields_in_order<ChannelRtspRecord>({"main", "sub"});
constexpr auto k_rtsp_recorder_fields = fields_in_order<ChannelRtspRecord>(
    {"mainUsername", "mainPassword", "mainPort", "mainExternalPort", "mainDDNSPort", "mainResPath",
     "mainExternalHttpPort", "mainDDNSHttpPort", "subUsername", "subPassword", "subPort", "subExternalPort",
     "subDDNSPort", "subResPath", "subExternalHttpPort", "subDDNSHttpPort"});
constexpr auto k_live_answer_fields = fields_in_order<LiveAddress>({"port", "direct", "rtspAddr", "resPath"});
constexpr auto k_image_fields = fields_in_order<ImageAdjustAnswer>(
    {"brightness", "contrast", "saturation", "Sharpness", "NoiseReduction", "i2ddnr"});

int percent_of(int32_t value) { return static_cast<int>(static_cast<int64_t>(value) * 100 / 255); }

// The channels the signed-in account may see live (every channel without the session guard).
uint64_t live_view_channels()
{
    const SessionRecord *session = current_session();
    return session != nullptr ? session_channel_mask(*session, ChannelList::LiveView) : UINT64_MAX;
}

// A log entry of `sub_type` for the channel of the request text (0-63), then "OK".
int log_page_action(const char *request, int64_t sub_type)
{
    int channel = 0;
    if (!kit_channel_text(request, &channel))
        return 0;
    kit_log({.sub_type = sub_type, .parameter = LOG_PARAM_PLAYBACK, .channel = channel + 1});
    kit_answer_ok();
    return 0;
}

} // namespace

// ---- live streams --------------------------------------------------------------------------------

namespace {
int32_t g_live_channel = 0; // the channel a live start asked for
}

int on_set_live_start(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    LiveStartRecord start{};
    record_from_json(record_fields<LiveStartRecord>(), body.get(), &start);
    g_live_channel = start.id;
    kit_exchange(start);
    return 0;
}

bool on_set_live_start_cb(const DaemonAnswer &answer)
{
    LiveAddress live;
    std::memcpy(&live, answer.payload, sizeof live);
    JsonPtr json(json_object_new_object());
    if (live.result < 0) {
        json_put_text(json.get(), "status", "ERROR");
        kit_answer_json(json.get());
        return true;
    }
    json_put_text(json.get(), "status", "OK");
    record_to_json(k_live_answer_fields, &live, json.get());
    kit_answer_json(json.get());
    // The log names the channel the daemon started; one that names no channel is the one asked for.
    const int32_t channel = live.channel >= 0 && live.channel < PLAYBACK_SLOTS ? live.channel : g_live_channel;
    kit_log({.sub_type = LOG_SUB_LIVE_VIEW, .parameter = LOG_PARAM_PLAYBACK, .channel = channel + 1});
    return true;
}

int on_set_live_stop(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    LiveStartRecord stop{};
    stop.id = body.int_of("id");
    stop.stream_type = body.int_of("streamType");
    kit_notice(REQ_LIVE_STOP, stop);
    kit_answer_ok();
    return 0;
}

int on_set_live_stop_all(const char *)
{
    kit_notice(REQ_LIVE_STOP_ALL);
    kit_answer_ok();
    return 0;
}

// ---- addresses and ports -------------------------------------------------------------------------

int on_get_rtsp_addresses(const char *)
{
    kit_exchange();
    return 0;
}

// One entry per channel record, with the stream accounts' passwords: the player signs in with them,
// so the page gets them, under the live-view right. A channel the account may not see keeps its
// place in the list, empty.
bool on_get_rtsp_addresses_cb(const DaemonAnswer &answer)
{
    const uint64_t visible = live_view_channels();
    const char *bytes = static_cast<const char *>(answer.payload);
    json_object *list = json_object_new_array_ext(answer.count);
    for (int i = 0; i < answer.count; ++i) {
        ChannelRtspRecord record{};
        if (i < PLAYBACK_SLOTS && (visible & (uint64_t{1} << i)))
            std::memcpy(&record, bytes + static_cast<size_t>(i) * sizeof record, sizeof record);
        json_object *ipc = json_object_new_object();
        record_to_json(k_rtsp_camera_fields, &record, ipc);
        json_object *nvr = json_object_new_object();
        record_to_json(k_rtsp_recorder_fields, &record, nvr);
        json_object *item = json_object_new_object();
        json_object_object_add(item, "ipc", ipc);
        json_object_object_add(item, "nvr", nvr);
        json_object_array_add(list, item);
    }
    JsonPtr json(json_object_new_object());
    json_object_object_add(json.get(), "rtspaddr", list);
    kit_answer_json(json.get());
    return true;
}

int on_get_external_ports(const char *)
{
    kit_exchange();
    return 0;
}

bool on_get_external_ports_cb(const DaemonAnswer &answer)
{
    JsonPtr json(json_object_new_object());
    record_to_json(record_fields<ExternalPorts>(), answer.payload, json.get());
    kit_answer_json(json.get());
    return true;
}

// ---- live image adjustment -----------------------------------------------------------------------

int on_get_image_adjust(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    kit_exchange(int32_t{body.int_of("chnid")});
    return 0;
}

bool on_get_image_adjust_cb(const DaemonAnswer &answer)
{
    ImageAdjustAnswer image;
    std::memcpy(&image, answer.payload, sizeof image);
    if (image.result < 0)
        return answer_status(false, "ERROR");
    JsonPtr json(json_object_new_object());
    json_put_text(json.get(), "status", "OK");
    record_to_json(k_image_fields, &image, json.get());
    kit_answer_json(json.get());
    return true;
}

// The record goes to the daemon without waiting; the log keeps the five values in percent.
int on_set_image_adjust(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    ImageAdjustRecord image{};
    record_from_json(record_fields<ImageAdjustRecord>(), body.get(), &image);
    kit_notice(REQ_IMAGE_SET, image);
    const ImageLogDetail detail{{percent_of(image.brightness), percent_of(image.contrast), percent_of(image.saturation),
                                 percent_of(image.sharpness), percent_of(image.noise_reduction)}};
    kit_log({.sub_type = LOG_SUB_IMAGE_ADJUST, .parameter = LOG_PARAM_PLAYBACK, .channel = image.id + 1,
             .detail_code = LOG_DETAIL_IMAGE_ADJUST, .detail = &detail, .detail_size = sizeof detail});
    kit_answer_ok();
    return 0;
}

// Every value back to the middle, without asking the daemon.
int on_set_image_reset(const char *request)
{
    int channel = 0;
    if (!kit_channel_text(request, &channel))
        return 0;
    constexpr int middle = 128;
    kit_notice(REQ_IMAGE_SET, ImageAdjustRecord{channel, middle, middle, middle, middle, middle, 0});
    JsonPtr json(json_object_new_object());
    json_put_int(json.get(), "ChannelId", channel);
    for (const char *key : {"Brightness", "Contrast", "Saturation", "Sharpness", "NoiseReduction"})
        json_put_int(json.get(), key, middle);
    kit_answer_json(json.get());
    return 0;
}

int on_get_busy_state(const char *)
{
    kit_exchange();
    return 0;
}

bool on_get_busy_state_cb(const DaemonAnswer &answer)
{
    int32_t state;
    std::memcpy(&state, answer.payload, sizeof state);
    return answer_status(state == 0, "BUSY");
}

// ---- the pages' own actions ----------------------------------------------------------------------

int on_set_playback_action_log(const char *request) { return log_page_action(request, LOG_SUB_PLAYBACK_ACTION); }
int on_set_page_action_log(const char *request) { return log_page_action(request, LOG_SUB_PAGE_ACTION); }
int on_set_live_view_log(const char *request) { return log_page_action(request, LOG_SUB_LIVE_VIEW); }

int on_set_page_nothing(const char *request)
{
    int channel = 0;
    if (kit_channel_text(request, &channel))
        kit_answer_ok();
    return 0;
}
