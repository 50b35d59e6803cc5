// The boot loader's environment: loading the valid copy, lookup, setting and power-safe writing
// of both copies (flash.h does the device access), and the recorder's variables on top of it:
// partition entries, boot slots, boot state, the setters of the command line and its listings.
// See bootenv.h for the storage format.
#include "bootenv.h"

#include "crc32.h"
#include "flash.h"
#include "hw.h"
#include "nvr_path.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Indexed in step with env_mtd_table.part. The loops here stop at ENV_PART_COUNT and get_part_name
// rejects index 10, so "all" is never looked up or written as an entry.
const char *const env_part_names[ENV_PART_COUNT + 1] = {
    "uboot", "env", "logo", "ker1", "ker2", "fs1", "fs2", "cfg", "oem", "rsd", "all",
};

namespace {

// The environment env_init falls back to when neither copy passes its CRC. Its strings become the
// in-memory variables in this order, and nothing reaches flash until the first setter writes both
// copies.
constexpr const char *DEFAULT_ENVIRONMENT[] = {
    ("bootcmd=bootp; setenv bootargs root=/dev/nfs nfsroot=${serverip}:${rootpath} "
     "ip=${ipaddr}:${serverip}:${gatewayip}:${netmask}:${hostname}::off; bootm"),
    "bootdelay=5",
    "baudrate=115200",
};

// The bootargs set_env_boot installs when the current ones lack "=fs". point_at_slot then changes
// the digit after the first "=fs": for slot 2, "ubi.mtd=fs1" becomes "ubi.mtd=fs2".
// "rootfstype=ubifs" holds "=ubifs", not "=fs", so it is left alone.
constexpr const char *DEFAULT_BOOTARGS =
    "mem=1024M console=ttyAMA0,115200 ubi.mtd=fs1 root=ubi0:rootfs rw rootfstype=ubifs";
// Chosen instead of DEFAULT_BOOTARGS when the model string from hw_get_model contains that model
// name. It doubles mem and adds a vmalloc size; the "=fs" marker stays in the same place.
constexpr const char *DEFAULT_BOOTARGS_QRN5217 =
    "mem=2048M console=ttyAMA0,115200 ubi.mtd=fs1 root=ubi0:rootfs rw rootfstype=ubifs "
    "vmalloc=1024M";

// The loaded environment: its name=value strings in storage order, which copy it came from and
// that copy's flag (the write counter the next write continues from).
struct environment {
    // Set by env_init, including when it falls back to the defaults, and cleared by env_deinit;
    // while true, env_init returns at once.
    bool loaded = false;
    // Each entry is a whole "name=value" string without its NUL. hs_getenv hands out pointers into
    // these strings, so any later assign or env_deinit can invalidate them.
    std::vector<std::string> vars;
    // write_environment writes the other copy first and this one last, so this copy always ends
    // with the higher counter.
    int loaded_copy = 0;  // 0 = copy 1, 1 = copy 2
    // Counter of the last write. write_environment advances it once per copy it writes and wraps
    // at 255 through uint8_t arithmetic.
    uint8_t flag = 0;
};

// A function-local static, so the state is built on first use and shared by every function in this
// file for the life of the process.
environment &env()
{
    static environment e;
    return e;
}

// An open environment device, closed on every path ("I/O error" when close fails).
struct env_device {
    int fd = -1;
    // flash_open may fail; callers must test fd before use, and the destructor skips close when fd
    // is negative.
    explicit env_device(int flags) : fd(flash_open(ENV_DEVICE, flags)) {}
    ~env_device()
    {
        // Runs on every return path of read_copy and write_copy. A failed close is only printed;
        // the operation's result is already decided.
        if (fd >= 0 && flash_close(fd) != 0)
            std::fprintf(stderr, "I/O error on %s: %s\n", ENV_DEVICE, std::strerror(errno));
    }
    // Copying is deleted, since a copy would close the same descriptor twice.
    env_device(const env_device &) = delete;
    env_device &operator=(const env_device &) = delete;
};

// Skips the 4-byte crc field itself and covers the ENV_DATA_SIZE (65532) bytes after it, flag byte
// at 65535 included. A changed flag therefore changes the CRC, which is why write_environment
// recomputes it per copy.
uint32_t copy_crc(const env_copy &copy)
{
    return crc32(0, reinterpret_cast<const unsigned char *>(&copy) + 4, ENV_DATA_SIZE);
}

// Only NOR and NAND are accepted. The type decides whether for_each_copy_block checks bad-block
// marks, and env_init requires both copies to report the same type.
bool device_type(int fd, uint8_t &type)
{
    mtd_info_user info{};
    if (flash_get_info(fd, &info) != 0) {
        std::perror("Cannot get MTD information");
        return false;
    }
    if (info.type != MTD_NORFLASH && info.type != MTD_NANDFLASH) {
        std::fprintf(stderr, "Unsupported flash type %u\n", static_cast<unsigned>(info.type));
        return false;
    }
    type = info.type;
    return true;
}

// The blocks of a copy's sector range, in order, skipping bad ones on NAND: calls
// `use(block_offset, block_index_within_copy)` for as many good blocks as the copy needs.
// Returns false after printing the reason.
template <typename Use>
bool for_each_copy_block(int fd, uint8_t type, uint32_t offset, const char *out_of_range,
                         Use use)
{
    // With ENV_SECTORS 1, top is offset + 0x10000, and blocks_needed = (0x10000 + 0xFFFF) /
    // 0x10000 = 1.
    const uint32_t top = offset + ENV_SECTORS * ENV_SECTOR_SIZE;
    const uint32_t blocks_needed = (ENV_COPY_SIZE + ENV_SECTOR_SIZE - 1) / ENV_SECTOR_SIZE;
    uint32_t done = 0;
    for (uint32_t block = offset; done < blocks_needed; block += ENV_SECTOR_SIZE) {
        // Trace on NAND: if the one block at the copy's offset is marked bad, the loop moves to
        // offset + 0x10000. That block would end past top, so the copy fails with the caller's
        // out_of_range message.
        if (block + ENV_SECTOR_SIZE > top) {
            std::fputs(out_of_range, stderr);
            return false;
        }
        if (type == MTD_NANDFLASH) {
            int bad = flash_block_is_bad(fd, block);
            if (bad < 0) {
                std::perror("Cannot read bad block mark");
                return false;
            }
            if (bad)
                continue;
        }
        // `done` counts good blocks only. A skipped bad block therefore does not shift which part
        // of the copy the next good block carries.
        if (!use(block, done))
            return false;
        done++;
    }
    return true;
}

// `type` is an output. env_init compares the two copies' types, and a failed read of either copy
// aborts the whole load.
bool read_copy(uint32_t offset, env_copy &copy, uint8_t &type)
{
    env_device dev(O_RDONLY);
    if (dev.fd < 0) {
        std::fprintf(stderr, "Can't open %s: %s\n", ENV_DEVICE, std::strerror(errno));
        return false;
    }
    if (!device_type(dev.fd, type))
        return false;
    auto *bytes = reinterpret_cast<unsigned char *>(&copy);
    return for_each_copy_block(
        dev.fd, type, offset, "Too few good blocks within range\n",
        [&](uint32_t block, uint32_t index) {
            // Position of this block's share within the copy. With one sector per copy, at = 0 and
            // len = 0x10000, the whole copy in one read.
            const uint32_t at = index * ENV_SECTOR_SIZE;
            const uint32_t len = std::min(ENV_SECTOR_SIZE, ENV_COPY_SIZE - at);
            ssize_t n = flash_pread(dev.fd, bytes + at, len, block);
            // A short read counts as failure, as does an error. A copy is only parsed when every
            // byte of it was read.
            if (n != ssize_t(len)) {
                std::fprintf(stderr, "Read error on %s: %s\n", ENV_DEVICE,
                             n < 0 ? std::strerror(errno) : "short read");
                return false;
            }
            return true;
        });
}

// Each good block is erased, rewritten and relocked in turn. The caller writes one copy fully
// before starting the other.
bool write_copy(uint32_t offset, const env_copy &copy)
{
    env_device dev(O_RDWR);
    if (dev.fd < 0) {
        std::fprintf(stderr, "Can't open %s: %s\n", ENV_DEVICE, std::strerror(errno));
        return false;
    }
    uint8_t type = 0;
    if (!device_type(dev.fd, type))
        return false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(&copy);
    return for_each_copy_block(
        dev.fd, type, offset, "End of range reached, aborting\n",
        [&](uint32_t block, uint32_t index) {
            // The erase covers exactly one sector at `block`, and the same range is reused for the
            // MEMLOCK after the write.
            erase_info_user erase{block, ENV_SECTOR_SIZE};
            flash_ioctl(dev.fd, MEMUNLOCK, &erase);  // NAND and unlocked NOR refuse: harmless
            if (flash_ioctl(dev.fd, MEMERASE, &erase) != 0) {
                std::fprintf(stderr, "MTD erase error on %s: %s\n", ENV_DEVICE,
                             std::strerror(errno));
                return false;
            }
            // Positions the descriptor, since flash_write takes no offset, unlike flash_pread in
            // read_copy.
            if (flash_lseek(dev.fd, block, SEEK_SET) == -1) {
                std::fprintf(stderr, "Seek error on %s: %s\n", ENV_DEVICE, std::strerror(errno));
                return false;
            }
            const uint32_t at = index * ENV_SECTOR_SIZE;
            const uint32_t len = std::min(ENV_SECTOR_SIZE, ENV_COPY_SIZE - at);
            ssize_t n = flash_write(dev.fd, bytes + at, len);
            if (n != ssize_t(len)) {
                std::fprintf(stderr, "Write error on %s: %s\n", ENV_DEVICE,
                             n < 0 ? std::strerror(errno) : "short write");
                return false;
            }
            // Relocks the sector just written. Like the unlock, its result does not decide whether
            // the block counts as written.
            flash_ioctl(dev.fd, MEMLOCK, &erase);
            return true;
        });
}

// Splits a copy's data area into its strings; an unterminated string ends the walk.
std::vector<std::string> parse_strings(const env_copy &copy)
{
    // Example: data "a=1\0b=2\0\0" gives {"a=1", "b=2"}. A data area that starts with NUL gives an
    // empty list.
    std::vector<std::string> vars;
    // The walk may use the whole area under the CRC, flag byte included (as a copy written by
    // another tool may).
    const char *data = reinterpret_cast<const char *>(&copy) + offsetof(env_copy, data);
    const size_t size = ENV_DATA_SIZE;
    size_t pos = 0;
    while (pos < size && data[pos] != '\0') {
        // Searches only up to the end of the CRC-covered area, so a string running into the end is
        // reported and dropped instead of read past the copy.
        const void *nul = std::memchr(data + pos, '\0', size - pos);
        if (!nul) {
            std::fputs("## Error: environment not terminated\n", stderr);
            break;
        }
        const size_t len = static_cast<const char *>(nul) - (data + pos);
        vars.emplace_back(data + pos, len);
        // Moves past the string and its NUL. The loop then stops at the empty string that ends the
        // list.
        pos += len + 1;
    }
    return vars;
}

// Counts each string plus its own NUL. The list's final NUL is not included here; assign adds it
// to its own need.
size_t strings_used(const std::vector<std::string> &vars)
{
    size_t used = 0;
    for (const std::string &v : vars)
        used += v.size() + 1;
    return used;
}

// Index of the variable `name` (exact name up to the '='), or -1.
long find_var(const std::vector<std::string> &vars, std::string_view name)
{
    // The name must be followed directly by '='. So "baud" does not match "baudrate=115200",
    // because byte 4 there is 'r'.
    for (size_t i = 0; i < vars.size(); i++) {
        const std::string &v = vars[i];
        if (v.size() > name.size() && v[name.size()] == '=' && v.compare(0, name.size(), name) == 0)
            return static_cast<long>(i);
    }
    return -1;
}

// A null or empty name fails with no message; a name containing '=' fails with fw_env's message.
bool valid_name(const char *name)
{
    if (!name || !*name)
        return false;
    if (std::strchr(name, '=')) {
        std::fprintf(stderr, "## Error: illegal character '=' in variable name \"%s\"\n", name);
        return false;
    }
    return true;
}

// Removes `name` and appends name=value (nothing for an empty value). False on overflow.
// A copy written by another tool may hold a name twice; every one goes, or the first left would
// still be what a lookup finds after the new value was reported stored.
bool assign(std::vector<std::string> &vars, const char *name, const char *value)
{
    // Searches again from the start after every erase, so every duplicate goes, not only the
    // first.
    for (long i; (i = find_var(vars, name)) >= 0;)
        vars.erase(vars.begin() + i);
    // A null or empty value only deletes. It still returns true, so the caller writes the deletion
    // to flash.
    if (!value || !*value)
        return true;
    // Example: "bootdelay" (9) with "3" (1) needs 13 bytes. Keeping used + needed within
    // ENV_STRINGS_SIZE (65531) leaves the strings and the final NUL clear of the flag byte.
    const size_t needed = std::strlen(name) + std::strlen(value) + 3;  // '=', NUL, final NUL
    // The old variable is already erased from `vars` at this point. For hs_setenv that vector is
    // the loaded environment itself.
    if (needed > ENV_STRINGS_SIZE - strings_used(vars)) {
        std::fprintf(stderr, "Error: environment overflow, \"%s\" deleted\n", name);
        return false;
    }
    vars.push_back(std::string(name) + "=" + value);
    return true;
}

// Writes both copies: first the one that was not loaded, then the loaded one, each with the
// write counter grown by one and its CRC computed again. Power-safe: while one copy is being
// written the other is intact and valid.
//
// `settings` is the number of variables this write carries. Several settings go down in one
// write (so that a power cut never splits them), but the counters end where a write per
// setting would have left them: the copies look the same as after that sequence.
int write_environment(size_t settings = 1)
{
    environment &e = env();
    // Example: flag 10 and two settings. It first becomes 12, then the copies get 13 and 14,
    // exactly as after two single writes (11, 12, then 13, 14).
    if (settings > 1)
        e.flag = static_cast<uint8_t>(e.flag + 2 * (settings - 1));
    // The 64 KiB block is heap-allocated, and allocation failure is reported instead of thrown.
    std::unique_ptr<env_copy> copy(new (std::nothrow) env_copy);
    if (!copy) {
        std::fprintf(stderr, "Not enough memory for environment (%ld bytes)\n",
                     static_cast<long>(sizeof(env_copy)));
        return -1;
    }
    // Zero-filling supplies every NUL: the memcpy below copies no terminators, and pos skips one
    // zero byte after each string. The bytes after the last string form the empty string that ends
    // the list.
    std::memset(copy.get(), 0, sizeof *copy);
    size_t pos = 0;
    for (const std::string &v : e.vars) {
        std::memcpy(copy->data + pos, v.data(), v.size());
        pos += v.size() + 1;
    }
    // Example: loaded copy 0 with flag 7. Copy 1 gets 8, then copy 0 gets 9, so the next env_init
    // again picks copy 0. loaded_copy needs no update.
    const int order[2] = {1 - e.loaded_copy, e.loaded_copy};
    for (int which : order) {
        e.flag = static_cast<uint8_t>(e.flag + 1);
        copy->flag = e.flag;
        copy->crc = copy_crc(*copy);
        // Stops at the first failed copy. When it is the first one written, the copy that was
        // loaded is still untouched on flash.
        if (!write_copy(ENV_COPY_OFFSET[which], *copy))
            return -1;
    }
    return 0;
}

int write_or_report(size_t settings = 1)
{
    // Adds fw_env's generic message to whatever write_copy already printed.
    if (write_environment(settings) != 0) {
        std::fputs("Error: can't write fw_env to flash\n", stderr);
        return -1;
    }
    return 0;
}

// Only used on strings find_var matched, which always contain '='. For "bootdelay=5" it points at
// "5".
const char *value_of(const std::string &var) { return var.c_str() + var.find('=') + 1; }

void format_entry(const env_mtd_entry &p, char *buf, size_t len)
{
    // If snprintf fails, an empty string is left. With a 31-character name the value needs at most
    // 86 bytes, within the 160-byte buffers the callers pass.
    if (std::snprintf(buf, len, "name:%s\tver:0x%08x\tsize:%u\tdate:0x%08x ", p.name, p.version,
                      p.size, p.date) < 0 && len > 0)
        buf[0] = '\0';
}

// "%2d.%2d.%2d.%2d" -> a << 24 | b << 16 | c << 8 | d.
bool parse_dotted_version(const char *text, uint32_t &version)
{
    int a = 0, b = 0, c = 0, d = 0;
    // Each %2d reads at most two digits, and all four fields must parse.
    if (!text || std::sscanf(text, "%2d.%2d.%2d.%2d", &a, &b, &c, &d) != 4)
        return false;
    version = (uint32_t(a & 0xFF) << 24) | (uint32_t(b & 0xFF) << 16) |
              (uint32_t(c & 0xFF) << 8) | uint32_t(d & 0xFF);
    return true;
}

// Digit of a slot after "ker" / "=fs": the requested one, or for slot 0 the other one.
char slot_digit(char current, int slot)
{
    // Slot 0 toggles: a current '1' gives '2'; any other current character, '2' or none, gives
    // '1'. Slot values other than 1 or 2 behave like 0.
    if (slot == 1 || slot == 2)
        return static_cast<char>('0' + slot);
    return current == '1' ? '2' : '1';
}

// Sets the character after the first `marker` in `text` to the slot's digit; false when the
// marker is absent. Returns the digit written in `digit`.
bool point_at_slot(std::string &text, const char *marker, int slot, char &digit)
{
    size_t at = text.find(marker);
    if (at == std::string::npos)
        return false;
    at += std::strlen(marker);
    // When the marker ends the text there is no digit to replace, so the chosen digit is appended.
    if (at < text.size()) {
        digit = slot_digit(text[at], slot);
        text[at] = digit;
    } else {
        digit = slot_digit('\0', slot);
        text.push_back(digit);
    }
    return true;
}

// Runs a platform tool by name through PATH (the sandbox's bin first); its exit status or -1.
int run_tool(const char *name)
{
    // Flushes stdio first; otherwise the child would inherit unflushed buffers and the output
    // could appear twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // In the sandbox, the sandbox's own bin directory is put ahead of the inherited PATH, so
        // its tool is found first.
        if (nvr_in_sandbox()) {
            const char *path = std::getenv("PATH");
            std::string p = nvr_path("/bin");
            if (path && *path)
                p += std::string(":") + path;
            setenv("PATH", p.c_str(), 1);
        }
        execlp(name, name, static_cast<char *>(nullptr));
        // Reached only when exec fails. _exit skips the inherited stdio buffers and exit handlers,
        // and 127 is the shell's status for a command that could not be run.
        _exit(127);
    }
    int status = 0;
    // Waits again when interrupted by a signal; any other wait error gives -1.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A child killed by a signal also gives -1, so only a normal exit yields a status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The setters without a length limit store the whole text; one that does not fit in the
// environment fails with the overflow message like any other setting.
constexpr size_t NO_LIMIT = static_cast<size_t>(-1);

int set_text(const char *name, const char *text, size_t max_chars)
{
    // A null text fails with no message and leaves the environment unchanged.
    if (!text)
        return -1;
    // strnlen stops at max_chars, so "sn" keeps at most 32 characters; with NO_LIMIT the whole
    // string is kept.
    std::string value(text, strnlen(text, max_chars));
    return hs_setenv(name, value.c_str());
}

const char *listing_suffix(const env_mtd_table &t, const char *name)
{
    // Plain substring match: "fs1" in "ubi.mtd=fs1" or "ker2" in bootcmd marks that partition as
    // the one in use.
    if (std::strstr(t.bootargs, name) || std::strstr(t.bootcmd, name))
        return ":(current)\n";
    // With an NFS root, every partition whose name contains "fs" (fs1, fs2) is flagged as
    // bypassed.
    if (std::strstr(t.bootargs, "nfs") && std::strstr(name, "fs"))
        return ":(nfs)\n";
    return ":\n";
}

void print_version_line(uint32_t v)
{
    // Most significant byte first, so 0x47020304 prints as 71.2.3.4.
    std::printf("\tversion = %d.%d.%d.%d\n", int(v >> 24), int((v >> 16) & 0xFF),
                int((v >> 8) & 0xFF), int(v & 0xFF));
}

void print_date_line(uint32_t d)
{
    // Decodes year << 16 | month << 8 | day as year/month/day.
    std::printf("\tdate    = %d/%d/%d\n", int(d >> 16), int((d >> 8) & 0xFF), int(d & 0xFF));
}

} // namespace

