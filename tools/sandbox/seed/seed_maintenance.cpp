// Seed of the device identity a new recorder starts with: the MAC address the factory stores
// (the same as the eth0 fallback of get_mac_addr).
#include "seed.h"
#include "vkdb/vkdb.h"

static void seed_identity()
{
    add_param_value(VKDB_MAIN, "mac", "024B7D0A19C8");
}
SANDBOX_SEED(seed_identity);
