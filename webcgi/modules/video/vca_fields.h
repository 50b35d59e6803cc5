// The JSON keys of the smart-analytics records (vca_records.h), as kit field lists: one list serves
// a request row's members (video.cpp), the set that stores them and the get that answers them
// (vca.cpp), so every key is written once.
#pragma once
#include <array>
#include <span>

#include "kit.h"
#include "vca_records.h"

// ---- detection rules -----------------------------------------------------------------------------
// Each list is what a set request stores; the answer of its get is the list's first keys, in the
// same order (everything but the region kind, scene and copyChn, which only the sets carry).
inline constexpr RecordField k_region_fields[] = {
    FIELD_TEXT("region", VcaDetectionRecord, region),       FIELD_I32("enable", VcaDetectionRecord, enable),           FIELD_I32("sensitivity", VcaDetectionRecord, sensitivity),
    FIELD_I32("objtype", VcaDetectionRecord, objtype),      FIELD_TEXT("polygonX", VcaDetectionRecord, polygon_x),     FIELD_TEXT("polygonY", VcaDetectionRecord, polygon_y),
    FIELD_I32("regionType", VcaDetectionRecord, region_type), FIELD_I32("regionScene", VcaDetectionRecord, region_scene), FIELD_TEXT("copyChn", VcaDetectionRecord, copy_chn),
};
inline constexpr RecordField k_advanced_motion_fields[] = {
    FIELD_TEXT("region", VcaDetectionRecord, region),       FIELD_I32("enable", VcaDetectionRecord, enable),           FIELD_I32("sensitivity", VcaDetectionRecord, sensitivity),
    FIELD_I32("ignore_time", VcaDetectionRecord, ignore_time), FIELD_I32("objtype", VcaDetectionRecord, objtype),      FIELD_TEXT("polygonX", VcaDetectionRecord, polygon_x),
    FIELD_TEXT("polygonY", VcaDetectionRecord, polygon_y),  FIELD_I32("regionType", VcaDetectionRecord, region_type),  FIELD_I32("regionScene", VcaDetectionRecord, region_scene),
    FIELD_TEXT("copyChn", VcaDetectionRecord, copy_chn),
};
inline constexpr RecordField k_tamper_fields[] = {
    FIELD_I32("enable", VcaDetectionRecord, enable), FIELD_I32("sensitivity", VcaDetectionRecord, sensitivity), FIELD_TEXT("copyChn", VcaDetectionRecord, copy_chn)};
inline constexpr RecordField k_loitering_fields[] = {
    FIELD_TEXT("region", VcaDetectionRecord, region),       FIELD_I32("enable", VcaDetectionRecord, enable),           FIELD_I32("time", VcaDetectionRecord, time),
    FIELD_I32("size", VcaDetectionRecord, size),            FIELD_I32("objtype", VcaDetectionRecord, objtype),         FIELD_TEXT("polygonX", VcaDetectionRecord, polygon_x),
    FIELD_TEXT("polygonY", VcaDetectionRecord, polygon_y),  FIELD_I32("regionType", VcaDetectionRecord, region_type),  FIELD_I32("regionScene", VcaDetectionRecord, region_scene),
    FIELD_TEXT("copyChn", VcaDetectionRecord, copy_chn),
};
inline constexpr RecordField k_human_fields[] = {
    FIELD_I32("enable", VcaDetectionRecord, enable), FIELD_I32("tracks", VcaDetectionRecord, tracks), FIELD_TEXT("copyChn", VcaDetectionRecord, copy_chn)};
inline constexpr RecordField k_object_left_fields[] = {
    FIELD_TEXT("region", ObjectLeftRecord, region),       FIELD_I32("left_enable", ObjectLeftRecord, left_enable), FIELD_I32("remove_enable", ObjectLeftRecord, remove_enable),
    FIELD_I32("min_time", ObjectLeftRecord, min_time),    FIELD_I32("sensitivity", ObjectLeftRecord, sensitivity), FIELD_TEXT("polygonX", ObjectLeftRecord, polygon_x),
    FIELD_TEXT("polygonY", ObjectLeftRecord, polygon_y),  FIELD_I32("regionType", ObjectLeftRecord, region_type),  FIELD_I32("regionScene", ObjectLeftRecord, region_scene),
    FIELD_TEXT("copyChn", ObjectLeftRecord, copy_chn),
};
// The keys of one region entry of "regionInfo" and of one polygon of its "region" array.
inline constexpr RecordField k_vca_region_entry_fields[] = {
    FIELD_I32("enable", VcaRegion, enable), FIELD_I32("objType", VcaRegion, obj_type), FIELD_I32("time", VcaRegion, time)};