// ---- Loading, lookup, setting --------------------------------------------------------------

int env_init()
{
    environment &e = env();
    if (e.loaded)
        return 0;
    // The device path goes through nvr_path so the existence check follows the sandbox's mapping.
    const std::string device = nvr_path(ENV_DEVICE);
    if (access(device.c_str(), F_OK) != 0) {
        std::fprintf(stderr, "Cannot access MTD device %s: %s\n", ENV_DEVICE,
                     std::strerror(errno));
        return -1;
    }
    // The two 64 KiB copies are heap-allocated; a failed allocation returns -1 before any flash
    // access.
    std::unique_ptr<env_copy> copies[2];
    for (auto &c : copies) {
        c.reset(new (std::nothrow) env_copy);
        if (!c) {
            std::fprintf(stderr, "Not enough memory for environment (%ld bytes)\n",
                         static_cast<long>(sizeof(env_copy)));
            return -1;
        }
    }
    uint8_t types[2] = {0, 0};
    for (int i = 0; i < 2; i++)
        if (!read_copy(ENV_COPY_OFFSET[i], *copies[i], types[i]))
            return -1;
    // Both copies must come from the same kind of flash, or nothing is loaded.
    if (types[0] != types[1]) {
        std::fputs("Incompatible flash types!\n", stderr);
        return -1;
    }

    // A copy is valid only if its stored CRC matches one computed over its data and flag.
    const bool valid1 = copy_crc(*copies[0]) == copies[0]->crc;
    const bool valid2 = copy_crc(*copies[1]) == copies[1]->crc;
    const uint8_t flag1 = copies[0]->flag, flag2 = copies[1]->flag;
    int chosen = 0;
    // When both are valid, the higher flag wins, except that 0 beats 255 after a wrap. Examples:
    // flags 5 and 6 choose copy 2; 255 and 0 choose copy 2; equal flags choose copy 1. If only one
    // is valid, that copy is used.
    if (valid1 && valid2)
        chosen = ((flag1 == 255 && flag2 == 0) || flag1 < flag2) ? 1 : 0;
    else if (valid2)
        chosen = 1;

    if (!valid1 && !valid2) {
        std::fputs("Warning: Bad CRC, using default environment\n", stderr);
        // The defaults are kept with flag 0 and loaded_copy 0, so the first write gives copy 2
        // flag 1 and copy 1 flag 2.
        e.vars.assign(std::begin(DEFAULT_ENVIRONMENT), std::end(DEFAULT_ENVIRONMENT));
        e.loaded_copy = 0;
        e.flag = 0;
    } else {
        e.vars = parse_strings(*copies[chosen]);
        e.loaded_copy = chosen;
        e.flag = copies[chosen]->flag;
    }
    e.loaded = true;
    return 0;
}

