// coresim's recorder model: it answers every awaited request of every request row with whole
// records, one coresim keeps what one page changed for the pages that read it afterwards, its
// long tasks follow the simulated clock, and --dump shows the model of a running coresim or, when
// none runs, the model as seeded from the database.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <json-c/json.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "modules/video/motion_records.h"
#include "vkdb/vkdb.h"
#include "vksocket/vksocket.h"
#include "webcgi_run.h"

namespace {

// Standard output of a shell command.
std::string output_of(const std::string &command)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

struct JsonDoc {
    json_object *root;
    explicit JsonDoc(const std::string &text) : root(json_tokener_parse(text.c_str())) {}
    ~JsonDoc() { json_object_put(root); }
    JsonDoc(const JsonDoc &) = delete;
    JsonDoc &operator=(const JsonDoc &) = delete;
};

json_object *member(json_object *object, const char *key)
{
    json_object *value = nullptr;
    json_object_object_get_ex(object, key, &value);
    return value;
}
int int_of(json_object *object, const char *key) { return json_object_get_int(member(object, key)); }
std::string text_of(json_object *object, const char *key)
{
    const char *text = json_object_get_string(member(object, key));
    return text ? text : "";
}

// A recorder-mode coresim serving the sandbox for the whole test.
class RunningCoresim {
  public:
    RunningCoresim(const Sandbox &box, long time_scale) : box_(box)
    {
        const std::string socket_path = box.path("/var/run/vksocket");
        unlink(socket_path.c_str());
        pid_ = fork();
        if (pid_ == 0) {
            const std::string scale = std::to_string(time_scale);
            setenv("NVR_TIME_SCALE", scale.c_str(), 1);
            const std::string program = bin_path("coresim");
            execl(program.c_str(), program.c_str(), "--root", box.root.c_str(), "--log",
                  box.path("/var/log/coresim.msgs").c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 2000; ++i) {
            struct stat st;
            if (stat(socket_path.c_str(), &st) == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "coresim did not open its socket";
    }
    ~RunningCoresim()
    {
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
    RunningCoresim(const RunningCoresim &) = delete;
    RunningCoresim &operator=(const RunningCoresim &) = delete;

    // Sends one message on a connection of its own and collects what comes back within a second.
    std::vector<VkMessage> exchange(int id, const std::string &payload)
    {
        std::vector<VkMessage> answers;
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = box_.path("/var/run/vksocket");
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            close(fd);
            ADD_FAILURE() << "cannot connect to coresim";
            return answers;
        }
        vksock_write_message(fd, id, payload.data(), static_cast<uint32_t>(payload.size()), 1);
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, answers.empty() ? 1000 : 50) == 1) {
            VkMessage m;
            if (vksock_read_message(fd, m) != 1)
                break;
            answers.push_back(std::move(m));
        }
        close(fd);
        return answers;
    }

    // A page's request served by this coresim.
    CgiResult page(CgiRequest request)
    {
        request.daemon = Daemon::None;
        return run_webcgi(const_cast<Sandbox &>(box_), request);
    }

  private:
    const Sandbox &box_;
    pid_t pid_ = -1;
};

std::string dump(const Sandbox &box) { return output_of(bin_path("coresim") + " --root " + box.root + " --dump"); }

// ---- every awaited request of every row ------------------------------------------------------------

TEST(CoresimModel, AnswersEveryAwaitedRequestOfEveryRowWithWholeRecords)
{
    Sandbox box;
    JsonDoc catalogue(output_of(bin_path("webcgi") + " --catalogue"));
    ASSERT_TRUE(json_object_is_type(catalogue.root, json_type_array));
    RunningCoresim coresim(box, 1);
    // An empty request, and a request of hostile bytes longer than any payload (ports, channels
    // and counts all -1 or huge): both get one answer the handler can read.
    const std::string payloads[] = {"", std::string(20000, '\xff')};
    // Answers that are one fixed record with a head of its own rather than an array of the row's
    // records: the quota answer is its enable and count words and 64 quota entries of 20 bytes.
    const std::map<std::string, size_t> single_records = {{"/6208", 1288}};
    int awaited = 0;
    for (size_t i = 0; i < json_object_array_length(catalogue.root); ++i) {
        json_object *row = json_object_array_get_idx(catalogue.root, i);
        const int request = int_of(row, "request"), response = int_of(row, "response");
        const int record_size = int_of(row, "recordSize");
        if (request == 0 || response == 0)
            continue;
        ++awaited;
        for (const std::string &payload : payloads) {
            SCOPED_TRACE(text_of(row, "code") + " with " + std::to_string(payload.size()) + " bytes");
            const std::vector<VkMessage> answers = coresim.exchange(request, payload);
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(static_cast<int>(answers[0].header[3]), response);
            ASSERT_GT(record_size, 0);
            const size_t size = answers[0].payload.size();
            auto single = single_records.find(text_of(row, "code"));
            if (single != single_records.end()) {
                EXPECT_EQ(size, single->second);
            } else {
                EXPECT_GT(size, 0u);
                EXPECT_EQ(size % static_cast<size_t>(record_size), 0u) << size;
            }
        }
    }
    EXPECT_GT(awaited, 20);
}

// ---- one model behind every page -------------------------------------------------------------------

TEST(CoresimModel, AChangeThroughOnePageIsWhatTheOtherPagesRead)
{
    Sandbox box;
    RunningCoresim coresim(box, 1);

    // A disk formatted: the disk list shows it empty, the format page shows the running format.
    EXPECT_NE(coresim.page(CgiRequest::get("/6100")).out.find("\"portId\": 1, \"vendorName\": \"ST2000VX008-2E3164\", "
                                                             "\"address\": \"\", \"directory\": \"\", \"totalSize\": 1907729, "
                                                             "\"usedSize\": 626688,"),
              std::string::npos);
    EXPECT_EQ(coresim.page(CgiRequest::get("/6102", "1")).out, kTextHeader + "OK");
    const std::string disks = coresim.page(CgiRequest::get("/6100")).out;
    EXPECT_NE(disks.find("\"portId\": 1, \"vendorName\": \"ST2000VX008-2E3164\", \"address\": \"\", \"directory\": \"\", "
                         "\"totalSize\": 1907729, \"usedSize\": 0, \"freeSize\": 1907729,"),
              std::string::npos)
        << disks;
    EXPECT_EQ(coresim.page(CgiRequest::get("/6227")).out.rfind(kJsonHeader + "{ \"status\": 1, \"port\": 1, ", 0), 0u);
    // A second format while the first runs is refused as busy.
    EXPECT_EQ(coresim.page(CgiRequest::get("/6102", "2")).out, kTextHeader + "USING");

    // A network disk added: the disk list and the model hold it.
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6201", R"({"num": 1, "type": 3, "port": [9], "vendor": ["nas"],
        "address": ["192.168.1.50"], "directory": ["nvr"], "userName": [""], "password": [""]})")).out,
              kJsonHeader + "{ \"status\": 0, \"res\": 0 }");
    EXPECT_NE(coresim.page(CgiRequest::get("/6100")).out.find("{ \"portId\": 9, \"vendorName\": \"nas\", \"address\": "
                                                             "\"192.168.1.50\", \"directory\": \"nvr\","),
              std::string::npos);
    // A network disk on a port of the recorder's own disks is not mounted.
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6201", R"({"num": 1, "type": 3, "port": [2], "vendor": ["x"],
        "address": ["h"], "directory": ["d"], "userName": [""], "password": [""]})")).out,
              kJsonHeader + "{ \"status\": 0, \"res\": -1 }");

