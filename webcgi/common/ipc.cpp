// Exchange with the core daemon (see ipc.h).
//
// The channel runs without a receiving thread: after sending, the handler's own thread waits on
// the socket until the wait limit (its 40 ms ticks added up, counted from the send) and hands each
// message to the module callback, so an answered request costs the round trip and a notice costs
// one connect and one send. A send that succeeded goes straight to waiting; only failed attempts
// are spaced 10 ms apart. Once the waiter gives up (or an answer was written) nothing more is
// read, so a late answer never writes a second one.
//
// Both phases have a deadline that no daemon can stretch: the sends, each attempt's connect and
// write included, end within the 3000 attempts' 30 s (a daemon that accepts and never reads cannot
// hold a notice longer), and the wait ends at the limit whatever arrives meanwhile (a message
// begun and not finished, bytes dripping in, other messages one after another); the channel hands
// on whole messages only, so a message cut off by the deadline never reaches a builder.
#include "ipc.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "json_answer.h"
#include "json_read.h"
#include "request_row.h"
#include "nvr_path.h"
#include "vksocket/vksocket.h"
#include "web_utils.h"

std::atomic<int> g_callback_done{0};

namespace {
bool g_exchange_open = false; // false once the waiter gave up or the channel closed

constexpr int k_tick_ms = 40;
constexpr int k_send_attempts = 3000;
constexpr int k_retry_ms = 10;

int ignore_answers(void *, const uint32_t *, const void *) { return 0; }

// `ms` milliseconds of the recorder's clock (divided by NVR_TIME_SCALE in a sandbox).
std::chrono::nanoseconds scaled_ms(long long ms)
{
    return std::chrono::nanoseconds(ms * 1000000 / nvr_time_scale());
}
} // namespace

int cgi_ipc_wait_ticks(int request_id) { return request_wait_ticks(request_id); }

int cgi_start_ipc(cgi_ipc_callback callback, int request_id, int payload_size, const void *payload,
                  int no_wait)
{
    if (callback == nullptr)
        return -1;
    g_exchange_open = true;
    vk_sock_init(callback, VKSOCK_MODE_CALLER_RECEIVES, 3, VKSOCK_PATH);
    g_callback_done = 0;

    const VkDeadline send_deadline = VkClock::now() + scaled_ms(static_cast<long long>(k_send_attempts) * k_retry_ms);
    vk_sock_set_send_deadline(send_deadline);
    for (int attempt = 0; attempt < k_send_attempts; ++attempt) {
        if (vk_sock_send_msg(1, request_id, payload, payload_size, 0) == 0 || VkClock::now() >= send_deadline)
            break;
        nvr_sleep_ms(k_retry_ms);
    }
    if (no_wait == 1) {
        g_exchange_open = false; // a notice has no answer to write
        return 0;
    }

    // Each message that arrives goes to the callback; other messages do not move the deadline.
    const VkDeadline deadline = VkClock::now() + cgi_ipc_wait_ticks(request_id) * scaled_ms(k_tick_ms);
    while (g_callback_done == 0) {
        const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - VkClock::now());
        if (left.count() <= 0)
            break;
        const int received = vk_sock_receive(static_cast<long>(left.count()));
        if (received == 0)
            break; // nothing whole by the deadline
        if (received < 0) {
            std::this_thread::sleep_until(deadline); // no channel: wait out the limit like a silent daemon
            break;
        }
    }
    if (g_callback_done == 0)
        g_exchange_open = false; // the handler answers with the error; later answers are dropped
    return 0;
}

int cgi_stop_ipc()
{
    g_exchange_open = false;
    vk_sock_uninit();
    return 0;
}

int ipc_deliver_answer(int record_size, AnswerBuilder builder, const uint32_t *header, const void *payload)
{
    if (header == nullptr || payload == nullptr || builder == nullptr)
        return 0;
    if (!g_exchange_open || g_callback_done != 0)
        return 0; // the process has its answer already
    const uint32_t length = header[5];
    const uint32_t size = record_size > 0 ? static_cast<uint32_t>(record_size) : 1;
    const int count = static_cast<int>(length / size);
    bool answered;
    if (length < size) {
        // Shorter than one record: the builder reads zeros, never foreign memory.
        std::string padded(size, '\0');
        std::memcpy(padded.data(), payload, length);
        answered = builder(DaemonAnswer{padded.data(), length, count});
    } else {
        answered = builder(DaemonAnswer{payload, length, count});
    }
    if (answered)
        g_callback_done = 1;
    return 0;
}

void cgi_send_notice(int request_id, const void *payload, int payload_size)
{
    cgi_start_ipc(ignore_answers, request_id, payload_size, payload, 1);
    cgi_stop_ipc();
}

void cgi_send_log(const LogRecord *record)
{
    cgi_send_notice(REQ_OPERATION_LOG, record, static_cast<int>(sizeof(LogRecord)));
}

int on_cgi_common_json_cb(int count, const void *payload)
{
    if (count < 1 || payload == nullptr)
        return 0;
    int32_t status;
    std::memcpy(&status, payload, sizeof status);
    JsonPtr answer(json_object_new_object());
    json_object_object_add(answer.get(), "status", json_object_new_int(status));
    json_answer(answer.get());
    g_callback_done = 1;
    return 0;
}

int on_cgi_common_text_cb(int, int status, const char *data)
{
    char text[256];
    if (data != nullptr)
        snprintf(text, sizeof text, "%s status:[%d], data:[%s]", status < 0 ? "CGI ERROR" : "CGI OK", status, data);
    else
        snprintf(text, sizeof text, "%s status:[%d]", status < 0 ? "CGI ERROR" : "CGI OK", status);
    cgi_writeback_webserver(CGI_TEXT, text);
    g_callback_done = 1;
    return 0;
}

// The three documented member readers follow the typed reader's rules: a member of the wrong type,
// or an integer outside the int range, reads as missing (-1).
int on_cgi_get_value_by_json(const char *request, const char *key, int *out)
{
    JsonPtr o = json_parse_object(request);
    int value = 0;
    if (!o || !json_member_int(o.get(), key, &value))
        return -1;
    if (out)
        *out = value;
    return 0;
}

int on_cgi_get_int_from_json(json_object *object, const char *key, int *out)
{
    int value = 0;
    if (!json_member_int(object, key, &value))
        return -1;
    if (out)
        *out = value;
    return 0;
}

int on_cgi_get_string_from_json(json_object *object, const char *key, char *buffer, int size)
{
    std::string_view text;
    if (buffer == nullptr || size <= 0 || !json_member_text(object, key, &text))
        return -1;
    copy_text(buffer, static_cast<size_t>(size), text);
    return 0;
}
