// Records of record search, playback, live view and clip download: the daemon payloads and
// answers of every playback code, the device record whose channel count bounds a search, and the
// operation log sub types. coresim answers with the same records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frame_header.h"
#include "record_decl.h"
#include "vkdb/vkdb.h"

constexpr int PLAYBACK_SLOTS = 64;         // channels, session ids and list places
constexpr int PLAYBACK_TIME_SIZE = 32;     // "%Y-%m-%d %H:%M:%S" texts
constexpr int DOWNLOAD_PIECE_DATA = 614400;

// ---- search (1159 -> 6159, 1161 -> 6161) and record calendar (3493 -> 8493) ------------------------

NVR_RECORD(SearchRequest, 148,
    (char[68],  channel_mask,  0),   // '1' at the searched channel
    (int32_t,   one,          68),
    (int32_t,   sub_stream,   72),   // 1 for "streamType" 1
    (int32_t,   any0,         76),   // -1
    (int32_t,   any1,         80),   // -1
    (char[32],  start_time,   84),
    (char[32],  end_time,    116));

NVR_RECORD(SearchPageRequest, 8,
    (int32_t, sid,  0, "sid", required),
    (int32_t, page, 4, "page", required));

// One recorded section of a search answer.
NVR_RECORD(SectionRecord, 104,
    (int32_t,  cam_id,       0),
    (int32_t,  sid,          4),
    (int32_t,  reserved0,    8),
    (int32_t,  lock,        12, "lock"),
    (int32_t,  reserved1,   16),
    (int32_t,  record_type, 20, "recordType"),
    (char[32], start_time,  24, "startTime"),
    (char[32], end_time,    56, "endTime"),
    (char[16], reserved2,   88));

NVR_RECORD(CalendarRequest, 80,
    (int32_t,  sub_stream,    0),
    (int32_t,  year,          4),
    (int32_t,  month,         8),   // 1-12
    (char[64], channel_mask, 12),
    (int32_t,  zero,         76));
NVR_RECORD(CalendarAnswer, 132,
    (int32_t,     unused, 0),
    (int32_t[31], days,   4),       // non-zero: day d + 1 has recordings
    (int32_t,     unused1, 128));

// ---- playback sessions --------------------------------------------------------------------------------

// 1160, 1164, 1165, 1170, 1113, 1112: sessions, with speeds where the request sets them.
NVR_RECORD(SessionList, 776,
    (int32_t[64],  sid,       0),
    (int32_t,      reserved, 256),
    (int32_t[64],  speed,    260),
    (char[256],    zero,     516),
    (int32_t,      count,    772));

// 1149 and 1167: a speed for the sessions (or channels) marked in a mask text.
NVR_RECORD(SpeedMaskRecord, 76,
    (char[64], mask,    0),
    (int32_t,  zero,   64),
    (int32_t,  speed,  68),
    (int32_t,  single, 72));

NVR_RECORD(ResumeRecord, 8,
    (int32_t, sid,       0, "sid", required),
    (int32_t, direction, 4, "direction", required));

// 1171 -> 6171: jump to a time.
NVR_RECORD(JumpRecord, 580,
    (int32_t[64], chnid,       0),
    (int32_t[64], sid,       256),
    (int32_t,     num,       512),
    (char[64],    jump_time, 516));

// 1162 -> 6162 (one int32: the session, negative when refused).
NVR_RECORD(PlaybackStartRecord, 112,
    (int32_t,  channel_id,  0),
    (int32_t,  sid,         4),
    (int32_t[2], zero,      8),
    (char[32], start_time, 16),
    (char[32], end_time,   48),
    (char[32], play_time,  80));

// 3109 -> 8109 (earlier daemons answered 8103): start playback of the channels in the masks.
NVR_RECORD(MaskPlaybackRecord, 68,
    (int32_t,    play_time,      0),    // the play time as time_t (local time)
    (char[32],   play_time_text, 4),
    (int32_t[8], masks,         36));
NVR_RECORD(MaskPlaybackAnswer, 40,
    (int32_t,  sid,             0),
    (char[32], real_play_time,  4),
    (int32_t,  result,         36));    // 0: started

// 3502 -> 8502: where the player finds a playback session.
NVR_RECORD(PlaybackAddress, 152,
    (int32_t,   session_id,          0, "sessionId"),
    (int32_t,   port,                4, "port"),
    (int32_t,   external_port,       8, "external_port"),
    (int32_t,   external_http_port, 12, "external_http_port"),
    (int32_t,   ddns_port,          16, "ddns_port"),
    (int32_t,   ddns_http_port,     20, "ddns_http_port"),
    (char[128], source_path,        24, "sourcePath"));

