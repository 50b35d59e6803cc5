// The core daemon answered inside the fuzzing process. daemon_stub.cpp is the client side of the
// daemon channel (vksocket/vksocket.h: vk_sock_init, vk_sock_send_msg, vk_sock_set_send_deadline,
// vk_sock_receive, vk_sock_uninit) for the targets that run handlers: linked before the platform
// library, it takes the place of the socket client, so no socket is opened and no daemon is needed. Every message a
// handler sends goes to the answerer the target set, which may queue answers; the exchange's waits
// then receive them from the queue, and find it empty at once when the answerer stayed silent.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct StubAnswer {
    int response_id;
    std::string payload;
};
// Called for every message sent: the request id and its payload; returns true with `answer` set
// to queue one answer, false to stay silent.
using DaemonAnswerer = std::function<bool(int request_id, std::string_view payload, StubAnswer &answer)>;

void daemon_stub_set_answerer(DaemonAnswerer answerer);
