// The handlers and answer builders of the recording module (recording_settings.cpp), for the
// request rows in recording.cpp. Records in recording_records.h.
#pragma once
#include "common/kit.h"
#include "recording_records.h"

int on_get_holiday_info(const char *request);           // /6030
int on_set_holiday_info(const char *request);           // /6031
int on_get_record_schedule(const char *request);        // /6040
int on_set_record_schedule(const char *request);        // /6041
int on_get_record_modes(const char *request);           // /6042
int on_set_record_modes(const char *request);           // /6043
int on_get_record_info(const char *request);            // /6044
int on_set_record_info(const char *request);            // /6045
int on_get_camera_record_support(const char *request);  // /6046
int on_get_record_stream_lists(const char *request);    // /6047
bool on_set_record_info_cb(const DaemonAnswer &answer);
bool on_get_camera_record_support_cb(const DaemonAnswer &answer);
bool on_get_record_stream_lists_cb(const DaemonAnswer &answer);
