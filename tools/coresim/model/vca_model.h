// The recorder model's part of the smart analytics (model.h): what each channel's camera holds.
#pragma once
#include "video/vca_records.h"

// Smart analytics (VCA) and smart-event actions: the rules a channel's camera holds, as the sets
// stored them (each record under the request that writes it).
struct VcaRules {
    VcaDetectionRecord region_entrance{}, region_exit{}, advanced_motion{}, tamper{}, loitering{}, human{};
    ObjectLeftRecord object_left{};
    LineCrossingRecord line_crossing{};
    PeopleCountRecord people_counting{};
    VcaSettingsRecord settings{};
    CameraLineCrossingRecord camera_line_crossing{};
    CameraVcaSettingsRecord camera_settings{};
    FisheyeMode fisheye{};
};
