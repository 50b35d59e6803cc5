// Sandbox stand-in for the recorder's configuration tool "vkprofile":
//
//   vkprofile -e DIRECTORY   exports the configuration databases into DIRECTORY/config_<stamp>.cfg
//                            and writes that file's path to "/tmp/.export_down_file"
//   vkprofile -i FILE        imports a file of -e back into the configuration databases
//
// Paths are the recorder's own (the sandbox's through NVR_ROOT). Each run appends its command
// line to the sandbox's var/log/commands.log, as every stand-in tool does. Exit status 0 on
// success, 1 on any failure (a file that fails the import's checks changes nothing).
//
// The file: the line "VKPROFILE 1", then per database a line "<name> <size>" and the database's
// bytes, a consistent copy (vkdb_backup_to). An import checks every database of the file, then
// restores each into the live one (vkdb_restore_from), so that the recorder's processes, which
// keep their connections open, read the imported settings at their next transaction.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "modules/system/maintenance_records.h"
#include "nvr_path.h"
#include "vkdb/vkdb.h"

namespace {

constexpr const char *MAGIC = "VKPROFILE 1";
constexpr size_t MAX_DATABASE_BYTES = 256u << 20;

// The databases a profile holds, by the name it gives them.
struct ProfileDatabase {
    const char *name;
    const char *recorder_path;
};
constexpr ProfileDatabase k_databases[] = {{"vkdb.db", VKDB_MAIN}, {"anpr.db", VKDB_ANPR}};

const ProfileDatabase *database_named(const std::string &name)
{
    for (const ProfileDatabase &db : k_databases)
        if (name == db.name)
            return &db;
    return nullptr;
}

void log_command_line(int argc, char **argv)
{
    std::string line = "vkprofile";
    for (int i = 1; i < argc; ++i)
        line += std::string(" ") + argv[i];
    if (FILE *log = std::fopen(nvr_path("/var/log/commands.log").c_str(), "a")) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool write_file(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

std::string scratch_file(const char *what)
{
    std::string path = nvr_path(std::string("/tmp/.vkprofile_") + what + "_XXXXXX");
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return "";
    close(fd);
    return path;
}

int export_profile(const std::string &directory)
{
    const time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    const std::string file = directory + "/" + EXPORT_NAME_PREFIX + stamp + EXPORT_NAME_SUFFIX;

    std::string profile = std::string(MAGIC) + "\n";
    for (const ProfileDatabase &db : k_databases) {
        const std::string live = nvr_path(db.recorder_path);
        if (access(live.c_str(), F_OK) != 0)
            continue;
        const std::string copy = scratch_file("export");
        const bool copied = !copy.empty() && vkdb_backup_to(db.recorder_path, copy.c_str()) == 0;
        const std::string bytes = copied ? read_file(copy) : "";
        if (!copy.empty())
            unlink(copy.c_str());
        if (!copied)
            return 1;
        profile += std::string(db.name) + " " + std::to_string(bytes.size()) + "\n" + bytes;
    }
    if (!write_file(nvr_path(file), profile) || !write_file(nvr_path(EXPORT_POINTER_FILE), file))
        return 1;
    return 0;
}

int import_profile(const std::string &file)
{
    const std::string profile = read_file(nvr_path(file));
    std::istringstream in(profile);
    std::string line;
    if (!std::getline(in, line) || line != MAGIC)
        return 1;
    // Every database of the file is checked before any is restored.
    struct Restore {
        const ProfileDatabase *db;
        std::string copy;
    };
    std::vector<Restore> restores;
    bool ok = true;
    while (ok && std::getline(in, line)) {
        if (line.empty())
            continue; // a line break after the last database
        std::istringstream header(line);
        std::string name;
        size_t size = 0;
        const ProfileDatabase *db = nullptr;
        ok = static_cast<bool>(header >> name >> size) && (db = database_named(name)) != nullptr && size <= MAX_DATABASE_BYTES;
        std::string bytes(ok ? size : 0, '\0');
        ok = ok && in.read(bytes.data(), static_cast<std::streamsize>(size)) && static_cast<size_t>(in.gcount()) == size;
        const std::string copy = ok ? scratch_file("import") : "";
        ok = ok && !copy.empty() && write_file(copy, bytes) && vkdb_check_file(copy.c_str()) == 0;
        if (!copy.empty())
            restores.push_back({db, copy});
    }
    ok = ok && !restores.empty();
    for (const Restore &restore : restores) {
        ok = ok && vkdb_restore_from(restore.db->recorder_path, restore.copy.c_str()) == 0;
        unlink(restore.copy.c_str());
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    log_command_line(argc, argv);
    if (argc != 3)
        return 1;
    const std::string option = argv[1], path = argv[2];
    if (path.empty() || path.front() != '/')
        return 1;
    if (option == "-e")
        return export_profile(path);
    if (option == "-i")
        return import_profile(path);
    return 1;
}
