// Config-database stores of the event families beside motion (see event_families_records.h):
// records read and written by id and mask, the one integer column a list request sets, the
// exception trigger block and the exceptions' HTTP notifications.
#include "event_families_records.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Lays records of one kind end to end in a caller's buffer, each kind.size bytes, and record_at
// finds the one at an index. The readers fill that buffer id by id. The writers store only the ids
// a 64-bit mask picks, inside one vkdb_atomic transaction, so the first failed write ends the
// loop. A list request's integer column is looked up by table and column name in k_int_columns,
// then set on each masked record by reading it, patching that field and writing it back. The
// exception trigger block is a single record at id 0, and the exceptions' HTTP notifications are
// one row per exception number, in a table the caller may name.
char *record_at(void *records, const VkdbKind &kind, int index)
{
    return static_cast<char *>(records) + static_cast<size_t>(index) * kind.size;
}

// The integer columns a list request may set, by table and column name.
struct IntColumn {
    const char *table;
    const char *column;
    const VkdbKind *kind;
    uint32_t offset;
};
constexpr IntColumn k_int_columns[] = {
    {"video_loss", "tri_alarms", &k_kind_video_loss, offsetof(VideoLossRecord, tri_alarms)},
};

constexpr const char *k_exception_names[EXCEPTIONS] = {
    "diskFull", "diskError", "noDisk", "networkDisconnected", "ipConflict", "illegalAccess", "recordError", "raidDegraded",
};

} // namespace

int read_records_by_id(const char *db, const VkdbKind &kind, void *records, int count)
{
    // The id field must fit inside one record; a null buffer or a count of zero or less returns -1
    // and leaves the buffer untouched.
    if (records == nullptr || count <= 0 || kind.id_offset + sizeof(int32_t) > kind.size)
        return -1;
    // Each record starts zeroed with its id already written, so an id the store cannot read stays
    // zeros plus its id; read results are not checked, so the call returns 0 once past the guard.
    std::memset(records, 0, static_cast<size_t>(count) * kind.size);
    for (int id = 0; id < count; ++id) {
        char *record = record_at(records, kind, id);
        const int32_t stored_id = id;
        std::memcpy(record + kind.id_offset, &stored_id, sizeof stored_id);
        vkdb_read(db, kind, id, record);
    }
    return 0;
}

int write_records_by_mask(const char *db, const VkdbKind &kind, const void *records, int count, uint64_t mask)
{
    if (records == nullptr || count <= 0 || count > EVENT_CHANNELS)
        return -1;
    // An empty mask writes nothing and succeeds without opening a transaction.
    if (mask == 0)
        return 0;
    // Example: mask 0b101 writes ids 0 and 2 only; the result is vkdb_atomic's own.
    return vkdb_atomic(db, [&] {
        for (int id = 0; id < count; ++id)
            if ((mask & (uint64_t{1} << id)) &&
                vkdb_write_id(db, kind, id, record_at(const_cast<void *>(records), kind, id)) != 0)
                return false;
        return true;
    });
}

int copy_table_column_int(const char *db, const char *table, const char *column, int value, uint64_t mask)
{
    if (table == nullptr || column == nullptr)
        return -1;
    for (const IntColumn &c : k_int_columns) {
        // A name pair not in the table falls through to -1, even with an empty mask; a known pair
        // with an empty mask returns 0.
        if (std::string_view(table) != c.table || std::string_view(column) != c.column)
            continue;
        if (mask == 0)
            return 0;
        const VkdbKind &kind = *c.kind;
        return vkdb_atomic(db, [&] {
            for (int id = 0; id < EVENT_CHANNELS; ++id) {
                if (!(mask & (uint64_t{1} << id)))
                    continue;
                // The whole record is read first, zeroed and with its id set as in
                // read_records_by_id, so only the column's four bytes change.
                std::vector<char> record(kind.size, '\0');
                const int32_t stored_id = id;
                std::memcpy(record.data() + kind.id_offset, &stored_id, sizeof stored_id);
                vkdb_read(db, kind, id, record.data());
                std::memcpy(record.data() + c.offset, &value, sizeof value);
                if (vkdb_write_id(db, kind, id, record.data()) != 0)
                    return false;
            }
            return true;
        });
    }
    return -1;
}

int read_trigger_alarms(const char *db, int32_t values[EXCEPTION_TRIGGERS])
{
    if (values == nullptr)
        return -1;
    ExceptionTriggerRecord record{};
    const int result = vkdb_read(db, k_kind_trigger_alarms, 0, &record);
    // The values are copied whether or not the read succeeded, so a failed read hands back zeros
    // together with its error result.
    std::memcpy(values, record.values, sizeof record.values);
    return result;
}

int write_trigger_alarms(const char *db, const int32_t values[EXCEPTION_TRIGGERS])
{
    if (values == nullptr)
        return -1;
    ExceptionTriggerRecord record{};
    std::memcpy(record.values, values, sizeof record.values);
    return vkdb_write(db, k_kind_trigger_alarms, &record);
}

int read_http_notification_params_init(const char *db, HttpNotificationParams records[EXCEPTIONS], const char *table)
{
    if (records == nullptr)
        return -1;
    for (int n = 0; n < EXCEPTIONS; ++n) {
        StoredExceptionHttp row{};
        row.number = n;
        // Channel -1 and the number are preset, so an exception with no stored row comes back with
        // channel -1; a null table is passed as an empty name.
        row.params.channel = -1;
        vkdb_read(db, k_kind_exception_http, n, &row, table != nullptr ? table : "");
        records[n] = row.params;
    }
    return 0;
}

int write_http_notification_params_batch(const char *db, const HttpNotificationParams records[EXCEPTIONS],
                                         const char *table)
{
    if (records == nullptr)
        return -1;
    // All EXCEPTIONS rows go in one transaction, and the first failed write stops it.
    return vkdb_atomic(db, [&] {
        for (int n = 0; n < EXCEPTIONS; ++n) {
            StoredExceptionHttp row{};
            row.number = n;
            row.params = records[n];
            if (vkdb_write(db, k_kind_exception_http, &row, table != nullptr ? table : "") != 0)
                return false;
        }
        return true;
    });
}

const char *get_exception_name(int number)
{
    // An out-of-range number gets an empty name rather than null.
    return number >= 0 && number < EXCEPTIONS ? k_exception_names[number] : "";
}
