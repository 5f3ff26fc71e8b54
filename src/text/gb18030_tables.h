#pragma once
// The GB18030 tables of the codec, generated once from glibc's iconv by
// tools/make_gb18030_tables.cpp into gb18030_tables.cpp and kept in the tree: every system
// converts with the same tables and gives the same bytes.
#include <cstddef>
#include <cstdint>

namespace tirabel::text::gb18030 {

// Two-byte codes: [lead - 0x81][trail - 0x40] gives the BMP code point, 0 for no character
// (or one of kTwoByteSupplementary).
extern const std::uint16_t kTwoByte[126][191];

// Two-byte codes that stand for supplementary ideographs, ordered by code.
struct TwoByteSupplementary {
    std::uint16_t code;
    std::uint32_t code_point;
};
extern const TwoByteSupplementary kTwoByteSupplementary[];
extern const std::size_t kTwoByteSupplementaryCount;

// Four-byte codes of the BMP: `count` consecutive linear indexes from `index` stand for as many
// consecutive code points from `first`; ordered by index. The linear index of b1 b2 b3 b4 is
// (((b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30). The supplementary
// planes follow one rule instead: index 189000 + (code point - 0x10000).
struct FourByteRange {
    std::uint32_t index;
    std::uint16_t first;
    std::uint16_t count;
};
extern const FourByteRange kFourByteRanges[];
extern const std::size_t kFourByteRangeCount;

inline constexpr std::uint32_t kSupplementaryIndex = 189000;  // linear index of 0x90308130

constexpr std::uint32_t four_byte_index(unsigned b1, unsigned b2, unsigned b3, unsigned b4) {
    return (((b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
}

// The four bytes of linear index `index`, big-endian in one number.
constexpr std::uint32_t four_byte_code(std::uint32_t index) {
    const std::uint32_t b4 = index % 10 + 0x30;
    index /= 10;
    const std::uint32_t b3 = index % 126 + 0x81;
    index /= 126;
    const std::uint32_t b2 = index % 10 + 0x30;
    const std::uint32_t b1 = index / 10 + 0x81;
    return (b1 << 24) | (b2 << 16) | (b3 << 8) | b4;
}

// Code points whose encoding is not the inverse of the tables above (a code point two codes
// decode to, encoded by the one iconv picks), ordered by code point. `code` is the bytes in
// big-endian order, 0 when the code point has none.
struct EncoderException {
    std::uint32_t code_point;
    std::uint32_t code;
};
extern const EncoderException kEncoderExceptions[];
extern const std::size_t kEncoderExceptionCount;

}  // namespace tirabel::text::gb18030
