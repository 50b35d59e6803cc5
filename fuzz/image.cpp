// Fuzz target: the upgrade image header and its part table. The input is the image file itself
// (shorter than a header, a header alone, or a header with parts); it is listed, verified and cut
// in both modes the way update's options -l, -a/-e and an installation's check do. The cut parts
// land in the process's sandbox root.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "fuzz_sandbox.h"
#include "image.h"
#include "nvr_path.h"

namespace {
std::string g_image;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_make_dir("/dev/shm");
    g_image = nvr_path("/dev/shm/updateFM.bin");
    fuzz_quiet_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = open(g_image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size) || close(fd) != 0)
        std::abort();
    UPFW_list_intfo(g_image.c_str());
    UPFW_verify(g_image.c_str(), nullptr);
    UPFW_analysis_img(g_image.c_str(), 0);
    UPFW_analysis_img(g_image.c_str(), 1);
    return 0;
}
