// Config database on SQLite (see vkdb.h). Schema, the same in all three files:
//   params(key TEXT PRIMARY KEY, value TEXT)
//   records(kind TEXT, tbl TEXT, id INTEGER, data BLOB, PRIMARY KEY(kind, tbl, id))
//
// Connections: one per file and process, opened at the first call that needs it and kept until
// the process ends. Exit does not close them: between transactions nothing is pending (the
// journal is empty, no lock is held), so the system's closing of the file is all a close would
// do, at a tenth of a small request's instructions; exit only waits for a transaction another
// thread has open. A connection inherited through fork() is never used by the child (SQLite's
// locks belong to the process that took them); the child opens its own.
//
// SQLite's memory statistics are off: every allocation would take a lock to count them, and
// nothing reads them.
//
// Journal: rollback journal, journal_mode=TRUNCATE, synchronous=FULL. A read takes a shared lock
// and reads; it writes nothing (unlike WAL mode, whose shared-memory index every reader updates).
// A commit syncs the journal, writes and syncs the file, truncates the journal and syncs it
// again, so the write is on the flash when the call returns and the journal is empty between
// transactions. A file found in WAL mode (made by an older build) is turned back once.
//
// Threads: the library is called from the main thread and from the daemon channel's receiving
// thread; one recursive lock per process keeps a transaction on one thread at a time.
#include "vkdb.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "sandbox/nvr_path.h"

namespace {

constexpr int k_busy_timeout_ms = 30000;
constexpr int k_busy_retries = 200;

// Statements are compiled once per connection; the SQL texts are the literals below, so their
// addresses name them.
struct CachedStatement {
    const char *sql;
    sqlite3_stmt *st;
};

struct Connection {
    std::string recorder_path;
    sqlite3 *handle = nullptr;
    pid_t owner = 0;              // the process that opened it
    bool has_schema = false;
    bool writer_modes_set = false; // journal and sync modes, set before the first write
    int depth = 0;                // > 0 inside a transaction
    bool reading = false;         // the open transaction is a read transaction (vkdb_reading)
    bool failed = false;          // a call inside the open transaction failed
    std::vector<CachedStatement> statements;
};

std::recursive_mutex g_lock;
std::vector<Connection *> g_connections;
bool g_exit_wait_registered = false;

void make_parent_dirs(const std::string &path)
{
    for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
        mkdir(path.substr(0, pos).c_str(), 0755);
}

bool exec(sqlite3 *db, const char *sql)
{
    for (int attempt = 0; attempt < k_busy_retries; ++attempt) {
        int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            return true;
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            return false;
        usleep(10000);
    }
    return false;
}

// Both tables exist. Loads the schema, which the first statement would load anyway, without
// compiling a query for it.
bool schema_present(sqlite3 *db)
{
    return sqlite3_table_column_metadata(db, "main", "params", nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr) == SQLITE_OK &&
           sqlite3_table_column_metadata(db, "main", "records", nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr) == SQLITE_OK;
}

void close_connection(Connection *c)
{
    for (CachedStatement &s : c->statements)
        sqlite3_finalize(s.st);
    c->statements.clear();
    if (c->handle)
        sqlite3_close_v2(c->handle);
    c->handle = nullptr;
}

// The header of the open file says WAL (file format versions 2).
bool in_wal_mode(sqlite3 *handle)
{
    sqlite3_file *file = nullptr;
    unsigned char header[20] = {};
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || file == nullptr ||
        file->pMethods == nullptr || file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK)
        return false;
    return header[18] == 2 || header[19] == 2;
}

// Rollback journal truncated at commit, every commit synced. Setting the journal mode of a file
// in WAL mode writes it back to a rollback journal. A transaction keeps at most 1 MiB of changed
// pages in memory and writes the rest out as it goes (a copy of schedules to 64 channels changes
// 1.6 MB: a few more syncs instead of all of it in RAM).
void set_writer_modes(Connection &c)
{
    c.writer_modes_set = exec(c.handle, "PRAGMA journal_mode=TRUNCATE;PRAGMA synchronous=FULL;PRAGMA cache_size=-1024");
}

// At exit: a transaction that another thread has open ends before the process does.
void wait_for_transactions_at_exit() { std::lock_guard<std::recursive_mutex> hold(g_lock); }

