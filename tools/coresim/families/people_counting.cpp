// Regional people counting of the simulated core daemon: the counting settings and regions each
// camera holds (Channel::counting). The actions of the regions are the recorder's, in the config
// database; the daemon keeps nothing of them.
//
//   1220 a camera's counting settings  -> 6220 with the channel's record (result 0); a channel
//                                         that does not exist answers result -1
//   1221 set a camera's settings       -> 6221: 0, or -1 for a channel that does not exist
#include "coresim.h"

namespace {

Channel *channel_of(RecorderModel &model, int number)
{
    return event_channel_valid(number) && static_cast<size_t>(number) < model.channels.size() ? &model.channels[number]
                                                                                                : nullptr;
}

void on_get_counting(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    RegionalCountingRecord record{};
    if (const Channel *channel = channel_of(model, number))
        record = channel->counting;
    else
        record.result = -1;
    record.chnid = number;
    request.answer_record(record);
}

void on_set_counting(RecorderModel &model, CoreRequest &request)
{
    auto record = request.arg<RegionalCountingRecord>();
    Channel *channel = channel_of(model, record.chnid);
    if (channel != nullptr) {
        record.result = 0;
        channel->counting = record;
    }
    request.answer_record(int32_t{channel != nullptr ? 0 : -1});
}

constexpr FamilyHandler k_people_counting[] = {
    {Role::Answers, row("/6096"), on_get_counting},
    {Role::Answers, row("/6097"), on_set_counting},
};

} // namespace

CORESIM_FAMILY(people_counting, k_people_counting);
