// The one child-process runner of the test kits (request driver, e2e, update tests): starts a
// program with an argument vector (never a shell), feeds its standard input, collects standard
// output and error, and gives back its exit status (128 + signal when a signal ended it).
//
//   ChildResult r = run_child({.program = bin_path("webcgi"), .env = {"NVR_ROOT=/tmp/x"}, .input = body});
//
// Programs of another architecture (the armhf run, scripts/test-armhf.sh) start through the
// launcher named by NVR_TEST_EMULATOR, called as
//   LAUNCHER [-0 ARGV0] PROGRAM ARGS...
// (-0: the name the program sees as argv[0], as update's fw_printenv and fw_setenv need). Without
// NVR_TEST_EMULATOR a program starts as it is. Children are spawned (posix_spawn), not forked: a
// test process that holds whole flash images in memory does not copy them for every child.
#pragma once
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct ChildSpec {
    std::string program;            // path of the program
    std::vector<std::string> args;  // arguments after argv[0]
    std::string argv0;              // name the program is started under ("": the program's path)
    // The environment: "NAME=value" lines. With inherit_env the test's own environment comes
    // first and each line replaces its variable ("NAME=" alone removes it); without, the child
    // gets these lines only.
    std::vector<std::string> env;
    bool inherit_env = false;
    std::string input;              // standard input (closed at its end)
    int timeout_ms = 120000;        // then the child is killed (status 128 + SIGKILL)
};

struct ChildResult {
    int status = -1;
    std::string out, err;
};

ChildResult run_child(const ChildSpec &spec);

// A child left running (a daemon): standard input and output on /dev/null, standard error the
// test's own. Returns its process id, or -1.
pid_t start_child(const ChildSpec &spec);
// SIGTERM, then waits for it; returns its exit status.
int stop_child(pid_t pid);

// The argument vector that starts `spec.program` (through NVR_TEST_EMULATOR when set).
std::vector<std::string> launch_argv(const ChildSpec &spec);
