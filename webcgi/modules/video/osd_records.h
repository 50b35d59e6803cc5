// Records of the OSD family: the OSD record and the privacy-mask record of the config database
// (one per channel), the camera's own OSD and privacy-mask records that the core daemon relays,
// and the small payloads of the OSD and privacy-mask requests. Like every record header, this one
// includes only the records layer and the platform: coresim and the sandbox seed build the same
// records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "event_records.h"

#pragma pack(push, 1)

// ---- config database --------------------------------------------------------------------------------

constexpr int OSD_NAME_SIZE = 64;    // names stored by /6001: at most 63 characters
constexpr int CHANNEL_NAME_SIZE = 32; // names stored by /6002: at most 31 characters

struct OsdRecord {
    int32_t cam_id;
    char cam_name[OSD_NAME_SIZE];
    int32_t show_name;   // 0 or 1
    int32_t show_date;   // 0 or 1
    int32_t show_week;   // 0 or 1
    int32_t date_format; // 0 to 3
    int32_t time_format; // 0 or 1
    double date_pos_x;
    double date_pos_y;
    double name_pos_x;
    double name_pos_y;
    int32_t alpha;
    char pad[4];
};
static_assert(sizeof(OsdRecord) == 128);
static_assert(offsetof(OsdRecord, cam_name) == 4);
static_assert(offsetof(OsdRecord, show_name) == 68);
static_assert(offsetof(OsdRecord, show_date) == 72);
static_assert(offsetof(OsdRecord, show_week) == 76);
static_assert(offsetof(OsdRecord, date_format) == 80);
static_assert(offsetof(OsdRecord, time_format) == 84);
static_assert(offsetof(OsdRecord, date_pos_x) == 88);
static_assert(offsetof(OsdRecord, date_pos_y) == 96);
static_assert(offsetof(OsdRecord, name_pos_x) == 104);
static_assert(offsetof(OsdRecord, name_pos_y) == 112);
static_assert(offsetof(OsdRecord, alpha) == 120);

constexpr int PRIVACY_MASK_AREAS = 24;

struct PrivacyMaskArea {
    int32_t area_id;
    int32_t enable;
    int32_t start_x;
    int32_t start_y;
    int32_t area_width;
    int32_t area_height;
    int32_t width;
    int32_t height;
    int32_t fill_color;
    char reserved[16];
};
static_assert(sizeof(PrivacyMaskArea) == 52);
static_assert(offsetof(PrivacyMaskArea, enable) == 4);
static_assert(offsetof(PrivacyMaskArea, start_x) == 8);
static_assert(offsetof(PrivacyMaskArea, start_y) == 12);
static_assert(offsetof(PrivacyMaskArea, area_width) == 16);
static_assert(offsetof(PrivacyMaskArea, area_height) == 20);
static_assert(offsetof(PrivacyMaskArea, width) == 24);
static_assert(offsetof(PrivacyMaskArea, height) == 28);
static_assert(offsetof(PrivacyMaskArea, fill_color) == 32);
static_assert(offsetof(PrivacyMaskArea, reserved) == 36);

struct PrivacyMaskRecord {
    int32_t id; // channel
    PrivacyMaskArea areas[PRIVACY_MASK_AREAS];
};
static_assert(sizeof(PrivacyMaskRecord) == 1252);
static_assert(offsetof(PrivacyMaskRecord, areas) == 4);

// ---- core daemon: the camera's privacy masks ----------------------------------------------------------

constexpr int CAMERA_MASK_AREAS = 28; // mask areas and mosaic areas together

struct CameraMaskArea {
    int32_t area_id;
    int32_t enable;
    int32_t start_x;
    int32_t start_y;
    int32_t area_width;
    int32_t area_height;
    int32_t fill_color;
    int32_t ratio;
    char name[64];
};
static_assert(sizeof(CameraMaskArea) == 96);
static_assert(offsetof(CameraMaskArea, enable) == 4);
static_assert(offsetof(CameraMaskArea, start_x) == 8);
static_assert(offsetof(CameraMaskArea, start_y) == 12);
static_assert(offsetof(CameraMaskArea, area_width) == 16);
static_assert(offsetof(CameraMaskArea, area_height) == 20);
static_assert(offsetof(CameraMaskArea, fill_color) == 24);
static_assert(offsetof(CameraMaskArea, ratio) == 28);
static_assert(offsetof(CameraMaskArea, name) == 32);

