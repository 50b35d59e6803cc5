// The field lists of the ANPR settings record in the orders the pages use (the keys are declared
// with the records in anpr_records.h), for the handlers (anpr.cpp) and for the request row of the
// settings request (video.cpp).
#pragma once
#include <span>

#include "anpr_records.h"
#include "kit.h"

// The members a settings request carries besides chnid, in answer order: the scalars from
// "enable" to "confidence", the night mode, then "cur_area".
inline constexpr auto k_anpr_settings_fields = fields_in_order<AnprSettings>(
    {"enable", "resolution_width", "resolution_height", "area_x", "area_y", "area_width", "area_height",
     "day_night_mode_enable", "scene", "direction_enable", "region_enable", "roiid_enable", "process_mode",
     "repeat_check_time_value", "repeat_check_time_unit", "post_enable", "post_type", "post_tcp_port",
     "post_http_user", "post_http_password", "post_http_url", "confidence", "night_mode_enable",
     "night_mode_level", "night_mode_starthour", "night_mode_startminute", "night_mode_stophour",
     "night_mode_stopminute", "night_mode_effective_mode", "cur_area"});
inline constexpr std::span<const RecordField> k_anpr_scalar_fields =
    std::span(k_anpr_settings_fields).first(k_anpr_settings_fields.size() - 1);
inline constexpr std::span<const RecordField> k_anpr_cur_area_field = std::span(k_anpr_settings_fields).last(1);
inline constexpr RecordField k_anpr_chnid_field = record_field<AnprSettings>("chnid");
inline constexpr RecordField k_anpr_night_state_field = record_field<AnprSettings>("in_night_mode");

// A box of "roi" and of "preset"; the answers spell the last key of a preset box "endy".
inline constexpr auto k_anpr_area_fields = record_fields<AnprArea>();
inline constexpr auto k_anpr_preset_answer_fields = rename_field(record_fields<AnprArea>(), "endY", "endy");

