// Storage module: disks, formatting, RAID, network disks, quotas, recycle mode, groups, eSATA and
// automatic backup. This file is the module's map: one request row per code (what it takes, the
// right it needs, what it answers, the daemon exchange it waits for and the builder of that
// answer), the few responses that are no row's own, and the registration. The handlers live in
// the family files beside it (see storage.h).
#include "request_row.h"
#include "storage.h"

namespace {

// Used as the upper bound of an Int member that only has to be 0 or more, as in "level" 0..k_any,
// or that may be any value, as in "enable" INT32_MIN..k_any.
constexpr int32_t k_any = INT32_MAX;

// The port is checked against 0-35 (STORAGE_MAX_DISKS - 1) and the property against 0-1, and both
// are required. "group" has no range and no Required flag, so any integer passes the row.
constexpr MemberSpec k_disk_settings_members[] = {
    {"portId", MemberType::Int, 0, STORAGE_MAX_DISKS - 1, Required},
    {"property", MemberType::Int, 0, 1, Required},
    {"group", MemberType::Int},
};
// The row lets an id of 10-15 through, while on_set_raid_delete does its own check of 10-16.
// "sata_cnt" goes to the daemon as given and is not worked out from the mask. on_set_raid_create
// reads only bits 0-15 of "sata_port". For example, sata_port 5 (bits 0 and 2) gives members 0 and
// 2, whatever sata_cnt says.
constexpr MemberSpec k_raid_create_members[] = {
    {"id", MemberType::Int, 10, 15, Required},
    {"enable", MemberType::Int, INT32_MIN, k_any, Required},
    {"level", MemberType::Int, 0, k_any, Required},
    {"sata_cnt", MemberType::Int, 0, k_any, Required},
    {"sata_port", MemberType::Int, 0, k_any, Required},
};
// A non-zero "hotflag" sends the row's request 3423. A zero sends REQ_HOT_SPARE_CLEAR (3424),
// whose answer 8424 is listed in k_storage_answers.
constexpr MemberSpec k_hot_spare_members[] = {{"port", MemberType::Int}, {"hotflag", MemberType::Int}};
// on_set_raid_rebuild puts "diskport" first and "raidport" second in RaidRebuildPayload, which is
// the payload's field order.
constexpr MemberSpec k_rebuild_members[] = {{"diskport", MemberType::Int}, {"raidport", MemberType::Int}};
// A list of ports: the first "num" elements of "port".
constexpr MemberSpec k_port_list_members[] = {{"num", MemberType::Int}, {"port", MemberType::Array}};
// Only the member types are fixed here: there are no bounds and no Required flags, so the row does
// not check "num" against the array lengths.
constexpr MemberSpec k_nas_add_members[] = {
    {"num", MemberType::Int},         {"type", MemberType::Int},       {"port", MemberType::Array},
    {"vendor", MemberType::Array},    {"address", MemberType::Array},  {"directory", MemberType::Array},
    {"userName", MemberType::Array},  {"password", MemberType::Array},
};
// The answer can hold up to 64 share paths of 256 bytes each. That is why this row waits for
// sizeof(ShareListRecord) bytes, with a fourth daemon value of 6000.
constexpr MemberSpec k_nas_search_members[] = {{"port", MemberType::Int}, {"serverAddr", MemberType::Text}};
// Unlike the add row, which takes arrays for a list of disks, an edit names one disk, so each
// description member is a single Text.
constexpr MemberSpec k_nas_edit_members[] = {
    {"port", MemberType::Int},       {"type", MemberType::Int},       {"vendor", MemberType::Text},
    {"address", MemberType::Text},   {"directory", MemberType::Text}, {"userName", MemberType::Text},
    {"password", MemberType::Text},
};
// Made from RecycleModeRecord, the same record that on_set_recycle_mode fills through
// record_fields. The accepted members therefore follow the record's fields.
constexpr auto k_recycle_mode_members = record_members<RecycleModeRecord>();
// hddType picks the daemon request for the removal. That is why answers 8421 and 8508 appear in
// k_storage_answers as well as the row's own 8496.
constexpr MemberSpec k_disk_remove_members[] = {{"port", MemberType::Int}, {"hddType", MemberType::Int}};
// Only "enable" is checked here. read_quota_info then keeps at most 64 elements of "quota_array"
// and skips any element whose channel is missing or outside 0-255.
constexpr MemberSpec k_quota_members[] = {
    {"enable", MemberType::Int, INT32_MIN, k_any, Required},
    {"quota_array", MemberType::Array},
};
// An absent "group_enable" reads as 0 in on_set_group_info, which stores mode 0 and answers OK
// without renaming anything. Names in "channel" rename at most min(elements, 16, stored groups)
// groups.
constexpr MemberSpec k_group_members[] = {{"group_enable", MemberType::Int}, {"channel", MemberType::Array}};
// This extra member is appended to the eSATA backup record's own members in k_backup_members.
constexpr MemberSpec k_stop_backup_member[] = {{"stopBackup", MemberType::Int}};
// The members are the fields of EsataAutoBackupRecord plus "stopBackup". /6221 therefore accepts
// the settings and the stop flag in the same body.
constexpr auto k_backup_members = record_members<EsataAutoBackupRecord>(k_stop_backup_member);
// The upper bound is STORAGE_MAX_DISKS itself, so ports 0-36 pass, one more than the 0-35 that
// k_disk_settings_members allows.
constexpr MemberSpec k_esata_format_members[] = {{"port", MemberType::Int, 0, STORAGE_MAX_DISKS, Required}};

// Every storage code needs the storage right; most answer a one-word status from the daemon.
constexpr Right R = Right::Storage;
// Used in a row's no_answer, bad_body or refused field to say the failure is answered as plain
// text.
constexpr ErrorAnswer TextError = ErrorAnswer::Text;
// As TextError, but the failure is answered as JSON. Row /6224 sets all three fields to this, so
// each of its failures answers JSON.
constexpr ErrorAnswer JsonError = ErrorAnswer::Json;
// Four bytes is the answer size of rows whose response is one int32 status. payload_word reads
// word n at byte 4*n, so on_get_quota_info_cb takes "enable" from bytes 0-3 and the entry count
// from bytes 4-7.
constexpr int WORD = 4; // a status word

// Each daemon triple is request, response and expected answer size; a few rows add a fourth value
// (15000 for a format, 6000, 3000). Rows that give only .request (/6101, /6210) have no response
// or builder listed. Rows with no daemon field at all (/6103, /6108, /6109, /6220) have none
// listed either, so their handlers answer by themselves, as on_get_raid_mode and on_set_raid_mode
// do.
constexpr RequestRow k_storage_rows[] = {
    // Disks, formatting and RAID.
    {.code = "/6100", HANDLER(on_get_disk_info), .right = R, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {3433, 8433, sizeof(DaemonDiskRecord)}, .builder = on_get_storage_info_cb,
     .description = "list the disks: the daemon's merged with the configured network disks"},
    {.code = "/6101", HANDLER(on_set_disk_info), .intake = Intake::Json, .members = k_disk_settings_members,
     .right = R, .answer = Answer::Text, .daemon = {.request = 3435},
     .description = "set a disk's property and group"},
    {.code = "/6102", HANDLER(on_set_disk_format), .intake = Intake::Number, .right = R, .answer = Answer::Text,
     .no_answer = JsonError, .daemon = {3434, 8434, WORD, 15000}, .builder = on_set_disk_format_cb,
     .description = "format the disk on a port 0-36"},
    {.code = "/6103", HANDLER(on_get_format_progress), .intake = Intake::Number, .right = R, .answer = Answer::Text,
     .description = "format progress of a port 0-16 (answers OK; the disk list has the figures)"},
    {.code = "/6104", HANDLER(on_set_raid_create), .intake = Intake::Json, .members = k_raid_create_members,
     .right = R, .answer = Answer::Text, .no_answer = TextError, .daemon = {3420, 8420, WORD, 6000},
     .builder = on_storage_result_text_cb, .description = "create a RAID array"},
    {.code = "/6105", HANDLER(on_set_raid_delete), .intake = Intake::Number, .right = R, .answer = Answer::Text,
     .no_answer = TextError, .daemon = {3421, 8421, WORD}, .builder = on_storage_result_text_cb,
     .description = "remove the RAID array of an id 10-16"},
    {.code = "/6106", HANDLER(on_set_raid_hot_spare), .intake = Intake::Json, .members = k_hot_spare_members,
     .right = R, .answer = Answer::Text, .no_answer = TextError, .daemon = {3423, 8423, WORD},
     .builder = on_storage_result_text_cb, .description = "set a hot spare (3423), or clear it (3424)"},
    {.code = "/6107", HANDLER(on_set_raid_rebuild), .intake = Intake::Json, .members = k_rebuild_members,
     .right = R, .answer = Answer::Text, .no_answer = TextError, .daemon = {3425, 8425, WORD},
     .builder = on_storage_result_text_cb, .description = "rebuild a RAID array onto a disk"},
    {.code = "/6108", HANDLER(on_get_raid_mode), .right = R, .answer = Answer::Text,
     .description = "read the RAID mode"},
    {.code = "/6109", HANDLER(on_set_raid_mode), .intake = Intake::Number, .right = R, .answer = Answer::Text,
     .description = "set the RAID mode (anything but 1 stores 0)"},

    // Network disks, recycle mode, SMART, removal, quotas and groups.
    {.code = "/6200", HANDLER(on_set_nas_delete), .intake = Intake::Json, .members = k_port_list_members,
     .right = R, .answer = Answer::Text, .no_answer = TextError, .daemon = {3508, 8508, WORD},
     .builder = on_storage_result_text_cb, .description = "delete network disks"},
    {.code = "/6201", HANDLER(on_set_nas_add), .intake = Intake::Json, .members = k_nas_add_members, .right = R,
     .answer = Answer::Json, .no_answer = TextError, .daemon = {3507, 8507, WORD}, .builder = on_set_nas_info_cb,
     .description = "add network disks"},
    {.code = "/6202", HANDLER(on_get_nas_search), .intake = Intake::Json, .members = k_nas_search_members,
     .right = R, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {3440, 8440, sizeof(ShareListRecord), 6000}, .builder = on_get_nas_search_cb,
     .description = "search a server for shares"},
    {.code = "/6203", HANDLER(on_set_nas_edit), .intake = Intake::Json, .members = k_nas_edit_members, .right = R,
     .answer = Answer::Json, .no_answer = TextError, .daemon = {3439, 8439, WORD}, .builder = on_set_nas_info_cb,
     .description = "edit a network disk"},
    {.code = "/6204", HANDLER(on_set_recycle_mode), .intake = Intake::Json, .members = k_recycle_mode_members,
     .right = R, .answer = Answer::Json, .no_answer = JsonError, .daemon = {3475, 8475, WORD},
     .builder = on_set_recycle_mode_cb, .description = "set the recycle (overwrite) mode"},
    {.code = "/6205", HANDLER(on_get_recycle_mode), .right = R, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {3431, 8431, sizeof(RecycleModeRecord)}, .builder = on_get_recycle_mode_cb,
     .description = "read the recycle mode"},
    {.code = "/6206", HANDLER(on_get_smart_info), .intake = Intake::Json, .members = k_port_list_members,
     .right = R, .answer = Answer::Json, .no_answer = JsonError, .daemon = {3403, 8403, sizeof(SmartResultRecord)},
     .builder = on_get_smart_info_cb, .description = "SMART self-evaluation of the last port listed"},
    {.code = "/6207", HANDLER(on_set_disk_remove), .intake = Intake::Json, .members = k_disk_remove_members,
     .right = R, .answer = Answer::Text, .no_answer = TextError, .daemon = {3496, 8496, WORD},
     .builder = on_storage_result_text_cb,
     .description = "remove a local disk (3496), a RAID array (3421) or a network disk (3508)"},
    {.code = "/6208", HANDLER(on_get_quota_info), .right = R, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {3529, 8529, sizeof(QuotaEntry)}, .builder = on_get_quota_info_cb,
     .description = "read the channel quotas with the groups and disks"},
    {.code = "/6209", HANDLER(on_set_quota_info), .intake = Intake::Json, .members = k_quota_members, .right = R,
     .answer = Answer::Text, .no_answer = TextError, .daemon = {3530, 8530, WORD},
     .builder = on_storage_result_text_cb, .description = "set the channel quotas"},
    {.code = "/6210", HANDLER(on_set_group_info), .intake = Intake::Json, .members = k_group_members, .right = R,
     .answer = Answer::Text, .daemon = {.request = 3442},
     .description = "set the group mode and rename the groups"},

    // eSATA and automatic backup.
    {.code = "/6220", HANDLER(on_get_esata_backup_info), .right = R, .answer = Answer::Json,
     .description = "read the eSATA auto-backup settings"},
    {.code = "/6221", HANDLER(on_set_esata_backup_info), .intake = Intake::Json, .members = k_backup_members,
     .right = R, .answer = Answer::Json, .no_answer = JsonError, .daemon = {1316, 6316, WORD},
     .builder = on_storage_result_json_cb, .description = "store the eSATA auto-backup settings, or stop it"},
    {.code = "/6222", HANDLER(on_get_esata_backup_progress), .right = R, .answer = Answer::Json,
     .no_answer = JsonError, .daemon = {1317, 6317, sizeof(BackupProgressRecord)},
     .builder = on_get_esata_backup_progress_cb, .description = "progress of the eSATA auto backup"},
    {.code = "/6223", HANDLER(on_get_export_disk), .right = R, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {3457, 8457, sizeof(ExportDiskRecord)}, .builder = on_get_export_disk_cb,
     .description = "find the export disk"},
    {.code = "/6224", HANDLER(on_set_esata_format), .intake = Intake::Json, .members = k_esata_format_members,
     .right = R, .answer = Answer::Json, .bad_body = JsonError, .refused = JsonError,
     .no_answer = JsonError,
     .daemon = {3535, 8535, WORD, 3000}, .builder = on_storage_result_json_cb,
     .description = "format the eSATA disk"},
    {.code = "/6225", HANDLER(on_get_backup_status), .right = R, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {3536, 8536, WORD}, .builder = on_get_backup_status_cb,
     .description = "status of the eSATA auto backup"},
    {.code = "/6226", HANDLER(on_set_backup_stop), .right = R, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {3537, 8537, WORD}, .builder = on_storage_result_json_cb,
     .description = "stop the eSATA auto backup"},
    {.code = "/6227", HANDLER(on_get_format_info), .right = R, .answer = Answer::Json, .no_answer = JsonError,
     .daemon = {3540, 8540, sizeof(FormatInfoRecord)}, .builder = on_get_format_info_cb,
     .description = "state of a running format"},
};

// Responses that are no row's own: the second answer of a format, and the requests that /6106
// and /6207 send in place of their rows' own.
constexpr ModuleAnswer k_storage_answers[] = {
    {8402, WORD, on_set_disk_format_cb},     // /6102: the format finished
    {8424, WORD, on_storage_result_text_cb}, // /6106: hot spare cleared
    {8421, WORD, on_storage_result_text_cb}, // /6207: RAID array removed
    {8508, WORD, on_storage_result_text_cb}, // /6207: network disk removed
};

} // namespace

// Registers the rows together with k_storage_answers. This is how the responses listed there (the
// second format answer and the replies to the requests that /6106 and /6207 send in place of their
// rows' own) are given to the builders named beside them.
WEBCGI_MODULE_WITH_ANSWERS(storage, k_storage_rows, k_storage_answers)
