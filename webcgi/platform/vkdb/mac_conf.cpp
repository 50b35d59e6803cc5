// The stored MAC address (see read_mac_conf in vkdb.h).
#include "vkdb.h"

int read_mac_conf(const char *db, char *buffer, int size) { return get_param_value(db, "mac", buffer, size, ""); }
