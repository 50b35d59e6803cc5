// Records of the maintenance requests: restart, factory restore, configuration export and
// import, system information, device identity and firmware installation (the recorder's own and
// its cameras'), with the daemon requests, files and operation log entries they share with the
// core daemon (coresim reads the same names).
#pragma once
#include <cstddef>
#include <cstdint>

#include "record_decl.h"

// ---- daemon requests ------------------------------------------------------------------------------

constexpr int REQ_RESTART = 1703;               // no payload, not awaited
constexpr int REQ_SETTINGS_CHANGED = 1702;      // SettingsChangedNotice
constexpr int REQ_DEVICE_ID = 1705;             // int32 device id
constexpr int REQ_FIRMWARE_INSTALL = 1713;      // int32 reset flag; response 6713: int32 result (0 installed)
constexpr int REQ_FIRMWARE_CHECK = 1715;        // no payload; response 6715: OnlineCheckRecord
constexpr int REQ_FIRMWARE_DOWNLOAD = 1716;     // OnlineDownloadRequest; response 6716: int32 result
constexpr int REQ_CAMERA_FIRMWARE_DELETE = 1717; // no payload; response 6717: int32 result
constexpr int REQ_UPGRADE_PREPARE = 1721;       // no payload, not awaited
constexpr int REQ_FACTORY_KEEP = 3311;          // FactoryRestoreRequest, not awaited
constexpr int REQ_FACTORY_RESTORE = 3410;       // no payload, not awaited
constexpr int REQ_CAMERA_UPGRADE = 3350;        // CameraUpgradeRequest; response 8350: CameraUpgradeResult
constexpr int REQ_CAMERA_UPGRADE_STOP = 3351;   // no payload, not awaited
constexpr int REQ_CAMERA_FIRMWARE_CHECK = 3365; // uint64 channel mask; response 8365: 64 OnlineCheckRecords
constexpr int REQ_SYSTEM_INFO = 3400;           // no payload; response 8400: SystemInfoRecord

// ---- files ----------------------------------------------------------------------------------------

constexpr const char *CORE_RUNNING_FILE = "/tmp/vkcore";              // readable while the core daemon runs
constexpr const char *EXPORT_POINTER_FILE = "/tmp/.export_down_file"; // the exported file's full path
constexpr const char *EXPORT_DIRECTORY = "/tmp";
constexpr const char *RECORDER_IMAGE = "/dev/shm/updateFM.bin";
constexpr const char *CAMERA_IMAGE = "/dev/shm/updateIPCFM.bin";

// The name the configuration tool gives an exported file in EXPORT_DIRECTORY: the prefix, a
// stamp of digits and '_', the suffix.
constexpr const char *EXPORT_NAME_PREFIX = "config_";
constexpr const char *EXPORT_NAME_SUFFIX = ".cfg";

// ---- operation log entries (main type 4) ------------------------------------------------------------

constexpr int LOG_SUB_RESTART = 200;
constexpr int LOG_SUB_FIRMWARE_INSTALL = 203;
constexpr int LOG_SUB_CONFIG_EXPORT = 213;
constexpr int LOG_SUB_CONFIG_IMPORT = 214;
constexpr int LOG_SUB_FACTORY_RESTORE = 215;
constexpr int LOG_PARAMETER_MAINTENANCE = 900;

// ---- payloads -------------------------------------------------------------------------------------

// Request 3311: what a factory restore keeps.
NVR_RECORD(FactoryRestoreRequest, 8,
    (int32_t, keep_ip,   0, "keepIp"),
    (int32_t, keep_user, 4, "keepUser"));

// Request 1702: the group of settings that changed.
NVR_RECORD(SettingsChangedNotice, 32,
    (char[32], group, 0));

// Response 8400: what the recorder is. The hardware version and MAC texts end before the next
// field; the bytes after the talk flag are not read.
NVR_RECORD(SystemInfoRecord, 584,
    (int32_t,    device_id,      0, "deviceId"),
    (int32_t,    max_cameras,    4, "maxCameras"),
    (int32_t[2], reserved0,      8),
    (int32_t,    max_sensor,    16, "maxSensor"),
    (int32_t,    max_alarm,     20, "maxAlarm"),
    (int32_t,    reserved1,     24),
    (int32_t,    max_audio_out, 28, "maxAudioOut"),
    (int32_t,    display_num,   32, "displayNum"),
    (int32_t[2], reserved2,     36),
    (int32_t,    rs485_ports,   44, "masRs485"),
    (int32_t,    reserved3,     48),
    (int32_t,    network_ports, 52, "maxNetworkLan"),
    (int32_t,    reserved4,     56),
    (int32_t,    oem_version,   60, "oemversion"),
    (int32_t,    reserved5,     64),
    (int32_t,    vkddns,        68, "vkddns"),
    (char[65],   serial,        72, "sn"),
    (char[16],   prefix,       137, "prefix"),
    (char[32],   product,      153, "deviceName"),
    (char[32],   software,     185, "software"),
    (char[192],  hw_version,   217, "hwver"),
    (char[43],   mac,          409, "macAddress"),
    (int32_t,    talk,         452, "isSupportTalk"),
    (char[128],  reserved6,    456));

// Request 3350: upgrade one camera with CAMERA_IMAGE.
NVR_RECORD(CameraUpgradeRequest, 264,
    (int32_t,   chnid,  0, "chnid", required_range(0, 63)),
    (int32_t,   reset,  4, "reset", range(0, 1)),  // 1: the camera's defaults after upgrading
    (char[256], image,  8));

// Response 8350.
NVR_RECORD(CameraUpgradeResult, 8,
    (int32_t, chnid,  0, "chnid"),
    (int32_t, status, 4, "status"));

// Responses 6715 (one) and 8365 (one per channel, 64): firmware offered online.
constexpr int CAMERA_CHECK_RECORDS = 64;
NVR_RECORD(OnlineCheckRecord, 328,
    (int32_t,   state,        0, "state"),
    (int32_t,   file_size,    4, "fileSize"),
    (char[64],  version,      8, "softversion"),
    (char[128], url,         72, "url"),
    (char[128], description, 200, "description"));

// Request 1716: download firmware from `url` to `target` (RECORDER_IMAGE or CAMERA_IMAGE).
NVR_RECORD(OnlineDownloadRequest, 256,
    (char[128], url,      0, "url"),
    (char[128], target, 128));
