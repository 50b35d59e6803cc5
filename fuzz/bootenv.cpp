// Fuzz target: loading the boot environment from two arbitrary copies, then reading and changing
// it the way update's options do.
//
// Input: a control byte (bit 0: give copy 1 a valid CRC, bit 1: copy 2, bit 2: the device is NAND
// instead of NOR, bit 3: on NAND, copy 2's block is bad), the two copies' flags, then the bytes
// of both copies' data areas: the first half for copy 1, the second for copy 2 (each cut to the
// data area and padded with zeros). Random bytes seldom carry a valid CRC, so the control byte
// asks for one.
//
// Checked besides the sanitizers: a variable that hs_setenv reports stored reads back with its
// value after the environment is loaded again from flash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "bootenv.h"
#include "crc32.h"
#include "flash.h"
#include "fuzz_sandbox.h"
#include "nvr_path.h"

namespace {

std::string g_device;

void write_device(const env_copy &copy1, const env_copy &copy2, bool nand, bool copy2_bad)
{
    const int fd = open(g_device.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || pwrite(fd, &copy1, sizeof copy1, ENV_COPY_OFFSET[0]) != sizeof copy1 ||
        pwrite(fd, &copy2, sizeof copy2, ENV_COPY_OFFSET[1]) != sizeof copy2 || close(fd) != 0)
        std::abort();
    flash_geometry geometry;
    geometry.nand = nand;
    geometry.erasesize = ENV_SECTOR_SIZE;
    geometry.writesize = nand ? 2048 : 256; // as the sandbox maker lays out mtd1
    geometry.oobsize = nand ? 64 : 0;
    geometry.bad = nand && copy2_bad ? "1" : "";
    if (flash_write_geometry(g_device.c_str(), geometry) != 0)
        std::abort();
}

void fill_copy(env_copy &copy, const uint8_t *data, size_t size, uint8_t flag, bool valid_crc)
{
    std::memset(&copy, 0, sizeof copy);
    std::memcpy(copy.data, data, size < sizeof copy.data ? size : sizeof copy.data);
    copy.flag = flag;
    copy.crc = valid_crc ? crc32(0, reinterpret_cast<const unsigned char *>(&copy) + 4, ENV_DATA_SIZE) : 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_make_dir("/dev");
    fuzz_make_dir("/etc/hw");
    g_device = nvr_path(ENV_DEVICE);
    fuzz_quiet_stdout();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t control = data[0];
    const size_t half = (size - 3) / 2;
    auto copies = std::make_unique<env_copy[]>(2);
    fill_copy(copies[0], data + 3, half, data[1], control & 1);
    fill_copy(copies[1], data + 3 + half, size - 3 - half, data[2], control & 2);
    write_device(copies[0], copies[1], control & 4, control & 8);

    env_deinit();
    if (env_init() != 0)
        return 0;
    hs_printenv();
    char *names[] = {const_cast<char *>("fw_printenv"), const_cast<char *>("bootargs"), const_cast<char *>("bootcmd")};
    fw_printenv(3, names);
    env_print_version_listing();
    env_print_show_listing();
    set_boot_state(control & 16);

    // A value made from the input: stored, then read back from flash.
    const std::string value(reinterpret_cast<const char *>(data + 3), strnlen(reinterpret_cast<const char *>(data + 3), half));
    if (hs_setenv("fuzz", value.c_str()) == 0) {
        env_deinit();
        const char *back = hs_getenv("fuzz");
        if (value.empty() ? back != nullptr : back == nullptr || value != back)
            std::abort(); // a stored variable did not survive the write
    }
    if (control & 32)
        set_env_boot(control & 64 ? 1 : 0);
    return 0;
}