    // A motion setting saved: the camera's grid page reads it, the daemon reloaded the settings.
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6012", R"({"camId": 3, "enable": 1, "sensitivity": 6,
        "triChannels": "1001", "triAlarms": 2, "interval": 5, "motionTable": "ffff0000", "enableMS": 1})")).out,
              kTextHeader + "OK");
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6098", R"({"id": 3})")).out,
              kJsonHeader + R"({ "map": "ffff0000", "sensitivity": 6, "result": 0, "enable": 1, )"
                            R"("modelType": 0, "fishdisplay": 0, "fishtransfer": 0, "fishinstall": 0 })");

    // A sign-in opens a session.
    const CgiResult login = coresim.page(CgiRequest::post_json("/1000", R"({"userName": "admin",
        "md5": "21232f297a57a5a743894a0e4a801fc3"})"));
    ASSERT_NE(login.out.find("\"sessionId\""), std::string::npos);

    JsonDoc model(dump(box));
    ASSERT_NE(model.root, nullptr);
    json_object *channel3 = json_object_array_get_idx(member(model.root, "channels"), 3);
    json_object *motion = member(channel3, "motion");
    EXPECT_EQ(int_of(motion, "enable"), 1);
    EXPECT_EQ(int_of(motion, "sensitivity"), 6);
    EXPECT_EQ(text_of(motion, "triChannels"), "1001");
    EXPECT_EQ(text_of(member(channel3, "grid"), "map"), "ffff0000");
    json_object *nas = member(model.root, "nas");
    ASSERT_EQ(json_object_array_length(nas), 1u);
    EXPECT_EQ(text_of(json_object_array_get_idx(nas, 0), "protocol"), "NFS");
    json_object *sessions = member(member(model.root, "users"), "sessions");
    ASSERT_EQ(json_object_array_length(sessions), 1u);
    EXPECT_EQ(text_of(json_object_array_get_idx(sessions, 0), "user"), "admin");
    EXPECT_EQ(text_of(json_object_array_get_idx(sessions, 0), "client"), "192.168.1.20");
    json_object *tasks = member(model.root, "tasks");
    ASSERT_EQ(json_object_array_length(tasks), 1u);
    EXPECT_EQ(text_of(json_object_array_get_idx(tasks, 0), "kind"), "format");
    // Every change was logged, stamped with the model's clock.
    json_object *oplog = member(model.root, "oplog");
    ASSERT_GE(json_object_array_length(oplog), 4u);
    const int now = int_of(member(model.root, "clock"), "now");
    for (size_t i = 0; i < json_object_array_length(oplog); ++i)
        EXPECT_LE(int_of(json_object_array_get_idx(oplog, i), "time"), now);

    // Signing off ends the session.
    CgiRequest logout = CgiRequest::get("/1014");
    logout.cookie = "userName=admin";
    EXPECT_EQ(coresim.page(logout).out, kTextHeader + "OK");
    JsonDoc after(dump(box));
    EXPECT_EQ(json_object_array_length(member(member(after.root, "users"), "sessions")), 0u);
}

