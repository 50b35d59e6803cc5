// Whole-database copies: export, check and restore (see vkdb.h).
#include "vkdb.h"

#include <cstring>
#include <sqlite3.h>
#include <string>
#include <unistd.h>

#include "nvr_path.h"

namespace {

constexpr int k_busy_timeout_ms = 30000;

// Copies every page of the database file `from` into the file `to` (host paths).
int copy_database(const std::string &from, const std::string &to)
{
    sqlite3 *source = nullptr, *target = nullptr;
    bool ok = sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_open_v2(to.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(source, k_busy_timeout_ms);
        sqlite3_busy_timeout(target, k_busy_timeout_ms);
        sqlite3_backup *copy = sqlite3_backup_init(target, "main", source, "main");
        ok = copy != nullptr;
        if (ok) {
            int rc;
            // Passing -1 copies all remaining pages in one step; a busy or locked database is
            // retried every 10 ms until the step finishes or fails with another error.
            while ((rc = sqlite3_backup_step(copy, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(10);
            ok = rc == SQLITE_DONE;
            // Finish runs on every path where a copy handle exists, so it is always released, and
            // a failed finish also fails the copy.
            ok = sqlite3_backup_finish(copy) == SQLITE_OK && ok;
        }
    }
    sqlite3_close_v2(source);
    sqlite3_close_v2(target);
    return ok ? 0 : -1;
}

} // namespace

int vkdb_backup_to(const char *db, const char *target)
{
    if (db == nullptr || target == nullptr)
        return -1;
    const std::string live = nvr_path(db);
    if (access(live.c_str(), F_OK) != 0)
        return -1;
    // Removing the target first makes the copy go into a fresh file rather than into whatever file
    // was at that path.
    unlink(target);
    return copy_database(live, target);
}

int vkdb_check_file(const char *path)
{
    if (path == nullptr || access(path, R_OK) != 0)
        return -1;
    sqlite3 *db = nullptr;
    sqlite3_stmt *check = nullptr;
    bool ok = sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
              sqlite3_step(check) == SQLITE_ROW;
    ok = ok && sqlite3_column_text(check, 0) != nullptr &&
         std::strcmp(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok") == 0;
    sqlite3_finalize(check);
    sqlite3_close_v2(db);
    return ok ? 0 : -1;
}

int vkdb_restore_from(const char *db, const char *source)
{
    // Only a file that passes the quick check is copied over the live database.
    if (db == nullptr || vkdb_check_file(source) != 0)
        return -1;
    return copy_database(source, nvr_path(db));
}
