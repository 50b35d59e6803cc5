// Records of the PTZ module: the commands sent to the core daemon (moves, presets, patterns,
// tours, zoom), the PTZ information and basic settings a camera reports, and the config-database
// records of a channel's tours, serial PTZ port and stored speeds. coresim builds and reads the same
// records, so this header includes nothing above the records layer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "event_records.h"
#include "record_decl.h"
#include "vkdb/vkdb.h"

constexpr int PTZ_TOURS = 8;         // tour ids 1-8 in JSON
constexpr int PTZ_TOUR_POINTS = 48;  // points of one tour
constexpr int PTZ_PRESETS = 300;     // preset ids 1-300 (0 is accepted and passed on)
constexpr int PTZ_PATTERNS = 4;
constexpr int PTZ_TOUR_STATUS_ROWS = 5;
constexpr int PTZ_PRESET_NAME_LENGTH = 30; // characters of a preset name the camera keeps

// Action codes webcgi itself acts on; every other code passes through to the camera.
constexpr int PTZ_ACTION_AUTO_FOCUS = 12;
constexpr int PTZ_ACTION_FOCUS_FOLLOWS = 21; // with "isAutoFocus" 1 an auto focus follows it
constexpr int PTZ_ACTION_PRESET_SET = 22;    // the only action that carries a preset name

// ---- daemon commands ---------------------------------------------------------------------------

// Requests 1251 (move or lens command), 1253 (preset) and 1254 (pattern). A pattern command
// carries its pattern id ("tourid") in preset_id.
NVR_RECORD(PtzCommand, 72,
    (int32_t,  channel,       0, "channelId", required_range(0, EVENT_CHANNELS - 1)),
    (int32_t,  action,        4, "action", required_range(0, INT32_MAX)),
    (int32_t,  preset_id,     8, "presetId"),
    (int32_t,  pan_speed,    12, "panSpeed"),
    (int32_t,  tilt_speed,   16, "tiltSpeed"),
    (int32_t,  zoom_speed,   20, "zoomSpeed"),
    (int32_t,  focus_speed,  24, "focusSpeed"),
    (int32_t,  zero,         28),
    (char[32], name,         32),            // action 22 only, at most 30 characters
    (int32_t,  fisheye_type, 64, "fisheyeType"),
    (int32_t,  stream_id,    68, "streamId"));

// Requests 1257 (clear), 1260 (run) and 1261 (stop) of a tour.
NVR_RECORD(TourCommand, 32,
    (int32_t,    chn,           0, "chn", required_range(0, EVENT_CHANNELS - 1)),
    (int32_t,    tourid,        4, "tourid"),
    (int32_t[4], zero,          8),
    (int32_t,    fisheye_type, 24, "fisheyeType"),
    (int32_t,    stream_id,    28, "streamId"));

// One point of a tour: a preset, how long the camera stays there, the speed it moves there with.
NVR_RECORD(TourPoint, 12,
    (int32_t, preset, 0, "preset"),
    (int32_t, time,   4, "time"),
    (int32_t, speed,  8, "speed"));

// Request 1264: one tour of a channel, its first `rowsize` points set.
NVR_RECORD(TourSetPayload, 588,
    (int32_t,       chn,      0),
    (int32_t,       tourid,   4),
    (int32_t,       rowsize,  8),
    (TourPoint[48], points,  12));

// A tour as columns (the fisheye tour payload and the PTZ information record).
NVR_RECORD(TourColumns, 576,
    (int32_t[48], preset,   0),
    (int32_t[48], time,   192),
    (int32_t[48], speed,  384));

// Request 1269: one tour of a fisheye view; only tour `tour_index` is filled.
NVR_RECORD(FisheyeTourPayload, 4620,
    (int32_t,        chn,         0),
    (int32_t,        stream_id,   4),
    (int32_t,        tour_index,  8), // tour id - 1
    (TourColumns[8], tours,      12));

// Requests 1266 (call a preset by action), 1267 (zoom), 3361 (generic PTZ command, answered by
// one int32), 3363 (LED status, answered by PtzLedStatus).
NVR_RECORD(PresetActionCommand, 8,
    (int32_t, channel_id, 0, "channelId", required_range(0, EVENT_CHANNELS - 1)),
    (int32_t, action,     4, "action"));
