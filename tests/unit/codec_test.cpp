/*
 * Checks the conversions between UTF-8, UTF-16 and the GBK/GB18030 bytes the program stores. Known
 * pairs must convert both ways. Each undecodable byte must become a single replacement in the
 * direction that fails, and long input must round-trip. The helpers that profile UTF-8, test for
 * blank text and step over whole GBK characters must give the listed answers. The last test folds
 * every table-driven conversion into one FNV-1a digest, so two builds can be compared by a single
 * number.
 */
#include "text/codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "code_point_bytes.h"

namespace tirabel::text {
namespace {

using namespace std::string_literals;

// Expected output of to_utf8 for each byte it cannot decode; cases build their results by
// concatenating it, so two bad bytes give two copies.
const std::string kReplacement = "\xEF\xBF\xBD";

struct KnownBytes {
    std::string utf8;
    std::string gbk;
};

TEST(Codec, ConvertsKnownCharactersBothWays) {
    // Each pair is checked in both directions, so the mapping must be one-to-one for these inputs;
    // the last case uses the s suffix so the embedded NUL stays in the string instead of ending it
    // after "a".
    const KnownBytes cases[] = {
        {"", ""},
        {"abc 123", "abc 123"},
        {"真", "\xD5\xE6"},
        {"假", "\xBC\xD9"},
        {"张三李四", "\xD5\xC5\xC8\xFD\xC0\xEE\xCB\xC4"},
        {"１", "\xA3\xB1"},
        {"\xE3\x80\x80", "\xA1\xA1"},  // ideographic space
        {"𠮷", "\x95\x34\xB2\x35"},    // outside GBK: GB18030 keeps it in four bytes
        {"a\0b"s, "a\0b"s},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(from_utf8(c.utf8), c.gbk) << c.utf8;
        EXPECT_EQ(to_utf8(c.gbk), c.utf8) << c.utf8;
    }
}

struct Invalid {
    const char* what;
    std::string input;
    std::string expected;
};

TEST(Codec, InvalidGbkBytesBecomeOneReplacementEach) {
    // A bad lead byte consumes only itself: in "\xD6 x" the space is not taken as a trail byte,
    // and in "\x81\x30" the 0x81 becomes one replacement while 0x30 still decodes as the digit
    // "0"; the last case shows decoding resumes in step after a bad byte.
    const Invalid cases[] = {
        {"lone 0x80", "\x80", kReplacement},
        {"0xFF between letters",
         "a\xFF"
         "b",
         "a" + kReplacement + "b"},
        {"two bad bytes", "\xFF\xFF", kReplacement + kReplacement},
        {"lead byte at the end", "ab\xD6", "ab" + kReplacement},
        {"lead byte before a space", "\xD6 x", kReplacement + " x"},
        {"truncated four-byte form", "\x81\x30", kReplacement + "0"},
        {"good character after bad", "\xFF\xD5\xE6", kReplacement + "真"},
    };
    for (const auto& c : cases) EXPECT_EQ(to_utf8(c.input), c.expected) << c.what;
}

// A broken byte becomes one '?'; so does a whole character GB18030 has no code for (a few
// private-use ones), not one '?' for each of its bytes.
TEST(Codec, InvalidUtf8BytesBecomeQuestionMarks) {
    // The NUL after the bad sequence must survive, so the expected length is 3; the overlong pair
    // "\xC0\xAF" yields one '?' per byte, and a lone continuation byte costs one '?' before 真
    // still converts.
    const Invalid cases[] = {
        {"private-use character without a GB18030 code", std::string("5\xEE\x9E\x8F\0", 5),
         std::string("5?\0", 3)},
        {"two of them around a letter", "\xEE\x9E\x8Fx\xEE\x9E\x8D", "?x?"},
        {"0xFF between letters",
         "a\xFF"
         "b",
         "a?b"},
        {"truncated two-byte form", "x\xC3", "x?"},
        {"overlong slash", "\xC0\xAF", "??"},
        {"lone continuation", "\x80真", "?\xD5\xE6"},
    };
    for (const auto& c : cases) EXPECT_EQ(from_utf8(c.input), c.expected) << c.what;
}

TEST(Codec, LongTextSurvivesRoundTrip) {
    // Far beyond the first output guess, so the converter must grow its buffer.
    std::string utf8;
    // Each repetition is 6 bytes for the three ideographs, 2 for the space and letter, and 4 for
    // 𠮷, which the first test keeps in four bytes: 12 bytes, so 1,200,000 in all.
    for (int i = 0; i < 100000; ++i) utf8 += "特等奖 a𠮷";
    std::string gbk_text = from_utf8(utf8);
    EXPECT_EQ(gbk_text.size(), 100000u * 12);
    EXPECT_EQ(to_utf8(gbk_text), utf8);
}

// multibyte counts characters longer than one byte, and cjk the subset counted as Chinese; every
// invalid case expects both counts to be zero.
struct Utf8Case {
    const char* what;
    std::string bytes;
    bool valid;
    std::size_t multibyte;
    std::size_t cjk;
};

TEST(Codec, ProfilesUtf8) {
    // Cases that put a bad or multibyte sequence after this 40-byte run require checking and
    // counting to continue past a leading ASCII stretch.
    const std::string ascii_run(40, 'x');
    const Utf8Case cases[] = {
        {"empty", "", true, 0, 0},
        {"ascii", "hello", true, 0, 0},
        {"long ascii", ascii_run, true, 0, 0},
        {"chinese", "张三", true, 2, 2},
        {"four-byte ideograph", "𠮷", true, 1, 1},
        {"chinese after a long ascii run", ascii_run + "张", true, 1, 1},
        {"CJK and general punctuation", "“张”，…", true, 5, 5},
        {"full-width digit", "１", true, 1, 1},
        {"latin, cyrillic and the middle dot are not chinese", "é Ж ·", true, 3, 0},
        {"gbk that passes as utf-8", "\xD2\xB6\xCE\xB0", true, 2, 0},  // 叶伟
        {"gbk bytes", "\xD5\xC5\xC8\xFD", false, 0, 0},
        {"bad byte after the ascii run", ascii_run + "\xFF", false, 0, 0},
        {"bad byte after a good character", "张\xFF", false, 0, 0},
        {"bad byte inside the first word",
         "abc\xFF"
         "defghij",
         false, 0, 0},
        {"truncated at the end", ascii_run + "\xE5\xBC", false, 0, 0},
        {"overlong", "\xC1\xBF", false, 0, 0},
        {"overlong three-byte", "\xE0\x80\xAF", false, 0, 0},
        {"surrogate", "\xED\xA0\x80", false, 0, 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, 0, 0},
        {"lone continuation", "\x80", false, 0, 0},
    };
    for (const auto& c : cases) {
        const Utf8Profile p = profile_utf8(c.bytes);
        EXPECT_EQ(p.valid, c.valid) << c.what;
        EXPECT_EQ(p.multibyte, c.multibyte) << c.what;
        EXPECT_EQ(p.cjk, c.cjk) << c.what;
    }
}

TEST(Codec, Utf16ToGbk) {
    // Input is raw UTF-16 in the given byte order, and output is GBK with '?' for a unit that
    // cannot convert: an unpaired high surrogate costs one '?' and the following "A" still
    // converts, and an odd trailing byte gives one '?'.
    const struct {
        const char* what;
        std::string bytes;
        bool big_endian;
        std::string gbk;
    } cases[] = {
        {"little endian", "\x20\x5F\x09\x4E\r\0\n\0"s, false, "\xD5\xC5\xC8\xFD\r\n"},
        {"big endian", "\x5F\x20\x4E\x09"s, true, "\xD5\xC5\xC8\xFD"},
        {"surrogate pair", "\x42\xD8\xB7\xDF"s, false, "\x95\x34\xB2\x35"},
        {"lone surrogate marks one unit only", "\x00\xD8\x41\x00"s, false, "?A"},
        {"odd last byte", "\x41\x00\x42"s, false, "A?"},
        {"empty", "", false, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(from_utf16(c.bytes, c.big_endian), c.gbk) << c.what;
}

TEST(Codec, BlankTextHasNoVisibleCharacter) {
    // Blank means every character is whitespace or one of the listed zero-width marks; the
    // characters named as neighbours of these, a character beyond the basic plane, and any
    // undecodable byte all make the text not blank.
    const struct {
        const char* what;
        std::string gbk;
        bool blank;
    } cases[] = {
        {"empty", "", true},
        {"tabs and spaces", "\t \t  ", true},
        {"carriage returns and form feeds", "\r\f\v", true},
        {"full-width spaces", from_utf8("\u3000\u3000"), true},
        {"no-break spaces", from_utf8("\u00A0\u202F"), true},
        {"em and hair spaces", from_utf8("\u2003\u200A"), true},
        {"zero-width marks", from_utf8("\u200B\u200F\u2060\uFEFF"), true},
        {"all kinds mixed", from_utf8("\t\u3000 \u00A0\u200B\t"), true},
        {"a letter", "a", false},
        {"a name between tabs", from_utf8("\t张三\t"), false},
        {"a name after full-width spaces", from_utf8("\u3000\u3000张三"), false},
        {"the ideographic comma next to the full-width space", from_utf8("\u3000、"), false},
        {"the hyphen next to the zero-width marks", from_utf8("\u200F\u2010"), false},
        {"a middle dot", from_utf8("\u00B7"), false},
        {"a character beyond the basic plane", from_utf8("\t𪚥"), false},
        {"a byte that begins no character", " \x80 ", false},
        {"a lead byte cut off at the end", "\t\xA1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_blank(c.gbk), c.blank) << c.what;
}

TEST(Codec, GbkCharLengthWalksWholeCharacters) {
    const std::string text =
        "a\xD5\xE6"
        "b\xD5";
    // In "a\xD5\xE6b\xD5", offset 0 is one ASCII byte, offset 1 starts the two-byte 真, offset 3 is
    // "b", and the lone lead byte at offset 4 counts as one byte, so a walk cannot step past the
    // end.
    EXPECT_EQ(gbk_char_length(text, 0), 1u);
    EXPECT_EQ(gbk_char_length(text, 1), 2u);
    EXPECT_EQ(gbk_char_length(text, 3), 1u);
    EXPECT_EQ(gbk_char_length(text, 4), 1u);  // a lead byte with nothing after it
}

// One number for every conversion the tables decide: every two-byte sequence, every sequence of
// the four-byte form, and every code point from UTF-8 and from UTF-16. The figure is the one
// the Linux build gives, where codec_matches_iconv_test proves each of these conversions equal
// to glibc's iconv; the Windows build must give it too, so a list or a results file has the
// same bytes on both.
TEST(Codec, ConvertsEverySequenceAndCodePointAsOnLinux) {
    // Every converted string is folded into one 64-bit hash in loop order, so reordering the loops
    // changes the expected value even when no single conversion changes.
    std::uint64_t digest = 0xCBF29CE484222325ULL;  // FNV-1a
    const auto add = [&digest](const std::string& s) {
        for (unsigned char c : s) digest = (digest ^ c) * 0x100000001B3ULL;
        digest = (digest ^ 0x100) * 0x100000001B3ULL;  // an end mark, so "ab","c" is not "a","bc"
    };
    // All 65,536 byte pairs are tried, including ASCII and invalid lead bytes, so any change in
    // how a pair splits or fails also moves the digest.
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned b = 0; b < 256; ++b) add(to_utf8(std::string{static_cast<char>(a), static_cast<char>(b)}));
    // The four-byte form is lead 0x81–0xFE, digit, lead, digit: 126·10·126·10 = 1,587,600
    // sequences.
    for (unsigned a = 0x81; a <= 0xFE; ++a)
        for (unsigned b = 0x30; b <= 0x39; ++b)
            for (unsigned c = 0x81; c <= 0xFE; ++c)
                for (unsigned d = 0x30; d <= 0x39; ++d)
                    add(to_utf8(
                        std::string{static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)}));
    // Surrogate code points are skipped because neither UTF-8 nor UTF-16 encodes them on their
    // own. That leaves 1,114,112 − 2,048 = 1,112,064 code points, each converted once from UTF-8
    // and once from little-endian UTF-16.
    for (std::uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        add(from_utf8(code_point_bytes::utf8_of(cp)));
        add(from_utf16(code_point_bytes::utf16_of(cp, false), false));
    }
    EXPECT_EQ(digest, 0x5D004BFD26C59015ULL);
}

}  // namespace
}  // namespace tirabel::text
