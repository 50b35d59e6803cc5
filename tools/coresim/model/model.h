// The recorder model: everything the simulated core daemon knows about the recorder, in one
// place, so that a change made through one page is what every other page reads afterwards.
//
// One struct per area. The model is seeded from the sandbox's config database when coresim
// starts (seed_model), so that what the database says and what the daemon answers agree; the
// families (families/*.cpp) are request handlers that read and change it. Long tasks (formats,
// RAID rebuilds, backups, upgrades) run on the model's simulated clock: real elapsed time times
// NVR_TIME_SCALE, counted from the wall-clock time at start.
//
// coresim serves one message at a time on one thread, so the model needs no lock.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "oplog_record.h"
#include "parts.h"
#include "storage/storage_records.h"
#include "system/user_records.h"
#include "vca_model.h"
#include "video/anpr_records.h"
#include "video/event_families_records.h"
#include "video/motion_records.h"
#include "video/osd_records.h"
#include "video/people_counting_records.h"
#include "video/snapshot_records.h"

// Simulated time: seconds since 1970, advancing `scale` times as fast as the real clock.
struct SimClock {
    int64_t seed_time = 0; // wall-clock seconds when the model was seeded
    std::chrono::steady_clock::time_point started{};
    long scale = 1;

    void start(long time_scale);
    double elapsed() const; // simulated seconds since start
    int64_t now() const { return seed_time + static_cast<int64_t>(elapsed()); }
};

// ---- channels ------------------------------------------------------------------------------------

struct StreamSettings {
    int width, height, fps, bitrate_kbps;
};

// The daemon's copy of a channel's motion settings, reloaded from the motion record whenever a
// page announces a change (notices 1403 and 1410).
struct MotionSettings {
    int enable = 0;
    int sensitivity = 0;
    int interval = 0;
    int tri_alarms = 0;
    std::string tri_channels;
};

struct Channel {
    int number = 0;
    bool in_use = false;        // within the recorder's "max_cameras"
    std::string camera_address; // the camera on this channel ("" none)
    StreamSettings main_stream{2560, 1440, 25, 4096};
    StreamSettings sub_stream{640, 360, 15, 512};
    std::string osd_title;      // "CH<n+1>"
    CameraMotionMap grid{};     // what the camera holds (3206, 3207, 3251, 3212)
    MotionSettings motion;
    std::vector<int> ptz_presets;

    // OSD, channel names and privacy masks
    // What the camera shows and masks (3210/3211, 2502/2508/2509), set up from the channel's
    // title on first use (camera_ready). osd_title follows the stored OSD record (notice 1007).
    CameraOsdRecord camera_osd{};
    CameraPrivacyMask camera_masks{};
    bool camera_ready = false;

    // Video loss, alarm-input schedules, camera I/O and audio alarms
    CameraIoAlarmState camera_io{};       // what the camera holds (3213, 3214)
    CameraAudioAlarmState camera_audio{}; // (3215, 3216)
    bool camera_alarms_loaded = false;    // both taken from the database's copies on first use
    VideoLossRecord video_loss{};         // the daemon's copy, reloaded on 1402 and 1414

    // Smart analytics (VCA) and smart-event actions
    VcaRules vca;                // what the camera's analytics hold (families/vca.cpp)

    // Licence plates (ANPR)
    AnprSettings anpr{};                // the camera's recognition settings (3289, 3290)
    PlateWildcards plate_wildcards{};   // the camera's plate wildcards (1207, 1208)
    EventActionRecord anpr_actions[4]{}; // modes -1 to 2, reloaded on 1416

    // Snapshot schedules and settings
    SnapshotSettings snapshot{};        // reloaded on 1311
    int snapshot_schedule_periods = 0;  // periods in use in the stored schedule, reloaded on 1312
    bool snapshot_running = false;      // started or stopped by 1313

    // Regional people counting
    RegionalCountingRecord counting{}; // what the camera holds (1220, 1221)
};

// ---- storage -----------------------------------------------------------------------------------

constexpr int ESATA_PORT = 17;         // the eSATA disk, also the export disk
constexpr int DISK_TYPE_SATA = 0;
constexpr int DISK_TYPE_ESATA = 2;
constexpr int32_t DISK_STATE_NORMAL = 1;

// A disk record as the daemon reports a healthy disk of that size.
DaemonDiskRecord make_disk(int port, const char *vendor, uint64_t total, uint64_t used, int type = DISK_TYPE_SATA);

