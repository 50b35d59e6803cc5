// Upgrade images: the header the builder writes, the list and verify outputs byte for byte,
// cutting in both modes, and the edge cases of the format (short image, one flipped CRC bit,
// no "cmd" slot, a named slot of size 0, an image shorter than its header says).
#include "image.h"
#include "update_sandbox.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using upd::read_file;
using upd::write_file;

// Part contents of the test image, by builder file name; boot.jpg is empty (named slot, size 0).
const std::string BLD = upd::pattern(3000, 1);     // slot 0, padded to 4096
const std::string KER = upd::pattern(5000, 2);     // slot 1, padded to 6144
const std::string FS = upd::pattern(4096, 3);      // slot 2, already whole pages
const std::string CMD = "#!/bin/sh\necho cut utility\n";  // slot 3, padded to 2048

// Rounds up to a multiple of 2048 and fills the gap with 0xFF: 3000 gives (3000 + 2047) / 2048 = 2
// pages, 4096 bytes; 4096 stays 4096; an empty string stays empty.
std::string padded(const std::string &s)
{
    std::string p = s;
    p.resize((s.size() + 2047) / 2048 * 2048, '\xff');
    return p;
}

// A crc32 seeded with 0 over the raw bytes, the value each header record stores for its padded
// part.
uint32_t crc_of(const std::string &s)
{
    return crc32(0u, reinterpret_cast<const unsigned char *>(s.data()), s.size());
}

// Eight uppercase hex digits after "0x", the form the list and verify outputs use; 2048 gives
// "0x00000800".
std::string hex8(uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%08X", v);
    return b;
}

// Copies the first sizeof(upfw_image_header) bytes, so the image must be at least that long.
upfw_image_header header_of(const std::string &image)
{
    upfw_image_header h;
    std::memcpy(&h, image.data(), sizeof h);
    return h;
}

class ImageFormat : public ::testing::Test {
protected:
    // Writes the parts under their builder file names, leaving out the update utility when
    // with_cmd is false, then builds the image with the program and requires its exact one-line
    // stdout.
    void build(bool with_cmd = true)
    {
        parts = box.root + "/parts";
        upd::write_parts(parts, {{"uboot_2048M", BLD}, {"uImage", KER}, {"ubifs", FS},
                                 {"boot.jpg", ""}});
        if (with_cmd)
            upd::write_parts(parts, {{"update", CMD}});
        image = box.root + "/img.bin";
        upd::run_result r = box.update({"--build-image", parts, image});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(r.out, "Copy data to image!!!\n");
    }
    upd::sandbox box;
    std::string parts, image;
};