// Opens the file. A missing file is created only for a write: a read of a database that does not
// exist finds nothing and leaves no file behind.
Connection *open_connection(const char *recorder_path, bool write)
{
    const std::string path = nvr_path(recorder_path);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (access(path.c_str(), F_OK) != 0) {
        if (!write)
            return nullptr;
        make_parent_dirs(path);
        flags |= SQLITE_OPEN_CREATE;
    }
    static const int memory_statistics_off = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)memory_statistics_off; // refused once SQLite was set up by another caller: harmless
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(path.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(handle);
        return nullptr;
    }
    sqlite3_busy_timeout(handle, k_busy_timeout_ms);

    auto *c = new Connection;
    c->recorder_path = recorder_path;
    c->handle = handle;
    c->owner = getpid();
    // A file in WAL mode is written back to a rollback journal before anything reads it (a WAL
    // reader would write the index files); any other gets its modes before its first write.
    if (in_wal_mode(handle))
        set_writer_modes(*c);
    c->has_schema = schema_present(handle);
    g_connections.push_back(c);
    if (!g_exit_wait_registered) {
        g_exit_wait_registered = true;
        std::atexit(wait_for_transactions_at_exit);
    }
    return c;
}

Connection *connection_for(const char *recorder_path, bool write)
{
    if (recorder_path == nullptr)
        return nullptr;
    const pid_t self = getpid();
    for (Connection *c : g_connections)
        if (c->owner == self && c->recorder_path == recorder_path)
            return c;
    return open_connection(recorder_path, write);
}

