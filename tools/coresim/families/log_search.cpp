// Log searches of the simulated core daemon, over the operation log records it kept
// (model.oplog, families/oplog.cpp):
//
//   3495 search   one page of the matching entries, newest first, 100 to a page (pages from 1)
//   3494 export   every matching entry, newest first, in a file under /tmp whose recorder path
//                 the answer names (an int32 count, then per entry the record and its detail
//                 text in 4096 bytes)
//   3488 detail   the detail text of the entry the request carries
//
// An entry matches when its time lies within [start, end], its main type is the one asked for
// (1: any), its sub type is one of those listed (none listed or 10 among them: any), and its
// channel is selected: with an empty channel mask any channel; otherwise a channel n >= 1 whose
// bit n - 1 is set, or no channel (0) when "searchNoChn" is not 0.
//
// The detail text: the detail area's own text when it holds one, a summary of a packed detail
// block ("detail code N, M bytes"), or nothing.
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "coresim.h"
#include "bounded_text.h"
#include "lib/vkfs_log.h"
#include "nvr_path.h"
#include "oplog.h"
#include "system/log_records.h"

namespace {

bool matches(const LogSearchRequest &search, const LogRecord &entry)
{
    if (entry.pts < search.start_time || entry.pts > search.end_time)
        return false;
    if (search.main_type != LOG_MAIN_ALL && entry.main_type != search.main_type)
        return false;
    const int listed = std::clamp(search.sub_type_count, 0, LOG_SEARCH_SUB_TYPES);
    bool any_sub_type = listed == 0, sub_type_listed = false;
    for (int i = 0; i < listed; ++i) {
        const int64_t id = search.sub_types[i];
        any_sub_type = any_sub_type || id == LOG_SUB_ALL;
        sub_type_listed = sub_type_listed || id == entry.sub_type;
    }
    if (!any_sub_type && !sub_type_listed)
        return false;
    const uint64_t mask = search.channel_mask;
    if (mask == 0)
        return true;
    if (entry.channel == 0)
        return search.no_channel != 0;
    return entry.channel >= 1 && entry.channel <= 64 && ((mask >> (entry.channel - 1)) & 1) != 0;
}

// The matching entries, newest first.
std::vector<const LogRecord *> matching(const RecorderModel &model, const LogSearchRequest &search)
{
    std::vector<const LogRecord *> found;
    const std::deque<OplogEntry> &entries = model_part<OplogState>(model).entries;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (matches(search, it->record))
            found.push_back(&it->record);
    return found;
}

std::string detail_text(const LogRecord &entry)
{
    const std::string text(field_text(entry.detail));
    if (!text.empty())
        return text;
    int code = 0;
    const int length = vkfs_log_unpack_detail(&entry, &code, nullptr, 0);
    if (length > 0 || code != 0)
        return "detail code " + std::to_string(code) + ", " + std::to_string(length) + " bytes";
    return "";
}

void on_search(RecorderModel &model, CoreRequest &request)
{
    const auto search = request.arg<LogSearchRequest>();
    const std::vector<const LogRecord *> found = matching(model, search);
    auto page = std::make_unique<LogSearchPage>();
    *page = LogSearchPage{};
    page->total = static_cast<int32_t>(found.size());
    const size_t first = static_cast<size_t>(std::max(search.page, 1) - 1) * LOG_SEARCH_PAGE_SIZE;
    for (size_t i = first; i < found.size() && page->count < LOG_SEARCH_PAGE_SIZE; ++i)
        page->entries[page->count++] = *found[i];
    request.answer_record(*page);
}

void on_export(RecorderModel &model, CoreRequest &request)
{
    static int exports = 0;
    const std::vector<const LogRecord *> found = matching(model, request.arg<LogSearchRequest>());
    LogExportAnswer answer{};
    const std::string path = "/tmp/log_export_" + std::to_string(getpid()) + "_" + std::to_string(++exports) + ".bin";
    std::ofstream file(nvr_path(path), std::ios::binary | std::ios::trunc);
    const int32_t count = static_cast<int32_t>(found.size());
    file.write(reinterpret_cast<const char *>(&count), sizeof count);
    std::string detail(LOG_EXPORT_DETAIL_SIZE, '\0');
    for (const LogRecord *entry : found) {
        std::fill(detail.begin(), detail.end(), '\0');
        copy_text(detail.data(), detail.size(), detail_text(*entry));
        file.write(reinterpret_cast<const char *>(entry), sizeof *entry);
        file.write(detail.data(), static_cast<std::streamsize>(detail.size()));
    }
    if (file.flush())
        copy_text(answer.path, path);
    request.answer_record(answer);
}

void on_detail(RecorderModel &, CoreRequest &request)
{
    const std::string text = detail_text(request.arg<LogRecord>());
    request.answer(text.c_str(), text.size() + 1);
}

constexpr FamilyHandler k_log_search[] = {
    {Role::Answers, row("/1002"), on_search},
    {Role::Answers, row("/1003"), on_export},
    {Role::Answers, row("/1021"), on_detail},
};

} // namespace

CORESIM_FAMILY(log_search, k_log_search);
