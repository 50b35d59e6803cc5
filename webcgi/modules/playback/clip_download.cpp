// Clip download: a channel's recording between two times as an AVI file, written straight into
// the HTTP answer. The core daemon sends the clip frame by frame in pieces of at most 614,400
// bytes (response 6173); the piece callback reassembles each frame and queues it, and the writer
// thread "remote_backup" hands the queued frames to the AVI writer (platform/lib/vk_avi.h), which
// writes to standard output. No file holds the clip.
//
//   receiving (this thread, through the daemon channel's read) -> frame queue (one mutex, at most
//   10 MiB: the producer waits 40 ms at a time, and drops the frame after 25 waits) -> writer
//   thread -> AVI on standard output
//
// The download ends when the last piece (-1) or an abort (-2) came, or when the writer stopped:
// its queue drained after close was asked, an abort, a failed write (the client went away), or
// 60 s without a frame. The daemon channel is closed before the writer, so no late piece reaches
// freed memory. The running, finished and finish-requested flags are atomic: one side writes them,
// the other polls them. Once the two header lines are out nothing but AVI bytes follow: no error
// answer, whatever the daemon does. SIGPIPE is ignored during the download, so a client that goes
// away makes the writes fail and the download end in order instead of killing the process.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "cgic.h"
#include "nvr_path.h"
#include "platform/lib/vk_alloc.h"
#include "platform/lib/vk_avi.h"
#include "platform/lib/vk_task.h"
#include "playback.h"
#include "vksocket/vksocket.h"
#include "web_utils.h"

namespace {

constexpr int64_t k_queue_limit = 10 * 1024 * 1024; // queued bytes the producer waits at
constexpr int k_queue_waits = 25;                   // 40 ms waits before a frame is dropped
constexpr int k_idle_polls = 1501;                  // 40 ms polls without a frame: about 60 s
constexpr int k_tick_ms = 40;
constexpr int k_piece_header = offsetof(DownloadPiece, data);

struct QueuedFrame {
    FrameHeader header; // its data pointer is `data`
    char *data;
    QueuedFrame *next;
};

// The writer state: one download per process, cleared when a writer starts.
struct RemoteBackup {
    VkAvi *avi = nullptr;
    std::atomic<int> running{0};
    std::atomic<int> finish_requested{0};
    vk_task_t thread{};
    bool thread_started = false;
    vk_mutex_t lock;
    QueuedFrame *head = nullptr; // backupFrameList
    QueuedFrame *tail = nullptr;
    int frame_count = 0;
    int64_t queued_bytes = 0;
    QueuedFrame *assembling = nullptr; // the frame being reassembled
    int filled = 0;
};
RemoteBackup g_backup;
std::atomic<int> g_download_finished{0};

void free_frame(QueuedFrame *frame)
{
    if (frame != nullptr) {
        vk_free(frame->data);
        vk_free(frame);
    }
}

QueuedFrame *new_frame(const FrameHeader &header)
{
    auto *frame = static_cast<QueuedFrame *>(vk_malloc(sizeof(QueuedFrame)));
    if (frame == nullptr)
        return nullptr;
    frame->data = static_cast<char *>(vk_malloc(static_cast<size_t>(header.size)));
    if (frame->data == nullptr) {
        vk_free(frame);
        return nullptr;
    }
    frame->header = header;
    frame->header.data = reinterpret_cast<uintptr_t>(frame->data);
    frame->next = nullptr;
    return frame;
}

QueuedFrame *take_head()
{
    vk_mutex_lock(&g_backup.lock);
    QueuedFrame *frame = g_backup.head;
    if (frame != nullptr) {
        g_backup.head = frame->next;
        if (g_backup.head == nullptr)
            g_backup.tail = nullptr;
        --g_backup.frame_count;
        g_backup.queued_bytes -= frame->header.size;
    }
    vk_mutex_unlock(&g_backup.lock);
    return frame;
}

int64_t queued_bytes()
{
    vk_mutex_lock(&g_backup.lock);
    const int64_t bytes = g_backup.queued_bytes;
    vk_mutex_unlock(&g_backup.lock);
    return bytes;
}

// Appends a whole frame (the queue owns it from here); waits while 10 MiB are queued, and drops
// it after 25 waits or when no writer runs.
int enqueue(QueuedFrame *frame)
{
    for (int waits = 0; queued_bytes() >= k_queue_limit; ++waits) {
        if (waits == k_queue_waits || !g_backup.running) {
            free_frame(frame);
            return -1;
        }
        nvr_sleep_ms(k_tick_ms);
    }
    if (!g_backup.running) {
        free_frame(frame);
        return -1;
    }
    vk_mutex_lock(&g_backup.lock);
    if (g_backup.tail != nullptr)
        g_backup.tail->next = frame;
    else
        g_backup.head = frame;
    g_backup.tail = frame;
    ++g_backup.frame_count;
    g_backup.queued_bytes += frame->header.size;
    vk_mutex_unlock(&g_backup.lock);
    return 0;
}

// What the AVI writer needs to know of a frame, from its header.
VkAviFrame avi_frame_of(const FrameHeader &header)
{
    VkAviFrame frame{};
    frame.video = header.media == FRAME_MEDIA_VIDEO;
    std::memcpy(frame.codec, header.codec, sizeof frame.codec);
    frame.width = header.width;
    frame.height = header.height;
    frame.frame_rate = header.frame_rate;
    return frame;
}

void *remote_backup_task(void *)
{
    vk_task_set_name("remote_backup");
    int idle = 0;
    while (g_backup.running) {
        if (QueuedFrame *frame = take_head()) {
            idle = 0;
            const VkAviFrame described = avi_frame_of(frame->header);
            const bool written = vk_avi_write_fp_ex(g_backup.avi, &described, frame->data, frame->header.size) == 0;
            free_frame(frame);
            if (!written)
                break; // the answer's reader went away: nothing more can be delivered
            continue;
        }
        if (g_backup.finish_requested)
            break; // queue drained
        nvr_sleep_ms(k_tick_ms);
        if (++idle >= k_idle_polls)
            break;
    }
    while (QueuedFrame *frame = take_head())
        free_frame(frame);
    g_backup.running = 0;
    return nullptr;
}

} // namespace