// Runs `work` as one transaction on the file's connection, or as part of the transaction that is
// open on it. Reads outside a transaction run in SQLite's own statement transaction: one shared
// lock, nothing written.
template <typename Work> bool transaction(const char *file, bool write, Work &&work)
{
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    Connection *c = connection_for(file, write);
    if (c == nullptr)
        return false;
    if (c->depth > 0) {
        bool ok = (write ? !c->reading : c->has_schema) && work(*c);
        if (!ok && write && !c->reading)
            c->failed = true;
        return ok;
    }
    if (!write)
        return c->has_schema && work(*c);

    if (!c->writer_modes_set)
        set_writer_modes(*c);
    if (!exec(c->handle, "BEGIN IMMEDIATE"))
        return false;
    c->depth = 1;
    c->failed = false;
    bool ok = true;
    if (!c->has_schema) {
        ok = exec(c->handle,
                  "CREATE TABLE IF NOT EXISTS params(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                  "CREATE TABLE IF NOT EXISTS records(kind TEXT NOT NULL, tbl TEXT NOT NULL, id INTEGER NOT NULL,"
                  " data BLOB NOT NULL, PRIMARY KEY(kind, tbl, id));");
        c->has_schema = ok;
    }
    ok = ok && work(*c) && !c->failed;
    c->depth = 0;
    if (ok)
        ok = exec(c->handle, "COMMIT");
    if (!ok) {
        exec(c->handle, "ROLLBACK");
        // The schema may have been created by this rolled-back transaction.
        c->has_schema = schema_present(c->handle);
    }
    return ok;
}

// A compiled statement of the connection, reset and unbound when it goes out of scope; step()
// waits out a busy file.
struct Stmt {
    sqlite3_stmt *st = nullptr;
    Stmt(Connection &c, const char *sql)
    {
        for (const CachedStatement &s : c.statements)
            if (s.sql == sql) {
                st = s.st;
                return;
            }
        if (sqlite3_prepare_v3(c.handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            st = nullptr;
            return;
        }
        c.statements.push_back({sql, st});
    }
    ~Stmt()
    {
        if (st) {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    explicit operator bool() const { return st != nullptr; }
    Stmt &text(int i, const char *v)
    {
        sqlite3_bind_text(st, i, v ? v : "", -1, SQLITE_STATIC);
        return *this;
    }
    Stmt &integer(int i, int64_t v)
    {
        sqlite3_bind_int64(st, i, v);
        return *this;
    }
    Stmt &blob(int i, const void *data, int size)
    {
        sqlite3_bind_blob(st, i, data, size, SQLITE_STATIC);
        return *this;
    }
    int step()
    {
        int rc;
        int attempts = 0;
        while ((rc = sqlite3_step(st)) == SQLITE_BUSY && attempts++ < k_busy_retries) {
            sqlite3_reset(st);
            usleep(10000);
        }
        return rc;
    }
};

constexpr const char *k_sql_param_get = "SELECT value FROM params WHERE key=?";
constexpr const char *k_sql_param_probe = "SELECT 1 FROM params WHERE key=?";
constexpr const char *k_sql_param_put = "INSERT OR REPLACE INTO params(key, value) VALUES(?, ?)";
constexpr const char *k_sql_record_get = "SELECT data FROM records WHERE kind=? AND tbl=? AND id=?";
constexpr const char *k_sql_record_all = "SELECT data FROM records WHERE kind=? AND tbl=? ORDER BY id";
constexpr const char *k_sql_record_put = "INSERT OR REPLACE INTO records(kind, tbl, id, data) VALUES(?, ?, ?, ?)";
constexpr const char *k_sql_record_delete = "DELETE FROM records WHERE kind=? AND tbl=? AND id=?";
constexpr const char *k_sql_record_delete_all = "DELETE FROM records WHERE kind=? AND tbl=?";
constexpr const char *k_sql_record_count = "SELECT count(*) FROM records WHERE kind=? AND tbl=?";

bool get_param_text(const char *db, const char *key, std::string &out)
{
    bool found = false;
    transaction(db, false, [&](Connection &c) {
        Stmt s(c, k_sql_param_get);
        if (!s)
            return false;
        s.text(1, key);
        if (s.step() == SQLITE_ROW) {
            const unsigned char *v = sqlite3_column_text(s.st, 0);
            out = v ? reinterpret_cast<const char *>(v) : "";
            found = true;
        }
        return true;
    });
    return found;
}

bool put_param(const char *db, const char *key, const char *value, bool must_exist, bool must_be_new)
{
    if (key == nullptr || value == nullptr)
        return false;
    bool stored = false;
    transaction(db, true, [&](Connection &c) {
        if (must_exist || must_be_new) {
            Stmt probe(c, k_sql_param_probe);
            if (!probe)
                return false;
            probe.text(1, key);
            bool exists = probe.step() == SQLITE_ROW;
            if ((must_exist && !exists) || (must_be_new && exists))
                return true;
        }
        Stmt s(c, k_sql_param_put);
        if (!s)
            return false;
        s.text(1, key).text(2, value);
        stored = s.step() == SQLITE_DONE;
        return stored;
    });
    return stored;
}

int32_t record_id(const VkdbKind &kind, const void *record)
{
    int32_t id = 0;
    if (kind.id_offset + sizeof id <= kind.size)
        std::memcpy(&id, static_cast<const char *>(record) + kind.id_offset, sizeof id);
    return id;
}

bool store_record(Connection &c, const VkdbKind &kind, const char *table, int id, const void *record)
{
    std::string copy; // outlives the statement that binds it
    Stmt s(c, k_sql_record_put);
    if (!s)
        return false;
    s.text(1, kind.name).text(2, table).integer(3, id);
    if (kind.id_offset + sizeof(int32_t) <= kind.size && record_id(kind, record) != id) {
        copy.assign(static_cast<const char *>(record), kind.size);
        int32_t v = id;
        std::memcpy(copy.data() + kind.id_offset, &v, sizeof v);
        s.blob(4, copy.data(), static_cast<int>(kind.size));
    } else {
        s.blob(4, record, static_cast<int>(kind.size));
    }
    return s.step() == SQLITE_DONE;
}

// Copies a stored blob into a record of the kind's size, zero-filling what the blob lacks.
void fill_record(void *record, const VkdbKind &kind, sqlite3_stmt *st)
{
    const void *data = sqlite3_column_blob(st, 0);
    const size_t bytes = data != nullptr ? std::min<size_t>(static_cast<size_t>(sqlite3_column_bytes(st, 0)), kind.size) : 0;
    if (bytes > 0)
        std::memcpy(record, data, bytes);
    std::memset(static_cast<char *>(record) + bytes, 0, kind.size - bytes);
}

} // namespace

int get_param_int(const char *db, const char *key, int default_value)
{
    std::string v;
    if (key == nullptr || !get_param_text(db, key, v))
        return default_value;
    return static_cast<int>(std::strtol(v.c_str(), nullptr, 10));
}

int set_param_int(const char *db, const char *key, int value)
{
    char text[16];
    snprintf(text, sizeof text, "%d", value);
    return put_param(db, key, text, false, false) ? 0 : -1;
}

int get_param_value(const char *db, const char *key, char *buffer, int size, const char *default_value)
{
    if (buffer == nullptr || size <= 0)
        return -1;
    std::string v;
    bool found = key != nullptr && get_param_text(db, key, v);
    const char *text = found ? v.c_str() : (default_value ? default_value : "");
    snprintf(buffer, static_cast<size_t>(size), "%s", text);
    return found ? 0 : -1;
}

int set_param_value(const char *db, const char *key, const char *text)
{
    return put_param(db, key, text, true, false) ? 0 : -1;
}

int check_param_key(const char *db, const char *key)
{
    std::string v;
    return key != nullptr && get_param_text(db, key, v) ? 0 : 1;
}

int add_param_value(const char *db, const char *key, const char *text)
{
    return put_param(db, key, text, false, true) ? 0 : -1;
}

int vkdb_read(const char *db, const VkdbKind &kind, int id, void *record, const char *table)
{
    if (record == nullptr)
        return -1;
    bool found = false;
    transaction(db, false, [&](Connection &c) {
        Stmt s(c, k_sql_record_get);
        if (!s)
            return false;
        s.text(1, kind.name).text(2, table).integer(3, id);
        if (s.step() == SQLITE_ROW) {
            fill_record(record, kind, s.st);
            found = true;
        }
        return true;
    });
    return found ? 0 : -1;
}

int vkdb_read_all(const char *db, const VkdbKind &kind, void *array, int max, int *count, const char *table)
{
    int n = 0;
    bool ok = transaction(db, false, [&](Connection &c) {
        Stmt s(c, k_sql_record_all);
        if (!s)
            return false;
        s.text(1, kind.name).text(2, table);
        while (n < max && s.step() == SQLITE_ROW) {
            fill_record(static_cast<char *>(array) + static_cast<size_t>(n) * kind.size, kind, s.st);
            ++n;
        }
        return true;
    });
    if (count)
        *count = n;
    return ok ? 0 : -1;
}

int vkdb_write(const char *db, const VkdbKind &kind, const void *record, const char *table)
{
    if (record == nullptr)
        return -1;
    return vkdb_write_id(db, kind, record_id(kind, record), record, table);
}

int vkdb_write_id(const char *db, const VkdbKind &kind, int id, const void *record, const char *table)
{
    if (record == nullptr)
        return -1;
    return transaction(db, true, [&](Connection &c) { return store_record(c, kind, table, id, record); }) ? 0 : -1;
}

int vkdb_delete(const char *db, const VkdbKind &kind, int id, const char *table)
{
    return transaction(db, true, [&](Connection &c) {
               Stmt s(c, k_sql_record_delete);
               if (!s)
                   return false;
               s.text(1, kind.name).text(2, table).integer(3, id);
               return s.step() == SQLITE_DONE;
           })
               ? 0
               : -1;
}

int vkdb_delete_all(const char *db, const VkdbKind &kind, const char *table)
{
    return transaction(db, true, [&](Connection &c) {
               Stmt s(c, k_sql_record_delete_all);
               if (!s)
                   return false;
               s.text(1, kind.name).text(2, table);
               return s.step() == SQLITE_DONE;
           })
               ? 0
               : -1;
}

int vkdb_copy(const char *db, const VkdbKind &kind, const void *record, uint64_t mask, const char *table)
{
    if (record == nullptr)
        return -1;
    return transaction(db, true, [&](Connection &c) {
               for (int ch = 0; ch < 64; ++ch)
                   if ((mask >> ch) & 1u)
                       if (!store_record(c, kind, table, ch, record))
                           return false;
               return true;
           })
               ? 0
               : -1;
}

int vkdb_count(const char *db, const VkdbKind &kind, const char *table)
{
    int n = 0;
    transaction(db, false, [&](Connection &c) {
        Stmt s(c, k_sql_record_count);
        if (!s)
            return false;
        s.text(1, kind.name).text(2, table);
        if (s.step() == SQLITE_ROW)
            n = sqlite3_column_int(s.st, 0);
        return true;
    });
    return n;
}

bool vkdb_reading(const char *db, const std::function<bool()> &work)
{
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    Connection *c = connection_for(db, false);
    if (c == nullptr || c->depth > 0 || !c->has_schema)
        return work();
    // BEGIN takes no lock yet: the first read takes the shared lock, COMMIT lets it go. Nothing
    // is written.
    if (!exec(c->handle, "BEGIN"))
        return work();
    c->depth = 1;
    c->reading = true;
    const bool ok = work();
    c->depth = 0;
    c->reading = false;
    exec(c->handle, "COMMIT");
    return ok;
}

int vkdb_atomic(const char *db, const std::function<bool()> &work)
{
    return transaction(db, true, [&](Connection &) { return work(); }) ? 0 : -1;
}

void vkdb_close_all()
{
    std::lock_guard<std::recursive_mutex> hold(g_lock);
    const pid_t self = getpid();
    for (Connection *c : g_connections) {
        // A connection inherited from the parent is dropped without closing it: closing could
        // release the parent's locks on the file.
        if (c->owner == self)
            close_connection(c);
        delete c;
    }
    g_connections.clear();
}
