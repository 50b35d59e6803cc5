// Config-database stores of the cameras' alarm point names (see alarm_records.h): the 64 channels
// of one alarm index at once.
#include "alarm_records.h"

#include <cstring>

namespace {

// Every channel's record of the index's table, each the stored one or a cleared one carrying its
// channel and index.
template <typename Record>
int read_names(const char *db, const VkdbKind &kind, Record records[EVENT_CHANNELS], int index, const char *table)
{
    if (records == nullptr)
        return -1;
    for (int channel = 0; channel < EVENT_CHANNELS; ++channel) {
        std::memset(static_cast<void *>(&records[channel]), 0, sizeof(Record));
        vkdb_read(db, kind, channel, &records[channel], table);
        records[channel].channel = channel;
        records[channel].index = index;
    }
    return 0;
}

} // namespace

int read_alarm_chnIn_event_names(const char *db, CameraAlarmInName records[EVENT_CHANNELS], int index)
{
    if (!camera_alarm_input_valid(index))
        return -1;
    return read_names(db, k_kind_alarm_chn_in_name, records, index, k_chn_in_tables[index]);
}

int read_alarm_chnOut_event_names(const char *db, CameraAlarmOutName records[EVENT_CHANNELS], int index)
{
    if (!camera_alarm_output_valid(index))
        return -1;
    return read_names(db, k_kind_alarm_chn_out_name, records, index, k_chn_out_tables[index]);
}

int write_alarm_chnOut_event_names(const char *db, const CameraAlarmOutName records[EVENT_CHANNELS], int index,
                                   uint64_t mask)
{
    if (records == nullptr || !camera_alarm_output_valid(index))
        return -1;
    return vkdb_atomic(db, [&] {
        for (int channel = 0; channel < EVENT_CHANNELS; ++channel)
            if ((mask & (uint64_t{1} << channel)) &&
                vkdb_write_id(db, k_kind_alarm_chn_out_name, channel, &records[channel], k_chn_out_tables[index]) != 0)
                return false;
        return true;
    });
}
