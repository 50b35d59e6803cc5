// The boot environment on its two copies: which copy is loaded for every flag and CRC
// combination, the default environment after two bad copies, the order and flags of a write,
// exact lookup, a name held twice, overflow, an unterminated copy, and NAND copies with bad blocks.
#include "bootenv.h"
#include "update_sandbox.h"

#include <gtest/gtest.h>

namespace {

using upd::env_strings;
using upd::make_copy;

const std::string DEFAULT_ENV =
    "bootcmd=bootp; setenv bootargs root=/dev/nfs nfsroot=${serverip}:${rootpath} "
    "ip=${ipaddr}:${serverip}:${gatewayip}:${netmask}:${hostname}::off; bootm\n"
    "bootdelay=5\nbaudrate=115200\n";
const std::string BAD_CRC_WARNING = "Warning: Bad CRC, using default environment\n";

// The flag is the last byte of a copy, the same place the slot-switch test reads at COPY_SIZE - 1;
// the copy must not be empty, because back() on an empty string is undefined.
unsigned char flag_of(const std::string &copy) { return static_cast<unsigned char>(copy.back()); }

TEST(BootenvCopies, ChoiceForEveryFlagAndCrcCombination)
{
    upd::sandbox box;
    // Per the table, when both CRCs are good, copy 2 is loaded exactly when flag2 exceeds flag1,
    // or when flag1 is 255 and flag2 is 0. Ties and a larger flag1 load copy 1. For example,
    // 254,255 loads copy 2 and 255,254 loads copy 1. The pair 200,7 loads copy 1, because only 255
    // followed by 0 counts as a wrap. When just one CRC is good, that copy is loaded whatever the
    // flags.
    struct choice {
        bool valid1, valid2;
        unsigned char flag1, flag2;
        int expected;  // 1, 2, or 0 for the default environment
    } cases[] = {
        {true, true, 0, 0, 1},     {true, true, 1, 0, 1},     {true, true, 0, 1, 2},
        {true, true, 5, 5, 1},     {true, true, 255, 0, 2},   {true, true, 0, 255, 2},
        {true, true, 254, 255, 2}, {true, true, 255, 254, 1}, {true, true, 200, 7, 1},
        {true, false, 0, 9, 1},    {true, false, 255, 0, 1},  {false, true, 9, 0, 2},
        {false, true, 255, 0, 2},  {false, false, 1, 2, 0},
    };
    for (const choice &c : cases) {
        // One sandbox serves every row, so the trace names the row's validity bits and flags on
        // any failure.
        SCOPED_TRACE(testing::Message() << "valid " << c.valid1 << c.valid2 << " flags "
                                        << int(c.flag1) << "," << int(c.flag2));
        // Both copies are rewritten each round, so a row never sees what the previous one left;
        // the distinct "which" values show which copy printenv read.
        box.write_copies(make_copy(env_strings({"which=1", "a=x"}), c.flag1, c.valid1),
                         make_copy(env_strings({"which=2", "b=y"}), c.flag2, c.valid2));
        upd::run_result r = box.printenv({});
        EXPECT_EQ(r.status, 0);
        // With no good copy the run still exits 0, prints the default environment and warns on
        // stderr.
        if (c.expected == 0) {
            EXPECT_EQ(r.out, DEFAULT_ENV);
            EXPECT_EQ(r.err, BAD_CRC_WARNING);
        } else {
            EXPECT_EQ(r.out, c.expected == 1 ? "which=1\na=x\n" : "which=2\nb=y\n");
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(BootenvCopies, DefaultEnvironmentPlusTheNewVariableGoesToBothCopies)
{
    upd::sandbox box;
    // Neither copy has a good CRC, so setenv starts from the default environment and appends the
    // new variable to it.
    box.write_copies(make_copy(env_strings({"x=1"}), 3, false), make_copy(env_strings({"y=2"}), 4, false));
    upd::run_result r = box.setenv_({"sn", "ABC123"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, BAD_CRC_WARNING);
    const std::string expected = env_strings(
        {"bootcmd=bootp; setenv bootargs root=/dev/nfs nfsroot=${serverip}:${rootpath} "
         "ip=${ipaddr}:${serverip}:${gatewayip}:${netmask}:${hostname}::off; bootm",
         "bootdelay=5", "baudrate=115200", "sn=ABC123"});
    for (int which : {0, 1}) {
        const std::string copy = box.read_copy(which);
        EXPECT_TRUE(upd::copy_crc_ok(copy)) << which;
        // The strings start four bytes into a copy; only the length of the expected list is
        // compared, so the padding and the flag byte are left out.
        EXPECT_EQ(copy.substr(4, expected.size()), expected) << which;
    }
    // The default stands in copy 1's place: copy 2 is written first.
    EXPECT_EQ(flag_of(box.read_copy(1)), 1);
    // Index 0 is written second and so gets the higher flag, 2; the next printenv loads it without
    // any warning.
    EXPECT_EQ(flag_of(box.read_copy(0)), 2);
    r = box.printenv({});
    EXPECT_EQ(r.out, DEFAULT_ENV + "sn=ABC123\n");
    EXPECT_EQ(r.err, "");
}

TEST(BootenvCopies, WriteGoesFirstToTheCopyNotLoadedWithTheFlagGrown)
{
    upd::sandbox box;
    // Each row gives the starting flags, the index of the copy that is loaded, and the flags after
    // one write. For 255,254, index 0 is loaded, so index 1 is written first with 255 + 1 wrapped
    // to 0, and index 0 then gets 1. For 255,0, index 1 is loaded by the wrap rule, so index 0
    // gets 1 and index 1 gets 2.
    struct order {
        unsigned char flag1, flag2;
        int loaded;  // 0 or 1
        unsigned char new_flag1, new_flag2;
    } cases[] = {
        {3, 4, 1, 5, 6},      // copy 2 loaded: copy 1 gets 5, then copy 2 gets 6
        {9, 2, 0, 11, 10},    // copy 1 loaded: copy 2 first
        {255, 254, 0, 1, 0},  // the counter wraps
        {255, 0, 1, 1, 2},    // 255 then 0: copy 2 is the newer
    };
    for (const order &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.flag1) << "," << int(c.flag2));
        box.write_copies(make_copy(env_strings({"v=1"}), c.flag1),
                         make_copy(env_strings({"v=2"}), c.flag2));
        // Cut just before the first page: only the copy written first has been erased.
        upd::run_result cut = box.setenv_({"v", "3"}, {{"NVR_POWER_CUT_AFTER", "2"}});
        // ASSERT stops the row if the cut did not happen, because the erased-copy checks below
        // would then prove nothing.
        ASSERT_EQ(cut.status, 137);
        // The copy written first is the one not loaded. After the cut it is fully erased, while
        // the loaded copy still passes its CRC check.
        const int first = 1 - c.loaded;
        EXPECT_TRUE(upd::all_bytes(box.read_copy(first), '\xff'));
        EXPECT_TRUE(upd::copy_crc_ok(box.read_copy(c.loaded)));

        // The cut run left one copy erased, so the starting copies are written again before the
        // full write.
        box.write_copies(make_copy(env_strings({"v=1"}), c.flag1),
                         make_copy(env_strings({"v=2"}), c.flag2));
        upd::run_result r = box.setenv_({"v", "3"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(flag_of(box.read_copy(0)), c.new_flag1);
        EXPECT_EQ(flag_of(box.read_copy(1)), c.new_flag2);
        EXPECT_EQ(box.printenv({"v"}).out, "v=3\n");
    }
}

TEST(BootenvCopies, LookupMatchesWholeNamesOnly)
{
    upd::sandbox box;
    // Copy 2 is invalid, so copy 1 holds every name; the names share prefixes so that any prefix
    // match would show.
    box.write_copies(make_copy(env_strings({"bootdelay=3", "boot=x", "bootdelayx=9"}), 1),
                     make_copy(env_strings({}), 0, false));
    // "bootdela" is a prefix of two names yet is not found. The names that are found are still
    // printed in argument order, and the one miss makes the status 1.
    upd::run_result r = box.printenv({"bootdelay", "boot", "bootdela", "bootdelayx"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "bootdelay=3\nboot=x\nbootdelayx=9\n");
    EXPECT_EQ(r.err, "## Error: \"bootdela\" not defined\n");

    // -n prints the bare value and accepts exactly one name.
    r = box.printenv({"-n", "bootdelay"});
    EXPECT_EQ(r.out, "3\n");
    r = box.printenv({"-n", "bootdelay", "boot"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "## Error: `-n' option requires exactly one argument\n");

    // A name with '=' would corrupt the list: refused, nothing written.
    const std::string before = upd::read_file(box.env_device());
    r = box.setenv_({"a=b", "c"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(upd::read_file(box.env_device()), before);

    // Deleting: no value words.
    r = box.setenv_({"boot"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(box.printenv({}).out, "bootdelay=3\nbootdelayx=9\n");
}

TEST(BootenvCopies, SettingReplacesEveryCopyOfANameTheCopyHolds)
{
    upd::sandbox box;
    // v appears twice. Setting v removes both entries and appends one at the end, which is why w=0
    // comes first.
    box.write_copies(make_copy(env_strings({"v=1", "w=0", "v=2"}), 1), make_copy(env_strings({}), 0, false));
    EXPECT_EQ(box.setenv_({"v", "3"}).status, 0);
    EXPECT_EQ(box.printenv({}).out, "w=0\nv=3\n");

    box.write_copies(make_copy(env_strings({"v=1", "v=2"}), 1), make_copy(env_strings({}), 0, false));
    // Deleting likewise removes every entry named v.
    EXPECT_EQ(box.setenv_({"v"}).status, 0);
    EXPECT_EQ(box.printenv({"v"}).err, "## Error: \"v\" not defined\n");
}

TEST(BootenvCopies, SerialNumberIsNeverOverwritten)
{
    upd::sandbox box;
    // The first setting of serial# succeeds; a second one is refused with status 1 and the first
    // value stays.
    EXPECT_EQ(box.setenv_({"serial#", "S1"}).status, 0);
    upd::run_result r = box.setenv_({"serial#", "S2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Can't overwrite \"serial#\"\n");
    EXPECT_EQ(box.printenv({"serial#"}).out, "serial#=S1\n");
    // The value words after the name are joined with single spaces.
    EXPECT_EQ(box.setenv_({"greeting", "hello", "big", "world"}).status, 0);
    EXPECT_EQ(box.printenv({"greeting"}).out, "greeting=hello big world\n");
}

TEST(BootenvCopies, UnterminatedCopyStopsTheWalk)
{
    upd::sandbox box;
    std::string strings = "good=1";
    strings += '\0';
    // The rest of the data area is filled with 'z' and has no further NUL, so no empty string ends
    // the list.
    strings += std::string(ENV_DATA_SIZE - strings.size(), 'z');
    box.write_copies(make_copy(strings, 1), make_copy(env_strings({}), 0, false));
    // The walk prints the entries it found before the missing end, then reports the error instead
    // of reading past the data.
    upd::run_result r = box.printenv({});
    EXPECT_EQ(r.out, "good=1\n");
    EXPECT_EQ(r.err, "## Error: environment not terminated\n");
}

TEST(BootenvCopies, NandCopiesSkipNothingAndFailOnABadBlock)
{
    upd::sandbox box;
    const std::string geometry = box.env_device() + ".geometry";
    // The geometry file beside the device makes it a NAND device; an empty bad-block list lets
    // setenv and printenv work normally.
    upd::write_file(geometry, "type nand\nerasesize 65536\nwritesize 2048\noobsize 64\nbad \n");
    ASSERT_EQ(box.setenv_({"on", "nand"}).status, 0);
    EXPECT_EQ(box.printenv({"on"}).out, "on=nand\n");

    // Marking block 0 bad makes the read fail outright rather than move the copies to later
    // blocks.
    upd::write_file(geometry, "type nand\nerasesize 65536\nwritesize 2048\noobsize 64\nbad 0\n");
    upd::run_result r = box.printenv({"on"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Too few good blocks within range\n");
}

TEST(BootenvCopies, MissingDeviceIsReported)
{
    upd::sandbox box;
    unlink(box.env_device().c_str());
    upd::run_result r = box.printenv({});
    EXPECT_EQ(r.status, 1);
    // The message names the device path and the system error text.
    EXPECT_EQ(r.err, "Cannot access MTD device /dev/mtd1: No such file or directory\n");
    // Without options the utility still ends normally.
    EXPECT_EQ(box.update({}).status, 0);
}

// In-process: the overflow rule at its exact boundary.
TEST(BootenvOverflow, ValueThatDoesNotFitDeletesTheVariable)
{
    // The sandbox is shared by the whole process, and hs_setenv and hs_getenv run in the test
    // process itself rather than in a child.
    const upd::sandbox &box = upd::process_sandbox();
    const std::string filler = "f=" + std::string(60000, 'x');
    box.write_copies(make_copy(env_strings({"keep=1", filler}), 1), make_copy(env_strings({}), 0, false));
    // env_deinit drops any environment loaded earlier in the process, so env_init reads the copies
    // just written.
    env_deinit();
    ASSERT_EQ(env_init(), 0);
    // "keep=1" is 6 bytes plus its NUL, and the filler is its length plus a NUL: 7 + 60002 + 1 =
    // 60010 bytes in use.
    const size_t used = 7 + filler.size() + 1;
    const size_t free_space = ENV_STRINGS_SIZE - used;

    // name + value + 3 == free space: fits exactly, the flag byte stays clear of the strings.
    const std::string fits(free_space - 4, 'v');
    // capture returns the call's result together with what it wrote to stderr.
    upd::captured c = upd::capture([&] { return hs_setenv("a", fits.c_str()); });
    ASSERT_EQ(c.result, 0) << c.err;
    env_deinit();
    ASSERT_STREQ(hs_getenv("a"), fits.c_str());

    // One byte more for "a": the old value is gone and the error says so.
    const std::string too_long(free_space - 3, 'w');
    // This snapshot shows that the refused setting leaves the device byte for byte unchanged.
    const std::string flash_before = upd::read_file(box.env_device());
    c = upd::capture([&] { return hs_setenv("a", too_long.c_str()); });
    EXPECT_EQ(c.result, -1);
    EXPECT_EQ(c.err, "Error: environment overflow, \"a\" deleted\n");
    // Besides "a" losing its old value, "keep" stays untouched in the loaded environment.
    EXPECT_EQ(hs_getenv("a"), nullptr);
    EXPECT_STREQ(hs_getenv("keep"), "1");
    EXPECT_EQ(upd::read_file(box.env_device()), flash_before);  // nothing half-written
    env_deinit();
}

} // namespace
