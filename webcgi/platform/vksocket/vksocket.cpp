// Daemon channel over a Unix-domain stream socket (wire format in vksocket.h). One channel per
// process at a time: vk_sock_init connects (and in thread mode starts the receiving thread),
// vk_sock_uninit closes the socket and joins the thread, so no callback runs after it returns.
#include "vksocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "nvr_path.h"

namespace {

struct Channel {
    std::mutex lock; // guards fd, sequence and the send deadline for senders
    int fd = -1;     // non-blocking: every wait is a poll with its deadline
    std::string path;
    vk_sock_callback callback = nullptr;
    std::thread receiver;
    bool caller_receives = false; // no receiving thread: vk_sock_receive
    uint32_t sequence = 0;
    VkDeadline send_deadline = VKSOCK_NO_DEADLINE;
    VkMessageReader incoming; // caller-receives mode: the message being read, across calls
};
Channel g_channel;

// Waits until `fd` is ready for `events` or `deadline` has passed: 1 ready (or hung up: the next
// read or write tells), 0 the deadline passed, -1 error.
int wait_ready(int fd, short events, VkDeadline deadline)
{
    for (;;) {
        timespec wait{};
        timespec *limit = nullptr;
        if (deadline != VKSOCK_NO_DEADLINE) {
            const auto left = std::chrono::ceil<std::chrono::nanoseconds>(deadline - VkClock::now());
            if (left.count() <= 0)
                return 0;
            wait = {static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
            limit = &wait;
        }
        pollfd p{fd, events, 0};
        const int ready = ppoll(&p, 1, limit, nullptr);
        if (ready >= 0 || errno != EINTR)
            return ready > 0 ? 1 : ready;
    }
}

bool write_all(int fd, const void *data, size_t size, VkDeadline deadline)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            size -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (wait_ready(fd, POLLOUT, deadline) != 1)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Connecting never waits: a Unix-domain connect completes at once or fails (EAGAIN when the
// daemon's queue of connections is full), and the send retries.
int connect_to(const std::string &path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        close(fd);
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void receive_loop(int fd, vk_sock_callback callback)
{
    VkMessage m;
    while (vksock_read_message(fd, m) == 1) {
        if (callback)
            callback(nullptr, m.header, m.payload.data()); // data() is never null
    }
}

void start_receiver()
{
    if (g_channel.fd >= 0 && !g_channel.caller_receives && !g_channel.receiver.joinable())
        g_channel.receiver = std::thread(receive_loop, g_channel.fd, g_channel.callback);
}

// After a send that may have left a part of a message on the connection, or a received stream
// that can no longer be framed: nothing more may go over this connection. In caller-receives mode
// it is closed and the next send connects again; a receiving thread is reading it, so there it is
// only shut down (the thread ends) and stays so until vk_sock_uninit joins the thread.
void drop_connection_locked()
{
    if (g_channel.fd < 0)
        return;
    if (g_channel.receiver.joinable()) {
        shutdown(g_channel.fd, SHUT_RDWR);
        return;
    }
    close(g_channel.fd);
    g_channel.fd = -1;
    g_channel.incoming = VkMessageReader{};
}

// A payload is read (and its buffer grown) a chunk at a time, so that a length that lies costs no
// more memory than what arrived.
constexpr size_t k_read_chunk = 64u << 10;

bool is_whole(const VkMessageReader &reader)
{
    constexpr size_t header_size = sizeof reader.message.header;
    return reader.have >= header_size && reader.have - header_size == reader.message.header[VKSOCK_WORD_LENGTH];
}

} // namespace

std::array<uint32_t, VKSOCK_HEADER_WORDS> vksock_header(int msg_id, uint32_t size, uint32_t sequence)
{
    // Header words are little-endian on the wire; both ends of this project are little-endian.
    return {VKSOCK_MAGIC, VKSOCK_VERSION, sequence, static_cast<uint32_t>(msg_id), 0, size, 0, 0};
}

int vksock_write_message(int fd, int msg_id, const void *payload, uint32_t size, uint32_t sequence,
                         VkDeadline deadline)
{
    const auto header = vksock_header(msg_id, size, sequence);
    if (!write_all(fd, header.data(), sizeof header, deadline))
        return -1;
    if (size > 0 && !write_all(fd, payload, size, deadline))
        return -1;
    return 0;
}

VkRead vksock_read_message_by(int fd, VkMessageReader &reader, VkDeadline deadline)
{
    VkMessage &m = reader.message;
    constexpr size_t header_size = sizeof m.header;
    if (reader.have == 0)
        m.payload.clear();
    // A deadline still ahead also ends a read that bytes keep coming to; one already passed (a
    // server taking in what its clients sent) reads all that has arrived.
    const bool bounded = deadline != VKSOCK_NO_DEADLINE && deadline > VkClock::now();
    for (;;) {
        if (is_whole(reader)) {
            reader.have = 0; // the next call begins the next message
            return VkRead::Whole;
        }
        const bool in_header = reader.have < header_size;
        const size_t payload_have = in_header ? 0 : reader.have - header_size;
        char *into;
        size_t want;
        if (in_header) {
            into = reinterpret_cast<char *>(m.header) + reader.have;
            want = header_size - reader.have;
        } else {
            want = std::min<size_t>(m.header[VKSOCK_WORD_LENGTH] - payload_have, k_read_chunk);
            m.payload.resize(payload_have + want);
            into = m.payload.data() + payload_have;
        }
        const ssize_t n = recv(fd, into, want, MSG_DONTWAIT);
        if (!in_header)
            m.payload.resize(payload_have + static_cast<size_t>(std::max<ssize_t>(n, 0)));
        if (n > 0) {
            reader.have += static_cast<size_t>(n);
            if (in_header && reader.have == header_size &&
                (m.header[VKSOCK_WORD_MAGIC] != VKSOCK_MAGIC || m.header[VKSOCK_WORD_LENGTH] > VKSOCK_MAX_PAYLOAD))
                return VkRead::Failed;
            if (bounded && !is_whole(reader) && VkClock::now() >= deadline)
                return VkRead::Partial;
            continue;
        }
        if (n == 0)
            return reader.have == 0 ? VkRead::Ended : VkRead::Failed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return VkRead::Failed;
        const int ready = wait_ready(fd, POLLIN, deadline);
        if (ready == 0)
            return VkRead::Partial;
        if (ready < 0)
            return VkRead::Failed;
    }
}

int vksock_read_message(int fd, VkMessage &message)
{
    VkMessageReader reader;
    switch (vksock_read_message_by(fd, reader, VKSOCK_NO_DEADLINE)) {
    case VkRead::Whole:
        message = std::move(reader.message);
        return 1;
    case VkRead::Ended:
        return 0;
    default:
        return -1;
    }
}

int vksock_server_listen(const std::string &path)
{
    // The socket is bound and listening under a temporary name and then renamed into place, so
    // that a client that finds the path can connect at once (between bind and listen it would be
    // refused).
    const std::string temporary = path + ".new" + std::to_string(getpid());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (temporary.size() >= sizeof addr.sun_path) {
        close(fd);
        return -1;
    }
    std::memcpy(addr.sun_path, temporary.c_str(), temporary.size() + 1);
    unlink(temporary.c_str());
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 64) != 0 ||
        chmod(temporary.c_str(), 0666) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        close(fd);
        return -1;
    }
    return fd;
}

int vk_sock_init(vk_sock_callback callback, int mode, int, const char *path)
{
    vk_sock_uninit();
    std::lock_guard<std::mutex> hold(g_channel.lock);
    g_channel.callback = callback;
    g_channel.caller_receives = mode == VKSOCK_MODE_CALLER_RECEIVES;
    g_channel.path = nvr_path(path ? path : VKSOCK_PATH);
    g_channel.send_deadline = VKSOCK_NO_DEADLINE;
    g_channel.incoming = VkMessageReader{};
    g_channel.fd = connect_to(g_channel.path);
    start_receiver();
    return g_channel.fd >= 0 ? 0 : -1;
}

void vk_sock_set_send_deadline(VkDeadline deadline)
{
    std::lock_guard<std::mutex> hold(g_channel.lock);
    g_channel.send_deadline = deadline;
}

int vk_sock_send_msg(int, int msg_id, const void *payload, int size, uint64_t)
{
    if (size < 0 || (size > 0 && payload == nullptr))
        return -1;
    std::lock_guard<std::mutex> hold(g_channel.lock);
    if (g_channel.fd < 0) {
        // The daemon may have come up since the channel was opened, or the last send dropped it.
        if (g_channel.path.empty())
            return -1;
        g_channel.fd = connect_to(g_channel.path);
        if (g_channel.fd < 0)
            return -1;
        start_receiver();
    }
    if (vksock_write_message(g_channel.fd, msg_id, payload, static_cast<uint32_t>(size), ++g_channel.sequence,
                             g_channel.send_deadline) == 0)
        return 0;
    drop_connection_locked();
    return -1;
}

int vk_sock_receive(long timeout_us)
{
    int fd;
    vk_sock_callback callback;
    {
        std::lock_guard<std::mutex> hold(g_channel.lock);
        fd = g_channel.fd;
        callback = g_channel.callback;
    }
    if (fd < 0 || !g_channel.caller_receives)
        return -1;
    const VkDeadline deadline = VkClock::now() + std::chrono::microseconds(std::max(timeout_us, 0L));
    switch (vksock_read_message_by(fd, g_channel.incoming, deadline)) {
    case VkRead::Whole: {
        // The callback's own, so that a callback that opens the channel again keeps its payload.
        const VkMessage m = std::move(g_channel.incoming.message);
        if (callback)
            callback(nullptr, m.header, m.payload.data()); // data() is never null
        return 1;
    }
    case VkRead::Partial:
        return 0;
    default: {
        std::lock_guard<std::mutex> hold(g_channel.lock);
        drop_connection_locked();
        return -1;
    }
    }
}

int vk_sock_uninit()
{
    std::thread receiver;
    {
        std::lock_guard<std::mutex> hold(g_channel.lock);
        if (g_channel.fd >= 0)
            shutdown(g_channel.fd, SHUT_RDWR);
        receiver = std::move(g_channel.receiver);
    }
    if (receiver.joinable())
        receiver.join();
    std::lock_guard<std::mutex> hold(g_channel.lock);
    if (g_channel.fd >= 0)
        close(g_channel.fd);
    g_channel.fd = -1;
    g_channel.callback = nullptr;
    g_channel.incoming = VkMessageReader{};
    return 0;
}