// ---- the writer operations -----------------------------------------------------------------------

int remote_backup_vkfs_open(FILE *file, VkAvi **handle)
{
    if (file == nullptr || handle == nullptr)
        return -1;
    VkAvi *avi = vk_avi_open_fp(file);
    if (avi == nullptr)
        return -1;
    g_backup.head = g_backup.tail = g_backup.assembling = nullptr;
    g_backup.frame_count = g_backup.filled = 0;
    g_backup.queued_bytes = 0;
    g_backup.finish_requested = 0;
    g_backup.thread_started = false;
    vk_mutex_init(&g_backup.lock);
    g_backup.running = 1;
    g_backup.avi = avi;
    *handle = avi;
    if (vk_task_create_join(&g_backup.thread, remote_backup_task, nullptr) == 0)
        g_backup.thread_started = true;
    else
        g_backup.running = 0;
    return 0;
}

// One piece of a frame: index 0 starts the frame (its header gives the size); the piece's bytes go
// where the frame is filled up to, never beyond the frame's end.
int remote_backup_vkfs_write(const FrameHeader *header, int piece_index, int length)
{
    if (header == nullptr || length < 0)
        return -1;
    if (piece_index == 0) {
        free_frame(g_backup.assembling);
        g_backup.assembling = nullptr;
        g_backup.filled = 0;
        if (header->magic != FRAME_HEADER_MAGIC || header->size <= 0 || header->size > k_queue_limit)
            return -1; // not a frame header, or no frame can be that size
        g_backup.assembling = new_frame(*header);
        if (g_backup.assembling == nullptr)
            return -1;
    }
    QueuedFrame *frame = g_backup.assembling;
    if (frame == nullptr)
        return 0;
    const int copied = std::min(length, frame->header.size - g_backup.filled);
    std::memcpy(frame->data + g_backup.filled, reinterpret_cast<const char *>(header->data), static_cast<size_t>(copied));
    g_backup.filled += copied;
    if (g_backup.filled < frame->header.size)
        return 0;
    g_backup.assembling = nullptr;
    g_backup.filled = 0;
    return enqueue(frame);
}

void remote_backup_vkfs_interrup() { g_backup.running = 0; }

int remote_backup_task_run_status() { return g_backup.running; }

void remote_backup_vkfs_close(VkAvi *handle)
{
    g_backup.finish_requested = 1;
    if (g_backup.thread_started)
        vk_task_join(g_backup.thread);
    g_backup.thread_started = false;
    vk_mutex_uninit(&g_backup.lock);
    free_frame(g_backup.assembling);
    g_backup.assembling = nullptr;
    vk_avi_close_fp(handle);
    g_backup.avi = nullptr;
}

