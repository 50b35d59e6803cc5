// coresim --root DIR [--replay FILE] [--log FILE] [--webcgi PROGRAM] | --root DIR --dump: the core
// daemon simulator (see coresim.h).
//
// One thread, one poll loop over the listening socket and the connected clients. Every message
// received is logged (when --log is given) before it is answered. On SIGTERM or SIGINT the loop
// reads what the clients have already sent, then removes the socket and exits.
#include "coresim.h"
#include "registry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "nvr_path.h"
#include "vksocket/vksocket.h"

namespace {

// The catalogue text printed by `program --catalogue` (empty when it cannot run).
std::string read_catalogue(const std::string &program)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return "";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        unsetenv("GATEWAY_INTERFACE");
        unsetenv("REQUEST_METHOD");
        execl(program.c_str(), program.c_str(), "--catalogue", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[65536];
    ssize_t n;
    while (pid > 0 && (n = read(out[0], buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "";
    return text;
}

bool load_catalogue(const std::string &program, std::vector<CatalogueRow> &rows)
{
    return parse_catalogue(read_catalogue(program), rows);
}

// The webcgi beside this program.
std::string sibling_webcgi()
{
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "webcgi";
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + "webcgi";
}

std::string g_root;
volatile sig_atomic_t g_stop = 0;

void on_signal(int) { g_stop = 1; }

// --replay: for each request id the answers to send, in order, each time the request arrives.
// Besides the id and payload, a line may shape how its message goes out (see coresim.h).
struct ReplayAnswer {
    int response_id;
    std::string payload;
    std::optional<uint32_t> magic;  // header word 0 as sent
    std::optional<uint32_t> length; // header word 5 as sent
    size_t cut = std::string::npos; // bytes of the message sent before the daemon stalls
    long drip_us = 0;               // > 0: one byte every drip_us microseconds
    bool forever = false;           // sent again and again until the client closes
};
std::map<int, std::vector<ReplayAnswer>> g_replay;
bool g_replay_mode = false;

std::string hex_decode(const std::string &hex, bool &ok)
{
    ok = hex.size() % 2 == 0;
    std::string out;
    for (size_t i = 0; ok && i + 1 < hex.size(); i += 2) {
        char pair[3] = {hex[i], hex[i + 1], 0};
        char *end = nullptr;
        long v = std::strtol(pair, &end, 16);
        if (end != pair + 2)
            ok = false;
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// A replay payload: "-" for none, else parts joined by '+', each hex bytes with an optional
// repeat count ("ffffff7f*262144" is 1 MiB of 0x7fffffff words).
constexpr size_t k_replay_payload_limit = 64u << 20;

bool replay_payload(const std::string &text, std::string &out)
{
    out.clear();
    if (text == "-")
        return true;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('+', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(at, end - at);
        const size_t star = part.find('*');
        bool ok = true;
        const std::string bytes = hex_decode(part.substr(0, star), ok);
        unsigned long times = 1;
        if (star != std::string::npos) {
            char *count_end = nullptr;
            const std::string count = part.substr(star + 1);
            times = std::strtoul(count.c_str(), &count_end, 10);
            ok = ok && !count.empty() && *count_end == '\0';
        }
        if (!ok || bytes.empty() || (bytes.size() * times) > k_replay_payload_limit - out.size())
            return false;
        if (bytes.size() == 1)
            out.append(times, bytes[0]);
        else
            for (unsigned long i = 0; i < times; ++i)
                out += bytes;
        at = end + 1;
    }
    return true;
}

// A whole unsigned decimal or (hex) number that fits `limit`.
bool parse_number(const std::string &text, int base, unsigned long long limit, unsigned long long &out)
{
    if (text.empty() || !std::isxdigit(static_cast<unsigned char>(text[0])))
        return false;
    char *end = nullptr;
    errno = 0;
    out = std::strtoull(text.c_str(), &end, base);
    return errno == 0 && *end == '\0' && out <= limit;
}

// The options after a replay line's payload: magic=HEX length=N cut=N drip=MICROSECONDS forever.
bool replay_options(std::istringstream &words, ReplayAnswer &a)
{
    for (std::string word; words >> word;) {
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals), value = equals == std::string::npos ? "" : word.substr(equals + 1);
        unsigned long long n = 0;
        if (name == "forever" && equals == std::string::npos)
            a.forever = true;
        else if (name == "magic" && parse_number(value, 16, UINT32_MAX, n))
            a.magic = static_cast<uint32_t>(n);
        else if (name == "length" && parse_number(value, 10, UINT32_MAX, n))
            a.length = static_cast<uint32_t>(n);
        else if (name == "cut" && parse_number(value, 10, k_replay_payload_limit, n))
            a.cut = static_cast<size_t>(n);
        else if (name == "drip" && parse_number(value, 10, 60000000, n) && n > 0)
            a.drip_us = static_cast<long>(n);
        else
            return false;
    }
    return true;
}

bool load_replay(const std::string &file)
{
    std::ifstream in(file);
    if (!in)
        return false;
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream words(line);
        std::string req, resp, payload;
        if (!(words >> req))
            continue;
        words >> resp >> payload;
        int request_id = std::atoi(req.c_str());
        auto &answers = g_replay[request_id];
        if (resp == "none" || resp.empty())
            continue; // accepted without answering
        ReplayAnswer a;
        a.response_id = std::atoi(resp.c_str());
        if (!payload.empty()) {
            if (!replay_payload(payload, a.payload)) {
                std::fprintf(stderr, "coresim: %s:%d: bad hex payload\n", file.c_str(), lineno);
                return false;
            }
        }
        if (!replay_options(words, a)) {
            std::fprintf(stderr, "coresim: %s:%d: bad option\n", file.c_str(), lineno);
            return false;
        }
        answers.push_back(std::move(a));
    }
    return true;
}

FILE *g_log = nullptr;

void log_message(int id, const std::string &payload)
{
    if (!g_log)
        return;
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (unsigned char c : payload) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    std::fprintf(g_log, "%d %s\n", id, hex.empty() ? "-" : hex.c_str());
    std::fflush(g_log);
}

uint32_t g_sequence = 0;

// A message on its way to a client: its bytes and how they go out.
struct Outgoing {
    std::string bytes;
    size_t sent = 0;
    long drip_us = 0;         // > 0: one byte at a time, this far apart
    bool forever = false;     // begun again once sent
    bool stall_after = false; // a message cut short: the daemon sends nothing more on this connection
};

// A connected client: the message being read from it and the messages queued for it. Nothing waits
// on one client: what it has not sent whole yet, and what it does not take yet, waits in here.
struct Client {
    int fd;
    VkMessageReader incoming;
    std::deque<Outgoing> outbox;
    bool stalled = false;
    VkDeadline next_drip{};
};

Outgoing framed(int id, const std::string &payload)
{
    const auto header = vksock_header(id, static_cast<uint32_t>(payload.size()), ++g_sequence);
    Outgoing o;
    o.bytes.assign(reinterpret_cast<const char *>(header.data()), sizeof header);
    o.bytes += payload;
    return o;
}

Outgoing framed(const ReplayAnswer &a)
{
    Outgoing o = framed(a.response_id, a.payload);
    auto set_word = [&](int word, uint32_t value) { std::memcpy(o.bytes.data() + 4 * word, &value, sizeof value); };
    if (a.magic)
        set_word(VKSOCK_WORD_MAGIC, *a.magic);
    if (a.length)
        set_word(VKSOCK_WORD_LENGTH, *a.length);
    if (a.cut < o.bytes.size()) {
        o.bytes.resize(a.cut);
        o.stall_after = true;
    }
    o.drip_us = a.drip_us;
    o.forever = a.forever && !o.stall_after;
    return o;
}

// Sends what the client's outbox holds as far as the client takes it now; false when the
// connection failed.
bool flush(Client &c)
{
    while (!c.stalled && !c.outbox.empty()) {
        Outgoing &o = c.outbox.front();
        if (o.sent < o.bytes.size()) {
            if (o.drip_us > 0 && VkClock::now() < c.next_drip)
                return true;
            const size_t size = o.drip_us > 0 ? 1 : o.bytes.size() - o.sent;
            const ssize_t n = ::send(c.fd, o.bytes.data() + o.sent, size, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
            o.sent += static_cast<size_t>(n);
            if (o.drip_us > 0)
                c.next_drip = VkClock::now() + std::chrono::microseconds(o.drip_us);
            if (o.sent < o.bytes.size())
                continue;
        }
        if (o.stall_after) {
            c.stalled = true;
            c.outbox.clear();
        } else if (o.forever) {
            o.sent = 0;
            return true; // one round at a time, so that the other clients get theirs
        } else {
            c.outbox.pop_front();
        }
    }
    return true;
}

void queue(Client &c, Outgoing o)
{
    if (c.stalled)
        return;
    c.outbox.push_back(std::move(o));
    flush(c);
}

// Recorder mode: the model and the handlers over it.
RecorderModel g_model;
Registry g_registry;

// A coresim-private message: the model as JSON text (see --dump). No recorder request uses ids
// this high.
constexpr int CORESIM_DUMP_REQUEST = 99001;
constexpr int CORESIM_DUMP_RESPONSE = CORESIM_DUMP_REQUEST + VKSOCK_RESPONSE_OFFSET;

void serve(Client &client, const VkMessage &m)
{
    const int id = static_cast<int>(m.header[3]);
    log_message(id, m.payload);
    if (g_replay_mode) {
        auto it = g_replay.find(id);
        if (it == g_replay.end())
            return;
        for (const ReplayAnswer &a : it->second)
            queue(client, framed(a));
        return;
    }
    if (id == CORESIM_DUMP_REQUEST) {
        queue(client, framed(CORESIM_DUMP_RESPONSE, model_json(g_model)));
        return;
    }
    CoreRequest req{id, id + VKSOCK_RESPONSE_OFFSET, m.payload, {}};
    dispatch_request(g_registry, g_model, req);
    auto handlers = g_registry.find(id);
    const int record_size = handlers != g_registry.end() ? handlers->second.record_size : 0;
    for (auto &[response_id, payload] : req.replies) {
        // An answer shorter than one of the records the awaiting code reads is a model fault.
        if (record_size > 0 && response_id == req.response_id && payload.size() < static_cast<size_t>(record_size))
            std::fprintf(stderr, "coresim: answer %d of %zu bytes holds no %d-byte record\n", response_id,
                         payload.size(), record_size);
        queue(client, framed(response_id, payload));
    }
}

// Serves every whole message the client has sent; false when its connection ended or failed.
bool serve_arrived(Client &client)
{
    for (;;) {
        switch (vksock_read_message_by(client.fd, client.incoming, VkClock::now())) {
        case VkRead::Whole:
            serve(client, client.incoming.message);
            continue;
        case VkRead::Partial:
            return true;
        default:
            return false;
        }
    }
}

// --dump: asks the coresim serving the socket for its model; when none listens, seeds one from
// the database and prints that. 0, or 1 when a coresim listens but does not answer (replay mode).
int dump(const std::string &socket_path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const bool fits = socket_path.size() < sizeof address.sun_path;
    if (fits)
        std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    if (fd < 0 || !fits || connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            close(fd);
        seed_model(g_model, nvr_time_scale());
        std::fputs(model_json(g_model).c_str(), stdout);
        return 0;
    }
    vksock_write_message(fd, CORESIM_DUMP_REQUEST, nullptr, 0, ++g_sequence);
    const int wait_ms = static_cast<int>(std::max(1L, 5000 / nvr_time_scale()));
    pollfd p{fd, POLLIN, 0};
    VkMessage m;
    const bool answered = poll(&p, 1, wait_ms) == 1 && vksock_read_message(fd, m) == 1 &&
                          static_cast<int>(m.header[3]) == CORESIM_DUMP_RESPONSE;
    close(fd);
    if (!answered) {
        std::fprintf(stderr, "coresim: the coresim serving %s keeps no model (replay mode?)\n", socket_path.c_str());
        return 1;
    }
    std::fputs(m.payload.c_str(), stdout);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: coresim --root DIR [--replay FILE] [--log FILE] [--webcgi PROGRAM]\n"
                         "       coresim --root DIR --dump\n");
    return 2;
}

} // namespace

const std::string &coresim_root() { return g_root; }

int main(int argc, char **argv)
{
    std::string replay, log, webcgi = sibling_webcgi();
    bool dump_model = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--dump") {
            dump_model = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage();
        if (a == "--root")
            g_root = argv[++i];
        else if (a == "--replay")
            replay = argv[++i];
        else if (a == "--log")
            log = argv[++i];
        else if (a == "--webcgi")
            webcgi = argv[++i];
        else
            return usage();
    }
    if (g_root.empty())
        return usage();
    setenv("NVR_ROOT", g_root.c_str(), 1);
    const std::string path = nvr_path(VKSOCK_PATH);
    if (dump_model)
        return dump(path);
    if (!replay.empty()) {
        g_replay_mode = true;
        if (!load_replay(replay))
            return 1;
    } else {
        std::vector<CatalogueRow> rows;
        if (!load_catalogue(webcgi, rows)) {
            std::fprintf(stderr, "coresim: no request rows from %s --catalogue; recorder mode needs them\n", webcgi.c_str());
            return 1;
        }
        const std::vector<std::string> faults = resolve_families(coresim_families(), rows, g_registry);
        for (const std::string &fault : faults)
            std::fprintf(stderr, "coresim: %s\n", fault.c_str());
        if (!faults.empty())
            return 1;
        for (const std::string &code : unanswered_codes(g_registry, rows))
            std::fprintf(stderr, "coresim: nothing answers the daemon request of %s\n", code.c_str());
        seed_model(g_model, nvr_time_scale());
    }
    if (!log.empty()) {
        g_log = std::fopen(log.c_str(), "a");
        if (!g_log) {
            std::perror("coresim: log");
            return 1;
        }
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    int listener = vksock_server_listen(path);
    if (listener < 0) {
        std::fprintf(stderr, "coresim: cannot listen on %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }

    std::vector<Client> clients;
    while (!g_stop) {
        std::vector<pollfd> fds;
        fds.push_back({listener, POLLIN, 0});
        // A poll wakes for what clients send, for room on a connection whose messages wait, and at
        // the next byte of a drip.
        VkDeadline wake = VkClock::now() + std::chrono::seconds(1);
        for (const Client &c : clients) {
            const bool waiting = !c.stalled && !c.outbox.empty();
            const bool dripping = waiting && c.outbox.front().drip_us > 0;
            fds.push_back({c.fd, static_cast<short>(POLLIN | (waiting && !dripping ? POLLOUT : 0)), 0});
            if (dripping)
                wake = std::min(wake, c.next_drip);
        }
        const auto left = std::max(std::chrono::nanoseconds(0), std::chrono::ceil<std::chrono::nanoseconds>(wake - VkClock::now()));
        const timespec timeout{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
        int n = ppoll(fds.data(), fds.size(), &timeout, nullptr);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Clients in the order they connected: what one page sent before the next page asks is
        // in the model when that page's request is served.
        std::vector<size_t> ended;
        for (size_t i = 1; i < fds.size(); ++i) {
            Client &c = clients[i - 1];
            const bool readable = fds[i].revents & (POLLIN | POLLHUP | POLLERR);
            if ((readable && !serve_arrived(c)) || !flush(c))
                ended.push_back(i - 1);
        }
        for (auto i = ended.rbegin(); i != ended.rend(); ++i) {
            close(clients[*i].fd);
            clients.erase(clients.begin() + static_cast<long>(*i));
        }
        if (fds[0].revents & POLLIN) {
            int c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0)
                clients.push_back(Client{.fd = c});
        }
    }
    // Stopping: take in what the clients have sent already, without waiting for more.
    fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) | O_NONBLOCK);
    for (int round = 0; round < 100; ++round) {
        int c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0)
            break;
        clients.push_back(Client{.fd = c});
    }
    for (Client &c : clients) {
        serve_arrived(c);
        close(c.fd);
    }
    close(listener);
    unlink(path.c_str());
    if (g_log)
        std::fclose(g_log);
    return 0;
}
