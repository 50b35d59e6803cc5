// Maintenance and log requests against a running recorder model (coresim in recorder mode, left
// running across the requests of a test) and the sandbox's configuration tool: a configuration
// exported, lost to a factory restore and imported back; a restart watched from the poll; log
// searches page by page and a CSV export of what the pages did; and what a planted link or a
// failing tool must not lead to. The single-request cases are in cases/system.cases.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "webcgi_run.h"

namespace {

constexpr const char *kBoundary = "----maintenanceB0undary";

// A request of the page while the test's recorder runs.
CgiResult page(Sandbox &box, CgiRequest request)
{
    request.daemon = Daemon::None;
    request.time_scale = 1000;
    return run_webcgi(box, request);
}
CgiResult page_get(Sandbox &box, const std::string &code) { return page(box, CgiRequest::get(code)); }
CgiResult page_post(Sandbox &box, const std::string &code, const std::string &json)
{
    return page(box, CgiRequest::post_json(code, json));
}

// A multipart upload of one file named `name`.
CgiRequest upload(const std::string &code, const std::string &name, const std::string &content,
                  const std::string &query = "")
{
    CgiRequest request;
    request.method = "POST";
    request.code = code;
    request.query = query;
    request.content_type = std::string("multipart/form-data; boundary=") + kBoundary;
    request.body = std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name +
                   "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + kBoundary + "--\r\n";
    return request;
}

// The recorder model of the sandbox, on a fast clock: a restart lasts 0.2 s.
class Recorder {
public:
    explicit Recorder(Sandbox &box) : box_(box)
    {
        setenv("NVR_TIME_SCALE", "200", 1);
        pid_ = start_coresim(box, {});
    }
    ~Recorder() { stop(); }
    int stop()
    {
        const int status = pid_ > 0 ? stop_coresim(pid_) : 0;
        pid_ = -1;
        return status;
    }

private:
    Sandbox &box_;
    pid_t pid_ = -1;
};

// Polls "/1005" as the page does: true once the recorder was seen gone ("NO OK") and then back.
bool watch_restart(Sandbox &box)
{
    bool gone = false;
    for (int i = 0; i < 3000; ++i) {
        const std::string out = page_get(box, "/1005").out;
        if (out == kTextHeader + "NO OK")
            gone = true;
        else if (gone && out == kTextHeader + "OK")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::string retention(Sandbox &box) { return page_get(box, "/1016").out; }

const std::string kRetentionStored = kJsonHeader + "{ \"logRetention\": 12, \"photoRetention\": -1 }";
const std::string kRetentionFresh = kJsonHeader + "{ \"logRetention\": 0, \"photoRetention\": 0 }";
const std::string kBob = R"({"name":"bob","password":"0cc175b9c0f1b6a831c399e269772661","type":1,"permission":-1,"remotePermission":-1})";

bool has_account(Sandbox &box, const std::string &name)
{
    return page_get(box, "/6070").out.find("\"name\": \"" + name + "\"") != std::string::npos;
}

// Exports the configuration and downloads it: the file's bytes.
std::string export_configuration(Sandbox &box)
{
    const CgiResult exported = page_get(box, "/1007");
    std::smatch name;
    const std::regex answer("Content-type: text/plain\r\n\r\nOK filename=(config_[0-9]{8}_[0-9]{6}\\.cfg)\r\n");
    EXPECT_TRUE(std::regex_match(exported.out, name, answer)) << exported.out;
    const CgiResult download = page_get(box, "/1013");
    const std::string head = "Content-Type:application/octet-stream\r\nContent-Disposition: attachment; filename= " +
                             name[1].str() + "\r\n\r\n";
    EXPECT_EQ(download.out.substr(0, head.size()), head);
    EXPECT_FALSE(box.exists("/tmp/" + name[1].str())) << "the downloaded file is removed";
    return download.out.size() > head.size() ? download.out.substr(head.size()) : "";
}

// A search of every entry of `main_type` in 2000-2037, one page.
std::string search(Sandbox &box, int main_type, int page_number)
{
    return page_post(box, "/1002",
                     "{\"language\": \"en-US\", \"startTime\": \"2000-01-01 00:00:00\", \"endTime\": \"2037-12-31 23:59:59\", "
                     "\"mainType\": " + std::to_string(main_type) + ", \"subTypeArr\": [10], \"curPageNum\": " +
                         std::to_string(page_number) + "}")
        .out;
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// ---- configuration ---------------------------------------------------------------------------------

// What was exported comes back after a factory restore lost it: settings and accounts alike.
TEST(SystemConfiguration, ExportFactoryRestoreAndImportRoundTrip)
{
    Sandbox box;
    Recorder recorder(box);
    ASSERT_EQ(page_post(box, "/1017", R"({"logRetention": 12, "photoRetention": -1})").out, kTextHeader + "OK");
    ASSERT_EQ(page_post(box, "/6071", kBob).out, kTextHeader + "id=1");
    const std::string profile = export_configuration(box);
    ASSERT_FALSE(profile.empty());

    ASSERT_EQ(page_post(box, "/1006", R"({"keepIp": 0, "keepUser": 0})").out, kTextHeader + "OK");
    EXPECT_TRUE(watch_restart(box));
    EXPECT_EQ(retention(box), kRetentionFresh);
    EXPECT_FALSE(has_account(box, "bob"));

    EXPECT_EQ(page(box, upload("/1008", "my settings.cfg", profile)).out, kTextHeader + "OK");
    EXPECT_EQ(retention(box), kRetentionStored);
    EXPECT_TRUE(has_account(box, "bob"));
    EXPECT_FALSE(box.exists("/tmp/my settings.cfg"));

    // The log holds the three operations, and the tool never saw a name from a request.
    const std::string operations = search(box, 4, 1);
    for (const char *sub_type : {"\"subTypeValue\": 213", "\"subTypeValue\": 215", "\"subTypeValue\": 214"})
        EXPECT_NE(operations.find(sub_type), std::string::npos) << sub_type;
    for (const std::string &line : box.commands())
        EXPECT_EQ(line.find("my settings"), std::string::npos) << line;
}

TEST(SystemConfiguration, FactoryRestoreKeepsTheAccountsAndTheNetworkWhenAsked)
{
    Sandbox box;
    Recorder recorder(box);
    ASSERT_EQ(page_post(box, "/6071", kBob).out, kTextHeader + "id=1");
    ASSERT_EQ(page_post(box, "/1012", R"({"hostName": "lobby", "deviceId": 9})").out, kTextHeader + "OK");
    ASSERT_EQ(page_post(box, "/1017", R"({"logRetention": 12, "photoRetention": -1})").out, kTextHeader + "OK");
    ASSERT_EQ(page_post(box, "/1006", R"({"keepIp": 1, "keepUser": 1})").out, kTextHeader + "OK");
    ASSERT_TRUE(watch_restart(box));
    EXPECT_TRUE(has_account(box, "bob"));
    EXPECT_EQ(retention(box), kRetentionFresh);
    EXPECT_NE(box.read_file("/mnt/nand/app/vkdb.db").find("lobby"), std::string::npos);
    // The device id is no network setting: it went with the others.
    EXPECT_NE(page_get(box, "/1009").out.find("\"deviceId\": 255, "), std::string::npos);
}

TEST(SystemConfiguration, AFileThatIsNoProfileIsRefusedAndStays)
{
    Sandbox box;
    Recorder recorder(box);
    ASSERT_EQ(page_post(box, "/1017", R"({"logRetention": 12, "photoRetention": -1})").out, kTextHeader + "OK");
    EXPECT_EQ(page(box, upload("/1008", "broken.cfg", "VKPROFILE 1\nvkdb.db 100\nnot a database")).out, kTextError);
    EXPECT_EQ(box.read_file("/tmp/broken.cfg"), "VKPROFILE 1\nvkdb.db 100\nnot a database");
    EXPECT_EQ(retention(box), kRetentionStored);
}

// A link planted in place of the pointer file, or of the exported file, leads nowhere.
TEST(SystemConfiguration, DownloadFollowsNoLink)
{
    Sandbox box;
    box.write_file("/mnt/nand/secret", "secret");
    box.write_file("/tmp/pointer", "/tmp/config_1.cfg");
    ASSERT_EQ(symlink(box.path("/tmp/pointer").c_str(), box.path("/tmp/.export_down_file").c_str()), 0);
    box.write_file("/tmp/config_1.cfg", "profile");
    EXPECT_EQ(page_get(box, "/1013").out, "");
    EXPECT_TRUE(box.exists("/tmp/config_1.cfg"));
    unlink(box.path("/tmp/.export_down_file").c_str());

    box.write_file("/tmp/.export_down_file", "/tmp/config_2.cfg");
    ASSERT_EQ(symlink(box.path("/mnt/nand/secret").c_str(), box.path("/tmp/config_2.cfg").c_str()), 0);
    EXPECT_EQ(page_get(box, "/1013").out, "");
    EXPECT_EQ(box.read_file("/mnt/nand/secret"), "secret");
}

// The tool's own answers: a failure is the text error; a path without '/' names no file.
TEST(SystemConfiguration, ExportAnswersFromTheTool)
{
    Sandbox box;
    auto tool = [&](const std::string &script) {
        box.write_file("/bin/vkprofile", "#!/bin/sh\n" + script);
        chmod(box.path("/bin/vkprofile").c_str(), 0755);
    };
    tool("printf 'config_1.cfg' > \"$NVR_ROOT/tmp/.export_down_file\"\n");
    EXPECT_EQ(page_get(box, "/1007").out, kTextHeader + "OK");
    tool("exit 3\n");
    EXPECT_EQ(page_get(box, "/1007").out, kTextError);
    tool("rm -f \"$NVR_ROOT/tmp/.export_down_file\"\n");
    EXPECT_EQ(page_get(box, "/1007").out, kTextHeader + "OK");
    tool("exit 1\n");
    box.write_file("/tmp/settings.cfg", "x");
    EXPECT_EQ(page(box, upload("/1008", "settings.cfg", "x")).out, kTextError);
    EXPECT_TRUE(box.exists("/tmp/settings.cfg"));
}

// ---- restart ---------------------------------------------------------------------------------------

TEST(SystemRestart, ThePollSeesTheRecorderGoAndComeBack)
{
    Sandbox box;
    Recorder recorder(box);
    EXPECT_EQ(page_get(box, "/1005").out, kTextHeader + "OK");
    EXPECT_EQ(page_get(box, "/1004").out, kTextHeader + "OK");
    EXPECT_TRUE(watch_restart(box));
    // The log outlives the restart.
    EXPECT_NE(search(box, 4, 1).find("\"subTypeValue\": 200, \"subType\": \"Remote restart\""), std::string::npos);
    EXPECT_EQ(recorder.stop(), 0);
    EXPECT_EQ(page_get(box, "/1005").out, kTextHeader + "NO OK");
}

// ---- logs ------------------------------------------------------------------------------------------

TEST(SystemLogs, SearchPagesThroughTheLogNewestFirst)
{
    Sandbox box;
    Recorder recorder(box);
    for (int i = 0; i < 130; ++i)
        ASSERT_EQ(page_get(box, "/1014").out, kTextHeader + "OK");
    const std::string first = search(box, 4, 1), second = search(box, 4, 2), third = search(box, 4, 3);
    EXPECT_NE(first.find("{ \"count\": 130, \"num\": 100, \"curPageNum\": 1, \"log\": [ { \"no\": 0, "), std::string::npos);
    EXPECT_NE(second.find("{ \"count\": 130, \"num\": 30, \"curPageNum\": 2, \"log\": [ { \"no\": 0, "), std::string::npos);
    EXPECT_EQ(third, kJsonHeader + "{ \"count\": 130, \"num\": 0, \"curPageNum\": 3, \"log\": [ ] }");
    EXPECT_EQ(count_of(first, "\"subType\": \"Remote logout\""), 100u);
    EXPECT_EQ(count_of(second, "\"subType\": \"Remote logout\""), 30u);
    // Newest first: the times never grow down the pages.
    std::vector<long> times;
    for (const std::string &page_text : {first, second}) {
        const std::regex pts("\"pts\": ([0-9]+)");
        for (auto it = std::sregex_iterator(page_text.begin(), page_text.end(), pts); it != std::sregex_iterator(); ++it)
            times.push_back(std::stol((*it)[1].str()));
    }
    ASSERT_EQ(times.size(), 130u);
    EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend()));
    // Other main types hold none of them.
    EXPECT_EQ(search(box, 32, 1), kJsonHeader + "{ \"count\": 0, \"num\": 0, \"curPageNum\": 1, \"log\": [ ] }");
}

// The CSV rows are the operation log records the pages sent, newest first.
TEST(SystemLogs, CsvExportHoldsTheRecordsSentEarlier)
{
    Sandbox box;
    Recorder recorder(box);
    CgiRequest sign_off = CgiRequest::get("/1014");
    sign_off.remote_addr = "::ffff:10.0.0.7";
    ASSERT_EQ(page(box, sign_off).out, kTextHeader + "OK");
    ASSERT_EQ(page_post(box, "/6071", kBob).out, kTextHeader + "id=1");
    ASSERT_EQ(page_get(box, "/1004").out, kTextHeader + "OK");
    ASSERT_TRUE(watch_restart(box));

    CgiRequest request = CgiRequest::post_json(
        "/1003", R"({"language": "en-US", "startTime": "2000-01-01T00:00:00", "endTime": "2037-12-31T23:59:59", )"
                 R"("mainType": 4, "subTypeArr": [10], "curPageNum": 1, "ch": "0"})");
    request.env.push_back({"TZ", "UTC"});
    const CgiResult csv = page(box, request);
    const std::string head = "Content-Type:application/octet-stream\r\nContent-Disposition: attachment; filename= "
                             "Operation_log_024B7D0A19C8_";
    ASSERT_EQ(csv.out.substr(0, head.size()), head) << csv.out;
    const std::string rows = csv.out.substr(csv.out.find("\r\n\r\n") + 4);
    const std::string time = "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}";
    const std::regex expected("Number,Time,Main,Sub,Parameter,User,Ip,Channel,Log information,\r\n"
                              "1," + time + ",Operation,Remote restart,N/A,admin,192.168.1.20,0,\"N/A\",\r\n"
                              "2," + time + ",Operation,Remote settings changed,User added,admin,192.168.1.20,0,\"N/A\",\r\n"
                              "3," + time + ",Operation,Remote logout,N/A,admin,10.0.0.7,0,\"N/A\",\r\n");
    EXPECT_TRUE(std::regex_match(rows, expected)) << rows;
    EXPECT_FALSE(box.exists("/tmp/log/log_web"));
    for (const auto &entry : std::filesystem::directory_iterator(box.path("/tmp")))
        EXPECT_EQ(entry.path().filename().string().find("log_export"), std::string::npos) << "the daemon's file is removed";
}

TEST(SystemLogs, DetailAsksTheRecorderAboutTheEntry)
{
    Sandbox box;
    Recorder recorder(box);
    const CgiResult r = page_post(box, "/1021", R"({"mainTypeValue": 4, "subTypeValue": 204, "detail2": [1684370529, 1768715008]})");
    EXPECT_EQ(r.out, kTextHeader + "details");
    EXPECT_EQ(page_post(box, "/1021", R"({"mainTypeValue": 4, "subTypeValue": 204})").out, kTextHeader + "N/A");
}

} // namespace
