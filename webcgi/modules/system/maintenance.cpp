// Maintenance family: restart ("/1004") and the restart state the page polls ("/1005"), factory
// restore ("/1006"), configuration export, download and import through the configuration tool
// "vkprofile" ("/1007", "/1013", "/1008"), system information ("/1009", "/1020"), host name and
// device id ("/1012"), the acknowledgements of two upgrade notes ("/1023", "/1024"), firmware
// installation from an upload ("/1010", "/1011", "/1034") or from the network ("/6085"-"/6088"),
// and camera firmware ("/6082"-"/6084", "/6089").
//
// The core daemon does the heavy work: it restarts, restores, downloads and installs. Firmware
// images lie at fixed paths in /dev/shm (maintenance_records.h) before their requests run; this
// family only tests for them, removes them and names them to the daemon.
//
// Files named by others are taken with care: the exported configuration is downloaded only when
// it is a regular file the tool named in the export directory, under the tool's name pattern,
// and an imported file only when it is an upload's own file in /tmp. No request text reaches a
// command line: the tool runs with an argument vector, and the import file is handed to it under
// a name of our own.
#include "maintenance.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "cgic.h"
#include "kit.h"
#include "lib/vk_process.h"
#include "maintenance_records.h"
#include "modules/network/network_records.h"
#include "modules/video/motion_records.h"
#include "nvr_path.h"
#include "system_files.h"
#include "web_utils.h"