// 1176 -> 6176 and 1177 -> 6177: playback transcoding.
NVR_RECORD(TranscodingRecord, 24,
    (int32_t, ch,             0, "ch", required),
    (int32_t, sid,            4, "sid", required),
    (int32_t, trancodingmode, 8, "trancodingmode"),
    (int32_t, framesize,     12, "framesize"),
    (int32_t, bitrate,       16, "bitrate"),
    (int32_t, framerate,     20, "framerate"));
NVR_RECORD(TranscodingState, 12,
    (int32_t, ch,    0, "ch"),
    (int32_t, sid,   4, "sid"),
    (int32_t, state, 8, "state"));

// ---- live view ------------------------------------------------------------------------------------

// 3500 -> 8500 and 1901: start or stop a live stream.
NVR_RECORD(LiveStartRecord, 12,
    (int32_t, id,          0, "id", required_range(0, 63)),
    (int32_t, stream_type, 4, "streamType", required_range(0, 1)),
    (int32_t, stream_from, 8, "streamFrom", required_range(0, 1)));
NVR_RECORD(LiveAddress, 976,
    (int32_t,   channel,     0),
    (int32_t,   port,        4, "port"),
    (int32_t[4], reserved0,  8),
    (int32_t,   direct,     24, "direct"),
    (int32_t,   result,     28),        // negative: refused
    (char[64],  reserved1,  32),
    (char[256], rtsp_addr,  96, "rtspAddr"),
    (char[624], res_path,  352, "resPath"));

// 3503 -> 8503: one record per channel, with the stream accounts the player signs in with.
NVR_RECORD(ChannelRtspRecord, 1476,
    (int32_t,   channel,                   0),
    (char[256], main,                      4, "main"),
    (char[260], sub,                     260, "sub"),
    (int32_t,   main_port,               520, "mainPort"),
    (int32_t,   main_external_port,      524, "mainExternalPort"),
    (int32_t,   main_ddns_port,          528, "mainDDNSPort"),
    (int32_t,   main_external_http_port, 532, "mainExternalHttpPort"),
    (int32_t,   main_ddns_http_port,     536, "mainDDNSHttpPort"),
    (int32_t[2], reserved0,              540),
    (char[32],  main_username,           548, "mainUsername"),
    (char[288], main_password,           580, "mainPassword"),
    (char[132], main_res_path,           868, "mainResPath"),
    (int32_t,   sub_port,               1000, "subPort"),
    (int32_t,   sub_external_port,      1004, "subExternalPort"),
    (int32_t,   sub_ddns_port,          1008, "subDDNSPort"),
    (int32_t,   sub_external_http_port, 1012, "subExternalHttpPort"),
    (int32_t,   sub_ddns_http_port,     1016, "subDDNSHttpPort"),
    (int32_t[2], reserved1,             1020),
    (char[32],  sub_username,           1028, "subUsername"),
    (char[288], sub_password,           1060, "subPassword"),
    (char[128], sub_res_path,           1348, "subResPath"));

// 3506 -> 8506.
NVR_RECORD(ExternalPorts, 8,
    (int32_t, upnp_port, 0, "upnp_extern_port"),
    (int32_t, ddns_port, 4, "ddns_extern_port"));

// 1205 (and 3002 -> 8002): the live image of a channel.
NVR_RECORD(ImageAdjustRecord, 28,
    (int32_t, id,              0, "id", required_range(0, 63)),
    (int32_t, brightness,      4, "brightness", required_range(0, 255)),
    (int32_t, contrast,        8, "contrast", required_range(0, 255)),
    (int32_t, saturation,     12, "saturation", required_range(0, 255)),
    (int32_t, sharpness,      16, "Sharpness"),
    (int32_t, noise_reduction, 20, "NoiseReduction"),
    (int32_t, i2ddnr,         24, "i2ddnr"));
NVR_RECORD(ImageAdjustAnswer, 32,
    (int32_t, unused,          0),
    (int32_t, brightness,      4, "brightness"),
    (int32_t, contrast,        8, "contrast"),
    (int32_t, saturation,     12, "saturation"),
    (int32_t, sharpness,      16, "Sharpness"),
    (int32_t, noise_reduction, 20, "NoiseReduction"),
    (int32_t, i2ddnr,         24, "i2ddnr"),
    (int32_t, result,         28));     // negative: failure
