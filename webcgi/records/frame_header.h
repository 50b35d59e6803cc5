// The frame header of a clip download: the 88 bytes in front of every recorded frame that the
// core daemon sends with each download piece (response 6173). The daemon (coresim here) and the
// download (the playback module, which tells the AVI writer of platform/lib/vk_avi.h what it needs
// of each frame) both read it from this one declaration.
//
// Fixed by the download: the frame size at 40 and the data pointer at 72, which the receiver sets
// to where the frame's bytes lie in its own memory (8 bytes whatever the pointer width, the
// address in the low bytes). The rest is this system's own choice:
//   magic       FRAME_HEADER_MAGIC ("VKFR"): a header the download can trust
//   media       FRAME_MEDIA_VIDEO or FRAME_MEDIA_AUDIO (audio frames are not written to the AVI)
//   codec       the video codec's FourCC as the AVI stream names it: "H264" or "MJPG"
//   width, height, frame_rate   the picture size and frames per second of the stream
//   key_frame   1 for a frame that decodes by itself (H.264 IDR, every MJPEG frame)
//   channel     the recorder channel 0-63
//   timestamp   microseconds since the clip's first frame
//   sequence    the frame's number within the clip, from 0
#pragma once
#include <cstddef>
#include <cstdint>

#include "record_decl.h"

constexpr uint32_t FRAME_HEADER_MAGIC = 0x524B4656; // "VKFR" in the stream's byte order
constexpr int32_t FRAME_MEDIA_VIDEO = 0;
constexpr int32_t FRAME_MEDIA_AUDIO = 1;

NVR_RECORD(FrameHeader, 88,
    (uint32_t,   magic,       0),
    (int32_t,    media,       4),
    (char[4],    codec,       8),
    (int32_t,    width,      12),
    (int32_t,    height,     16),
    (int32_t,    frame_rate, 20),
    (int32_t,    key_frame,  24),
    (int32_t,    channel,    28),
    (int64_t,    timestamp,  32),
    (int32_t,    size,       40),   // bytes of the frame
    (int32_t,    sequence,   44),
    (int32_t[6], reserved0,  48),
    (uint64_t,   data,       72),   // the frame's bytes in the receiver's memory
    (int32_t[2], reserved1,  80));
