// Storage module, shared declarations: the handlers and answer builders of its families
// (disk.cpp: disk list, settings, format, SMART and removal; raid.cpp: RAID arrays and mode;
// nas.cpp: network disks; quota.cpp: recycle mode, quotas and groups; esata.cpp: eSATA backup and
// format), the answer builders and record fields they share (storage_common.cpp, below) and the
// request rows (storage.cpp).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "common/kit.h"
#include "storage_records.h"

// disk.cpp
int on_get_disk_info(const char *request);          // /6100
int on_set_disk_info(const char *request);          // /6101
int on_set_disk_format(const char *request);        // /6102
int on_get_format_progress(const char *request);    // /6103
int on_get_smart_info(const char *request);         // /6206
int on_set_disk_remove(const char *request);        // /6207
bool on_get_storage_info_cb(const DaemonAnswer &answer);
bool on_set_disk_format_cb(const DaemonAnswer &answer);
bool on_get_smart_info_cb(const DaemonAnswer &answer);

// raid.cpp
int on_set_raid_create(const char *request);        // /6104
int on_set_raid_delete(const char *request);        // /6105
int on_set_raid_hot_spare(const char *request);     // /6106
int on_set_raid_rebuild(const char *request);       // /6107
int on_get_raid_mode(const char *request);          // /6108
int on_set_raid_mode(const char *request);          // /6109

// nas.cpp
int on_set_nas_delete(const char *request);         // /6200
int on_set_nas_add(const char *request);            // /6201
int on_get_nas_search(const char *request);         // /6202
int on_set_nas_edit(const char *request);           // /6203
bool on_set_nas_info_cb(const DaemonAnswer &answer);
bool on_get_nas_search_cb(const DaemonAnswer &answer);

// quota.cpp
int on_set_recycle_mode(const char *request);       // /6204
int on_get_recycle_mode(const char *request);       // /6205
int on_get_quota_info(const char *request);         // /6208
int on_set_quota_info(const char *request);         // /6209
int on_set_group_info(const char *request);         // /6210
bool on_set_recycle_mode_cb(const DaemonAnswer &answer);
bool on_get_recycle_mode_cb(const DaemonAnswer &answer);
bool on_get_quota_info_cb(const DaemonAnswer &answer);

// esata.cpp
int on_get_esata_backup_info(const char *request);      // /6220
int on_set_esata_backup_info(const char *request);      // /6221
int on_get_esata_backup_progress(const char *request);  // /6222
int on_get_export_disk(const char *request);            // /6223
int on_set_esata_format(const char *request);           // /6224
int on_get_backup_status(const char *request);          // /6225
int on_set_backup_stop(const char *request);            // /6226
int on_get_format_info(const char *request);            // /6227
bool on_get_esata_backup_progress_cb(const DaemonAnswer &answer);
bool on_get_export_disk_cb(const DaemonAnswer &answer);
bool on_get_backup_status_cb(const DaemonAnswer &answer);
bool on_get_format_info_cb(const DaemonAnswer &answer);

// storage_common.cpp: answer builders of the one-status-word responses.
bool on_storage_result_text_cb(const DaemonAnswer &answer);  // "OK" for status 0, else "Error"
bool on_storage_result_json_cb(const DaemonAnswer &answer);  // {"result": status}
// Signed 32-bit word `index` of an answer's payload (payloads may be unaligned).
int32_t payload_word(const DaemonAnswer &answer, int index = 0);

// ---- records as JSON ------------------------------------------------------------------------------
// Each record whose JSON form is a plain list of its fields has its one field list here: the
// answer that shows the record and the request that stores it both read it.

// The eSATA auto-backup record (/6220 answers it, /6221 stores it), in answer order.
inline constexpr auto k_esata_backup_fields = fields_in_order<EsataAutoBackupRecord>(
    {"enable", "streamType", "fileType", "recycle", "channel", "backupTime", "device", "port"});