NVR_RECORD(ZoomCommand, 12,
    (int32_t, cam_id,     0, "camId", required_range(0, EVENT_CHANNELS - 1)),
    (int32_t, zoom,       4, "Zoom"),
    (int32_t, zoom_speed, 8, "ZoomSpeed"));
NVR_RECORD(PtzGenericCommand, 8,
    (int32_t, chnid,   0, "chnid", required_range(0, EVENT_CHANNELS - 1)),
    (int32_t, ptz_cmd, 4, "ptzCmd"));
NVR_RECORD(PtzLedStatus, 8,
    (int32_t, chnid,  0, "chnid"),
    (int32_t, status, 4, "status"));

// ---- what a camera reports ---------------------------------------------------------------------

NVR_RECORD(PtzPresetInfo, 36,
    (int32_t,  enable, 0, "enable"),
    (char[32], name,   4, "name"));

// Responses 6265 and 6268: a camera's presets, tours, patterns and their states.
NVR_RECORD(PtzInfoRecord, 15604,
    (PtzPresetInfo[300], presets,              0),
    (TourColumns[8],     tours,            10800),
    (int32_t[4],         pattern_enable,   15408),
    (int32_t[5][8],      tour_status,      15424),
    (int32_t[5],         autoscan_status,  15584));

// Response 6270 and request 1271: a camera's PTZ basic settings. The request's channelMask (at most
// 64 characters) names the channels the settings go to.
NVR_RECORD(PtzBasicRecord, 136,
    (int32_t,  status,               0, "status", answer_only),
    (int32_t,  chn_id,               4, "chnId", required_range(0, EVENT_CHANNELS - 1)),
    (int32_t,  zoom_status,          8, "zoomStatus"),
    (int32_t,  pan_tilt_status,     12, "panTiltStatus"),
    (int32_t,  preset_status,       16, "presetStatus"),
    (int32_t,  patrol_status,       20, "patrolStatus"),
    (int32_t,  pattern_status,      24, "patternStatus"),
    (int32_t,  auto_scan_status,    28, "autoScanStatus"),
    (int32_t,  preset_freezing,     32, "presetFreezing"),
    (int32_t,  preset_speed,        36, "presetSpeed"),
    (int32_t,  manual_speed,        40, "manualSpeed"),
    (int32_t,  patrol_recovering,   44, "patrolRecovering"),
    (int32_t,  patrol_recovery_time, 48, "patrolRecoveryTime"),
    (int32_t,  focus_mode,          52, "focusMode"),
    (int32_t,  min_focus_distance,  56, "minFocusDistance"),
    (int32_t,  resume_time,         60, "resumeTime"),
    (int32_t,  fan_working_mode,    64, "fanWorkingMode"),
    (char[68], channel_mask,        68));

// ---- config database ---------------------------------------------------------------------------

// A channel's eight tours (read_ptz_tour / write_ptz_tour). The table carries no channel number:
// it is stored under the channel it belongs to.
NVR_RECORD(PtzTour, 576,
    (TourPoint[48], points, 0));
NVR_RECORD(PtzTourTable, 4608,
    (PtzTour[8], tours, 0));

// The serial (RS-485) PTZ port of a channel.
NVR_RECORD(PtzPortRecord, 36,
    (int32_t, channel,       0, "camId", answer_only),
    (int32_t, baud_rate,     4, "baudRate", required_range(0, INT32_MAX)),
    (int32_t, data_bits,     8, "dataBits", required_range(5, 8)),
    (int32_t, stop_bits,    12, "stopBits", required_range(0, INT32_MAX)),
    (int32_t, parity_type,  16, "parityType", required_range(0, 2)),
    (int32_t, protocol,     20, "protocol", required_range(0, 13)),
    (int32_t, address,      24, "address", required_range(0, INT32_MAX)),
    (int32_t, zero,         28),
    (int32_t, connect_type, 32, "connectType", required_range(0, 1)));

// The PTZ speeds stored for a channel ("foucs_speed" is the pages' own spelling).
NVR_RECORD(PtzSpeedRecord, 20,
    (int32_t, channel,     0),
    (int32_t, pan_speed,   4, "pan_speed"),
    (int32_t, tilt_speed,  8, "tilt_speed"),
    (int32_t, zoom_speed, 12, "zoom_speed"),
    (int32_t, focus_speed, 16, "foucs_speed"));