int env_deinit()
{
    environment &e = env();
    // Any value pointer from hs_getenv is invalid after this call.
    e.vars.clear();
    e.loaded = false;
    return 0;
}

const char *hs_getenv(const char *name)
{
    // Loads on first use, so a load failure looks the same to callers as an absent variable.
    if (!name || env_init() != 0)
        return nullptr;
    const environment &e = env();
    long i = find_var(e.vars, name);
    // Points into the stored string; it stays valid only until the next setter changes the vector.
    return i < 0 ? nullptr : value_of(e.vars[i]);
}

int hs_setenv(const char *name, const char *value)
{
    if (env_init() != 0 || !valid_name(name))
        return -1;
    // assign edits the loaded environment directly. After an overflow or a failed write, memory
    // and flash can differ until the next successful write.
    if (!assign(env().vars, name, value))
        return -1;
    return write_or_report();
}

int env_set_many(const env_assignment *assignments, size_t count)
{
    if (env_init() != 0)
        return -1;
    // Works on a copy, so a bad name or overflow part-way through leaves the loaded environment
    // unchanged. A name listed twice ends with its later value.
    std::vector<std::string> vars = env().vars;
    for (size_t i = 0; i < count; i++)
        if (!valid_name(assignments[i].name) ||
            !assign(vars, assignments[i].name, assignments[i].value))
            return -1;
    env().vars = std::move(vars);
    // `count` sets how far the write counters advance. A count of 0 still writes both copies once.
    return write_or_report(count);
}

