// The handlers of the video and events module's families, for the request rows in video.cpp.
#pragma once
#include <cstdint>

#include "request_row.h"

// Motion detection (motion.cpp).
int on_get_motion_info(const char *request);               // /6010
// Every handler in this header takes the request text as its only parameter and returns an int.
// Every answer builder takes a DaemonAnswer by const reference and returns a bool. So the two
// kinds cannot be used in place of each other.
int on_get_motion_audible_schedule(const char *request);   // /6011
int on_set_motion_info(const char *request);               // /6012
int on_set_motion_schedule(const char *request);           // /6013
// Named as the request side of on_get_motion_map_cb, the builder of daemon answer 8206 below. The
// request path (/6098) and the answer code (8206) sit in different number ranges.
int on_get_motion_map(const char *request);                // /6098
int on_set_motion_copy_info(const char *request);          // /6112
int on_set_motion_schedule_info(const char *request);      // /6113
int on_set_motion_trigger_info(const char *request);       // /6114
int on_set_motion_event_actions(const char *request);      // /6117
int on_set_motion_email_info(const char *request);         // /6118
int on_set_motion_trigger_type(const char *request);       // /6119
int on_get_motion_email_schedule(const char *request);     // /6120
// Here the setter has the lower path (/6152) and the getter the higher (/6153), the reverse of
// /6010 and /6012 above. The same holds for /6996 and /6997, and for /6998 and /6999, below.
int on_set_motion_effective_schedule(const char *request); // /6152
int on_get_motion_effective_schedule(const char *request); // /6153
// PTZ schedules are kept per event family: /6158 and /6159 for motion, /6166 for video loss and
// /6168 for alarm inputs. The PTZ action entries themselves go through the shared /6160-/6164
// handlers below.
int on_get_motion_ptz_schedule(const char *request);       // /6158
int on_set_motion_ptz_schedule(const char *request);       // /6159
// The "dialog" of /6112: one channel's event-action set.
struct json_object;
// Takes only a pointer, because json_object is only forward-declared just above. This header
// therefore needs no JSON library include, and a caller that builds or reads the dialog must
// include that library itself.
int save_motion_dialog_data(json_object *dialog);
// Answer builder of 8206 (the camera's motion grid).
bool on_get_motion_map_cb(const DaemonAnswer &answer);

// PTZ action entries of any event type (ptz_actions.cpp).
int on_set_ptz_action_add(const char *request);            // /6160
// Like the other PTZ action handlers here, it has no event type among its parameters, although the
// entries serve any event type.
int on_get_ptz_action_list(const char *request);           // /6161
int on_set_ptz_action_delete(const char *request);         // /6162
int on_set_ptz_action_update(const char *request);         // /6163
int on_set_ptz_action_delete_list(const char *request);    // /6164

// OSD, channel names and privacy masks (osd.cpp).
int on_get_osd_info(const char *request);                  // /6000
int on_set_osd_info(const char *request);                  // /6001
int on_set_channel_name(const char *request);              // /6002
int on_get_privacy_masks(const char *request);             // /6018
int on_set_camera_privacy_masks(const char *request);      // /6019
int on_get_camera_privacy_masks(const char *request);      // /6115
int on_get_camera_model_type(const char *request);         // /6116
int on_delete_camera_privacy_mask(const char *request);    // /6173
int on_select_camera_privacy_mask(const char *request);    // /6198
int on_set_camera_osd(const char *request);                // /6996
int on_get_camera_osd(const char *request);                // /6997
// These builders are labelled with their daemon answer codes. By name, 7502 and 7503 go with the
// /6115 and /6116 handlers, 8353 with /6198, and 8210 and 8211 with the camera OSD pair /6996 and
// /6997.
bool on_get_camera_privacy_masks_cb(const DaemonAnswer &answer); // 7502
bool on_get_camera_model_type_cb(const DaemonAnswer &answer);    // 7503
bool on_select_camera_privacy_mask_cb(const DaemonAnswer &answer); // 8353
bool on_set_camera_osd_cb(const DaemonAnswer &answer);           // 8210
bool on_get_camera_osd_cb(const DaemonAnswer &answer);           // 8211
// Answers {"<key>": the first int32 of a daemon answer}.
bool answer_daemon_int(const DaemonAnswer &answer, const char *key);

