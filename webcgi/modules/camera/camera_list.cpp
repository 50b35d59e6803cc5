// The camera list and the stored cameras of the channels: the live list (from the core daemon),
// a channel's stored camera, add, edit and delete, the transport and the stored login of a
// camera, the protocol table, the channel names and the PoE and IPv6 read-outs.
//
// A change is stored first (one transaction for everything it touches), then announced to the
// core daemon (1201 add, 1203 edit, 1202 delete, 1206 PoE) without waiting, then logged (3485,
// with the camera log detail for an add or an edit), and answered "OK". Every stored change is a
// read-change-write of the record keyed by the channel the request names.
//
// Codes: /2001 /2007 /2000 /2004 /2003 /2005 /2031 /2017 /2008 /2012 /2016 /2018 /2034.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "camera.h"
#include "json_read.h"
#include "platform/lib/net_helper.h"

namespace {

// ---- field lists --------------------------------------------------------------------------------------

// What an add and an edit set, in the order they set it.
constexpr auto k_camera_settings_fields = fields_in_order<CameraRecord>(
    {"minorid", "enable", "ipAddr", "managePort", "camProtocol", "transmitProtocol", "enableSubStream", "syncTime"});
constexpr auto k_camera_login_fields = fields_in_order<CameraRecord>({"userName", "password"});
// An RTSP source is given by its ports, paths and URLs.
constexpr auto k_camera_rtsp_fields = fields_in_order<CameraRecord>(
    {"mainRtspPort", "mainSourcePath", "subRtspPort", "subSourcePath", "mainrtspurl", "subrtspurl"});
constexpr auto k_camera_poe_fields = fields_in_order<CameraRecord>({"poechannel", "physicalport"});
constexpr auto k_camera_ddns_fields = fields_in_order<CameraRecord>({"ddns"});
constexpr auto k_camera_transport_fields = fields_in_order<CameraRecord>({"transmitProtocol", "syncTime"});

// The camera list's own keys of a state record, after "id", "enable" and "name".
constexpr auto k_camera_state_fields = fields_in_order<CameraStateRecord>(
    {"ipAddr", "managePort", "camProtocol", "vendor", "sn", "snReal", "mac", "model", "fwVersion", "state",
     "mainRtspPort", "physicalport", "poechannel", "alarmin", "alarmout", "whiteLed", "ledAlarm", "ledManual",
     "minorid", "subState", "connectState", "ddns"});

// A stored camera as /2000 answers it: these after "id", "name", "ipAddr", "managePort" and
// "protocol", under the keys the page reads, which differ from the add request's for four fields.
struct KeyRename {
    const char *stored;
    const char *answered;
};
constexpr KeyRename k_camera_info_renames[] = {
    {"camProtocol", "model"}, {"enableSubStream", "subRtspEnable"}, {"mainrtspurl", "mainRtspUrl"}, {"subrtspurl", "subRtspUrl"}};
constexpr auto k_camera_info_fields = [] {
    auto fields = fields_in_order<CameraRecord>(
        {"camProtocol", "userName", "password", "transmitProtocol", "mainRtspPort", "mainSourcePath", "enableSubStream",
         "subRtspPort", "subSourcePath", "syncTime", "mainrtspurl", "subrtspurl", "physicalport", "poechannel",
         "mac_addr", "minorid", "ddns"});
    for (RecordField &field : fields)
        for (const KeyRename &rename : k_camera_info_renames)
            if (same_code_text(field.key, rename.stored))
                field.key = rename.answered;
    return fields;
}();
constexpr auto k_camera_address_fields = fields_in_order<CameraRecord>({"ipAddr", "managePort"});

constexpr const char *DEFAULT_POE_PASSWORD = "kv9067";
constexpr int POE_PASSWORD_SIZE = 128;

// ---- helpers ------------------------------------------------------------------------------------------

const char *protocol_log_name(int protocol)
{
    switch (protocol) {
    case CAMERA_PROTOCOL_ONVIF: return "ONVIF";
    case CAMERA_PROTOCOL_RTSP: return "RTSP";
    default: return "ZURU";
    }
}

// Logs an add or an edit of the camera of `channel` with what the camera now is.
void log_camera_change(int channel, const CameraRecord &camera, int sub_type, int parameter)
{
    CameraLogDetail detail{};
    detail.parameter = parameter;
    copy_text(detail.ip_addr, field_text(camera.ip_addr));
    detail.manage_port = camera.manage_port;
    detail.channel = channel + 1;
    copy_text(detail.protocol_name, protocol_log_name(camera.cam_protocol));
    copy_text(detail.transport, camera.transmit_protocol == 0 ? "UDP" : "TCP");
    detail.sync_time = static_cast<uint8_t>(camera.sync_time);
    kit_log({.sub_type = sub_type, .parameter = parameter, .channel = channel + 1,
             .detail_code = CAMERA_LOG_DETAIL_CODE, .detail = &detail, .detail_size = sizeof detail});
}

// Read-change-write of the camera of `channel`; `change` returns false to store nothing. The
// camera as stored goes to *stored. Inside a running vkdb_atomic it joins that transaction.
template <typename Change> bool update_camera(int channel, CameraRecord *stored, Change &&change)
{
    return kit_update_record<CameraRecord>(k_kind_camera, channel, [&](CameraRecord &camera) {
        if (!change(camera))
            return false;
        *stored = camera;
        return true;
    }) == 0;
}

// A change of a stored camera that the core daemon reloads (1203) and the log records as an edit.
template <typename Change> void store_camera_edit(int channel, Change &&change)
{
    CameraRecord camera{};
    if (!update_camera(channel, &camera, std::forward<Change>(change))) {
        kit_refuse();
        return;
    }
    kit_notice(REQ_CAMERA_CHANGED, static_cast<int32_t>(channel));
    log_camera_change(channel, camera, CAMERA_LOG_EDIT, CAMERA_LOG_PARAMETER_EDIT);
    kit_answer_ok();
}

// The codes that replace a few fields of the stored camera ("id" and the fields' keys); with
// `texts_required`, every text field must be given and not empty.
int edit_camera_fields(const char *request, std::span<const RecordField> fields, bool texts_required)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    for (const RecordField &field : fields)
        if (texts_required && field.type == FieldType::Text && body.text(field.key).empty()) {
            kit_refuse();
            return 0;
        }
    store_camera_edit(body.int_of("id"), [&](CameraRecord &camera) {
        record_from_json(fields, body.get(), &camera);
        return true;
    });
    return 0;
}

