// The sandbox kit (see sandbox_kit.h).
#include "sandbox_kit.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "child_run.h"

namespace fs = std::filesystem;

std::string bin_path(const std::string &name) { return std::string(NVR_BIN_DIR) + "/" + name; }

std::string make_sandbox(SandboxProfile profile)
{
    char name[] = "/tmp/nvr-test-XXXXXX";
    if (mkdtemp(name) == nullptr)
        throw std::runtime_error("mkdtemp");
    ChildSpec maker{.program = bin_path("nvr-sandbox"), .env = {"PATH=/usr/bin:/bin"}};
    if (profile == SandboxProfile::NoFlash)
        maker.args.push_back("--no-flash");
    maker.args.push_back(name);
    const ChildResult made = run_child(maker);
    if (made.status != 0) {
        remove_sandbox(name);
        throw std::runtime_error("nvr-sandbox failed: " + made.err);
    }
    return name;
}

void remove_sandbox(const std::string &root)
{
    if (root.rfind("/tmp/nvr-test-", 0) != 0 || root.find("/..") != std::string::npos)
        return;
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

namespace {
constexpr const char *k_changing_trees[] = {"mnt", "var", "tmp", "dev/shm", "etc", "www"};

// One pristine sandbox per profile for the whole process, removed at exit.
struct Pristine {
    std::map<SandboxProfile, std::string> roots;
    ~Pristine()
    {
        for (auto &[profile, root] : roots)
            remove_sandbox(root);
    }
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
    static Pristine pristine;
    const std::string &from = pristine.of(profile);
    for (const char *tree : k_changing_trees) {
        fs::remove_all(root + "/" + tree);
        if (fs::exists(from + "/" + tree))
            fs::copy(from + "/" + tree, root + "/" + tree,
                     fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
}