// Local disks, the eSATA disk and RAID arrays, by port (arrays by their id).
struct DiskArea {
    std::map<int, DaemonDiskRecord> disks;
    RecycleModeRecord recycle{1, 0};
    QuotaPayload quotas{};
};

// Network disks mounted from the configured shares, by port.
struct NasArea {
    std::map<int, DaemonDiskRecord> shares;
};

// ---- users ---------------------------------------------------------------------------------------

struct Account {
    int id;
    std::string name;
    int type;
};
struct Session {
    std::string user;
    std::string client;
    int64_t since; // simulated time of the login
};
struct UserArea {
    std::vector<Account> accounts; // reloaded on the account-change notice
    std::vector<Session> sessions; // signed in (login records) and not yet signed off
};

// ---- operation log -------------------------------------------------------------------------------

struct OplogEntry {
    LogRecord record;
    uint64_t channel_mask; // 3509 only; 0 for a plain 3485 record
    int request_id;        // 3485 or 3509
};
constexpr size_t OPLOG_MAX_ENTRIES = 20000; // the oldest go first beyond this
struct OplogArea {
    std::deque<OplogEntry> entries; // oldest first
};

// ---- network and alarms --------------------------------------------------------------------------

struct NetworkArea {
    std::string host_name = "NVR";
    std::string address = "192.168.1.100";
    std::string netmask = "255.255.255.0";
    std::string gateway = "192.168.1.1";
    std::string mac = "02:4B:7D:0A:19:C8";
    int http_port = 80;
    std::map<std::string, int64_t> reloaded; // settings group -> simulated time of its last reload
};

struct AlarmPort {
    int number;
    bool active; // input: triggered; output: switched on
};
struct AlarmArea {
    std::vector<AlarmPort> inputs;
    std::vector<AlarmPort> outputs;
};

// ---- long tasks ----------------------------------------------------------------------------------

enum class TaskKind { Format, Rebuild, Backup, Upgrade };
const char *task_kind_name(TaskKind kind);

struct LongTask {
    TaskKind kind;
    int target;         // disk port, RAID id, ...
    int64_t started;    // simulated time
    int duration;       // simulated seconds
    bool stopped = false;
    int percent(int64_t now) const; // 0-100
    bool running(int64_t now) const { return !stopped && percent(now) < 100; }
};
struct TaskArea {
    std::vector<LongTask> tasks; // latest of each kind and target kept

    // The latest task of the kind (for `target`, or any target when target < 0); null if none.
    LongTask *latest(TaskKind kind, int target = -1);
    LongTask &start(TaskKind kind, int target, int64_t now, int duration);
};

// ---- the model -----------------------------------------------------------------------------------

struct RecorderModel {
    SimClock clock;
    std::vector<Channel> channels; // 0-63; `in_use` marks the recorder's channels
    DiskArea disks;
    NasArea nas;
    UserArea users;
    OplogArea oplog;
    NetworkArea network;
    AlarmArea alarms;
    TaskArea tasks;
    AlarmInRecord alarm_in_settings[RECORDER_ALARM_INPUTS]{}; // the daemon's copies, reloaded on 1404 and 1415
    ModelParts parts; // the families' own parts (parts.h)
};

// A family's own part of the model (declared with CORESIM_MODEL_PART in the family's file).
template <typename Part> Part &model_part(RecorderModel &model)
{
    return *static_cast<Part *>(model.parts.at(static_cast<size_t>(model_part_index<Part>)).get());
}
template <typename Part> const Part &model_part(const RecorderModel &model)
{
    return *static_cast<const Part *>(model.parts.at(static_cast<size_t>(model_part_index<Part>)).get());
}

constexpr int MODEL_CHANNELS = EVENT_CHANNELS;

// Fills `model` from the config database of the sandbox in NVR_ROOT and starts its clock.
void seed_model(RecorderModel &model, long time_scale);

// Reloads from the config database what a notice names.
void reload_channel_motion(RecorderModel &model, int channel);
void reload_accounts(RecorderModel &model);
// Mounts (or remounts) the network disk configured on `port`; false when none is configured or
// the port is one of the recorder's own disks.
bool mount_network_disk(RecorderModel &model, int port);

// Adds an operation log entry, stamped with the simulated time when it carries none.
void add_oplog_entry(RecorderModel &model, const LogRecord &record, uint64_t channel_mask, int request_id);

// The model as JSON text (for `coresim --dump`).
std::string model_json(const RecorderModel &model);
