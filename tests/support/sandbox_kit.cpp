// The sandbox kit (see sandbox_kit.h).
#include "sandbox_kit.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <vector>

#include "child_run.h"

namespace fs = std::filesystem;

// Joins the build's NVR_BIN_DIR with the name: bin_path("coresim") gives NVR_BIN_DIR followed by
// "/coresim".
std::string bin_path(const std::string &name) { return std::string(NVR_BIN_DIR) + "/" + name; }

std::string make_sandbox(SandboxProfile profile)
{
    // mkdtemp overwrites the six X's in place, so the template must be a writable array; name then
    // holds the created directory's path.
    char name[] = "/tmp/nvr-test-XXXXXX";
    if (mkdtemp(name) == nullptr)
        throw std::runtime_error("mkdtemp");
    // Without inherit_env, nvr-sandbox sees only this PATH and none of the test's own variables.
    ChildSpec maker{.program = bin_path("nvr-sandbox"), .env = {"PATH=/usr/bin:/bin"}};
    if (profile == SandboxProfile::NoFlash)
        maker.args.push_back("--no-flash");
    maker.args.push_back(name);
    const ChildResult made = run_child(maker);
    // The directory made above is removed before throwing, so a failed nvr-sandbox leaves nothing
    // under /tmp.
    if (made.status != 0) {
        remove_sandbox(name);
        throw std::runtime_error("nvr-sandbox failed: " + made.err);
    }
    return name;
}

void remove_sandbox(const std::string &root)
{
    // Only paths that begin with "/tmp/nvr-test-" and hold no "/.." are touched:
    // "/tmp/nvr-test-ab/../etc" returns at once.
    if (root.rfind("/tmp/nvr-test-", 0) != 0 || root.find("/..") != std::string::npos)
        return;
    // The error_code overload of remove_all reports failure here instead of throwing, so a call
    // from a destructor cannot throw.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

namespace {
// The stand-in tools, which no request changes, stay; everything else is laid out again.
constexpr const char *k_kept_tree = "bin";

// One pristine sandbox per profile for the whole process, removed at exit.
struct Pristine {
    std::map<SandboxProfile, std::string> roots;
    ~Pristine()
    {
        for (auto &[profile, root] : roots)
            remove_sandbox(root);
    }
    // Each profile's pristine sandbox is made on its first request and then reused for the rest of
    // the process.
    const std::string &of(SandboxProfile profile)
    {
        auto found = roots.find(profile);
        if (found == roots.end())
            found = roots.emplace(profile, make_sandbox(profile)).first;
        return found->second;
    }
};
} // namespace

void reset_sandbox(const std::string &root, SandboxProfile profile)
{
    // A function-local static: built on the first reset and destroyed at exit, where ~Pristine
    // removes its roots.
    static Pristine pristine;
    const std::string &from = pristine.of(profile);
    // Entries are collected before any is removed, so the directory does not change while it is
    // being iterated.
    std::vector<fs::path> laid_out;
    for (const fs::directory_entry &entry : fs::directory_iterator(fs::path(root)))
        if (entry.path().filename() != k_kept_tree)
            laid_out.push_back(entry.path());
    for (const fs::path &path : laid_out)
        fs::remove_all(path);
    // copy_symlinks copies links as links instead of the files they point to.
    for (const fs::directory_entry &entry : fs::directory_iterator(from))
        if (entry.path().filename() != k_kept_tree)
            fs::copy(entry.path(), fs::path(root) / entry.path().filename(),
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}
