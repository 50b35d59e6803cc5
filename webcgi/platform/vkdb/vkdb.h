// Config database: the recorder's settings in SQLite files ("/mnt/nand/app/vkdb.db",
// "/mnt/nand/app/anpr.db", "/mnt/nand2/oem.db", sandboxed through nvr_path).
//
// A process opens each file once, on first use, and keeps the connection until it exits. Every
// call is one transaction: BEGIN for reads, BEGIN IMMEDIATE for writes, so two writers queue up
// instead of failing and a busy file is waited for. The journal is a rollback journal truncated
// at every commit, with synchronous=FULL:
// - a request that only reads writes, truncates and syncs nothing;
// - a write is on the flash when the call returns (journal synced, then the file, then the
//   journal truncated and synced), so an "OK" answered after it survives a power cut;
// - the journal is empty between transactions; nothing relies on a log that outlives them.
//
// Two families:
// - parameters: text keys with integer or text values (get_param_int ...);
// - records: fixed-layout structures stored whole, keyed by kind, table name ("" where no table
//   name applies) and id. A kind is one row of a table of kinds (VkdbKind: name, record size,
//   offset of the 32-bit id inside the record); the documented read_/write_/copy_ functions are
//   thin wrappers over vkdb_read/vkdb_write/... (VKDB_RECORD_FUNCTIONS below writes them).
// A read of a missing record leaves the caller's buffer as it was; missing parameters give the
// caller's default.
//
// Read-change-write: vkdb_atomic runs a piece of work in one write transaction; every vkdb call
// on the same file inside it joins that transaction, so another process never sees, or
// overwrites, the state between the read and the write. Keep daemon exchanges and notices
// outside the work: the core daemon reads the same files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

constexpr const char *VKDB_MAIN = "/mnt/nand/app/vkdb.db";
constexpr const char *VKDB_ANPR = "/mnt/nand/app/anpr.db";
constexpr const char *VKDB_OEM = "/mnt/nand2/oem.db";

// Parameters.
int get_param_int(const char *db, const char *key, int default_value);
int set_param_int(const char *db, const char *key, int value);          // stores (adds if missing)
int get_param_value(const char *db, const char *key, char *buffer, int size, const char *default_value);
int set_param_value(const char *db, const char *key, const char *text); // existing key only; -1 if missing
int check_param_key(const char *db, const char *key);                   // non-zero: key missing
int add_param_value(const char *db, const char *key, const char *text);

// Records.
struct VkdbKind {
    const char *name;
    uint32_t size;      // bytes of one record
    uint32_t id_offset; // offset of the int32 id (channel, port, user id ...) inside the record
};

// Reads the record `id` into `record` (kind.size bytes); 0, or -1 when missing (buffer untouched).
int vkdb_read(const char *db, const VkdbKind &kind, int id, void *record, const char *table = "");
// Reads all records of the kind in id order into `array` (at most `max` records); stores their
// number in *count. 0 or -1.
int vkdb_read_all(const char *db, const VkdbKind &kind, void *array, int max, int *count,
                  const char *table = "");
// Stores the record under the id it carries.
int vkdb_write(const char *db, const VkdbKind &kind, const void *record, const char *table = "");
// Stores the record under an explicit id (the record's id field is set to `id` in the copy stored).
int vkdb_write_id(const char *db, const VkdbKind &kind, int id, const void *record, const char *table = "");
int vkdb_delete(const char *db, const VkdbKind &kind, int id, const char *table = "");
int vkdb_delete_all(const char *db, const VkdbKind &kind, const char *table = "");
// Writes `record` to every channel n (0-63) whose bit is set in `mask`, with n in its id field.
int vkdb_copy(const char *db, const VkdbKind &kind, const void *record, uint64_t mask,
              const char *table = "");
// Number of stored records of the kind.
int vkdb_count(const char *db, const VkdbKind &kind, const char *table = "");

// read_<kind>(db, record, id), write_<kind>(db, record), read_<kind>s(db, array, count) for a
// record struct TYPE. The array form reads at most MAX records.
#define VKDB_RECORD_FUNCTIONS(NAME, TYPE, KIND, MAX)                                            \
    inline int read_##NAME(const char *db, TYPE *record, int id) { return vkdb_read(db, KIND, id, record); } \
    inline int write_##NAME(const char *db, const TYPE *record) { return vkdb_write(db, KIND, record); }     \
    inline int read_##NAME##s(const char *db, TYPE *array, int *count) { return vkdb_read_all(db, KIND, array, MAX, count); }

// Runs `work` inside one write transaction on `db` (BEGIN IMMEDIATE ... COMMIT). vkdb calls on
// the same file made by `work` join it; `work` returning false, or a failed call inside it,
// rolls everything back. Nested vkdb_atomic calls on the same file join the outer one.
// 0 when committed, -1 otherwise.
int vkdb_atomic(const char *db, const std::function<bool()> &work);

// Read-change-write of one record in one transaction: the stored record `id` (a cleared record
// with `id` in its id field when missing) is handed to `change`, then stored under `id` unless
// `change` returns false. 0 when stored, -1 otherwise.
template <typename T, typename Change>
int vkdb_update(const char *db, const VkdbKind &kind, int id, Change &&change, const char *table = "")
{
    if (sizeof(T) != kind.size)
        return -1;
    return vkdb_atomic(db, [&] {
        T record;
        std::memset(static_cast<void *>(&record), 0, sizeof record);
        if (kind.id_offset + sizeof id <= sizeof record)
            std::memcpy(reinterpret_cast<char *>(&record) + kind.id_offset, &id, sizeof id);
        vkdb_read(db, kind, id, &record, table);
        if (!change(record))
            return false;
        return vkdb_write_id(db, kind, id, &record, table) == 0;
    });
}

// Closes the process's connections (also done at exit); the next call opens them again.
void vkdb_close_all();