namespace {

constexpr const char *CONFIG_TOOL = "vkprofile";
constexpr int MOTION_INTERVAL_REPAIRED = 20;
constexpr size_t EXPORT_POINTER_LIMIT = 256;    // bytes of the pointer file "/1007" reads
constexpr size_t DOWNLOAD_POINTER_LIMIT = 1168; // ... and "/1013"
constexpr size_t DOWNLOAD_PIECE = 4095;
constexpr size_t UPTIME_LIMIT = 64;

void log_maintenance(int sub_type) { kit_log({.sub_type = sub_type, .parameter = LOG_PARAMETER_MAINTENANCE}); }

// The restart of "/1004", also after a successful installation.
void restart_recorder()
{
    log_maintenance(LOG_SUB_RESTART);
    kit_notice(REQ_RESTART);
}

bool exists(const char *recorder_path)
{
    struct stat st;
    return lstat(nvr_path(recorder_path).c_str(), &st) == 0;
}

void answer_result(int32_t result)
{
    JsonPtr answer(json_object_new_object());
    json_put_int(answer.get(), "res", result);
    kit_answer_json(answer.get());
}

// The int32 result word at the start of a daemon answer; false when the answer is shorter.
bool result_word(const DaemonAnswer &answer, int32_t *result)
{
    if (answer.length < sizeof(int32_t))
        return false;
    std::memcpy(result, answer.payload, sizeof *result);
    return true;
}

// The exported file's path as the configuration tool wrote it: at most `limit` bytes of the
// pointer file, up to its first NUL. False when the pointer file is missing or no regular file.
bool read_export_pointer(size_t limit, std::string &path)
{
    const int fd = open_regular_file(nvr_path(EXPORT_POINTER_FILE));
    if (fd < 0)
        return false;
    std::string text(limit, '\0');
    text.resize(read_up_to(fd, text.data(), limit));
    close(fd);
    path = text.substr(0, text.find('\0'));
    return true;
}

// The base name of `path` when it names an exported configuration: directly in the export
// directory, the tool's prefix, a stamp of digits and '_', the tool's suffix. "" otherwise.
std::string_view exported_name(std::string_view path)
{
    const std::string directory = std::string(EXPORT_DIRECTORY) + "/";
    const std::string_view prefix = EXPORT_NAME_PREFIX, suffix = EXPORT_NAME_SUFFIX;
    if (!path.starts_with(directory))
        return "";
    const std::string_view name = path.substr(directory.size());
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return "";
    const std::string_view stamp = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return stamp.find_first_not_of("0123456789_") == std::string_view::npos ? name : "";
}

// The recorder path of the upload a request names: "/tmp/<name>" of a regular file (no link),
// the whole text or the part before its last " & " (an upload's parameter follows it). "" when
// the request names no such file.
std::string uploaded_file(const char *request)
{
    const std::string_view text = request != nullptr ? request : "";
    auto upload = [](std::string_view path) {
        constexpr std::string_view directory = "/tmp/";
        if (!path.starts_with(directory))
            return false;
        const std::string_view name = path.substr(directory.size());
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
            name.find('\0') != std::string_view::npos)
            return false;
        struct stat st;
        return lstat(nvr_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };
    if (upload(text))
        return std::string(text);
    const size_t separator = text.rfind(" & ");
    if (separator != std::string_view::npos && upload(text.substr(0, separator)))
        return std::string(text.substr(0, separator));
    return "";
}

// The first record of a daemon answer as a JSON object of its fields; false (no answer) when
// the answer holds no whole record.
template <typename Record> bool answer_record(const DaemonAnswer &answer)
{
    if (answer.count < 1)
        return false;
    Record record;
    std::memcpy(&record, answer.payload, sizeof record);
    JsonPtr object(json_object_new_object());
    record_to_json(record_fields<Record>(), &record, object.get());
    kit_answer_json(object.get());
    return true;
}

// ---- system information ------------------------------------------------------------------------------

// Where each member of the system information answer comes from, in the answer's order.
enum class InfoSource { Empty, Field, ParamInt, ParamText, Uptime, Resource };
struct InfoMember {
    const char *key;
    InfoSource source;
    const char *name = nullptr;     // the record field's key, or the config parameter
    const char *fallback = nullptr; // a text parameter's default
    int size = 0;                   // a text parameter's buffer
};
constexpr InfoMember k_system_info_answer[] = {
    {"hostName", InfoSource::Empty},
    {"deviceName", InfoSource::Field, "deviceName"},
    {"deviceId", InfoSource::Field, "deviceId"},
    {"product", InfoSource::Field, "deviceName"},
    {"hwver", InfoSource::Field, "hwver"},
    {"software", InfoSource::Field, "software"},
    {"oemversion", InfoSource::Field, "oemversion"},
    {"sn", InfoSource::Field, "sn"},
    {"prefix", InfoSource::Field, "prefix"},
    {"pluginVersion", InfoSource::ParamText, "plugin_version", "1.0", 32},
    {"mpluginVersion", InfoSource::ParamText, "mplugin_version", "1.0", 32},
    {"macAddress", InfoSource::Field, "macAddress"},
    {"vkddns", InfoSource::Field, "vkddns"},
    {"uptime", InfoSource::Uptime},
    {"sncode", InfoSource::Field, "sn"},
    {"resource", InfoSource::Resource},
    {"vkfsDbup", InfoSource::ParamInt, "vkfs_dbup"},
    {"transProtocol", InfoSource::ParamInt, "transport_protocol"},
    {"streamInfo", InfoSource::ParamInt, "stream_information"},
    {"oemonlineupdate", InfoSource::ParamInt, "oemupdateonline"},
    {"company", InfoSource::ParamText, "company", "Varkstone", 64},
    {"isSupportTalk", InfoSource::Field, "isSupportTalk"},
};
constexpr auto k_system_resources = fields_in_order<SystemInfoRecord>(
    {"displayNum", "maxAudioOut", "maxNetworkLan", "maxSensor", "maxAlarm", "maxCameras", "masRs485"});

// The "uptime" tool's line, cut before its user count (or before its load figures).
std::string uptime_text()
{
    char text[UPTIME_LIMIT + 1] = "";
    if (FILE *pipe = vk_vpopen("uptime", "r")) {
        text[std::fread(text, 1, UPTIME_LIMIT, pipe)] = '\0';
        vk_vpclose(pipe);
    }
    std::string_view line(text);
    auto cut_before = [&](size_t at, size_t back) { line = line.substr(0, at >= back ? at - back : 0); };
    if (const size_t users = line.find("users"); users != std::string_view::npos)
        cut_before(users, 5);
    else if (const size_t l = line.find('l'); l != std::string_view::npos)
        cut_before(l, 2);
    return std::string(line);
}

void add_info_member(json_object *answer, const InfoMember &member, const SystemInfoRecord &info)
{
    switch (member.source) {
    case InfoSource::Empty:
        json_put_text(answer, member.key, "");
        break;
    case InfoSource::Field:
        if (const RecordField *field = find_field(record_fields<SystemInfoRecord>(), member.name)) {
            RecordField renamed = *field;
            renamed.key = member.key;
            record_to_json({&renamed, 1}, &info, answer);
        }
        break;
    case InfoSource::ParamInt:
        json_put_int(answer, member.key, get_param_int(VKDB_MAIN, member.name, 0));
        break;
    case InfoSource::ParamText: {
        std::string text(static_cast<size_t>(member.size), '\0');
        get_param_value(VKDB_MAIN, member.name, text.data(), member.size, member.fallback);
        json_put_text(answer, member.key, text.c_str());
        break;
    }
    case InfoSource::Uptime:
        json_put_text(answer, member.key, uptime_text());
        break;
    case InfoSource::Resource: {
        json_object *resources = json_object_new_object();
        record_to_json(k_system_resources, &info, resources);
        json_object_object_add(answer, member.key, resources);
        break;
    }
    }
}

// The result of the last installation the daemon answered (0: installed).
int32_t g_install_result = -1;

bool take_install_result(const DaemonAnswer &answer)
{
    return result_word(answer, &g_install_result);
}

} // namespace

