// Camera parameters in the simulated core daemon: the settings of the cameras' own web interfaces
// that pages pass through the camera parameter request (3226; the PTZ speed, a fisheye camera's
// named presets), kept per channel by page and key. Every setting is accepted (8226 status 0).
//
//   3226 set a camera parameter -> 8226 int32 0
#include <json-c/json.h>
#include <map>
#include <string>

#include "bounded_text.h"
#include "camera_param_record.h"
#include "coresim.h"
#include "event_records.h"

namespace {

// (http page, key) -> value, per channel.
struct CameraParams {
    std::map<int, std::map<std::pair<std::string, std::string>, std::string>> channels;
};

void on_set_param(RecorderModel &model, CoreRequest &request)
{
    const auto param = request.arg<CameraParamRecord>();
    int32_t status = -1;
    if (event_channel_valid(param.id)) {
        model_part<CameraParams>(model).channels[param.id][{std::string(field_text(param.httpname)),
                                                            std::string(field_text(param.key))}] =
            std::string(field_text(param.value));
        status = 0;
    }
    request.answer_record(status);
}

// {"<channel>": {"<page> <key>": value ...}} for the channels that received any.
void dump_params(const CameraParams &params, const RecorderModel &, json_object *root)
{
    json_object *channels = json_object_new_object();
    for (const auto &[channel, settings] : params.channels) {
        json_object *entry = json_object_new_object();
        for (const auto &[name, value] : settings)
            json_object_object_add(entry, (name.first + " " + name.second).c_str(),
                                   json_object_new_string_len(value.data(), static_cast<int>(value.size())));
        json_object_object_add(channels, std::to_string(channel).c_str(), entry);
    }
    json_object_object_add(root, "cameraParams", channels);
}

CORESIM_MODEL_PART(CameraParams, nullptr, dump_params);

constexpr FamilyHandler k_camera_params[] = {
    {Role::Answers, row("/5008"), on_set_param},
};

} // namespace

CORESIM_FAMILY(camera_params, k_camera_params);
