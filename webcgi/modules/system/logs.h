// Log family of the system module (logs.cpp): the catalogue of log types, the paged search, the
// detail text of an entry, the CSV export, and the log and snapshot retention settings.
// system.cpp lists the handlers and builders in its request rows.
#pragma once
#include "request_row.h"

int on_get_log_search(const char *request);        // "/1002"
int on_get_log_export(const char *request);        // "/1003"
int on_get_log_types(const char *request);         // "/1015"
int on_get_log_retention(const char *request);     // "/1016"
int on_set_log_retention(const char *request);     // "/1017"
int on_get_log_detail(const char *request);        // "/1021"
int on_get_log_export_state(const char *request);  // "/1022"

bool on_get_log_search_cb(const DaemonAnswer &answer); // response 8495
bool on_get_log_detail_cb(const DaemonAnswer &answer); // response 8488
bool on_get_log_export_cb(const DaemonAnswer &answer); // response 8494
