// Binary records of the storage module: the daemon's disk records and request payloads, and the
// config-database kinds (disk, group, eSATA auto backup). Every record is packed, with its size
// and the offset of every field that someone reads asserted, so that webcgi, coresim and the
// recorder's core daemon agree on the bytes on x86-64 and 32-bit ARM alike.
//
// Also included by coresim's storage family and the sandbox seed, which build the same records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/vkdb/vkdb.h"
#include "records/record_decl.h"

constexpr int STORAGE_MAX_DISKS = 36;       // ports 1-36, also answered as "maxDiskNum"
constexpr int STORAGE_MAX_RAID_MEMBERS = 16;
constexpr int STORAGE_MAX_LIST_PORTS = 33;  // ports of one disk-list payload
constexpr int STORAGE_MAX_GROUPS = 16;
constexpr int STORAGE_MAX_QUOTAS = 64;
constexpr int STORAGE_MAX_SHARES = 64;

// Disk type numbers ("hddType"); any other value is a local disk.
constexpr int DISK_TYPE_NFS = 3;
constexpr int DISK_TYPE_RAID = 4;
constexpr int DISK_TYPE_SMB = 10;
inline bool is_network_disk_type(int type) { return type == DISK_TYPE_NFS || type == DISK_TYPE_SMB; }

// Daemon requests a storage code sends besides its row's own: /6106 clears a hot spare with 3424
// (answered by 8424), /6210 renames the groups with 3436 (not answered).
constexpr int REQ_HOT_SPARE_CLEAR = 3424;
constexpr int REQ_GROUP_RENAME = 3436;

// One disk as the core daemon reports it (response 8433).
NVR_RECORD(DaemonDiskRecord, 464,
    (int32_t,                           port,                0), // 1-36; the RAID id for an array
    (char[64],                          vendor,              4),
    (char[64],                          address,            68),
    (char[128],                         directory,         132), // only the first 64 bytes are answered
    (int32_t,                           state,             260),
    (int32_t,                           usable,            264),
    (int32_t,                           reserved0,         268),
    (uint64_t,                          total_size,        272), // bytes
    (uint64_t,                          used_size,         280),
    (uint64_t,                          free_size,         288),
    (int32_t,                           disk_type,         296),
    (int32_t,                           group,             300),
    (int32_t,                           property,          304),
    (int32_t,                           reserved1,         308),
    (int32_t,                           raid_level,        312),
    (int32_t,                           raid_state,        316),
    (int32_t,                           raid_progress,     320),
    (int32_t,                           raid_member_count, 324),
    (int32_t[STORAGE_MAX_RAID_MEMBERS], raid_members,      328),
    (char[33],                          user_name,         392),
    (char[33],                          password,          425),
    (char[6],                           reserved2,         458));

// One configured disk of the config database (read_disk, read_disks, write_disk).
NVR_RECORD(DiskConfigRecord, 348,
    (int32_t,   port,        0),
    (int32_t,   enable,      4), // 1 for a configured network disk
    (char[64],  vendor,      8),
    (char[64],  address,    72), // server
    (char[128], directory, 136),
    (int32_t,   disk_type, 264),
    (int32_t,   group,     268),
    (int32_t,   property,  272),
    (int32_t,   reserved0, 276),
    (char[33],  user_name, 280), // stored decoded
    (char[33],  password,  313),
    (char[2],   reserved1, 346));

// Request 3435: a disk's new property and group (sent without waiting).
NVR_RECORD(DiskSettingsPayload, 16,
    (int32_t, port,      0),
    (int32_t, property,  4),
    (int32_t, group,     8),
    (int32_t, zero,     12));

// Requests 3420 (create) and 3421 (remove: id only).
NVR_RECORD(RaidPayload, 104,
    (int32_t,                           id,            0),
    (int32_t,                           enable,        4),
    (int32_t,                           level,         8),
    (int32_t[2],                        zero0,        12),
    (int32_t,                           member_count, 20),
    (int32_t[STORAGE_MAX_RAID_MEMBERS], members,      24),
    (int32_t[4],                        zero1,        88));

// Request 3425: rebuild an array onto a disk.
NVR_RECORD(RaidRebuildPayload, 8,
    (int32_t, disk_port, 0),
    (int32_t, raid_port, 4));

// Log detail of a format (code 102).
NVR_RECORD(FormatLogDetail, 72,
    (char[64], zero,    0),
    (int32_t,  port,   64),
    (int32_t,  result, 68)); // 1 formatted, -1 not

// Requests 3507 (add) and 3508 (delete): a list of ports.
NVR_RECORD(DiskListPayload, 136,
    (int32_t,                         count, 0),
    (int32_t[STORAGE_MAX_LIST_PORTS], ports, 4));

