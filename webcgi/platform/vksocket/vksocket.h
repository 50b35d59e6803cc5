// Daemon channel: messages between webcgi and the core daemon over the Unix-domain socket
// "/var/run/vksocket" (sandboxed through nvr_path).
//
// Wire format: each message is a header of eight little-endian 32-bit words followed by the
// payload.
//   word 0  magic 0x4B53564B ("VKSK")
//   word 1  format version (1)
//   word 2  sequence number of the sender
//   word 3  message id: a request id, or the response id (request id + 5000) of an answer
//   word 4  flags (0)
//   word 5  payload length in bytes
//   word 6, 7  zero
// A receiver that meets a bad magic or an absurd length (> VKSOCK_MAX_PAYLOAD) drops the
// connection.
//
// Client side: vk_sock_init connects and, in mode VKSOCK_MODE_THREAD, starts a receiving thread
// that calls the callback once per message with (context, header words, payload). In mode
// VKSOCK_MODE_CALLER_RECEIVES no thread is started: the caller waits for messages with
// vk_sock_receive, which calls the callback on the caller's thread (webcgi does this: one request,
// one answer, and a thread would cost more than the exchange). The payload pointer is never null
// for a received message: an empty payload is delivered as a valid pointer with length 0.
//
// No call of the client side waits longer than it is allowed to, whatever the daemon does:
// connecting never waits (a daemon whose queue of connections is full refuses at once); a send
// ends by the send deadline (vk_sock_set_send_deadline), and one that could not hand over its whole
// message drops the connection, which may hold a part of it (in caller-receives mode the next send
// connects again);
// vk_sock_receive returns by its timeout, keeping the bytes of a message that has only partly
// arrived for the next call, and hands the callback only whole messages. So a daemon that stops in
// the middle of a message, drips it byte by byte, or sends a flood of other messages cannot hold
// a caller past its own limit.
// Server side (coresim, tests): vksock_server_* below.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t VKSOCK_MAGIC = 0x4B53564B;
constexpr uint32_t VKSOCK_VERSION = 1;
constexpr int VKSOCK_HEADER_WORDS = 8;
constexpr uint32_t VKSOCK_MAX_PAYLOAD = 64u << 20;
constexpr int VKSOCK_RESPONSE_OFFSET = 5000;
constexpr const char *VKSOCK_PATH = "/var/run/vksocket";
// Header words that a receiver reads besides the id (word 3).
constexpr int VKSOCK_WORD_MAGIC = 0;
constexpr int VKSOCK_WORD_LENGTH = 5;

// Deadlines of the channel are times of the monotonic clock; VKSOCK_NO_DEADLINE waits for ever.
using VkClock = std::chrono::steady_clock;
using VkDeadline = VkClock::time_point;
constexpr VkDeadline VKSOCK_NO_DEADLINE = VkDeadline::max();

typedef int (*vk_sock_callback)(void *context, const uint32_t *header, const void *payload);

constexpr int VKSOCK_MODE_THREAD = 0;
constexpr int VKSOCK_MODE_CALLER_RECEIVES = 1;

int vk_sock_init(vk_sock_callback callback, int mode, int type, const char *path);
// VKSOCK_MODE_CALLER_RECEIVES: waits up to `timeout_us` microseconds (0 or less: only what has
// arrived) for one whole message and hands it to the callback. 1 a message was handled, 0 none was
// whole in time (the part of one that came stays for the next call), -1 the channel is closed (or
// was dropped now: the daemon ended the connection or sent a bad frame).
int vk_sock_receive(long timeout_us);
// 0 the message was handed over whole; -1 not (no connection, or not all of it by the send
// deadline: the connection is dropped then).
int vk_sock_send_msg(int target, int msg_id, const void *payload, int size, uint64_t flags);
// Every send from now on (its connect included) ends by `deadline`; VKSOCK_NO_DEADLINE, the
// setting after vk_sock_init, lets a send wait until the daemon takes the message.
void vk_sock_set_send_deadline(VkDeadline deadline);
int vk_sock_uninit();

// Framing shared by both sides.
struct VkMessage {
    uint32_t header[VKSOCK_HEADER_WORDS];
    std::string payload;
};
// The header of a message of `size` payload bytes.
std::array<uint32_t, VKSOCK_HEADER_WORDS> vksock_header(int msg_id, uint32_t size, uint32_t sequence);
// Writes one message by `deadline`; 0, or -1 when it failed or was not all written by then (the
// stream may then hold a part of it).
int vksock_write_message(int fd, int msg_id, const void *payload, uint32_t size, uint32_t sequence,
                         VkDeadline deadline = VKSOCK_NO_DEADLINE);

// A message read in steps, perhaps across several calls: its header, then the payload the
// header announces (grown as it arrives, so a length that lies costs no more than what came).
struct VkMessageReader {
    VkMessage message;
    size_t have = 0; // bytes of the message read so far; 0 before the first one
};
enum class VkRead {
    Whole,   // reader.message is whole; the next call begins the next message
    Partial, // not whole by the deadline; the bytes read so far stay in the reader
    Ended,   // the peer ended the stream before the first byte of a message
    Failed,  // an error, a bad frame, or the stream ended in the middle of a message
};
// Reads what arrives of the reader's message until it is whole or `deadline` has passed: a
// deadline ahead ends the read even while bytes keep coming; with one passed already, what has
// arrived is read, without waiting for more.
VkRead vksock_read_message_by(int fd, VkMessageReader &reader, VkDeadline deadline);
// Reads one whole message (waiting as long as it takes); 1 read, 0 orderly end of stream, -1
// error or bad frame.
int vksock_read_message(int fd, VkMessage &message);

// Server side: a listening socket at `path` (an existing stale socket file is replaced).
int vksock_server_listen(const std::string &path);
