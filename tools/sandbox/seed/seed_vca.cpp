// Seed of the smart-event actions: a fresh recorder has one event-action record per channel (0 to
// 63) and smart event (0 to 8), every action off, so that the pages that read a smart event's
// record before changing it find one. Schedules, white-LED, HTTP-notification and PTZ actions
// start empty.
#include "seed.h"
#include "video/vca_records.h"

static void seed_smart_events()
{
    const EventActionRecord record{};
    vkdb_atomic(VKDB_MAIN, [&] {
        for (const SmartEventTables &event : k_smart_event_tables)
            if (vkdb_copy(VKDB_MAIN, k_kind_smart_event, &record, ~uint64_t{0}, event.name) != 0)
                return false;
        return true;
    });
}
SANDBOX_SEED(seed_smart_events);