// Log detail of a network disk (codes 101 and 110).
NVR_RECORD(NetDiskLogDetail, 208,
    (char[16],  protocol,   0), // "NFS", "SMB/CIFS" or empty
    (char[64],  address,   16),
    (char[128], directory, 80));

// Request 3440: search the shares of a server.
NVR_RECORD(ShareSearchPayload, 68,
    (int32_t,  port,   0),
    (char[64], server, 4));

// Response 8440: the shares found.
NVR_RECORD(ShareListRecord, 16388,
    (int32_t,                       count, 0),
    (char[STORAGE_MAX_SHARES][256], paths, 4));

// Request 3475 and response 8431: recycle (overwrite) mode.
NVR_RECORD(RecycleModeRecord, 8,
    (int32_t, mode,  0, "mode"),
    (int32_t, esata, 4, "esata"));

// Response 8403: SMART self-evaluation of one disk.
NVR_RECORD(SmartResultRecord, 40,
    (int32_t,    port,        0),
    (int32_t[2], reserved,    4),
    (char[28],   evaluation, 12)); // "PASSED" when the disk passed; may lack its NUL

// One channel's storage quota (request 3530, response 8529).
NVR_RECORD(QuotaEntry, 20,
    (uint8_t,    channel,        0, "channel"),
    (uint8_t[3], zero,           1),
    (int32_t,    video_quota,    4, "video_quota"),
    (int32_t,    picture_quota,  8, "picture_quota"),
    (int32_t,    video_used,    12, "video_used"), // zero in requests
    (int32_t,    picture_used,  16, "picture_used"));

NVR_RECORD(QuotaPayload, 1288,
    (int32_t,                        enable,  0),
    (int32_t,                        count,   4),
    (QuotaEntry[STORAGE_MAX_QUOTAS], entries, 8));

// A disk group of the config database (read_groups); also the rename payload of request 3436.
NVR_RECORD(GroupRecord, 136,
    (int32_t,  id,       0),
    (char[65], name,     4),
    (char[65], second,  69), // passed through unchanged
    (char[2],  unused, 134));

// eSATA automatic backup settings (read_esata_auto_backup, write_esata_auto_backup).
NVR_RECORD(EsataAutoBackupRecord, 128,
    (int32_t,  enable,        0, "enable"),
    (int32_t,  zero0,         4),                 // also the record's id in the config database (always 0)
    (char[32], backup_time,   8, "backupTime"),
    (int32_t,  stream_type,  40, "streamType"),
    (int32_t,  file_type,    44, "fileType"),
    (int32_t,  recycle,      48, "recycle"),
    (char[65], channel,      52, "channel"),
    (char[3],  zero1,       117),
    (int32_t,  device,      120, "device"),
    (int32_t,  port,        124, "port"));

// Response 6317: progress of the running eSATA backup.
NVR_RECORD(BackupProgressRecord, 48,
    (int32_t,  status,     0),
    (char[32], last_time,  4),
    (float,    percent,   36),
    (int32_t,  capacity,  40),
    (int32_t,  reserved,  44));

// Response 8457: one candidate export disk.
constexpr int32_t EXPORT_DISK_MARKER = 5;
NVR_RECORD(ExportDiskRecord, 184,
    (uint8_t,   port,        0),
    (char[151], reserved0,   1),
    (int32_t,   marker,    152), // EXPORT_DISK_MARKER for the export disk
    (char[28],  reserved1, 156));

// Response 8540: state of a running format.
NVR_RECORD(FormatInfoRecord, 12,
    (int32_t,    status,  0, "status"),
    (uint8_t,    percent, 4, "percent"),
    (uint8_t,    port,    5, "port"),
    (uint8_t[2], zero,    6),
    (int32_t,    type,    8, "type"));

// Config-database kinds.
inline constexpr VkdbKind k_disk_kind{"disk", sizeof(DiskConfigRecord), offsetof(DiskConfigRecord, port)};
inline constexpr VkdbKind k_group_kind{"disk_group", sizeof(GroupRecord), offsetof(GroupRecord, id)};
inline constexpr VkdbKind k_esata_auto_backup_kind{"esata_auto_backup", sizeof(EsataAutoBackupRecord),
                                                   offsetof(EsataAutoBackupRecord, zero0)};

VKDB_RECORD_FUNCTIONS(disk, DiskConfigRecord, k_disk_kind, STORAGE_MAX_DISKS)
VKDB_RECORD_FUNCTIONS(group, GroupRecord, k_group_kind, STORAGE_MAX_GROUPS)

// The eSATA auto-backup settings are a single record.
inline int read_esata_auto_backup(const char *db, EsataAutoBackupRecord *record)
{
    return vkdb_read(db, k_esata_auto_backup_kind, 0, record);
}
inline int write_esata_auto_backup(const char *db, const EsataAutoBackupRecord *record)
{
    return vkdb_write_id(db, k_esata_auto_backup_kind, 0, record);
}