inline constexpr RecordField k_object_left_region_entry_fields[] = {
    FIELD_I32("leftEnable", ObjectLeftRegion, left_enable), FIELD_I32("removeEnable", ObjectLeftRegion, remove_enable)};
inline constexpr RecordField k_vca_polygon_fields[] = {
    FIELD_TEXT("polygonX", VcaPolygon, polygon_x), FIELD_TEXT("polygonY", VcaPolygon, polygon_y)};

// ---- line crossing, people counting, VCA settings --------------------------------------------------
inline constexpr RecordField k_line_crossing_fields[] = {
    FIELD_I32("enable", LineCrossingRecord, enable), FIELD_I32("width", LineCrossingRecord, width),
    FIELD_I32("height", LineCrossingRecord, height), FIELD_I32("objtype", LineCrossingRecord, objtype),
    FIELD_TEXT("copyChn", LineCrossingRecord, copy_chn)};
inline constexpr RecordField k_camera_line_crossing_fields[] = {
    FIELD_I32("width", CameraLineCrossingRecord, width), FIELD_I32("height", CameraLineCrossingRecord, height),
    FIELD_I32("sensitivity", CameraLineCrossingRecord, sensitivity), FIELD_I32("lineType", CameraLineCrossingRecord, line_type),
    FIELD_I32("lineScene", CameraLineCrossingRecord, line_scene), FIELD_TEXT("copyChn", CameraLineCrossingRecord, copy_chn)};
inline constexpr RecordField k_camera_line_fields[] = {
    FIELD_I32("enable", CameraLine, enable), FIELD_I32("objtype", CameraLine, objtype), FIELD_I32("direction", CameraLine, direction)};

inline constexpr RecordField k_people_counting_fields[] = {
    FIELD_I32("width", PeopleCountRecord, width),           FIELD_I32("height", PeopleCountRecord, height),       FIELD_I32("osdEnable", PeopleCountRecord, osd_enable),
    FIELD_I32("osdFontSize", PeopleCountRecord, osd_font_size), FIELD_I32("osdTextPos", PeopleCountRecord, osd_text_pos), FIELD_U8("osdType", PeopleCountRecord, osd_type),
    FIELD_I32("sensitivity", PeopleCountRecord, sensitivity), FIELD_I32("lineNum", PeopleCountRecord, line_num),
};
// Each answered and taken as an array with one element per line.
inline constexpr RecordField k_people_counting_line_fields[] = {
    FIELD_U8("lineEnable", PeopleCountLine, line_enable),
    FIELD_U8("autoResetEnable", PeopleCountLine, auto_reset_enable),
    FIELD_U8("direction", PeopleCountLine, direction),
    FIELD_U8("showCntEnable", PeopleCountLine, show_cnt_enable),
    FIELD_I32("startX", PeopleCountLine, start_x),
    FIELD_I32("startY", PeopleCountLine, start_y),
    FIELD_I32("stopX", PeopleCountLine, stop_x),
    FIELD_I32("stopY", PeopleCountLine, stop_y),
    FIELD_I32("autoResetWeekday", PeopleCountLine, auto_reset_weekday),
    FIELD_I32("autoResetHour", PeopleCountLine, auto_reset_hour),
    FIELD_I32("autoResetMin", PeopleCountLine, auto_reset_min),
    FIELD_I32("autoResetSec", PeopleCountLine, auto_reset_sec),
};

