// Cameras module: the module's map. One request row per code (what it takes, the right it needs,
// what it answers, the daemon exchange it waits for and the builder of that answer), the
// responses that are no row's own, and the registration. The handlers live in the family files
// beside it (see camera.h); a family added later adds its rows here and its file beside the others.
#include "camera.h"
#include "request_row.h"

namespace {

// The highest channel number, since channel numbers start at 0; every "chnid" and "id" check below
// uses it as an inclusive upper bound.
constexpr int32_t k_last_channel = EVENT_CHANNELS - 1;
// Used as an upper bound that sets no limit: with INT32_MIN it leaves a text or array member
// unbounded, and with 0 it means "zero or more".
constexpr int32_t k_any = INT32_MAX;

// A required channel number from 0 to k_last_channel, the whole body of /2000, /2005, /2009 and
// /2057.
constexpr MemberSpec k_chnid_member[] = {{"chnid", MemberType::Int, 0, k_last_channel, Required}};
// The same check under the key "id"; /2025 takes it alone, and the transport and login lists put
// it first.
constexpr MemberSpec k_id_member[] = {{"id", MemberType::Int, 0, k_last_channel, Required}};

// ---- camera list, add, edit, delete ----------------------------------------------------------------------

constexpr MemberSpec k_camera_target[] = {
    {"id", MemberType::Int, 0, k_last_channel, Required},
    {"name", MemberType::Text, INT32_MIN, k_any, Required},
};
// Optional and unbounded, passed to record_members beside k_camera_target, so the add checks "id"
// and "name" as required and also knows "otherPoe".
constexpr MemberSpec k_camera_add_extra[] = {{"otherPoe", MemberType::Int}};
// The edit's own extra key, given to record_members with the same required "id" and "name" pair.
constexpr MemberSpec k_camera_edit_extra[] = {{"type", MemberType::Int}};
// Not narrowed by only_members, unlike the edit list below, so the add keeps every member
// record_members derives for the camera record.
constexpr auto k_camera_add_members = record_members<CameraRecord>(k_camera_target, k_camera_add_extra);
// An edit leaves the PoE port and the MAC address as the add stored them.
constexpr auto k_camera_edit_members = only_members(
    record_members<CameraRecord>(k_camera_target, k_camera_edit_extra),
    {"id", "name", "type", "enable", "userName", "password", "ipAddr", "mainRtspPort", "mainSourcePath",
     "enableSubStream", "subRtspPort", "subSourcePath", "managePort", "camProtocol", "transmitProtocol", "syncTime",
     "mainrtspurl", "subrtspurl", "minorid", "ddns"});
// /2031 takes the channel id, "transmitProtocol" (overridden to 0 to CAMERA_TRANSPORTS - 1) and
// "syncTime" as the camera record defines it; join_members puts the id check ahead of the two
// record keys.
constexpr auto k_camera_transport_members = join_members(
    k_id_member, override_member(only_members(record_members<CameraRecord>(), {"transmitProtocol", "syncTime"}),
                                 {"transmitProtocol", MemberType::Int, 0, CAMERA_TRANSPORTS - 1}));
// /2017: the nested overrides are applied inner first, so "userName" and then "password" each
// become a required text with no length bound, beside the required channel id.
constexpr auto k_camera_login_members = join_members(
    k_id_member, override_member(override_member(only_members(record_members<CameraRecord>(), {"userName", "password"}),
                                                 {"userName", MemberType::Text, INT32_MIN, k_any, Required}),
                                 {"password", MemberType::Text, INT32_MIN, k_any, Required}));

// ---- network ---------------------------------------------------------------------------------------------

constexpr MemberSpec k_search_members[] = {
    {"protocol", MemberType::Int, 0, CAMERA_PROTOCOLS - 1, Required},
    {"nic", MemberType::Text},
};
// /2011 accepts only these keys of the network change record, each checked as the record's own
// members define it.
constexpr auto k_network_members = only_members(
    record_members<CameraNetworkChange>(),
    {"macAddr", "oldIpcAddr", "newIpcAddr", "netmask", "gateway", "primaryDNS", "port", "username", "password",
     "protocol", "netif"});
// /2032: "cnt" must be zero or more and "oIPCAddr" an array; both are required.
constexpr MemberSpec k_network_batch_members[] = {
    {"cnt", MemberType::Int, 0, k_any, Required},
    {"oIPCAddr", MemberType::Array, INT32_MIN, k_any, Required},
};
// /2014 takes every member of the connection test record, with the checks record_members derives.
constexpr auto k_connection_test_members = record_members<CameraConnectionTest>();
// /2015, the same for the login test record.
constexpr auto k_login_test_members = record_members<CameraLoginTest>();

// ---- streams ---------------------------------------------------------------------------------------------

constexpr MemberSpec k_stream_checks[] = {
    {"id", MemberType::Int, 0, k_last_channel, Required},
    {"audioEnable", MemberType::Int, 0, 1, Required},
};
// Built in an immediately invoked lambda because the list is refined by several overrides in a
// row, one of them in a loop, and the result must still be a constant for /2010.
constexpr auto k_stream_members = [] {
    // The required "id" and "audioEnable" (0 or 1) come first, then the listed stream settings
    // keys as the record defines them.
    auto members = join_members(
        k_stream_checks,
        only_members(record_members<StreamSettingsRecord>(),
                     {"videoTypeEnable", "subEnable", "fisheyeType", "mainVideoType", "mainResWidth", "mainResHeight",
                      "mainFramerate", "mainBitrate", "IframeInterval", "bitrateControl", "SmartStream",
                      "SmartStreamLevel", "recordtype", "etframerate", "etIframeinterval", "etbitrate", "subVideoType",
                      "subResWidth", "subResHeight", "subFramerate", "subBitrate", "subIframeInterval",
                      "SubBitrateControl", "SubSmartStream", "SubSmartStreamLevel"}));
    // "subEnable" becomes required, with no bound on its value.
    members = override_member(members, {"subEnable", MemberType::Int, INT32_MIN, k_any, Required});
    // Each pass replaces `members` with a copy in which one main-stream key is required and zero
    // or more; the four keys are done one after another.
    for (const char *key : {"mainFramerate", "mainBitrate", "mainResWidth", "mainResHeight"})
        members = override_member(members, {key, MemberType::Int, 0, k_any, Required});
    // The refined list with all five overrides applied.
    return members;
}();
// Keys /2030 has beyond the record, none required; the single-channel list uses the record's
// "bitrateControl" and "SubBitrateControl" instead of the two bitrate-control keys here.
constexpr MemberSpec k_streams_batch_extra[] = {
    {"chans", MemberType::Array},
    {"mainBitrateControl", MemberType::Int},
    {"subBitrateControl", MemberType::Int},
};
// /2030 has no "id" or "audioEnable" check; "chans" stands for the channels, and the record keys
// add "transmitProtocol" and "syncTime", which the single-channel list lacks.
constexpr auto k_streams_batch_members = join_members(
    k_streams_batch_extra,
    only_members(record_members<StreamSettingsRecord>(),
                 {"transmitProtocol", "syncTime", "subEnable", "mainVideoType", "mainResWidth", "mainResHeight",
                  "mainFramerate", "mainBitrate", "IframeInterval", "SmartStream", "SmartStreamLevel", "subVideoType",
                  "subResWidth", "subResHeight", "subFramerate", "subBitrate", "subIframeInterval", "SubSmartStream",
                  "SubSmartStreamLevel"}));
// /2060: a required channel number and an optional, unbounded "fisheyeType".
constexpr MemberSpec k_event_stream_get_members[] = {
    {"chnid", MemberType::Int, 0, k_last_channel, Required},
    {"fisheyeType", MemberType::Int},
};
// /2061 takes every member of the event stream record.
constexpr auto k_event_stream_set_members = record_members<EventStreamRecord>();
// /2023 reads a setting with only the four keys that name it; /2024 below takes the whole request
// record, the value included.
constexpr auto k_param_get_members = only_members(record_members<CameraParamRequest>(), {"id", "pagename", "httpname", "key"});
// The full request record for /2024, with the checks record_members derives.
constexpr auto k_param_set_members = record_members<CameraParamRequest>();

// Every camera code needs the camera right, but for the channel names that every page shows and
// the PoE cameras' password.
constexpr Right R = Right::Camera;
// Rows set bad_body, refused and no_answer to one of these two to say whether that failure is
// answered as text or as JSON.
constexpr ErrorAnswer TextError = ErrorAnswer::Text;
constexpr ErrorAnswer JsonError = ErrorAnswer::Json;
// The answer size of daemon exchanges that return one 32-bit word, as /2011, /2014, /2015, /2024,
// /2025 and /2061 do.
constexpr int WORD = sizeof(int32_t);
// The fourth daemon value; both waits give the same unit, 6000 for 240 s and 15000 for 600 s, that
// is 25 per second, so 1 s more is 25 more.
constexpr int LONG_WAIT = 6000;      // 240 s: the daemon asks the cameras
// Only /2033 waits this long; the other rows with a wait use LONG_WAIT, and rows that give none
// leave the daemon entry's default.
constexpr int BATCH_WAIT = 15000;    // 600 s: the results of a batch of cameras

// In code order; the handler names the family (camera.h).
constexpr RequestRow k_camera_rows[] = {
    {.code = "/2000", HANDLER(on_get_camera_info), .intake = Intake::Json, .members = k_chnid_member, .right = R,
     .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .description = "a channel's stored camera, with its login"},
    {.code = "/2001", HANDLER(on_get_camera_list), .right = R, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_CAMERA_STATES, REQ_CAMERA_STATES + 5000, sizeof(CameraStateRecord), LONG_WAIT},
     .builder = on_get_camera_list_cb, .description = "camera list with each camera's live state"},
    {.code = "/2003", HANDLER(on_set_camera_edit), .intake = Intake::Json, .members = k_camera_edit_members,
     .right = R, .answer = Answer::Text, .daemon = {.request = REQ_CAMERA_CHANGED},
     .description = "edit a channel's camera"},
    {.code = "/2004", HANDLER(on_set_camera_add), .intake = Intake::Json, .members = k_camera_add_members, .right = R,
     .answer = Answer::Text, .daemon = {.request = REQ_CAMERA_ADDED},
     .description = "add a camera on a channel (1201, then the PoE notice 1206)"},
    {.code = "/2005", HANDLER(on_set_camera_delete), .intake = Intake::Json, .members = k_chnid_member, .right = R,
     .answer = Answer::Text, .bad_body = JsonError, .refused = JsonError, .daemon = {.request = REQ_CAMERA_DELETED},
     .description = "delete a channel's camera and clear its privacy masks (1202, then 1206)"},
    {.code = "/2006", HANDLER(on_get_camera_search), .intake = Intake::Json, .members = k_search_members, .right = R,
     .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_CAMERA_SEARCH, REQ_CAMERA_SEARCH + 5000, sizeof(CameraSearchRecord), LONG_WAIT},
     .builder = on_get_camera_search_cb, .description = "search the local network for cameras of a protocol"},
    {.code = "/2007", HANDLER(on_get_camera_list), .right = R, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_CAMERA_STATES, REQ_CAMERA_STATES + 5000, sizeof(CameraStateRecord), LONG_WAIT},
     .builder = on_get_camera_list_cb, .description = "camera list with each camera's live state (same as /2001)"},
    {.code = "/2008", HANDLER(on_get_camera_protocols), .right = R, .answer = Answer::Json,
     .description = "camera protocols with their models"},
    {.code = "/2009", HANDLER(on_get_stream_info), .intake = Intake::Json, .members = k_chnid_member, .right = R,
     .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_STREAM_CAPABILITIES, REQ_STREAM_CAPABILITIES + 5000, sizeof(StreamCapabilityRecord), LONG_WAIT},
     .builder = on_get_stream_info_cb, .description = "stream capabilities and settings of a channel's camera"},
    {.code = "/2010", HANDLER(on_set_stream_info), .intake = Intake::Json, .members = k_stream_members, .right = R,
     .answer = Answer::Json, .no_answer = TextError,
     .daemon = {REQ_STREAMS_SET, REQ_STREAMS_SET + 5000, sizeof(uint64_t), LONG_WAIT}, .builder = on_set_streams_cb,
     .description = "set the streams of a channel's camera"},
    {.code = "/2011", HANDLER(on_set_camera_network), .intake = Intake::Json, .members = k_network_members, .right = R,
     .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_CAMERA_NETWORK_SET, REQ_CAMERA_NETWORK_SET + 5000, WORD, LONG_WAIT},
     .builder = on_set_camera_network_cb, .description = "change a camera's own network settings"},
    {.code = "/2012", HANDLER(on_get_camera_names), .right = Right::SignedIn, .answer = Answer::Json,
     .description = "names of the recorder's channels"},
    {.code = "/2014", HANDLER(on_get_camera_connection_test), .intake = Intake::Json,
     .members = k_connection_test_members, .right = R, .answer = Answer::Text, .no_answer = TextError,
     .daemon = {REQ_CAMERA_CONNECTION_TEST, REQ_CAMERA_CONNECTION_TEST + 5000, WORD, LONG_WAIT},
     .builder = on_camera_test_cb, .description = "test the connection to a camera"},
    {.code = "/2015", HANDLER(on_get_camera_login_test), .intake = Intake::Json, .members = k_login_test_members,
     .right = R, .answer = Answer::Text, .no_answer = TextError,
     .daemon = {REQ_CAMERA_LOGIN_TEST, REQ_CAMERA_LOGIN_TEST + 5000, WORD, LONG_WAIT},
     .builder = on_camera_test_cb, .description = "test a login on a camera"},
    {.code = "/2016", HANDLER(on_get_poe_password), .right = Right::Admin, .answer = Answer::Text,
     .description = "the password the recorder gives cameras on its PoE ports"},
    {.code = "/2017", HANDLER(on_set_camera_login), .intake = Intake::Json, .members = k_camera_login_members,
     .right = R, .answer = Answer::Text, .daemon = {.request = REQ_CAMERA_CHANGED},
     .description = "change the stored login of a camera"},
    {.code = "/2018", HANDLER(on_get_poe_ports), .right = R, .answer = Answer::Text,
     .description = "number of PoE ports"},
    {.code = "/2023", HANDLER(on_get_camera_param), .intake = Intake::Json, .members = k_param_get_members,
     .right = R, .answer = Answer::Json, .no_answer = TextError,
     .daemon = {REQ_CAMERA_PARAM_GET, REQ_CAMERA_PARAM_GET + 5000, sizeof(CameraParamAnswer)},
     .builder = on_get_camera_param_cb, .description = "read one named setting of a camera's own web interface"},
    {.code = "/2024", HANDLER(on_set_camera_param), .intake = Intake::Json, .members = k_param_set_members,
     .right = R, .answer = Answer::Text, .no_answer = TextError,
     .daemon = {REQ_CAMERA_PARAM_SET, REQ_CAMERA_PARAM_SET + 5000, WORD}, .builder = on_set_camera_param_cb,
     .description = "write one named setting of a camera's own web interface"},
    {.code = "/2025", HANDLER(on_get_camera_type), .intake = Intake::Json, .members = k_id_member, .right = R,
     .answer = Answer::Json, .no_answer = TextError,
     .daemon = {REQ_CAMERA_MODEL_TYPE, RSP_CAMERA_MODEL_TYPE, WORD}, .builder = on_get_camera_type_cb,
     .description = "type of a channel's camera"},
    {.code = "/2029", HANDLER(on_get_camera_models), .right = R, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_CAMERA_MODELS_GET, REQ_CAMERA_MODELS_GET + 5000, sizeof(ChannelModelRecord)},
     .builder = on_get_camera_models_cb, .description = "model and firmware of the cameras of all 64 channels"},
    {.code = "/2030", HANDLER(on_set_streams_batch), .intake = Intake::Json, .members = k_streams_batch_members,
     .right = R, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {REQ_STREAMS_SET, REQ_STREAMS_SET + 5000, sizeof(uint64_t), LONG_WAIT}, .builder = on_set_streams_cb,
     .description = "set the streams of the cameras of several channels"},
    {.code = "/2031", HANDLER(on_set_camera_transport), .intake = Intake::Json, .members = k_camera_transport_members,
     .right = R, .answer = Answer::Text, .daemon = {.request = REQ_CAMERA_CHANGED},
     .description = "set a camera's transport protocol and time sync"},
    {.code = "/2032", HANDLER(on_set_camera_network_batch), .intake = Intake::Json, .members = k_network_batch_members,
     .right = R, .answer = Answer::Text, .daemon = {.request = REQ_CAMERA_NETWORK_BATCH},
     .description = "change the network settings of several cameras (one 3229 each)"},
    {.code = "/2033", HANDLER(on_get_camera_network_results), .right = R, .answer = Answer::Json,
     .no_answer = JsonError,
     .daemon = {REQ_CAMERA_NETWORK_RESULTS, REQ_CAMERA_NETWORK_RESULTS + 5000, sizeof(BatchNetworkResult), BATCH_WAIT},
     .builder = on_get_camera_network_results_cb, .description = "results of the last batch network change"},
    {.code = "/2034", HANDLER(on_get_ipv6_support), .right = R, .answer = Answer::Text,
     .description = "whether the recorder has an IPv6 address (1 or 0)"},
    {.code = "/2057", HANDLER(on_get_camera_model), .intake = Intake::Json, .members = k_chnid_member, .right = R,
     .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_CAMERA_MODEL_GET, REQ_CAMERA_MODEL_GET + 5000, sizeof(ChannelModelRecord)},
     .builder = on_get_camera_model_cb, .description = "model and firmware of a channel's camera"},
    {.code = "/2060", HANDLER(on_get_event_stream), .intake = Intake::Json, .members = k_event_stream_get_members,
     .right = R, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_EVENT_STREAM_GET, REQ_EVENT_STREAM_GET + 5000, sizeof(EventStreamRecord)},
     .builder = on_get_event_stream_cb, .description = "read a channel's event stream"},
    {.code = "/2061", HANDLER(on_set_event_stream), .intake = Intake::Json, .members = k_event_stream_set_members,
     .right = R, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError, .no_answer = JsonError,
     .daemon = {REQ_EVENT_STREAM_SET, REQ_EVENT_STREAM_SET + 5000, WORD}, .builder = on_set_event_stream_cb,
     .description = "set a channel's event stream"},
};

// Responses that are no row's own: none yet. A family whose code receives another response than
// its row's lists it here, e.g. {8xxx, sizeof(Record), on_..._cb}.
constexpr std::span<const ModuleAnswer> k_camera_answers{};

} // namespace

// Registers the rows and the empty extra-response list under the module name camera; a row's
// daemon entry pairs its request with the response its builder handles, mostly request + 5000, but
// /2025 waits for RSP_CAMERA_MODEL_TYPE, and /2001 and /2007 share one handler and builder.
WEBCGI_MODULE_WITH_ANSWERS(camera, k_camera_rows, k_camera_answers)
