// PTZ family of the simulated core daemon: what each channel's PTZ camera holds (presets, tours,
// patterns, tour states, basic settings, LED status) and the serial PTZ port the recorder drives
// it through. The pages' commands change it; the reads answer from it, so a preset set, a tour
// stored or a pattern recorded is what the PTZ information shows afterwards.
//
//   1251 move, 1266 preset by action, 1267 zoom      (the last action code kept)
//   1253 preset: action 22 sets preset n with its name, 23 clears it
//   1254 pattern: action 26 records pattern n (enabled), 27 deletes it
//   1257 / 1260 / 1261 tour cleared (presets emptied) / run / stopped (tour status 1 / 0)
//   1264 tour set (its points replace the tour), 1269 fisheye tour set
//   1265 / 1268 PTZ information           -> 6265 / 6268 PtzInfoRecord
//   1270 / 1271 basic settings            -> 6270 PtzBasicRecord / 6271 status 0
//   3361 generic command                  -> 8361 0
//   3363 LED status                       -> 8363 PtzLedStatus
//   1262 PTZ support                      -> 6262 0 for a channel in use, -1 for another
//   1252 serial port of a channel changed (reloaded from the database)
// Seeded from the database: each channel's stored tours and serial port.
#include <json-c/json.h>
#include <memory>
#include <vector>

#include "bounded_text.h"
#include "coresim.h"
#include "event_records.h"
#include "ptz/ptz_records.h"

