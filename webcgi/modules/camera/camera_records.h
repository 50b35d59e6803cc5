// Records of the cameras module: the stored camera of each channel with the protocol and model
// tables of the config database, the camera log detail, and the daemon's records of the camera
// list, the network search, a camera's network change and login tests, its streams and its
// generic parameters. Like every record header, this one includes only the records layer and the
// platform: coresim and the sandbox seed build the same records.
//
// Texts are NUL-terminated; a text taken from a request is cut to its field (less where a field
// says so), and a text answered from the daemon is read within its field.
#pragma once
#include <cstddef>
#include <cstdint>

#include "event_records.h"
#include "modules/video/osd_records.h"
#include "record_decl.h"

constexpr int CAMERA_PROTOCOLS = 8;       // protocol ids 0-7
constexpr int CAMERA_PROTOCOL_ONVIF = 0;
constexpr int CAMERA_PROTOCOL_RTSP = 1;   // a generic RTSP source: ports, paths and URLs
constexpr int CAMERA_PROTOCOL_NO_ADDRESS = 7; // needs neither address nor port
constexpr int CAMERA_TRANSPORTS = 3;      // transmitProtocol 0 (UDP), 1 and 2 (TCP)
constexpr int CAMERA_LOGIN_PASSWORD_MAX = 32; // characters of a password sent to a camera

// ---- config database --------------------------------------------------------------------------------

// One channel's camera (kind "camera", keyed by chnid). The keys are those of the add and edit
// requests; answers rename some of them. Bytes without a name are kept as read.
NVR_RECORD(CameraRecord, 1460,
    (int32_t,   chnid,                0),
    (int32_t,   deleted,              4),  // 1 once the channel's camera was deleted
    (int32_t,   enable,               8, "enable", required_range(0, 1)),
    (char[16],  unknown0,            12),
    (char[64],  user_name,           28, "userName"),
    (char[64],  password,            92, "password"),
    (char[64],  ip_addr,            156, "ipAddr"),
    (int32_t,   main_rtsp_port,     220, "mainRtspPort"),
    (char[256], main_source_path,   224, "mainSourcePath"),
    (int32_t,   enable_sub_stream,  480, "enableSubStream"),     // answered as "subRtspEnable"
    (int32_t,   sub_rtsp_port,      484, "subRtspPort"),
    (char[256], sub_source_path,    488, "subSourcePath"),
    (int32_t,   manage_port,        744, "managePort", range(0, INT32_MAX)),
    (int32_t,   cam_protocol,       748, "camProtocol", required_range(0, CAMERA_PROTOCOLS - 1)), // also the model id
    (int32_t,   transmit_protocol,  752, "transmitProtocol", required_range(0, CAMERA_TRANSPORTS - 1)),
    (int32_t,   unknown1,           756),
    (int32_t,   record_stream_type, 760),  // the recording settings' own; kept when the camera is deleted
    (int32_t,   sync_time,          764, "syncTime"),
    (int32_t,   unknown2,           768),
    (char[256], main_rtsp_url,      772, "mainrtspurl"),         // answered as "mainRtspUrl"
    (char[256], sub_rtsp_url,      1028, "subrtspurl"),          // answered as "subRtspUrl"
    (int32_t,   poe_channel,       1284, "poechannel"),
    (char[32],  mac_addr,          1288, "mac_addr"),
    (int32_t,   physical_port,     1320, "physicalport"),
    (int32_t,   camera_anr,        1324),  // the recording settings' camera-side recording flag
    (char[64],  unknown3,          1328),
    (int32_t,   minor_id,          1392, "minorid"),
    (char[64],  ddns,              1396, "ddns"));

// A row of the camera protocol table (kind "ipc_protocol", keyed by id).
NVR_RECORD(CameraProtocolRow, 40,
    (int32_t,  id,                 0, "id"),
    (char[24], name,               4, "name"),
    (int32_t,  protocol_function, 28, "protocolFunction"),
    (int32_t,  enable,            32, "enable"),
    (int32_t,  display_model,     36, "display_model"));

