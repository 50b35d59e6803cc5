// Clip download (/4013) through the real webcgi: a whole clip from coresim's recording checked with
// ffprobe (streams, packets counted, duration from the last packet), a download the daemon aborts,
// a daemon that stops sending, and the guard's per-channel check.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <string>

#include "ffprobe.h"
#include "webcgi_run.h"

namespace {

const char *k_body = "{\"id\": 0, \"startTime\": \"2024-01-05T10:00:00Z\", \"endTime\": \"2024-01-05T10:00:03Z\"}";

// The AVI after the two header lines.
std::string avi_of(const std::string &out)
{
    const size_t end = out.find("\r\n\r\n");
    return end == std::string::npos ? "" : out.substr(end + 4);
}

// ffprobe's report on the AVI, which it reads from a file.
std::string ffprobe_avi(const std::string &avi, const std::vector<std::string> &options)
{
    char path[] = "/tmp/nvr-clip-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "";
    close(fd);
    std::ofstream(path, std::ios::binary) << avi;
    const std::string report = ffprobe(path, options);
    std::remove(path);
    return report;
}

CgiRequest download(Daemon daemon)
{
    CgiRequest request = CgiRequest::post_json("/4013", k_body);
    request.daemon = daemon;
    request.env = {{"TZ", "UTC"}};
    return request;
}

TEST(ClipDownload, WholeClipIsAPlayableAvi)
{
    if (!have_ffprobe())
        GTEST_SKIP() << "ffprobe is not installed";
    Sandbox box;
    const CgiResult r = run_webcgi(box, download(Daemon::Recorder));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.rfind("Content-Type:application/octet-stream\r\nContent-Disposition: attachment; filename= "
                          "1DDD2024_1_5_10_0_0_1704448800-2024_1_5_10_0_3_1704448803_0.avi\r\n\r\nRIFF", 0),
              0u)
        << r.out.substr(0, 200);
    const std::string avi = avi_of(r.out);
    EXPECT_EQ(ffprobe_avi(avi, {"-count_packets", "-show_entries", "stream=codec_name,nb_read_packets,r_frame_rate",
                            "-of", "compact"}),
              "stream|codec_name=mjpeg|r_frame_rate=10/1|nb_read_packets=30\n");
    EXPECT_EQ(ffprobe_avi(avi, {"-show_entries", "format=nb_streams", "-of", "compact"}), "format|nb_streams=1\n");
    const std::string packets = ffprobe_avi(avi, {"-show_entries", "packet=pts_time", "-of", "csv"});
    EXPECT_NE(packets.find("packet,2.900000\n"), std::string::npos) << packets.substr(packets.size() > 100 ? packets.size() - 100 : 0);
    EXPECT_FALSE(box.exists("/tmp/pbdownload"));
    EXPECT_EQ(r.out.find("CGI ERROR"), std::string::npos);
}

// A frame header of 4 bytes of frame, then the piece that carries them.
std::string piece(int index, int length, int frame_size, const std::string &data)
{
    std::string p(96, '\0');
    const uint32_t magic = 0x524B4656;
    std::memcpy(&p[0], &magic, 4);
    std::memcpy(&p[8], "MJPG", 4);
    const int32_t w = 64, h = 48, rate = 10;
    std::memcpy(&p[12], &w, 4);
    std::memcpy(&p[16], &h, 4);
    std::memcpy(&p[20], &rate, 4);
    std::memcpy(&p[40], &frame_size, 4);
    std::memcpy(&p[88], &index, 4);
    std::memcpy(&p[92], &length, 4);
    return p + data;
}