// Answer of 2502 (one per channel), and the masks inside the 2509 payload.
struct CameraPrivacyMask {
    int32_t channel;
    int32_t enable;
    int32_t num;          // mask areas
    int32_t cgi_sdk_flag;
    char sdk_version[32];
    int32_t max_ptz_zoom_ratio;
    int32_t area_enable;
    char color_list[64];
    CameraMaskArea areas[CAMERA_MASK_AREAS]; // the first num + mosaic_num are valid
    int32_t mosaic_support;
    int32_t mosaic_num;   // mosaic areas, after the mask areas
    int64_t delete_mask;  // 2509 only
    int32_t color_support;
    char unused[4];
};
static_assert(sizeof(CameraPrivacyMask) == 2832);
static_assert(offsetof(CameraPrivacyMask, enable) == 4);
static_assert(offsetof(CameraPrivacyMask, num) == 8);
static_assert(offsetof(CameraPrivacyMask, cgi_sdk_flag) == 12);
static_assert(offsetof(CameraPrivacyMask, sdk_version) == 16);
static_assert(offsetof(CameraPrivacyMask, max_ptz_zoom_ratio) == 48);
static_assert(offsetof(CameraPrivacyMask, area_enable) == 52);
static_assert(offsetof(CameraPrivacyMask, color_list) == 56);
static_assert(offsetof(CameraPrivacyMask, areas) == 120);
static_assert(offsetof(CameraPrivacyMask, mosaic_support) == 2808);
static_assert(offsetof(CameraPrivacyMask, mosaic_num) == 2812);
static_assert(offsetof(CameraPrivacyMask, delete_mask) == 2816);
static_assert(offsetof(CameraPrivacyMask, color_support) == 2824);

// Payload of 2509: the channels that get the masks ('1' at character i, no terminating zero),
// then the masks with channel 0.
struct PrivacyMaskSetPayload {
    char channels[EVENT_CHANNELS];
    char zero[8];
    CameraPrivacyMask masks;
};
static_assert(sizeof(PrivacyMaskSetPayload) == 2904);
static_assert(offsetof(PrivacyMaskSetPayload, zero) == 64);
static_assert(offsetof(PrivacyMaskSetPayload, masks) == 72);
static_assert(offsetof(PrivacyMaskSetPayload, masks) + offsetof(CameraPrivacyMask, areas) == 192);
static_assert(offsetof(PrivacyMaskSetPayload, masks) + offsetof(CameraPrivacyMask, delete_mask) == 2888);

// ---- core daemon: the camera's OSD ----------------------------------------------------------------------

constexpr int CAMERA_OSD_TEXT_SIZE = 256;

// Payload of 3210 and answer of 3211; the "_sub" fields are the sub stream's OSD.
struct CameraOsdRecord {
    int32_t ch; // negative in an answer: the camera gave no OSD
    int32_t enable_text;
    char text_name[CAMERA_OSD_TEXT_SIZE];
    int32_t textpos;
    int32_t enable_date;
    int32_t datepos;
    int32_t dateformat;
    int32_t font_size;
    int32_t enable_text_sub;
    char text_name_sub[CAMERA_OSD_TEXT_SIZE];
    int32_t textpos_sub;
    int32_t enable_date_sub;
    int32_t datepos_sub;
    int32_t dateformat_sub;
    int32_t font_size_sub;
    char zero[284];
};
static_assert(sizeof(CameraOsdRecord) == 848);
static_assert(offsetof(CameraOsdRecord, enable_text) == 4);
static_assert(offsetof(CameraOsdRecord, text_name) == 8);
static_assert(offsetof(CameraOsdRecord, textpos) == 264);
static_assert(offsetof(CameraOsdRecord, enable_date) == 268);
static_assert(offsetof(CameraOsdRecord, datepos) == 272);
static_assert(offsetof(CameraOsdRecord, dateformat) == 276);
static_assert(offsetof(CameraOsdRecord, font_size) == 280);
static_assert(offsetof(CameraOsdRecord, enable_text_sub) == 284);
static_assert(offsetof(CameraOsdRecord, text_name_sub) == 288);
static_assert(offsetof(CameraOsdRecord, textpos_sub) == 544);
static_assert(offsetof(CameraOsdRecord, enable_date_sub) == 548);
static_assert(offsetof(CameraOsdRecord, datepos_sub) == 552);
static_assert(offsetof(CameraOsdRecord, dateformat_sub) == 556);
static_assert(offsetof(CameraOsdRecord, font_size_sub) == 560);
static_assert(offsetof(CameraOsdRecord, zero) == 564);

// ---- small payloads --------------------------------------------------------------------------------------

// 1007: the stored OSD of a channel changed.
struct OsdChangedPayload {
    int32_t channel;
    int32_t one;  // always 1
    int32_t zero; // always 0
};
static_assert(sizeof(OsdChangedPayload) == 12);
static_assert(offsetof(OsdChangedPayload, one) == 4);
static_assert(offsetof(OsdChangedPayload, zero) == 8);

// 2508 (delete a camera mask area) and 3353 (select a mask for editing): a channel and an area.
struct CameraMaskAreaPayload {
    int32_t channel;
    int32_t area_id;
};
static_assert(sizeof(CameraMaskAreaPayload) == 8);
static_assert(offsetof(CameraMaskAreaPayload, area_id) == 4);

#pragma pack(pop)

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
