// OSD and privacy-mask family of the simulated core daemon: what each channel's camera shows on
// its picture and which areas it masks (OsdCameras), and the channel title the recorder keeps in
// its OSD record (Channel::osd_title).
//
//   2502 a camera's privacy masks      -> 7502 with the channel's masks
//   2503 a camera's model type         -> 7503 (0)
//   2508 delete a mask area            (the area leaves the channel's masks)
//   2509 masks for chosen channels     (kept for every channel whose character is '1')
//   3210 set a camera's OSD            -> 8210: 0, or 1 for a channel that does not exist
//   3211 a camera's OSD                -> 8211 with the channel's OSD; a channel beyond the
//                                         recorder's cameras answers channel -1 (no camera)
//   3353 select a mask for editing     -> 8353: 0, or -1 for an area the camera does not have
//   1007 a channel's stored OSD changed (its title reloaded from the database)
#include <algorithm>
#include <array>

#include "bounded_text.h"
#include "coresim.h"
#include "dump_json.h"
#include "video/osd_records.h"

namespace {

// What a channel's camera shows and masks (3210/3211, 2502/2508/2509), set up from the channel's
// title on first use.
struct OsdCamera {
    CameraOsdRecord osd{};
    CameraPrivacyMask masks{};
    bool ready = false;
};
struct OsdCameras {
    std::array<OsdCamera, MODEL_CHANNELS> channels{};
};

void dump_osd_of(const OsdCameras &cameras, const RecorderModel &, const Channel &channel, ChannelDump &out)
{
    const OsdCamera &camera = cameras.channels[static_cast<size_t>(channel.number)];
    const CameraPrivacyMask &masks = camera.masks;
    const int areas = std::clamp(int{masks.num}, 0, CAMERA_MASK_AREAS);
    int masks_on = 0;
    for (int i = 0; i < areas; ++i)
        masks_on += masks.areas[i].enable != 0;
    json_object_object_add(out.camera_events, "osd",
                           dump::object({{"text", dump::text(field_text(camera.osd.text_name))},
                                         {"showText", dump::num(camera.osd.enable_text)},
                                         {"showDate", dump::num(camera.osd.enable_date)}}));
    json_object_object_add(out.camera_events, "privacyMasks",
                           dump::object({{"enable", dump::num(masks.enable)}, {"areas", dump::num(areas)},
                                         {"areasOn", dump::num(masks_on)}}));
}

CORESIM_MODEL_PART(OsdCameras, nullptr, nullptr);
CORESIM_CHANNEL_DUMP(OsdCameras, dump_osd_of);

// A camera starts showing its channel's title and the date, with no masks.
OsdCamera *camera_of(RecorderModel &model, int number)
{
    OsdCamera *camera = channel_state<OsdCameras>(model, number);
    if (camera == nullptr || camera->ready)
        return camera;
    const Channel &channel = *model_channel(model, number);
    camera->osd = CameraOsdRecord{};
    camera->osd.ch = number;
    camera->osd.enable_text = 1;
    copy_text(camera->osd.text_name, channel.osd_title);
    camera->osd.enable_date = 1;
    camera->masks = CameraPrivacyMask{};
    copy_text(camera->masks.sdk_version, "coresim 1.0");
    copy_text(camera->masks.color_list, "0,1,2");
    camera->masks.max_ptz_zoom_ratio = 1;
    camera->masks.mosaic_support = 1;
    camera->masks.color_support = 1;
    camera->ready = true;
    return camera;
}

int mask_area_count(const CameraPrivacyMask &masks)
{
    return static_cast<int>(std::clamp<int64_t>(int64_t{masks.num} + masks.mosaic_num, 0, CAMERA_MASK_AREAS));
}

void on_get_camera_masks(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    CameraPrivacyMask masks{};
    if (const OsdCamera *camera = camera_of(model, number))
        masks = camera->masks;
    masks.channel = number;
    request.answer_record(masks);
}

void on_get_camera_model_type(RecorderModel &, CoreRequest &request) { request.answer_record(int32_t{0}); }

void on_delete_camera_mask(RecorderModel &model, CoreRequest &request)
{
    const auto target = request.arg<CameraMaskAreaPayload>();
    OsdCamera *camera = camera_of(model, target.channel);
    if (camera == nullptr)
        return;
    CameraPrivacyMask &masks = camera->masks;
    const int count = mask_area_count(masks);
    for (int i = 0; i < count; ++i) {
        if (masks.areas[i].area_id != target.area_id)
            continue;
        std::copy(masks.areas + i + 1, masks.areas + count, masks.areas + i);
        masks.areas[count - 1] = CameraMaskArea{};
        if (i < masks.num)
            --masks.num;
        else
            --masks.mosaic_num;
        return;
    }
}

// The request's masks replace those of each chosen camera; what the camera says of itself (its
// SDK, colours, zoom) stays.
void on_set_camera_masks(RecorderModel &model, CoreRequest &request)
{
    const auto payload = request.arg<PrivacyMaskSetPayload>();
    for (int n = 0; n < EVENT_CHANNELS; ++n) {
        OsdCamera *camera = payload.channels[n] == '1' ? camera_of(model, n) : nullptr;
        if (camera == nullptr)
            continue;
        CameraPrivacyMask &masks = camera->masks;
        masks.enable = payload.masks.enable;
        masks.num = payload.masks.num;
        masks.cgi_sdk_flag = payload.masks.cgi_sdk_flag;
        masks.area_enable = payload.masks.area_enable;
        masks.mosaic_num = payload.masks.mosaic_num;
        std::copy(std::begin(payload.masks.areas), std::end(payload.masks.areas), masks.areas);
    }
}

void on_set_camera_osd(RecorderModel &model, CoreRequest &request)
{
    const auto osd = request.arg<CameraOsdRecord>();
    OsdCamera *camera = camera_of(model, osd.ch);
    if (camera != nullptr)
        camera->osd = osd;
    request.answer_record(int32_t{camera != nullptr ? 0 : 1});
}

void on_get_camera_osd(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    const OsdCamera *camera = camera_of(model, number);
    CameraOsdRecord osd{};
    osd.ch = -1;
    if (camera != nullptr && model_channel(model, number)->in_use)
        osd = camera->osd;
    request.answer_record(osd);
}

void on_select_camera_mask(RecorderModel &model, CoreRequest &request)
{
    const auto target = request.arg<CameraMaskAreaPayload>();
    const OsdCamera *camera = camera_of(model, target.channel);
    const bool known = camera != nullptr && target.area_id >= 0 && target.area_id < mask_area_count(camera->masks);
    request.answer_record(int32_t{known ? 0 : -1});
}

void on_osd_changed(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    Channel *channel = model_channel(model, number);
    OsdRecord record{};
    if (channel != nullptr && read_osd(VKDB_MAIN, &record, number) == 0)
        channel->osd_title = std::string(field_text(record.cam_name));
}

constexpr FamilyHandler k_osd[] = {
    {Role::Answers, row("/6115"), on_get_camera_masks},
    {Role::Answers, row("/6116"), on_get_camera_model_type},
    {Role::Answers, row("/6996"), on_set_camera_osd},
    {Role::Answers, row("/6997"), on_get_camera_osd},
    {Role::Answers, row("/6198"), on_select_camera_mask},
    {Role::Observes, request(REQ_CAMERA_MASK_DELETE), on_delete_camera_mask},
    {Role::Observes, request(REQ_CAMERA_MASKS_SET), on_set_camera_masks},
    {Role::Observes, request(REQ_OSD_CHANGED), on_osd_changed},
};

} // namespace

CORESIM_FAMILY(osd, k_osd);
