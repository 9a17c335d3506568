// Command-line arguments that are not UTF-8 keep their bytes through text.

#include "tools/norvane-cli/raw_arguments.h"

#include <gtest/gtest.h>

namespace {

using norvane_cli::decodeArgument;
using norvane_cli::encodeArgument;

struct ArgumentCase {
    const char *name;
    std::string bytes;
    std::u16string text;
};

// GoogleTest finds this function through the namespace of its argument and then prints the case's
// name instead of its raw bytes.
void PrintTo(const ArgumentCase &c, std::ostream *out)
{
    *out << c.name;
}

class RawArguments : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(RawArguments, DecodeAsTextAndEncodeBackToTheSameBytes)
{
    EXPECT_EQ(decodeArgument(GetParam().bytes), GetParam().text);
    EXPECT_EQ(encodeArgument(GetParam().text), GetParam().bytes);
}

// A byte that is not part of valid UTF-8 becomes the code unit 0xDC00 plus the byte, so ff gives
// 0xdcff. The bytes ed b3 bf would decode to that same 0xdcff and encode back as ff, which is why
// they have to be escaped one by one too.
INSTANTIATE_TEST_SUITE_P(
    Bytes, RawArguments,
    ::testing::Values(
        ArgumentCase{"ascii", "preset.tuner", u"preset.tuner"},
        ArgumentCase{"chinese", "\xe9\xa2\x84\xe8\xae\xbe.tuner", u"\u9884\u8bbe.tuner"},
        ArgumentCase{"four_bytes", "\xf0\x9f\x8e\xb5", u"\U0001F3B5"},
        ArgumentCase{"byte_ff", "new\xff.tuner", u"new\xdcff.tuner"},
        ArgumentCase{"lone_continuation", "\x80", u"\xdc80"},
        ArgumentCase{"truncated", "\xe9\xa2", u"\xdce9\xdca2"},
        ArgumentCase{"overlong_slash", "\xc0\xaf", u"\xdcc0\xdcaf"},
        ArgumentCase{"encoded_surrogate", "\xed\xb3\xbf", u"\xdced\xdcb3\xdcbf"},
        ArgumentCase{"beyond_u10ffff", "\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},
        ArgumentCase{"valid_after_invalid", "\xff\xc3\xa9", u"\xdcff\u00e9"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RawArgumentsTest, EveryShortByteStringSurvives)
{
    for (int first = 0; first < 256; ++first) {
        // The value -1 stands for no second byte, so the loops cover 256 strings of one byte and
        // 65536 of two.
        for (int second = -1; second < 256; ++second) {
            std::string bytes(1, static_cast<char>(first));
            if (second >= 0)
                bytes.push_back(static_cast<char>(second));
            ASSERT_EQ(encodeArgument(decodeArgument(bytes)), bytes) << first << ' ' << second;
        }
    }
}

} // namespace
