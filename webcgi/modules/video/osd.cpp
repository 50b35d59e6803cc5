// On-screen display, channel names and privacy masks. Two generations live side by side: the
// recorder's own OSD and privacy-mask records in the config database (/6000 /6001 /6002 /6018),
// and the camera's OSD and privacy masks, which the core daemon relays to and from the camera
// (/6019 /6115 /6116 /6173 /6198 /6996 /6997): for those this file only translates between JSON
// and the daemon's records (osd_records.h).
//
// Every channel that reaches the config database or the core daemon is 0 to 63 (the rows say so);
// counts taken from a request are cut to the array they fill and to the JSON array they read.
#include <algorithm>
#include <cstring>
#include <memory>

#include "json_answer.h"
#include "json_encodings.h"
#include "json_read.h"
#include "kit.h"
#include "osd_records.h"
#include "video.h"

namespace {

// ---- field lists --------------------------------------------------------------------------------------

// The OSD record as /6000 answers it and /6001 takes it, in answer order.
constexpr auto k_osd_fields = record_fields<OsdRecord>();
// What /6001 replaces: all but the channel.
constexpr std::span<const RecordField> k_osd_settings_fields = std::span(k_osd_fields).subspan(1);

// An area of the recorder's privacy-mask record (/6018).
constexpr auto k_privacy_area_fields = record_fields<PrivacyMaskArea>();

// An area of the camera's privacy masks as /6019 takes it.
constexpr auto k_camera_area_fields = record_fields<CameraMaskArea>();

// The camera's privacy masks as /6115 answers them: these, then "area", then "colorSupport".
constexpr auto k_camera_masks_fields = fields_in_order<CameraPrivacyMask>(
    {"id", "num", "maxPtzZoomRatio", "areaEnable", "enable", "sdkversion", "cgiSdkFlag", "colorList",
     "mosaicSupport", "mosaicNum"});
constexpr auto k_camera_masks_color_support = fields_in_order<CameraPrivacyMask>({"colorSupport"});

// The camera's OSD as /6997 answers it (the font sizes are not answered) ...
constexpr auto k_camera_osd_fields = fields_in_order<CameraOsdRecord>(
    {"enable_text", "text_name", "textpos", "enable_date", "datepos", "dateformat", "enable_text_sub",
     "text_name_sub", "textpos_sub", "enable_date_sub", "datepos_sub", "dateformat_sub"});
// ... and /6996 takes it, with these besides.
constexpr auto k_camera_osd_set_fields = fields_in_order<CameraOsdRecord>({"ch", "fontSize", "fontSizeSub"});

// The editor draws the camera's masks in a frame of this size, whatever the camera's resolution.
constexpr int MASK_EDITOR_WIDTH = 460;
constexpr int MASK_EDITOR_HEIGHT = 260;

// ---- helpers ----------------------------------------------------------------------------------------------

// Mask areas and mosaic areas share one table: the first num + mosaicNum are valid, at most 28.
int camera_area_count(int32_t num, int32_t mosaic_num)
{
    const int64_t wanted = int64_t{num} + int64_t{mosaic_num};
    return static_cast<int>(std::clamp<int64_t>(wanted, 0, CAMERA_MASK_AREAS));
}

json_object *camera_area_json(const CameraMaskArea &area)
{
    json_object *o = json_object_new_object();
    json_put_int(o, "area_id", area.area_id);
    json_put_int(o, "enable", area.enable);
    json_put_int(o, "start_x", area.start_x);
    json_put_int(o, "start_y", area.start_y);
    json_put_int(o, "area_width", area.area_width);
    json_put_int(o, "area_height", area.area_height);
    json_put_int(o, "width", MASK_EDITOR_WIDTH);
    json_put_int(o, "height", MASK_EDITOR_HEIGHT);
    json_put_int(o, "fill_color", area.fill_color);
    json_put_int(o, "left", area.start_x);
    json_put_int(o, "top", area.start_y);
    json_put_int(o, "right", area.area_width);
    json_put_int(o, "bottom", area.area_height);
    json_put_int(o, "ratio", area.ratio);
    json_put_text(o, "name", field_text(area.name));
    return o;
}

// The camera reads: the row's request with the channel of member "id".
int exchange_camera_id(const char *request)
{
    JsonRequest body;
    if (kit_read_json(request, body))
        kit_exchange(static_cast<int32_t>(body.int_of("id")));
    return 0;
}

} // namespace

