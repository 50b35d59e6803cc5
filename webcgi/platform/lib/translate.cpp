// Translation library stand-in (see translate.h).
#include "translate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "nvr_path.h"

namespace {

// Texts of the open table by id: trans_init clears and refills it, and trans_get_value reads it.
std::map<int, std::string> g_table;

constexpr size_t k_max_language = 63;

// Refuses any name that cannot be a single file name inside the table directory: empty, longer
// than 63 characters, or holding "/" or "..", so "../etc" never reaches fopen.
bool language_refused(std::string_view language)
{
    return language.empty() || language.size() > k_max_language || language.find('/') != std::string_view::npos ||
           language.find("..") != std::string_view::npos;
}

// Adds the texts of one table file to `table`, keeping texts already there. False when the file
// cannot be read.
bool load_table(std::string_view language, std::map<int, std::string> &table)
{
    const std::string path = nvr_path(std::string(TRANS_DIRECTORY) + "/" + std::string(language) + ".lang");
    FILE *file = std::fopen(path.c_str(), "re");
    if (file == nullptr)
        return false;
    char line[1024];
    // A line longer than 1023 characters arrives in pieces, and each piece is parsed as a line of
    // its own.
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::string_view text(line);
        // Strips both "\n" and "\r\n" endings before the checks below.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.remove_suffix(1);
        const size_t equals = text.find('=');
        // Skips blank lines, comment lines, lines without '=' and lines whose id is empty.
        if (text.empty() || text.front() == '#' || equals == std::string_view::npos || equals == 0)
            continue;
        const std::string id_text(text.substr(0, equals));
        char *end = nullptr;
        const long id = std::strtol(id_text.c_str(), &end, 10);
        // The whole text before '=' must be a base-10 number that fits an int: "12=Motion" is kept
        // as id 12, while "12 =Motion" stops at the space and is skipped.
        if (end == id_text.c_str() || *end != '\0' || id < INT32_MIN || id > INT32_MAX)
            continue;
        // emplace keeps a text already present, so the first text seen for an id wins, both across
        // tables and within one file.
        table.emplace(static_cast<int>(id), std::string(text.substr(equals + 1)));
    }
    std::fclose(file);
    return true;
}

} // namespace

int trans_init(const char *language)
{
    // Cleared first, so a refused or unreadable language leaves nothing open.
    g_table.clear();
    if (language == nullptr || language_refused(language))
        return -1;
    const bool own = load_table(language, g_table);
    // Loaded second, so the fallback fills only the ids the own table lacks; it is not read twice
    // when the language is the fallback itself. If "fr-FR" has no file but "en-US" does, the
    // result is 0 with the English texts.
    const bool fallback = std::strcmp(language, TRANS_FALLBACK_LANGUAGE) != 0 && load_table(TRANS_FALLBACK_LANGUAGE, g_table);
    return own || fallback ? 0 : -1;
}

int trans_get_value(int id, char *buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return -1;
    const auto found = g_table.find(id);
    // snprintf cuts the text at size - 1 characters and always terminates it; an unknown id writes
    // "".
    std::snprintf(buffer, static_cast<size_t>(size), "%s", found != g_table.end() ? found->second.c_str() : "");
    return found != g_table.end() ? 0 : -1;
}

void trans_deinit() { g_table.clear(); }