namespace {

// The preset and pattern handlers act only on these codes (the preset set code comes from
// PTZ_ACTION_PRESET_SET). Any other action on those requests is still kept as last_action but
// changes no preset or pattern.
constexpr int PRESET_CLEAR = 23;
constexpr int PATTERN_RECORD = 26;
constexpr int PATTERN_DELETE = 27;

// One channel's PTZ state. info answers the information reads whole, basic answers the
// basic-settings read, and port is only ever refreshed from the database. No handler here writes
// led_status, so the LED read answers 0 for every valid channel.
struct PtzCamera {
    PtzInfoRecord info{};
    PtzBasicRecord basic{};
    PtzPortRecord port{};
    int32_t led_status = 0;
    // Stays -1 until the channel gets its first move, preset, pattern, preset-by-action, zoom or
    // generic command. The dump shows it as lastAction.
    int32_t last_action = -1;
};

// Holds one camera per event channel, indexed by channel number, so any index that
// event_channel_valid accepts lands inside the vector.
struct PtzState {
    std::vector<PtzCamera> cameras = std::vector<PtzCamera>(EVENT_CHANNELS);
};

// Every handler that goes through this silently ignores a channel that event_channel_valid
// rejects. Unlike the support read and the dump, it does not ask whether the channel is in use.
PtzCamera *camera_of(RecorderModel &model, int channel)
{
    return event_channel_valid(channel) ? &model_part<PtzState>(model).cameras[channel] : nullptr;
}

// The tour is reset first, so columns past count stay zero. Points are capped at PTZ_TOUR_POINTS.
// With count 3, columns 0 to 2 are filled and the rest are 0, and the dump then shows 3 points if
// all three presets are positive.
void set_tour(TourColumns &tour, const TourPoint *points, int count)
{
    tour = TourColumns{};
    for (int i = 0; i < count && i < PTZ_TOUR_POINTS; ++i) {
        tour.preset[i] = points[i].preset;
        tour.time[i] = points[i].time;
        tour.speed[i] = points[i].speed;
    }
}

// The record is reset before the read, so a failed or partial read leaves zeros rather than the
// previous port. The channel is written afterwards, so the record names its channel even when the
// database has none.
void reload_port(PtzCamera &camera, int channel)
{
    camera.port = PtzPortRecord{};
    read_ptz_port(VKDB_MAIN, &camera.port, channel);
    camera.port.channel = channel;
}

// Runs once when the model is built. Presets, patterns, tour states and basic settings start
// zeroed, apart from each channel's chn_id.
void seed_ptz(PtzState &state, RecorderModel &)
{
    // One tour table is allocated for all channels and reset before each read.
    auto table = std::make_unique<PtzTourTable>();
    for (int channel = 0; channel < EVENT_CHANNELS; ++channel) {
        PtzCamera &camera = state.cameras[channel];
        camera.basic.chn_id = channel;
        reload_port(camera, channel);
        *table = PtzTourTable{};
        // When the read fails, the channel's tours keep their zeroed start. On success all
        // PTZ_TOURS tours are replaced.
        if (read_ptz_tour(VKDB_MAIN, table.get(), channel) == 0)
            for (int t = 0; t < PTZ_TOURS; ++t)
                set_tour(camera.info.tours[t], table->tours[t].points, PTZ_TOUR_POINTS);
    }
}

// ---- commands --------------------------------------------------------------------------------------

void on_command(RecorderModel &model, CoreRequest &request)
{
    // A move changes nothing but last_action.
    const auto command = request.arg<PtzCommand>();
    if (PtzCamera *camera = camera_of(model, command.channel))
        camera->last_action = command.action;
}

void on_preset(RecorderModel &model, CoreRequest &request)
{
    const auto command = request.arg<PtzCommand>();
    PtzCamera *camera = camera_of(model, command.channel);
    // Preset ids are 1-based. An id of 0 or above PTZ_PRESETS is dropped before last_action is
    // touched, so such a command leaves no trace.
    if (camera == nullptr || command.preset_id < 1 || command.preset_id > PTZ_PRESETS)
        return;
    camera->last_action = command.action;
    PtzPresetInfo &preset = camera->info.presets[command.preset_id - 1];
    if (command.action == PTZ_ACTION_PRESET_SET) {
        preset.enable = 1;
        // The field is zeroed first, so whatever copy_text leaves past the new text is NUL rather
        // than the tail of an older, longer name.
        std::memset(preset.name, 0, sizeof preset.name);
        copy_text(preset.name, field_text(command.name));
    } else if (command.action == PRESET_CLEAR) {
        // Resetting the whole entry sets enable to 0 and empties the name, so the dump no longer
        // lists the preset.
        preset = PtzPresetInfo{};
    }
}

void on_pattern(RecorderModel &model, CoreRequest &request)
{
    const auto command = request.arg<PtzCommand>();
    PtzCamera *camera = camera_of(model, command.channel);
    // Pattern ids are 1-based, up to PTZ_PATTERNS.
    if (camera == nullptr || command.preset_id < 1 || command.preset_id > PTZ_PATTERNS)
        return;
    camera->last_action = command.action;
    // Record stores 1 and delete stores 0; other actions leave the flags alone. For example,
    // preset_id 2 with action 26 sets pattern_enable[1] to 1.
    if (command.action == PATTERN_RECORD || command.action == PATTERN_DELETE)
        camera->info.pattern_enable[command.preset_id - 1] = command.action == PATTERN_RECORD;
}

void on_preset_action(RecorderModel &model, CoreRequest &request)
{
    const auto command = request.arg<PresetActionCommand>();
    if (PtzCamera *camera = camera_of(model, command.channel_id))
        camera->last_action = command.action;
}

void on_zoom(RecorderModel &model, CoreRequest &request)
{
    const auto command = request.arg<ZoomCommand>();
    // The zoom field itself is what the dump later shows as lastAction.
    if (PtzCamera *camera = camera_of(model, command.cam_id))
        camera->last_action = command.zoom;
}

// ---- tours -------------------------------------------------------------------------------------------

TourColumns *tour_of(RecorderModel &model, int channel, int tour_id)
{
    PtzCamera *camera = camera_of(model, channel);
    // Converts the 1-based tour id to an index. Returns null for an invalid channel or an id
    // outside 1..PTZ_TOURS.
    return camera != nullptr && tour_id >= 1 && tour_id <= PTZ_TOURS ? &camera->info.tours[tour_id - 1] : nullptr;
}

void on_tour_set(RecorderModel &model, CoreRequest &request)
{
    const auto payload = request.arg<TourSetPayload>();
    if (TourColumns *tour = tour_of(model, payload.chn, payload.tourid))
        set_tour(*tour, payload.points, std::max(payload.rowsize, 0));
}

void on_fisheye_tour(RecorderModel &model, CoreRequest &request)
{
    const auto payload = std::make_unique<FisheyeTourPayload>(request.arg<FisheyeTourPayload>());
    // tour_index is 0-based here. The tours entry is read only after tour_of accepts tour_index +
    // 1, that is, when tour_index is in 0..PTZ_TOURS-1. The whole column set is copied, including
    // times and speeds.
    if (TourColumns *tour = tour_of(model, payload->chn, payload->tour_index + 1))
        *tour = payload->tours[payload->tour_index];
}

void on_tour_clear(RecorderModel &model, CoreRequest &request)
{
    const auto command = request.arg<TourCommand>();
    // Only the presets are zeroed; times and speeds stay. The dump counts points by leading
    // positive presets, so the cleared tour shows 0 points.
    if (TourColumns *tour = tour_of(model, command.chn, command.tourid))
        std::fill(std::begin(tour->preset), std::end(tour->preset), 0);
}

// Running is 1 for the run request and 0 for the stop request, and it is stored as the tour
// status.
template <int Running> void on_tour_run(RecorderModel &model, CoreRequest &request)
{
    const auto command = request.arg<TourCommand>();
    PtzCamera *camera = camera_of(model, command.chn);
    if (camera == nullptr || command.tourid < 1 || command.tourid > PTZ_TOURS)
        return;
    // stream_id picks the status row. Any value outside 0..PTZ_TOUR_STATUS_ROWS-1, such as -1,
    // falls back to row 0.
    const int row = command.stream_id >= 0 && command.stream_id < PTZ_TOUR_STATUS_ROWS ? command.stream_id : 0;
    camera->info.tour_status[row][command.tourid - 1] = Running;
}

// ---- reads -------------------------------------------------------------------------------------------

// A channel the recorder cannot have has no presets, tours or patterns.
void on_info(RecorderModel &model, CoreRequest &request)
{
    const PtzCamera *camera = camera_of(model, request.arg<int32_t>());
    // A zeroed record, built on the heap, answers for an invalid channel.
    const auto none = std::make_unique<PtzInfoRecord>();
    request.answer_record(camera != nullptr ? camera->info : *none);
}

void on_basic_get(RecorderModel &model, CoreRequest &request)
{
    const int channel = request.arg<int32_t>();
    if (const PtzCamera *camera = camera_of(model, channel)) {
        PtzBasicRecord basic = camera->basic;
        // A valid channel answers status 0 and an invalid one answers -1. Either way chn_id echoes
        // the requested channel.
        basic.status = 0;
        basic.chn_id = channel;
        request.answer_record(basic);
        return;
    }
    PtzBasicRecord none{};
    none.status = -1;
    none.chn_id = channel;
    request.answer_record(none);
}

// The settings go to the named channel and every channel of the mask.
void on_basic_set(RecorderModel &model, CoreRequest &request)
{
    const auto basic = request.arg<PtzBasicRecord>();
    // Character n of the mask selects channel n when it is '1'. A shorter mask covers fewer
    // channels. For example, chn_id 2 with mask "0101" stores the settings on channels 1, 2 and 3.
    const std::string_view mask = field_text(basic.channel_mask);
    for (int channel = 0; channel < EVENT_CHANNELS; ++channel) {
        const bool masked = static_cast<size_t>(channel) < mask.size() && mask[channel] == '1';
        if (channel == basic.chn_id || masked) {
            PtzBasicRecord &stored = model_part<PtzState>(model).cameras[channel].basic;
            stored = basic;
            stored.chn_id = channel;
            // The stored copy drops the mask, so a later basic read never answers with one.
            std::memset(stored.channel_mask, 0, sizeof stored.channel_mask);
        }
    }
    // The answer is 0 even when no channel was written, such as an out-of-range chn_id with an
    // empty mask.
    request.answer_record(int32_t{0});
}

void on_generic_command(RecorderModel &model, CoreRequest &request)
{
    const auto command = request.arg<PtzGenericCommand>();
    if (PtzCamera *camera = camera_of(model, command.chnid))
        camera->last_action = command.ptz_cmd;
    // The answer is 0 whether or not the channel is valid.
    request.answer_record(int32_t{0});
}

void on_led_status(RecorderModel &model, CoreRequest &request)
{
    PtzLedStatus led{};
    // chnid is echoed. status stays 0 for an invalid channel.
    led.chnid = request.arg<int32_t>();
    if (const PtzCamera *camera = camera_of(model, led.chnid))
        led.status = camera->led_status;
    request.answer_record(led);
}

void on_support(RecorderModel &model, CoreRequest &request)
{
    const int channel = request.arg<int32_t>();
    // Beyond a valid event channel, the channel must exist in model.channels and be marked in use.
    const bool in_use = event_channel_valid(channel) && static_cast<size_t>(channel) < model.channels.size() &&
                        model.channels[channel].in_use;
    request.answer_record(int32_t{in_use ? 0 : -1});
}

void on_port_changed(RecorderModel &model, CoreRequest &request)
{
    const int channel = request.arg<int32_t>();
    // An invalid channel is ignored. The port comes from the database again, not from the request.
    if (PtzCamera *camera = camera_of(model, channel))
        reload_port(*camera, channel);
}

// ---- dump ----------------------------------------------------------------------------------------------

json_object *int_list(std::initializer_list<int64_t> values)
{
    // Builds a JSON array of 64-bit integers in the order given. The caller hands it to an object,
    // which takes ownership.
    json_object *list = json_object_new_array();
    for (int64_t value : values)
        json_object_array_add(list, json_object_new_int64(value));
    return list;
}

// Each channel in use: its presets set (id and name), the points of each tour, the patterns
// recorded, the serial port and the last action.
void dump_ptz(const PtzState &state, const RecorderModel &model, json_object *root)
{
    json_object *channels = json_object_new_array();
    for (int channel = 0; channel < EVENT_CHANNELS; ++channel) {
        // Only channels in use are dumped, matching the support read.
        if (static_cast<size_t>(channel) >= model.channels.size() || !model.channels[channel].in_use)
            continue;
        const PtzCamera &camera = state.cameras[channel];
        json_object *entry = json_object_new_object();
        json_object_object_add(entry, "chn", json_object_new_int(channel));
        json_object *presets = json_object_new_array();
        // Only enabled presets are listed, with 1-based ids.
        for (int p = 0; p < PTZ_PRESETS; ++p)
            if (camera.info.presets[p].enable != 0) {
                json_object *preset = json_object_new_object();
                json_object_object_add(preset, "id", json_object_new_int(p + 1));
                const std::string_view name = field_text(camera.info.presets[p].name);
                json_object_object_add(preset, "name", json_object_new_string_len(name.data(), static_cast<int>(name.size())));
                json_object_array_add(presets, preset);
            }
        json_object_object_add(entry, "presets", presets);
        json_object *tours = json_object_new_array();
        for (const TourColumns &tour : camera.info.tours) {
            int points = 0;
            // Counting stops at the first preset that is not positive, so a gap hides later
            // points. For example, presets {3, 5, 0, 7} count as 2.
            while (points < PTZ_TOUR_POINTS && tour.preset[points] > 0)
                ++points;
            json_object_array_add(tours, json_object_new_int(points));
        }
        json_object_object_add(entry, "tourPoints", tours);
        const int32_t *patterns = camera.info.pattern_enable;
        // Exactly the first four pattern flags are listed.
        json_object_object_add(entry, "patterns", int_list({patterns[0], patterns[1], patterns[2], patterns[3]}));
        const PtzPortRecord &port = camera.port;
        // The port fields are listed in this fixed order: connect type, baud rate, data bits, stop
        // bits, parity, protocol, address.
        json_object_object_add(entry, "port",
                               int_list({port.connect_type, port.baud_rate, port.data_bits, port.stop_bits,
                                         port.parity_type, port.protocol, port.address}));
        json_object_object_add(entry, "lastAction", json_object_new_int(camera.last_action));
        json_object_array_add(channels, entry);
    }
    json_object_object_add(root, "ptz", channels);
}

// Registers PtzState with its seed and dump functions, so model_part<PtzState> finds the seeded
// cameras.
CORESIM_MODEL_PART(PtzState, seed_ptz, dump_ptz);

// Entries whose role is Answers reply through answer_record. The Observes handlers here never
// answer and only update the cameras.
constexpr FamilyHandler k_ptz[] = {
    {Role::Answers, row("/5005"), on_info},
    {Role::Answers, request(REQ_PTZ_INFO_FISHEYE), on_info},
    {Role::Answers, row("/5009"), on_generic_command},
    {Role::Answers, row("/5010"), on_led_status},
    {Role::Answers, row("/5011"), on_basic_get},
    {Role::Answers, row("/5012"), on_basic_set},
    {Role::Answers, row("/6052"), on_support},
    {Role::Observes, request(REQ_PTZ_MOVE), on_command},
    {Role::Observes, request(REQ_PTZ_PRESET), on_preset},
    {Role::Observes, request(REQ_PTZ_PATTERN), on_pattern},
    {Role::Observes, request(REQ_PTZ_PRESET_BY_ACTION), on_preset_action},
    {Role::Observes, request(REQ_PTZ_ZOOM), on_zoom},
    {Role::Observes, request(REQ_PTZ_TOUR_SET), on_tour_set},
    {Role::Observes, request(REQ_PTZ_FISHEYE_TOUR), on_fisheye_tour},
    {Role::Observes, request(REQ_PTZ_TOUR_CLEAR), on_tour_clear},
    {Role::Observes, request(REQ_PTZ_TOUR_RUN), on_tour_run<1>},
    {Role::Observes, request(REQ_PTZ_TOUR_STOP), on_tour_run<0>},
    {Role::Observes, request(REQ_PTZ_PORT_CHANGED), on_port_changed},
};

} // namespace

CORESIM_FAMILY(ptz, k_ptz);