// ---- restart and factory restore ---------------------------------------------------------------------

int on_set_system_reboot(const char *)
{
    restart_recorder();
    kit_answer_ok();
    return 0;
}

int on_get_reboot_state(const char *)
{
    kit_answer_text(access(nvr_path(CORE_RUNNING_FILE).c_str(), R_OK) == 0 ? "OK" : "NO OK");
    // Channel 0's motion intervals must never be 0. The page polls every second: the record is
    // read first, and written only when a value needs the repair.
    MotionRecord motion{};
    read_motion(VKDB_MAIN, &motion, 0);
    if (motion.interval != 0 && motion.email_interval != 0)
        return 0;
    kit_update_record<MotionRecord>(k_kind_motion, 0, [](MotionRecord &stored) {
        const bool repair = stored.interval == 0 || stored.email_interval == 0;
        if (stored.interval == 0)
            stored.interval = MOTION_INTERVAL_REPAIRED;
        if (stored.email_interval == 0)
            stored.email_interval = MOTION_INTERVAL_REPAIRED;
        return repair;
    });
    return 0;
}

int on_set_factory_default(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    FactoryRestoreRequest keep{};
    keep.keep_ip = body.int_of("keepIp");
    keep.keep_user = body.int_of("keepUser");
    // The daemon restores and restarts after the answer.
    kit_answer_ok();
    kit_notice(REQ_FACTORY_KEEP, keep);
    kit_notice(REQ_FACTORY_RESTORE);
    log_maintenance(LOG_SUB_FACTORY_RESTORE);
    kit_notice(REQ_RESTART);
    return 0;
}

// ---- configuration export and import ----------------------------------------------------------------

int on_set_config_export(const char *)
{
    if (web_run({CONFIG_TOOL, "-e", EXPORT_DIRECTORY}) != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return 0;
    }
    std::string path;
    std::string answer = "OK";
    if (read_export_pointer(EXPORT_POINTER_LIMIT, path) && path.find('/') != std::string::npos)
        answer = "OK filename=" + path.substr(path.rfind('/') + 1) + "\r\n";
    log_maintenance(LOG_SUB_CONFIG_EXPORT);
    kit_answer_text(answer.c_str());
    return 0;
}

int on_get_config_export_file(const char *)
{
    std::string path;
    if (!read_export_pointer(DOWNLOAD_POINTER_LIMIT, path))
        return 0;
    const std::string name(exported_name(path));
    if (name.empty())
        return 0;
    const std::string host_path = nvr_path(path);
    const int fd = open_regular_file(host_path);
    if (fd < 0)
        return 0;
    FILE *out = cgiOut != nullptr ? cgiOut : stdout;
    std::fprintf(out, "Content-Type:application/octet-stream\r\n");
    std::fprintf(out, "Content-Disposition: attachment; filename= %s\r\n\r\n", name.c_str());
    char piece[DOWNLOAD_PIECE];
    for (size_t n; (n = read_up_to(fd, piece, sizeof piece)) > 0;)
        std::fwrite(piece, 1, n, out);
    std::fflush(out);
    close(fd);
    unlink(host_path.c_str());
    return 0;
}

