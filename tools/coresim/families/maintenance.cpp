// Maintenance family of the simulated core daemon: restart, factory restore, device identity and
// system information, firmware installation and downloads, and camera firmware.
//
//   1703 restart                 "/tmp/vkcore" goes away; after RESTART_SECONDS of simulated time
//                                the daemon is back: the model is seeded again from the database
//                                (the operation log and the clock go on) and the file is there again
//   3311, 3410 factory restore   the databases are made afresh by the sandbox's seeds, keeping the
//                                accounts and the network record when 3311 asked for it
//   1705 device id, 3400 system information (from the model's identity)
//   1713 firmware installation   build/bin/update -u on the sandbox, with the image at
//                                "/dev/shm/updateFM.bin"; its exit code is the result, the image
//                                is consumed; a successful installation with the reset flag
//                                restores the factory settings too
//   1715, 1716, 1717, 1721       online check (nothing newer is offered), downloads from file://
//                                URLs of the sandbox (the sandbox has no network), removal of the
//                                camera image, the upgrade preparation
//   3350, 3351, 3365             camera upgrades with "/dev/shm/updateIPCFM.bin", their stop, the
//                                cameras' online check
// "/tmp/vkcore" is made when coresim starts serving and removed when it stops.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <json-c/json.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "coresim.h"
#include "bounded_text.h"
#include "network/network_records.h"
#include "nvr_path.h"
#include "system/maintenance_records.h"

extern char **environ;

namespace {

constexpr int RESTART_SECONDS = 40; // simulated time a restart takes
constexpr int DEFAULT_DEVICE_ID = 255;

// What the recorder tells about itself (3400), seeded from the database.
struct Identity {
    int32_t device_id = DEFAULT_DEVICE_ID;
    std::string model, software, hardware;
};

// What happened to the recorder, kept across its restarts.
struct Lifecycle {
    bool running = true;     // "/tmp/vkcore" is there
    int64_t back_at = 0;     // simulated time a restarting daemon is back
    int restarts = 0;
    FactoryRestoreRequest keep{}; // what the next factory restore keeps
    int factory_restores = 0;
    int prepared = 0;        // upgrade preparations (1721)
    std::vector<std::pair<int32_t, int32_t>> installs; // (reset flag, result) of each 1713
    std::vector<std::pair<std::string, int32_t>> downloads; // (URL, result) of each 1716
    std::vector<CameraUpgradeResult> camera_upgrades;
    int camera_upgrade_stops = 0;
};

struct MaintenanceState {
    Identity identity;
    Lifecycle life;
};

void seed_maintenance(MaintenanceState &state, RecorderModel &)
{
    char text[64];
    state.identity.device_id = get_param_int(VKDB_MAIN, "deviceid", DEFAULT_DEVICE_ID);
    get_param_value(VKDB_MAIN, "model", text, sizeof text, "NVR-3216");
    state.identity.model = text;
    get_param_value(VKDB_MAIN, "software_version", text, sizeof text, "7x.7.0.9");
    state.identity.software = text;
    get_param_value(VKDB_MAIN, "hardware_version", text, sizeof text, "V1.1");
    state.identity.hardware = text;
}

// A list of the part as a JSON array, one object per element with the members `fill` adds.
template <typename List, typename Fill> json_object *json_list(const List &list, Fill &&fill)
{
    json_object *array = json_object_new_array();
    for (const auto &element : list) {
        json_object *object = json_object_new_object();
        fill(object, element);
        json_object_array_add(array, object);
    }
    return array;
}

void put(json_object *object, const char *key, int value) { json_object_object_add(object, key, json_object_new_int(value)); }

void dump_maintenance(const MaintenanceState &state, const RecorderModel &, json_object *root)
{
    const Lifecycle &life = state.life;
    json_object *part = json_object_new_object();
    put(part, "deviceId", state.identity.device_id);
    json_object_object_add(part, "running", json_object_new_boolean(life.running));
    put(part, "restarts", life.restarts);
    put(part, "factoryRestores", life.factory_restores);
    put(part, "keepIp", life.keep.keep_ip);
    put(part, "keepUser", life.keep.keep_user);
    put(part, "upgradePreparations", life.prepared);
    json_object_object_add(part, "installs", json_list(life.installs, [](json_object *install, const auto &entry) {
                               put(install, "reset", entry.first);
                               put(install, "result", entry.second);
                           }));
    json_object_object_add(part, "downloads", json_list(life.downloads, [](json_object *download, const auto &entry) {
                               json_object_object_add(download, "url", json_object_new_string(entry.first.c_str()));
                               put(download, "result", entry.second);
                           }));
    json_object_object_add(part, "cameraUpgrades", json_list(life.camera_upgrades, [](json_object *camera, const auto &upgrade) {
                               put(camera, "chnid", upgrade.chnid);
                               put(camera, "status", upgrade.status);
                           }));
    put(part, "cameraUpgradeStops", life.camera_upgrade_stops);
    json_object_object_add(root, "maintenance", part);
}

CORESIM_MODEL_PART(MaintenanceState, seed_maintenance, dump_maintenance);

MaintenanceState &state_of(RecorderModel &model) { return model_part<MaintenanceState>(model); }

bool file_there(const char *recorder_path)
{
    struct stat st;
    return stat(nvr_path(recorder_path).c_str(), &st) == 0;
}

void set_running(MaintenanceState &state, bool running)
{
    state.life.running = running;
    const std::string path = nvr_path(CORE_RUNNING_FILE);
    if (running) {
        std::ofstream(path) << getpid() << '\n';
    } else {
        unlink(path.c_str());
    }
}

// A program beside coresim in the build (update, the sandbox's seeds).
std::string sibling_program(const char *name)
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return name;
    const std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + name;
}

