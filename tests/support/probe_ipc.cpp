// Test-only handlers for webcgi-probe that run daemon exchanges, so that the exchange itself
// (wait limits, wake-up, late answers, short payloads, the shared answer builders) can be checked
// against `coresim --replay` without depending on any real handler.
//
//   /9100  one exchange, or a JSON array of exchanges run one after another. Members:
//          "id"       request id (default 9100)
//          "payload"  request payload as hex (default none)
//          "fill"     request payload of this many zero bytes instead (a message larger than a
//                     socket buffer, for a daemon that does not read)
//          "nowait"   1: send without waiting, close, answer the text "OK"
//          "response" response id listed in the answer table (default id + 5000)
//          "size"     record size of that row (default 4)
//          "answer"   builder: "json" (on_cgi_common_json_cb), "text" (on_cgi_common_text_cb
//                     with the first word as status and "data" as data), "done2" (sets
//                     g_callback_done to 2 and writes nothing), "record" (writes the count and
//                     the bytes the builder was handed)
//          "null"     1: the callback hands the dispatcher a null payload
//          "nocallback" 1: cgi_start_ipc with a null callback; answers "start=<result>"
//          "late"     request id sent on the still open channel after the wait gave up, so that
//                     its answer (scripted with this exchange's response id) arrives late
//          The JSON error body follows when g_callback_done is still 0 after the wait.
//   /9101  {"id", "nowait", "repeat"}: `repeat` exchanges (default 1) whose answers set
//          g_callback_done to 2; answers the text "done=<g_callback_done after the last one>
//          us=<least microseconds spent in cgi_start_ipc> wake=<median microseconds from the
//          answer to the waiter's return, -1 when nothing was answered> sleeps=<least number of
//          times the thread slept in cgi_start_ipc>".
//   /9102  config database only: {"max_cameras": get_param_int("max_cameras", 32)}.
//
// Every message the callback receives is reported on standard error as
// "probe: delivered id=<response id> length=<header length> pointer=<yes|null>", and the time
// each cgi_start_ipc of /9100 took as "probe: waited us=<microseconds>".
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "request_row.h"
#include "ipc.h"
#include "json_answer.h"
#include "vkdb/vkdb.h"
#include "vksocket/vksocket.h"
#include "web_utils.h"

