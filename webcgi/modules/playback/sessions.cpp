// Playback sessions: starting one (by channel, or by channel masks at a time), where the player
// finds it, its current play time, and steering it: stop, pause, resume, single steps, fast and
// slow forward, speed, jumps and transcoding. The core daemon owns the sessions; every request
// carries the session ids it means. Lists are clamped to the 64 places of the session records
// and to the elements a request really has; a missing or ill-typed element is skipped.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "playback.h"

namespace {

// What the start exchange handed over for the address exchange that follows it.
struct StartedPlayback {
    int32_t sid = -1;
    char real_play_time[PLAYBACK_TIME_SIZE] = {};
};
StartedPlayback g_started;

// A start runs two exchanges whose answers all reach the module's callback: each builder takes
// only the answer of the exchange in flight, so a stray one (the address before the start was
// answered, a start answer during the address exchange) neither answers nor ends the wait.
enum class StartStep { None, Start, MaskStart, Address };
StartStep g_step = StartStep::None;

bool exchange_step(StartStep step, int request_id, const auto &payload)
{
    g_step = step;
    const bool answered = kit_exchange_request(request_id, payload);
    g_step = StartStep::None;
    return answered;
}

constexpr int32_t k_refused = INT32_MIN; // a mask start the daemon refused

// The session list of the first `count` ids of `array` (any integer), at most 64.
SessionList session_list_of(json_object *array, int count)
{
    SessionList list{};
    kit_for_each_listed(array, count, PLAYBACK_SLOTS, INT32_MIN, INT32_MAX, [&](int sid) { list.sid[list.count++] = sid; });
    return list;
}

// Calls take(a, b) for the pairs of integers at the same place among the first `count` places of
// both arrays (no more than either has), at most 64 times; a place where either is missing or not
// an integer is skipped.
template <typename Take> void for_each_listed_pair(json_object *first, json_object *second, int count, Take &&take)
{
    const int listed = std::min({count, json_array_count(first), json_array_count(second)});
    for (int i = 0, taken = 0; i < listed && taken < PLAYBACK_SLOTS; ++i) {
        int a = 0, b = 0;
        if (json_array_int(first, i, &a) && json_array_int(second, i, &b)) {
            take(a, b);
            ++taken;
        }
    }
}

// Sends the session list of "num" and "sid" as `request_id`; answers "OK".
int send_session_list(const char *request, int request_id)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    kit_notice(request_id, session_list_of(body.array("sid"), body.int_of("num")));
    kit_answer_ok();
    return 0;
}

// Steps 2 to 4 of a start: where the player finds the session, then the log record.
void answer_playback_address(int channel_in_log)
{
    exchange_step(StartStep::Address, REQ_PLAYBACK_ADDRESS, g_started.sid);
    kit_log({.sub_type = LOG_SUB_PLAYBACK, .parameter = LOG_PARAM_PLAYBACK, .channel = channel_in_log});
}

// A "%Y-%m-%d %H:%M:%S" local time as time_t; -1 when the text is no such time.
time_t local_time_of(std::string_view text)
{
    const std::string copy(text);
    struct tm when {};
    const char *end = strptime(copy.c_str(), "%Y-%m-%d %H:%M:%S", &when);
    if (end == nullptr || *end != '\0')
        return -1;
    when.tm_isdst = -1;
    return mktime(&when);
}

} // namespace

// ---- starting ------------------------------------------------------------------------------------

int on_set_playback_start(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    PlaybackStartRecord start{};
    start.channel_id = body.int_of("channelId");
    start.sid = body.int_of("sid");
    copy_time_text(start.start_time, body.text("startTime"));
    copy_time_text(start.end_time, body.text("endTime"));
    copy_time_text(start.play_time, body.text("playTime"));
    g_started = StartedPlayback{};
    if (!exchange_step(StartStep::Start, REQ_PLAYBACK_START, start))
        return 0;
    if (g_started.sid < 0) {
        kit_answer_no_daemon();
        return 0;
    }
    copy_time_text(g_started.real_play_time, body.text("playTime"));
    answer_playback_address(start.channel_id + 1);
    return 0;
}