// The camera alarms a page sets are what the camera answers afterwards: the camera keeps its own
// values (type, volume ...), the database's copy gives the actions and trigger channels.
TEST(CoresimModel, CameraAlarmsSetThroughAPageAreWhatTheCameraAnswers)
{
    Sandbox box;
    RunningCoresim coresim(box, 1);
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6093", R"({"camId": 3, "enable": 1, "type": 4, "volume": 40,
        "duration": 5, "onEvent": 1, "offEvent": 2, "ongoingEvent": 3, "triActions": 6, "triChannels": "011"})")).out,
              kTextHeader + "OK");
    EXPECT_EQ(coresim.page(CgiRequest::get("/6092", "3")).out,
              kJsonHeader + R"({ "camId": 3, "enable": 1, "type": 4, "volume": 40, "duration": 5, "onEvent": 1, )"
                            R"("offEvent": 2, "ongoingEvent": 3, "triActions": 6, "triChannels": "011" })");
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6091", R"({"camId": 3, "enable": 1, "type": 2, "triActions": 5,
        "triChannels": "1"})")).out,
              kTextHeader + "OK");
    EXPECT_EQ(coresim.page(CgiRequest::get("/6090", "3")).out,
              kJsonHeader + R"({ "camId": 3, "enable": 1, "type": 2, "triActions": 5, "triChannels": "1" })");
    // The audio alarm is a state of its own.
    EXPECT_NE(coresim.page(CgiRequest::get("/6092", "3")).out.find(R"("type": 4, "volume": 40)"), std::string::npos);
}

