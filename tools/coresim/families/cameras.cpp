// Cameras family of the simulated core daemon: the cameras of the recorder's channels with their
// connection states and streams, and a small simulated network of cameras that a search finds and
// the add page connects to. Nothing here probes or sends anything on a real network: the
// "network" is the list below, and a channel's camera is online when its stored address, port and
// login match a camera of that list (a camera of protocol 7 needs no address and is always online).
//
//   3201 camera list                    -> 8201, one state record per channel with a camera
//   3200 search (int32 protocol)        -> 8200, the simulated cameras of that protocol
//   3202 / 3227 connection / login test -> 8202 / 8227: 0, 1 unreachable, 2 login refused
//   3205 a camera's network settings    -> 8205: 0, 1 no such camera, 2 login refused, 3 no new
//                                          address, 4 another protocol
//   3229 the same for a batch (notice); 3230 -> 8230 the results of the batch
//   2505 / 2507 model and firmware      -> 7505 every in-use channel / 7507 one channel
//   3204 stream capabilities            -> 8204 (stateCode 1 when the channel's camera is offline)
//   3203 stream settings                -> 8203 the mask of the channels whose camera took them:
//                                          -1 leaves a setting, a resolution the camera does not
//                                          list or a rate outside its limits is not taken
//   1217 / 1218 event stream            -> 6217 the stored stream / 6218 0 (1: no camera)
//   3225 / 3226 a camera's named setting -> 8225 the stored value ("" when never set) / 8226 0
//   1201 / 1203 camera added / changed  (the channel's camera reloaded from the database)
//   1202 camera deleted                 (the channel has none)
// The camera type (2503) is the OSD family's.
#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <json-c/json.h>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bounded_text.h"
#include "camera/camera_records.h"
#include "coresim.h"
#include "dump_json.h"

