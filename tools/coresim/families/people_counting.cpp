// Regional people counting of the simulated core daemon: the counting settings and regions each
// camera holds (CountingCameras). The actions of the regions are the recorder's, in the config
// database; the daemon keeps nothing of them.
//
//   1220 a camera's counting settings  -> 6220 with the channel's record (result 0); a channel
//                                         that does not exist answers result -1
//   1221 set a camera's settings       -> 6221: 0, or -1 for a channel that does not exist
#include <array>

#include "coresim.h"
#include "dump_json.h"
#include "video/people_counting_records.h"

namespace {

struct CountingCameras {
    std::array<RegionalCountingRecord, MODEL_CHANNELS> channels{}; // what each camera holds (1220, 1221)
};

void dump_counting_of(const CountingCameras &cameras, const RecorderModel &, const Channel &channel, ChannelDump &out)
{
    const RegionalCountingRecord &counting = cameras.channels[static_cast<size_t>(channel.number)];
    int regions_on = 0;
    for (const CountingRegion &region : counting.regions)
        regions_on += region.enable != 0;
    json_object_object_add(out.camera_events, "counting",
                           dump::object({{"sensitivity", dump::num(counting.sensitivity)}, {"regionsOn", dump::num(regions_on)}}));
}

CORESIM_MODEL_PART(CountingCameras, nullptr, nullptr);
CORESIM_CHANNEL_DUMP(CountingCameras, dump_counting_of);

void on_get_counting(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    RegionalCountingRecord record{};
    if (const RegionalCountingRecord *held = channel_state<CountingCameras>(model, number))
        record = *held;
    else
        record.result = -1;
    record.chnid = number;
    request.answer_record(record);
}

void on_set_counting(RecorderModel &model, CoreRequest &request)
{
    auto record = request.arg<RegionalCountingRecord>();
    RegionalCountingRecord *held = channel_state<CountingCameras>(model, record.chnid);
    if (held != nullptr) {
        record.result = 0;
        *held = record;
    }
    request.answer_record(int32_t{held != nullptr ? 0 : -1});
}

constexpr FamilyHandler k_people_counting[] = {
    {Role::Answers, row("/6096"), on_get_counting},
    {Role::Answers, row("/6097"), on_set_counting},
};

} // namespace

CORESIM_FAMILY(people_counting, k_people_counting);
