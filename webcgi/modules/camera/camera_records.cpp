// Config-database reads of the cameras module that are more than one record (camera_records.h).
#include "camera_records.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

int read_ipc_models_by_protocol(const char *db, int protocol, CameraModelRow *rows, int max, int *count)
{
    if (rows == nullptr || count == nullptr || max < 0)
        return -1;
    *count = 0;
    // All stored model rows are read into a local table of CAMERA_MAX_MODEL_ROWS rows and filtered
    // here, so the daemon-side read needs no protocol filter.
    std::vector<CameraModelRow> all(CAMERA_MAX_MODEL_ROWS);
    int stored = 0;
    if (vkdb_read_all(db, k_kind_ipc_model, all.data(), CAMERA_MAX_MODEL_ROWS, &stored) != 0)
        return -1;
    // The clamp keeps a negative or oversized stored count within the table, and the loop stops
    // once max rows are copied; max 0 yields count 0 and still returns 0.
    for (int i = 0; i < std::clamp(stored, 0, CAMERA_MAX_MODEL_ROWS) && *count < max; ++i)
        if (all[i].protocol == protocol)
            rows[(*count)++] = all[i];
    return 0;
}

void default_channel_name(int channel, char *buffer, int size)
{
    // channel + 1 is computed as long long so it cannot overflow; channel 0 gives "CAM1".
    if (buffer != nullptr && size > 0)
        std::snprintf(buffer, static_cast<size_t>(size), "CAM%lld", static_cast<long long>(channel) + 1);
}

int read_osd_name(const char *db, int channel, char *buffer)
{
    if (buffer == nullptr)
        return -1;
    // The buffer is cleared before the channel check, so a rejected channel leaves an empty name.
    std::memset(buffer, 0, OSD_NAME_SIZE);
    if (!event_channel_valid(channel))
        return -1;
    OsdRecord osd{};
    // A failed OSD read is not an error: the default name is written and 0 returned.
    if (read_osd(db, &osd, channel) != 0) {
        default_channel_name(channel, buffer, OSD_NAME_SIZE);
        return 0;
    }
    copy_text(buffer, OSD_NAME_SIZE, field_text(osd.cam_name));
    return 0;
}