// A frame in three pieces is written once, whole; a piece longer than its frame is cut; lying
// lengths are refused; the last piece (-1) ends the download once the queue is written.
TEST(ClipDownload, PiecesReassembledToWholeFrames)
{
    Sandbox box;
    CgiRequest request = download(Daemon::Replay);
    request.replay = "1173 6173 " + to_hex(piece(0, 2, 6, "ab")) + "\n" +
                     "1173 6173 " + to_hex(piece(1, 2, 6, "cd")) + "\n" +
                     "1173 6173 " + to_hex(piece(2, 4, 6, "efgh")) + "\n" +
                     "1173 6173 " + to_hex(piece(0, 700000, 6, "zz")) + "\n" +
                     "1173 6173 " + to_hex(piece(0, -7, 6, "")) + "\n" +
                     "1173 6173 " + to_hex(piece(0, -1, 0, "")) + "\n";
    request.time_scale = 1000;
    const CgiResult r = run_webcgi(box, request);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string avi = avi_of(r.out);
    EXPECT_EQ(avi.substr(0, 4), "RIFF");
    EXPECT_NE(avi.find(std::string("00dc\x06\x00\x00\x00" "abcdef", 14)), std::string::npos);
    EXPECT_EQ(avi.find("gh"), std::string::npos);
    EXPECT_EQ(avi.find("zz"), std::string::npos);
    EXPECT_EQ(r.daemon_ids(), (std::vector<int>{3485, 1173}));
}

// An abort (-2) stops the writer at once: the download ends with what was written, no error.
TEST(ClipDownload, AbortEndsTheDownload)
{
    Sandbox box;
    CgiRequest request = download(Daemon::Replay);
    request.replay = "1173 6173 " + to_hex(piece(0, 4, 4, "wxyz")) + "\n1173 6173 " + to_hex(piece(0, -2, 0, "")) + "\n";
    request.time_scale = 1000;
    const CgiResult r = run_webcgi(box, request);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Content-Type:application/octet-stream\r\n", 0), 0u);
    EXPECT_EQ(r.out.find("CGI ERROR"), std::string::npos);
}

// A daemon that sends a frame and then nothing: the writer gives up after its 60 s without a
// frame (milliseconds here), and what came is a whole AVI.
TEST(ClipDownload, DaemonThatStopsSendingEndsTheDownload)
{
    Sandbox box;
    CgiRequest request = download(Daemon::Replay);
    request.replay = "1173 6173 " + to_hex(piece(0, 4, 4, "wxyz")) + "\n";
    request.time_scale = 1000;
    const CgiResult r = run_webcgi(box, request);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(avi_of(r.out).find("00dc\x04\x00\x00\x00wxyz", 0), std::string::npos);
    EXPECT_EQ(r.out.find("CGI ERROR"), std::string::npos);
}

// A client that goes away mid-download: standard output is closed after 64 KiB of 2 MiB of
// frames, and the daemon sends no end piece. SIGPIPE is ignored, so the next write fails instead
// of killing webcgi; the writer stops on it and webcgi ends by itself at once, with status 0. (A
// writer that went on would wait out its idle limit, a real minute here, and be killed.)
TEST(ClipDownload, ClientThatGoesAwayEndsTheDownload)
{
    Sandbox box;
    CgiRequest request = download(Daemon::Replay);
    const std::string frame = to_hex(piece(0, 256 * 1024, 256 * 1024, std::string(256 * 1024, 'x')));
    for (int i = 0; i < 8; ++i)
        request.replay += "1173 6173 " + frame + "\n";
    request.time_scale = 1;
    request.output_limit = 64 * 1024;
    request.timeout_ms = 30000;
    const auto started = std::chrono::steady_clock::now();
    const CgiResult r = run_webcgi(box, request);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(r.out.rfind("Content-Type:application/octet-stream\r\n", 0), 0u);
    EXPECT_GE(r.out.size(), 64u * 1024);
    EXPECT_EQ(r.daemon_ids(), (std::vector<int>{3485, 1173}));
}

// No daemon at all: the two header lines and nothing else.
TEST(ClipDownload, NoDaemonSendsTheHeadersOnly)
{
    Sandbox box;
    CgiRequest request = download(Daemon::None);
    request.time_scale = 100000;
    const CgiResult r = run_webcgi(box, request);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(avi_of(r.out), "");
    EXPECT_EQ(r.out.find("CGI ERROR"), std::string::npos);
}

} // namespace