// A row of the camera model table (kind "ipc_model", keyed by id).
NVR_RECORD(CameraModelRow, 48,
    (int32_t,  id,             0, "id"),
    (int32_t,  protocol,       4),
    (char[32], name,           8, "name"),
    (int32_t,  alarm_type,    40, "alarm_type"),
    (int32_t,  default_model, 44, "default_model"));

constexpr int CAMERA_MAX_PROTOCOL_ROWS = 32;
constexpr int CAMERA_MAX_MODEL_ROWS = 256;

inline constexpr VkdbKind k_kind_camera{"camera", sizeof(CameraRecord), offsetof(CameraRecord, chnid)};
inline constexpr VkdbKind k_kind_ipc_protocol{"ipc_protocol", sizeof(CameraProtocolRow), offsetof(CameraProtocolRow, id)};
inline constexpr VkdbKind k_kind_ipc_model{"ipc_model", sizeof(CameraModelRow), offsetof(CameraModelRow, id)};

VKDB_RECORD_FUNCTIONS(camera, CameraRecord, k_kind_camera, EVENT_CHANNELS)
VKDB_RECORD_FUNCTIONS(ipc_protocol, CameraProtocolRow, k_kind_ipc_protocol, CAMERA_MAX_PROTOCOL_ROWS)
inline int read_ipc_model(const char *db, CameraModelRow *row, int id) { return vkdb_read(db, k_kind_ipc_model, id, row); }
inline int write_ipc_model(const char *db, const CameraModelRow *row) { return vkdb_write(db, k_kind_ipc_model, row); }
// The models of one protocol, in id order (at most `max`); their number in *count. 0 or -1.
int read_ipc_models_by_protocol(const char *db, int protocol, CameraModelRow *rows, int max, int *count);

// The channel's name from its OSD record; a channel without one has its default name "CAM<n+1>",
// one outside 0-63 none (-1). `buffer` holds OSD_NAME_SIZE bytes.
int read_osd_name(const char *db, int channel, char *buffer);
// The default name of a channel: "CAM<n+1>".
void default_channel_name(int channel, char *buffer, int size);

// ---- operation log ----------------------------------------------------------------------------------

constexpr int CAMERA_LOG_ADD = 210;           // sub types
constexpr int CAMERA_LOG_DELETE = 211;
constexpr int CAMERA_LOG_EDIT = 204;          // an edit, also of the transport or the stored login
constexpr int CAMERA_LOG_PARAMETER_ADD = 901; // parameters
constexpr int CAMERA_LOG_PARAMETER_DELETE = 902;
constexpr int CAMERA_LOG_PARAMETER_EDIT = 903;
constexpr int CAMERA_LOG_DETAIL_CODE = 111;

// What an add or an edit logs of the camera (packed into the log record's detail area).
NVR_RECORD(CameraLogDetail, 176,
    (int32_t,  parameter,      0),  // the record's parameter again: 901 add, 903 edit
    (char[64], ip_addr,        4),
    (int32_t,  manage_port,   68),
    (int32_t,  channel,       72),  // id + 1
    (char[64], unknown0,      76),
    (char[8],  protocol_name, 140), // "ONVIF", "RTSP" or "ZURU"
    (char[8],  unknown1,      148),
    (char[4],  transport,     156), // "UDP" or "TCP"
    (char[12], unknown2,      160),
    (uint8_t,  sync_time,     172),
    (char[3],  unknown3,      173));

// ---- core daemon: cameras -----------------------------------------------------------------------------

