// The recorder model (see model.h): its clock, its long tasks, its channels and its seeding from the
// config database.
#include "model.h"

#include <algorithm>
#include <ctime>

#include "vkdb/vkdb.h"

// ---- clock ---------------------------------------------------------------------------------------

void SimClock::start(long time_scale)
{
    // seed_time anchors simulated time to the wall clock at start. The steady-clock origin keeps
    // elapsed time unaffected by later changes to the wall clock.
    seed_time = static_cast<int64_t>(std::time(nullptr));
    started = std::chrono::steady_clock::now();
    // A time scale of zero or below runs at real speed. For example, 0 becomes 1.
    scale = std::max(1L, time_scale);
}

double SimClock::elapsed() const
{
    // This multiplies real seconds by the scale. For example, 2.5 real seconds at scale 60 give
    // 150 simulated seconds, and now() truncates the sum to whole seconds.
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - started;
    return real.count() * static_cast<double>(scale);
}

// ---- long tasks ----------------------------------------------------------------------------------

const char *task_kind_name(TaskKind kind)
{
    switch (kind) {
    case TaskKind::Format: return "format";
    case TaskKind::Rebuild: return "rebuild";
    case TaskKind::Backup: return "backup";
    case TaskKind::Upgrade: return "upgrade";
    }
    // This is reached only for a value outside the four enumerators, such as one cast from an
    // integer.
    return "?";
}

int LongTask::percent(int64_t now) const
{
    // A zero or negative duration reads as finished, which also keeps the division below from
    // dividing by zero.
    if (duration <= 0)
        return 100;
    // Before the start this gives 0 and past the end it gives duration. For example, started 1000,
    // duration 200 and now 1050 give 50 done, which is 25 percent; integer division reaches 100
    // only at started + duration.
    const int64_t done = std::clamp<int64_t>(now - started, 0, duration);
    return static_cast<int>(done * 100 / duration);
}

LongTask *TaskArea::latest(TaskKind kind, int target)
{
    // Searching from the back finds the most recently started match.
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it)
        if (it->kind == kind && (target < 0 || it->target == target))
            return &*it;
    return nullptr;
}

LongTask &TaskArea::start(TaskKind kind, int target, int64_t now, int duration)
{
    // One task per kind and target is kept: a new one replaces the finished one before it.
    std::erase_if(tasks, [&](const LongTask &t) { return t.kind == kind && t.target == target; });
    // The returned reference points into the vector, so the next start may invalidate it through
    // erase or reallocation.
    tasks.push_back(LongTask{kind, target, now, duration});
    return tasks.back();
}

// ---- channels and seeding ---------------------------------------------------------------------------

Channel *model_channel(RecorderModel &model, int number)
{
    // Checking the vector's size as well returns null before seed_channels has filled the
    // channels.
    return number >= 0 && number < MODEL_CHANNELS && static_cast<size_t>(number) < model.channels.size()
               ? &model.channels[static_cast<size_t>(number)]
               : nullptr;
}
const Channel *model_channel(const RecorderModel &model, int number)
{
    // This reuses the non-const lookup, which changes nothing in the model.
    return model_channel(const_cast<RecorderModel &>(model), number);
}

namespace {

constexpr int DEFAULT_CHANNELS = 32;
constexpr int ALARM_INPUTS = 16;  // recorder alarm inputs 0-15
constexpr int ALARM_OUTPUTS = 4;  // recorder alarm outputs 0-3

void seed_channels(RecorderModel &model)
{
    // A missing max_cameras gives 32, and the value is clamped to 0-64. For example, 100 gives 64.
    const int in_use = std::clamp(get_param_int(VKDB_MAIN, "max_cameras", DEFAULT_CHANNELS), 0, MODEL_CHANNELS);
    // All 64 channels always exist; only the first in_use of them are marked.
    model.channels.assign(MODEL_CHANNELS, Channel{});
    for (int n = 0; n < MODEL_CHANNELS; ++n) {
        Channel &channel = model.channels[n];
        channel.number = n;
        channel.in_use = n < in_use;
        // Titles count from 1, so channel 0 is "CH1".
        channel.osd_title = "CH" + std::to_string(n + 1);
    }
}

} // namespace

void seed_model(RecorderModel &model, long time_scale)
{
    // Reseeding starts from an empty model, so nothing from the previous seeding (parts, tasks,
    // alarm ports) survives.
    model = RecorderModel{};
    model.clock.start(time_scale);
    seed_channels(model);
    for (int i = 0; i < ALARM_INPUTS; ++i)
        model.alarms.inputs.push_back(AlarmPort{i, false});
    for (int i = 0; i < ALARM_OUTPUTS; ++i)
        model.alarms.outputs.push_back(AlarmPort{i, false});
    // Parts are seeded last, so their seed functions can read the clock, channels and alarm ports
    // already set up.
    seed_model_parts(model);
}
