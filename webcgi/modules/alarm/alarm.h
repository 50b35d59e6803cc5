// Alarm module, shared declarations: the handlers and answer builders of its families
// (recorder_alarms.cpp: the recorder's alarm outputs and inputs; camera_alarms.cpp: the cameras'
// alarm inputs and outputs and the names of every alarm point) and the request rows (alarm.cpp).
#pragma once
#include "alarm_records.h"
#include "common/kit.h"

// recorder_alarms.cpp
int on_get_alarm_outs(const char *request);          // /6020
int on_get_alarm_out(const char *request);           // /6021
int on_set_alarm_out(const char *request);           // /6022
int on_set_alarm_out_switch(const char *request);    // /6023
int on_get_alarm_in_actions(const char *request);    // /6026
int on_set_alarm_in_actions(const char *request);    // /6027
int on_get_alarm_ins(const char *request);           // /6060
int on_get_alarm_in_schedule(const char *request);   // /6061
int on_set_alarm_in_schedule(const char *request);   // /6062
int on_set_alarm_in_name(const char *request);       // /6063
int on_set_alarm_in_info(const char *request);       // /6064

// camera_alarms.cpp
int on_get_camera_alarm_ins(const char *request);    // /6024
int on_set_camera_alarm_ins(const char *request);    // /6025
int on_get_camera_alarm_outs(const char *request);   // /6028
int on_set_camera_alarm_outs(const char *request);   // /6029
int on_get_alarm_out_names(const char *request);     // /6032
int on_set_camera_alarm_out_state(const char *request); // /6033
int on_get_alarm_in_names(const char *request);      // /6034
bool on_get_camera_alarm_ins_cb(const DaemonAnswer &answer);
bool on_get_camera_alarm_outs_cb(const DaemonAnswer &answer);