// Response 8201: one per channel the daemon reports.
NVR_RECORD(CameraStateRecord, 976,
    (int32_t,   chnid,          0),
    (int32_t,   manage_port,    4, "managePort", answer_only),
    (int32_t,   cam_protocol,   8, "camProtocol", answer_only),
    (int32_t,   state,         12, "state", answer_only),
    (int32_t,   main_rtsp_port,16, "mainRtspPort", answer_only),
    (char[32],  ip_addr,       20, "ipAddr", answer_only),
    (char[192], vendor,        52, "vendor", answer_only),
    (char[128], sn,           244, "sn", answer_only),
    (char[64],  fw_version,   372, "fwVersion", answer_only),
    (char[48],  mac,          436, "mac", answer_only),
    (char[324], model,        484, "model", answer_only),
    (int32_t,   poe_channel,  808, "poechannel", answer_only),
    (int32_t,   physical_port,812, "physicalport", answer_only),
    (int32_t,   alarm_in,     816, "alarmin", answer_only),
    (int32_t,   alarm_out,    820, "alarmout", answer_only),
    (int32_t,   white_led,    824, "whiteLed", answer_only),
    (int32_t,   led_alarm,    828, "ledAlarm", answer_only),
    (int32_t,   led_manual,   832, "ledManual", answer_only),
    (int32_t,   minor_id,     836, "minorid", answer_only),
    (int32_t,   sub_state,    840, "subState", answer_only),
    (int32_t,   connect_state,844, "connectState", answer_only),
    (char[64],  sn_real,      848, "snReal", answer_only),
    (char[64],  ddns,         912, "ddns", answer_only));

// Response 8200: one per camera found.
NVR_RECORD(CameraSearchRecord, 760,
    (char[32],  ip_addr,        0, "ipAddr", answer_only),
    (char[32],  mac_addr,      32, "macAddr", answer_only),
    (int32_t,   manage_port,   64, "managePort", answer_only),
    (int32_t,   protocol,      68, "protocol", answer_only),
    (char[192], vendor,        72, "vendor", answer_only),
    (char[128], sn,           264, "sn", answer_only),
    (char[64],  fw_version,   392, "fwVersion", answer_only),
    (char[64],  model,        456, "model", answer_only),
    (int32_t,   model_id,     520, "modelId", answer_only),
    (char[32],  netmask,      524, "netmask", answer_only),
    (char[32],  dns,          556, "dns", answer_only),
    (char[32],  gateway,      588, "gateway", answer_only),
    (char[8],   netif,        620, "netif", answer_only),
    (int32_t,   active_status,628, "active_status", answer_only),
    (char[64],  name,         632),  // answered empty when it holds a byte of 0x80 or above
    (char[64],  sn_real,      696, "snReal", answer_only));

// Requests 3205 (the first 388 bytes) and 3229 (all): a camera's new network settings.
NVR_RECORD(CameraNetworkChange, 396,
    (char[48], mac_addr,      0, "macAddr", required),
    (char[32], old_ip_addr,  48, "oldIpcAddr", required),
    (char[32], new_ip_addr,  80, "newIpcAddr", required),
    (char[32], netmask,     112, "netmask", required),
    (char[32], gateway,     144, "gateway", required),
    (char[32], primary_dns, 176, "primaryDNS", required),
    (int32_t,  port,        208, "port", required_range(0, 65535)),
    (char[64], username,    212, "username", required),
    (char[36], password,    276, "password", required),   // at most 32 characters
    (int32_t,  protocol,    312, "protocol", required_range(0, CAMERA_PROTOCOLS - 1)),
    (char[64], zero,        316),
    (char[8],  netif,       380, "netif"),                // at most 5 characters
    (int32_t,  channel_id,  388, "channelId"),            // the batch form's own
    (int32_t,  modify_num,  392, "modifynum"));
constexpr int CAMERA_NETWORK_CHANGE_SINGLE_SIZE = 388;
constexpr int CAMERA_NETIF_MAX = 5; // characters of "netif" sent

// Request 3202: can the recorder reach the camera?
NVR_RECORD(CameraConnectionTest, 208,
    (char[32], ip_addr,       0, "ipAddr", required),
    (int32_t,  manage_port,  32, "managePort", required_range(0, INT32_MAX)),
    (char[64], user_name,    36, "userName"),
    (char[36], password,    100, "password"),             // at most 32 characters
    (int32_t,  cam_protocol,136, "camProtocol", required_range(0, CAMERA_PROTOCOLS - 1)),
    (char[68], zero,        140));

