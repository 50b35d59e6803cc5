// The scratch sandbox root of one fuzzing process: a fresh directory "/tmp/nvr-fuzz-XXXXXX" made
// and named in NVR_ROOT before anything else runs (the root is read once per process), with every
// fixed wait scaled down to nothing, and removed when the process ends normally.
//
// Targets that run handlers lay out the whole recorder tree in it (nvr-sandbox: seeded databases,
// stand-in tools first on PATH, so no command ever reaches the machine); the others make only the
// directories they write to.
#pragma once
#include <cstdio>
#include <string>

// The root (a host path).
const std::string &fuzz_root();
// Lays out the recorder tree with build/bin/nvr-sandbox --no-flash and turns the session guard
// off, so that every code's handler runs instead of the sign-in refusal. Aborts on failure.
void fuzz_make_webcgi_sandbox();
// Makes `recorder_path` (say "/tmp") inside the root, with its parents.
void fuzz_make_dir(const char *recorder_path);
// Standard output to /dev/null: the parsers under test print listings and answers.
void fuzz_quiet_stdout();
// A stream writing to /dev/null (for cgiOut), made once.
FILE *fuzz_null_output();
// A stream reading exactly `bytes` (a request body); the caller closes it. Aborts on failure.
FILE *fuzz_input_stream(const std::string &bytes);