// The tour table has no id field: id_offset past its end, so the stores never write one into it.
inline constexpr VkdbKind k_kind_ptz_tour{"ptz_tour", sizeof(PtzTourTable), sizeof(PtzTourTable)};
inline constexpr VkdbKind k_kind_ptz_port{"ptz_port", sizeof(PtzPortRecord), offsetof(PtzPortRecord, channel)};
inline constexpr VkdbKind k_kind_ptz_speed{"ptz_speed", sizeof(PtzSpeedRecord), offsetof(PtzSpeedRecord, channel)};

inline int read_ptz_tour(const char *db, PtzTourTable *table, int channel)
{
    return vkdb_read(db, k_kind_ptz_tour, channel, table);
}
inline int write_ptz_tour(const char *db, const PtzTourTable *table, int channel)
{
    return vkdb_write_id(db, k_kind_ptz_tour, channel, table);
}
inline int read_ptz_port(const char *db, PtzPortRecord *record, int channel)
{
    return vkdb_read(db, k_kind_ptz_port, channel, record);
}
inline int write_ptz_port(const char *db, const PtzPortRecord *record) { return vkdb_write(db, k_kind_ptz_port, record); }
inline int read_ptz_speed(const char *db, PtzSpeedRecord *record, int channel)
{
    return vkdb_read(db, k_kind_ptz_speed, channel, record);
}
inline int write_ptz_speed(const char *db, const PtzSpeedRecord *record) { return vkdb_write(db, k_kind_ptz_speed, record); }

// ---- core daemon and the operation log ---------------------------------------------------------

constexpr int REQ_PTZ_MOVE = 1251;             // PtzCommand, not answered
constexpr int REQ_PTZ_PORT_CHANGED = 1252;     // int32 channel
constexpr int REQ_PTZ_PRESET = 1253;           // PtzCommand
constexpr int REQ_PTZ_PATTERN = 1254;          // PtzCommand
constexpr int REQ_PTZ_TOUR_CLEAR = 1257;       // TourCommand
constexpr int REQ_PTZ_TOUR_RUN = 1260;         // TourCommand
constexpr int REQ_PTZ_TOUR_STOP = 1261;        // TourCommand
constexpr int REQ_PTZ_SUPPORT = 1262;          // int32 channel -> 6262 int32 (-1: no PTZ)
constexpr int REQ_PTZ_TOUR_SET = 1264;         // TourSetPayload
constexpr int REQ_PTZ_INFO = 1265;             // int32 channel -> 6265 PtzInfoRecord
constexpr int REQ_PTZ_PRESET_BY_ACTION = 1266; // PresetActionCommand
constexpr int REQ_PTZ_ZOOM = 1267;             // ZoomCommand
constexpr int REQ_PTZ_INFO_FISHEYE = 1268;     // int32 channel, int32 stream -> 6268 PtzInfoRecord
constexpr int RSP_PTZ_INFO_FISHEYE = 6268;
constexpr int REQ_PTZ_FISHEYE_TOUR = 1269;     // FisheyeTourPayload
constexpr int REQ_PTZ_BASIC_GET = 1270;        // int32 channel -> 6270 PtzBasicRecord
constexpr int REQ_PTZ_BASIC_SET = 1271;        // PtzBasicRecord -> 6271 int32 status
constexpr int REQ_PTZ_COMMAND = 3361;          // PtzGenericCommand -> 8361 int32
constexpr int REQ_PTZ_LED_STATUS = 3363;       // int32 channel -> 8363 PtzLedStatus

// Pass-through settings of the camera's web interface (CameraParamRecord).
constexpr const char *PTZ_SPEED_PAGE = "vsetting.html";
constexpr const char *PTZ_SPEED_KEY = "ptzspeed";
constexpr const char *PTZ_FISHEYE_PRESET_KEY = "ipncptz=setfishpreset";

constexpr int PTZ_LOG_SUB_TYPE = 206;
constexpr int PTZ_LOG_CONTROL = 900;  // moves, presets, tours run and stopped, zoom
constexpr int PTZ_LOG_SETTINGS = 904; // presets, patterns, speeds, ports and tours stored
