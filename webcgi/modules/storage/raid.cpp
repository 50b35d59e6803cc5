// Storage module, RAID family: creating and removing arrays, hot spares, rebuilds, and the RAID
// mode parameter. The daemon builds the arrays; its answers are one status word each, answered
// "OK" or "Error" by the module's shared builder.
#include <cstdio>

#include "storage.h"
#include "web_utils.h"

namespace {

constexpr int RAID_ID_FIRST = 10;
constexpr int RAID_REMOVE_ID_LAST = 16;

} // namespace

// /6104: create an array. The row checks "id" 10-15, "enable", and "sata_port", "sata_cnt",
// "level" of 0 or more.
int on_set_raid_create(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    RaidPayload raid{};
    raid.id = body.int_of("id");
    raid.enable = body.int_of("enable");
    raid.level = body.int_of("level");
    raid.member_count = body.int_of("sata_cnt");
    // Members from the "sata_port" mask: bit n adds member n, lowest first.
    const int sata_port = body.int_of("sata_port");
    int members = 0;
    for (int bit = 0; bit < STORAGE_MAX_RAID_MEMBERS; ++bit)
        if (sata_port & (1 << bit))
            raid.members[members++] = bit;
    kit_exchange(raid);
    return 0;
}

// /6105: remove an array; the request text is the bare RAID id.
int on_set_raid_delete(const char *request)
{
    JsonPtr parsed = json_parse_request(request);
    const int id = request_atoi(request);
    if (!parsed || id < RAID_ID_FIRST || id > RAID_REMOVE_ID_LAST) {
        kit_refuse();
        return 0;
    }
    RaidPayload raid{};
    raid.id = id;
    kit_exchange(raid);
    return 0;
}

// /6106: set ("hotflag" non-zero: the row's request) or clear a hot spare.
int on_set_raid_hot_spare(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int32_t port = body.int_of("port");
    if (body.int_of("hotflag") != 0)
        kit_exchange(port);
    else
        kit_exchange_request(REQ_HOT_SPARE_CLEAR, port);
    return 0;
}

// /6107: rebuild an array onto a disk.
int on_set_raid_rebuild(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    kit_exchange(RaidRebuildPayload{body.int_of("diskport"), body.int_of("raidport")});
    return 0;
}

// /6108: the RAID mode.
int on_get_raid_mode(const char *)
{
    char text[16];
    snprintf(text, sizeof(text), "%d", get_param_int(VKDB_MAIN, "raidmode", 0));
    kit_answer_text(text);
    return 0;
}

// /6109: store the RAID mode; anything but 0 or 1 stores 0.
int on_set_raid_mode(const char *request)
{
    set_param_int(VKDB_MAIN, "raidmode", request_atoi(request) == 1 ? 1 : 0);
    kit_answer_ok();
    return 0;
}
