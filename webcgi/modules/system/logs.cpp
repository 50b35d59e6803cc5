// Log family: the catalogue of log types in the user's language ("/1015"), the search one page
// at a time ("/1002"), the detail text of one entry ("/1021"), the export of a whole search as a
// CSV download ("/1003") and whether one is being produced ("/1022"), and the log and snapshot
// retention settings ("/1016", "/1017").
//
// The core daemon keeps the log: a search sends it a search request (log_records.h) and gets
// back a page of operation log records; an export gets back the path of a file it wrote. The
// texts of types, sub types and parameters come from the translation library by numeric id.
//
// Everything taken from a request or a daemon answer is bounded by the place it goes to: at most
// 100 sub type ids, 128 detail words and 100 entries of a page, and only the mask elements a
// request carries.
#include "logs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cgic.h"
#include "kit.h"
#include "lib/translate.h"
#include "lib/vkfs_log.h"
#include "log_records.h"
#include "nvr_path.h"
#include "system_files.h"
#include "web_utils.h"

namespace {

constexpr const char *EXPORT_MARKER_DIRECTORY = "/tmp/log";
constexpr const char *EXPORT_MARKER = "/tmp/log/log_web";
constexpr int LANGUAGE_CATALOGUE_SIZE = 16; // "lan": 15 characters
constexpr int LANGUAGE_SEARCH_SIZE = 32;    // "language": 31 characters
constexpr int DETAIL_WORDS = 128;
constexpr int DETAIL_IP_SIZE = 46;
constexpr int DETAIL_USER_SIZE = 64;

// Main type values with their index in the translation table and the name of an export file.
struct MainType {
    int value;
    int index;
    const char *export_name;
};
constexpr MainType k_main_types[] = {
    {LOG_MAIN_ALL, 1, "All"},         {LOG_MAIN_EVENT, 2, "Event"},         {LOG_MAIN_OPERATION, 3, "Operation"},
    {LOG_MAIN_INFORMATION, 4, "Information"}, {LOG_MAIN_EXCEPTION, 5, "Exception"}, {LOG_MAIN_DEBUG, 6, "Debug"},
};
const MainType *main_type_of(int value)
{
    for (const MainType &type : k_main_types)
        if (type.value == value)
            return &type;
    return nullptr;
}
int main_type_index(int value)
{
    const MainType *type = main_type_of(value);
    return type != nullptr ? type->index : -1;
}

// The sub type ids the catalogue offers for a main type, after the "all" id 10.
std::vector<int> catalogue_sub_types(int main_type)
{
    std::vector<int> ids;
    auto add_range = [&](int first, int last, std::initializer_list<int> without = {}) {
        for (int id = first; id <= last; ++id)
            if (std::find(without.begin(), without.end(), id) == without.end())
                ids.push_back(id);
    };
    switch (main_type) {
    case LOG_MAIN_EVENT: {
        const bool oem_90 = get_param_int(VKDB_MAIN, "oem_type", 0) == 90;
        add_range(11, 36, oem_90 ? std::initializer_list<int>{31, 32} : std::initializer_list<int>{15, 16, 31, 32});
        add_range(38, 41);
        ids.push_back(37);
        ids.push_back(42);
        break;
    }
    case LOG_MAIN_OPERATION:
        add_range(101, 143);
        add_range(200, 225);
        break;
    case LOG_MAIN_INFORMATION:
        add_range(500, 519, {507, 508, 509, 510});
        break;
    case LOG_MAIN_EXCEPTION:
        add_range(400, 411, {408});
        break;
    case LOG_MAIN_DEBUG:
        add_range(600, 603);
        break;
    default:
        break;
    }
    return ids;
}

// The text of a translation id in the open table (`size`: the buffer the text is read into).
std::string translation(int64_t id, int size)
{
    std::string text(static_cast<size_t>(size), '\0');
    trans_get_value(id >= INT32_MIN && id <= INT32_MAX ? static_cast<int>(id) : -1, text.data(), size);
    return std::string(text.c_str());
}

// The translation table of a language, open for as long as the object lives.
struct TranslationTable {
    explicit TranslationTable(const char *language) { trans_init(language); }
    ~TranslationTable() { trans_deinit(); }
    TranslationTable(const TranslationTable &) = delete;
    TranslationTable &operator=(const TranslationTable &) = delete;
};

// The client address as the log pages show it: an IPv4 address without its IPv6 mapping prefix,
// an IPv6 address without its zone.
std::string_view shown_address(std::string_view address)
{
    constexpr std::string_view mapped = "::ffff:";
    if (address.starts_with(mapped) && address.find('.') != std::string_view::npos)
        return address.substr(mapped.size());
    return address.substr(0, address.find('%'));
}

std::string local_time_text(time_t when)
{
    struct tm local {};
    localtime_r(&when, &local);
    char text[80];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// A local time text of the given format as seconds since 1970; false when it does not parse.
bool parse_local_time(std::string_view text, const char *format, int32_t *seconds)
{
    const std::string copy(text);
    struct tm local {};
    const char *end = strptime(copy.c_str(), format, &local);
    if (end == nullptr)
        return false;
    local.tm_isdst = -1;
    const time_t when = mktime(&local);
    if (when == static_cast<time_t>(-1) || when < INT32_MIN || when > INT32_MAX)
        return false;
    *seconds = static_cast<int32_t>(when);
    return true;
}

// The sub type ids of "subTypeArr" that are integers, at most 100 of them.
std::vector<int64_t> sub_type_ids(json_object *array)
{
    std::vector<int64_t> ids;
    const int length = json_array_count(array);
    for (int i = 0; i < length && static_cast<int>(ids.size()) < LOG_SEARCH_SUB_TYPES; ++i) {
        int64_t id;
        if (json_value_int64(json_object_array_get_idx(array, i), &id) == JsonMember::Valid)
            ids.push_back(id);
    }
    return ids;
}

// What a search and an export share: the body checks and the request they send. The first
// sub type must be an integer of at least 10 and both times must read with `time_format`;
// otherwise false (the caller refuses the body).
bool fill_search(const JsonRequest &body, const char *time_format, LogSearchRequest &search,
                 std::vector<int64_t> &ids)
{
    json_object *list = body.array("subTypeArr");
    int64_t first = 0;
    if (json_array_count(list) < 1 ||
        json_value_int64(json_object_array_get_idx(list, 0), &first) != JsonMember::Valid || first < LOG_SUB_ALL)
        return false;
    search = LogSearchRequest{};
    int32_t start = 0, end = 0;
    if (!parse_local_time(body.text("startTime"), time_format, &start) ||
        !parse_local_time(body.text("endTime"), time_format, &end))
        return false;
    search.start_time = start;
    search.end_time = end;
    search.main_type = body.int_of("mainType");
    ids = sub_type_ids(list);
    return true;
}

void set_sub_types(LogSearchRequest &search, const std::vector<int64_t> &ids)
{
    const size_t count = std::min<size_t>(ids.size(), LOG_SEARCH_SUB_TYPES);
    search.sub_type_count = static_cast<int32_t>(count);
    std::memcpy(search.sub_types, ids.data(), count * sizeof(int64_t));
}

// An operation export names its sub types by three masks, one per group of 30 ids (bases 101,
// 131 and 200): bit j of (element k - 10) lists id base_k + j. Elements the request lacks list
// nothing.
std::vector<int64_t> operation_mask_ids(const std::vector<int64_t> &masks)
{
    constexpr int64_t bases[] = {101, 131, 200};
    std::vector<int64_t> ids;
    for (size_t k = 0; k < std::size(bases) && k < masks.size(); ++k)
        for (int j = 0; j < 30; ++j)
            if (((static_cast<uint64_t>(masks[k] - LOG_SUB_ALL) >> j) & 1) != 0)
                ids.push_back(bases[k] + j);
    return ids;
}

// Kept between a handler and its answer builder.
char g_language[LANGUAGE_SEARCH_SIZE] = "";
int g_page = 0;
int g_export_main_type = 0;

json_object *log_entry_json(int number, const LogRecord &entry)
{
    json_object *object = json_object_new_object();
    json_put_int(object, "no", number);
    json_put_int(object, "mainTypeValue", entry.main_type);
    json_put_text(object, "mainType", translation(main_type_index(entry.main_type), 128));
    json_put_int(object, "subTypeValue", entry.sub_type);
    json_put_text(object, "subType", translation(entry.sub_type, 128));
    json_put_int(object, "pts", entry.pts);
    json_put_text(object, "ptc", local_time_text(entry.pts));
    json_put_int(object, "parameterValue", entry.parameter);
    json_put_text(object, "parameter", translation(entry.parameter, 128));
    json_put_int(object, "remote", entry.remote);
    json_put_int(object, "chanNo", entry.channel);
    json_put_int(object, "disk", log_channo_is_disk(entry.main_type, entry.sub_type));
    json_put_int(object, "size", entry.size);
    json_put_text(object, "detail", field_text(entry.detail));
    json_object *words = json_object_new_array();
    const auto *bytes = reinterpret_cast<const unsigned char *>(entry.detail);
    for (int i = 0; i < DETAIL_WORDS; ++i) {
        const uint32_t word = uint32_t{bytes[4 * i]} << 24 | uint32_t{bytes[4 * i + 1]} << 16 |
                              uint32_t{bytes[4 * i + 2]} << 8 | bytes[4 * i + 3];
        json_object_array_add(words, json_object_new_int(static_cast<int32_t>(word)));
    }
    json_object_object_add(object, "detail2", words);
    json_put_text(object, "ip", shown_address(field_text(entry.client_addr)));
    json_put_text(object, "user", field_text(entry.user_name));
    return object;
}

// The rows of an export file the core daemon wrote, after the title row; the file is removed
// afterwards. A file cut short keeps the rows read so far.
void write_export_rows(FILE *out, const std::string &host_path)
{
    const int fd = open_regular_file(host_path);
    if (fd < 0)
        return;
    int32_t count = 0;
    auto read_whole = [fd](void *buffer, size_t size) { return read_up_to(fd, buffer, size) == size; };
    if (read_whole(&count, sizeof count)) {
        LogRecord entry;
        std::string detail(LOG_EXPORT_DETAIL_SIZE, '\0');
        for (int32_t i = 1; i <= count; ++i) {
            if (!read_whole(&entry, sizeof entry) || !read_whole(detail.data(), detail.size()))
                break;
            std::string text(detail.c_str());
            if (text.empty())
                text = "N/A";
            const std::string user(field_text(entry.user_name));
            const std::string address(shown_address(field_text(entry.client_addr)));
            std::fprintf(out, "%d,%s,%s,%s,%s,%s,%s,%d,\"%s\",\r\n", i, local_time_text(entry.pts).c_str(),
                         translation(main_type_index(entry.main_type), 128).c_str(),
                         translation(entry.sub_type, 128).c_str(), translation(entry.parameter, 128).c_str(),
                         user.c_str(), address.c_str(), entry.channel, text.c_str());
        }
    }
    close(fd);
    unlink(host_path.c_str());
}

} // namespace

// ---- catalogue -------------------------------------------------------------------------------------

int on_get_log_types(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    char language[LANGUAGE_CATALOGUE_SIZE] = "";
    copy_text(language, body.text("lan"));
    TranslationTable table(language);

    JsonPtr answer(json_object_new_object());
    json_object *main_types = json_object_new_array();
    json_object *sub_types = json_object_new_array();
    json_object_object_add(answer.get(), "mainType", main_types);
    json_object_object_add(answer.get(), "subType", sub_types);
    auto named = [](int64_t key, int64_t id) {
        json_object *entry = json_object_new_object();
        json_put_int(entry, "key", key);
        json_put_text(entry, "name", translation(id, 256));
        return entry;
    };
    for (int value = 0; value <= LOG_MAIN_DEBUG; ++value) {
        const int index = main_type_index(value);
        if (index < 0)
            continue;
        json_object_array_add(main_types, named(value, index));
        json_object *list = json_object_new_array();
        json_object_array_add(list, named(LOG_SUB_ALL, LOG_SUB_ALL));
        for (int id : catalogue_sub_types(value))
            json_object_array_add(list, named(id, id));
        json_object_array_add(sub_types, list);
    }
    kit_answer_json(answer.get());
    return 0;
}

// ---- search and detail -----------------------------------------------------------------------------

int on_get_log_search(const char *request)
{
    JsonRequest body; // language, startTime, endTime, mainType 1-64, subTypeArr, curPageNum required
    if (!kit_read_json(request, body))
        return 0;
    LogSearchRequest search;
    std::vector<int64_t> ids;
    if (!fill_search(body, "%Y-%m-%d %H:%M:%S", search, ids)) {
        kit_refuse();
        return 0;
    }
    set_sub_types(search, ids);
    g_page = body.int_of("curPageNum");
    search.page = g_page;
    const std::string_view channels = body.text("chnMask");
    for (size_t i = 0; i < channels.size() && i < 64; ++i)
        if (channels[i] == '1')
            search.channel_mask |= uint64_t{1} << i;
    search.no_channel = body.int_of("searchNoChn");
    copy_text(g_language, body.text("language"));
    kit_exchange(search);
    return 0;
}

bool on_get_log_search_cb(const DaemonAnswer &answer)
{
    if (answer.length == 0) {
        cgi_writeback_webserver(CGI_JSON, "ERROR");
        return true;
    }
    const auto *page = static_cast<const char *>(answer.payload);
    // Entries the payload holds, and at most a page of them.
    const int32_t sent = answer.length > offsetof(LogSearchPage, entries)
                             ? static_cast<int32_t>((answer.length - offsetof(LogSearchPage, entries)) / sizeof(LogRecord))
                             : 0;
    int32_t total = 0, on_page = 0;
    std::memcpy(&total, page + offsetof(LogSearchPage, total), sizeof total);
    std::memcpy(&on_page, page + offsetof(LogSearchPage, count), sizeof on_page);
    on_page = std::clamp(on_page, 0, std::min(sent, LOG_SEARCH_PAGE_SIZE));

    TranslationTable table(g_language);
    JsonPtr object(json_object_new_object());
    json_put_int(object.get(), "count", total);
    json_put_int(object.get(), "num", on_page);
    json_put_int(object.get(), "curPageNum", g_page);
    json_object *entries = json_object_new_array();
    json_object_object_add(object.get(), "log", entries);
    for (int i = 0; i < on_page; ++i) {
        LogRecord entry;
        std::memcpy(&entry, page + offsetof(LogSearchPage, entries) + i * sizeof entry, sizeof entry);
        json_object_array_add(entries, json_prerendered(log_entry_json(i, entry)));
    }
    kit_answer_json(object.get());
    return true;
}

int on_get_log_detail(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    LogRecord entry{};
    entry.main_type = body.int_of("mainTypeValue");
    entry.sub_type = body.int_of("subTypeValue");
    entry.pts = body.int_of("pts");
    entry.parameter = body.int_of("parameterValue");
    entry.remote = body.int_of("remote");
    entry.channel = body.int_of("chanNo");
    entry.size = body.int_of("size");
    json_object *words = body.array("detail2");
    const int count = std::min(json_array_count(words), DETAIL_WORDS);
    for (int i = 0; i < count; ++i) {
        int64_t word;
        if (json_value_int64(json_object_array_get_idx(words, i), &word) != JsonMember::Valid)
            continue; // a word that is no number stays zero
        const auto bits = static_cast<uint32_t>(word);
        const unsigned char bytes[4] = {static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
                                        static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
        std::memcpy(entry.detail + 4 * i, bytes, sizeof bytes);
    }
    copy_text(entry.client_addr, DETAIL_IP_SIZE, body.text("ip"));
    copy_text(entry.user_name, DETAIL_USER_SIZE, body.text("user"));
    kit_exchange(entry);
    return 0;
}

bool on_get_log_detail_cb(const DaemonAnswer &answer)
{
    const std::string_view payload(static_cast<const char *>(answer.payload), answer.length);
    const std::string text(payload.substr(0, payload.find('\0')));
    kit_answer_text(text.empty() ? "N/A" : text.c_str());
    return true;
}

// ---- export ----------------------------------------------------------------------------------------

int on_get_log_export(const char *request)
{
    JsonRequest body; // as a search; a body that fails the checks gets no answer
    if (!kit_read_json(request, body))
        return 0;
    LogSearchRequest search;
    std::vector<int64_t> ids;
    if (!fill_search(body, "%Y-%m-%dT%H:%M:%S", search, ids))
        return 0;
    if (search.main_type == LOG_MAIN_OPERATION && ids.front() != LOG_SUB_ALL)
        ids = operation_mask_ids(ids);
    set_sub_types(search, ids);
    search.page = 1;
    const std::string channels(body.text("ch").substr(0, 64));
    search.channel_mask = std::strtoull(channels.c_str(), nullptr, 10);
    search.no_channel = body.int_of("na");
    copy_text(g_language, body.text("language"));
    g_export_main_type = search.main_type;

    // The marker says an export is on its way until the answer is complete.
    mkdir(nvr_path(EXPORT_MARKER_DIRECTORY).c_str(), 0755);
    const std::string marker = nvr_path(EXPORT_MARKER);
    const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    kit_exchange(search);
    if (fd >= 0) {
        close(fd);
        unlink(marker.c_str());
    }
    return 0;
}

bool on_get_log_export_cb(const DaemonAnswer &answer)
{
    LogExportAnswer exported;
    std::memcpy(&exported, answer.payload, sizeof exported);
    TranslationTable table(g_language);

    char mac[64] = "";
    read_mac_conf(VKDB_MAIN, mac, sizeof mac);
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "%4d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const MainType *type = main_type_of(g_export_main_type);

    FILE *out = cgiOut != nullptr ? cgiOut : stdout;
    std::fprintf(out, "Content-Type:application/octet-stream\r\n");
    std::fprintf(out, "Content-Disposition: attachment; filename= %s_log_%s_%s.csv\r\n\r\n",
                 type != nullptr ? type->export_name : "All", mac, stamp);
    for (const char *title : {"Number", "Time", "Main", "Sub", "Parameter", "User", "Ip", "Channel", "Log information"})
        std::fprintf(out, "%s,", title);
    std::fprintf(out, "\r\n");
    const std::string path(field_text(exported.path));
    if (!path.empty())
        write_export_rows(out, nvr_path(path));
    std::fflush(out);
    return true;
}

int on_get_log_export_state(const char *)
{
    struct stat st;
    kit_answer_text(lstat(nvr_path(EXPORT_MARKER).c_str(), &st) == 0 ? "OK" : "NO");
    return 0;
}

// ---- retention -------------------------------------------------------------------------------------

int on_get_log_retention(const char *)
{
    DiskMaintainRecord retention{};
    read_disk_maintain_info(VKDB_MAIN, &retention);
    JsonPtr object(json_object_new_object());
    record_to_json(record_fields<DiskMaintainRecord>(), &retention, object.get());
    kit_answer_json(object.get());
    return 0;
}

int on_set_log_retention(const char *request)
{
    JsonRequest body; // both values required, -1 to 12
    if (!kit_read_json(request, body))
        return 0;
    DiskMaintainRecord retention{};
    retention.log_retention = body.int_of("logRetention");
    retention.photo_retention = body.int_of("photoRetention");
    // -1, 0, 1, or an even number of months up to 12.
    auto allowed = [](int32_t value) { return value <= 1 || value % 2 == 0; };
    if (!allowed(retention.log_retention) || !allowed(retention.photo_retention))
        return 0;
    write_disk_maintain_info(VKDB_MAIN, &retention);
    kit_notice(REQ_RETENTION_CHANGED);
    kit_answer_ok();
    return 0;
}
