// Record search: the first page of a channel's recorded sections between two times (closing the
// page's earlier search first), the next pages of a search, and the days of a month that have
// recordings. The core daemon keeps the search; the answers list what it found.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "playback.h"

namespace {

// The sections of an answer in the page's order.
constexpr auto k_section_fields = fields_in_order<SectionRecord>({"startTime", "endTime", "recordType", "lock"});

// For each place below `places` (at most 64): '1' at `channel`, '0' elsewhere; a channel outside
// them is marked nowhere.
void fill_channel_mask(char *mask, int places, int channel)
{
    for (int i = 0; i < std::min(places, PLAYBACK_SLOTS); ++i)
        mask[i] = i == channel ? '1' : '0';
}

} // namespace

void copy_time_text(char (&field)[PLAYBACK_TIME_SIZE], std::string_view text) { copy_text(field, text); }

bool answer_status(bool ok, const char *failure)
{
    JsonPtr answer(json_object_new_object());
    json_put_text(answer.get(), "status", ok ? "OK" : failure);
    kit_answer_json(answer.get());
    return true;
}

// The row requires every member; a search of a channel beyond the recorder's channels carries an
// empty mask (the daemon finds nothing).
int on_get_record_search(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int sid = body.int_of("sid");
    if (sid >= 0) {
        SessionList earlier{};
        earlier.sid[0] = sid;
        earlier.count = 1;
        kit_notice(REQ_SEARCH_CLOSE, earlier);
        kit_notice(REQ_SESSION_END, int32_t{sid});
    }
    DeviceRecord device{};
    db_get_device(VKDB_MAIN, &device);
    SearchRequest search{};
    fill_channel_mask(search.channel_mask, device.channels, body.int_of("channelId"));
    search.one = 1;
    search.sub_stream = body.int_of("streamType") == 1 ? 1 : 0;
    search.any0 = search.any1 = -1;
    copy_time_text(search.start_time, body.text("time"));
    copy_time_text(search.end_time, body.text("endTime"));
    kit_exchange(search);
    return 0;
}

int on_get_record_search_page(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    kit_exchange(SearchPageRequest{body.int_of("sid"), body.int_of("page")});
    return 0;
}

// 6159 and 6161: the sections found, or "NO MATCHES".
bool on_get_record_search_cb(const DaemonAnswer &answer)
{
    JsonPtr json(json_object_new_object());
    if (answer.count < 1) {
        json_put_text(json.get(), "status", "NO MATCHES");
        kit_answer_json(json.get());
        return true;
    }
    const char *bytes = static_cast<const char *>(answer.payload);
    auto section_at = [&](int i) {
        SectionRecord section;
        std::memcpy(&section, bytes + static_cast<size_t>(i) * sizeof section, sizeof section);
        return section;
    };
    json_object *sections = json_object_new_array_ext(answer.count);
    for (int i = 0; i < answer.count; ++i) {
        const SectionRecord section = section_at(i);
        json_object *item = json_object_new_object();
        record_to_json(k_section_fields, &section, item);
        json_object_array_add(sections, item);
    }
    json_put_text(json.get(), "status", "OK");
    json_put_int(json.get(), "camId", section_at(answer.count - 1).cam_id);
    json_put_int(json.get(), "sectionNum", answer.count);
    json_put_int(json.get(), "sid", section_at(0).sid);
    json_object_object_add(json.get(), "section", sections);
    kit_answer_json(json.get());
    return true;
}

// Only the year and the month of "time" count; a time without them asks nothing.
int on_get_record_calendar(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const std::string time(body.text("time"));
    CalendarRequest calendar{};
    if (std::sscanf(time.c_str(), "%d-%d", &calendar.year, &calendar.month) != 2 || calendar.month < 1 ||
        calendar.month > 12)
        return 0;
    calendar.sub_stream = body.int_of("streamType") == 1 ? 1 : 0;
    fill_channel_mask(calendar.channel_mask, PLAYBACK_SLOTS, body.int_of("chnid"));
    kit_exchange(calendar);
    return 0;
}

bool on_get_record_calendar_cb(const DaemonAnswer &answer)
{
    CalendarAnswer calendar;
    std::memcpy(&calendar, answer.payload, sizeof calendar);
    JsonPtr days(json_object_new_array_ext(31));
    for (int32_t day : calendar.days)
        json_object_array_add(days.get(), json_object_new_int(day != 0 ? 1 : 0));
    kit_answer_json(days.get());
    return true;
}