namespace {

// One piece, on the thread that reads the daemon channel. A piece whose length is below -2, above
// 614,400 bytes or beyond what the message holds is refused (dropped).
void on_get_download_playtime_cb(const DownloadPiece &piece, uint32_t message_length, const char *data)
{
    const int32_t length = piece.piece_length;
    bool finished = g_backup.avi == nullptr || length == DOWNLOAD_PIECE_END;
    if (length == DOWNLOAD_PIECE_ABORT) {
        remote_backup_vkfs_interrup();
        finished = true;
    } else if (!finished && length >= 0 && length <= DOWNLOAD_PIECE_DATA &&
               static_cast<uint32_t>(length) <= message_length - k_piece_header) {
        FrameHeader header = piece.header;
        header.data = reinterpret_cast<uintptr_t>(data);
        remote_backup_vkfs_write(&header, piece.piece_index, length);
    }
    if (finished)
        g_download_finished = 1;
}

// The daemon channel's callback during a download: pieces (6173) only.
int on_stream_callback(void *, const uint32_t *header, const void *payload)
{
    if (header == nullptr || payload == nullptr || header[3] != static_cast<uint32_t>(REQ_DOWNLOAD + VKSOCK_RESPONSE_OFFSET) ||
        header[5] < static_cast<uint32_t>(k_piece_header))
        return 0;
    DownloadPiece head;
    std::memcpy(&head, payload, k_piece_header);
    on_get_download_playtime_cb(head, header[5], static_cast<const char *>(payload) + k_piece_header);
    return 0;
}

// "%Y-%m-%dT%H:%M:%SZ" read as local time (daylight saving as the system library decides).
bool clip_time(std::string_view text, struct tm *when, time_t *t)
{
    const std::string copy(text);
    *when = {};
    const char *end = strptime(copy.c_str(), "%Y-%m-%dT%H:%M:%SZ", when);
    if (end == nullptr || *end != '\0')
        return false;
    when->tm_isdst = -1;
    *t = mktime(when);
    return *t != static_cast<time_t>(-1);
}

std::string clip_tag(const struct tm &w, time_t t)
{
    char tag[128];
    std::snprintf(tag, sizeof tag, "%d_%d_%d_%d_%d_%d_%lld", w.tm_year + 1900, w.tm_mon + 1, w.tm_mday, w.tm_hour,
                  w.tm_min, w.tm_sec, static_cast<long long>(t));
    return tag;
}

void daemon_time(char (&field)[32], const struct tm &w)
{
    std::snprintf(field, sizeof field, "%d-%d-%d %d:%d:%d", w.tm_year + 1900, w.tm_mon + 1, w.tm_mday, w.tm_hour,
                  w.tm_min, w.tm_sec);
}

bool download_running() { return access(nvr_path(DOWNLOAD_MARKER).c_str(), F_OK) == 0; }

} // namespace

// ---- the codes -----------------------------------------------------------------------------------

int on_get_download_playtime(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    const int channel = body.int_of("id");
    struct tm start {}, end {};
    time_t start_t = 0, end_t = 0;
    if (!clip_time(body.text("startTime"), &start, &start_t) || !clip_time(body.text("endTime"), &end, &end_t))
        return 0;
    if (download_running()) {
        kit_answer_text("BUSY NOW");
        return 0;
    }
    const std::string start_tag = clip_tag(start, start_t), end_tag = clip_tag(end, end_t);
    char file_name[320];
    std::snprintf(file_name, sizeof file_name, "%lldDDD%s-%s_%d.avi", static_cast<long long>(int64_t{1} << channel),
                  start_tag.c_str(), end_tag.c_str(), channel);
    kit_log({.sub_type = LOG_SUB_PLAYBACK, .parameter = LOG_PARAM_PLAYBACK, .channel = channel + 1});

    FILE *out = cgiOut != nullptr ? cgiOut : stdout;
    std::fputs("Content-Type:application/octet-stream\r\n", out);
    std::fprintf(out, "Content-Disposition: attachment; filename= %s\r\n\r\n", file_name);
    std::fflush(out);
    errno = 0;
    if (nice(19) == -1 && errno != 0)
        CGI_LOG("clip_download.cpp", "nice: %s", std::strerror(errno));
    signal(SIGPIPE, SIG_IGN);

    static VkAvi *avi = nullptr;
    if (avi != nullptr) {
        remote_backup_vkfs_close(avi);
        avi = nullptr;
    }
    if (remote_backup_vkfs_open(out, &avi) == 0) {
        DownloadRequest download{};
        download.channel = channel;
        download.stream_type = body.int_of("streamType");
        daemon_time(download.start, start);
        daemon_time(download.end, end);
        g_download_finished = 0;
        cgi_start_ipc(on_stream_callback, REQ_DOWNLOAD, sizeof download, &download, 1);
        // The pieces are read here, one 40 ms tick at a time, until the clip is over or the writer
        // stopped. A channel that closed brings no more pieces.
        while (!g_download_finished && remote_backup_task_run_status())
            if (vk_sock_receive(k_tick_ms * 1000L / nvr_time_scale()) < 0)
                break;
        cgi_stop_ipc();
        remote_backup_vkfs_close(avi);
        avi = nullptr;
    }
    std::fflush(out);
    return 0;
}

int on_get_download_state(const char *request)
{
    JsonRequest body;
    if (!kit_read_json(request, body))
        return 0;
    JsonPtr json(json_object_new_object());
    json_put_int(json.get(), "isOK", download_running() ? 0 : 1);
    kit_answer_text(json_text(json.get()));
    return 0;
}

int on_set_download_clear(const char *)
{
    unlink(nvr_path(DOWNLOAD_MARKER).c_str());
    kit_notice(REQ_DOWNLOAD_CLEARED);
    kit_answer_ok();
    return 0;
}