int hs_printenv()
{
    if (env_init() != 0)
        return -1;
    for (const std::string &v : env().vars)
        std::printf("%s\n", v.c_str());
    return 0;
}

const char *fw_getenv(const char *name) { return hs_getenv(name); }

int fw_printenv(int argc, char *argv[])
{
    if (env_init() != 0)
        return -1;
    if (argc <= 1)
        return hs_printenv();
    bool value_only = false;
    int first = 1;
    // "-n" must be followed by exactly one name, so argc must be 3.
    if (std::strcmp(argv[1], "-n") == 0) {
        if (argc != 3) {
            std::fputs("## Error: `-n' option requires exactly one argument\n", stderr);
            return -1;
        }
        value_only = true;
        first = 2;
    }
    int rc = 0;
    // Missing names are reported one by one and the rest still print; any miss makes the result
    // -1.
    for (int i = first; i < argc; i++) {
        const char *value = hs_getenv(argv[i]);
        if (!value) {
            std::fprintf(stderr, "## Error: \"%s\" not defined\n", argv[i]);
            rc = -1;
            continue;
        }
        if (value_only)
            std::printf("%s\n", value);
        else
            std::printf("%s=%s\n", argv[i], value);
    }
    return rc;
}

int fw_setenv(int argc, char *argv[])
{
    if (argc < 2 || env_init() != 0)
        return -1;
    const char *name = argv[1];
    // "serial#" can be set while absent; once present it can be neither changed nor deleted here.
    if (std::strcmp(name, "serial#") == 0 && hs_getenv(name)) {
        std::fprintf(stderr, "Can't overwrite \"%s\"\n", name);
        return -1;
    }
    std::string value;
    // Words after the name are joined with single blanks. With none, the empty value deletes the
    // variable.
    for (int i = 2; i < argc; i++) {
        if (i > 2)
            value += ' ';
        value += argv[i];
    }
    return hs_setenv(name, value.c_str());
}