// Request 3227: does the camera take the login?
NVR_RECORD(CameraLoginTest, 148,
    (int32_t,  zero0,         0),
    (char[32], ip_addr,       4, "ipAddr", required),
    (int32_t,  manage_port,  36, "managePort", required_range(0, INT32_MAX)),
    (char[64], user_name,    40, "userName"),
    (char[36], password,    104, "password"),             // at most 32 characters
    (int32_t,  cam_protocol,140, "camProtocol", required_range(0, CAMERA_PROTOCOLS - 1)),
    (int32_t,  zero1,       144));
constexpr int CAMERA_LOGIN_TEST_MIN_PORT = 80;

// Responses 7505 (every channel) and 7507 (one): a channel's camera model and firmware.
NVR_RECORD(ChannelModelRecord, 164,
    (int32_t,  chnid,      0, "chnid", answer_only),
    (char[32], ipaddr,     4, "ipaddr", answer_only),
    (char[64], model,     36, "model", answer_only),
    (char[64], fwversion,100, "fwversion", answer_only));

// Response 8230: results of the last batch network change.
NVR_RECORD(BatchNetworkEntry, 52,
    (char[48], mac,     0, "mac", answer_only),
    (int32_t,  result, 48, "result", answer_only));
constexpr int CAMERA_BATCH_ENTRIES = 64;
NVR_RECORD(BatchNetworkResult, 3344,
    (int32_t,           reserved0,  0),
    (int32_t,           count,      4),
    (char[8],           reserved1,  8),
    (BatchNetworkEntry[CAMERA_BATCH_ENTRIES], entries, 16));


// ---- core daemon: streams ------------------------------------------------------------------------------

constexpr int STREAM_RESOLUTIONS = 24;
NVR_RECORD(StreamResolution, 8,
    (int32_t, width,  0, "width", answer_only),
    (int32_t, height, 4, "height", answer_only));

// One stream's part of the capability record: what it can do and what it does.
NVR_RECORD(StreamCapabilities, 236,
    (StreamResolution[STREAM_RESOLUTIONS], resolutions, 0), // up to the first with a 0 width or height
    (int32_t, framerate_max,   192, "framerateMax", answer_only),
    (int32_t, framerate_min,   196, "framerateMin", answer_only),
    (int32_t, bitrate_max,     200, "bitrateMax", answer_only),
    (int32_t, bitrate_min,     204, "bitrateMin", answer_only),
    (int32_t, video_type,      208),
    (int32_t, width,           212),
    (int32_t, height,          216),
    (int32_t, framerate,       220, "framerate", answer_only),
    (int32_t, bitrate,         224, "bitrate", answer_only),
    (int32_t, iframe_interval, 228, "iframeinterval", answer_only),
    (int32_t, bitrate_ctrl,    232, "bitrateCtrl", answer_only));

// Response 8204: a channel's stream capabilities and settings.
NVR_RECORD(StreamCapabilityRecord, 592,
    (int32_t,            state_code,               0, "stateCode", answer_only), // 0: the rest is valid
    (int32_t,            chnid,                    4, "id", answer_only),
    (StreamCapabilities, main_caps,                8),
    (StreamCapabilities, sub_caps,               244),
    (int32_t,            sub_enable,             480, "subEnable", answer_only),
    (int32_t,            audio_enable,           484, "audioEnable", answer_only),
    (int32_t,            video_type_enable,      488, "videoTypeEnable", answer_only),
    (int32_t,            ipc_type,               492, "ipc_type", answer_only),
    (int32_t,            main_stream,            496, "mainStream", answer_only),
    (int32_t,            sub_stream,             500, "subStream", answer_only),
    (int32_t,            support_smart_stream,   504, "SupportSmartStream", answer_only),
    (int32_t,            smart_stream,           508, "SmartStream", answer_only),
    (int32_t,            smart_stream_level,     512, "SmartStreamLevel", answer_only),
    (int32_t,            sub_support_smart_stream,516, "SubSupportSmartStream", answer_only),
    (int32_t,            sub_smart_stream,       520, "SubSmartStream", answer_only),
    (int32_t,            sub_smart_stream_level, 524, "SubSmartStreamLevel", answer_only),
    (char[64],           unread,                 528));

