// The field lists of the smart-analytics records in the orders and parts the pages use (the keys
// are declared once, with the records, in vca_records.h): one list serves a request row's members
// (video.cpp), the set that stores them and the get that answers them (vca.cpp).
#pragma once
#include <array>
#include <span>

#include "kit.h"
#include "vca_records.h"

// ---- detection rules -----------------------------------------------------------------------------
// Each list is what a set request stores; the answer of its get is the list's first keys, in the
// same order (everything but the region kind, scene and copyChn, which only the sets carry).
inline constexpr auto k_region_fields = fields_in_order<VcaDetectionRecord>(
    {"region", "enable", "sensitivity", "objtype", "polygonX", "polygonY", "regionType", "regionScene",
     "copyChn"});
inline constexpr auto k_advanced_motion_fields = fields_in_order<VcaDetectionRecord>(
    {"region", "enable", "sensitivity", "ignore_time", "objtype", "polygonX", "polygonY", "regionType",
     "regionScene", "copyChn"});
inline constexpr auto k_tamper_fields = fields_in_order<VcaDetectionRecord>({"enable", "sensitivity", "copyChn"});
inline constexpr auto k_loitering_fields = fields_in_order<VcaDetectionRecord>(
    {"region", "enable", "time", "size", "objtype", "polygonX", "polygonY", "regionType", "regionScene",
     "copyChn"});
inline constexpr auto k_human_fields = fields_in_order<VcaDetectionRecord>({"enable", "tracks", "copyChn"});
inline constexpr auto k_object_left_fields = fields_in_order<ObjectLeftRecord>(
    {"region", "left_enable", "remove_enable", "min_time", "sensitivity", "polygonX", "polygonY",
     "regionType", "regionScene", "copyChn"});
// The keys of one region entry of "regionInfo" (one polygon of its "region" array: VcaPolygon's).
inline constexpr auto k_vca_region_entry_fields = fields_in_order<VcaRegion>({"enable", "objType", "time"});

// ---- line crossing, people counting, VCA settings --------------------------------------------------
inline constexpr auto k_line_crossing_fields = record_fields<LineCrossingRecord>();
inline constexpr auto k_camera_line_crossing_fields = fields_in_order<CameraLineCrossingRecord>(
    {"width", "height", "sensitivity", "lineType", "lineScene", "copyChn"});
inline constexpr auto k_camera_line_fields = fields_in_order<CameraLine>({"enable", "objtype", "direction"});

inline constexpr auto k_people_counting_fields = fields_in_order<PeopleCountRecord>(
    {"width", "height", "osdEnable", "osdFontSize", "osdTextPos", "osdType", "sensitivity", "lineNum"});
// Each answered and taken as an array with one element per line.
inline constexpr auto k_people_counting_line_fields = record_fields<PeopleCountLine>();

// The scalar keys of both VCA settings forms, in answer order.
inline constexpr auto k_vca_settings_fields = fields_in_order<VcaSettingsRecord>(
    {"fps", "mode", "installation", "analysis", "width", "height", "vcaType"});
// The second form lays the same scalars at the same offsets.
static_assert(offsetof(CameraVcaSettingsRecord, fps) == offsetof(VcaSettingsRecord, fps) &&
              offsetof(CameraVcaSettingsRecord, vca_type) == offsetof(VcaSettingsRecord, vca_type) &&
              offsetof(CameraVcaSettingsRecord, height) == offsetof(VcaSettingsRecord, height));
// The object box: x, y, width, height of the smallest object, then of the largest (even places
// are horizontal, odd ones vertical).
inline constexpr auto k_vca_box_fields = record_fields<VcaBox>();
// The same keys in the second form, where each is an array of eight boxes: a field names the
// array's first element, and the handlers step one element per box.
inline constexpr RecordField k_camera_vca_box_fields[] = {
    FIELD_I32("minStartX", CameraVcaSettingsRecord, min_start_x), FIELD_I32("minStartY", CameraVcaSettingsRecord, min_start_y),
    FIELD_I32("minWidth", CameraVcaSettingsRecord, min_width),    FIELD_I32("minHeight", CameraVcaSettingsRecord, min_height),
    FIELD_I32("maxStartX", CameraVcaSettingsRecord, max_start_x), FIELD_I32("maxStartY", CameraVcaSettingsRecord, max_start_y),
    FIELD_I32("maxWidth", CameraVcaSettingsRecord, max_width),    FIELD_I32("maxHeight", CameraVcaSettingsRecord, max_height),
};

// ---- fisheye and zoom --------------------------------------------------------------------------------
inline constexpr auto k_fisheye_mode_fields = fields_in_order<FisheyeMode>(
    {"chnid", "result", "fishmount", "fishdisplay", "fishcorrect"});

// Array members named like the fields of a list (the per-line keys of people counting).
template <size_t N> constexpr std::array<MemberSpec, N> array_members(const std::array<RecordField, N> &fields)
{
    std::array<MemberSpec, N> members{};
    for (size_t i = 0; i < N; ++i)
        members[i] = {fields[i].key, MemberType::Array};
    return members;
}