int vk_env_init() { return env_init(); }
int vk_env_deinit() { return env_deinit(); }
const char *vk_getenv(const char *name) { return hs_getenv(name); }
int vk_setenv(const char *name, const char *value)
{
    // Collapses any non-zero result to -1.
    return hs_setenv(name, value) == 0 ? 0 : -1;
}

// ---- Partition entries ---------------------------------------------------------------------

int get_env_mtd_table(env_mtd_table *t)
{
    if (!t || env_init() != 0)
        return -1;
    // Zeroes the table so that absent variables leave their numbers 0.
    std::memset(t, 0, sizeof *t);
    int present = 0;
    for (int i = 0; i < ENV_PART_COUNT; i++) {
        env_mtd_entry &p = t->part[i];
        // The name is filled in even for absent entries. A table read here and passed to
        // set_env_mtd_table therefore writes all ten variables.
        std::snprintf(p.name, sizeof p.name, "%s", env_part_names[i]);
        const char *value = hs_getenv(env_part_names[i]);
        if (!value)
            continue;
        present++;
        char name[32] = "";
        unsigned ver = 0, size = 0, date = 0;
        // The parsed name is discarded; the entry keeps the partition's own name. Fields after a
        // mismatch keep 0.
        std::sscanf(value, "name:%31[^\t]\tver:%x\tsize:%u\tdate:%x", name, &ver, &size, &date);
        p.version = ver;
        p.size = size;
        p.date = date;
    }
    // Even on -1 the entries' names are already filled.
    if (present == 0)
        return -1;
    const char *bootargs = hs_getenv("bootargs");
    const char *bootcmd = hs_getenv("bootcmd");
    // Longer texts are cut to 511 characters; set_env_boot reads the full texts itself for that
    // reason.
    std::snprintf(t->bootargs, sizeof t->bootargs, "%s", bootargs ? bootargs : "");
    std::snprintf(t->bootcmd, sizeof t->bootcmd, "%s", bootcmd ? bootcmd : "");

    // Older boot loaders kept their version only in "ver".
    env_mtd_entry &uboot = t->part[0];
    const char *ver = hs_getenv("ver");
    const char *at = ver ? std::strstr(ver, "71.") : nullptr;
    if ((uboot.version & 0xFF00) == 0 && at) {
        uint32_t version = 0;
        if (parse_dotted_version(at, version)) {
            uboot.version = version;
            set_env_partition(&uboot);
        } else {
            std::puts("uboot version format invalid, eg: xx.xx.xx.xx");
        }
    }
    return 0;
}

