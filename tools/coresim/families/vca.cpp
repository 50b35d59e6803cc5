// Smart analytics family of the simulated core daemon: each channel's camera keeps its VCA rules
// (VcaCameras), and every get answers what the last set stored. A set with a copyChn mask stores
// the same rule for the channels of the mask too. Gets report the camera's resolution (its main
// stream) wherever the record has one, so that the editor frame converts.
//
//   3237-3243, 3268, 3253, 3259, 1209, 1211   get a rule    -> the stored record
//   3244-3250, 3269, 3254, 3260, 1210, 1212   set a rule    -> result 0
//   3232 / 3231 fisheye mode; 3373 / 3374 fisheye camera check and set; 3257 VCA support;
//   3261 clear a people count; 1215 zoom state
// The smart-event notice 1412 is accepted: the actions live in the config database.
#include <array>

#include "coresim.h"
#include "dump_json.h"
#include "video/vca_records.h"

namespace {

// The rules a channel's camera holds, as the sets stored them (each record under the request that
// writes it).
struct VcaRules {
    VcaDetectionRecord region_entrance{}, region_exit{}, advanced_motion{}, tamper{}, loitering{}, human{};
    ObjectLeftRecord object_left{};
    LineCrossingRecord line_crossing{};
    PeopleCountRecord people_counting{};
    VcaSettingsRecord settings{};
    CameraLineCrossingRecord camera_line_crossing{};
    CameraVcaSettingsRecord camera_settings{};
    FisheyeMode fisheye{};
};
struct VcaCameras {
    std::array<VcaRules, MODEL_CHANNELS> channels{};
};

void dump_vca_of(const VcaCameras &cameras, const RecorderModel &, const Channel &channel, ChannelDump &out)
{
    const VcaRules &vca = cameras.channels[static_cast<size_t>(channel.number)];
    json_object_object_add(
        out.camera_events, "vca",
        dump::object({{"regionEntrance", dump::num(vca.region_entrance.enable)}, {"regionExit", dump::num(vca.region_exit.enable)},
                      {"advancedMotion", dump::num(vca.advanced_motion.enable)}, {"tamper", dump::num(vca.tamper.enable)},
                      {"lineCrossing", dump::num(vca.line_crossing.enable)}, {"loitering", dump::num(vca.loitering.enable)},
                      {"human", dump::num(vca.human.enable)}, {"objectLeft", dump::num(vca.object_left.left_enable)},
                      {"objectRemoved", dump::num(vca.object_left.remove_enable)},
                      {"fisheyeMount", dump::num(vca.fisheye.fishmount)}}));
}

CORESIM_MODEL_PART(VcaCameras, nullptr, nullptr);
CORESIM_CHANNEL_DUMP(VcaCameras, dump_vca_of);

VcaRules *rules_of(RecorderModel &model, int number) { return channel_state<VcaCameras>(model, number); }

// The stored rule of the channel in the request (a cleared one for a channel outside 0-63), with
// the camera's resolution where the record has one.
template <auto Rule> void on_get_rule(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>(0);
    using Record = std::remove_reference_t<decltype(std::declval<VcaRules>().*Rule)>;
    Record record{};
    if (const VcaRules *rules = rules_of(model, number)) {
        record = rules->*Rule;
        if constexpr (requires { record.width; }) {
            const Channel &channel = *model_channel(model, number);
            record.width = channel.main_stream.width;
            record.height = channel.main_stream.height;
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
        if (VcaRules *rules = (targets & (uint64_t{1} << n)) ? rules_of(model, n) : nullptr) {
            rules->*Rule = record;
            (rules->*Rule).chnid = n;
        }
    const int32_t result = rules_of(model, record.chnid) != nullptr ? 0 : -1;
    request.answer_record(result);
}

void on_set_fisheye_mode(RecorderModel &model, CoreRequest &request)
{
    const auto mode = request.arg<FisheyeMode>();
    VcaRules *rules = rules_of(model, mode.chnid);
    if (rules != nullptr) {
        rules->fisheye = mode;
        rules->fisheye.result = 0;
    }
    request.answer_record(int32_t{rules != nullptr ? 0 : -1});
}

// A camera with analytics answers support 1, type 1; a channel without a camera in use, 0.
void on_vca_support(RecorderModel &model, CoreRequest &request)
{
    VcaSupportRecord support{};
    support.chnid = request.arg<int32_t>(0);
    const Channel *channel = model_channel(model, support.chnid);
    support.support = support.type = channel != nullptr && channel->in_use ? 1 : 0;
    request.answer_record(support);
}

void on_clear_people_count(RecorderModel &model, CoreRequest &request)
{
    request.answer_record(int32_t{model_channel(model, request.arg<int32_t>(0)) != nullptr ? 0 : -1});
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
