// The network record of the config database: the recorder's network mode, host name, primary
// port and default route (kind "network", one record). The interface addresses live in the bond
// and multi-address records beside it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "record_decl.h"
#include "vkdb/vkdb.h"

constexpr int NETWORK_HOST_NAME_SIZE = 128; // at most 127 characters

NVR_RECORD(NetworkRecord, 140,
    (int32_t,   mode,            0, "mode"),          // 0 two interfaces, 1 bonded, 2 bonded with a primary port
    (char[128], host_name,       4, "hostName"),
    (int32_t,   primary_net,   132, "primaryNet"),
    (int32_t,   default_route, 136, "defaultRoute"));

// A single record: it carries no id of its own (stored as id 0).
inline constexpr VkdbKind k_network_kind{"network", sizeof(NetworkRecord), sizeof(NetworkRecord)};
inline int read_network(const char *db, NetworkRecord *record) { return vkdb_read(db, k_network_kind, 0, record); }
inline int write_network(const char *db, const NetworkRecord *record)
{
    return vkdb_write_id(db, k_network_kind, 0, record);
}