TEST_F(ImageFormat, BuilderWritesTheHeaderAndPadsPartsInPlace)
{
    build();
    const std::string img = read_file(image);
    // The 2048-byte header plus each padded part, 18432 bytes in all; offsets accumulate in slot
    // order: 2048, 2048 + 4096 = 6144, 6144 + 6144 = 12288, 12288 + 4096 = 16384.
    ASSERT_EQ(img.size(), 2048u + 4096 + 6144 + 4096 + 2048);
    const upfw_image_header h = header_of(img);
    // Expected record of each of slots 0 to 3; data points at the unpadded contents, which are
    // padded before the CRC and the bytes are compared.
    struct expect {
        const char *name;
        uint32_t offset, size, version, flag;
        const std::string *data;
    } slots[] = {
        {"bld", 2048, 4096, 0x0701021B, 0, &BLD},
        {"ker", 6144, 6144, 0x0701000D, 0, &KER},
        {"fs", 12288, 4096, 0x47090010, 1, &FS},
        {"cmd", 16384, 2048, 0x00010001, 1, &CMD},
    };
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(slots[i].name);
        const upfw_part_record &p = h.part[i];
        EXPECT_STREQ(p.name, slots[i].name);
        EXPECT_EQ(p.offset, slots[i].offset);
        EXPECT_EQ(p.size, slots[i].size);
        EXPECT_EQ(p.version, slots[i].version);
        EXPECT_EQ(p.flag, slots[i].flag);
        EXPECT_EQ(p.load_addr, 0u);
        EXPECT_EQ(p.date, 0x07E60712u);
        EXPECT_EQ(p.crc, crc_of(padded(*slots[i].data)));
        EXPECT_EQ(img.substr(p.offset, p.size), padded(*slots[i].data));
    }
    // boot.jpg was empty: a named slot with offset and size 0; bld2 and tool are absent.
    EXPECT_STREQ(h.part[4].name, "jpg");
    EXPECT_EQ(h.part[4].size, 0u);
    EXPECT_EQ(h.part[4].version, 0x07010002u);
    EXPECT_EQ(h.part[5].name[0], '\0');
    EXPECT_EQ(h.part[6].name[0], '\0');
    // Seven bytes, so the NUL after "9.0.16" is checked too.
    EXPECT_EQ(std::string(h.release, 7), std::string("9.0.16\0", 7));
    int y, mo, d, hh, mm, ss;
    // Only the shape of the build time is checked, "YYYY-MM-DD hh:mm:ss" with nothing after it,
    // not its value.
    EXPECT_EQ(std::sscanf(h.build_time, "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &hh, &mm, &ss), 6);
    EXPECT_EQ(std::strlen(h.build_time), 19u);
    // From byte 600 up to the first part at 2048 (600 + 1448), the header is all zeros.
    EXPECT_EQ(img.substr(600, 1448), std::string(1448, '\0'));
    // The part files themselves were padded with 0xFF.
    EXPECT_EQ(read_file(parts + "/uImage"), padded(KER));
}

TEST_F(ImageFormat, ListPrintsEveryNamedSlotByteForByte)
{
    build();
    upd::run_result r = box.update({"-l", image});
    ASSERT_EQ(r.status, 0) << r.err;
    // Size is printed in whole K, size / 1024: bld's 4096 gives "4 K".
    auto block = [](const char *name, uint32_t offset, int kb, uint32_t flag, uint32_t crc,
                    const char *version) {
        return std::string(name) + ": \noffset  = " + hex8(offset) + "\nsize    = " +
               std::to_string(kb) + " K\naddr    = 0x00000000\nflag    = " + hex8(flag) +
               "\ndate    = 2022/7/18\ncrc32   = " + hex8(crc) + "\nversion = " + version + "\n";
    };
    // The size-0 jpg slot gets only its name and version; unnamed slots print nothing.
    const std::string expected =
        "List upfw " + image + " infomation.\nImage info: " +
        block("bld", 2048, 4, 0, crc_of(padded(BLD)), "7.1.2.27") +
        block("ker", 6144, 6, 0, crc_of(padded(KER)), "7.1.0.13") +
        block("fs", 12288, 4, 1, crc_of(padded(FS)), "71.9.0.16") +
        block("cmd", 16384, 2, 1, crc_of(padded(CMD)), "0.1.0.1") + "jpg: \nversion = 7.1.0.2\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
}

TEST_F(ImageFormat, ShortImageIsRefusedWithBadSize)
{
    const std::string path = box.root + "/short.bin";
    // One byte short of a header: refused on stderr, yet the exit status stays 0.
    write_file(path, std::string(2047, '\0'));
    upd::run_result r = box.update({"-l", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "List upfw " + path + " infomation.\nImage info: ");
    EXPECT_EQ(r.err, "Bad size: \"/share/vkhn/src/boards/hi3536/firmware/update_IMG\" is no "
                     "valid image\n");

    // Exactly one header of zeros is a valid, empty image.
    write_file(path, std::string(2048, '\0'));
    r = box.update({"-l", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "List upfw " + path + " infomation.\nImage info: ");

    // A missing file also exits with 0; stderr carries the open error with its errno text.
    r = box.update({"-l", box.root + "/missing.bin"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("open output imager: No such file or directory\n"), std::string::npos);
}

TEST_F(ImageFormat, CutMode0TakesOnlyTheUtilityAndMakesItExecutable)
{
    build();
    // A longer leftover must not keep its tail.
    write_file(box.path("/dev/shm/update"), std::string(10000, 'x'));
    upd::run_result r = box.update({"-e", image});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Analysis image " + image + " \n==============name " + image +
                         "=\nCreate file: /dev/shm/update \n");
    EXPECT_EQ(read_file(box.path("/dev/shm/update")), padded(CMD));
    struct stat st {};
    ASSERT_EQ(stat(box.path("/dev/shm/update").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777u);
    // Mode 0 cuts only the cmd slot, and a successful run writes no log.
    for (const char *other : {"/dev/shm/bld.bin", "/dev/shm/ker.bin", "/dev/shm/ubifs.bin"})
        EXPECT_FALSE(upd::file_exists(box.path(other))) << other;
    EXPECT_FALSE(upd::file_exists(box.path("/mnt/nand/upfw.log")));
}

TEST_F(ImageFormat, CutMode0WithoutCmdCreatesNothing)
{
    // With no update file in the parts, the cmd slot stays empty, and the cut prints no "Create
    // file" line.
    build(false);
    upd::run_result r = box.update({"-e", image});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Analysis image " + image + " \n==============name " + image + "=\n");
    EXPECT_FALSE(upd::file_exists(box.path("/dev/shm/update")));
}

TEST_F(ImageFormat, ImageShorterThanItsHeaderFailsTheCutAndIsLogged)
{
    build();
    const std::string img = read_file(image);
    // 18432 - 1000 leaves 17432 bytes; cmd starts at 16384, so only 1048 of its 2048 bytes remain
    // and the write fails.
    write_file(image, img.substr(0, img.size() - 1000));  // the cmd part loses its end
    upd::run_result r = box.update({"-e", image});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find("write /dev/shm/update faild\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Analysis " + image + " faild!\n"), std::string::npos) << r.err;
    const std::string log = read_file(box.path("/mnt/nand/upfw.log"));
    // The log is 512 bytes: a result code with its NUL at the start, and the message at byte 256.
    ASSERT_EQ(log.size(), 512u);
    EXPECT_EQ(log.substr(0, 4), std::string("-1\n\0", 4));
    // c_str() stops at the first NUL, so only the message text of the 256-byte field is compared.
    EXPECT_EQ(log.substr(256, 256).c_str(), "Analysis " + image + " faild!\n\n");
}

// In-process: verification and the other cutting mode, with their exact outputs.
class ImageInProcess : public ::testing::Test {
protected:
    // Every test of this class shares one process-wide sandbox; a parts directory named after the
    // test keeps each test's files apart, and the image is built in-process with its output
    // captured.
    void SetUp() override
    {
        const upd::sandbox &box = upd::process_sandbox();
        root = box.root;
        parts = root + "/parts-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        upd::write_parts(parts, {{"uboot_2048M", BLD}, {"uImage", KER}, {"ubifs", FS},
                                 {"update", CMD}, {"boot.jpg", ""}});
        image = parts + ".bin";
        captured c = upd::capture([&] { return UPFW_creat_img_from(parts.c_str(), image.c_str()); });
        ASSERT_EQ(c.result, 0) << c.err;
    }
    using captured = upd::captured;
    std::string root, parts, image;
};

// Unlike the list block, verify prints the size both in hex and in K.
std::string verify_block(const char *name, uint32_t offset, uint32_t size, uint32_t flag,
                         uint32_t crc, const char *version)
{
    return std::string(name) + ": \noffset  = " + hex8(offset) + "\nsize    = " + hex8(size) +
           " (" + std::to_string(size / 1024) + " K)\naddr    = 0x00000000\nflag    = " +
           hex8(flag) + "\ndate    = 2022/7/18\ncrc32   = " + hex8(crc) + "\nversion = " +
           version + "\n";
}

TEST_F(ImageInProcess, VerifyChecksEveryUsedSlot)
{
    captured c = upd::capture([&] { return UPFW_verify(image.c_str(), nullptr); });
    EXPECT_EQ(c.result, 0) << c.err;
    EXPECT_EQ(c.out, verify_block("bld", 2048, 4096, 0, crc_of(padded(BLD)), "7.1.2.27") +
                         verify_block("ker", 6144, 6144, 0, crc_of(padded(KER)), "7.1.0.13") +
                         verify_block("fs", 12288, 4096, 1, crc_of(padded(FS)), "71.9.0.16") +
                         verify_block("cmd", 16384, 2048, 1, crc_of(padded(CMD)), "0.1.0.1"));
    EXPECT_EQ(c.err, "");
}

TEST_F(ImageInProcess, OneFlippedCrcBitStopsVerificationAtThatSlot)
{
    std::string img = read_file(image);
    // Records are 80 bytes each from byte 0, with the CRC at byte 76 of a record. The printed CRC
    // shows the flip as XOR 0x10, so this is its lowest byte. Verify prints each slot before
    // checking it and stops at the first mismatch.
    img[80 * 1 + 76] ^= 0x10;  // stored CRC of slot 1, "ker"
    write_file(image, img);
    captured c = upd::capture([&] { return UPFW_verify(image.c_str(), nullptr); });
    EXPECT_EQ(c.result, -1);
    EXPECT_EQ(c.err, "check_img_crc ker failed\n");
    EXPECT_EQ(c.out, verify_block("bld", 2048, 4096, 0, crc_of(padded(BLD)), "7.1.2.27") +
                         verify_block("ker", 6144, 6144, 0, crc_of(padded(KER)) ^ 0x10,
                                      "7.1.0.13"));

    // A flipped data bit is caught the same way.
    img = read_file(image);
    // Flipping the same bit again restores ker's CRC, so verification now passes ker and fails in
    // fs, at data byte 12388.
    img[80 + 76] ^= 0x10;
    img[12288 + 100] ^= 0x01;  // inside "fs"
    write_file(image, img);
    c = upd::capture([&] { return UPFW_verify(image.c_str(), nullptr); });
    EXPECT_EQ(c.result, -1);
    EXPECT_EQ(c.err, "check_img_crc fs failed\n");
    // Verification stopped at fs, so cmd is never printed.
    EXPECT_EQ(c.out.find("cmd: "), std::string::npos);
}

TEST_F(ImageInProcess, OtherModeCutsSlotsZeroToThree)
{
    // The sandbox is shared by the process, so leftovers are removed first; the existence checks
    // then reflect only this run.
    for (const char *f : {"/dev/shm/bld.bin", "/dev/shm/ker.bin", "/dev/shm/ubifs.bin",
                          "/dev/shm/update", "/dev/shm/boot.jpg"})
        unlink((root + f).c_str());
    // Mode 1 writes slots 0 to 3 to fixed names: bld.bin, ker.bin, ubifs.bin and update.
    captured c = upd::capture([&] { return UPFW_analysis_img(image.c_str(), 1); });
    EXPECT_EQ(c.result, 0) << c.err;
    EXPECT_EQ(c.out, "==============name " + image +
                         "=\nCreate file: /dev/shm/bld.bin \nCreate file: /dev/shm/ker.bin \n"
                         "Create file: /dev/shm/ubifs.bin \nCreate file: /dev/shm/update \n");
    EXPECT_EQ(read_file(root + "/dev/shm/bld.bin"), padded(BLD));
    EXPECT_EQ(read_file(root + "/dev/shm/ker.bin"), padded(KER));
    EXPECT_EQ(read_file(root + "/dev/shm/ubifs.bin"), padded(FS));
    EXPECT_EQ(read_file(root + "/dev/shm/update"), padded(CMD));
    EXPECT_FALSE(upd::file_exists(root + "/dev/shm/boot.jpg"));  // named, size 0: skipped
}

TEST_F(ImageInProcess, MissingPathAndSandboxPartsDirectory)
{
    // A null path returns -1, with its message on stderr and nothing on stdout.
    captured c = upd::capture([] { return UPFW_list_intfo(nullptr); });
    EXPECT_EQ(c.result, -1);
    EXPECT_EQ(c.err, "Please input datafile\n");
    EXPECT_EQ(c.out, "");

    // UPFW_creat_img takes its parts from NVR_IMAGE_PARTS_DIR in a sandbox and writes the
    // builder's output inside the sandbox.
    setenv("NVR_IMAGE_PARTS_DIR", parts.c_str(), 1);
    c = upd::capture([] { return UPFW_creat_img(); });
    // Removed right after the call so that later tests in this process do not inherit it.
    unsetenv("NVR_IMAGE_PARTS_DIR");
    ASSERT_EQ(c.result, 0) << c.err;
    const std::string built = read_file(root + UPFW_BUILD_OUTPUT);
    const std::string reference = read_file(image);
    ASSERT_EQ(built.size(), reference.size());
    // Only the seven 80-byte records are compared (7 x 80 = 560); from 2048 on, the part data must
    // match byte for byte.
    EXPECT_EQ(built.substr(0, 560), reference.substr(0, 560));  // all records
    EXPECT_EQ(built.substr(2048), reference.substr(2048));
}

} // namespace
