// Licence-plate family of the simulated core daemon: each camera's recognition settings
// (Channel::anpr) and plate wildcards (Channel::plate_wildcards), and the daemon's copy of the
// actions of each list mode (Channel::anpr_actions).
//
//   3289 get the recognition settings    -> 8289 with the channel's settings
//   3290 set the recognition settings    -> 8290 result 0 (-1: no such channel)
//   3293 get ANPR support                -> 8293: the recorder's channels recognise plates
//   1207 get the plate wildcards         -> 6207 with the channel's wildcards
//   1208 set the plate wildcards         -> 6208 result 0 (-1: no such channel)
//   1416 a mode's actions changed        (the mode's event record reloaded from the database)
#include "coresim.h"

namespace {

constexpr int32_t k_done = 0;
constexpr int32_t k_no_channel = -1;
constexpr int32_t k_anpr_version = 1;

Channel *channel_of(RecorderModel &model, int number)
{
    return event_channel_valid(number) && static_cast<size_t>(number) < model.channels.size() ? &model.channels[number]
                                                                                                : nullptr;
}

void answer_result(CoreRequest &request, int32_t result) { request.answer_record(AnprResult{result}); }

// A camera that was never set answers the resolution of its main stream.
void on_get_settings(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    AnprSettings settings{};
    if (const Channel *channel = channel_of(model, number)) {
        settings = channel->anpr;
        if (settings.resolution_width == 0 && settings.resolution_height == 0) {
            settings.resolution_width = channel->main_stream.width;
            settings.resolution_height = channel->main_stream.height;
        }
    }
    settings.chnid = number;
    request.answer_record(settings);
}

// The request's record kept in `place` of the channel it names; result 0, or -1 (nothing kept)
// for no such channel.
template <typename T> T *store_record(RecorderModel &model, CoreRequest &request, T Channel::*place)
{
    const auto record = request.arg<T>();
    Channel *channel = channel_of(model, record.chnid);
    if (channel == nullptr) {
        answer_result(request, k_no_channel);
        return nullptr;
    }
    channel->*place = record;
    answer_result(request, k_done);
    return &(channel->*place);
}

// The camera keeps what it is given; whether it is in night mode is its own.
void on_set_settings(RecorderModel &model, CoreRequest &request)
{
    const Channel *channel = channel_of(model, request.arg<int32_t>());
    const int32_t in_night_mode = channel != nullptr ? channel->anpr.in_night_mode : 0;
    if (AnprSettings *stored = store_record(model, request, &Channel::anpr))
        stored->in_night_mode = in_night_mode;
}

void on_get_support(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    const Channel *channel = channel_of(model, number);
    const bool supported = channel != nullptr && channel->in_use;
    request.answer_record(AnprSupport{number, supported ? 1 : 0, supported ? k_anpr_version : 0});
}

void on_get_wildcards(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    PlateWildcards wildcards{};
    if (const Channel *channel = channel_of(model, number))
        wildcards = channel->plate_wildcards;
    wildcards.chnid = number;
    request.answer_record(wildcards);
}

void on_set_wildcards(RecorderModel &model, CoreRequest &request)
{
    store_record(model, request, &Channel::plate_wildcards);
}

void on_actions_changed(RecorderModel &model, CoreRequest &request)
{
    const auto notice = request.arg<AnprModeNotice>();
    Channel *channel = channel_of(model, notice.chnid);
    if (channel == nullptr || !anpr_mode_valid(notice.mode))
        return;
    EventActionRecord record{};
    read_anpr_event(VKDB_MAIN, &record, notice.chnid, notice.mode);
    channel->anpr_actions[notice.mode - ANPR_MODE_GENERAL] = record;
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