int set_env_partition(const env_mtd_entry *entry)
{
    if (!entry)
        return -1;
    char value[160];
    format_entry(*entry, value, sizeof value);
    // Stored under entry->name, so the name chooses which variable is replaced.
    return hs_setenv(entry->name, value);
}

int set_env_mtd_table(const env_mtd_table *t)
{
    if (!t)
        return -1;
    // The formatted values must outlive env_set_many, because `list` only holds pointers into
    // them.
    char values[ENV_PART_COUNT][160];
    env_assignment list[ENV_PART_COUNT];
    size_t n = 0;
    for (const env_mtd_entry &p : t->part) {
        // Entries with an empty name are skipped.
        if (!p.name[0])
            continue;
        format_entry(p, values[n], sizeof values[n]);
        list[n] = {p.name, values[n]};
        n++;
    }
    return env_set_many(list, n);
}

int set_env_cmdline(const char *bootargs, const char *bootcmd)
{
    env_assignment list[2];
    size_t n = 0;
    if (bootargs && *bootargs)
        list[n++] = {"bootargs", bootargs};
    if (bootcmd && *bootcmd)
        list[n++] = {"bootcmd", bootcmd};
    // With neither text given, nothing is loaded or written, and the result is 0.
    if (n == 0)
        return 0;
    return env_set_many(list, n);
}

