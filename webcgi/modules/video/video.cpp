// Video and events module: request table, response callback and registration. Its handler
// families live beside this file: motion.cpp (motion detection and its event actions, through the
// event-action set of common/event_actions.h that every event family shares) and ptz_actions.cpp
// (the PTZ action entries of every event type). The module's records are in motion_records.h.
#include <array>

#include "request_row.h"
#include "ipc.h"
#include "motion_records.h"
#include "video.h"

namespace {
constexpr RequestRow k_video_rows[] = {
    {.code = "/6010", HANDLER(on_get_motion_info)},
    {.code = "/6011", HANDLER(on_get_motion_audible_schedule)},
    {.code = "/6012", HANDLER(on_set_motion_info)},
    {.code = "/6013", HANDLER(on_set_motion_schedule)},
    {.code = "/6098", HANDLER(on_get_motion_map)},
    {.code = "/6112", HANDLER(on_set_motion_copy_info)},
    {.code = "/6113", HANDLER(on_set_motion_schedule_info)},
    {.code = "/6114", HANDLER(on_set_motion_trigger_info)},
    {.code = "/6117", HANDLER(on_set_motion_event_actions)},
    {.code = "/6118", HANDLER(on_set_motion_email_info)},
    {.code = "/6119", HANDLER(on_set_motion_trigger_type)},
    {.code = "/6120", HANDLER(on_get_motion_email_schedule)},
    {.code = "/6152", HANDLER(on_set_motion_effective_schedule)},
    {.code = "/6153", HANDLER(on_get_motion_effective_schedule)},
    {.code = "/6158", HANDLER(on_get_motion_ptz_schedule)},
    {.code = "/6159", HANDLER(on_set_motion_ptz_schedule)},
    {.code = "/6160", HANDLER(on_set_ptz_action_add)},
    {.code = "/6161", HANDLER(on_get_ptz_action_list)},
    {.code = "/6162", HANDLER(on_set_ptz_action_delete)},
    {.code = "/6163", HANDLER(on_set_ptz_action_update)},
    {.code = "/6164", HANDLER(on_set_ptz_action_delete_list)},
};

// The camera grid answer is read even when the daemon sends less than one record: the exchange
// pads it with zeros.
constexpr IpcAnswer k_video_answers[] = {
    {RSP_CAMERA_MOTION_MAP_GET, sizeof(CameraMotionMap), on_get_motion_map_cb},
};
} // namespace

int on_video_ipc_callback(void *, const uint32_t *header, const void *payload)
{
    return ipc_dispatch_answer(k_video_answers, ipc_table_size(k_video_answers), header, payload);
}

WEBCGI_MODULE(video, k_video_rows)
