// Records of the log pages: the search and export requests to the core daemon, a page of
// results, the export answer and the file it names, and the log and snapshot retention record of
// the config database. The entries themselves are operation log records (records/oplog_record.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "oplog_record.h"
#include "record_decl.h"
#include "vkdb/vkdb.h"

constexpr int REQ_LOG_DETAIL = 3488;        // LogRecord; response 8488: a NUL-terminated text
constexpr int REQ_LOG_EXPORT = 3494;        // LogSearchRequest; response 8494: LogExportAnswer
constexpr int REQ_LOG_SEARCH = 3495;        // LogSearchRequest; response 8495: LogSearchPage
constexpr int REQ_RETENTION_CHANGED = 2102; // no payload, not awaited

// Main type values of the log (the operation type is LOG_MAIN_OPERATION).
constexpr int LOG_MAIN_ALL = 1;
constexpr int LOG_MAIN_EVENT = 2;
constexpr int LOG_MAIN_INFORMATION = 8;
constexpr int LOG_MAIN_EXCEPTION = 32;
constexpr int LOG_MAIN_DEBUG = 64;
constexpr int64_t LOG_SUB_ALL = 10; // every sub type of the main type

constexpr int LOG_SEARCH_SUB_TYPES = 100;
constexpr int LOG_SEARCH_PAGE_SIZE = 100;
constexpr int LOG_EXPORT_DETAIL_SIZE = 4096;

// Requests 3495 (a page of a search) and 3494 (an export, page 1).
NVR_RECORD(LogSearchRequest, 840,
    (int32_t,      start_time,      0),   // seconds since 1970
    (int32_t,      end_time,        4),
    (int32_t,      main_type,       8),
    (int32_t,      zero0,          12),
    (int64_t[100], sub_types,      16),
    (int32_t,      sub_type_count, 816),
    (int32_t,      page,          820),   // from 1
    (uint64_t,     channel_mask,  824),   // bit i: channel i + 1
    (int32_t,      no_channel,    832),   // search: "searchNoChn"; export: "na"
    (int32_t,      zero1,         836));

// Response 8495: the number of matching entries and one page of them.
NVR_RECORD(LogSearchPage, 67208,
    (int32_t,       total,    0),
    (int32_t,       count,    4),         // entries on this page, at most 100
    (LogRecord[100], entries, 8));

// Response 8494: the file the core daemon wrote an export into (a recorder path). The file holds
// an int32 entry count, then per entry one LogRecord followed by its detail text in
// LOG_EXPORT_DETAIL_SIZE bytes, NUL-terminated.
NVR_RECORD(LogExportAnswer, 68,
    (int32_t,  unused, 0),
    (char[64], path,   4));

// Log and photo retention of the config database (one record, kind "disk_maintain"): -1, 0, 1
// or an even number 2-12 each.
NVR_RECORD(DiskMaintainRecord, 8,
    (int32_t, log_retention,   0, "logRetention", required_range(-1, 12)),
    (int32_t, photo_retention, 4, "photoRetention", required_range(-1, 12)));

inline constexpr VkdbKind k_disk_maintain_kind{"disk_maintain", sizeof(DiskMaintainRecord), sizeof(DiskMaintainRecord)};
inline int read_disk_maintain_info(const char *db, DiskMaintainRecord *record)
{
    return vkdb_read(db, k_disk_maintain_kind, 0, record);
}
inline int write_disk_maintain_info(const char *db, const DiskMaintainRecord *record)
{
    return vkdb_write_id(db, k_disk_maintain_kind, 0, record);
}