bool answer_daemon_int(const DaemonAnswer &answer, const char *key)
{
    int32_t value;
    std::memcpy(&value, answer.payload, sizeof value);
    JsonPtr result(json_object_new_object());
    json_put_int(result.get(), key, value);
    kit_answer_json(result.get());
    return true;
}

// ---- the recorder's OSD and privacy-mask records ----------------------------------------------------------

// The request text is the channel (atoi rule); no text or a channel outside 0 to 63: no answer.
int on_get_osd_info(const char *request)
{
    if (request == nullptr || request[0] == '\0')
        return 0;
    const int channel = request_atoi(request);
    if (!event_channel_valid(channel))
        return 0;
    OsdRecord record{};
    record.cam_id = channel;
    read_osd(VKDB_MAIN, &record, channel);
    JsonPtr answer(json_object_new_object());
    record_to_json(k_osd_fields, &record, answer.get());
    kit_answer_json(answer.get());
    return 0;
}

// Every member is required and range-checked by the row; the name is cut to 63 characters.
int on_set_osd_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("camId");
    kit_update_record<OsdRecord>(k_kind_osd, channel, [&](OsdRecord &record) {
        record_from_json(k_osd_settings_fields, body.get(), &record);
        return true;
    });
    kit_notice(REQ_OSD_CHANGED, OsdChangedPayload{channel, 1, 0});
    kit_answer_ok();
    return 0;
}

// The name is cut to 31 characters; the core daemon is not told.
int on_set_channel_name(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    char name[CHANNEL_NAME_SIZE] = {};
    copy_text(name, body.text("camName"));
    kit_update_record<OsdRecord>(k_kind_osd, body.int_of("camId"), [&](OsdRecord &record) {
        std::memset(record.cam_name, 0, sizeof record.cam_name);
        copy_text(record.cam_name, name);
        return true;
    });
    kit_answer_ok();
    return 0;
}

int on_get_privacy_masks(const char *)
{
    auto records = std::make_unique<PrivacyMaskRecord[]>(EVENT_CHANNELS);
    int count = 0;
    if (read_privacy_masks(VKDB_MAIN, records.get(), &count) != 0)
        count = 0;
    JsonPtr answer(json_object_new_array());
    for (int i = 0; i < std::clamp(count, 0, EVENT_CHANNELS); ++i) {
        json_object *mask = json_object_new_object();
        json_put_int(mask, "id", records[i].id);
        json_object *areas = json_object_new_array();
        for (const PrivacyMaskArea &area : records[i].areas) {
            json_object *a = json_object_new_object();
            record_to_json(k_privacy_area_fields, &area, a);
            json_object_array_add(areas, a);
        }
        json_object_object_add(mask, "area", areas);
        // Each record as text at once: one record's objects alive at a time, not 64 x 24 areas.
        json_object_array_add(answer.get(), json_prerendered(mask));
    }
    kit_answer_json(answer.get());
    return 0;
}

// ---- the camera's privacy masks -------------------------------------------------------------------------

int on_set_camera_privacy_masks(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    auto payload = std::make_unique<PrivacyMaskSetPayload>();
    std::memset(payload.get(), 0, sizeof *payload);
    CameraPrivacyMask &masks = payload->masks;
    masks.enable = body.int_of("enable");
    masks.cgi_sdk_flag = body.int_of("cgiSdkFlag");
    masks.num = body.int_of("num");
    masks.area_enable = body.int_of("areaMaskEnable");
    masks.mosaic_support = body.int_of("mosaicSupport");
    masks.mosaic_num = body.int_of("mosaicNum");
    int delete_mask = 0;
    if (body.get("delMask", &delete_mask))
        masks.delete_mask = delete_mask; // sign-extended

    // The areas the counts name, as far as the request's array holds them.
    json_object *areas = body.array("area");
    const int area_count = std::min(camera_area_count(masks.num, masks.mosaic_num), json_array_count(areas));
    for (int i = 0; i < area_count; ++i) {
        json_object *area = json_element(areas, i);
        if (json_object_is_type(area, json_type_object))
            record_from_json(k_camera_area_fields, area, &masks.areas[i]);
    }

    // The first "cnt" entries of "chnid" that name a channel; other entries are skipped.
    std::memset(payload->channels, '0', sizeof payload->channels);
    json_object *channels = body.array("chnid");
    const int listed = std::clamp(body.int_of("cnt"), 0, json_array_count(channels));
    for (int i = 0; i < listed; ++i) {
        int channel = -1;
        if (json_array_int(channels, i, &channel, 0, EVENT_CHANNELS - 1))
            payload->channels[channel] = '1';
    }
    kit_notice(REQ_CAMERA_MASKS_SET, *payload);
    kit_answer_ok();
    return 0;
}

