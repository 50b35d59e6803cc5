// Unit tests of the platform's URL coding (get_url_encode / get_url_decode) and of the log detail
// packing (vkfs_log_pack_detail) that the handler modules share.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/lib/url_coding.h"
#include "platform/lib/vkfs_log.h"
#include "web_utils.h"

namespace {

// Fills the buffer with '#' first, so that if the output were not terminated, strlen would run
// into the filler and the length check would fail; returns the text up to the first NUL.
std::string encoded(const std::string &text, int size = 512)
{
    std::string buffer(static_cast<size_t>(size), '#');
    int length = get_url_encode(text.c_str(), buffer.data(), size);
    EXPECT_EQ(length, static_cast<int>(std::strlen(buffer.c_str())));
    return buffer.c_str();
}

// Same check as encoded, for get_url_decode: the returned length must equal the length of the
// terminated output.
std::string decoded(const std::string &text, int size = 512)
{
    std::string buffer(static_cast<size_t>(size), '#');
    int length = get_url_decode(text.c_str(), buffer.data(), size);
    EXPECT_EQ(length, static_cast<int>(std::strlen(buffer.c_str())));
    return buffer.c_str();
}

TEST(UrlCoding, EncodesAllButTheUnreservedCharacters)
{
    EXPECT_EQ(encoded("Az09-_.~"), "Az09-_.~");
    // Reserved and special characters become a percent sign and two uppercase hex digits, e.g. '&'
    // becomes %26.
    EXPECT_EQ(encoded("a b+c&d=e%f\"g'h/i"), "a%20b%2Bc%26d%3De%25f%22g%27h%2Fi");
    // Bytes above 0x7F are escaped one byte at a time, so a two-byte UTF-8 character takes two
    // groups.
    EXPECT_EQ(encoded("\xc3\xa9\xff\x01"), "%C3%A9%FF%01");
    EXPECT_EQ(encoded(""), "");
}

TEST(UrlCoding, DecodeRestoresWhatEncodeProduced)
{
    std::string every_byte;
    // Starts at 1 because a NUL byte would end the C string that get_url_encode reads.
    for (int c = 1; c < 256; ++c)
        every_byte += static_cast<char>(c);
    for (const std::string &text : {std::string("p%+&\"'<>"), std::string("100% + 50%2B"), every_byte,
                                    std::string("%%%"), std::string("user name@host")}) {
        // A size of 1024 leaves room for every_byte's 255 bytes at up to three characters each,
        // 765 in all.
        EXPECT_EQ(decoded(encoded(text, 1024), 1024), text);
        EXPECT_EQ(url_decode(url_encode(text)), text);
    }
}

TEST(UrlCoding, DecodeKeepsWhatIsNotAPercentGroup)
{
    // A '+' stays '+' and is not turned into a space.
    EXPECT_EQ(decoded("a+b"), "a+b");
    EXPECT_EQ(decoded("%41%62%2b%2B"), "Ab++");
    EXPECT_EQ(decoded("100%"), "100%");
    EXPECT_EQ(decoded("%4"), "%4");
    EXPECT_EQ(decoded("%G1%zz"), "%G1%zz");
    EXPECT_EQ(decoded("a%00b"), "a%00b"); // a NUL would cut the text short
}

TEST(UrlCoding, OutputStaysInsideTheBufferAndNeverSplitsAGroup)
{
    // The size counts the terminator: 3 bytes hold "ab" plus the NUL.
    EXPECT_EQ(encoded("abc", 3), "ab");
    EXPECT_EQ(encoded("a&b", 3), "a");     // "%26" does not fit after "a"
    EXPECT_EQ(encoded("a&b", 5), "a%26");
    EXPECT_EQ(encoded("&&&&", 1), "");
    EXPECT_EQ(decoded("%41%42%43", 3), "AB");
    // A size of 33 gives 32 characters and the terminator.
    EXPECT_EQ(decoded(std::string(100, 'x'), 33), std::string(32, 'x'));

    char guard[8];
    std::memset(guard, '#', sizeof(guard));
    // "%26" plus its NUL fill bytes 0 to 3 exactly; the return is 3, and byte 4 must still hold
    // '#'.
    EXPECT_EQ(get_url_encode("&&&&", guard, 4), 3);
    EXPECT_EQ(guard[4], '#');
    EXPECT_EQ(get_url_encode(nullptr, guard, 4), -1);
    EXPECT_EQ(get_url_decode("x", guard, 0), -1);
    EXPECT_EQ(get_url_decode("x", nullptr, 4), -1);
}

TEST(LogDetail, PacksCodeLengthAndBlock)
{
    LogRecord record{};
    // The 0x55 filler makes it visible whether pack zero-fills the bytes after the block.
    std::memset(record.detail, 0x55, sizeof(record.detail));
    const char block[6] = {'N', 'F', 'S', 0, 1, 2};
    ASSERT_EQ(vkfs_log_pack_detail(record.detail, 101, block, sizeof(block)), 0);
    // The code and then the length, each as four bytes with the most significant first: 101 gives
    // 0,0,0,101 and 6 gives 0,0,0,6.
    const unsigned char head[8] = {0, 0, 0, 101, 0, 0, 0, 6};
    EXPECT_EQ(std::memcmp(record.detail, head, 8), 0);
    EXPECT_EQ(std::memcmp(record.detail + 8, block, sizeof(block)), 0);
    for (size_t i = 8 + sizeof(block); i < sizeof(record.detail); ++i)
        ASSERT_EQ(record.detail[i], 0) << i;

    int code = 0;
    char back[16] = {};
    EXPECT_EQ(vkfs_log_unpack_detail(record.detail, &code, back, sizeof(back)), 6);
    EXPECT_EQ(code, 101);
    EXPECT_EQ(std::memcmp(back, block, sizeof(block)), 0);
}

TEST(LogDetail, RefusesWhatDoesNotFitAndLeavesTheRecordAlone)
{
    // The size of 7 and the comparison with untouched show that every refused pack leaves the
    // whole record as it was.
    LogRecord record{};
    record.size = 7;
    char big[VKFS_LOG_DETAIL_MAX_BLOCK + 1] = {};
    EXPECT_EQ(vkfs_log_pack_detail(record.detail, 1, big, sizeof(big)), -1);
    EXPECT_EQ(vkfs_log_pack_detail(record.detail, 1, nullptr, 4), -1);
    EXPECT_EQ(vkfs_log_pack_detail(nullptr, 1, big, 4), -1);
    LogRecord untouched{};
    untouched.size = 7;
    EXPECT_EQ(std::memcmp(&record, &untouched, sizeof(record)), 0);
    EXPECT_EQ(vkfs_log_pack_detail(record.detail, 1, big, VKFS_LOG_DETAIL_MAX_BLOCK), 0);
    EXPECT_EQ(record.size, 7); // the size field is the handler's
    // With a header of 0xFF bytes and null outputs, unpack returns -1.
    std::memset(record.detail, 0xFF, 8);
    EXPECT_EQ(vkfs_log_unpack_detail(record.detail, nullptr, nullptr, 0), -1);
}

} // namespace