// Request 3203: new stream settings for the channels of the mask. -1 in an int32 leaves that
// setting as it is. The keys are the single-channel request's.
constexpr int32_t STREAM_UNCHANGED = -1;
NVR_RECORD(StreamSettingsRecord, 204,
    (char[68],   channels,               0),  // 64 characters '0'/'1', then NUL
    (int32_t,    transmit_protocol,     68, "transmitProtocol"),
    (int32_t,    sync_time,             72, "syncTime"),
    (int32_t,    unchanged0,            76),
    (int32_t,    video_type_enable,     80, "videoTypeEnable"),
    (int32_t,    sub_enable,            84, "subEnable"),
    (int32_t,    fisheye_type,          88, "fisheyeType"),
    (int32_t,    zero0,                 92),
    (int32_t,    main_video_type,       96, "mainVideoType"),
    (int32_t,    main_width,           100, "mainResWidth"),
    (int32_t,    main_height,          104, "mainResHeight"),
    (int32_t,    main_framerate,       108, "mainFramerate"),
    (int32_t,    main_bitrate,         112, "mainBitrate"),
    (int32_t,    main_iframe_interval, 116, "IframeInterval"),
    (int32_t,    main_bitrate_control, 120, "bitrateControl"),    // batch: "mainBitrateControl"
    (int32_t,    smart_stream,         124, "SmartStream"),
    (int32_t,    smart_stream_level,   128, "SmartStreamLevel"),
    (int32_t,    record_type,          132, "recordtype"),
    (int32_t,    event_framerate,      136, "etframerate"),
    (int32_t,    event_iframe_interval,140, "etIframeinterval"),
    (int32_t,    event_bitrate,        144, "etbitrate"),
    (int32_t,    zero1,                148),
    (int32_t,    sub_video_type,       152, "subVideoType"),
    (int32_t,    sub_width,            156, "subResWidth"),
    (int32_t,    sub_height,           160, "subResHeight"),
    (int32_t,    sub_framerate,        164, "subFramerate"),
    (int32_t,    sub_bitrate,          168, "subBitrate"),
    (int32_t,    sub_iframe_interval,  172, "subIframeInterval"),
    (int32_t,    sub_bitrate_control,  176, "SubBitrateControl"), // batch: "subBitrateControl"
    (int32_t,    sub_smart_stream,     180, "SubSmartStream"),
    (int32_t,    sub_smart_stream_level,184, "SubSmartStreamLevel"),
    (int32_t[4], unchanged1,           188));

// Request 1217: which channel's event stream (and the fisheye view of it).
NVR_RECORD(EventStreamQuery, 8,
    (int32_t, chnid,        0),
    (int32_t, fisheye_type, 4));
// Request 1218 and response 6217: a channel's event stream.
NVR_RECORD(EventStreamRecord, 24,
    (int32_t, chnid,            0, "chnid", required_range(0, EVENT_CHANNELS - 1)),
    (int32_t, reserved,         4),
    (int32_t, enable,           8, "enable", required),
    (int32_t, framerate,       12, "framerate", required),
    (int32_t, bitrate,         16, "bitrate", required),
    (int32_t, iframe_interval, 20, "iframeinterval", required));

// Requests 3225 (read, value empty) and 3226 (write): one named setting of a camera's own web
// interface.
NVR_RECORD(CameraParamRequest, 392,
    (int32_t,   id,         0, "id", required_range(0, EVENT_CHANNELS - 1)),
    (char[64],  pagename,   4, "pagename"),
    (char[64],  httpname,  68, "httpname"),
    (char[128], key,      132, "key"),
    (char[128], value,    260, "value"),
    (int32_t,   zero,     388));
