// The camera parameter record: one setting of a camera's own web interface (a page, the HTTP
// handler behind it, a key and a value), which the core daemon relays to the camera. The camera
// pages read and write single parameters with it (requests 3225 and 3226), and the PTZ pages pass
// a camera's PTZ speed and fisheye presets through it; coresim keeps what it receives. The answer
// to 3226 (response 8226) is one int32 status, 0 for success.
#pragma once
#include <cstddef>
#include <cstdint>

#include "record_decl.h"

constexpr int REQ_CAMERA_PARAM_GET = 3225;
constexpr int REQ_CAMERA_PARAM_SET = 3226;

NVR_RECORD(CameraParamRecord, 392,
    (int32_t,   id,         0, "id"),          // channel 0-63
    (char[64],  pagename,   4, "pagename"),
    (char[64],  httpname,  68, "httpname"),
    (char[128], key,      132, "key"),
    (char[128], value,    260, "value"),       // set only
    (int32_t,   zero,     388));
