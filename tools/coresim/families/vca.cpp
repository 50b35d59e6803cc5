// Smart analytics family of the simulated core daemon: each channel's camera keeps its VCA rules
// (Channel::vca, model/vca_model.h), and every get answers what the last set stored. A set with a
// copyChn mask stores the same rule for the channels of the mask too. Gets report the camera's
// resolution (its main stream) wherever the record has one, so that the editor frame converts.
//
//   3237-3243, 3268, 3253, 3259, 1209, 1211   get a rule    -> the stored record
//   3244-3250, 3269, 3254, 3260, 1210, 1212   set a rule    -> result 0
//   3232 / 3231 fisheye mode; 3373 / 3374 fisheye camera check and set; 3257 VCA support;
//   3261 clear a people count; 1215 zoom state
// The smart-event notice 1412 is accepted: the actions live in the config database.
#include "coresim.h"

namespace {

Channel *channel_of(RecorderModel &model, int number)
{
    return event_channel_valid(number) && static_cast<size_t>(number) < model.channels.size() ? &model.channels[number]
                                                                                                : nullptr;
}

// The stored rule of the channel in the request (a cleared one for a channel outside 0-63), with
// the camera's resolution where the record has one.
template <auto Rule> void on_get_rule(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>(0);
    using Record = std::remove_reference_t<decltype(std::declval<VcaRules>().*Rule)>;
    Record record{};
    if (const Channel *channel = channel_of(model, number)) {
        record = channel->vca.*Rule;
        if constexpr (requires { record.width; }) {
            record.width = channel->main_stream.width;
            record.height = channel->main_stream.height;
        }
    }
    record.chnid = number;
    request.answer_record(record);
}

// Stores the rule for its channel and the channels of its copyChn mask; answers result 0 (-1 for
// a channel the recorder does not have).
template <auto Rule> void on_set_rule(RecorderModel &model, CoreRequest &request)
{
    using Record = std::remove_reference_t<decltype(std::declval<VcaRules>().*Rule)>;
    const auto record = request.arg<Record>();
    uint64_t targets = event_channel_valid(record.chnid) ? uint64_t{1} << record.chnid : 0;
    if constexpr (requires { record.copy_chn; })
        targets |= get_channel_mask(record.copy_chn, sizeof record.copy_chn);
    for (int n = 0; n < EVENT_CHANNELS; ++n)
        if (Channel *channel = (targets & (uint64_t{1} << n)) ? channel_of(model, n) : nullptr) {
            channel->vca.*Rule = record;
            (channel->vca.*Rule).chnid = n;
        }
    const int32_t result = channel_of(model, record.chnid) != nullptr ? 0 : -1;
    request.answer_record(result);
}

void on_set_fisheye_mode(RecorderModel &model, CoreRequest &request)
{
    const auto mode = request.arg<FisheyeMode>();
    Channel *channel = channel_of(model, mode.chnid);
    if (channel != nullptr) {
        channel->vca.fisheye = mode;
        channel->vca.fisheye.result = 0;
    }
    request.answer_record(int32_t{channel != nullptr ? 0 : -1});
}

// A camera with analytics answers support 1, type 1; a channel without a camera in use, 0.
void on_vca_support(RecorderModel &model, CoreRequest &request)
{
    VcaSupportRecord support{};
    support.chnid = request.arg<int32_t>(0);
    const Channel *channel = channel_of(model, support.chnid);
    support.support = support.type = channel != nullptr && channel->in_use ? 1 : 0;
    request.answer_record(support);
}

void on_clear_people_count(RecorderModel &model, CoreRequest &request)
{
    request.answer_record(int32_t{channel_of(model, request.arg<int32_t>(0)) != nullptr ? 0 : -1});
}

// Every camera answers as a fisheye camera with two streams, mounted and shown the default way.
void on_check_fisheye_camera(RecorderModel &, CoreRequest &request)
{
    request.answer_record(FisheyeCameraCheck{1, 0, 0, 0, 2});
}
void on_set_fisheye_camera(RecorderModel &, CoreRequest &request) { request.answer_record(int32_t{0}); }

void on_zoom_state(RecorderModel &, CoreRequest &request)
{
    request.answer_record(CameraZoomState{request.arg<int32_t>(0), 0, 1});
}

constexpr FamilyHandler k_vca[] = {
    {Role::Answers, row("/6132"), on_get_rule<&VcaRules::region_entrance>},
    {Role::Answers, request(REQ_REGION_EXIT_GET), on_get_rule<&VcaRules::region_exit>},
    {Role::Answers, row("/6133"), on_set_rule<&VcaRules::region_entrance>},
    {Role::Answers, request(REQ_REGION_EXIT_SET), on_set_rule<&VcaRules::region_exit>},
    {Role::Answers, row("/6134"), on_get_rule<&VcaRules::advanced_motion>},
    {Role::Answers, row("/6135"), on_set_rule<&VcaRules::advanced_motion>},
    {Role::Answers, row("/6136"), on_get_rule<&VcaRules::tamper>},
    {Role::Answers, row("/6137"), on_set_rule<&VcaRules::tamper>},
    {Role::Answers, row("/6138"), on_get_rule<&VcaRules::line_crossing>},
    {Role::Answers, row("/6139"), on_set_rule<&VcaRules::line_crossing>},
    {Role::Answers, row("/6140"), on_get_rule<&VcaRules::loitering>},
    {Role::Answers, row("/6141"), on_set_rule<&VcaRules::loitering>},
    {Role::Answers, row("/6142"), on_get_rule<&VcaRules::human>},
    {Role::Answers, row("/6143"), on_set_rule<&VcaRules::human>},
    {Role::Answers, row("/6144"), on_get_rule<&VcaRules::people_counting>},
    {Role::Answers, row("/6145"), on_set_rule<&VcaRules::people_counting>},
    {Role::Answers, row("/6146"), on_get_rule<&VcaRules::settings>},
    {Role::Answers, row("/6147"), on_set_rule<&VcaRules::settings>},
    {Role::Answers, row("/6172"), on_get_rule<&VcaRules::object_left>},
    {Role::Answers, row("/6171"), on_set_rule<&VcaRules::object_left>},
    {Role::Answers, row("/6192"), on_get_rule<&VcaRules::camera_line_crossing>},
    {Role::Answers, row("/6193"), on_set_rule<&VcaRules::camera_line_crossing>},
    {Role::Answers, row("/6194"), on_get_rule<&VcaRules::camera_settings>},
    {Role::Answers, row("/6195"), on_set_rule<&VcaRules::camera_settings>},
    {Role::Answers, row("/6130"), on_get_rule<&VcaRules::fisheye>},
    {Role::Answers, row("/6131"), on_set_fisheye_mode},
    {Role::Answers, row("/6154"), on_clear_people_count},
    {Role::Answers, row("/6157"), on_vca_support},
    {Role::Answers, row("/6196"), on_check_fisheye_camera},
    {Role::Answers, row("/6197"), on_set_fisheye_camera},
    {Role::Answers, row("/6189"), on_zoom_state},
};

} // namespace

CORESIM_FAMILY(vca, k_vca);