int on_get_camera_privacy_masks(const char *request) { return exchange_camera_id(request); }

// One object per record of 7502.
bool on_get_camera_privacy_masks_cb(const DaemonAnswer &answer)
{
    JsonPtr result(json_object_new_array());
    for (int r = 0; r < std::max(answer.count, 1); ++r) {
        CameraPrivacyMask masks;
        std::memcpy(&masks, static_cast<const char *>(answer.payload) + size_t(r) * sizeof masks, sizeof masks);
        json_object *o = json_object_new_object();
        record_to_json(k_camera_masks_fields, &masks, o);
        json_object *areas = json_object_new_array();
        for (int a = 0; a < camera_area_count(masks.num, masks.mosaic_num); ++a)
            json_object_array_add(areas, camera_area_json(masks.areas[a]));
        json_object_object_add(o, "area", areas);
        record_to_json(k_camera_masks_color_support, &masks, o);
        json_object_array_add(result.get(), o);
    }
    kit_answer_json(result.get());
    return true;
}

int on_get_camera_model_type(const char *request) { return exchange_camera_id(request); }

bool on_get_camera_model_type_cb(const DaemonAnswer &answer) { return answer_daemon_int(answer, "result"); }

// The row refuses a channel outside 0 to 63 and an area outside 0 to 24 with the JSON error.
int on_delete_camera_privacy_mask(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    kit_notice(REQ_CAMERA_MASK_DELETE, CameraMaskAreaPayload{body.int_of("chan_id"), body.int_of("area_id")});
    kit_answer_ok();
    return 0;
}

int on_select_camera_privacy_mask(const char *request)
{
    JsonRequest body;
    if (kit_read_json(request, body))
        kit_exchange(CameraMaskAreaPayload{body.int_of("chnid"), body.int_of("maskid")});
    return 0;
}

bool on_select_camera_privacy_mask_cb(const DaemonAnswer &answer) { return answer_daemon_int(answer, "res"); }

// ---- the camera's OSD ---------------------------------------------------------------------------------

// Keys the request lacks stay 0; the texts are cut to 255 characters.
int on_set_camera_osd(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    auto record = std::make_unique<CameraOsdRecord>();
    std::memset(record.get(), 0, sizeof *record);
    record_from_json(k_camera_osd_set_fields, body.get(), record.get());
    record_from_json(k_camera_osd_fields, body.get(), record.get());
    kit_exchange(*record);
    return 0;
}

bool on_set_camera_osd_cb(const DaemonAnswer &answer)
{
    int32_t result;
    std::memcpy(&result, answer.payload, sizeof result);
    kit_answer_text(result == 0 ? "OK" : result == CAMERA_OSD_NOT_SUPPORTED ? "NO_SUPPORT" : "ERROR");
    return true;
}

int on_get_camera_osd(const char *request) { return exchange_camera_id(request); }

// An answer without a whole record is the text error; a negative channel means the camera gave
// no OSD (it is not connected).
bool on_get_camera_osd_cb(const DaemonAnswer &answer)
{
    if (answer.count < 1) {
        kit_answer_no_daemon();
        return true;
    }
    auto record = std::make_unique<CameraOsdRecord>();
    std::memcpy(record.get(), answer.payload, sizeof *record);
    JsonPtr result(json_object_new_object());
    if (record->ch >= 0)
        record_to_json(k_camera_osd_fields, record.get(), result.get());
    json_put_int(result.get(), "disconnect", record->ch >= 0 ? 1 : 0);
    kit_answer_json(result.get());
    return true;
}
