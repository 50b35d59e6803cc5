// Firmware installation from the web page, end to end: the image lies at "/dev/shm/updateFM.bin"
// (the web server put it there; webcgi does not read the upload's body), "/1010" asks the
// recorder to install it, and the recorder (coresim) runs build/bin/update on the sandbox. The
// inactive slots are written and the boot environment switched, or, for an image the recorder
// refuses, the page gets the result and nothing restarts.
#include "test_install_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

using namespace u2test;

namespace {

constexpr const char *kBoundary = "----firmwareB0undary";

struct Recorder {
    pid_t pid = -1;
    std::string log = sandbox_root() + ".coresim.log";

    Recorder()
    {
        unlink(log.c_str());
        pid = start_child({.program = bin("coresim"),
                           .args = {"--root", sandbox_root(), "--log", log},
                           .env = {"NVR_ROOT=" + sandbox_root(), "NVR_TIME_SCALE=1000"},
                           .inherit_env = true});
        for (int i = 0; i < 2000 && access(host("/var/run/vksocket").c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ~Recorder()
    {
        if (pid > 0)
            stop_child(pid);
    }
    // The requests the recorder received: "<id> <payload hex>", in order.
    std::vector<std::string> received() const
    {
        std::vector<std::string> lines;
        std::istringstream in(slurp(log));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// webcgi run as the web server runs it; the answer.
std::string request(const std::string &method, const std::string &code, const std::string &query,
                    const std::string &content_type, const std::string &body, const std::string &cookie = "")
{
    ChildSpec cgi{.program = bin("webcgi"),
                  .env = {"NVR_ROOT=" + sandbox_root(), "PATH=/usr/bin:/bin", "GATEWAY_INTERFACE=CGI/1.1",
                          "REQUEST_METHOD=" + method, "PATH_INFO=" + code, "QUERY_STRING=" + query,
                          "CONTENT_TYPE=" + content_type, "CONTENT_LENGTH=" + std::to_string(body.size()),
                          "REMOTE_ADDR=192.168.1.20", "HTTP_HOST=192.168.1.100", "HTTP_COOKIE=" + cookie},
                  .input = body};
    return run_child(cgi).out;
}

// Signs in as the sandbox's administrator: the session cookie.
std::string sign_in()
{
    const std::string out = request("POST", "/1000", "", "application/json",
                                    R"({"userName":"admin","md5":"21232f297a57a5a743894a0e4a801fc3"})");
    std::smatch id;
    EXPECT_TRUE(std::regex_search(out, id, std::regex("sessionId=([0-9]{32});"))) << out;
    return "sessionId=" + id[1].str();
}

// The page's upload of the image to "/1010" (its body reaches no one: the image is in place).
std::string install(const std::string &cookie, const std::string &query = "")
{
    const std::string body = std::string("--") + kBoundary +
                             "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"fw.bin\"\r\n\r\nignored\r\n--" +
                             kBoundary + "--\r\n";
    return request("POST", "/1010", query, std::string("multipart/form-data; boundary=") + kBoundary, body, cookie);
}

std::string text(const std::string &body) { return "Content-type: text/plain\r\n\r\n" + body; }

std::string hex_word(int32_t value)
{
    char out[9];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x", value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff,
                  (value >> 24) & 0xff);
    return out;
}

// The ids of the requests received, without their payloads.
std::vector<int> ids(const std::vector<std::string> &lines)
{
    std::vector<int> out;
    for (const std::string &line : lines)
        out.push_back(std::atoi(line.c_str()));
    return out;
}

class WebcgiInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        fresh_sandbox();
        parts = full_release();
    }
    std::vector<ImagePart> parts;
};

} // namespace

TEST_F(WebcgiInstall, TheUploadedImageGoesIntoTheInactiveSlotsAndTheRecorderRestarts)
{
    write_image(image_path(), parts);
    Recorder recorder;
    const std::string cookie = sign_in();
    EXPECT_EQ(install(cookie), text("OK"));

    EXPECT_TRUE(holds(device_bytes("fs2"), padded(part_named(parts, "fs")->data)));
    EXPECT_TRUE(holds(device_bytes("ker2"), padded(part_named(parts, "ker")->data)));
    EXPECT_NE(env_value("bootargs").find("ubi.mtd=fs2"), std::string::npos);
    EXPECT_NE(env_value("bootcmd").find("ker2"), std::string::npos);
    // The image is consumed, which the page confirms before it waits for the restart.
    EXPECT_EQ(request("GET", "/1011", "", "", "", cookie), text("OK"));

    const std::vector<std::string> received = recorder.received();
    // Sign-in, installation started, the installation itself, restart logged, restart.
    EXPECT_EQ(ids(received), (std::vector<int>{3485, 3485, 1713, 3485, 1703, }));
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received[2], "1713 " + hex_word(0));
}

TEST_F(WebcgiInstall, TheResetQueryAsksForTheFactorySettingsToo)
{
    write_image(image_path(), parts);
    Recorder recorder;
    const std::string cookie = sign_in();
    EXPECT_EQ(request("POST", "/1017", "", "application/json", R"({"logRetention": 12, "photoRetention": 12})", cookie),
              text("OK"));
    EXPECT_EQ(install(cookie, "reset"), text("OK"));
    const std::vector<std::string> received = recorder.received();
    EXPECT_NE(std::find(received.begin(), received.end(), "1713 " + hex_word(1)), received.end());
    EXPECT_NE(env_value("bootargs").find("ubi.mtd=fs2"), std::string::npos);
    EXPECT_EQ(request("GET", "/1016", "", "", "", sign_in()),
              "Content-type: application/json\r\n\r\n{ \"logRetention\": 0, \"photoRetention\": 0 }");
}

// A downgrade is refused by the installer: the page sees its result, the flash and the boot
// environment stay as they were, and nothing restarts.
TEST_F(WebcgiInstall, ARefusedImageAnswersTheResultAndNothingRestarts)
{
    part_named(parts, "fs")->version = 0x47080005; // 71.8.0.5 on a 9.0.16 recorder
    write_image(image_path(), parts);
    const auto before = snapshot_devices();
    Recorder recorder;
    const std::string cookie = sign_in();
    EXPECT_EQ(install(cookie), text("-14"));
    EXPECT_EQ(snapshot_devices(), before);
    const std::vector<int> received = ids(recorder.received());
    EXPECT_EQ(std::count(received.begin(), received.end(), 1703), 0);
    EXPECT_EQ(std::count(received.begin(), received.end(), 1713), 1);
}