bool set_osd_name(int channel, std::string_view name)
{
    return kit_update_record<OsdRecord>(k_kind_osd, channel, [&](OsdRecord &osd) {
        std::memset(osd.cam_name, 0, sizeof osd.cam_name);
        copy_text(osd.cam_name, name);
        return true;
    }) == 0;
}

// The camera check of add and edit beyond the row's members: a camera needs an address and a
// management port, unless its protocol needs neither.
bool camera_address_given(const JsonRequest &body)
{
    if (body.int_of("camProtocol") == CAMERA_PROTOCOL_NO_ADDRESS)
        return true;
    return !body.text("ipAddr").empty() && body.has("managePort");
}

// Add (`add`) or edit: the OSD name and the camera record in one transaction.
bool store_camera(const JsonRequest &body, bool add, CameraRecord *stored)
{
    const int channel = body.int_of("id");
    int type = -1;
    const bool login = add || (body.get("type", &type) && type == 0);
    return vkdb_atomic(VKDB_MAIN, [&] {
        if (!set_osd_name(channel, body.text("name")))
            return false;
        return update_camera(channel, stored, [&](CameraRecord &camera) {
            json_object *request = body.get();
            record_from_json(k_camera_settings_fields, request, &camera);
            if (login)
                record_from_json(k_camera_login_fields, request, &camera);
            if (camera.cam_protocol == CAMERA_PROTOCOL_RTSP)
                record_from_json(k_camera_rtsp_fields, request, &camera);
            if (add) {
                if (body.has("mac_addr")) {
                    const std::string_view mac = body.text("mac_addr");
                    std::memset(camera.mac_addr, 0, sizeof camera.mac_addr);
                    copy_text(camera.mac_addr, mac == "(null)" ? std::string_view() : mac);
                }
                record_from_json(k_camera_poe_fields, request, &camera);
            }
            record_from_json(k_camera_ddns_fields, request, &camera);
            return true;
        });
    }) == 0;
}

int set_camera(const char *request, bool add)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    if (!camera_address_given(body)) {
        kit_refuse();
        return 0;
    }
    CameraRecord camera{};
    if (!store_camera(body, add, &camera)) {
        kit_refuse();
        return 0;
    }
    const int channel = body.int_of("id");
    if (add) {
        kit_notice(REQ_CAMERA_ADDED, static_cast<int32_t>(channel));
        kit_notice(REQ_CAMERA_POE, CameraPoeNotice{channel, body.int_or("otherPoe", 0) == 1 ? 1 : 0});
        log_camera_change(channel, camera, CAMERA_LOG_ADD, CAMERA_LOG_PARAMETER_ADD);
    } else {
        kit_notice(REQ_CAMERA_CHANGED, static_cast<int32_t>(channel));
        log_camera_change(channel, camera, CAMERA_LOG_EDIT, CAMERA_LOG_PARAMETER_EDIT);
    }
    kit_answer_ok();
    return 0;
}

