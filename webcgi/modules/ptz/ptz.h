// PTZ module, shared declarations: the handlers and answer builders of its families
// (ptz_control.cpp: moves, lens, presets, patterns, tours run and stopped, zoom, PTZ information
// and basic settings, all sent to the core daemon; ptz_settings.cpp: the serial PTZ port, the
// stored speeds and tours of a channel, PTZ support) and the request rows (ptz.cpp).
#pragma once
#include "common/kit.h"
#include "ptz_records.h"

// ptz_control.cpp
int on_set_ptz_control(const char *request);        // /5000
int on_set_ptz_preset(const char *request);         // /5001
int on_set_ptz_tour_run(const char *request);       // /5002
int on_set_ptz_tour_stop(const char *request);      // /5003
int on_set_ptz_pattern(const char *request);        // /5004
int on_get_ptz_info(const char *request);           // /5005
int on_set_ptz_preset_action(const char *request);  // /5006
int on_set_ptz_zoom(const char *request);           // /5007
int on_set_ptz_camera_speed(const char *request);   // /5008
int on_set_ptz_command(const char *request);        // /5009
int on_get_ptz_led_status(const char *request);     // /5010
int on_get_ptz_basic(const char *request);          // /5011
int on_set_ptz_basic(const char *request);          // /5012
bool on_ptz_camera_param_cb(const DaemonAnswer &answer);
bool on_get_ptz_info_cb(const DaemonAnswer &answer);
bool on_set_ptz_command_cb(const DaemonAnswer &answer);
bool on_get_ptz_led_status_cb(const DaemonAnswer &answer);
bool on_get_ptz_basic_cb(const DaemonAnswer &answer);
bool on_set_ptz_basic_cb(const DaemonAnswer &answer);

// ptz_settings.cpp
int on_get_ptz_port(const char *request);           // /6050
int on_set_ptz_ports(const char *request);          // /6051
int on_get_ptz_support_text(const char *request);   // /6052
int on_get_ptz_speed(const char *request);          // /6053
int on_set_ptz_speed(const char *request);          // /6054
int on_set_ptz_tour(const char *request);           // /6055
int on_set_ptz_fisheye_tour(const char *request);   // /6056
int on_set_ptz_tour_clear(const char *request);     // /6057
int on_cgi_get_ptz_support(const char *request);    // /2056 (a cameras code)
bool on_get_ptz_support_text_cb(const DaemonAnswer &answer);
bool on_cgi_get_ptz_support_cb(const DaemonAnswer &answer);

// Writes the PTZ operation log record of `channel` (0-63; the record counts from 1).
void ptz_log(int parameter, int channel);
// Sends the row's daemon request with the channel the request names under `key` (checked by the
// row); the row's builder answers.
int exchange_channel(const char *request, const char *key);