// Runs a program with `args` and NVR_ROOT set to `root`, its output appended to the sandbox's
// var/log/coresim-tools.log; its exit status as the signed byte the program exited with, or -1.
int run_program(const std::string &program, const std::vector<std::string> &args, const std::string &root)
{
    std::vector<std::string> env_text;
    for (char **e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::string_view(*e).substr(0, 9) != "NVR_ROOT=")
            env_text.emplace_back(*e);
    env_text.push_back("NVR_ROOT=" + root);
    std::vector<char *> env, argv;
    for (std::string &e : env_text)
        env.push_back(e.data());
    env.push_back(nullptr);
    std::string name = program;
    argv.push_back(name.data());
    std::vector<std::string> arg_text = args;
    for (std::string &a : arg_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log = nvr_path("/var/log/coresim-tools.log");
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? static_cast<int8_t>(WEXITSTATUS(status)) : -1;
}

// The databases made afresh by the sandbox's seeds, keeping the accounts and the network record
// when asked. Connections other processes keep open read the new content at their next use.
bool restore_factory_settings(const FactoryRestoreRequest &keep)
{
    std::vector<UserRecord> users(USER_MAX_COUNT);
    int user_count = 0;
    if (keep.keep_user == 0 || read_users(VKDB_MAIN, users.data(), &user_count) != 0)
        user_count = 0;
    NetworkRecord network{};
    const bool keep_network = keep.keep_ip != 0 && read_network(VKDB_MAIN, &network) == 0;

    char scratch[] = "/tmp/.factory_XXXXXX";
    std::string fresh_root = nvr_path(scratch);
    if (mkdtemp(fresh_root.data()) == nullptr)
        return false;
    bool ok = run_program(sibling_program("nvr-sandbox-step-db"), {fresh_root}, fresh_root) == 0;
    for (const char *db : {VKDB_MAIN, VKDB_ANPR}) {
        const std::string fresh = fresh_root + db;
        if (ok && access(fresh.c_str(), F_OK) == 0)
            ok = vkdb_restore_from(db, fresh.c_str()) == 0;
    }
    std::error_code ignored;
    std::filesystem::remove_all(fresh_root, ignored);
    if (!ok)
        return false;
    if (user_count > 0) {
        vkdb_delete_all(VKDB_MAIN, k_user_kind);
        for (int i = 0; i < std::min(user_count, USER_MAX_COUNT); ++i)
            write_user(VKDB_MAIN, &users[i]);
    }
    if (keep_network)
        write_network(VKDB_MAIN, &network);
    return true;
}

// ---- restart ---------------------------------------------------------------------------------------

void on_restart(RecorderModel &model, CoreRequest &)
{
    MaintenanceState &state = state_of(model);
    set_running(state, false);
    state.life.back_at = model.clock.now() + RESTART_SECONDS;
    ++state.life.restarts;
}

// Back from a restart: the daemon reads the database again; its log and its clock go on.
void come_back(RecorderModel &model)
{
    const Lifecycle life = state_of(model).life;
    OplogArea log = std::move(model.oplog);
    const SimClock clock = model.clock;
    seed_model(model, clock.scale);
    model.oplog = std::move(log);
    model.clock = clock;
    MaintenanceState &state = state_of(model);
    state.life = life;
    set_running(state, true);
}

void on_service_start(RecorderModel &model) { set_running(state_of(model), true); }

void on_service_tick(RecorderModel &model)
{
    const MaintenanceState &state = state_of(model);
    if (!state.life.running && model.clock.now() >= state.life.back_at)
        come_back(model);
}

void on_service_stop(RecorderModel &model) { unlink(nvr_path(CORE_RUNNING_FILE).c_str()); }

// ---- factory restore and identity ------------------------------------------------------------------

void on_factory_keep(RecorderModel &model, CoreRequest &request)
{
    state_of(model).life.keep = request.arg<FactoryRestoreRequest>();
}

void on_factory_restore(RecorderModel &model, CoreRequest &)
{
    MaintenanceState &state = state_of(model);
    if (restore_factory_settings(state.life.keep))
        ++state.life.factory_restores;
    state.life.keep = FactoryRestoreRequest{};
}

void on_device_id(RecorderModel &model, CoreRequest &request)
{
    state_of(model).identity.device_id = request.arg<int32_t>();
}

void on_system_info(RecorderModel &model, CoreRequest &request)
{
    const Identity &identity = state_of(model).identity;
    SystemInfoRecord info{};
    info.device_id = identity.device_id;
    info.max_cameras = static_cast<int32_t>(std::count_if(model.channels.begin(), model.channels.end(),
                                                          [](const Channel &c) { return c.in_use; }));
    info.max_sensor = static_cast<int32_t>(model.alarms.inputs.size());
    info.max_alarm = static_cast<int32_t>(model.alarms.outputs.size());
    info.max_audio_out = 1;
    info.display_num = 2;
    info.rs485_ports = 1;
    info.network_ports = 2;
    info.vkddns = 1;
    copy_text(info.serial, "VK" + identity.model + "0123456789");
    copy_text(info.prefix, "VK");
    copy_text(info.product, identity.model);
    copy_text(info.software, identity.software);
    copy_text(info.hw_version, identity.hardware);
    copy_text(info.mac, model.network.mac);
    info.talk = 1;
    request.answer_record(info);
}

// ---- recorder firmware -----------------------------------------------------------------------------

void on_install(RecorderModel &model, CoreRequest &request)
{
    MaintenanceState &state = state_of(model);
    const int32_t reset = request.arg<int32_t>();
    int32_t result = run_program(sibling_program("update"), {"-u"}, nvr_root());
    unlink(nvr_path(RECORDER_IMAGE).c_str()); // consumed, installed or not
    if (result == 0 && reset != 0)
        restore_factory_settings(FactoryRestoreRequest{});
    state.life.installs.emplace_back(reset, result);
    request.answer_record(result);
}

void on_prepare(RecorderModel &model, CoreRequest &) { ++state_of(model).life.prepared; }

void on_check(RecorderModel &model, CoreRequest &request)
{
    OnlineCheckRecord check{};
    copy_text(check.version, state_of(model).identity.software);
    copy_text(check.description, "The firmware is up to date");
    request.answer_record(check);
}

// A download from a file:// URL naming a sandbox file, into one of the two image paths.
int32_t download(const std::string &url, const std::string &target)
{
    constexpr std::string_view scheme = "file://";
    if (url.substr(0, scheme.size()) != scheme || (target != RECORDER_IMAGE && target != CAMERA_IMAGE))
        return -1;
    const std::string source = url.substr(scheme.size());
    struct stat st;
    if (source.empty() || source.front() != '/' || source.find("..") != std::string::npos ||
        stat(nvr_path(source).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    std::error_code error;
    std::filesystem::copy_file(nvr_path(source), nvr_path(target), std::filesystem::copy_options::overwrite_existing, error);
    return error ? -1 : 0;
}

void on_download(RecorderModel &model, CoreRequest &request)
{
    const auto wanted = request.arg<OnlineDownloadRequest>();
    const std::string url(field_text(wanted.url));
    const int32_t result = download(url, std::string(field_text(wanted.target)));
    state_of(model).life.downloads.emplace_back(url, result);
    request.answer_record(result);
}

void on_camera_image_delete(RecorderModel &, CoreRequest &request)
{
    unlink(nvr_path(CAMERA_IMAGE).c_str());
    request.answer_record(int32_t{0});
}

// ---- camera firmware -------------------------------------------------------------------------------

void on_camera_upgrade(RecorderModel &model, CoreRequest &request)
{
    const auto upgrade = request.arg<CameraUpgradeRequest>();
    const int channel = upgrade.chnid;
    const bool camera = channel >= 0 && static_cast<size_t>(channel) < model.channels.size() && model.channels[channel].in_use;
    const std::string image(field_text(upgrade.image));
    CameraUpgradeResult result{channel, camera && image == CAMERA_IMAGE && file_there(CAMERA_IMAGE) ? 0 : -1};
    state_of(model).life.camera_upgrades.push_back(result);
    request.answer_record(result);
}

void on_camera_upgrade_stop(RecorderModel &model, CoreRequest &) { ++state_of(model).life.camera_upgrade_stops; }

void on_camera_check(RecorderModel &model, CoreRequest &request)
{
    const auto mask = request.arg<uint64_t>();
    std::vector<OnlineCheckRecord> checks(CAMERA_CHECK_RECORDS);
    for (int channel = 0; channel < CAMERA_CHECK_RECORDS; ++channel)
        if ((mask >> channel) & 1)
            copy_text(checks[channel].description, "The firmware is up to date");
    request.answer(checks.data(), checks.size() * sizeof(OnlineCheckRecord));
}

constexpr FamilyHandler k_maintenance[] = {
    {Role::Observes, request(REQ_RESTART), on_restart},
    {Role::Observes, request(REQ_FACTORY_KEEP), on_factory_keep},
    {Role::Observes, request(REQ_FACTORY_RESTORE), on_factory_restore},
    {Role::Observes, request(REQ_DEVICE_ID), on_device_id},
    {Role::Answers, row("/1009"), on_system_info},
    {Role::Answers, row("/1010"), on_install},
    {Role::Observes, request(REQ_UPGRADE_PREPARE), on_prepare},
    {Role::Answers, row("/6087"), on_check},
    {Role::Answers, row("/6085"), on_download},
    {Role::Answers, row("/6086"), on_camera_image_delete},
    {Role::Answers, row("/6083"), on_camera_upgrade},
    {Role::Observes, request(REQ_CAMERA_UPGRADE_STOP), on_camera_upgrade_stop},
    {Role::Answers, row("/6089"), on_camera_check},
};

} // namespace

CORESIM_FAMILY(maintenance, k_maintenance);
CORESIM_SERVICE(maintenance, on_service_start, on_service_tick, on_service_stop);
