// System and users module: the request rows of every system request code. The handlers live
// beside this file, one family per file:
//   login.cpp        sign-in, mail-link sign-in, sign-off entry
//   users.cpp        accounts (user records: user_records.h, their JSON fields: user_fields.h)
//   maintenance.cpp  restart, factory restore, configuration export and import, system
//                    information, firmware (records: maintenance_records.h)
//   logs.cpp         log catalogue, search, detail, CSV export, retention (log_records.h)
// Every awaited response is its row's own, so the module needs no answer table of its own.
#include <cstdint>

#include "kit.h"
#include "log_records.h"
#include "login.h"
#include "logs.h"
#include "maintenance.h"
#include "maintenance_records.h"
#include "request_row.h"
#include "user_fields.h"
#include "user_records.h"
#include "users.h"

namespace {
constexpr int INT_MAX32 = INT32_MAX;

// A name or digest that is missing or no text matches no account: nothing is required.
constexpr MemberSpec k_login_members[] = {{"userName", MemberType::Text}, {"md5", MemberType::Text}};

// The account fields a request takes come from the account field list; these narrow them.
constexpr MemberSpec k_user_add_limits[] = {
    {"type", MemberType::Int, 0, USER_TYPE_MAX, Required},
    {"permission", MemberType::Int, -1, INT_MAX32, Required},
    {"remotePermission", MemberType::Int, -1, INT_MAX32, Required},
};
constexpr auto k_user_add_members = user_members<user_add_takes, k_user_add_limits>();
constexpr MemberSpec k_user_change_limits[] = {{"id", MemberType::Int, 0, USER_MAX_COUNT - 1, Required}};
constexpr auto k_user_change_members = user_members<user_change_takes, k_user_change_limits>();
constexpr MemberSpec k_user_delete_members[] = {
    {"id", MemberType::Int, 0, USER_MAX_COUNT - 1, Required},
    {"type", MemberType::Int, 0, USER_TYPE_MAX, Required},
};

// Maintenance: what a factory restore keeps, the identity, the firmware's kind, camera lists.
constexpr auto k_factory_members = record_members<FactoryRestoreRequest>();
constexpr MemberSpec k_device_name_members[] = {
    {"hostName", MemberType::Text, INT32_MIN, INT32_MAX, Required},
    {"deviceId", MemberType::Int, 1, 255, Required},
};
constexpr auto k_camera_upgrade_members = record_members<CameraUpgradeRequest>();
constexpr MemberSpec k_firmware_kind_member[] = {{"type", MemberType::Int, 0, 1, Required}}; // 0 recorder, 1 cameras
constexpr auto k_firmware_download_members = join_members(k_firmware_kind_member, record_members<OnlineDownloadRequest>());
constexpr MemberSpec k_camera_check_members[] = {{"ch", MemberType::Text}};

// Logs: a search and an export take the same query; the times are local, in their own formats.
constexpr MemberSpec k_log_catalogue_members[] = {{"lan", MemberType::Text}};
constexpr MemberSpec k_log_query_members[] = {
    {"language", MemberType::Text, INT32_MIN, INT32_MAX, Required},
    {"mainType", MemberType::Int, 1, 64, Required},
    {"subTypeArr", MemberType::Array, INT32_MIN, INT32_MAX, Required, "[10]"},
    {"curPageNum", MemberType::Int, INT32_MIN, INT32_MAX, Required},
};
constexpr MemberSpec k_log_search_only[] = {
    {"startTime", MemberType::Text, INT32_MIN, INT32_MAX, Required, "\"2024-01-01 00:00:00\""},
    {"endTime", MemberType::Text, INT32_MIN, INT32_MAX, Required, "\"2024-12-31 23:59:59\""},
    {"chnMask", MemberType::Text},
    {"searchNoChn", MemberType::Int},
};
constexpr MemberSpec k_log_export_only[] = {
    {"startTime", MemberType::Text, INT32_MIN, INT32_MAX, Required, "\"2024-01-01T00:00:00\""},
    {"endTime", MemberType::Text, INT32_MIN, INT32_MAX, Required, "\"2024-12-31T23:59:59\""},
    {"ch", MemberType::Text},
    {"na", MemberType::Int},
};
constexpr auto k_log_search_members = join_members(k_log_query_members, k_log_search_only);
constexpr auto k_log_export_members = join_members(k_log_query_members, k_log_export_only);
constexpr MemberSpec k_log_detail_members[] = {
    {"mainTypeValue", MemberType::Int}, {"subTypeValue", MemberType::Int}, {"pts", MemberType::Int},
    {"parameterValue", MemberType::Int}, {"remote", MemberType::Int},     {"chanNo", MemberType::Int},
    {"size", MemberType::Int},          {"detail2", MemberType::Array},   {"ip", MemberType::Text},
    {"user", MemberType::Text},
};
constexpr auto k_retention_members = record_members<DiskMaintainRecord>();

constexpr ErrorAnswer JsonError = ErrorAnswer::Json;
constexpr ErrorAnswer TextError = ErrorAnswer::Text;
constexpr int WORD = sizeof(int32_t); // a result word
// Waits of the long requests, in 40 ms ticks.
constexpr int WAIT_120_S = 3000;
constexpr int WAIT_240_S = 6000;
constexpr int WAIT_600_S = 15000;

constexpr RequestRow k_system_rows[] = {
    {.code = "/1000", HANDLER(on_cgi_user_login), .intake = Intake::Json, .members = k_login_members,
     .right = Right::Public, .answer = Answer::Text,
     .description = "sign in with user name and password digest: type, rights, session id and device facts (JSON as text)"},
    {.code = "/1014", HANDLER(on_cgi_user_logout), .right = Right::SignedIn, .answer = Answer::Text,
     .description = "record the sign-off in the operation log"},
    {.code = "/1018", HANDLER(on_cgi_user_login_from_mail), .intake = Intake::Text, .right = Right::Public,
     .answer = Answer::Redirect, .no_answer = ErrorAnswer::Text, .daemon = {3504, 8504, sizeof(int32_t)},
     .builder = on_user_login_from_mail_cb,
     .description = "sign in from an alarm e-mail link: the recorder judges it; cookies of a temporary viewer and a redirect"},
    {.code = "/6070", HANDLER(on_get_user_list), .right = Right::Admin, .answer = Answer::Json,
     .description = "list the accounts in use"},
    {.code = "/6071", HANDLER(on_set_user_add), .intake = Intake::Json, .members = k_user_add_members,
     .right = Right::Admin, .answer = Answer::Text,
     .description = "add an account in the lowest free slot: id=N, FAILED_FULL or SAMEUSER"},
    {.code = "/6072", HANDLER(on_set_user_modify), .intake = Intake::Json, .members = k_user_change_members,
     .right = Right::Admin, .answer = Answer::Text,
     .description = "change the keys present of an account in use: OK or SAMEUSER"},
    {.code = "/6073", HANDLER(on_set_user_delete), .intake = Intake::Json, .members = k_user_delete_members,
     .right = Right::Admin, .answer = Answer::Text, .description = "delete an account (its slot becomes free)"},
    {.code = "/6074", HANDLER(on_get_oem_user_list), .right = Right::Admin, .answer = Answer::Json,
     .description = "list the accounts of the OEM database, without rights and channels"},
    {.code = "/6075", HANDLER(on_set_poe_camera_password), .right = Right::Admin, .answer = Answer::Text,
     .no_answer = ErrorAnswer::Json, .daemon = {3265, 8265, sizeof(int32_t)}, .builder = on_set_poe_camera_password_cb,
     .description = "change the password of the PoE-port cameras: the recorder's result as decimal text"},
    {.code = "/6076", HANDLER(on_set_poe_camera_password_nowait), .right = Right::Admin, .answer = Answer::Text,
     .daemon = {3267}, .description = "hand the PoE-camera password change to the recorder without waiting"},
    {.code = "/6077", HANDLER(on_set_user_notify), .right = Right::Admin, .answer = Answer::Text,
     .daemon = {3505}, .description = "tell the recorder that the accounts changed"},

    // ---- system maintenance: restart, restore, configuration, identity, firmware ----
    {.code = "/1004", HANDLER(on_set_system_reboot), .right = Right::Shutdown, .answer = Answer::Text,
     .daemon = {REQ_RESTART}, .description = "restart the recorder"},
    // Public: a restart ends the sessions on the RAM disk, and the page polls until the recorder is back.
    {.code = "/1005", HANDLER(on_get_reboot_state), .right = Right::Public, .answer = Answer::Text,
     .description = "OK once the core daemon runs again after a restart, else NO OK"},
    {.code = "/1006", HANDLER(on_set_factory_default), .intake = Intake::Json, .members = k_factory_members,
     .right = Right::Admin, .answer = Answer::Text, .daemon = {REQ_FACTORY_KEEP},
     .description = "restore the factory settings (keeping the network or the accounts if asked), then restart"},
    {.code = "/1007", HANDLER(on_set_config_export), .right = Right::Admin, .answer = Answer::Text,
     .description = "export the configuration to a file: OK filename=NAME"},
    {.code = "/1008", HANDLER(on_set_config_import), .intake = Intake::Upload, .right = Right::Admin,
     .answer = Answer::Text, .description = "import an uploaded configuration file"},
    {.code = "/1009", HANDLER(on_get_system_info), .right = Right::SignedIn, .answer = Answer::Json,
     .no_answer = JsonError, .daemon = {REQ_SYSTEM_INFO, REQ_SYSTEM_INFO + 5000, sizeof(SystemInfoRecord)},
     .builder = on_get_system_info_cb, .description = "system information: model, versions, serial number, uptime, resources"},
    {.code = "/1010", HANDLER(on_set_firmware_upgrade), .intake = Intake::UploadStream, .right = Right::Admin,
     .answer = Answer::Text, .no_answer = ErrorAnswer::Own, // "0"
     .daemon = {REQ_FIRMWARE_INSTALL, REQ_FIRMWARE_INSTALL + 5000, WORD, WAIT_240_S}, .builder = on_set_firmware_upgrade_cb,
     .description = "install the uploaded firmware image (query reset: factory settings too): OK and restart, or the result"},
    {.code = "/1011", HANDLER(on_get_firmware_removed), .right = Right::Admin, .answer = Answer::Text,
     .description = "OK once the uploaded firmware image is gone, else Error"},
    {.code = "/1012", HANDLER(on_set_device_name), .intake = Intake::Json, .members = k_device_name_members,
     .right = Right::Settings, .answer = Answer::Text, .daemon = {REQ_DEVICE_ID},
     .description = "set the host name and the device id"},
    {.code = "/1013", HANDLER(on_get_config_export_file), .right = Right::Admin, .answer = Answer::File,
     .description = "download the exported configuration file (account digests, service passwords), then remove it"},
    {.code = "/1020", HANDLER(on_get_system_info), .right = Right::SignedIn, .answer = Answer::Json,
     .no_answer = JsonError, .daemon = {REQ_SYSTEM_INFO, REQ_SYSTEM_INFO + 5000, sizeof(SystemInfoRecord)},
     .builder = on_get_system_info_cb, .description = "system information (as /1009)"},
    {.code = "/1023", HANDLER(on_set_storage_upgrade_seen), .right = Right::Storage, .answer = Answer::Text,
     .description = "the note of the storage database upgrade was shown"},
    {.code = "/1024", HANDLER(on_set_permission_update_seen), .right = Right::SignedIn, .answer = Answer::Text,
     .description = "the note of the permission update was shown"},
    {.code = "/1034", HANDLER(on_set_upgrade_prepare), .right = Right::Admin, .answer = Answer::Json,
     .daemon = {REQ_UPGRADE_PREPARE}, .description = "prepare the recorder for a firmware upload"},
    {.code = "/6082", HANDLER(on_get_camera_image_uploaded), .intake = Intake::UploadRaw, .right = Right::Admin,
     .answer = Answer::Text, .description = "OK when the uploaded camera firmware image is there, else Error"},
    {.code = "/6083", HANDLER(on_set_camera_upgrade), .intake = Intake::Json, .members = k_camera_upgrade_members,
     .right = Right::Admin, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError, .no_answer = TextError,
     .daemon = {REQ_CAMERA_UPGRADE, REQ_CAMERA_UPGRADE + 5000, sizeof(CameraUpgradeResult), WAIT_600_S},
     .builder = on_set_camera_upgrade_cb, .description = "upgrade one camera with the uploaded camera firmware"},
    {.code = "/6084", HANDLER(on_set_camera_upgrade_stop), .right = Right::Admin, .answer = Answer::Text,
     .daemon = {REQ_CAMERA_UPGRADE_STOP}, .description = "stop the camera upgrades and remove the camera firmware image"},
    {.code = "/6085", HANDLER(on_set_firmware_download), .intake = Intake::Json, .members = k_firmware_download_members,
     .right = Right::Admin, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError, .no_answer = TextError,
     .daemon = {REQ_FIRMWARE_DOWNLOAD, REQ_FIRMWARE_DOWNLOAD + 5000, WORD, WAIT_240_S}, .builder = on_firmware_result_cb,
     .description = "download recorder (type 0) or camera (type 1) firmware from a URL"},
    {.code = "/6086", HANDLER(on_set_firmware_delete), .intake = Intake::Json, .members = k_firmware_kind_member,
     .right = Right::Admin, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError, .no_answer = TextError,
     .daemon = {REQ_CAMERA_FIRMWARE_DELETE, REQ_CAMERA_FIRMWARE_DELETE + 5000, WORD}, .builder = on_firmware_result_cb,
     .description = "delete downloaded recorder (type 0) or camera (type 1) firmware"},
    {.code = "/6087", HANDLER(on_get_firmware_online), .right = Right::Admin, .answer = Answer::Json,
     .no_answer = TextError, .daemon = {REQ_FIRMWARE_CHECK, REQ_FIRMWARE_CHECK + 5000, sizeof(OnlineCheckRecord)},
     .builder = on_get_firmware_online_cb, .description = "newer recorder firmware offered online"},
    {.code = "/6088", HANDLER(on_set_firmware_online_upgrade), .right = Right::Admin, .answer = Answer::Json,
     .no_answer = JsonError, .daemon = {REQ_FIRMWARE_INSTALL, REQ_FIRMWARE_INSTALL + 5000, WORD, WAIT_240_S},
     .builder = on_set_firmware_online_upgrade_cb, .description = "install the downloaded recorder firmware, then restart"},
    {.code = "/6089", HANDLER(on_get_camera_firmware_online), .intake = Intake::Json, .members = k_camera_check_members,
     .right = Right::Admin, .answer = Answer::Json, .bad_body = JsonError, .no_answer = TextError,
     .daemon = {REQ_CAMERA_FIRMWARE_CHECK, REQ_CAMERA_FIRMWARE_CHECK + 5000, sizeof(OnlineCheckRecord), WAIT_120_S},
     .builder = on_get_camera_firmware_online_cb, .description = "newer firmware offered online for the listed cameras"},

    // ---- logs: catalogue, search, detail, export, retention ----
    {.code = "/1002", HANDLER(on_get_log_search), .intake = Intake::Json, .members = k_log_search_members,
     .right = Right::Retrieve, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .no_answer = JsonError, .daemon = {REQ_LOG_SEARCH, REQ_LOG_SEARCH + 5000, sizeof(LogSearchPage), WAIT_600_S},
     .builder = on_get_log_search_cb, .description = "search the log: one page of 100 entries"},
    {.code = "/1003", HANDLER(on_get_log_export), .intake = Intake::Json, .members = k_log_export_members,
     .right = Right::Retrieve, .answer = Answer::File, .no_answer = JsonError,
     .daemon = {REQ_LOG_EXPORT, REQ_LOG_EXPORT + 5000, sizeof(LogExportAnswer), WAIT_600_S},
     .builder = on_get_log_export_cb, .description = "export a whole log search as a CSV download"},
    {.code = "/1015", HANDLER(on_get_log_types), .intake = Intake::Json, .members = k_log_catalogue_members,
     .right = Right::Retrieve, .answer = Answer::Json, .bad_body = JsonError,
     .description = "the log's main and sub types with their names in a language"},
    {.code = "/1016", HANDLER(on_get_log_retention), .right = Right::Settings, .answer = Answer::Json,
     .description = "read the log and snapshot retention"},
    {.code = "/1017", HANDLER(on_set_log_retention), .intake = Intake::Json, .members = k_retention_members,
     .right = Right::Settings, .answer = Answer::Text, .daemon = {REQ_RETENTION_CHANGED},
     .description = "set the log and snapshot retention: -1, 0, 1 or an even number up to 12 each"},
    {.code = "/1021", HANDLER(on_get_log_detail), .intake = Intake::Json, .members = k_log_detail_members,
     .right = Right::Retrieve, .answer = Answer::Text, .no_answer = TextError,
     .daemon = {REQ_LOG_DETAIL, REQ_LOG_DETAIL + 5000, 1}, .builder = on_get_log_detail_cb,
     .description = "the detail text of one log entry"},
    {.code = "/1022", HANDLER(on_get_log_export_state), .right = Right::Retrieve, .answer = Answer::Text,
     .description = "OK while a log export is being produced, else NO"},
};
} // namespace

WEBCGI_MODULE(system, k_system_rows)
