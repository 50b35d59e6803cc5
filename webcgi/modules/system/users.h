// User management family of the system module: account list, add, change, delete, the OEM
// account list and the PoE-camera password requests (users.cpp). system.cpp lists the handlers
// and the builder in its request rows, with the members each JSON request takes.
#pragma once

#include "request_row.h"

int on_get_user_list(const char *request);                 // "/6070"
int on_set_user_add(const char *request);                  // "/6071"
int on_set_user_modify(const char *request);               // "/6072"
int on_set_user_delete(const char *request);               // "/6073"
int on_get_oem_user_list(const char *request);             // "/6074"
int on_set_poe_camera_password(const char *request);       // "/6075"
int on_set_poe_camera_password_nowait(const char *request); // "/6076"
int on_set_user_notify(const char *request);               // "/6077"
bool on_set_poe_camera_password_cb(const DaemonAnswer &answer); // response 8265
