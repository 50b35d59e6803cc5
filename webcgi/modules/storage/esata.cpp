// Storage module, eSATA family: the automatic backup to an eSATA disk (settings in the config
// database, start, stop, status and progress from the daemon), finding the export disk, and
// formatting the eSATA disk with its progress.
#include <cstdio>
#include <cstring>

#include "storage.h"
#include "web_utils.h"

namespace {

// The state of a running format (response 8540), in answer order.
constexpr auto k_format_info_fields = fields_in_order<FormatInfoRecord>({"status", "port", "type", "percent"});

} // namespace

// /6220: the auto-backup settings.
int on_get_esata_backup_info(const char *)
{
    EsataAutoBackupRecord backup{};
    read_esata_auto_backup(VKDB_MAIN, &backup);
    JsonPtr settings(json_object_new_object());
    record_to_json(k_esata_backup_fields, &backup, settings.get());
    kit_answer_json(settings.get());
    return 0;
}

// /6221: store the auto-backup settings built from the request (unless "stopBackup" is set), then
// tell the daemon to start or stop. The request carries the whole record: a member it leaves out
// is stored as 0 or an empty text.
int on_set_esata_backup_info(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    if (body.int_or("stopBackup", 0) == 0) {
        EsataAutoBackupRecord backup{};
        record_from_json(k_esata_backup_fields, body.get(), &backup);
        write_esata_auto_backup(VKDB_MAIN, &backup);
    }
    kit_exchange();
    return 0;
}

// /6222: progress of the running backup.
int on_get_esata_backup_progress(const char *)
{
    kit_exchange();
    return 0;
}

// Not a plain field list: the percentage is answered as a text with one decimal.
bool on_get_esata_backup_progress_cb(const DaemonAnswer &answer)
{
    BackupProgressRecord progress;
    std::memcpy(&progress, answer.payload, sizeof(progress));
    char percent[8];
    snprintf(percent, sizeof(percent), "%.1f", static_cast<double>(progress.percent));
    JsonPtr result(json_object_new_object());
    json_put_int(result.get(), "status", progress.status);
    json_put_text(result.get(), "percent", percent);
    json_put_text(result.get(), "last_time", field_text(progress.last_time));
    json_put_int(result.get(), "capacity", progress.capacity);
    kit_answer_json(result.get());
    return true;
}

// /6223: the disk to export to (the first the daemon marks as such).
int on_get_export_disk(const char *)
{
    kit_exchange();
    return 0;
}

bool on_get_export_disk_cb(const DaemonAnswer &answer)
{
    const char *bytes = static_cast<const char *>(answer.payload);
    JsonPtr result(json_object_new_object());
    for (int i = 0; i < answer.count; ++i) {
        ExportDiskRecord disk;
        std::memcpy(&disk, bytes + static_cast<size_t>(i) * sizeof(disk), sizeof(disk));
        if (disk.marker == EXPORT_DISK_MARKER) {
            json_put_int(result.get(), "port", disk.port);
            json_put_int(result.get(), "result", 0);
            kit_answer_json(result.get());
            return true;
        }
    }
    json_put_int(result.get(), "result", -1);
    kit_answer_json(result.get());
    return true;
}

// /6224: format the eSATA disk; the row checks "port" 0-36 and refuses with the JSON error.
int on_set_esata_format(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    kit_exchange(int32_t{body.int_of("port")});
    return 0;
}

// /6225: auto-backup status.
int on_get_backup_status(const char *)
{
    kit_exchange();
    return 0;
}

bool on_get_backup_status_cb(const DaemonAnswer &answer)
{
    JsonPtr result(json_object_new_object());
    json_put_int(result.get(), "status", payload_word(answer));
    kit_answer_json(result.get());
    return true;
}

// /6226: stop the auto backup.
int on_set_backup_stop(const char *)
{
    kit_exchange();
    return 0;
}

// /6227: state of a running format.
int on_get_format_info(const char *)
{
    kit_exchange();
    return 0;
}

bool on_get_format_info_cb(const DaemonAnswer &answer)
{
    JsonPtr info(json_object_new_object());
    record_to_json(k_format_info_fields, answer.payload, info.get());
    kit_answer_json(info.get());
    return true;
}
