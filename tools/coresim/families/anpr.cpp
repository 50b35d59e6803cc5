// Licence-plate family of the simulated core daemon: each camera's recognition settings and plate
// wildcards, and the daemon's copy of the actions of each list mode (AnprCameras).
//
//   3289 get the recognition settings    -> 8289 with the channel's settings
//   3290 set the recognition settings    -> 8290 result 0 (-1: no such channel)
//   3293 get ANPR support                -> 8293: the recorder's channels recognise plates
//   1207 get the plate wildcards         -> 6207 with the channel's wildcards
//   1208 set the plate wildcards         -> 6208 result 0 (-1: no such channel)
//   1416 a mode's actions changed        (the mode's event record reloaded from the database)
#include <array>

#include "coresim.h"
#include "dump_json.h"
#include "video/anpr_records.h"

namespace {

constexpr int32_t k_done = 0;
constexpr int32_t k_no_channel = -1;
constexpr int32_t k_anpr_version = 1;

struct AnprCamera {
    AnprSettings settings{};             // the camera's recognition settings (3289, 3290)
    PlateWildcards plate_wildcards{};    // the camera's plate wildcards (1207, 1208)
    EventActionRecord mode_actions[4]{}; // modes -1 to 2, reloaded on 1416
};
struct AnprCameras {
    std::array<AnprCamera, MODEL_CHANNELS> channels{};
};

void dump_anpr_of(const AnprCameras &cameras, const RecorderModel &, const Channel &channel, ChannelDump &out)
{
    const AnprCamera &camera = cameras.channels[static_cast<size_t>(channel.number)];
    json_object_object_add(out.camera_events, "anpr", dump::object({{"enable", dump::num(camera.settings.enable)}}));
}

CORESIM_MODEL_PART(AnprCameras, nullptr, nullptr);
CORESIM_CHANNEL_DUMP(AnprCameras, dump_anpr_of);

AnprCamera *camera_of(RecorderModel &model, int number) { return channel_state<AnprCameras>(model, number); }

void answer_result(CoreRequest &request, int32_t result) { request.answer_record(AnprResult{result}); }

// A camera that was never set answers the resolution of its main stream.
void on_get_settings(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    AnprSettings settings{};
    if (const AnprCamera *camera = camera_of(model, number)) {
        settings = camera->settings;
        if (settings.resolution_width == 0 && settings.resolution_height == 0) {
            const Channel &channel = *model_channel(model, number);
            settings.resolution_width = channel.main_stream.width;
            settings.resolution_height = channel.main_stream.height;
        }
    }
    settings.chnid = number;
    request.answer_record(settings);
}

// The request's record kept in `place` of the camera it names; result 0, or -1 (nothing kept)
// for no such channel.
template <typename T> T *store_record(RecorderModel &model, CoreRequest &request, T AnprCamera::*place)
{
    const auto record = request.arg<T>();
    AnprCamera *camera = camera_of(model, record.chnid);
    if (camera == nullptr) {
        answer_result(request, k_no_channel);
        return nullptr;
    }
    camera->*place = record;
    answer_result(request, k_done);
    return &(camera->*place);
}

// The camera keeps what it is given; whether it is in night mode is its own.
void on_set_settings(RecorderModel &model, CoreRequest &request)
{
    const AnprCamera *camera = camera_of(model, request.arg<int32_t>());
    const int32_t in_night_mode = camera != nullptr ? camera->settings.in_night_mode : 0;
    if (AnprSettings *stored = store_record(model, request, &AnprCamera::settings))
        stored->in_night_mode = in_night_mode;
}

void on_get_support(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    const Channel *channel = model_channel(model, number);
    const bool supported = channel != nullptr && channel->in_use;
    request.answer_record(AnprSupport{number, supported ? 1 : 0, supported ? k_anpr_version : 0});
}

void on_get_wildcards(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    PlateWildcards wildcards{};
    if (const AnprCamera *camera = camera_of(model, number))
        wildcards = camera->plate_wildcards;
    wildcards.chnid = number;
    request.answer_record(wildcards);
}

void on_set_wildcards(RecorderModel &model, CoreRequest &request)
{
    store_record(model, request, &AnprCamera::plate_wildcards);
}

void on_actions_changed(RecorderModel &model, CoreRequest &request)
{
    const auto notice = request.arg<AnprModeNotice>();
    AnprCamera *camera = camera_of(model, notice.chnid);
    if (camera == nullptr || !anpr_mode_valid(notice.mode))
        return;
    EventActionRecord record{};
    read_anpr_event(VKDB_MAIN, &record, notice.chnid, notice.mode);
    camera->mode_actions[notice.mode - ANPR_MODE_GENERAL] = record;
}

constexpr FamilyHandler k_anpr[] = {
    {Role::Answers, row("/6181"), on_get_settings},
    {Role::Answers, row("/6182"), on_set_settings},
    {Role::Answers, row("/6186"), on_get_support},
    {Role::Answers, row("/6190"), on_get_wildcards},
    {Role::Answers, row("/6191"), on_set_wildcards},
    {Role::Observes, request(REQ_ANPR_ACTIONS_CHANGED), on_actions_changed},
};

} // namespace

CORESIM_FAMILY(anpr, k_anpr);
