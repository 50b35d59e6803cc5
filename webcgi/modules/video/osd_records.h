// Records of the OSD family: the OSD record and the privacy-mask record of the config database
// (one per channel), the camera's own OSD and privacy-mask records that the core daemon relays,
// and the small payloads of the OSD and privacy-mask requests. Like every record header, this one
// includes only the records layer and the platform: coresim and the sandbox seed build the same
// records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "event_records.h"
#include "record_decl.h"

// ---- config database --------------------------------------------------------------------------------

constexpr int OSD_NAME_SIZE = 64;    // names stored by /6001: at most 63 characters
constexpr int CHANNEL_NAME_SIZE = 32; // names stored by /6002: at most 31 characters

// A set request (/6001) carries every keyed field; /6002 the channel and its name.
NVR_RECORD(OsdRecord, 128,
    (int32_t,             cam_id,        0, "camId",      required_range(0, EVENT_CHANNELS - 1)),
    (char[OSD_NAME_SIZE], cam_name,      4, "camName",    required),
    (int32_t,             show_name,    68, "showName",   required_range(0, 1)),
    (int32_t,             show_date,    72, "showDate",   required_range(0, 1)),
    (int32_t,             show_week,    76, "showWeek",   required_range(0, 1)),
    (int32_t,             date_format,  80, "dateFormat", required_range(0, 3)),
    (int32_t,             time_format,  84, "timeFormat", required_range(0, 1)),
    (double,              date_pos_x,   88, "datePosX",   required_range(0, INT32_MAX)),
    (double,              date_pos_y,   96, "datePosY",   required_range(0, INT32_MAX)),
    (double,              name_pos_x,  104, "namePosX",   required_range(0, INT32_MAX)),
    (double,              name_pos_y,  112, "namePosY",   required_range(0, INT32_MAX)),
    (int32_t,             alpha,       120, "alpha",      required_range(0, INT32_MAX)),
    (char[4],             pad,         124));

constexpr int PRIVACY_MASK_AREAS = 24;

NVR_RECORD(PrivacyMaskArea, 52,
    (int32_t,  area_id,      0, "area_id"),
    (int32_t,  enable,       4, "enable"),
    (int32_t,  start_x,      8, "start_x"),
    (int32_t,  start_y,     12, "start_y"),
    (int32_t,  area_width,  16, "area_width"),
    (int32_t,  area_height, 20, "area_height"),
    (int32_t,  width,       24, "width"),
    (int32_t,  height,      28, "height"),
    (int32_t,  fill_color,  32, "fill_color"),
    (char[16], reserved,    36));

NVR_RECORD(PrivacyMaskRecord, 1252,
    (int32_t,                             id,    0), // channel
    (PrivacyMaskArea[PRIVACY_MASK_AREAS], areas, 4));

// ---- core daemon: the camera's privacy masks ----------------------------------------------------------

constexpr int CAMERA_MASK_AREAS = 28; // mask areas and mosaic areas together

NVR_RECORD(CameraMaskArea, 96,
    (int32_t,  area_id,      0, "area_id"),
    (int32_t,  enable,       4, "enable"),
    (int32_t,  start_x,      8, "start_x"),
    (int32_t,  start_y,     12, "start_y"),
    (int32_t,  area_width,  16, "area_width"),
    (int32_t,  area_height, 20, "area_height"),
    (int32_t,  fill_color,  24, "fill_color"),
    (int32_t,  ratio,       28, "ratio"),
    (char[64], name,        32, "name"));

// Answer of 2502 (one per channel), and the masks inside the 2509 payload.
NVR_RECORD(CameraPrivacyMask, 2832,
    (int32_t,                           channel,               0, "id"),
    (int32_t,                           enable,                4, "enable"),
    (int32_t,                           num,                   8, "num"), // mask areas
    (int32_t,                           cgi_sdk_flag,         12, "cgiSdkFlag"),
    (char[32],                          sdk_version,          16, "sdkversion"),
    (int32_t,                           max_ptz_zoom_ratio,   48, "maxPtzZoomRatio"),
    (int32_t,                           area_enable,          52, "areaEnable"),
    (char[64],                          color_list,           56, "colorList"),
    (CameraMaskArea[CAMERA_MASK_AREAS], areas,               120), // the first num + mosaic_num are valid
    (int32_t,                           mosaic_support,     2808, "mosaicSupport"),
    (int32_t,                           mosaic_num,         2812, "mosaicNum"), // mosaic areas, after the mask areas
    (int64_t,                           delete_mask,        2816), // 2509 only
    (int32_t,                           color_support,      2824, "colorSupport"),
    (char[4],                           unused,             2828));

// Payload of 2509: the channels that get the masks ('1' at character i, no terminating zero),
// then the masks with channel 0.
NVR_RECORD(PrivacyMaskSetPayload, 2904,
    (char[EVENT_CHANNELS], channels,  0),
    (char[8],              zero,     64),
    (CameraPrivacyMask,    masks,    72));