// The cameras keep what the OSD, privacy-mask and counting pages send them, and the recorder's
// channel title follows its stored OSD.
TEST(CoresimModel, CamerasKeepTheirOsdMasksAndCountingRegionsBetweenPages)
{
    Sandbox box;
    RunningCoresim coresim(box, 1);

    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6996", R"({"ch": 3, "enable_text": 1, "text_name": "Gate",
        "textpos": 2, "enable_date": 0, "datepos": 1, "dateformat": 1, "fontSize": 3})")).out,
              kTextHeader + "OK");
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6997", R"({"id": 3})")).out,
              kJsonHeader + R"({ "enable_text": 1, "text_name": "Gate", "textpos": 2, "enable_date": 0, "datepos": 1, )"
                            R"("dateformat": 1, "enable_text_sub": 0, "text_name_sub": "", "textpos_sub": 0, )"
                            R"("enable_date_sub": 0, "datepos_sub": 0, "dateformat_sub": 0, "disconnect": 1 })");

    // Masks sent to channels 3 and 5; one area of channel 5 selected, then deleted.
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6019", R"({"cnt": 2, "chnid": [3, 5], "enable": 1, "num": 1,
        "mosaicNum": 0, "area": [{"area_id": 4, "enable": 1, "start_x": 8, "name": "door"}]})")).out,
              kTextHeader + "OK");
    const std::string masks = coresim.page(CgiRequest::post_json("/6115", R"({"id": 5})")).out;
    EXPECT_NE(masks.find(R"("area": [ { "area_id": 4, "enable": 1, "start_x": 8, )"), std::string::npos) << masks;
    EXPECT_NE(masks.find(R"("name": "door" } ])"), std::string::npos) << masks;
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6198", R"({"chnid": 5, "maskid": 0})")).out,
              kJsonHeader + R"({ "res": 0 })");
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6173", R"({"chan_id": 5, "area_id": 4})")).out, kTextHeader + "OK");
    EXPECT_NE(coresim.page(CgiRequest::post_json("/6115", R"({"id": 5})")).out.find(R"("num": 0, )"), std::string::npos);
    EXPECT_NE(coresim.page(CgiRequest::post_json("/6115", R"({"id": 3})")).out.find(R"("name": "door")"), std::string::npos);

    // Counting settings of channel 2 reach its camera only.
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6097", R"({"chnid": 2, "sensitivity": 5, "copyChn": "1111",
        "regional": [{"enable": 1, "polygonX": "1,2"}]})")).out,
              kJsonHeader + R"({ "res": 0 })");
    const std::string counting = coresim.page(CgiRequest::post_json("/6096", R"({"chnid": 2})")).out;
    EXPECT_EQ(counting.rfind(kJsonHeader + R"({ "result": 0, "chnid": 2, "sensitivity": 5, )", 0), 0u) << counting;
    EXPECT_NE(counting.find(R"("regional": [ { "enable": 1, "polygonX": "1,2", )"), std::string::npos);
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6096", R"({"chnid": 1})")).out.find(R"("sensitivity": 5)"),
              std::string::npos);

    // A stored OSD name is the channel's title once the daemon is told (1007); a bare channel name
    // is not announced.
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6001", R"({"camId": 4, "camName": "Yard", "showName": 1,
        "showDate": 1, "showWeek": 0, "dateFormat": 0, "timeFormat": 0, "datePosX": 1, "datePosY": 2.5,
        "namePosX": 0, "namePosY": 0, "alpha": 0})")).out,
              kTextHeader + "OK");
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6002", R"({"camId": 6, "camName": "Side"})")).out, kTextHeader + "OK");
    JsonDoc model(dump(box));
    ASSERT_NE(model.root, nullptr);
    EXPECT_EQ(text_of(json_object_array_get_idx(member(model.root, "channels"), 4), "osdTitle"), "Yard");
    EXPECT_EQ(text_of(json_object_array_get_idx(member(model.root, "channels"), 6), "osdTitle"), "CH7");
}

// ---- the clock -------------------------------------------------------------------------------------