int flprog_get_part_table(env_mtd_table *table) { return get_env_mtd_table(table); }
int flprog_set_part_table(const env_mtd_table *table) { return set_env_mtd_table(table); }

int get_part_name(int index, char *buf, size_t len)
{
    if (index < 0 || index >= ENV_PART_COUNT || !buf || len == 0)
        return -1;
    std::snprintf(buf, len, "%s", env_part_names[index]);
    return 0;
}

// ---- Slots, boot state, setters ------------------------------------------------------------

int set_env_boot(int slot)
{
    auto table = std::make_unique<env_mtd_table>();
    if (get_env_mtd_table(table.get()) != 0) {
        std::fputs("get_env_mtd_table faild!\n", stderr);
        return -1;
    }
    // The full texts, not the table's 512-byte copies, so that nothing is cut off.
    const char *cmd = hs_getenv("bootcmd");
    const char *args = hs_getenv("bootargs");
    std::string bootcmd = cmd ? cmd : "";
    std::string bootargs = args ? args : "";

    char digit = 0;
    // Only the digit after the first "ker" changes. Example: "ker1" with slot 0 becomes "ker2".
    if (!point_at_slot(bootcmd, "ker", slot, digit)) {
        std::fputs("Can't find kernel partition!\n", stderr);
        return -1;
    }
    // When bootargs has no "=fs", they are replaced entirely by the model's default, not patched.
    if (bootargs.find("=fs") == std::string::npos) {
        char model[64] = "";
        hw_get_model(model, sizeof model);
        bootargs = std::strstr(model, "QRN5217") ? DEFAULT_BOOTARGS_QRN5217 : DEFAULT_BOOTARGS;
    }
    // The result is not checked because bootargs now contain "=fs" in either case. Slot 0 toggles
    // each digit on its own: ker1 with fs2 becomes ker2 with fs1.
    point_at_slot(bootargs, "=fs", slot, digit);
    std::printf("\tFilesys will switch to fs%c after reboot!\n", digit);
    // Both texts go down in one write, so a power cut cannot leave the kernel and file-system
    // slots split.
    return set_env_cmdline(bootargs.c_str(), bootcmd.c_str());
}

int set_switch_filesys(int slot)
{
    // Only 0 to 2 pass here, though set_env_boot alone treats any other value as 0.
    if (slot < 0 || slot > ENV_SLOT_MAX) {
        std::fputs(ENV_SLOT_UNKNOWN, stderr);
        return -1;
    }
    if (set_env_boot(slot) != 0)
        return -1;
    // Waits before rebooting. The result of run_tool does not change the 0 returned.
    nvr_sleep_ms(3000);
    run_tool("reboot");
    return 0;
}