// What a deleted camera leaves of the channel's privacy masks: each area's five leading fields
// (its number, switch and position) cleared.
void clear_privacy_masks(PrivacyMaskRecord &masks)
{
    for (PrivacyMaskArea &area : masks.areas) {
        area.area_id = 0;
        area.enable = 0;
        area.start_x = 0;
        area.start_y = 0;
        area.area_width = 0;
    }
}

} // namespace

// ---- shared helpers ---------------------------------------------------------------------------------------

int camera_channel_count() { return std::clamp(get_param_int(VKDB_MAIN, "max_cameras", 32), 0, EVENT_CHANNELS); }

bool answer_word(const DaemonAnswer &answer, int32_t *word)
{
    if (answer.count < 1)
        return false;
    std::memcpy(word, answer.payload, sizeof *word);
    return true;
}

json_object *put_array(json_object *object, const char *key)
{
    json_object *array = json_object_new_array();
    json_object_object_add(object, key, array);
    return array;
}

int exchange_member(const char *request, const char *key)
{
    JsonRequest body;
    if (kit_read_json(request, body))
        kit_exchange(static_cast<int32_t>(body.int_of(key)));
    return 0;
}

bool answer_word_json(const DaemonAnswer &answer, const char *key)
{
    int32_t word = 0;
    if (!answer_word(answer, &word))
        return false;
    JsonPtr result(json_object_new_object());
    json_put_int(result.get(), key, word);
    kit_answer_json(result.get());
    return true;
}

void put_channel_name(json_object *object, const char *key, int channel)
{
    char name[OSD_NAME_SIZE] = "";
    read_osd_name(VKDB_MAIN, channel, name);
    json_put_text(object, key, field_text(name));
}

// ---- camera list -------------------------------------------------------------------------------------------

int on_get_camera_list(const char *)
{
    kit_exchange();
    return 0;
}

// Every camera the daemon reports counts as enabled, whatever its stored switch.
bool on_get_camera_list_cb(const DaemonAnswer &answer)
{
    JsonPtr result(json_object_new_object());
    json_object *list = put_array(result.get(), "IPC");
    for (int i = 0; i < answer.count; ++i) {
        const auto camera = answer_record<CameraStateRecord>(answer, i);
        json_object *entry = json_object_new_object();
        json_put_int(entry, "id", camera.chnid);
        json_put_int(entry, "enable", 1);
        put_channel_name(entry, "name", camera.chnid);
        record_to_json(k_camera_state_fields, &camera, entry);
        json_object_array_add(list, entry);
    }
    json_put_int(result.get(), "maxIPCNums", camera_channel_count());
    kit_answer_json(result.get());
    return true;
}

// ---- one channel's stored camera ----------------------------------------------------------------------------

// The login is answered: the page fills its edit form with it (camera right only).
int on_get_camera_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chnid");
    CameraRecord camera{};
    read_camera(VKDB_MAIN, &camera, channel);
    CameraModelRow model{};
    read_ipc_model(VKDB_MAIN, &model, camera.cam_protocol);

    JsonPtr answer(json_object_new_object());
    json_object *o = answer.get();
    json_put_int(o, "id", channel);
    put_channel_name(o, "name", channel);
    record_to_json(k_camera_address_fields, &camera, o);
    json_put_int(o, "protocol", model.protocol);
    record_to_json(k_camera_info_fields, &camera, o);
    kit_answer_json(o);
    return 0;
}

// ---- add, edit, delete ------------------------------------------------------------------------------------------

// Add does not look whether the channel is free: it replaces what the channel held.
int on_set_camera_add(const char *request) { return set_camera(request, true); }

// The stored login changes only when "type" is 0.
int on_set_camera_edit(const char *request) { return set_camera(request, false); }

