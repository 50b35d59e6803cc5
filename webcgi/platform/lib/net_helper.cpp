// Network helper stand-in (see net_helper.h).
#include "net_helper.h"

#include <cstdio>
#include <cstring>

#include "sandbox/nvr_path.h"

namespace {

// Address scopes of /proc/net/if_inet6 that do not count as an address of the recorder.
constexpr unsigned SCOPE_HOST = 0x10;
constexpr unsigned SCOPE_LINK = 0x20;

} // namespace

int net_is_haveipv6()
{
    FILE *file = std::fopen(nvr_path("/proc/net/if_inet6").c_str(), "r");
    if (file == nullptr)
        return 0;
    // Each line: address (32 hex digits), interface index, prefix length, scope, flags, name.
    char line[256];
    int found = 0;
    while (found == 0 && std::fgets(line, sizeof line, file) != nullptr) {
        char address[33] = "";
        unsigned index = 0, prefix = 0, scope = 0, flags = 0;
        char name[32] = "";
        if (std::sscanf(line, "%32s %x %x %x %x %31s", address, &index, &prefix, &scope, &flags, name) != 6)
            continue;
        if (std::strlen(address) == 32 && scope != SCOPE_HOST && scope != SCOPE_LINK && std::strcmp(name, "lo") != 0)
            found = 1;
    }
    std::fclose(file);
    return found;
}