int on_set_config_import(const char *request)
{
    const std::string upload = uploaded_file(request);
    if (upload.empty()) {
        cgi_error_to_webserver(CGI_TEXT);
        return 0;
    }
    // The tool reads the file under a name of our own, so that no text of the request reaches
    // its command line; a refused file goes back under its own name.
    std::string ours = nvr_path("/tmp/.config_import_XXXXXX");
    const int fd = mkstemp(ours.data());
    if (fd < 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return 0;
    }
    close(fd);
    const std::string ours_recorder = "/tmp/" + ours.substr(ours.rfind('/') + 1);
    const std::string upload_host = nvr_path(upload);
    if (std::rename(upload_host.c_str(), ours.c_str()) != 0) {
        unlink(ours.c_str());
        cgi_error_to_webserver(CGI_TEXT);
        return 0;
    }
    if (web_run({CONFIG_TOOL, "-i", ours_recorder}) != 0) {
        std::rename(ours.c_str(), upload_host.c_str());
        cgi_error_to_webserver(CGI_TEXT);
        return 0;
    }
    if (unlink(ours.c_str()) != 0) {
        cgi_error_to_webserver(CGI_TEXT);
        return 0;
    }
    kit_answer_ok();
    log_maintenance(LOG_SUB_CONFIG_IMPORT);
    return 0;
}

// ---- system information and identity -----------------------------------------------------------------

int on_get_system_info(const char *)
{
    kit_exchange();
    return 0;
}

bool on_get_system_info_cb(const DaemonAnswer &answer)
{
    if (answer.count < 1)
        return false; // no record: nothing is written, the wait ends in the error answer
    SystemInfoRecord info;
    std::memcpy(&info, answer.payload, sizeof info);
    JsonPtr object(json_object_new_object());
    for (const InfoMember &member : k_system_info_answer)
        add_info_member(object.get(), member, info);
    kit_answer_json(object.get());
    return true;
}

int on_set_device_name(const char *request)
{
    JsonRequest body; // hostName and deviceId 1-255 required
    if (!kit_read_json(request, body))
        return 0;
    const std::string_view host_name = body.text("hostName");
    if (host_name.empty())
        return 0;
    const int32_t device_id = body.int_of("deviceId");
    kit_update_record<NetworkRecord>(k_network_kind, 0, [&](NetworkRecord &network) {
        std::memset(network.host_name, 0, sizeof network.host_name);
        copy_text(network.host_name, host_name);
        return true;
    });
    set_param_int(VKDB_MAIN, "deviceid", device_id);
    kit_notice(REQ_DEVICE_ID, device_id);
    SettingsChangedNotice changed{};
    copy_text(changed.group, "hostname");
    kit_notice(REQ_SETTINGS_CHANGED, changed);
    kit_answer_ok();
    return 0;
}

// Acknowledgements: the page has shown the note, which then stays away.
int on_set_storage_upgrade_seen(const char *)
{
    set_param_int(VKDB_MAIN, "vkfs_dbup", 0);
    kit_answer_ok();
    return 0;
}

int on_set_permission_update_seen(const char *)
{
    set_param_int(VKDB_MAIN, "permission_update", 0);
    kit_answer_ok();
    return 0;
}

// ---- recorder firmware ---------------------------------------------------------------------------

int on_set_firmware_upgrade(const char *request)
{
    // "temp & <query>": the reset flag asks for "reset" within the query's first 7 characters.
    const std::string_view text = request != nullptr ? request : "";
    const size_t separator = text.find(" & ");
    const std::string_view query = separator == std::string_view::npos ? "" : text.substr(separator + 3);
    const int32_t reset = query.substr(0, 7).find("reset") != std::string_view::npos ? 1 : 0;
    log_maintenance(LOG_SUB_FIRMWARE_INSTALL);
    if (!kit_exchange(reset)) {
        kit_answer_text("0");
        return 0;
    }
    if (g_install_result == 0)
        restart_recorder();
    return 0;
}

bool on_set_firmware_upgrade_cb(const DaemonAnswer &answer)
{
    if (!take_install_result(answer))
        return false;
    const std::string text = g_install_result == 0 ? "OK" : std::to_string(g_install_result);
    kit_answer_text(text.c_str());
    return true;
}

int on_get_firmware_removed(const char *)
{
    kit_answer_text(exists(RECORDER_IMAGE) ? "Error" : "OK");
    return 0;
}

