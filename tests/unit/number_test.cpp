/*
 * Tests for the text-to-number helpers. text_to_number reads the longest leading number from GBK
 * bytes. truncate_to_int and floor_to_int clamp a double to the int32 range, and text_to_int
 * combines reading and truncating. nearly_equal compares two values with a small tolerance. Each
 * table test loops over its cases and streams the case's label or input, so a failure names the
 * row that broke.
 */
#include "text/number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "text/codec.h"

namespace tirabel::text {
namespace {

// The int32 limits are the values that out-of-range inputs must clamp to.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row: a label printed on failure, the GBK input bytes, and the double that text_to_number
// must return for them.
struct NumberCase {
    const char* what;
    std::string gbk;
    double expected;
};

// Traced example: "  -2.7e1x" skips the two blanks, takes the sign, the digits and the point, then
// the exponent e1, giving -27, and stops at x. An e with no digits after it is not consumed, so
// "3e" reads 3. Only space and tab count as leading blanks, so "\n5" reads 0.
TEST(TextToNumber, ReadsTheLongestLeadingNumber) {
    const NumberCase cases[] = {
        {"empty", "", 0},
        {"plain", "30", 30},
        {"unit after digits", "30ms", 30},
        {"letters", "abc", 0},
        {"blanks around", "  30  ", 30},
        {"tab before", "\t7", 7},
        {"full-width digits", "\xA3\xB3\xA3\xB0", 30},
        {"ideographic space before",
         "\xA1\xA1"
         "12",
         12},
        {"full-width minus and point", "\xA3\xAD\xA3\xB1\xA3\xAE\xA3\xB5", -1.5},
        {"full-width exponent", "\xA3\xB1\xA3\xE5\xA3\xB2", 100},
        {"chinese character stops",
         "5\xD5\xE6"
         "6",
         5},
        {"ideographic full stop is no point", "\xA1\xA3\xA3\xB5", 0},
        {"lead byte at the end", "3\xA3", 3},
        {"fraction", "2.75", 2.75},
        {"no integer part", ".5", 0.5},
        {"point alone", ".", 0},
        {"point after digits", "4.", 4},
        {"plus alone", "+", 0},
        {"minus alone", "-", 0},
        {"plus sign", "+8", 8},
        {"blanks, sign, exponent, tail", "  -2.7e1x", -27},
        {"negative exponent", "25E-1", 2.5},
        {"exponent with plus", "1e+2", 100},
        {"e without digits is not an exponent", "3e", 3},
        {"e and sign without digits", "3e-x", 3},
        {"sign after blank is not a number", "- 3", 0},
        {"second sign", "--3", 0},
        {"newline is not a blank", "\n5", 0},
        {"leading zeros", "007", 7},
        {"many digits", std::string(300, '1'), 1.1111111111111111e299},
        {"tiny", "1e-400", 0},
    };
    for (const auto& c : cases) {
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so the 300-digit row only needs
        // to land near 1.11e299.
        EXPECT_DOUBLE_EQ(text_to_number(c.gbk), c.expected) << c.what;
    }
}

// Overflow keeps the sign and gives infinity rather than a clamped value. A twenty-digit exponent
// must not wrap round, and 0.0000001e400 is still 1e393, which is past the range of a double.
TEST(TextToNumber, HugeNumbersAreInfinite) {
    EXPECT_EQ(text_to_number("1e400"), kInf);
    EXPECT_EQ(text_to_number("-1e400"), -kInf);
    EXPECT_EQ(text_to_number("1e99999999999999999999"), kInf);
    EXPECT_EQ(text_to_number("0.0000001e400"), kInf);
}

// The result one input must give under each of the two rounding rules.
struct IntCase {
    double in;
    std::int32_t truncated;
    std::int32_t floored;
};

// Truncation goes toward zero and floor goes down, so the two differ only on negative fractions:
// -0.5 gives 0 and -1. Anything past the int32 range, infinities included, clamps to the nearer
// limit, and NaN gives 0.
TEST(IntegerConversion, TruncatesFloorsAndSaturates) {
    const IntCase cases[] = {
        {0, 0, 0},
        {2.9, 2, 2},
        {-2.9, -2, -3},
        {-0.5, 0, -1},
        {2147483647.0, kMax, kMax},
        {2147483647.9, kMax, kMax},
        {1e30, kMax, kMax},
        {kInf, kMax, kMax},
        {-2147483648.0, kMin, kMin},
        {-2147483648.5, kMin, kMin},
        {-1e30, kMin, kMin},
        {-kInf, kMin, kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(truncate_to_int(c.in), c.truncated) << c.in;
        EXPECT_EQ(floor_to_int(c.in), c.floored) << c.in;
    }
}

// The results match reading the text with text_to_number and then truncating with clamping: "-7.9"
// gives -7, not -8, and both 1e30 and infinity give kMax.
TEST(IntegerConversion, TextToIntSaturates) {
    EXPECT_EQ(text_to_int("1e30"), kMax);
    EXPECT_EQ(text_to_int("99999999999"), kMax);
    EXPECT_EQ(text_to_int("-1e30"), kMin);
    EXPECT_EQ(text_to_int("1e400"), kMax);
    EXPECT_EQ(text_to_int("-7.9"), -7);
    EXPECT_EQ(text_to_int(gbk("３０")), 30);
}

TEST(NearlyEqual, AllowsOneTenMillionth) {
    EXPECT_TRUE(nearly_equal(3, 3));
    EXPECT_TRUE(nearly_equal(3.00000005, 3));
    EXPECT_TRUE(nearly_equal(3, 3.00000005));
    EXPECT_FALSE(nearly_equal(3.0000002, 3));
    EXPECT_FALSE(nearly_equal(0, 1));
}

}  // namespace
}  // namespace tirabel::text