// 6162: the new session, negative when the daemon refused.
bool on_set_playback_start_cb(const DaemonAnswer &answer)
{
    if (g_step != StartStep::Start)
        return false;
    std::memcpy(&g_started.sid, answer.payload, sizeof g_started.sid);
    return true;
}

int on_set_mask_playback_start(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const time_t play_time = local_time_of(body.text("playTime"));
    if (play_time < 0 || play_time > INT32_MAX) {
        kit_refuse();
        return 0;
    }
    MaskPlaybackRecord start{};
    start.play_time = static_cast<int32_t>(play_time);
    copy_time_text(start.play_time_text, body.text("playTime"));
    for (int i = 0; i < 8; ++i)
        start.masks[i] = body.int_of(("mask" + std::to_string(i)).c_str());
    g_started = StartedPlayback{};
    if (!exchange_step(StartStep::MaskStart, REQ_MASK_PLAYBACK, start))
        return 0;
    if (g_started.sid == k_refused) {
        kit_answer_no_daemon();
        return 0;
    }
    answer_playback_address(0);
    return 0;
}

// 8109 (and 8103 from earlier daemons): the session and the time it really starts at; a result
// other than 0 is a refusal.
bool on_set_mask_playback_start_cb(const DaemonAnswer &answer)
{
    if (g_step != StartStep::MaskStart)
        return false;
    MaskPlaybackAnswer started;
    std::memcpy(&started, answer.payload, sizeof started);
    g_started.sid = started.result == 0 ? started.sid : k_refused;
    copy_text(g_started.real_play_time, field_text(started.real_play_time));
    return true;
}

// 8502: the answer of both starts.
bool on_get_playback_address_cb(const DaemonAnswer &answer)
{
    if (g_step != StartStep::Address)
        return false;
    PlaybackAddress address;
    std::memcpy(&address, answer.payload, sizeof address);
    JsonPtr json(json_object_new_object());
    json_put_int(json.get(), "sessionId", address.session_id);
    json_put_text(json.get(), "sourcePath", field_text(address.source_path));
    json_put_int(json.get(), "port", address.port);
    json_put_text(json.get(), "status", "OK");
    json_put_text(json.get(), "realPlayTime", field_text(g_started.real_play_time));
    json_put_int(json.get(), "external_port", address.external_port);
    json_put_int(json.get(), "external_http_port", address.external_http_port);
    json_put_int(json.get(), "ddns_port", address.ddns_port);
    json_put_int(json.get(), "ddns_http_port", address.ddns_http_port);
    kit_answer_json(json.get());
    return true;
}

// ---- play time -----------------------------------------------------------------------------------

int on_get_play_time(const char *request)
{
    if (request == nullptr || *request == '\0')
        return 0;
    const int sid = request_atoi(request);
    if (sid < 0)
        return 0;
    kit_exchange(int32_t{sid});
    return 0;
}

bool on_get_play_time_cb(const DaemonAnswer &answer)
{
    int32_t when;
    std::memcpy(&when, answer.payload, sizeof when);
    if (when <= 0) {
        kit_answer_no_daemon();
        return true;
    }
    const time_t t = when;
    struct tm local {};
    localtime_r(&t, &local);
    char text[PLAYBACK_TIME_SIZE];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    JsonPtr json(json_object_new_object());
    json_put_text(json.get(), "status", "OK");
    json_put_text(json.get(), "curPlayTime", text);
    kit_answer_json(json.get());
    return true;
}

// ---- steering ------------------------------------------------------------------------------------

// Each listed session's stream ends (1903), then the sessions stop (1164) and, with "close" 1,
// their searches close too (1160).
int on_set_playback_stop(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const SessionList list = session_list_of(body.array("sid"), body.int_of("num"));
    for (int i = 0; i < list.count; ++i)
        if (list.sid[i] >= 0)
            kit_notice(REQ_SESSION_END, list.sid[i]);
    kit_notice(REQ_PLAYBACK_STOP, list);
    if (body.int_of("close") == 1)
        kit_notice(REQ_SEARCH_CLOSE, list);
    kit_answer_ok();
    return 0;
}

int on_set_playback_pause(const char *request) { return send_session_list(request, REQ_PLAYBACK_PAUSE); }
int on_set_playback_step(const char *request) { return send_session_list(request, REQ_PLAYBACK_STEP); }

