// The device record of the config database (see playback_records.h).
#include "playback_records.h"

int db_get_device(const char *db, DeviceRecord *device)
{
    if (device == nullptr)
        return -1;
    *device = DeviceRecord{};
    if (vkdb_read(db, k_kind_device, 0, device) == 0)
        return 0;
    device->channels = get_param_int(db, "max_cameras", 32);
    return 0;
}
