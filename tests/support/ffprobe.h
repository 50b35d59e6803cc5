// ffprobe for the tests that check a downloaded AVI: its report on a file, in the form the options
// ask for ("-of compact", "-of csv" ...), errors only on standard error.
#pragma once
#include <string>
#include <unistd.h>
#include <vector>

#include "child_run.h"

inline bool have_ffprobe() { return access("/usr/bin/ffprobe", X_OK) == 0; }

inline std::string ffprobe(const std::string &path, const std::vector<std::string> &options)
{
    std::vector<std::string> args = {"-v", "error"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    return run_child({.program = "/usr/bin/ffprobe", .args = args, .inherit_env = true}).out;
}