// Video loss, alarm-input schedules, camera I/O and audio alarms (event_families.cpp).
int on_get_video_loss_info(const char *request);             // /6014
int on_get_video_loss_audible_schedule(const char *request); // /6015
int on_set_video_loss_info(const char *request);             // /6016
int on_set_video_loss_schedule(const char *request);         // /6017
int on_get_video_loss_actions(const char *request);          // /6094
int on_set_video_loss_copy_info(const char *request);        // /6095
// Video loss splits its actions into one list setter per kind: audible /6121, email /6122, alarm
// out /6123 and PTZ /6165. Motion instead uses the single event-actions setter /6117.
int on_set_video_loss_audible_list(const char *request);     // /6121
int on_set_video_loss_email_list(const char *request);       // /6122
int on_set_video_loss_alarm_out_list(const char *request);   // /6123
int on_get_video_loss_email_schedule(const char *request);   // /6124
int on_set_video_loss_ptz_list(const char *request);         // /6165
int on_get_video_loss_ptz_schedule(const char *request);     // /6166
// Alarm inputs follow the video-loss pattern of per-kind list setters, with a trigger list (/6127)
// where video loss has an alarm-out list.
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
#include "vca_fields.h"
// The detection rules, one engine over a table of the get/set pairs: /6132-/6137, /6140-/6143,
// /6171, /6172.
int on_get_vca_detection(const char *request);
// This get/set pair serves every detection path listed above it, where the rest of this header
// gives each path its own function. A change here therefore reaches /6132-/6137, /6140-/6143,
// /6171 and /6172 at once.
int on_set_vca_detection(const char *request);
int on_get_line_crossing(const char *request);         // /6138
int on_set_line_crossing(const char *request);         // /6139
int on_get_people_counting(const char *request);       // /6144
int on_set_people_counting(const char *request);       // /6145
int on_get_vca_settings(const char *request);          // /6146
int on_set_vca_settings(const char *request);          // /6147
int on_clear_people_count(const char *request);        // /6154
int on_get_vca_support(const char *request);           // /6157
// The camera_ variants /6192-/6195 are handlers apart from line crossing (/6138, /6139) and VCA
// settings (/6146, /6147). Each has its own answer builder below, so a change to one family does
// not carry over to the other.
int on_get_camera_line_crossing(const char *request);  // /6192
int on_set_camera_line_crossing(const char *request);  // /6193
int on_get_camera_vca_settings(const char *request);   // /6194
int on_set_camera_vca_settings(const char *request);   // /6195
int on_get_fisheye_mode(const char *request);          // /6130
int on_set_fisheye_mode(const char *request);          // /6131
int on_check_fisheye_camera(const char *request);      // /6196
int on_set_fisheye_camera(const char *request);        // /6197
int on_get_camera_zoom_state(const char *request);     // /6189
// Named for the shared get handler on_get_vca_detection, not for any single detection path.
bool on_get_vca_detection_cb(const DaemonAnswer &answer);
bool on_vca_result_cb(const DaemonAnswer &answer);     // "OK" for result 0, else "FAILED"
bool on_get_line_crossing_cb(const DaemonAnswer &answer);
bool on_get_people_counting_cb(const DaemonAnswer &answer);
bool on_get_vca_settings_cb(const DaemonAnswer &answer);
bool on_get_camera_line_crossing_cb(const DaemonAnswer &answer);
bool on_get_camera_vca_settings_cb(const DaemonAnswer &answer);
bool on_get_vca_support_cb(const DaemonAnswer &answer);
bool on_get_fisheye_mode_cb(const DaemonAnswer &answer);
bool on_check_fisheye_camera_cb(const DaemonAnswer &answer);
bool on_set_fisheye_camera_cb(const DaemonAnswer &answer);
bool on_get_camera_zoom_state_cb(const DaemonAnswer &answer);
// Smart-event actions (smart_events.cpp).
int on_get_smart_event_actions(const char *request);      // /6148
// The ANPR family below keeps its own action pair, /6179 and /6180, apart from these smart-event
// action handlers.
int on_set_smart_event_actions(const char *request);      // /6149
int on_set_smart_event_trigger(const char *request);      // /6150
int on_get_smart_event_main_actions(const char *request); // /6151
// The "dialog" of a detection set: the actions of smart event `event` for the dialog's "chnid",
// copied to the channels of `copy_mask`; tells the core daemon (1412). Nothing without a dialog.
int save_smart_event_actions(int event, json_object *dialog, uint64_t copy_mask);

// Licence plates (ANPR) (anpr.cpp).
int on_get_anpr_actions(const char *request);              // /6179
int on_set_anpr_actions(const char *request);              // /6180
int on_get_anpr_settings(const char *request);             // /6181
int on_set_anpr_settings(const char *request);             // /6182
int on_set_anpr_plates_delete(const char *request);        // /6183
// Plate list edits come as three separate setters: delete /6183, add /6184 and change /6185.
int on_set_anpr_plates_add(const char *request);           // /6184
int on_set_anpr_plates_change(const char *request);        // /6185
int on_get_anpr_support(const char *request);              // /6186
int on_get_plate_wildcards(const char *request);           // /6190
int on_set_plate_wildcards(const char *request);           // /6191
// Answer builders of 8289, 8290, 8293, 6207 and 6208.
bool on_get_anpr_settings_cb(const DaemonAnswer &answer);
// Taken in listing order against the codes in the comment above: 8290 here, 8293 for support, and
// 6207 and 6208 for the plate wildcard get and set.
bool on_set_anpr_settings_cb(const DaemonAnswer &answer);
bool on_get_anpr_support_cb(const DaemonAnswer &answer);
bool on_get_plate_wildcards_cb(const DaemonAnswer &answer);
bool on_set_plate_wildcards_cb(const DaemonAnswer &answer);

// Snapshot schedules and settings (snapshot.cpp).
int on_get_snapshot_schedule(const char *request);         // /6174
int on_set_snapshot_schedule(const char *request);         // /6175
// Snapshot settings (/6176, /6177) are kept apart from the snapshot schedule (/6174, /6175), and
// start/stop (/6178) is a setter of its own.
int on_get_snapshot_info(const char *request);             // /6176
int on_set_snapshot_info(const char *request);             // /6177
int on_set_snapshot_start_stop(const char *request);       // /6178

// Regional people counting (people_counting.cpp).
int on_get_regional_counting(const char *request);         // /6096
int on_set_regional_counting(const char *request);         // /6097
// Answer codes 6220 and 6221 fall in the same range as the ANPR wildcard builders (6207, 6208),
// not the 7xxx and 8xxx codes of most other builders. So an answer code alone does not tell which
// family its builder belongs to.
bool on_get_regional_counting_cb(const DaemonAnswer &answer); // 6220
bool on_set_regional_counting_cb(const DaemonAnswer &answer); // 6221
