// The child-process runner (see child_run.h).
#include "child_run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// The test's own environment, which environment_of copies when inherit_env is set.
extern char **environ;

// With NVR_TEST_EMULATOR="emu -x", program "/b/webcgi", argv0 "index.cgi" and args {"--v"}, the
// result is emu -x -0 index.cgi /b/webcgi --v. Without it, the result is index.cgi --v. The
// emulator's words are split on whitespace.
std::vector<std::string> launch_argv(const ChildSpec &spec)
{
    std::vector<std::string> argv;
    const char *emulator = std::getenv("NVR_TEST_EMULATOR");
    if (emulator != nullptr && *emulator != '\0') {
        std::istringstream words(emulator);
        for (std::string word; words >> word;)
            argv.push_back(word);
        if (!spec.argv0.empty() && spec.argv0 != spec.program) {
            argv.push_back("-0");
            argv.push_back(spec.argv0);
        }
        argv.push_back(spec.program);
    } else {
        argv.push_back(spec.argv0.empty() ? spec.program : spec.argv0);
    }
    argv.insert(argv.end(), spec.args.begin(), spec.args.end());
    return argv;
}

namespace {

// A variable named in spec.env replaces the inherited one of that name. {"A=1", "A=2", "B="} keeps
// A=2 and drops B. A line with no '=' is dropped as well.
std::vector<std::string> environment_of(const ChildSpec &spec)
{
    auto name_of = [](const std::string &line) { return line.substr(0, line.find('=')); };
    // The last line for a name wins; "NAME=" alone removes NAME.
    std::map<std::string, std::string> own;
    for (const std::string &line : spec.env)
        own[name_of(line)] = line;
    std::vector<std::string> env;
    if (spec.inherit_env)
        for (char **e = environ; *e != nullptr; ++e)
            if (own.count(name_of(*e)) == 0)
                env.push_back(*e);
    for (const auto &[name, line] : own)
        if (line.size() > name.size() + 1)
            env.push_back(line);
    return env;
}

// The pointers reach into `texts`, which must stay alive and unchanged until the spawn; the
// closing null is what posix_spawn expects.
std::vector<char *> pointers(std::vector<std::string> &texts)
{
    std::vector<char *> out;
    for (std::string &t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// Spawns with standard input, output and error on the given descriptors; closes nothing of ours.
pid_t spawn(const ChildSpec &spec, int in, int out, int err)
{
    std::vector<std::string> argv = launch_argv(spec), env = environment_of(spec);
    // With no emulator and argv0 set, argv[0] is only a display name, so the program path is what
    // gets executed.
    const std::string file = argv[0] == spec.argv0 ? spec.program : argv[0];
    std::vector<char *> argv_p = pointers(argv), env_p = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    posix_spawn_file_actions_adddup2(&actions, err, 2);
    // A program that ends without reading all its input must not take the test down with it:
    // the test ignores SIGPIPE, the child gets the default back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // A name containing '/' is run as a path; a bare name is looked up through PATH.
    const int rc = file.find('/') != std::string::npos
                       ? posix_spawn(&pid, file.c_str(), &actions, &attributes, argv_p.data(), env_p.data())
                       : posix_spawnp(&pid, file.c_str(), &actions, &attributes, argv_p.data(), env_p.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return rc == 0 ? pid : -1;
}

// Retries when a signal interrupts the wait. A killed child reports 128 plus the signal, so
// SIGKILL gives 137.
int wait_status(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

ChildResult run_child(const ChildSpec &spec)
{
    // When the child stops reading, a write to its stdin fails with EPIPE here instead of killing
    // the test.
    std::signal(SIGPIPE, SIG_IGN);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // O_CLOEXEC keeps the pipe ends out of the child except through the dup2 copies; a stray write
    // end inside the child would keep the reads below from ever seeing end of file.
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe");
    const pid_t pid = spawn(spec, in_pipe[0], out_pipe[1], err_pipe[1]);
    // Closing our copies of the child's ends lets the read ends see end of file once the child
    // exits.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    ChildResult result;
    if (pid < 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(err_pipe[0]);
        // 127 marks a program that could not be started.
        result.status = 127;
        result.err = "cannot start " + spec.program;
        return result;
    }
    size_t written = 0;
    int in_fd = in_pipe[1];
    // Empty input is closed at once so the child reads end of file. Otherwise the pipe is made
    // non-blocking, so a partial write never stalls the poll loop.
    if (spec.input.empty()) {
        close(in_fd);
        in_fd = -1;
    } else {
        fcntl(in_fd, F_SETFL, O_NONBLOCK);
    }
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    // A single deadline covers the whole run, not each poll.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(spec.timeout_ms);
    char buffer[65536];
    // The loop lives only while stdout or stderr is open; input not yet written is dropped once
    // both close.
    while (out_fd >= 0 || err_fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        std::vector<pollfd> fds;
        for (int fd : {out_fd, err_fd})
            if (fd >= 0)
                fds.push_back({fd, POLLIN, 0});
        if (in_fd >= 0)
            fds.push_back({in_fd, POLLOUT, 0});
        const int ready = left.count() > 0 ? poll(fds.data(), fds.size(), static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout, or a poll error other than EINTR, kills the child; the wait below then
        // reports 137.
        if (ready <= 0) {
            kill(pid, SIGKILL);
            result.err += "\n[killed after " + std::to_string(spec.timeout_ms) + " ms]";
            break;
        }
        for (const pollfd &p : fds) {
            if (p.revents == 0)
                continue;
            // A short write advances `written`. EAGAIN keeps stdin open for the next round, while
            // any other error, or all input written, closes it.
            if (p.fd == in_fd) {
                const ssize_t n = write(in_fd, spec.input.data() + written, spec.input.size() - written);
                if (n > 0)
                    written += static_cast<size_t>(n);
                if ((n < 0 && errno != EAGAIN) || written == spec.input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            // This also runs on POLLHUP. A read of 0 means end of file and closes that stream, but
            // an EINTR leaves it open.
            const ssize_t n = read(p.fd, buffer, sizeof buffer);
            int &fd = p.fd == out_fd ? out_fd : err_fd;
            if (n > 0) {
                (p.fd == out_fd ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fd);
                fd = -1;
            }
        }
    }
    // After a timeout, some descriptors are still open.
    for (int fd : {in_fd, out_fd, err_fd})
        if (fd >= 0)
            close(fd);
    // Reaped only after the pipes are closed.
    result.status = wait_status(pid);
    return result;
}

// The child runs in the background with stdin and stdout on /dev/null and stderr shared with the
// test. It is not waited for here, so stop_child must reap it.
pid_t start_child(const ChildSpec &spec)
{
    const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = spawn(spec, null_fd, null_fd, 2);
    close(null_fd);
    return pid;
}

int stop_child(pid_t pid)
{
    // kill with 0 or -1 would signal the process group or every process; this check lets a failed
    // start_child result be passed straight in.
    if (pid <= 0)
        return -1;
    // Waits with no time limit after SIGTERM.
    kill(pid, SIGTERM);
    return wait_status(pid);
}