// A 2 TB format takes a minute of simulated time: at NVR_TIME_SCALE 1 it is still running when
// the page asks; at 1000000 the same minute has passed before the page can ask.
TEST(CoresimModel, LongTasksAdvanceWithTheSimulatedClockNotWithPolls)
{
    for (const auto &[scale, done] : {std::pair{1L, false}, std::pair{1000000L, true}}) {
        SCOPED_TRACE(scale);
        Sandbox box;
        RunningCoresim coresim(box, scale);
        ASSERT_EQ(coresim.page(CgiRequest::get("/6102", "1")).out, kTextHeader + "OK");
        for (int poll = 0; poll < 3; ++poll) {
            const std::string progress = coresim.page(CgiRequest::get("/6227")).out;
            const std::string expected = done ? "{ \"status\": 0, \"port\": 1, \"type\": 0, \"percent\": 100 }"
                                              : "{ \"status\": 1, \"port\": 1, \"type\": 0, \"percent\": 0 }";
            EXPECT_EQ(progress, kJsonHeader + expected);
        }
        JsonDoc model(dump(box));
        json_object *clock = member(model.root, "clock");
        EXPECT_EQ(int_of(clock, "scale"), scale);
        if (done) {
            EXPECT_GE(int_of(clock, "now") - int_of(clock, "seedTime"), 60);
        }
    }
}

// ---- --dump -----------------------------------------------------------------------------------------

TEST(CoresimModel, DumpWithoutARunningCoresimShowsTheModelAsSeededFromTheDatabase)
{
    Sandbox box;
    const std::string db = box.path(VKDB_MAIN);
    set_param_int(db.c_str(), "max_cameras", 8);
    MotionRecord motion{};
    motion.chnid = 5;
    motion.enable = 1;
    motion.sensitivity = 3;
    std::snprintf(motion.motion_table, sizeof motion.motion_table, "%s", "0f0f");
    motion.enable_ms = 1;
    write_motion(db.c_str(), &motion);

    JsonDoc model(dump(box));
    ASSERT_NE(model.root, nullptr);
    json_object *channels = member(model.root, "channels");
    ASSERT_EQ(json_object_array_length(channels), 8u);
    json_object *channel5 = json_object_array_get_idx(channels, 5);
    EXPECT_EQ(int_of(member(channel5, "motion"), "enable"), 1);
    EXPECT_EQ(text_of(member(channel5, "grid"), "map"), "0f0f");
    EXPECT_EQ(int_of(member(channel5, "grid"), "enable"), 1);
    json_object *accounts = member(member(model.root, "users"), "accounts");
    ASSERT_EQ(json_object_array_length(accounts), 1u);
    EXPECT_EQ(text_of(json_object_array_get_idx(accounts, 0), "name"), "admin");
    EXPECT_EQ(json_object_array_length(member(model.root, "oplog")), 0u);
    EXPECT_FALSE(box.exists("/var/run/vksocket"));
}

// A coresim that replays a script keeps no model: asking it for one is an error, not a made-up
// model.
TEST(CoresimModel, DumpOfAReplayingCoresimFails)
{
    Sandbox box;
    box.write_file("/var/log/empty.replay", "");
    const std::string program = bin_path("coresim");
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), "--root", box.root.c_str(), "--replay",
              box.path("/var/log/empty.replay").c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 2000 && !box.exists("/var/run/vksocket"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const int status =
        std::system(("NVR_TIME_SCALE=100 " + program + " --root " + box.root + " --dump >/dev/null 2>&1").c_str());
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

// The camera's plate recognition settings and wildcards: what one page sets, the next reads.
TEST(CoresimModel, TheCameraKeepsItsPlateSettingsAndWildcards)
{
    Sandbox box;
    RunningCoresim coresim(box, 1);

    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6182", R"({"chnid": 1, "enable": 1, "confidence": 70,
        "cur_area": "lane", "in_night_mode": 1, "roi": [{"name": "gate", "endY": 9}]})")).out,
              kTextHeader + "OK");
    const std::string settings = coresim.page(CgiRequest::post_json("/6181", R"({"chnid": 1})")).out;
    EXPECT_EQ(settings.rfind(kJsonHeader + R"({ "chnid": 1, "enable": 1, "resolution_width": 2560,)", 0), 0u) << settings;
    EXPECT_NE(settings.find(R"("confidence": 70,)"), std::string::npos) << settings;
    // Night mode is the camera's state, not a setting.
    EXPECT_NE(settings.find(R"("cur_area": "lane", "in_night_mode": 0, "roi": [ { "name": "gate", "startX": 0, )"
                            R"("startY": 0, "endX": 0, "endY": 9 },)"),
              std::string::npos)
        << settings;
    // Another channel is untouched.
    EXPECT_NE(coresim.page(CgiRequest::post_json("/6181", R"({"chnid": 2})")).out.find(R"("confidence": 0,)"),
              std::string::npos);

    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6191", R"({"chnid": 1, "filter": 4,
        "wildcards": [{"enable": 1, "cr_count": 2, "format": "X?"}]})")).out,
              kTextHeader + "OK");
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6190", R"({"chnid": 1})")).out.rfind(
                  kJsonHeader + R"({ "chnid": 1, "filter": 4, "wildcards": [ { "enable": 1, "cr_count": 2, "format": "X?" }, )"
                                R"({ "enable": 0,)",
                  0),
              0u);
    // The wildcards of the settings page go the same way, without waiting.
    EXPECT_EQ(coresim.page(CgiRequest::post_json("/6182", R"({"chnid": 1, "formatData": {"chnid": 1, "filter": 5}})")).out,
              kTextHeader + "OK");
    EXPECT_NE(coresim.page(CgiRequest::post_json("/6190", R"({"chnid": 1})")).out.find(R"("filter": 5,)"),
              std::string::npos);
}

} // namespace