int set_boot_state(int state)
{
    const char *current = hs_getenv("bootState");
    // An absent "bootState", or an environment that could not be loaded, gives 0 with nothing
    // written.
    if (!current)
        return 0;
    // Substring tests, so any value containing "None" or "Done" qualifies.
    if (state != 0 && std::strstr(current, "None"))
        return hs_setenv("bootState", "Done");
    if (state == 0 && std::strstr(current, "Done"))
        return hs_setenv("bootState", "None");
    return 0;
}

int set_ptb_cmdline(const char *text) { return set_text("bootargs", text, 512); }
int set_ptb_sn(const char *text) { return set_text("sn", text, 32); }
int set_ptb_pri_file(const char *text) { return set_text("bootfile", text, 32); }
int set_ptb_tftpd_ip(const char *text) { return set_text("serverip", text, NO_LIMIT); }
int set_ptb_eth_mac(const char *text) { return set_text("ethaddr", text, NO_LIMIT); }
int set_ptb_eth_ip(const char *text) { return set_text("ipaddr", text, NO_LIMIT); }
int set_ptb_eth_netmask(const char *text) { return set_text("netmask", text, NO_LIMIT); }
int set_ptb_eth_gateway(const char *text) { return set_text("gateway", text, NO_LIMIT); }
int set_ptb_wifi_mac(const char *text) { return set_text("wifimac", text, NO_LIMIT); }
int set_ptb_wifi_ip(const char *text) { return set_text("wifiip", text, NO_LIMIT); }
int set_ptb_wifi_netmask(const char *text) { return set_text("wifinm", text, NO_LIMIT); }
int set_ptb_wifi_gateway(const char *text) { return set_text("wifigw", text, NO_LIMIT); }

int set_ptb_bootdelay(long delay)
{
    char value[8];
    // Keeps the low 8 bits: 300 gives "44" and -1 gives "255", which fits the 8-byte buffer.
    std::snprintf(value, sizeof value, "%d", static_cast<int>(static_cast<unsigned long>(delay) & 0xFF));
    return hs_setenv("bootdelay", value);
}

int set_ptb_uboot_version(const char *text)
{
    uint32_t version = 0;
    // A malformed text prints the example format and writes nothing.
    if (!parse_dotted_version(text, version)) {
        std::puts("uboot version format invalid, eg: xx.xx.xx.xx");
        return -1;
    }
    auto table = std::make_unique<env_mtd_table>();
    // Reads the current entry so that its size and date are kept. This read may itself write the
    // version taken from "ver".
    if (get_env_mtd_table(table.get()) != 0)
        return -1;
    table->part[0].version = version;
    return set_env_partition(&table->part[0]);
}

int set_ptb_autoboot(long) { return 0; }
int set_ptb_autodownload(long) { return 0; }
int set_ptb_pri_addr(unsigned long) { return 0; }

// ---- Listings ------------------------------------------------------------------------------

int env_print_version_listing()
{
    std::printf("Varkstone update version: %s\n", "0.1.0.1");
    auto t = std::make_unique<env_mtd_table>();
    if (get_env_mtd_table(t.get()) != 0) {
        std::fputs("flprog_get_part_table faild!\n", stderr);
        return -1;
    }
    for (const env_mtd_entry &p : t->part) {
        // Lists only entries with a non-zero version, among the ten partitions.
        if (p.version == 0)
            continue;
        std::printf("%s%s", p.name, listing_suffix(*t, p.name));
        print_version_line(p.version);
        // The size in KiB, rounded down.
        std::printf("\tsize    = %d K\n", int(p.size / 1024));
        print_date_line(p.date);
    }
    return 0;
}

int env_print_show_listing()
{
    std::printf("Varkstone update version: %s \n", "1.0.1");
    auto t = std::make_unique<env_mtd_table>();
    if (get_env_mtd_table(t.get()) != 0) {
        std::fputs("flprog_get_part_table faild!\n", stderr);
        return -1;
    }
    for (const env_mtd_entry &p : t->part) {
        // This listing filters by size instead of version, so an entry with size but no version is
        // shown here and not in the version listing.
        if (p.size == 0)
            continue;
        std::printf("%s%s", p.name, listing_suffix(*t, p.name));
        print_version_line(p.version);
        std::printf("\tsize    = 0x%08X (%d K)\n", p.size, int(p.size / 1024));
        print_date_line(p.date);
    }
    std::printf("\nMore details:\n");
    std::puts("Mtd information: ");
    // The mapped /proc/mtd is copied verbatim; if it cannot be opened it is silently left out.
    if (FILE *f = std::fopen(nvr_path("/proc/mtd").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            std::fwrite(buf, 1, n, stdout);
        std::fclose(f);
    }
    // The full environment follows the MTD table; only a load failure there makes the listing
    // fail.
    if (hs_printenv() != 0) {
        std::fputs("hs_printenv faild!\n", stderr);
        return -1;
    }
    return 0;
}