// The scalar keys of both VCA settings forms, in answer order.
inline constexpr RecordField k_vca_settings_fields[] = {
    FIELD_I32("fps", VcaSettingsRecord, fps),       FIELD_I32("mode", VcaSettingsRecord, mode),
    FIELD_I32("installation", VcaSettingsRecord, installation), FIELD_I32("analysis", VcaSettingsRecord, analysis),
    FIELD_I32("width", VcaSettingsRecord, width),   FIELD_I32("height", VcaSettingsRecord, height),
    FIELD_I32("vcaType", VcaSettingsRecord, vca_type),
};
// The second form lays the same scalars at the same offsets.
static_assert(offsetof(CameraVcaSettingsRecord, fps) == offsetof(VcaSettingsRecord, fps) &&
              offsetof(CameraVcaSettingsRecord, vca_type) == offsetof(VcaSettingsRecord, vca_type) &&
              offsetof(CameraVcaSettingsRecord, height) == offsetof(VcaSettingsRecord, height));
// The object box: x, y, width, height of the smallest object, then of the largest (even places
// are horizontal, odd ones vertical).
inline constexpr RecordField k_vca_box_fields[] = {
    FIELD_I32("minStartX", VcaBox, min_start_x), FIELD_I32("minStartY", VcaBox, min_start_y),
    FIELD_I32("minWidth", VcaBox, min_width),    FIELD_I32("minHeight", VcaBox, min_height),
    FIELD_I32("maxStartX", VcaBox, max_start_x), FIELD_I32("maxStartY", VcaBox, max_start_y),
    FIELD_I32("maxWidth", VcaBox, max_width),    FIELD_I32("maxHeight", VcaBox, max_height),
};
// The same keys in the second form, where each is an array of eight boxes.
inline constexpr RecordField k_camera_vca_box_fields[] = {
    FIELD_I32("minStartX", CameraVcaSettingsRecord, min_start_x), FIELD_I32("minStartY", CameraVcaSettingsRecord, min_start_y),
    FIELD_I32("minWidth", CameraVcaSettingsRecord, min_width),    FIELD_I32("minHeight", CameraVcaSettingsRecord, min_height),
    FIELD_I32("maxStartX", CameraVcaSettingsRecord, max_start_x), FIELD_I32("maxStartY", CameraVcaSettingsRecord, max_start_y),
    FIELD_I32("maxWidth", CameraVcaSettingsRecord, max_width),    FIELD_I32("maxHeight", CameraVcaSettingsRecord, max_height),
};

// ---- fisheye and zoom --------------------------------------------------------------------------------
inline constexpr RecordField k_fisheye_mode_fields[] = {
    FIELD_I32("chnid", FisheyeMode, chnid),             FIELD_I32("result", FisheyeMode, result),
    FIELD_I32("fishmount", FisheyeMode, fishmount),     FIELD_I32("fishdisplay", FisheyeMode, fishdisplay),
    FIELD_I32("fishcorrect", FisheyeMode, fishcorrect)};
inline constexpr RecordField k_fisheye_camera_fields[] = {
    FIELD_TEXT("ddns", FisheyeCamera, ddns),         FIELD_TEXT("ipaddr", FisheyeCamera, ipaddr),
    FIELD_TEXT("username", FisheyeCamera, username), FIELD_TEXT("password", FisheyeCamera, password),
    FIELD_I32("port", FisheyeCamera, port)};
inline constexpr RecordField k_fisheye_camera_set_fields[] = {
    FIELD_I32("transfer", FisheyeCameraSet, transfer), FIELD_I32("install", FisheyeCameraSet, install),
    FIELD_I32("display", FisheyeCameraSet, display)};
inline constexpr RecordField k_fisheye_check_fields[] = {
    FIELD_I32("support", FisheyeCameraCheck, support), FIELD_I32("transfer", FisheyeCameraCheck, transfer),
    FIELD_I32("install", FisheyeCameraCheck, install), FIELD_I32("display", FisheyeCameraCheck, display),
    FIELD_I32("streamCnt", FisheyeCameraCheck, stream_cnt)};
inline constexpr RecordField k_zoom_state_fields[] = {
    FIELD_I32("chnid", CameraZoomState, chnid), FIELD_I32("state", CameraZoomState, state),
    FIELD_I32("zoomNumber", CameraZoomState, zoom_number)};

// Array members named like the fields of a list (the per-line keys of people counting).
template <size_t N> constexpr std::array<MemberSpec, N> array_members(const RecordField (&fields)[N])
{
    std::array<MemberSpec, N> members{};
    for (size_t i = 0; i < N; ++i)
        members[i] = {fields[i].key, MemberType::Array};
    return members;
}