// ---- smart analytics -------------------------------------------------------------------------------

// What a page sets in a camera's analytics is what the pages read back, through the editor frame:
// lines and boxes drawn on the 460 x 260 frame come back where they were drawn.
TEST(CoresimModel, VcaRulesSetThroughOnePageAreWhatTheGetsAnswer)
{
    Sandbox box;
    RunningCoresim coresim(box, 1);
    const auto post = [&](const char *code, const char *body) { return coresim.page(CgiRequest::post_json(code, body)).out; };

    EXPECT_EQ(post("/6139", R"({"chnid": 2, "enable": 1, "objtype": 1, "width": 2560, "height": 1440,
        "line": [{"position": "100;50;300;200", "direction": 2}]})"), kTextHeader + "OK");
    EXPECT_EQ(post("/6138", R"({"channel": 2})"),
              kJsonHeader + R"({ "line": [ { "direction": 2, "position": "100;50;300;200" }, )"
                            R"({ "direction": 0, "position": "0;0;0;0" }, { "direction": 0, "position": "0;0;0;0" }, )"
                            R"({ "direction": 0, "position": "0;0;0;0" } ], "enable": 1, "width": 2560, "height": 1440, "objtype": 1 })");

    EXPECT_EQ(post("/6147", R"({"chnid": 4, "fps": 10, "mode": 1, "installation": 2, "analysis": 3, "width": 2560,
        "height": 1440, "position": [{"minStartX": 10, "minStartY": 20, "minWidth": 30, "minHeight": 40,
        "maxStartX": 100, "maxStartY": 120, "maxWidth": 200, "maxHeight": 130}]})"), kTextHeader + "OK");
    EXPECT_EQ(post("/6146", R"({"channel": 4})"),
              kJsonHeader + R"({ "fps": 10, "mode": 1, "installation": 2, "analysis": 3, "width": 2560, "height": 1440, )"
                            R"("vcaType": 0, "position": { "minStartX": 10, "minStartY": 20, "minWidth": 30, "minHeight": 40, )"
                            R"("maxStartX": 100, "maxStartY": 120, "maxWidth": 200, "maxHeight": 130 } })");

    // A rule copied to other channels: each of them reads it as its own.
    EXPECT_EQ(post("/6133", R"({"chnid": 1, "type": 1, "enable": 1, "sensitivity": 5, "region": "r",
        "copyChn": "00010"})"), kTextHeader + "OK");
    for (const char *channel : {R"({"channel": 1, "type": 1})", R"({"channel": 3, "type": 1})"})
        EXPECT_EQ(post("/6132", channel), kJsonHeader + R"({ "region": "r", "enable": 1, "sensitivity": 5, )"
                                                        R"("objtype": 0, "polygonX": "", "polygonY": "" })");
    EXPECT_EQ(post("/6132", R"({"channel": 1})"), kJsonHeader + R"({ "region": "", "enable": 0, "sensitivity": 0, )"
                                                                R"("objtype": 0, "polygonX": "", "polygonY": "" })");
}
