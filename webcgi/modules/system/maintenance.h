// Maintenance family of the system module (maintenance.cpp): restart and the restart state,
// factory restore, configuration export, download and import, system information and device
// identity, firmware installation from an upload or from the network, and camera firmware.
// system.cpp lists the handlers and builders in its request rows.
#pragma once
#include "request_row.h"

int on_set_system_reboot(const char *request);            // "/1004"
int on_get_reboot_state(const char *request);             // "/1005"
int on_set_factory_default(const char *request);          // "/1006"
int on_set_config_export(const char *request);            // "/1007"
int on_set_config_import(const char *request);            // "/1008"
int on_get_system_info(const char *request);              // "/1009", "/1020"
int on_set_firmware_upgrade(const char *request);         // "/1010"
int on_get_firmware_removed(const char *request);         // "/1011"
int on_set_device_name(const char *request);              // "/1012"
int on_get_config_export_file(const char *request);       // "/1013"
int on_set_storage_upgrade_seen(const char *request);     // "/1023"
int on_set_permission_update_seen(const char *request);   // "/1024"
int on_set_upgrade_prepare(const char *request);          // "/1034"
int on_get_camera_image_uploaded(const char *request);    // "/6082"
int on_set_camera_upgrade(const char *request);           // "/6083"
int on_set_camera_upgrade_stop(const char *request);      // "/6084"
int on_set_firmware_download(const char *request);        // "/6085"
int on_set_firmware_delete(const char *request);          // "/6086"
int on_get_firmware_online(const char *request);          // "/6087"
int on_set_firmware_online_upgrade(const char *request);  // "/6088"
int on_get_camera_firmware_online(const char *request);   // "/6089"

bool on_get_system_info_cb(const DaemonAnswer &answer);            // response 8400
bool on_set_firmware_upgrade_cb(const DaemonAnswer &answer);       // response 6713 of "/1010"
bool on_set_firmware_online_upgrade_cb(const DaemonAnswer &answer); // response 6713 of "/6088"
bool on_firmware_result_cb(const DaemonAnswer &answer);            // responses 6716, 6717
bool on_get_firmware_online_cb(const DaemonAnswer &answer);        // response 6715
bool on_set_camera_upgrade_cb(const DaemonAnswer &answer);         // response 8350
bool on_get_camera_firmware_online_cb(const DaemonAnswer &answer); // response 8365
