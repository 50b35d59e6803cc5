// The AVI writer of the recorder platform: turns recorded frames into an AVI container written
// straight to an output stream, which may be a pipe (the HTTP answer of a clip download): the
// writer never seeks and never reads back what it wrote.
//
// Each frame is one write: what the writer needs to know of it (VkAviFrame, plain values: the
// recorder's own frame header is the caller's to read) and its bytes. The container is laid out
// once the first video frame tells the stream's codec, picture size and frame rate, so a clip
// without video frames writes nothing at all.
//
// Container form (the streaming form a pipe allows): RIFF "AVI " with one video stream ("00dc"
// chunks, one per frame, in arrival order), the RIFF and "movi" list sizes 0 and the frame
// counts of "avih" and "strh" 0 (not known while writing: readers take the stream to its end and
// count the frames), and no "idx1" index (an index needs a seek back or the whole clip held).
// ffmpeg and VLC play it; the duration is the frame count over the frame rate.
#pragma once
#include <cstdio>

struct VkAvi;

// A writer on `stream` (left open at close); null for a null stream or short memory.
VkAvi *vk_avi_open_fp(FILE *stream);
// A frame as the writer takes it.
struct VkAviFrame {
    bool video;        // false: audio, which the container does not carry (skipped)
    char codec[4];     // the video codec's FourCC as the AVI stream names it: "H264", "MJPG"
    int width, height; // picture size
    int frame_rate;    // frames per second (25 when not above 0)
};

// One frame: its description and its `size` bytes. The first video frame lays out the container.
// 0, or -1 for no frame or a stream that failed (from then on every write fails).
int vk_avi_write_fp_ex(VkAvi *avi, const VkAviFrame *frame, const void *data, int size);
// Flushes the stream and releases the writer: 0, or -1 when the stream failed at any point.
int vk_avi_close_fp(VkAvi *avi);