// The detail of the image adjustment's log record: the five values in percent.
NVR_RECORD(ImageLogDetail, 20,
    (int32_t[5], percent, 0));

// ---- clip download (1173 -> 6173 pieces) ----------------------------------------------------------

NVR_RECORD(DownloadRequest, 72,
    (int32_t,  channel,     0),
    (int32_t,  stream_type, 4),
    (char[32], start,       8),     // "%d-%d-%d %d:%d:%d"
    (char[32], end,        40));
NVR_RECORD(DownloadPiece, 614496,
    (FrameHeader,      header,        0),
    (int32_t,          piece_index,  88),   // 0: the first piece of a frame
    (int32_t,          piece_length, 92),   // bytes; -1 the download ended, -2 it was aborted
    (char[614400],     data,         96));
constexpr int32_t DOWNLOAD_PIECE_END = -1;
constexpr int32_t DOWNLOAD_PIECE_ABORT = -2;

// ---- the device record (config database kind "device", id 0) --------------------------------------

NVR_RECORD(DeviceRecord, 8,
    (int32_t, id,       0),
    (int32_t, channels, 4));        // the recorder's channel count
inline constexpr VkdbKind k_kind_device{"device", sizeof(DeviceRecord), offsetof(DeviceRecord, id)};
// The device record; where none is stored, its channel count is the model's ("max_cameras", 32).
int db_get_device(const char *db, DeviceRecord *device);

// ---- core daemon ------------------------------------------------------------------------------------

constexpr int REQ_SEARCH = 1159;
constexpr int REQ_SEARCH_PAGE = 1161;
constexpr int REQ_SEARCH_CLOSE = 1160;
constexpr int REQ_SESSION_END = 1903;
constexpr int REQ_RECORD_CALENDAR = 3493;
constexpr int REQ_PLAYBACK_START = 1162;
constexpr int REQ_MASK_PLAYBACK = 3109;
constexpr int RESP_MASK_PLAYBACK_EARLIER = 8103;  // what earlier daemons answered 3109 with
constexpr int REQ_PLAYBACK_ADDRESS = 3502;
constexpr int REQ_PLAY_TIME = 1153;
constexpr int REQ_PLAYBACK_STOP = 1164;
constexpr int REQ_PLAYBACK_PAUSE = 1165;
constexpr int REQ_PLAYBACK_RESUME = 1166;
constexpr int REQ_PLAYBACK_STEP = 1170;
constexpr int REQ_PLAYBACK_STEP_MANY = 1113;
constexpr int REQ_PLAYBACK_FAST = 1112;
constexpr int REQ_PLAYBACK_SLOW = 1149;
constexpr int REQ_PLAYBACK_SPEED = 1167;
constexpr int REQ_PLAYBACK_JUMP = 1171;
constexpr int REQ_TRANSCODING_SET = 1176;
constexpr int REQ_TRANSCODING_STATE = 1177;
constexpr int REQ_LIVE_START = 3500;
constexpr int REQ_LIVE_STOP = 1901;
constexpr int REQ_LIVE_STOP_ALL = 1902;
constexpr int REQ_RTSP_ADDRESSES = 3503;
constexpr int REQ_EXTERNAL_PORTS = 3506;
constexpr int REQ_IMAGE_READ = 3002;
constexpr int REQ_IMAGE_SET = 1205;
constexpr int REQ_BUSY_TEST = 4011;
constexpr int REQ_DOWNLOAD = 1173;
constexpr int REQ_DOWNLOAD_CLEARED = 1178;

// The marker of a running download: the daemon makes it, /4027 removes it.
constexpr const char *DOWNLOAD_MARKER = "/tmp/pbdownload";

// ---- operation log (main type 4, parameter 900) -------------------------------------------------------

constexpr int LOG_PARAM_PLAYBACK = 900;
constexpr int64_t LOG_SUB_PLAYBACK_ACTION = 205;   // /4014
constexpr int64_t LOG_SUB_LIVE_VIEW = 208;         // live view start, /4024
constexpr int64_t LOG_SUB_PLAYBACK = 209;          // playback start, clip download
constexpr int64_t LOG_SUB_IMAGE_ADJUST = 217;
constexpr int64_t LOG_SUB_PAGE_ACTION = 218;       // /4017
constexpr int LOG_DETAIL_IMAGE_ADJUST = 107;
