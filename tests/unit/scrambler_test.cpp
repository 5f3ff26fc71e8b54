/*
 * Checks the text scrambler in both directions. scramble takes the plain bytes and a source of r
 * values, while unscramble needs only the scrambled text. Fixed cases pin exact forms for scripted
 * r values. Malformed input must still read back as some text. A seeded random round trip over
 * bytes 1 to 255 checks the length and the alphabet of the output.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "store/text_scrambler.h"
#include "text/codec.h"

namespace tirabel::store {
namespace {

using namespace std::string_literals;

// Hands out the given r values in turn.
std::function<int()> scripted(std::vector<int> rs) {
    // The index wraps with modulo, so a short script repeats: {5} gives r = 5 for every byte, and
    // {1, 2, 3} cycles. Every call site passes at least one value, so the modulo never divides by
    // zero.
    return [rs = std::move(rs), i = std::size_t{0}]() mutable { return rs[i++ % rs.size()]; };
}

struct ScrambleCase {
    std::string plain;
    std::vector<int> rs;
    std::string scrambled;
};

// The same plain text under different r scripts gives different forms, yet each form reads back
// without knowing r.
TEST(TextScrambler, KnownFormsBothWays) {
    const ScrambleCase cases[] = {
        {"abc", {0}, "9IaIbI"}, {"abc", {5}, "cNfNeN"}, {"abc", {1, 2, 3}, "8J8K8L"},
        {"\xFF", {5}, "Cb"},    {"", {0}, ""},
    };
    for (const auto& c : cases) {
        // Each case is checked both ways, so a form that scrambles right but reads back wrong
        // still fails.
        EXPECT_EQ(TextScrambler::scramble(c.plain, scripted(c.rs)), c.scrambled) << c.plain;
        EXPECT_EQ(TextScrambler::unscramble(c.scrambled), c.plain) << c.scrambled;
    }
}

struct UnscrambleCase {
    const char* what;
    std::string scrambled;
    std::string plain;
};

TEST(TextScrambler, UnscrambleNeverFails) {
    const UnscrambleCase cases[] = {
        {"zero byte is the end", "AA", ""},
        {"zero byte ends the text early", "9IAA9I", "a"},
        {"odd last character stands alone", "D", "\x03"},
        {"odd tail after a pair", "9ID", "a\x03"},
        {"case counts: a is 36", "a", "$"},
        {"case counts: Aa is 4*62 xor 4", "Aa", "\xFC"},
        {"unknown first character is -2", "!A", "\xFE"},
        {"unknown second character gives r = -2", "A!", "\xFE"},
        {"both unknown cancel out to a zero byte", "!!", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TextScrambler::unscramble(c.scrambled), c.plain) << c.what;
}

TEST(TextScrambler, RoundTripsEveryByteWithRandomR) {
    std::mt19937 engine(42);
    std::uniform_int_distribution<int> r(0, 5);
    std::string plain;
    // Byte 0 is left out because it ends the text on the way back.
    for (int b = 1; b < 256; ++b) plain.push_back(static_cast<char>(b));
    for (int round = 0; round < 20; ++round) {
        std::string scrambled = TextScrambler::scramble(plain, [&] { return r(engine); });
        // Two characters per byte: the 255 plain bytes give 510.
        ASSERT_EQ(scrambled.size(), plain.size() * 2);
        EXPECT_EQ(scrambled.find_first_not_of(DEFAULT_ALPHABET), std::string::npos);
        EXPECT_EQ(TextScrambler::unscramble(scrambled), plain);
    }
}

// GBK uses two bytes per Chinese character, so the two-character name is four bytes and eight
// scrambled characters.
TEST(TextScrambler, ChineseTextTakesFourCharactersPerCharacter) {
    const std::string name = text::gbk("张三");
    std::string one = TextScrambler::scramble(name, scripted({0}));
    std::string other = TextScrambler::scramble(name, scripted({4, 1, 5, 2}));
    EXPECT_EQ(one.size(), 8u);
    EXPECT_NE(one, other);
    EXPECT_EQ(TextScrambler::unscramble(one), name);
    EXPECT_EQ(TextScrambler::unscramble(other), name);
}

TEST(TextScrambler, TextWithZeroByteStopsThere) {
    // The s literal keeps the zero byte inside the string; a plain char literal would end at it.
    std::string scrambled = TextScrambler::scramble("a\0b"s, scripted({3}));
    EXPECT_EQ(TextScrambler::unscramble(scrambled), "a");
}

}  // namespace
}  // namespace tirabel::store
