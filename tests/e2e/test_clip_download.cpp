// A clip download end to end, as the page gets it: lighttpd with the demo's configuration
// (scripts/lighttpd-conf.sh) runs the real webcgi, coresim in recorder mode sends a minute of
// channel 0's recording, curl downloads it with a signed-in session's cookie, and ffprobe reads
// the AVI it saved: one MJPEG stream, 600 packets counted one by one (not the header's totals, which
// a streamed AVI leaves 0), at 10 frames per second, the last one at 59.9 s, so 60 s of video.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ffprobe.h"
#include "lighttpd_server.h"

namespace {

using namespace e2e;

// The packets' presentation times, one per line ("packet,0.000000").
std::vector<std::string> packet_times(const std::string &path)
{
    std::istringstream lines(ffprobe(path, {"-show_entries", "packet=pts_time", "-of", "csv"}));
    std::vector<std::string> times;
    for (std::string line; std::getline(lines, line);)
        times.push_back(line);
    return times;
}

TEST(ClipDownloadThroughLighttpd, AMinuteOfRecordingIsAPlayableAvi)
{
    const std::string curl = find_program("curl");
    if (!LighttpdServer::available() || curl.empty() || !have_ffprobe())
        GTEST_SKIP() << "lighttpd, curl or ffprobe is not installed";
    Sandbox box;
    ScratchDir scratch;
    const std::string dir = scratch.path;
    ASSERT_FALSE(dir.empty());
    mkdir((dir + "/www").c_str(), 0755);
    struct Coresim {
        pid_t pid;
        ~Coresim() { stop_coresim(pid); }
    } coresim{start_coresim(box, {})};
    const std::string session = add_session(box, admin_session());

    LighttpdServer server;
    const std::string webcgi = cgi_program(dir, "webcgi");
    const bool started = server.start(
        dir,
        [&](int port) {
            std::string config;
            run({NVR_SOURCE_DIR "/scripts/lighttpd-conf.sh", box.root, std::to_string(port), webcgi, dir + "/www"}, &config);
            return config;
        },
        box.path("/var/log/lighttpd-error.log"));
    ASSERT_TRUE(started) << server.error();

    bool ran = false;
    const Response r = curl_request(
        curl, dir,
        {"-b", "sessionId=" + session, "-H", "Content-Type: application/json", "--data-binary",
         R"({"id": 0, "startTime": "2024-01-05T10:00:00Z", "endTime": "2024-01-05T10:01:00Z", "streamType": 0})",
         server.url("/4013")},
        &ran);
    server.stop();
    ASSERT_TRUE(ran) << "curl failed";

    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.header("Content-Type"), "application/octet-stream");
    const std::string disposition = r.header("Content-Disposition");
    EXPECT_EQ(disposition.rfind("attachment; filename= 1DDD2024_1_5_10_0_0_", 0), 0u) << disposition;
    EXPECT_NE(disposition.find("-2024_1_5_10_1_0_"), std::string::npos) << disposition;
    EXPECT_EQ(disposition.substr(disposition.size() - 6), "_0.avi") << disposition;
    ASSERT_EQ(r.body.substr(0, 4), "RIFF");

    const std::string avi = dir + "/body";
    EXPECT_EQ(ffprobe(avi, {"-show_entries", "format=nb_streams", "-of", "compact"}), "format|nb_streams=1\n");
    EXPECT_EQ(ffprobe(avi, {"-count_packets", "-show_entries", "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_packets",
                            "-of", "compact"}),
              "stream|codec_name=mjpeg|codec_type=video|width=64|height=48|r_frame_rate=10/1|nb_read_packets=600\n");
    const std::vector<std::string> times = packet_times(avi);
    ASSERT_EQ(times.size(), 600u);
    EXPECT_EQ(times.front(), "packet,0.000000");
    EXPECT_EQ(times.back(), "packet,59.900000"); // 600 frames of 0.1 s: 60 s
    // Every frame decodes.
    EXPECT_EQ(run_child({.program = "/usr/bin/ffmpeg", .args = {"-v", "error", "-i", avi, "-f", "null", "-"}, .inherit_env = true}).err, "");
}

} // namespace
