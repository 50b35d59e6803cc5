// The JSON members of the ANPR settings record (anpr_records.h), written once for the handlers
// (anpr.cpp) and for the request row of the settings request (video.cpp).
#pragma once
#include <span>

#include "anpr_records.h"
#include "kit.h"

// The members a settings request carries besides chnid, in answer order: the scalars from
// "enable" to "confidence", the night mode, then "cur_area".
inline constexpr RecordField k_anpr_settings_fields[] = {
    FIELD_I32("enable", AnprSettings, enable),
    FIELD_I32("resolution_width", AnprSettings, resolution_width),
    FIELD_I32("resolution_height", AnprSettings, resolution_height),
    FIELD_I32("area_x", AnprSettings, area_x),
    FIELD_I32("area_y", AnprSettings, area_y),
    FIELD_I32("area_width", AnprSettings, area_width),
    FIELD_I32("area_height", AnprSettings, area_height),
    FIELD_I32("day_night_mode_enable", AnprSettings, day_night_mode_enable),
    FIELD_I32("scene", AnprSettings, scene),
    FIELD_I32("direction_enable", AnprSettings, direction_enable),
    FIELD_I32("region_enable", AnprSettings, region_enable),
    FIELD_I32("roiid_enable", AnprSettings, roiid_enable),
    FIELD_I32("process_mode", AnprSettings, process_mode),
    FIELD_I32("repeat_check_time_value", AnprSettings, repeat_check_time_value),
    FIELD_I32("repeat_check_time_unit", AnprSettings, repeat_check_time_unit),
    FIELD_I32("post_enable", AnprSettings, post_enable),
    FIELD_I32("post_type", AnprSettings, post_type),
    FIELD_I32("post_tcp_port", AnprSettings, post_tcp_port),
    FIELD_TEXT("post_http_user", AnprSettings, post_http_user),
    FIELD_TEXT("post_http_password", AnprSettings, post_http_password),
    FIELD_TEXT("post_http_url", AnprSettings, post_http_url),
    FIELD_I32("confidence", AnprSettings, confidence),
    FIELD_I32("night_mode_enable", AnprSettings, night_mode_enable),
    FIELD_I32("night_mode_level", AnprSettings, night_mode_level),
    FIELD_I32("night_mode_starthour", AnprSettings, night_mode_starthour),
    FIELD_I32("night_mode_startminute", AnprSettings, night_mode_startminute),
    FIELD_I32("night_mode_stophour", AnprSettings, night_mode_stophour),
    FIELD_I32("night_mode_stopminute", AnprSettings, night_mode_stopminute),
    FIELD_I32("night_mode_effective_mode", AnprSettings, night_mode_effective_mode),
    FIELD_TEXT("cur_area", AnprSettings, cur_area),
};
inline constexpr std::span<const RecordField> k_anpr_scalar_fields{k_anpr_settings_fields, std::size(k_anpr_settings_fields) - 1};
inline constexpr std::span<const RecordField> k_anpr_cur_area_field = std::span(k_anpr_settings_fields).last(1);
inline constexpr RecordField k_anpr_chnid_field = FIELD_I32("chnid", AnprSettings, chnid);
inline constexpr RecordField k_anpr_night_state_field = FIELD_I32("in_night_mode", AnprSettings, in_night_mode);

// A box of "roi" and of "preset"; the answers spell the last key of a preset box "endy".
inline constexpr RecordField k_anpr_area_fields[] = {
    FIELD_TEXT("name", AnprArea, name),   FIELD_I32("startX", AnprArea, start_x), FIELD_I32("startY", AnprArea, start_y),
    FIELD_I32("endX", AnprArea, end_x),   FIELD_I32("endY", AnprArea, end_y),
};
inline constexpr RecordField k_anpr_preset_answer_fields[] = {
    FIELD_TEXT("name", AnprArea, name),   FIELD_I32("startX", AnprArea, start_x), FIELD_I32("startY", AnprArea, start_y),
    FIELD_I32("endX", AnprArea, end_x),   FIELD_I32("endy", AnprArea, end_y),
};