int on_set_upgrade_prepare(const char *)
{
    kit_notice(REQ_UPGRADE_PREPARE);
    nvr_sleep_ms(500);
    answer_result(0);
    return 0;
}

int on_set_firmware_download(const char *request)
{
    JsonRequest body; // type 0 (the recorder's image) or 1 (the cameras') required
    if (!kit_read_json(request, body))
        return 0;
    OnlineDownloadRequest download{};
    copy_text(download.url, body.text("url"));
    copy_text(download.target, body.int_of("type") == 0 ? RECORDER_IMAGE : CAMERA_IMAGE);
    kit_exchange(download);
    return 0;
}

bool on_firmware_result_cb(const DaemonAnswer &answer)
{
    int32_t result = 0;
    if (!result_word(answer, &result))
        return false;
    answer_result(result);
    return true;
}

int on_set_firmware_delete(const char *request)
{
    JsonRequest body; // type 0 or 1 required
    if (!kit_read_json(request, body))
        return 0;
    if (body.int_of("type") == 1) {
        kit_exchange();
        return 0;
    }
    if (vk_check_file_exist(RECORDER_IMAGE) == 0)
        unlink(nvr_path(RECORDER_IMAGE).c_str());
    answer_result(0);
    return 0;
}

int on_get_firmware_online(const char *)
{
    kit_exchange();
    return 0;
}

bool on_get_firmware_online_cb(const DaemonAnswer &answer) { return answer_record<OnlineCheckRecord>(answer); }

int on_set_firmware_online_upgrade(const char *)
{
    kit_notice(REQ_UPGRADE_PREPARE);
    log_maintenance(LOG_SUB_FIRMWARE_INSTALL);
    if (!kit_exchange(int32_t{0}))
        return 0;
    if (g_install_result == 0)
        restart_recorder();
    return 0;
}

bool on_set_firmware_online_upgrade_cb(const DaemonAnswer &answer)
{
    if (!take_install_result(answer))
        return false;
    answer_result(g_install_result);
    return true;
}

// ---- camera firmware ---------------------------------------------------------------------------------

int on_get_camera_image_uploaded(const char *)
{
    kit_answer_text(exists(CAMERA_IMAGE) ? "OK" : "Error");
    return 0;
}

int on_set_camera_upgrade(const char *request)
{
    JsonRequest body; // chnid 0-63 required
    if (!kit_read_json(request, body))
        return 0;
    CameraUpgradeRequest upgrade{};
    upgrade.chnid = body.int_of("chnid");
    upgrade.reset = body.int_of("reset");
    copy_text(upgrade.image, CAMERA_IMAGE);
    kit_exchange(upgrade);
    return 0;
}

bool on_set_camera_upgrade_cb(const DaemonAnswer &answer) { return answer_record<CameraUpgradeResult>(answer); }

int on_set_camera_upgrade_stop(const char *)
{
    unlink(nvr_path(CAMERA_IMAGE).c_str());
    kit_notice(REQ_CAMERA_UPGRADE_STOP);
    kit_answer_ok();
    return 0;
}

int on_get_camera_firmware_online(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    // '1' at position i selects channel i + 1 (bit i); '0' skips it; anything else ends the list.
    const std::string_view channels = body.text("ch");
    uint64_t mask = 0;
    for (size_t i = 0; i < channels.size() && i < CAMERA_CHECK_RECORDS; ++i) {
        if (channels[i] == '1')
            mask |= uint64_t{1} << i;
        else if (channels[i] != '0')
            break;
    }
    kit_exchange(mask);
    return 0;
}

bool on_get_camera_firmware_online_cb(const DaemonAnswer &answer)
{
    // One object per channel, always 64: channels the answer holds no record for read as zeros.
    JsonPtr object(json_object_new_object());
    json_object *checks = json_object_new_array();
    json_object_object_add(object.get(), "check", checks);
    const auto *records = static_cast<const char *>(answer.payload);
    for (int channel = 0; channel < CAMERA_CHECK_RECORDS; ++channel) {
        OnlineCheckRecord check{};
        if (channel < answer.count)
            std::memcpy(&check, records + channel * sizeof check, sizeof check);
        json_object *entry = json_object_new_object();
        record_to_json(record_fields<OnlineCheckRecord>(), &check, entry);
        json_object_array_add(checks, entry);
    }
    kit_answer_json(object.get());
    return true;
}
