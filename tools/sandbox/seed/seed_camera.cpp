// Seed of the camera tables: the protocols a recorder can add cameras with and the models of each.
// No channel has a camera yet.
#include "bounded_text.h"
#include "camera/camera_records.h"
#include "seed.h"

static void seed_camera_tables()
{
    const CameraProtocolRow protocols[] = {
        {CAMERA_PROTOCOL_ONVIF, "ONVIF", 1, 1, 0},
        {CAMERA_PROTOCOL_RTSP, "RTSP", 0, 1, 0},
        {2, "ZURU", 1, 1, 0},
    };
    const CameraModelRow models[] = {
        {0, CAMERA_PROTOCOL_ONVIF, "ONVIF", 1, 1},
        {1, CAMERA_PROTOCOL_RTSP, "RTSP", 0, 1},
        {2, 2, "ZR-100", 1, 1},
        {3, 2, "ZR-200 PTZ", 1, 0},
    };
    vkdb_atomic(VKDB_MAIN, [&] {
        for (const CameraProtocolRow &row : protocols)
            write_ipc_protocol(VKDB_MAIN, &row);
        for (const CameraModelRow &row : models)
            write_ipc_model(VKDB_MAIN, &row);
        return true;
    });
}
SANDBOX_SEED(seed_camera_tables);
