// OSD and privacy-mask family of the simulated core daemon: what each channel's camera shows on
// its picture (Channel::camera_osd) and which areas it masks (Channel::camera_masks), and the
// channel title the recorder keeps in its OSD record (Channel::osd_title).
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

#include "bounded_text.h"
#include "coresim.h"

namespace {

// A camera starts showing its channel's title and the date, with no masks.
Channel *camera_of(RecorderModel &model, int number)
{
    if (!event_channel_valid(number) || static_cast<size_t>(number) >= model.channels.size())
        return nullptr;
    Channel &channel = model.channels[number];
    if (!channel.camera_ready) {
        channel.camera_osd = CameraOsdRecord{};
        channel.camera_osd.ch = number;
        channel.camera_osd.enable_text = 1;
        copy_text(channel.camera_osd.text_name, channel.osd_title);
        channel.camera_osd.enable_date = 1;
        channel.camera_masks = CameraPrivacyMask{};
        copy_text(channel.camera_masks.sdk_version, "coresim 1.0");
        copy_text(channel.camera_masks.color_list, "0,1,2");
        channel.camera_masks.max_ptz_zoom_ratio = 1;
        channel.camera_masks.mosaic_support = 1;
        channel.camera_masks.color_support = 1;
        channel.camera_ready = true;
    }
    return &channel;
}

int mask_area_count(const CameraPrivacyMask &masks)
{
    return static_cast<int>(std::clamp<int64_t>(int64_t{masks.num} + masks.mosaic_num, 0, CAMERA_MASK_AREAS));
}

void on_get_camera_masks(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    CameraPrivacyMask masks{};
    if (const Channel *channel = camera_of(model, number))
        masks = channel->camera_masks;
    masks.channel = number;
    request.answer_record(masks);
}

void on_get_camera_model_type(RecorderModel &, CoreRequest &request) { request.answer_record(int32_t{0}); }

void on_delete_camera_mask(RecorderModel &model, CoreRequest &request)
{
    const auto target = request.arg<CameraMaskAreaPayload>();
    Channel *channel = camera_of(model, target.channel);
    if (channel == nullptr)
        return;
    CameraPrivacyMask &masks = channel->camera_masks;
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
        Channel *channel = payload.channels[n] == '1' ? camera_of(model, n) : nullptr;
        if (channel == nullptr)
            continue;
        CameraPrivacyMask &masks = channel->camera_masks;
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
    Channel *channel = camera_of(model, osd.ch);
    if (channel != nullptr)
        channel->camera_osd = osd;
    request.answer_record(int32_t{channel != nullptr ? 0 : 1});
}

void on_get_camera_osd(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    const Channel *channel = camera_of(model, number);
    CameraOsdRecord osd{};
    osd.ch = -1;
    if (channel != nullptr && channel->in_use)
        osd = channel->camera_osd;
    request.answer_record(osd);
}

void on_select_camera_mask(RecorderModel &model, CoreRequest &request)
{
    const auto target = request.arg<CameraMaskAreaPayload>();
    const Channel *channel = camera_of(model, target.channel);
    const bool known = channel != nullptr && target.area_id >= 0 && target.area_id < mask_area_count(channel->camera_masks);
    request.answer_record(int32_t{known ? 0 : -1});
}

void on_osd_changed(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    if (!event_channel_valid(number) || static_cast<size_t>(number) >= model.channels.size())
        return;
    OsdRecord record{};
    if (read_osd(VKDB_MAIN, &record, number) == 0)
        model.channels[number].osd_title = std::string(field_text(record.cam_name));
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
