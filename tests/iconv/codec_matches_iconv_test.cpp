// The codec against glibc's iconv, which its tables were made from: the same bytes for every
// code point and for every byte sequence of up to four bytes that GB18030 could begin, valid or
// not. Linux only (iconv is the yardstick); the digest test in the unit tests carries the
// result to the Windows build. TIRABEL_CODEC_EVERY_SEQUENCE=1 also runs all 82 million
// four-byte sequences that begin like a four-byte code, whatever their last byte (ten seconds).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "code_point_bytes.h"
#include "iconv_reference.h"
#include "text/codec.h"

namespace tirabel::text {
namespace {

using code_point_bytes::utf16_of;
using code_point_bytes::utf8_of;

class CodecMatchesIconv : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ref_.ok()); }

    // Counts (and shows the first few) inputs on which the two disagree.
    template <typename Convert, typename Expected>
    void compare(const std::string& in, Convert convert, Expected expected, const char* what) {
        const std::string ours = convert(in);
        const std::string theirs = expected(in);
        if (ours == theirs) return;
        if (++mismatches_ <= 5) {
            ADD_FAILURE() << what << ": input " << ::testing::PrintToString(in) << " gives "
                          << ::testing::PrintToString(ours) << ", iconv "
                          << ::testing::PrintToString(theirs);
        }
    }
    void decode(const std::string& in) {
        compare(in, to_utf8, [this](const std::string& s) { return ref_.to_utf8(s); }, "to_utf8");
    }

    iconv_reference::Reference ref_;
    std::size_t mismatches_ = 0;
};

TEST_F(CodecMatchesIconv, EveryCodePointThroughUtf8AndUtf16) {
    for (std::uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string utf8 = utf8_of(cp);
        compare(utf8, from_utf8, [this](const std::string& s) { return ref_.from_utf8(s); }, "from_utf8");
        const std::string le = utf16_of(cp, false), be = utf16_of(cp, true);
        compare(le, [](const std::string& s) { return from_utf16(s, false); },
                [this](const std::string& s) { return ref_.from_utf16(s, false); }, "from_utf16 LE");
        compare(be, [](const std::string& s) { return from_utf16(s, true); },
                [this](const std::string& s) { return ref_.from_utf16(s, true); }, "from_utf16 BE");
    }
    EXPECT_EQ(mismatches_, 0u);
}

TEST_F(CodecMatchesIconv, EverySequenceOfOneToFourBytes) {
    // Every one- and two-byte sequence; every three-byte one that begins like a four-byte code;
    // every four-byte one whose last byte could end a code; and for the leads at the edges of
    // the code areas, every four-byte one with any last byte.
    const bool every = [] {
        const char* all = std::getenv("TIRABEL_CODEC_EVERY_SEQUENCE");
        return all && *all == '1';
    }();
    for (unsigned a = 0; a < 256; ++a) {
        decode(std::string(1, static_cast<char>(a)));
        for (unsigned b = 0; b < 256; ++b) decode({static_cast<char>(a), static_cast<char>(b)});
    }
    for (unsigned a = 0x81; a <= 0xFE; ++a) {
        const bool edge = a == 0x81 || a == 0x84 || a == 0x85 || a == 0x8F || a == 0x90 || a == 0xE3 ||
                          a == 0xE4 || a == 0xFE;
        for (unsigned b = 0x30; b <= 0x39; ++b)
            for (unsigned c = 0; c < 256; ++c) {
                decode({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
                for (unsigned d = 0; d < 256; ++d)
                    if ((d >= 0x30 && d <= 0x39) || edge || every)
                        decode({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c),
                                static_cast<char>(d)});
            }
    }
    EXPECT_EQ(mismatches_, 0u);
}

TEST_F(CodecMatchesIconv, MixedTextWithBrokenBytes) {
    // Runs of valid and broken pieces, so that a character after a refused byte, a code cut by
    // the end and the fast ASCII paths are met in every combination.
    const std::string pieces[] = {"a",       "\r\n",     "\xD5\xE6", "\x81\x30\x81\x30", "\x95\x34\xB2\x35",
                                  "\xFE\x51", "\x80",     "\xFF",     "\x81",             "\x81\x30",
                                  "\x81\x30\x81", "\xE4\xB8", "\xED\xA0\x80", "\xEE\x9E\x8F", "\xF0\x9F\x98\x80",
                                  "\xC0\xAF", "\x00\xD8", "\xDC\x00", "abcdefghijkl", "\xE5\xBC\xA0"};
    std::mt19937 random(27);
    for (int n = 0; n < 20000; ++n) {
        std::string in;
        const int count = 1 + static_cast<int>(random() % 12);
        for (int k = 0; k < count; ++k) in += pieces[random() % std::size(pieces)];
        decode(in);
        compare(in, from_utf8, [this](const std::string& s) { return ref_.from_utf8(s); }, "from_utf8");
        compare(in, [](const std::string& s) { return from_utf16(s, false); },
                [this](const std::string& s) { return ref_.from_utf16(s, false); }, "from_utf16 LE");
        compare(in, [](const std::string& s) { return from_utf16(s, true); },
                [this](const std::string& s) { return ref_.from_utf16(s, true); }, "from_utf16 BE");
    }
    EXPECT_EQ(mismatches_, 0u);
}

}  // namespace
}  // namespace tirabel::text