int on_set_playback_resume(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    kit_notice(REQ_PLAYBACK_RESUME, ResumeRecord{body.int_of("sid"), body.int_of("direction")});
    kit_answer_ok();
    return 0;
}

// Every listed session steps; the count stays 0 as the daemon expects for this request.
int on_set_playback_step_many(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    SessionList list = session_list_of(body.array("sessionId"), PLAYBACK_SLOTS);
    list.count = 0;
    kit_notice(REQ_PLAYBACK_STEP_MANY, list);
    kit_answer_ok();
    return 0;
}

// Pairs of a session and its speed; a place whose session or speed is missing is skipped.
int on_set_playback_fast(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    SessionList list{};
    for_each_listed_pair(body.array("sessionId"), body.array("speed"), body.int_of("num"), [&](int sid, int speed) {
        list.sid[list.count] = sid;
        list.speed[list.count] = speed;
        ++list.count;
    });
    kit_notice(REQ_PLAYBACK_FAST, list);
    kit_answer_ok();
    return 0;
}

namespace {
// A speed for the places 0-63 listed in `array`: '1' at each, '0' elsewhere.
SpeedMaskRecord speed_mask_of(json_object *array, int count, int speed)
{
    SpeedMaskRecord record{};
    std::memset(record.mask, '0', sizeof record.mask);
    record.speed = speed;
    kit_for_each_listed(array, count, PLAYBACK_SLOTS, 0, PLAYBACK_SLOTS - 1, [&](int place) { record.mask[place] = '1'; });
    return record;
}
} // namespace

// The listed channels (0-63; others name no place of the mask and are skipped).
int on_set_playback_slow(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    kit_notice(REQ_PLAYBACK_SLOW, speed_mask_of(body.array("chind"), body.int_of("num"), body.int_of("speed")));
    kit_answer_ok();
    return 0;
}

// The listed sessions 0-63; a single session at speed 2 is marked as such.
int on_set_playback_speed(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int listed = std::clamp(std::min(body.int_of("num"), json_array_count(body.array("sid"))), 0, PLAYBACK_SLOTS);
    SpeedMaskRecord record = speed_mask_of(body.array("sid"), listed, body.int_of("speed"));
    record.single = record.speed == 2 && listed == 1 ? 1 : 0;
    kit_notice(REQ_PLAYBACK_SPEED, record);
    kit_answer_ok();
    return 0;
}

// Pairs of a channel and a session; nothing to jump with is the JSON error, sent nowhere.
int on_set_playback_jump(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    JumpRecord jump{};
    for_each_listed_pair(body.array("chnid"), body.array("sid"), body.int_of("num"), [&](int channel, int sid) {
        jump.chnid[jump.num] = channel;
        jump.sid[jump.num] = sid;
        ++jump.num;
    });
    if (jump.num < 1) {
        kit_refuse();
        return 0;
    }
    copy_text(jump.jump_time, body.text("jumpTime"));
    kit_exchange(jump);
    return 0;
}

bool on_set_playback_jump_cb(const DaemonAnswer &answer)
{
    int32_t result;
    std::memcpy(&result, answer.payload, sizeof result);
    return answer_status(result == 0, "ERROR");
}

// ---- transcoding ---------------------------------------------------------------------------------

int on_set_playback_transcoding(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    TranscodingRecord record{};
    record_from_json(record_fields<TranscodingRecord>(), body.get(), &record);
    kit_exchange(record);
    return 0;
}

int on_get_playback_transcoding(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int32_t channel_and_session[2] = {body.int_of("ch"), body.int_of("sid")};
    kit_exchange(channel_and_session);
    return 0;
}

bool on_set_playback_transcoding_cb(const DaemonAnswer &answer)
{
    JsonPtr json(json_object_new_object());
    record_to_json(record_fields<TranscodingState>(), answer.payload, json.get());
    json_put_text(json.get(), "status", "OK");
    kit_answer_json(json.get());
    return true;
}

bool on_get_playback_transcoding_cb(const DaemonAnswer &answer)
{
    JsonPtr json(json_object_new_object());
    record_to_json(record_fields<TranscodingState>(), answer.payload, json.get());
    kit_answer_json(json.get());
    return true;
}
