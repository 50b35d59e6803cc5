// Pipes to commands and the file existence test (see vk_process.h).
#include "vk_process.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "nvr_path.h"

// The process environment, copied into each command's environment.
extern char **environ;

namespace {

// One command started by vk_vpopen: the stream handed out and the child to wait for at close.
struct OpenPipe {
    FILE *stream = nullptr;
    pid_t pid = -1;
};
// At most 8 pipes are open at once; a slot with a null stream is free.
std::array<OpenPipe, 8> g_pipes;

// The environment of a command: ours, with the sandbox's tools first on PATH in a sandbox.
std::vector<std::string> command_environment()
{
    std::vector<std::string> env;
    std::string path = "/usr/sbin:/usr/bin:/sbin:/bin";
    for (char **e = environ; e != nullptr && *e != nullptr; ++e) {
        // PATH is taken out and appended last, so the command gets exactly one PATH; if none is
        // inherited, the default list is used.
        if (std::strncmp(*e, "PATH=", 5) == 0)
            path = *e + 5;
        else
            env.emplace_back(*e);
    }
    if (nvr_in_sandbox()) {
        env.push_back("NVR_ROOT=" + nvr_root());
        path = nvr_root() + "/bin:" + path;
    }
    env.push_back("PATH=" + path);
    return env;
}

} // namespace

FILE *vk_vpopen(const char *command, const char *mode)
{
    // Only the exact modes "r" and "w" are accepted.
    if (command == nullptr || mode == nullptr || (std::strcmp(mode, "r") != 0 && std::strcmp(mode, "w") != 0))
        return nullptr;
    OpenPipe *slot = nullptr;
    for (OpenPipe &p : g_pipes)
        if (p.stream == nullptr) {
            slot = &p;
            break;
        }
    if (slot == nullptr)
        return nullptr;
    const bool reads = mode[0] == 'r';
    int ends[2];
    // O_CLOEXEC keeps both ends out of other commands; the dup2 copy in the child is made without
    // it.
    if (pipe2(ends, O_CLOEXEC) != 0)
        return nullptr;
    // Built before the fork: the child only execs.
    std::vector<std::string> env = command_environment();
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Output this process has buffered is written now, so it comes before anything the command
    // writes to a file both share.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return nullptr;
    }
    if (pid == 0) {
        dup2(reads ? ends[1] : ends[0], reads ? STDOUT_FILENO : STDIN_FILENO);
        execle("/bin/sh", "sh", "-c", command, static_cast<char *>(nullptr), envp.data());
        // Exit status 127 when /bin/sh cannot be run; _exit skips this process's atexit handlers
        // and stream buffers.
        _exit(127);
    }
    // The parent closes the child's end, so a reader sees end of file once the command exits.
    close(reads ? ends[1] : ends[0]);
    FILE *stream = fdopen(reads ? ends[0] : ends[1], mode);
    if (stream == nullptr) {
        close(reads ? ends[0] : ends[1]);
        // Reaps the child so that no zombie is left.
        waitpid(pid, nullptr, 0);
        return nullptr;
    }
    *slot = {stream, pid};
    return stream;
}

int vk_vpclose(FILE *stream)
{
    for (OpenPipe &p : g_pipes) {
        if (stream == nullptr || p.stream != stream)
            continue;
        std::fclose(stream);
        int status = -1;
        // Waits again after a signal interrupts it; any other wait failure leaves status at -1.
        while (waitpid(p.pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Frees the slot for the next vk_vpopen.
        p = OpenPipe{};
        return status;
    }
    return -1;
}

int vk_check_file_exist(const char *path)
{
    struct stat st;
    // lstat counts a dangling symbolic link as existing.
    return path != nullptr && lstat(nvr_path(path).c_str(), &st) == 0 ? 0 : -1;
}
