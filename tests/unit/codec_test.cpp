#include "text/codec.h"

#include <gtest/gtest.h>

#include <string>

namespace tirabel::text {
namespace {

using namespace std::string_literals;

const std::string kReplacement = "\xEF\xBF\xBD";

struct KnownBytes {
    std::string utf8;
    std::string gbk;
};

TEST(Codec, ConvertsKnownCharactersBothWays) {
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

TEST(Codec, InvalidUtf8BytesBecomeQuestionMarks) {
    const Invalid cases[] = {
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
    for (int i = 0; i < 100000; ++i) utf8 += "特等奖 a𠮷";
    std::string gbk_text = from_utf8(utf8);
    EXPECT_EQ(gbk_text.size(), 100000u * 12);
    EXPECT_EQ(to_utf8(gbk_text), utf8);
}

struct Utf8Case {
    const char* what;
    std::string bytes;
    bool valid;
    bool multibyte;
};

TEST(Codec, RecognisesUtf8) {
    const std::string ascii_run(40, 'x');
    const Utf8Case cases[] = {
        {"empty", "", true, false},
        {"ascii", "hello", true, false},
        {"long ascii", ascii_run, true, false},
        {"chinese", "张三", true, true},
        {"four-byte", "𠮷", true, true},
        {"chinese after a long ascii run", ascii_run + "张", true, true},
        {"gbk bytes", "\xD5\xC5\xC8\xFD", false, false},
        {"bad byte after the ascii run", ascii_run + "\xFF", false, false},
        {"bad byte inside the first word",
         "abc\xFF"
         "defghij",
         false, false},
        {"truncated at the end", ascii_run + "\xE5\xBC", false, false},
        {"overlong", "\xC1\xBF", false, false},
        {"overlong three-byte", "\xE0\x80\xAF", false, false},
        {"surrogate", "\xED\xA0\x80", false, false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, false},
        {"lone continuation", "\x80", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.what;
        EXPECT_EQ(is_multibyte_utf8(c.bytes), c.multibyte) << c.what;
    }
}

TEST(Codec, GbkCharLengthWalksWholeCharacters) {
    const std::string text =
        "a\xD5\xE6"
        "b\xD5";
    EXPECT_EQ(gbk_char_length(text, 0), 1u);
    EXPECT_EQ(gbk_char_length(text, 1), 2u);
    EXPECT_EQ(gbk_char_length(text, 3), 1u);
    EXPECT_EQ(gbk_char_length(text, 4), 1u);  // a lead byte with nothing after it
}

}  // namespace
}  // namespace tirabel::text
