// The handlers of the video and events module's families, for the request rows in video.cpp.
#pragma once
#include <cstdint>

#include "request_row.h"

// Motion detection (motion.cpp).
int on_get_motion_info(const char *request);               // /6010
int on_get_motion_audible_schedule(const char *request);   // /6011
int on_set_motion_info(const char *request);               // /6012
int on_set_motion_schedule(const char *request);           // /6013
int on_get_motion_map(const char *request);                // /6098
int on_set_motion_copy_info(const char *request);          // /6112
int on_set_motion_schedule_info(const char *request);      // /6113
int on_set_motion_trigger_info(const char *request);       // /6114
int on_set_motion_event_actions(const char *request);      // /6117
int on_set_motion_email_info(const char *request);         // /6118
int on_set_motion_trigger_type(const char *request);       // /6119
int on_get_motion_email_schedule(const char *request);     // /6120
int on_set_motion_effective_schedule(const char *request); // /6152
int on_get_motion_effective_schedule(const char *request); // /6153
int on_get_motion_ptz_schedule(const char *request);       // /6158
int on_set_motion_ptz_schedule(const char *request);       // /6159
// The "dialog" of /6112: one channel's event-action set.
struct json_object;
int save_motion_dialog_data(json_object *dialog);
// Answer builder of 8206 (the camera's motion grid).
bool on_get_motion_map_cb(const DaemonAnswer &answer);

// PTZ action entries of any event type (ptz_actions.cpp).
int on_set_ptz_action_add(const char *request);            // /6160
int on_get_ptz_action_list(const char *request);           // /6161
int on_set_ptz_action_delete(const char *request);         // /6162
int on_set_ptz_action_update(const char *request);         // /6163
int on_set_ptz_action_delete_list(const char *request);    // /6164

// OSD, channel names and privacy masks (osd.cpp).

// Video loss, alarm-input schedules, camera I/O and audio alarms (event_families.cpp).
int on_get_video_loss_info(const char *request);             // /6014
int on_get_video_loss_audible_schedule(const char *request); // /6015
int on_set_video_loss_info(const char *request);             // /6016
int on_set_video_loss_schedule(const char *request);         // /6017
int on_get_video_loss_actions(const char *request);          // /6094
int on_set_video_loss_copy_info(const char *request);        // /6095
int on_set_video_loss_audible_list(const char *request);     // /6121
int on_set_video_loss_email_list(const char *request);       // /6122
int on_set_video_loss_alarm_out_list(const char *request);   // /6123
int on_get_video_loss_email_schedule(const char *request);   // /6124
int on_set_video_loss_ptz_list(const char *request);         // /6165
int on_get_video_loss_ptz_schedule(const char *request);     // /6166
int on_set_alarm_in_audible_list(const char *request);       // /6125
int on_set_alarm_in_email_list(const char *request);         // /6126
int on_set_alarm_in_trigger_list(const char *request);       // /6127
int on_get_alarm_in_email_schedule(const char *request);     // /6128
int on_get_alarm_in_audible_schedule(const char *request);   // /6129
int on_set_alarm_in_ptz_list(const char *request);           // /6167
int on_get_alarm_in_ptz_schedule(const char *request);       // /6168
int on_get_alarm_in_effective_schedule(const char *request); // /6169
int on_set_alarm_in_effective_schedule(const char *request); // /6170
int on_get_camera_io_alarm(const char *request);             // /6090
int on_set_camera_io_alarm(const char *request);             // /6091
int on_get_camera_audio_alarm(const char *request);          // /6092
int on_set_camera_audio_alarm(const char *request);          // /6093
// Answer builders of 8213 (camera I/O alarm) and 8215 (camera audio alarm).
bool on_get_camera_io_alarm_cb(const DaemonAnswer &answer);
bool on_get_camera_audio_alarm_cb(const DaemonAnswer &answer);

// Exceptions (exceptions.cpp).
int on_set_exceptions(const char *request); // /6998
int on_get_exceptions(const char *request); // /6999

// Smart analytics (VCA) and smart-event actions (vca.cpp).

// Licence plates (ANPR) (anpr.cpp).

// Snapshot schedules and settings (snapshot.cpp).

// Regional people counting (people_counting.cpp).
