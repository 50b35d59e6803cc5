/* The floor of a request that reads one setting: a C program that opens the config database
 * with SQLite, reads the "raidmode" parameter, and prints it as a JSON answer through json-c. No
 * sandbox helpers, no request intake, no tables: what any program answering from the same
 * database must at least do. Part of bench/db_bench.sh, which builds it twice: linked with the
 * shared libraries, and with their static archives as webcgi is.
 *
 * The database is "$NVR_ROOT/mnt/nand/app/vkdb.db", found as webcgi finds it. */
#include <json-c/json.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    const char *root = getenv("NVR_ROOT");
    char path[4096];
    snprintf(path, sizeof path, "%s/mnt/nand/app/vkdb.db", root ? root : "");
    sqlite3 *db = NULL;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, NULL) != SQLITE_OK)
        return 1;
    sqlite3_busy_timeout(db, 30000);
    sqlite3_stmt *st = NULL;
    int mode = 0;
    if (sqlite3_prepare_v2(db, "SELECT value FROM params WHERE key='raidmode'", -1, &st, NULL) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        mode = atoi((const char *)sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    json_object *answer = json_object_new_object();
    json_object_object_add(answer, "raidmode", json_object_new_int(mode));
    fputs("Content-type: application/json\r\n\r\n", stdout);
    fputs(json_object_to_json_string(answer), stdout);
    json_object_put(answer);
    return 0;
}
