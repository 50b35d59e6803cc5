// The streaming AVI writer (see vk_avi.h).
#include "vk_avi.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

struct VkAvi {
    FILE *stream = nullptr;
    bool failed = false;
    bool started = false; // the container's header is written
};

namespace {

constexpr uint32_t AVIF_ISINTERLEAVED = 0x100;
constexpr uint32_t k_suggested_buffer = 1u << 20;

void put32(std::string &out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}
void put16(std::string &out, uint16_t value)
{
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8));
}
void fourcc(std::string &out, const char *tag) { out.append(tag, 4); }

// A chunk: its tag, its size and its body.
std::string chunk(const char *tag, const std::string &body)
{
    std::string out;
    fourcc(out, tag);
    put32(out, static_cast<uint32_t>(body.size()));
    return out + body;
}
std::string list(const char *type, const std::string &body)
{
    std::string with_type;
    fourcc(with_type, type);
    return chunk("LIST", with_type + body);
}

// The container up to the start of the "movi" list, for the stream the first video frame describes.
std::string container_header(const VkAviFrame &h)
{
    const uint32_t rate = h.frame_rate > 0 ? static_cast<uint32_t>(h.frame_rate) : 25;
    const uint32_t width = h.width > 0 ? static_cast<uint32_t>(h.width) : 0;
    const uint32_t height = h.height > 0 ? static_cast<uint32_t>(h.height) : 0;

    std::string avih;
    put32(avih, 1000000 / rate);         // microseconds per frame
    put32(avih, 0);                      // max bytes per second
    put32(avih, 0);                      // padding granularity
    put32(avih, AVIF_ISINTERLEAVED);     // no index
    put32(avih, 0);                      // total frames: not known while streaming
    put32(avih, 0);                      // initial frames
    put32(avih, 1);                      // streams
    put32(avih, k_suggested_buffer);
    put32(avih, width);
    put32(avih, height);
    for (int i = 0; i < 4; ++i)
        put32(avih, 0);

    std::string strh;
    fourcc(strh, "vids");
    strh.append(h.codec, 4);
    put32(strh, 0);                      // flags
    put16(strh, 0);                      // priority
    put16(strh, 0);                      // language
    put32(strh, 0);                      // initial frames
    put32(strh, 1);                      // scale
    put32(strh, rate);                   // rate: frames per second
    put32(strh, 0);                      // start
    put32(strh, 0);                      // length: not known while streaming
    put32(strh, k_suggested_buffer);
    put32(strh, UINT32_MAX);             // quality: default
    put32(strh, 0);                      // sample size: varies
    put16(strh, 0);
    put16(strh, 0);
    put16(strh, static_cast<uint16_t>(width));
    put16(strh, static_cast<uint16_t>(height));

    std::string strf;                    // BITMAPINFOHEADER
    put32(strf, 40);
    put32(strf, width);
    put32(strf, height);
    put16(strf, 1);                      // planes
    put16(strf, 24);                     // bits per pixel
    strf.append(h.codec, 4);             // compression
    put32(strf, width * height * 3);
    for (int i = 0; i < 4; ++i)
        put32(strf, 0);

    std::string out;
    fourcc(out, "RIFF");
    put32(out, 0);                       // size: to the end of the stream
    fourcc(out, "AVI ");
    out += list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    fourcc(out, "LIST");
    put32(out, 0);                       // size: to the end of the stream
    fourcc(out, "movi");
    return out;
}

bool write_all(VkAvi *avi, const void *data, size_t size)
{
    if (!avi->failed && size > 0 && std::fwrite(data, 1, size, avi->stream) != size)
        avi->failed = true;
    return !avi->failed;
}

} // namespace

VkAvi *vk_avi_open_fp(FILE *stream)
{
    if (stream == nullptr)
        return nullptr;
    VkAvi *avi = new (std::nothrow) VkAvi;
    if (avi != nullptr)
        avi->stream = stream;
    return avi;
}

int vk_avi_write_fp_ex(VkAvi *avi, const VkAviFrame *frame, const void *data, int size)
{
    if (avi == nullptr || frame == nullptr || (data == nullptr && size > 0) || size < 0 || avi->failed)
        return -1;
    if (!frame->video)
        return 0; // the container carries the video stream only
    if (!avi->started) {
        const std::string head = container_header(*frame);
        if (!write_all(avi, head.data(), head.size()))
            return -1;
        avi->started = true;
    }
    std::string tag;
    fourcc(tag, "00dc");
    put32(tag, static_cast<uint32_t>(size));
    const char pad = 0;
    const bool written = write_all(avi, tag.data(), tag.size()) && write_all(avi, data, static_cast<size_t>(size)) &&
                         ((size & 1) == 0 || write_all(avi, &pad, 1));
    return written ? 0 : -1;
}

int vk_avi_close_fp(VkAvi *avi)
{
    if (avi == nullptr)
        return -1;
    if (std::fflush(avi->stream) != 0)
        avi->failed = true;
    const int result = avi->failed ? -1 : 0;
    delete avi;
    return result;
}