namespace {

std::string encode_hex(const unsigned char *bytes, size_t size);

// The one response the probe's exchange listens for, as a module's answer table would list it.
ModuleAnswer g_probe_answer{};
bool g_hand_null = false;
std::atomic<int> g_delivered{0};
std::string g_text_data;
bool g_have_text_data = false;

int on_probe_ipc_callback(void *, const uint32_t *header, const void *payload)
{
    if (header != nullptr)
        std::fprintf(stderr, "probe: delivered id=%u length=%u pointer=%s\n", header[3], header[5],
                     payload ? "yes" : "null");
    if (header != nullptr && static_cast<int>(header[3]) == g_probe_answer.response_id)
        ipc_deliver_answer(g_probe_answer.record_size, g_probe_answer.builder, header, g_hand_null ? nullptr : payload);
    g_delivered++;
    return 0;
}

bool on_probe_done2_cb(const DaemonAnswer &)
{
    g_callback_done = 2;
    return false;
}

// Sets g_callback_done to 2 and notes when, for the wake-up time of the waiter.
using Clock = std::chrono::steady_clock;
std::atomic<Clock::time_point> g_answered_at{};
long long microseconds(Clock::duration d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count(); }

bool on_probe_stamp_cb(const DaemonAnswer &)
{
    g_answered_at = Clock::now();
    g_callback_done = 2;
    return false;
}

bool on_probe_record_cb(const DaemonAnswer &answer)
{
    const int records = answer.count > 0 ? answer.count : 1;
    std::string out = "count=" + std::to_string(answer.count) + " bytes=" +
                      encode_hex(static_cast<const unsigned char *>(answer.payload),
                                 static_cast<size_t>(records * g_probe_answer.record_size));
    cgi_writeback_webserver(CGI_TEXT, out.c_str());
    return true;
}

bool on_probe_text_cb(const DaemonAnswer &answer)
{
    int32_t status = 0;
    std::memcpy(&status, answer.payload, sizeof status); // at least one zero-padded record
    on_cgi_common_text_cb(0, status, g_have_text_data ? g_text_data.c_str() : nullptr);
    return true;
}

// The shared JSON status builder answers only a whole record.
bool on_probe_json_cb(const DaemonAnswer &answer)
{
    on_cgi_common_json_cb(answer.count, answer.payload);
    return answer.count >= 1;
}

AnswerBuilder builder_named(const std::string &name)
{
    if (name == "done2")
        return on_probe_done2_cb;
    if (name == "record")
        return on_probe_record_cb;
    if (name == "text")
        return on_probe_text_cb;
    return on_probe_json_cb;
}

int member_int(json_object *o, const char *key, int fallback)
{
    int v = fallback;
    on_cgi_get_int_from_json(o, key, &v);
    return v;
}

std::string member_text(json_object *o, const char *key)
{
    char buffer[4096] = "";
    on_cgi_get_string_from_json(o, key, buffer, sizeof buffer);
    return buffer;
}

std::string encode_hex(const unsigned char *bytes, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

std::string decode_hex(const std::string &hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::strtol(hex.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

// cgi_start_ipc, its time reported.
void start_ipc_timed(int id, const std::string &payload, int no_wait)
{
    const auto start = Clock::now();
    cgi_start_ipc(on_probe_ipc_callback, id, static_cast<int>(payload.size()), payload.empty() ? nullptr : payload.data(),
                  no_wait);
    std::fprintf(stderr, "probe: waited us=%lld\n", microseconds(Clock::now() - start));
}

void run_exchange(json_object *spec)
{
    const int id = member_int(spec, "id", 9100);
    const int fill = std::clamp(member_int(spec, "fill", 0), 0, 64 << 20);
    const std::string payload = fill > 0 ? std::string(static_cast<size_t>(fill), '\0') : decode_hex(member_text(spec, "payload"));
    g_probe_answer = {member_int(spec, "response", id + VKSOCK_RESPONSE_OFFSET), member_int(spec, "size", 4),
                      builder_named(member_text(spec, "answer"))};
    g_hand_null = member_int(spec, "null", 0) == 1;
    json_object *data = nullptr;
    g_have_text_data = json_object_object_get_ex(spec, "data", &data);
    g_text_data = g_have_text_data ? member_text(spec, "data") : "";

    if (member_int(spec, "nocallback", 0) == 1) {
        const int result = cgi_start_ipc(nullptr, id, 0, nullptr, 0);
        cgi_stop_ipc();
        cgi_writeback_webserver(CGI_TEXT, ("start=" + std::to_string(result)).c_str());
        return;
    }
    if (member_int(spec, "nowait", 0) == 1) {
        start_ipc_timed(id, payload, 1);
        cgi_stop_ipc();
        cgi_writeback_webserver(CGI_TEXT, "OK");
        return;
    }
    start_ipc_timed(id, payload, 0);
    if (g_callback_done == 0)
        cgi_error_to_webserver(CGI_JSON);
    const int late = member_int(spec, "late", 0);
    if (late != 0) {
        // Provoke an answer after the wait has given up and wait (bounded) until it was delivered.
        const int before = g_delivered;
        vk_sock_send_msg(1, late, nullptr, 0, 0);
        // The channel has no receiving thread: the probe reads on as a thread would have.
        for (int i = 0; i < 2000 && g_delivered == before; ++i)
            if (vk_sock_receive(1000) < 0)
                break;
        std::fprintf(stderr, "probe: late delivered=%d\n", g_delivered - before);
    }
    cgi_stop_ipc();
}

int on_probe_exchange(const char *request)
{
    JsonPtr parsed = json_parse_request(request);
    if (!parsed)
        return 0;
    if (json_object_is_type(parsed.get(), json_type_array)) {
        for (size_t i = 0; i < json_object_array_length(parsed.get()); ++i)
            run_exchange(json_object_array_get_idx(parsed.get(), i));
    } else if (json_object_is_type(parsed.get(), json_type_object)) {
        run_exchange(parsed.get());
    }
    return 0;
}

// Times this thread went to sleep: one per poll tick of a waiter that receives nothing, however
// long the machine keeps it from running again.
long long voluntary_switches()
{
    FILE *f = std::fopen("/proc/thread-self/status", "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long long n = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "voluntary_ctxt_switches: %lld", &n) == 1)
            break;
    std::fclose(f);
    return n;
}

int on_probe_exchange_timing(const char *request)
{
    JsonPtr o = json_parse_object(request);
    if (!o)
        return 0;
    const int id = member_int(o.get(), "id", 9101);
    const int repeat = std::clamp(member_int(o.get(), "repeat", 1), 1, 100);
    g_probe_answer = {id + VKSOCK_RESPONSE_OFFSET, 4, on_probe_stamp_cb};
    g_hand_null = false;
    std::vector<long long> spent, wake, sleeps;
    int done = 0;
    for (int i = 0; i < repeat; ++i) {
        g_answered_at = Clock::time_point{};
        const long long slept_before = voluntary_switches();
        const auto start = Clock::now();
        cgi_start_ipc(on_probe_ipc_callback, id, 0, nullptr, member_int(o.get(), "nowait", 0));
        const auto end = Clock::now();
        sleeps.push_back(voluntary_switches() - slept_before);
        done = g_callback_done;
        cgi_stop_ipc();
        spent.push_back(microseconds(end - start));
        if (g_answered_at.load() != Clock::time_point{})
            wake.push_back(microseconds(end - g_answered_at.load()));
    }
    std::sort(spent.begin(), spent.end());
    std::sort(wake.begin(), wake.end());
    std::sort(sleeps.begin(), sleeps.end());
    const std::string out = "done=" + std::to_string(done) + " us=" + std::to_string(spent.front()) +
                            " wake=" + std::to_string(wake.empty() ? -1 : wake[wake.size() / 2]) +
                            " sleeps=" + std::to_string(sleeps.front());
    return cgi_writeback_webserver(CGI_TEXT, out.c_str());
}

int on_probe_database(const char *)
{
    JsonPtr answer(json_object_new_object());
    json_object_object_add(answer.get(), "max_cameras", json_object_new_int(get_param_int(VKDB_MAIN, "max_cameras", 32)));
    return json_answer(answer.get());
}

constexpr RequestRow k_probe_ipc_rows[] = {
    {.code = "/9100", HANDLER(on_probe_exchange)},
    {.code = "/9101", HANDLER(on_probe_exchange_timing)},
    {.code = "/9102", HANDLER(on_probe_database)},
};

} // namespace

WEBCGI_MODULE(probe_ipc, k_probe_ipc_rows)