// Response 8225: the setting read.
NVR_RECORD(CameraParamAnswer, 392,
    (int32_t,   id,         0, "id", answer_only),
    (int32_t,   unread,     4),
    (char[64],  pagename,   8, "pagename", answer_only),
    (char[64],  httpname,  72, "httpname", answer_only),
    (char[128], key,      136, "key", answer_only),
    (char[128], value,    264, "value", answer_only));

// ---- core daemon: request ids ---------------------------------------------------------------------------

constexpr int REQ_CAMERA_ADDED = 1201;          // int32 channel, no answer
constexpr int REQ_CAMERA_DELETED = 1202;        // int32 channel, no answer
constexpr int REQ_CAMERA_CHANGED = 1203;        // int32 channel, no answer
constexpr int REQ_CAMERA_POE = 1206;            // CameraPoeNotice, no answer
constexpr int REQ_EVENT_STREAM_GET = 1217;      // EventStreamQuery -> 6217 EventStreamRecord
constexpr int REQ_EVENT_STREAM_SET = 1218;      // EventStreamRecord -> 6218 int32
constexpr int REQ_CAMERA_MODELS_GET = 2505;     // -> 7505 ChannelModelRecord per channel
constexpr int REQ_CAMERA_MODEL_GET = 2507;      // int32 channel -> 7507 ChannelModelRecord
constexpr int REQ_CAMERA_SEARCH = 3200;         // int32 protocol -> 8200 CameraSearchRecord each
constexpr int REQ_CAMERA_STATES = 3201;         // -> 8201 CameraStateRecord each
constexpr int REQ_CAMERA_CONNECTION_TEST = 3202;// CameraConnectionTest -> 8202 int32
constexpr int REQ_STREAMS_SET = 3203;           // StreamSettingsRecord -> 8203 uint64 channel mask
constexpr int REQ_STREAM_CAPABILITIES = 3204;   // int32 channel -> 8204 StreamCapabilityRecord
constexpr int REQ_CAMERA_NETWORK_SET = 3205;    // CameraNetworkChange (388 bytes) -> 8205 int32
constexpr int REQ_CAMERA_PARAM_GET = 3225;      // CameraParamRequest -> 8225 CameraParamAnswer
constexpr int REQ_CAMERA_PARAM_SET = 3226;      // CameraParamRequest -> 8226 int32
constexpr int REQ_CAMERA_LOGIN_TEST = 3227;     // CameraLoginTest -> 8227 int32
constexpr int REQ_CAMERA_NETWORK_BATCH = 3229;  // CameraNetworkChange, no answer
constexpr int REQ_CAMERA_NETWORK_RESULTS = 3230;// -> 8230 BatchNetworkResult

// Notice 1206: the channel's PoE camera, and whether it sits on another recorder's PoE port.
NVR_RECORD(CameraPoeNotice, 8,
    (int32_t, chnid,     0),
    (int32_t, other_poe, 4));

// Results of the network change requests (8205): what the page is told.
constexpr int CAMERA_NETWORK_OK = 0;
constexpr int CAMERA_NETWORK_ERROR = 1;
constexpr int CAMERA_NETWORK_INVALID_USER = 2;
constexpr int CAMERA_NETWORK_UNKNOWN = 3;
constexpr int CAMERA_NETWORK_PROTOCOL = 4;
// Results of the connection and login tests (8202, 8227).
constexpr int CAMERA_TEST_OK = 0;
constexpr int CAMERA_TEST_NETWORK_ERROR = 1;
constexpr int CAMERA_TEST_USER_ERROR = 2;
constexpr int CAMERA_TEST_PASSED = 4; // answered "OK" as well
constexpr int CAMERA_TEST_BANDWIDTH_ERROR = 5;
