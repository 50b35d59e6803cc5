// The daemon channel's client side answered in the process (see daemon_stub.h).
#include "daemon_stub.h"

#include <cstring>
#include <deque>
#include <memory>
#include <utility>

#include "vksocket/vksocket.h"

namespace {
struct StubChannel {
    bool open = false;
    vk_sock_callback callback = nullptr;
    DaemonAnswerer answerer;
    std::deque<StubAnswer> queue;
    uint32_t sequence = 0;
};
StubChannel g_stub;
} // namespace

void daemon_stub_set_answerer(DaemonAnswerer answerer) { g_stub.answerer = std::move(answerer); }

int vk_sock_init(vk_sock_callback callback, int, int, const char *)
{
    vk_sock_uninit();
    g_stub.open = true;
    g_stub.callback = callback;
    return 0;
}

int vk_sock_send_msg(int, int msg_id, const void *payload, int size, uint64_t)
{
    if (!g_stub.open || size < 0 || (size > 0 && payload == nullptr))
        return -1;
    ++g_stub.sequence;
    StubAnswer answer;
    std::string_view sent(static_cast<const char *>(payload), payload ? static_cast<size_t>(size) : 0);
    if (g_stub.answerer && g_stub.answerer(msg_id, sent, answer))
        g_stub.queue.push_back(std::move(answer));
    return 0;
}

void vk_sock_set_send_deadline(VkDeadline) {} // a send here never waits

int vk_sock_receive(long)
{
    if (!g_stub.open)
        return -1;
    if (g_stub.queue.empty())
        return 0; // a silent daemon: the wait runs out without sleeping
    StubAnswer answer = std::move(g_stub.queue.front());
    g_stub.queue.pop_front();
    const uint32_t header[VKSOCK_HEADER_WORDS] = {VKSOCK_MAGIC, VKSOCK_VERSION, g_stub.sequence,
                                                  static_cast<uint32_t>(answer.response_id), 0,
                                                  static_cast<uint32_t>(answer.payload.size()), 0, 0};
    // Exactly the payload's bytes on the heap, so that a builder reading past them is caught.
    std::unique_ptr<char[]> payload(new char[answer.payload.size()]);
    std::memcpy(payload.get(), answer.payload.data(), answer.payload.size());
    if (g_stub.callback)
        g_stub.callback(nullptr, header, payload.get());
    return 1;
}

int vk_sock_uninit()
{
    g_stub.open = false;
    g_stub.callback = nullptr;
    g_stub.queue.clear();
    return 0;
}