// The channel is left disabled, with its default name, its recording stream type and no privacy
// masks; only the records of the channel named are written.
int on_set_camera_delete(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("chnid");
    const int stored = vkdb_atomic(VKDB_MAIN, [&] {
        if (kit_update_record<PrivacyMaskRecord>(k_kind_privacy_mask, channel, [](PrivacyMaskRecord &masks) {
                clear_privacy_masks(masks);
                return true;
            }) != 0)
            return false;
        CameraRecord cleared{};
        if (!update_camera(channel, &cleared, [&](CameraRecord &camera) {
                const int32_t record_stream_type = camera.record_stream_type;
                camera = CameraRecord{};
                camera.chnid = channel;
                camera.deleted = 1;
                camera.enable = 0;
                camera.record_stream_type = record_stream_type;
                return true;
            }))
            return false;
        char name[OSD_NAME_SIZE];
        default_channel_name(channel, name, sizeof name);
        return set_osd_name(channel, name);
    });
    if (stored != 0) {
        kit_refuse();
        return 0;
    }
    kit_notice(REQ_CAMERA_DELETED, static_cast<int32_t>(channel));
    kit_notice(REQ_CAMERA_POE, CameraPoeNotice{channel, 0});
    kit_log({.sub_type = CAMERA_LOG_DELETE, .parameter = CAMERA_LOG_PARAMETER_DELETE, .channel = channel + 1});
    kit_answer_ok();
    return 0;
}

// The transport and time sync; a value outside its range leaves that setting as stored.
int on_set_camera_transport(const char *request) { return edit_camera_fields(request, k_camera_transport_fields, false); }

// Both texts must be given and not empty.
int on_set_camera_login(const char *request) { return edit_camera_fields(request, k_camera_login_fields, true); }

// ---- protocols, names and read-outs -------------------------------------------------------------------------

// The protocol with id 2 is shown without its model list: a row that says otherwise is changed
// (and stored) before the answer.
int on_get_camera_protocols(const char *)
{
    constexpr int HIDDEN_MODELS_PROTOCOL = 2;
    CameraProtocolRow hidden{};
    if (read_ipc_protocol(VKDB_MAIN, &hidden, HIDDEN_MODELS_PROTOCOL) == 0 && hidden.display_model == 1)
        kit_update_record<CameraProtocolRow>(k_kind_ipc_protocol, HIDDEN_MODELS_PROTOCOL, [](CameraProtocolRow &row) {
            if (row.display_model != 1)
                return false;
            row.display_model = 0;
            return true;
        });

    std::vector<CameraProtocolRow> protocols(CAMERA_MAX_PROTOCOL_ROWS);
    int count = 0;
    if (read_ipc_protocols(VKDB_MAIN, protocols.data(), &count) != 0)
        count = 0;
    std::vector<CameraModelRow> models(CAMERA_MAX_MODEL_ROWS);
    JsonPtr answer(json_object_new_object());
    json_object *list = put_array(answer.get(), "protocols");
    for (int p = 0; p < std::clamp(count, 0, CAMERA_MAX_PROTOCOL_ROWS); ++p) {
        json_object *protocol = json_object_new_object();
        record_to_json(record_fields<CameraProtocolRow>(), &protocols[p], protocol);
        int model_count = 0;
        if (read_ipc_models_by_protocol(VKDB_MAIN, protocols[p].id, models.data(), CAMERA_MAX_MODEL_ROWS, &model_count) != 0)
            model_count = 0;
        json_object *model_list = put_array(protocol, "models");
        for (int m = 0; m < model_count; ++m) {
            json_object *model = json_object_new_object();
            record_to_json(record_fields<CameraModelRow>(), &models[m], model);
            json_object_array_add(model_list, model);
        }
        json_object_array_add(list, protocol);
    }
    kit_answer_json(answer.get());
    return 0;
}

int on_get_camera_names(const char *)
{
    JsonPtr answer(json_object_new_object());
    json_object *list = put_array(answer.get(), "IPC");
    const int channels = camera_channel_count();
    for (int i = 0; i < channels; ++i) {
        json_object *entry = json_object_new_object();
        json_put_int(entry, "id", i);
        put_channel_name(entry, "name", i);
        json_object_array_add(list, entry);
    }
    kit_answer_json(answer.get());
    return 0;
}

// The default is the same on every recorder: the page shows it so that the installer can change
// it (administrators only).
int on_get_poe_password(const char *)
{
    char password[POE_PASSWORD_SIZE] = "";
    get_param_value(VKDB_MAIN, "poepsd", password, sizeof password, DEFAULT_POE_PASSWORD);
    kit_answer_text(std::string(field_text(password)).c_str());
    return 0;
}

int on_get_poe_ports(const char *)
{
    kit_answer_text(std::to_string(get_param_int(VKDB_MAIN, "max_poe_num", 0)).c_str());
    return 0;
}

int on_get_ipv6_support(const char *)
{
    kit_answer_text(net_is_haveipv6() == 1 ? "1" : "0");
    return 0;
}