static_assert(offsetof(PrivacyMaskSetPayload, masks) + offsetof(CameraPrivacyMask, areas) == 192);
static_assert(offsetof(PrivacyMaskSetPayload, masks) + offsetof(CameraPrivacyMask, delete_mask) == 2888);

// ---- core daemon: the camera's OSD ----------------------------------------------------------------------

constexpr int CAMERA_OSD_TEXT_SIZE = 256;

// Payload of 3210 and answer of 3211; the "_sub" fields are the sub stream's OSD.
// A set request (/6996) must carry the main stream's fields; the sub stream's are optional.
NVR_RECORD(CameraOsdRecord, 848,
    // negative in an answer: the camera gave no OSD
    (int32_t,                    ch,                0, "ch",          required_range(0, EVENT_CHANNELS - 1)),
    (int32_t,                    enable_text,       4, "enable_text", required),
    (char[CAMERA_OSD_TEXT_SIZE], text_name,         8, "text_name",   required),
    (int32_t,                    textpos,         264, "textpos",     required),
    (int32_t,                    enable_date,     268, "enable_date", required),
    (int32_t,                    datepos,         272, "datepos",     required),
    (int32_t,                    dateformat,      276, "dateformat",  required),
    (int32_t,                    font_size,       280, "fontSize",    required),
    (int32_t,                    enable_text_sub, 284, "enable_text_sub"),
    (char[CAMERA_OSD_TEXT_SIZE], text_name_sub,   288, "text_name_sub"),
    (int32_t,                    textpos_sub,     544, "textpos_sub"),
    (int32_t,                    enable_date_sub, 548, "enable_date_sub"),
    (int32_t,                    datepos_sub,     552, "datepos_sub"),
    (int32_t,                    dateformat_sub,  556, "dateformat_sub"),
    (int32_t,                    font_size_sub,   560, "fontSizeSub"),
    (char[284],                  zero,            564));

// ---- small payloads --------------------------------------------------------------------------------------

// 1007: the stored OSD of a channel changed.
NVR_RECORD(OsdChangedPayload, 12,
    (int32_t, channel, 0),
    (int32_t, one,     4), // always 1
    (int32_t, zero,    8)); // always 0

// 2508 (delete a camera mask area) and 3353 (select a mask for editing): a channel and an area.
NVR_RECORD(CameraMaskAreaPayload, 8,
    (int32_t, channel, 0),
    (int32_t, area_id, 4));

constexpr int REQ_OSD_CHANGED = 1007;             // OsdChangedPayload, no answer
constexpr int REQ_CAMERA_MASKS_GET = 2502;        // int32 channel, answered by 7502
constexpr int RSP_CAMERA_MASKS_GET = 7502;        // CameraPrivacyMask records
constexpr int REQ_CAMERA_MODEL_TYPE = 2503;       // int32 channel, answered by 7503
constexpr int RSP_CAMERA_MODEL_TYPE = 7503;       // int32
constexpr int REQ_CAMERA_MASK_DELETE = 2508;      // CameraMaskAreaPayload, no answer
constexpr int REQ_CAMERA_MASKS_SET = 2509;        // PrivacyMaskSetPayload, no answer
constexpr int REQ_CAMERA_OSD_SET = 3210;          // CameraOsdRecord, answered by 8210
constexpr int RSP_CAMERA_OSD_SET = 8210;          // int32: 0 stored, -1 not supported, else failed
constexpr int REQ_CAMERA_OSD_GET = 3211;          // int32 channel, answered by 8211
constexpr int RSP_CAMERA_OSD_GET = 8211;          // CameraOsdRecord
constexpr int REQ_CAMERA_MASK_SELECT = 3353;      // CameraMaskAreaPayload, answered by 8353
constexpr int RSP_CAMERA_MASK_SELECT = 8353;      // int32

constexpr int CAMERA_OSD_NOT_SUPPORTED = -1;

// ---- config-database kinds and stores -----------------------------------------------------------------

inline constexpr VkdbKind k_kind_osd{"osd", sizeof(OsdRecord), offsetof(OsdRecord, cam_id)};
inline constexpr VkdbKind k_kind_privacy_mask{"privacy_mask", sizeof(PrivacyMaskRecord), offsetof(PrivacyMaskRecord, id)};

VKDB_RECORD_FUNCTIONS(osd, OsdRecord, k_kind_osd, EVENT_CHANNELS)
// Every stored privacy-mask record (at most one per channel) and their count.
inline int read_privacy_masks(const char *db, PrivacyMaskRecord *records, int *count)
{
    return vkdb_read_all(db, k_kind_privacy_mask, records, EVENT_CHANNELS, count);
}
inline int write_privacy_mask(const char *db, const PrivacyMaskRecord *record)
{
    return vkdb_write(db, k_kind_privacy_mask, record);
}
