// The recorder model: everything the simulated core daemon knows about the recorder, in one
// place, so that a change made through one page is what every other page reads afterwards.
//
// This header holds what several families share: the simulated clock, the channels, the network,
// the recorder's alarm ports and the long tasks. What one family keeps for itself (a camera's OSD,
// motion grid or analytics rules, the disks, the accounts, the operation log ...) is that family's
// own part (parts.h), declared, seeded and dumped in its file in families/; this header includes
// no module's records.
//
// The model is seeded from the sandbox's config database when coresim starts (seed_model), so
// that what the database says and what the daemon answers agree; the families (families/*.cpp)
// are request handlers that read and change it. Long tasks (formats, RAID rebuilds, backups,
// upgrades) run on the model's simulated clock: real elapsed time times NVR_TIME_SCALE, counted
// from the wall-clock time at start.
//
// coresim serves one message at a time on one thread, so the model needs no lock.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "parts.h"

constexpr int MODEL_CHANNELS = 64; // channels 0-63, as the event records count them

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

struct Channel {
    int number = 0;
    bool in_use = false;        // within the recorder's "max_cameras"
    std::string camera_address; // the camera on this channel ("" none)
    StreamSettings main_stream{2560, 1440, 25, 4096};
    StreamSettings sub_stream{640, 360, 15, 512};
    std::string osd_title;      // "CH<n+1>", then what the stored OSD record names (notice 1007)
    std::vector<int> ptz_presets;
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
    NetworkArea network;
    AlarmArea alarms;
    TaskArea tasks;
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

// Channel `number` of the model; null outside 0-63.
Channel *model_channel(RecorderModel &model, int number);
const Channel *model_channel(const RecorderModel &model, int number);

// What a per-channel part (parts.h: an array `channels`) keeps for channel `number`; null for a
// channel outside 0-63.
template <typename Part> auto *channel_state(RecorderModel &model, int number)
{
    return model_channel(model, number) != nullptr ? &model_part<Part>(model).channels[static_cast<size_t>(number)]
                                                   : nullptr;
}

// Fills `model` from the config database of the sandbox in NVR_ROOT and starts its clock.
void seed_model(RecorderModel &model, long time_scale);

// The model as JSON text (for `coresim --dump`).
std::string model_json(const RecorderModel &model);
