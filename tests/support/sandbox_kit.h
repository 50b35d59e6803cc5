// The sandbox kit of the test programs: sandbox roots made by build/bin/nvr-sandbox in /tmp, and
// put back to how they were made between the cases that share one.
//
//   std::string root = make_sandbox(SandboxProfile::NoFlash);   // webcgi and coresim only
//   ...
//   reset_sandbox(root, SandboxProfile::NoFlash);                // databases, logs, /tmp afresh
//   remove_sandbox(root);
#pragma once
#include <string>

enum class SandboxProfile {
    Full,    // everything, with the emulated flash and the hardware facts (update's tests)
    NoFlash, // without the flash step: what webcgi and coresim read, a tenth of the bytes
};

// A fresh sandbox root under /tmp (its name starts with "/tmp/nvr-test-"); throws on failure.
std::string make_sandbox(SandboxProfile profile);
// Removes a root made by make_sandbox (and nothing else).
void remove_sandbox(const std::string &root);
// Puts back every file a request may change (the whole tree but the stand-in tools in /bin) as a
// fresh sandbox of the profile has it, from a pristine copy made once per process.
void reset_sandbox(const std::string &root, SandboxProfile profile);

// Path of a program in build/bin.
std::string bin_path(const std::string &name);
