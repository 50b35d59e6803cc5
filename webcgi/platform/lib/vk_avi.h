// The AVI writer of the recorder platform: turns recorded frames into an AVI container written
// straight to an output stream, which may be a pipe (the HTTP answer of a clip download): the
// writer never seeks and never reads back what it wrote.
//
// Each frame is two writes: its 88-byte frame header (records/frame_header.h), then its `size`
// bytes. The container is laid out once the first video frame tells the stream's codec, picture
// size and frame rate, so a clip without video frames writes nothing at all.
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
// One write: a frame header, or the bytes of the frame whose header came last. 0, or -1 for a
// header that is not one, bytes of another length than the header said, or a stream that failed
// (from then on every write fails).
int vk_avi_write_fp_ex(VkAvi *avi, const void *data, int size);
// Flushes the stream and releases the writer: 0, or -1 when the stream failed at any point.
int vk_avi_close_fp(VkAvi *avi);
