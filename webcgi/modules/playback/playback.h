// The handlers and answer builders of the playback module's families, for the request rows in
// playback.cpp:
//   search.cpp         record search page by page, and the record calendar of a month
//   sessions.cpp       playback start, play time, stop, pause, resume, steps, speeds, jumps and
//                      transcoding of playback sessions
//   live_view.cpp      live-view addresses, the live image adjustment and the page's log entries
//   clip_download.cpp  a recorded clip as an AVI download, with its writer thread
#pragma once
#include <string_view>

#include "bounded_text.h"
#include "common/kit.h"
#include "playback_records.h"

// search.cpp
int on_get_record_search(const char *request);        // /4000
int on_get_record_search_page(const char *request);   // /4023
int on_get_record_calendar(const char *request);      // /2013
bool on_get_record_search_cb(const DaemonAnswer &answer);
bool on_get_record_calendar_cb(const DaemonAnswer &answer);

// sessions.cpp
int on_set_playback_start(const char *request);       // /4001
int on_set_mask_playback_start(const char *request);  // /4020
int on_get_play_time(const char *request);            // /4002
int on_set_playback_stop(const char *request);        // /4003
int on_set_playback_pause(const char *request);       // /4004
int on_set_playback_resume(const char *request);      // /4005
int on_set_playback_step(const char *request);        // /4006
int on_set_playback_step_many(const char *request);   // /3003
int on_set_playback_fast(const char *request);        // /4007
int on_set_playback_slow(const char *request);        // /4008
int on_set_playback_speed(const char *request);       // /4022
int on_set_playback_jump(const char *request);        // /4009
int on_set_playback_transcoding(const char *request); // /4025
int on_get_playback_transcoding(const char *request); // /4026
bool on_set_playback_start_cb(const DaemonAnswer &answer);
bool on_set_mask_playback_start_cb(const DaemonAnswer &answer);
bool on_get_playback_address_cb(const DaemonAnswer &answer);
bool on_get_play_time_cb(const DaemonAnswer &answer);
bool on_set_playback_jump_cb(const DaemonAnswer &answer);
bool on_set_playback_transcoding_cb(const DaemonAnswer &answer);
bool on_get_playback_transcoding_cb(const DaemonAnswer &answer);

// live_view.cpp
int on_set_live_start(const char *request);           // /4010
int on_set_live_stop(const char *request);            // /4011
int on_set_live_stop_all(const char *request);        // /4012
int on_get_rtsp_addresses(const char *request);       // /4018
int on_get_external_ports(const char *request);       // /4021
int on_get_image_adjust(const char *request);         // /3000
int on_set_image_adjust(const char *request);         // /3001
int on_set_image_reset(const char *request);          // /3002
int on_get_busy_state(const char *request);           // /3004
int on_set_playback_action_log(const char *request);  // /4014
int on_set_page_action_log(const char *request);      // /4017
int on_set_live_view_log(const char *request);        // /4024
int on_set_page_nothing(const char *request);         // /4015, /4016
bool on_set_live_start_cb(const DaemonAnswer &answer);
bool on_get_rtsp_addresses_cb(const DaemonAnswer &answer);
bool on_get_external_ports_cb(const DaemonAnswer &answer);
bool on_get_image_adjust_cb(const DaemonAnswer &answer);
bool on_get_busy_state_cb(const DaemonAnswer &answer);

// clip_download.cpp
int on_get_download_playtime(const char *request);    // /4013
int on_get_download_state(const char *request);       // /4019
int on_set_download_clear(const char *request);       // /4027

// A "%Y-%m-%d %H:%M:%S" text of a playback time into a fixed field (at most 31 characters).
void copy_time_text(char (&field)[PLAYBACK_TIME_SIZE], std::string_view text);
// A playback session as the OK-answers give it: the "status" answer of a single int32 word.
bool answer_status(bool ok, const char *failure);
