// The scratch sandbox root of a fuzzing process (see fuzz_sandbox.h).
#include "fuzz_sandbox.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "nvr_path.h"
#include "vkdb/vkdb.h"

extern char **environ;

namespace {

// Plain storage: it must outlive every static object's destructor.
char g_root[64];
pid_t g_owner;

// nftw callback; FTW_DEPTH hands it a directory's entries before the directory itself, so
// std::remove finds each directory already empty, and a nonzero return stops the walk.
int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return std::remove(path); }

// Priority 101 runs before constructors of default priority, so NVR_ROOT names the new root before
// any static object reads it.
__attribute__((constructor(101))) void make_root()
{
    std::snprintf(g_root, sizeof g_root, "/tmp/nvr-fuzz-XXXXXX");
    // mkdtemp replaces the trailing XXXXXX of g_root in place with the directory's actual name.
    if (mkdtemp(g_root) == nullptr) {
        std::perror("fuzz: mkdtemp");
        std::abort();
    }
    // Recorded so that remove_root runs its removal only in this process, not in a forked child
    // that exits normally.
    g_owner = getpid();
    setenv("NVR_ROOT", g_root, 1);
    // Daemon waits, retries and pauses take no time.
    setenv("NVR_TIME_SCALE", "1000000000", 1);
}

__attribute__((destructor(101))) void remove_root()
{
    // Only the process that made it: a child the code under test forked ends with _exit anyway.
    if (g_root[0] && getpid() == g_owner)
        nftw(g_root, remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace

const std::string &fuzz_root()
{
    // Copied once, on the first call; g_root does not change after make_root.
    static const std::string root = g_root;
    return root;
}

void fuzz_make_dir(const char *recorder_path)
{
    const std::string path = nvr_path(recorder_path);
    // Makes each parent prefix in turn, searching from index 1 to skip the leading slash; mkdir
    // failures such as an existing directory are ignored.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0755);
    mkdir(path.c_str(), 0755);
}

void fuzz_make_webcgi_sandbox()
{
    const std::string maker = std::string(NVR_FUZZ_BIN_DIR) + "/nvr-sandbox";
    char *argv[] = {const_cast<char *>(maker.c_str()), const_cast<char *>("--no-flash"), g_root, nullptr};
    pid_t pid;
    int status = 0;
    if (posix_spawn(&pid, maker.c_str(), nullptr, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "fuzz: %s --no-flash %s failed\n", maker.c_str(), g_root);
        std::abort();
    }
    // Updates the parameter first and adds it only when the update fails; aborts only when both
    // fail.
    if (set_param_value(VKDB_MAIN, "session_guard", "0") != 0 &&
        add_param_value(VKDB_MAIN, "session_guard", "0") != 0) {
        std::fputs("fuzz: cannot turn the session guard off\n", stderr);
        std::abort();
    }
}

void fuzz_quiet_stdout()
{
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        std::abort();
}

FILE *fuzz_null_output()
{
    // Opened on the first call and kept open for every later run.
    static FILE *out = std::fopen("/dev/null", "w");
    if (out == nullptr)
        std::abort();
    return out;
}

FILE *fuzz_input_stream(const std::string &bytes)
{
    // fmemopen refuses an empty buffer.
    FILE *in = bytes.empty() ? std::fopen("/dev/null", "rb")
                             : fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
    if (in == nullptr)
        std::abort();
    return in;
}
