// The stores of the counting regions' actions (people_counting_records.h): thin wrappers over the
// config-database kinds, the region chosen by its table name. A region or a schedule kind that does
// not exist reads and writes nothing.
#include "people_counting_records.h"

// Region 2, for example, reads the record keyed by channel and table "region2"; a region outside 0
// to 3 returns -1 before the database is touched.
int read_regional_pcnt_event(const char *db, EventActionRecord *record, int channel, int region)
{
    if (!counting_region_valid(region))
        return -1;
    return vkdb_read(db, k_kind_regional_pcnt_event, channel, record, k_counting_region_tables[region]);
}

// No channel argument: the kind's key is the record's chnid, so the caller must set chnid before
// writing.
int write_regional_pcnt_event(const char *db, const EventActionRecord *record, int region)
{
    if (!counting_region_valid(region))
        return -1;
    return vkdb_write(db, k_kind_regional_pcnt_event, record, k_counting_region_tables[region]);
}

// Writes the one record to every channel whose bit is set in `mask`, under the region's table.
int copy_regional_pcnt_event(const char *db, const EventActionRecord *record, int region, uint64_t mask)
{
    if (!counting_region_valid(region))
        return -1;
    return vkdb_copy(db, k_kind_regional_pcnt_event, record, mask, k_counting_region_tables[region]);
}

// Kind 5, or any kind other than 1, 2, 3, 4 and 6, has no name and returns -1 without reading.
int read_regional_pcnt_schedule(const char *db, int kind, ScheduleRecord *schedule, int channel, int region)
{
    const char *name = regional_schedule_kind_name(kind);
    if (name == nullptr || !counting_region_valid(region))
        return -1;
    return read_event_schedule(db, name, channel, schedule, k_counting_region_tables[region]);
}

int write_regional_pcnt_schedule(const char *db, int kind, const ScheduleRecord *schedule, int channel, int region)
{
    const char *name = regional_schedule_kind_name(kind);
    if (name == nullptr || !counting_region_valid(region))
        return -1;
    return write_event_schedule(db, name, channel, schedule, k_counting_region_tables[region]);
}

// Unlike the read and write, the mask comes before the region here.
int copy_regional_pcnt_schedule(const char *db, int kind, const ScheduleRecord *schedule, uint64_t mask, int region)
{
    const char *name = regional_schedule_kind_name(kind);
    if (name == nullptr || !counting_region_valid(region))
        return -1;
    return copy_event_schedules(db, name, schedule, mask, k_counting_region_tables[region]);
}
