// Process and file helpers of the platform's standard library: a pipe to a command's output (or
// input) and a test for a file's existence. Paths are the recorder's own, taken through nvr_path
// in a sandbox, where the stand-in tools of $NVR_ROOT/bin come first on the command's PATH.
#pragma once
#include <cstdio>

// Runs `command` through /bin/sh with its standard output readable from the stream (mode "r")
// or its standard input writable to it (mode "w"). Null when the mode is neither or the command
// cannot be started. Fixed command texts only: nothing here quotes anything.
FILE *vk_vpopen(const char *command, const char *mode);
// Closes a stream of vk_vpopen and waits for its command: the command's wait status, or -1 for
// a stream vk_vpopen did not open.
int vk_vpclose(FILE *stream);

// 0 when something exists at the recorder path `path`, -1 when nothing does.
int vk_check_file_exist(const char *path);