namespace {

// ---- the part -----------------------------------------------------------------------------------------

// A camera on the simulated network.
struct NetworkCamera {
    // A camera the search finds, and the login reach() accepts from it. change_network rewrites
    // its address, netmask, gateway, DNS and port in place, so later searches and reach() calls
    // see the new values.
    std::string ip, mac, netmask, gateway, dns, netif;
    int port;
    int protocol;
    int model_id;
    std::string vendor, model, firmware, serial, name;
    std::string user, password;
};

// One stream's settings, in the same order as StreamRequest, which apply_stream merges into it.
struct StreamState {
    int video_type, width, height, framerate, bitrate, iframe_interval, bitrate_ctrl, smart, smart_level;
};

// What the daemon holds of a channel's camera.
struct ChannelCamera {
    // Set by load_camera: the channel has a stored, undeleted record with an address, or of the
    // no-address protocol. online() also needs enabled.
    bool present = false;  // a camera is configured on the channel
    bool enabled = false;
    std::string ip, user, password, mac, ddns;
    int port = 0;
    int protocol = 0;
    int minor_id = 0, poe_channel = 0, physical_port = 0;
    // Defaults. seed_cameras replaces width, height, frame rate and bitrate with the channel's;
    // the other fields keep these values.
    StreamState main{0, 2560, 1440, 25, 4096, 50, 0, 0, 0};
    StreamState sub{0, 640, 360, 15, 512, 30, 0, 0, 0};
    int sub_enable = 1;
    int audio_enable = 0;
    // Answered by 1217 until a 1218 for a present camera replaces the whole record.
    EventStreamRecord event{0, 0, 0, 10, 1024, 20};
};

using ParamKey = std::tuple<int, std::string, std::string, std::string>; // channel, page, http name, key

struct CameraState {
    std::vector<NetworkCamera> network;
    std::array<ChannelCamera, MODEL_CHANNELS> channels{};
    // Results build up across 3229 notices until a 3230 reads them.
    std::vector<BatchNetworkEntry> batch; // results of the batch being made or last read
    // Set by on_network_results; the next on_network_batch then empties the list before adding its
    // entry.
    bool batch_read = false;              // the next batch change starts a new list
    // Keyed by (channel, page, http name, key); filled only by 3226 on a valid channel.
    std::map<ParamKey, std::string> params;
};

// The daemon's state codes of a channel's camera.
constexpr int32_t STATE_OFFLINE = 0;
constexpr int32_t STATE_ONLINE = 1;
// The capabilities state code for a channel without a usable camera. An online channel leaves
// state_code at 0.
constexpr int32_t CAPABILITIES_OFFLINE = 1;

// apply_stream takes a resolution only when this exact width and height pair is listed;
// capabilities_of copies the whole list into the answer.
constexpr std::array<StreamResolution, 4> k_main_resolutions{{{2560, 1440}, {1920, 1080}, {1280, 720}, {704, 576}}};
constexpr std::array<StreamResolution, 3> k_sub_resolutions{{{704, 576}, {640, 360}, {352, 288}}};
struct StreamLimits {
    int framerate_min, framerate_max, bitrate_min, bitrate_max;
};
// Inclusive ranges that capabilities_of reports and apply_stream enforces. For example, a main
// frame rate of 30 is taken and 31 is not.
constexpr StreamLimits k_main_limits{1, 30, 256, 8192};
constexpr StreamLimits k_sub_limits{1, 25, 64, 2048};

// Built fresh at each seed, then changed only by change_network. A search matches on protocol, so
// each search returns only the entries of the protocol it asks for.
std::vector<NetworkCamera> simulated_network()
{
    return {
        {"192.168.1.64", "02:4B:7D:10:00:64", "255.255.255.0", "192.168.1.1", "192.168.1.1", "eth0", 80,
         CAMERA_PROTOCOL_ONVIF, 0, "Acme", "IPC-B2", "V5.7.3", "ACME00064", "Front door", "admin", "cam12345"},
        {"192.168.1.65", "02:4B:7D:10:00:65", "255.255.255.0", "192.168.1.1", "192.168.1.1", "eth0", 80,
         CAMERA_PROTOCOL_ONVIF, 0, "Acme", "IPC-D4", "V5.7.3", "ACME00065", "Parking", "admin", "cam12345"},
        {"192.168.1.66", "02:4B:7D:10:00:66", "255.255.255.0", "192.168.1.1", "192.168.1.1", "eth0", 8080,
         CAMERA_PROTOCOL_ONVIF, 0, "Kestrel", "K-360", "2.1.0", "KES000066", "Cam\xc3\xa9ra hall", "admin", "admin"},
        {"192.168.1.70", "02:4B:7D:10:00:70", "255.255.255.0", "192.168.1.1", "192.168.1.1", "eth0", 80, 2, 2, "Zuru",
         "ZR-100", "1.0.4", "ZURU00070", "Warehouse", "admin", "zuru0070"},
    };
}

// Case-insensitive compare of two MAC texts, byte by byte; texts of different length never match.
bool same_mac(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Returns the first network camera with exactly that address. After change_network moves a camera,
// it is found only at its new address.
const NetworkCamera *camera_at(const CameraState &state, std::string_view ip)
{
    for (const NetworkCamera &camera : state.network)
        if (camera.ip == ip)
            return &camera;
    return nullptr;
}

// The result of reaching the camera at ip:port with a login (the tests' codes).
int32_t reach(const CameraState &state, std::string_view ip, int port, std::string_view user,
              std::string_view password, int protocol)
{
    // The no-address protocol succeeds whatever the address, port or login.
    if (protocol == CAMERA_PROTOCOL_NO_ADDRESS)
        return CAMERA_TEST_OK;
    const NetworkCamera *camera = camera_at(state, ip);
    // An unknown address or a wrong port reports unreachable before the login is compared; user
    // and password must match exactly.
    if (camera == nullptr || camera->port != port)
        return CAMERA_TEST_NETWORK_ERROR;
    return camera->user == user && camera->password == password ? CAMERA_TEST_OK : CAMERA_TEST_USER_ERROR;
}

int32_t connect_result(const CameraState &state, const ChannelCamera &camera)
{
    return reach(state, camera.ip, camera.port, camera.user, camera.password, camera.protocol);
}

bool online(const CameraState &state, const ChannelCamera &camera)
{
    return camera.present && camera.enabled && connect_result(state, camera) == CAMERA_TEST_OK;
}

CameraState &cameras(RecorderModel &model) { return model_part<CameraState>(model); }

// Returns null for a number event_channel_valid refuses.
ChannelCamera *channel_camera(RecorderModel &model, int number)
{
    return event_channel_valid(number) ? &cameras(model).channels[static_cast<size_t>(number)] : nullptr;
}

// Takes the channel's stored camera; keeps the streams the camera already has.
void load_camera(CameraState &state, RecorderModel &model, int number)
{
    if (!event_channel_valid(number))
        return;
    ChannelCamera &camera = state.channels[static_cast<size_t>(number)];
    CameraRecord stored{};
    // A nonzero return counts as not found. The zeroed record then gives empty texts, zero numbers
    // and present false.
    const bool found = read_camera(VKDB_MAIN, &stored, number) == 0;
    camera.present = found && stored.deleted == 0 &&
                     (stored.ip_addr[0] != '\0' || stored.cam_protocol == CAMERA_PROTOCOL_NO_ADDRESS);
    camera.enabled = stored.enable == 1;
    camera.ip = std::string(field_text(stored.ip_addr));
    camera.port = stored.manage_port;
    camera.protocol = stored.cam_protocol;
    camera.user = std::string(field_text(stored.user_name));
    camera.password = std::string(field_text(stored.password));
    camera.mac = std::string(field_text(stored.mac_addr));
    camera.ddns = std::string(field_text(stored.ddns));
    camera.minor_id = stored.minor_id;
    camera.poe_channel = stored.poe_channel;
    camera.physical_port = stored.physical_port;
    // The model's channel gets the address only while a camera is present, and an empty one
    // otherwise.
    model.channels[static_cast<size_t>(number)].camera_address = camera.present ? camera.ip : "";
}

// The simulated network, and the channels' cameras as the database stores them, with the streams
// the channels start with.
void seed_cameras(CameraState &state, RecorderModel &model)
{
    state.network = simulated_network();
    // load_camera skips numbers event_channel_valid refuses. Those channels keep the defaults with
    // the channel's own streams.
    for (int n = 0; n < MODEL_CHANNELS; ++n) {
        const Channel &channel = model.channels[static_cast<size_t>(n)];
        ChannelCamera &camera = state.channels[static_cast<size_t>(n)];
        camera.main.width = channel.main_stream.width;
        camera.main.height = channel.main_stream.height;
        camera.main.framerate = channel.main_stream.fps;
        camera.main.bitrate = channel.main_stream.bitrate_kbps;
        camera.sub.width = channel.sub_stream.width;
        camera.sub.height = channel.sub_stream.height;
        camera.sub.framerate = channel.sub_stream.fps;
        camera.sub.bitrate = channel.sub_stream.bitrate_kbps;
        load_camera(state, model, n);
    }
}

// ---- --dump -------------------------------------------------------------------------------------------

using namespace dump_json;

// The smart stream level is left out of the dump.
json_object *stream_json(const StreamState &s)
{
    return object({{"videoType", num(s.video_type)}, {"width", num(s.width)}, {"height", num(s.height)},
                   {"framerate", num(s.framerate)}, {"bitrate", num(s.bitrate)}, {"iframeInterval", num(s.iframe_interval)},
                   {"bitrateCtrl", num(s.bitrate_ctrl)}, {"smartStream", num(s.smart)}});
}

// The channels' cameras, the simulated network and the cameras' named settings; logins are left out.
void dump_cameras(const CameraState &state, const RecorderModel &, json_object *root)
{
    // Only present cameras are listed. online and connectState are worked out at dump time against
    // the network as it is then.
    json_object *list = json_object_new_array();
    for (size_t n = 0; n < state.channels.size(); ++n) {
        const ChannelCamera &c = state.channels[n];
        if (!c.present)
            continue;
        json_object_array_add(
            list, object({{"channel", num(static_cast<int64_t>(n))}, {"address", text(c.ip)}, {"port", num(c.port)},
                          {"protocol", num(c.protocol)}, {"enable", num(c.enabled ? 1 : 0)},
                          {"online", flag(online(state, c))},
                          {"connectState", num(connect_result(state, c))}, {"main", stream_json(c.main)},
                          {"sub", stream_json(c.sub)}, {"subEnable", num(c.sub_enable)},
                          {"eventStream", object({{"enable", num(c.event.enable)}, {"framerate", num(c.event.framerate)},
                                                  {"bitrate", num(c.event.bitrate)},
                                                  {"iframeInterval", num(c.event.iframe_interval)}})}}));
    }
    json_object_object_add(root, "cameras", list);

    json_object *network = json_object_new_array();
    for (const NetworkCamera &c : state.network)
        json_object_array_add(network, object({{"address", text(c.ip)}, {"mac", text(c.mac)}, {"port", num(c.port)},
                                               {"protocol", num(c.protocol)}, {"model", text(c.model)},
                                               {"name", text(c.name)}}));
    json_object_object_add(root, "cameraNetwork", network);

    // Listed in map order: by channel, then page, http name and key.
    json_object *params = json_object_new_array();
    for (const auto &[key, value] : state.params)
        json_object_array_add(params, object({{"channel", num(std::get<0>(key))}, {"pagename", text(std::get<1>(key))},
                                              {"httpname", text(std::get<2>(key))}, {"key", text(std::get<3>(key))},
                                              {"value", text(value)}}));
    json_object_object_add(root, "cameraParams", params);
}

CORESIM_MODEL_PART(CameraState, seed_cameras, dump_cameras);

// ---- camera list, models -------------------------------------------------------------------------------

CameraStateRecord state_record(const CameraState &state, const ChannelCamera &camera, int number)
{
    // The RTSP port is always 554. Vendor, model, firmware, serials and alarm counts are filled
    // only for an online camera, and the MAC is then taken from the network camera.
    CameraStateRecord record{};
    record.chnid = number;
    record.manage_port = camera.port;
    record.cam_protocol = camera.protocol;
    record.main_rtsp_port = 554;
    copy_text(record.ip_addr, camera.ip);
    copy_text(record.mac, camera.mac);
    copy_text(record.ddns, camera.ddns);
    record.poe_channel = camera.poe_channel;
    record.physical_port = camera.physical_port;
    record.minor_id = camera.minor_id;
    record.connect_state = connect_result(state, camera);
    const bool up = online(state, camera);
    record.state = up ? STATE_ONLINE : STATE_OFFLINE;
    record.sub_state = up && camera.sub_enable == 1 ? STATE_ONLINE : STATE_OFFLINE;
    // A camera of the no-address protocol is online without being on the network; camera_at then
    // finds nothing, and those fields stay empty.
    if (const NetworkCamera *found = up ? camera_at(state, camera.ip) : nullptr) {
        copy_text(record.vendor, found->vendor);
        copy_text(record.model, found->model);
        copy_text(record.fw_version, found->firmware);
        copy_text(record.sn, found->serial);
        copy_text(record.sn_real, found->serial);
        copy_text(record.mac, found->mac);
        record.alarm_in = 1;
        record.alarm_out = 1;
    }
    return record;
}

// Only channels with a present camera that are also in use are listed. The records are laid end to
// end with no count, and none gives an empty payload.
void on_camera_list(RecorderModel &model, CoreRequest &request)
{
    const CameraState &state = cameras(model);
    std::string records;
    for (int n = 0; n < MODEL_CHANNELS; ++n) {
        const ChannelCamera &camera = state.channels[static_cast<size_t>(n)];
        if (!camera.present || !model.channels[static_cast<size_t>(n)].in_use)
            continue;
        const CameraStateRecord record = state_record(state, camera, n);
        records.append(reinterpret_cast<const char *>(&record), sizeof record);
    }
    request.answer(records.data(), records.size());
}

// A channel without a camera gets only chnid. A present camera always gives its address, and model
// and firmware only when online.
ChannelModelRecord model_record(const CameraState &state, int number)
{
    ChannelModelRecord record{};
    record.chnid = number;
    const ChannelCamera &camera = state.channels[static_cast<size_t>(number)];
    if (!camera.present)
        return record;
    copy_text(record.ipaddr, camera.ip);
    if (const NetworkCamera *found = online(state, camera) ? camera_at(state, camera.ip) : nullptr) {
        copy_text(record.model, found->model);
        copy_text(record.fwversion, found->firmware);
    }
    return record;
}

// The recorder's channels only: the page fills the others in.
void on_camera_models(RecorderModel &model, CoreRequest &request)
{
    std::string records;
    for (int n = 0; n < MODEL_CHANNELS; ++n)
        if (model.channels[static_cast<size_t>(n)].in_use) {
            const ChannelModelRecord record = model_record(cameras(model), n);
            records.append(reinterpret_cast<const char *>(&record), sizeof record);
        }
    request.answer(records.data(), records.size());
}

void on_camera_model(RecorderModel &model, CoreRequest &request)
{
    // A refused channel is answered with only chnid set.
    const int number = request.arg<int32_t>();
    ChannelModelRecord record{};
    record.chnid = number;
    if (event_channel_valid(number))
        record = model_record(cameras(model), number);
    request.answer_record(record);
}

// ---- search, tests, network changes ----------------------------------------------------------------------

void on_search(RecorderModel &model, CoreRequest &request)
{
    // The payload is the int32 protocol; cameras of any other protocol are skipped.
    const int protocol = request.arg<int32_t>();
    std::string records;
    for (const NetworkCamera &camera : cameras(model).network) {
        if (camera.protocol != protocol)
            continue;
        CameraSearchRecord record{};
        copy_text(record.ip_addr, camera.ip);
        copy_text(record.mac_addr, camera.mac);
        record.manage_port = camera.port;
        record.protocol = camera.protocol;
        copy_text(record.vendor, camera.vendor);
        copy_text(record.sn, camera.serial);
        copy_text(record.fw_version, camera.firmware);
        copy_text(record.model, camera.model);
        record.model_id = camera.model_id;
        copy_text(record.netmask, camera.netmask);
        copy_text(record.dns, camera.dns);
        copy_text(record.gateway, camera.gateway);
        copy_text(record.netif, camera.netif);
        record.active_status = 1;
        copy_text(record.name, camera.name);
        copy_text(record.sn_real, camera.serial);
        records.append(reinterpret_cast<const char *>(&record), sizeof record);
    }
    request.answer(records.data(), records.size());
}

// The connection test (3202) and the login test (3227) try the same.
template <typename Test> void on_test(RecorderModel &model, CoreRequest &request)
{
    // Test must have ip_addr, manage_port, user_name, password and cam_protocol. The answer is
    // reach()'s int32 code.
    const auto test = request.arg<Test>();
    request.answer_record(reach(cameras(model), field_text(test.ip_addr), test.manage_port, field_text(test.user_name),
                                field_text(test.password), test.cam_protocol));
}

// The camera must match on both MAC (any case) and old address. The checks run in order: not
// found, then other protocol, then wrong login, then empty new address. Nothing changes unless all
// of them pass. A channel stored at the old address no longer finds the camera afterwards, so it
// goes offline.
int32_t change_network(CameraState &state, const CameraNetworkChange &change)
{
    const std::string_view mac = field_text(change.mac_addr);
    const auto camera = std::find_if(state.network.begin(), state.network.end(), [&](const NetworkCamera &c) {
        return same_mac(c.mac, mac) && c.ip == field_text(change.old_ip_addr);
    });
    if (camera == state.network.end())
        return CAMERA_NETWORK_ERROR;
    if (camera->protocol != change.protocol)
        return CAMERA_NETWORK_PROTOCOL;
    if (camera->user != field_text(change.username) || camera->password != field_text(change.password))
        return CAMERA_NETWORK_INVALID_USER;
    if (field_text(change.new_ip_addr).empty())
        return CAMERA_NETWORK_UNKNOWN;
    camera->ip = std::string(field_text(change.new_ip_addr));
    camera->netmask = std::string(field_text(change.netmask));
    camera->gateway = std::string(field_text(change.gateway));
    camera->dns = std::string(field_text(change.primary_dns));
    // A port of zero or less keeps the camera's port.
    if (change.port > 0)
        camera->port = change.port;
    return CAMERA_NETWORK_OK;
}

void on_network_change(RecorderModel &model, CoreRequest &request)
{
    // The single form carries the record without the batch's last two fields; they read as zero.
    request.answer_record(change_network(cameras(model), request.arg<CameraNetworkChange>()));
}

// A notice, so no answer is sent. The change is applied, and its result is recorded under the MAC.
// A repeat for the same MAC replaces the earlier result; once CAMERA_BATCH_ENTRIES results are
// held, a new MAC's change still applies but its result is not kept.
void on_network_batch(RecorderModel &model, CoreRequest &request)
{
    CameraState &state = cameras(model);
    const auto change = request.arg<CameraNetworkChange>();
    if (state.batch_read) {
        state.batch.clear();
        state.batch_read = false;
    }
    BatchNetworkEntry entry{};
    copy_text(entry.mac, field_text(change.mac_addr));
    entry.result = change_network(state, change);
    const auto same = std::find_if(state.batch.begin(), state.batch.end(),
                                   [&](const BatchNetworkEntry &e) { return same_mac(field_text(e.mac), field_text(entry.mac)); });
    if (same != state.batch.end())
        *same = entry;
    else if (state.batch.size() < CAMERA_BATCH_ENTRIES)
        state.batch.push_back(entry);
}

// Reading does not empty the list. A second 3230 with no notice in between answers the same
// results, and only the next 3229 starts a new list.
void on_network_results(RecorderModel &model, CoreRequest &request)
{
    CameraState &state = cameras(model);
    BatchNetworkResult result{};
    result.count = static_cast<int32_t>(state.batch.size());
    std::copy(state.batch.begin(), state.batch.end(), result.entries);
    state.batch_read = true;
    request.answer_record(result);
}

// ---- streams ----------------------------------------------------------------------------------------------

StreamCapabilities capabilities_of(const StreamState &stream, std::span<const StreamResolution> resolutions,
                                   const StreamLimits &limits)
{
    StreamCapabilities caps{};
    std::copy(resolutions.begin(), resolutions.end(), caps.resolutions);
    caps.framerate_max = limits.framerate_max;
    caps.framerate_min = limits.framerate_min;
    caps.bitrate_max = limits.bitrate_max;
    caps.bitrate_min = limits.bitrate_min;
    caps.video_type = stream.video_type;
    caps.width = stream.width;
    caps.height = stream.height;
    caps.framerate = stream.framerate;
    caps.bitrate = stream.bitrate;
    caps.iframe_interval = stream.iframe_interval;
    caps.bitrate_ctrl = stream.bitrate_ctrl;
    return caps;
}

// A refused or offline channel gets only chnid and state code 1.
void on_stream_capabilities(RecorderModel &model, CoreRequest &request)
{
    const int number = request.arg<int32_t>();
    StreamCapabilityRecord record{};
    record.chnid = number;
    const ChannelCamera *camera = channel_camera(model, number);
    if (camera == nullptr || !online(cameras(model), *camera)) {
        record.state_code = CAPABILITIES_OFFLINE;
        request.answer_record(record);
        return;
    }
    record.main_caps = capabilities_of(camera->main, k_main_resolutions, k_main_limits);
    record.sub_caps = capabilities_of(camera->sub, k_sub_resolutions, k_sub_limits);
    record.sub_enable = camera->sub_enable;
    record.audio_enable = camera->audio_enable;
    // Every support flag is reported as 1 for any online camera.
    record.video_type_enable = 1;
    record.main_stream = 1;
    record.sub_stream = 1;
    record.support_smart_stream = 1;
    record.smart_stream = camera->main.smart;
    record.smart_stream_level = camera->main.smart_level;
    record.sub_support_smart_stream = 1;
    record.sub_smart_stream = camera->sub.smart;
    record.sub_smart_stream_level = camera->sub.smart_level;
    request.answer_record(record);
}

// One stream's settings out of the record (each -1 left as it is); what the camera cannot do is
// not taken.
struct StreamRequest {
    int32_t video_type, width, height, framerate, bitrate, iframe_interval, bitrate_ctrl, smart, smart_level;
};
void apply_stream(StreamState &stream, const StreamRequest &wanted, std::span<const StreamResolution> resolutions,
                  const StreamLimits &limits)
{
    // A value is kept only if it is not -1 and passes its check. A rejected value leaves the
    // setting as it was and is not reported.
    auto take = [](int &setting, int32_t value, bool valid) {
        if (value != STREAM_UNCHANGED && valid)
            setting = value;
    };
    take(stream.video_type, wanted.video_type, wanted.video_type >= 0);
    // Width and height are taken together only as a listed pair; -1 never matches, so it keeps
    // both. For example, 1920x1080 is taken for the main stream, and 1920x720 is not.
    const bool listed = std::any_of(resolutions.begin(), resolutions.end(), [&](const StreamResolution &r) {
        return r.width == wanted.width && r.height == wanted.height;
    });
    if (listed) {
        stream.width = wanted.width;
        stream.height = wanted.height;
    }
    take(stream.framerate, wanted.framerate, wanted.framerate >= limits.framerate_min && wanted.framerate <= limits.framerate_max);
    take(stream.bitrate, wanted.bitrate, wanted.bitrate >= limits.bitrate_min && wanted.bitrate <= limits.bitrate_max);
    // An I-frame interval must be positive, so 0 is ignored.
    take(stream.iframe_interval, wanted.iframe_interval, wanted.iframe_interval > 0);
    take(stream.bitrate_ctrl, wanted.bitrate_ctrl, wanted.bitrate_ctrl >= 0);
    take(stream.smart, wanted.smart, wanted.smart == 0 || wanted.smart == 1);
    take(stream.smart_level, wanted.smart_level, wanted.smart_level >= 0);
}

void on_streams_set(RecorderModel &model, CoreRequest &request)
{
    const auto settings = request.arg<StreamSettingsRecord>();
    CameraState &state = cameras(model);
    uint64_t taken = 0;
    for (int n = 0; n < EVENT_CHANNELS; ++n) {
        ChannelCamera &camera = state.channels[static_cast<size_t>(n)];
        // settings.channels holds one character per channel; only a '1' on a channel whose camera
        // is online is applied.
        if (settings.channels[n] != '1' || !online(state, camera))
            continue;
        apply_stream(camera.main,
                     {settings.main_video_type, settings.main_width, settings.main_height, settings.main_framerate,
                      settings.main_bitrate, settings.main_iframe_interval, settings.main_bitrate_control,
                      settings.smart_stream, settings.smart_stream_level},
                     k_main_resolutions, k_main_limits);
        apply_stream(camera.sub,
                     {settings.sub_video_type, settings.sub_width, settings.sub_height, settings.sub_framerate,
                      settings.sub_bitrate, settings.sub_iframe_interval, settings.sub_bitrate_control,
                      settings.sub_smart_stream, settings.sub_smart_stream_level},
                     k_sub_resolutions, k_sub_limits);
        // sub_enable is taken only when it is 0 or 1.
        if (settings.sub_enable == 0 || settings.sub_enable == 1)
            camera.sub_enable = settings.sub_enable;
        // The model's channel streams are copied back from the camera, so both hold the same
        // width, height, rate and bitrate.
        Channel &channel = model.channels[static_cast<size_t>(n)];
        channel.main_stream = {camera.main.width, camera.main.height, camera.main.framerate, camera.main.bitrate};
        channel.sub_stream = {camera.sub.width, camera.sub.height, camera.sub.framerate, camera.sub.bitrate};
        // A channel's bit is set even when every one of its values was rejected. For example, '1'
        // on channels 0 and 2 with channel 2 offline answers mask 1.
        taken |= uint64_t{1} << n;
    }
    request.answer_record(taken);
}

void on_event_stream_get(RecorderModel &model, CoreRequest &request)
{
    const auto query = request.arg<EventStreamQuery>();
    EventStreamRecord record{};
    // The camera's presence is not checked: a channel without a camera answers its default or last
    // stored event stream.
    if (const ChannelCamera *camera = channel_camera(model, query.chnid))
        record = camera->event;
    record.chnid = query.chnid;
    request.answer_record(record);
}

void on_event_stream_set(RecorderModel &model, CoreRequest &request)
{
    const auto record = request.arg<EventStreamRecord>();
    ChannelCamera *camera = channel_camera(model, record.chnid);
    // A refused channel or one without a camera answers 1 and keeps nothing.
    if (camera == nullptr || !camera->present) {
        request.answer_record(int32_t{1});
        return;
    }
    // The whole record is stored, including the chnid it came with.
    camera->event = record;
    request.answer_record(int32_t{0});
}

// ---- a camera's named settings ---------------------------------------------------------------------------

ParamKey param_key(const CameraParamRequest &param)
{
    return {param.id, std::string(field_text(param.pagename)), std::string(field_text(param.httpname)),
            std::string(field_text(param.key))};
}

// The names are echoed back, and the value is empty when never set. A refused channel simply finds
// nothing.
void on_param_get(RecorderModel &model, CoreRequest &request)
{
    const auto query = request.arg<CameraParamRequest>();
    const CameraState &state = cameras(model);
    CameraParamAnswer answer{};
    answer.id = query.id;
    copy_text(answer.pagename, field_text(query.pagename));
    copy_text(answer.httpname, field_text(query.httpname));
    copy_text(answer.key, field_text(query.key));
    if (const auto stored = state.params.find(param_key(query)); stored != state.params.end())
        copy_text(answer.value, stored->second);
    request.answer_record(answer);
}

void on_param_set(RecorderModel &model, CoreRequest &request)
{
    const auto param = request.arg<CameraParamRequest>();
    if (!event_channel_valid(param.id)) {
        request.answer_record(int32_t{-1});
        return;
    }
    cameras(model).params[param_key(param)] = std::string(field_text(param.value));
    request.answer_record(int32_t{0});
}

// ---- notices ------------------------------------------------------------------------------------------------

void on_camera_stored(RecorderModel &model, CoreRequest &request)
{
    // A camera added or changed is re-read from the database; its streams are kept.
    load_camera(cameras(model), model, request.arg<int32_t>());
}

void on_camera_deleted(RecorderModel &model, CoreRequest &request)
{
    // The whole ChannelCamera goes back to its defaults, including the default streams rather than
    // the channel's seeded ones, and the model's channel address is cleared.
    const int number = request.arg<int32_t>();
    if (ChannelCamera *camera = channel_camera(model, number)) {
        *camera = ChannelCamera{};
        model.channels[static_cast<size_t>(number)].camera_address.clear();
    }
}

// The batch change (3229) is the only network request that observes; each other row here answers.
constexpr FamilyHandler k_cameras[] = {
    {Role::Answers, row("/2001"), on_camera_list},
    {Role::Answers, row("/2006"), on_search},
    {Role::Answers, row("/2014"), on_test<CameraConnectionTest>},
    {Role::Answers, row("/2015"), on_test<CameraLoginTest>},
    {Role::Answers, row("/2011"), on_network_change},
    {Role::Answers, row("/2033"), on_network_results},
    {Role::Answers, row("/2029"), on_camera_models},
    {Role::Answers, row("/2057"), on_camera_model},
    {Role::Answers, row("/2009"), on_stream_capabilities},
    {Role::Answers, row("/2010"), on_streams_set},
    {Role::Answers, row("/2060"), on_event_stream_get},
    {Role::Answers, row("/2061"), on_event_stream_set},
    {Role::Answers, row("/2023"), on_param_get},
    {Role::Answers, row("/2024"), on_param_set},
    {Role::Observes, request(REQ_CAMERA_NETWORK_BATCH), on_network_batch},
    {Role::Observes, request(REQ_CAMERA_ADDED), on_camera_stored},
    {Role::Observes, request(REQ_CAMERA_CHANGED), on_camera_stored},
    {Role::Observes, request(REQ_CAMERA_DELETED), on_camera_deleted},
};

} // namespace

CORESIM_FAMILY(cameras, k_cameras);
