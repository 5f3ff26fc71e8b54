// Writes src/text/gb18030_tables.cpp: the GB18030 tables of the program's own codec, read off
// glibc's iconv once, so that the program converts the same bytes on every system (Windows has
// no iconv, and its code page 54936 is missing under Wine). Usage:
//   tirabel_make_gb18030_tables OUTPUT.cpp
// It fails, writing nothing, when iconv does something the codec's shape cannot hold: a
// supplementary character off the algorithmic four-byte rule, or a character of several code
// points.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "code_point_bytes.h"
#include "iconv_reference.h"
#include "text/gb18030_tables.h"

using tirabel::iconv_reference::Reference;
using tirabel::code_point_bytes::utf8_of;

namespace {

// The code points of well-formed UTF-8 (as iconv writes it).
std::vector<std::uint32_t> code_points(const std::string& s) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

using tirabel::text::gb18030::four_byte_code;
using tirabel::text::gb18030::four_byte_index;
constexpr std::uint32_t kSupplementaryBase = tirabel::text::gb18030::kSupplementaryIndex;

int fail(const char* what, std::uint32_t value) {
    std::fprintf(stderr, "make_gb18030_tables: %s: 0x%X\n", what, value);
    return 1;
}

struct Range {
    std::uint32_t index;
    std::uint32_t first;
    std::uint32_t count;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    Reference ref;
    if (!ref.ok()) return fail("iconv has no GB18030", 0);

    // Two bytes: lead 0x81..0xFE, trail 0x40..0xFE.
    static std::uint16_t two[126][191] = {};
    std::map<std::uint32_t, std::uint32_t> two_supplementary;  // code -> code point
    std::size_t two_count = 0;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const std::string in{static_cast<char>(lead), static_cast<char>(trail)};
            const auto cps = code_points(ref.to_utf8(in));
            if (cps.size() != 1) continue;
            if (cps[0] == 0) return fail("two-byte code for U+0000", (lead << 8) | trail);
            ++two_count;
            // A few two-byte codes stand for supplementary ideographs: listed apart, so that the
            // table stays at 16 bits.
            if (cps[0] > 0xFFFF) {
                two_supplementary[(lead << 8) | trail] = cps[0];
                continue;
            }
            two[lead - 0x81][trail - 0x40] = static_cast<std::uint16_t>(cps[0]);
        }
    }

    // Four bytes: ranges of consecutive indexes and code points in the BMP part; the
    // supplementary part must follow the algorithmic rule.
    std::vector<Range> ranges;
    for (unsigned b1 = 0x81; b1 <= 0xFE; ++b1)
        for (unsigned b2 = 0x30; b2 <= 0x39; ++b2)
            for (unsigned b3 = 0x81; b3 <= 0xFE; ++b3)
                for (unsigned b4 = 0x30; b4 <= 0x39; ++b4) {
                    const std::string in{static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
                                         static_cast<char>(b4)};
                    const auto cps = code_points(ref.to_utf8(in));
                    const std::uint32_t index = four_byte_index(b1, b2, b3, b4);
                    const bool supplementary_place =
                        index >= kSupplementaryBase && index < kSupplementaryBase + 0x100000;
                    if (supplementary_place) {
                        if (cps.size() != 1 || cps[0] != 0x10000 + index - kSupplementaryBase)
                            return fail("supplementary four-byte code off the rule", index);
                        continue;
                    }
                    if (cps.size() != 1) continue;
                    if (cps[0] > 0xFFFF) return fail("BMP four-byte code gives a supplementary character", index);
                    if (!ranges.empty() && ranges.back().index + ranges.back().count == index &&
                        ranges.back().first + ranges.back().count == cps[0]) {
                        ++ranges.back().count;
                    } else {
                        ranges.push_back({index, cps[0], 1});
                    }
                }

    // The encoder as the codec builds it (four-byte ranges, then the two-byte table over them),
    // against iconv for every code point: what differs is listed.
    static std::uint32_t built[0x10000] = {};
    for (std::uint32_t cp = 0; cp < 0x80; ++cp) built[cp] = cp;
    for (const Range& r : ranges)
        for (std::uint32_t k = 0; k < r.count; ++k) built[r.first + k] = four_byte_code(r.index + k);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
            if (const std::uint16_t cp = two[lead - 0x81][trail - 0x40]) built[cp] = (lead << 8) | trail;
    std::map<std::uint32_t, std::uint32_t> exceptions;
    for (std::uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string out = ref.from_utf8(utf8_of(cp));
        std::uint32_t code = 0;
        if (out == "?" && cp != '?') {
            code = 0;
        } else if (out.size() == 1 || out.size() == 2 || out.size() == 4) {
            for (unsigned char c : out) code = (code << 8) | c;
        } else {
            return fail("encoder gives an odd length for", cp);
        }
        const std::uint32_t expected =
            cp >= 0x10000 ? four_byte_code(kSupplementaryBase + cp - 0x10000) : built[cp];
        if (expected != code) exceptions[cp] = code;
    }

    std::ofstream f(argv[1], std::ios::binary);
    f << "// Generated by tools/make_gb18030_tables.cpp from glibc's iconv (GB18030); do not edit.\n"
         "// "
      << two_count << " two-byte characters, " << ranges.size() << " four-byte ranges in the BMP, "
      << exceptions.size()
      << " code points the encoder treats apart.\n"
         "#include \"text/gb18030_tables.h\"\n\n"
         "namespace tirabel::text::gb18030 {\n\n"
         "const std::uint16_t kTwoByte[126][191] = {\n";
    char buf[32];
    for (unsigned lead = 0; lead < 126; ++lead) {
        std::snprintf(buf, sizeof buf, "    {  // 0x%02X\n", lead + 0x81);
        f << buf;
        for (unsigned t = 0; t < 191; ++t) {
            if (t % 12 == 0) f << "        ";
            std::snprintf(buf, sizeof buf, "0x%04X,", two[lead][t]);
            f << buf << ((t % 12 == 11 || t == 190) ? "\n" : " ");
        }
        f << "    },\n";
    }
    f << "};\n\nconst FourByteRange kFourByteRanges[" << ranges.size() << "] = {\n";
    for (const Range& r : ranges) {
        std::snprintf(buf, sizeof buf, "    {%u, 0x%04X, %u},\n", r.index, r.first, r.count);
        f << buf;
    }
    f << "};\nconst std::size_t kFourByteRangeCount = " << ranges.size() << ";\n\n";
    f << "const TwoByteSupplementary kTwoByteSupplementary[" << std::max<std::size_t>(two_supplementary.size(), 1)
      << "] = {\n";
    for (const auto& [code, cp] : two_supplementary) {
        std::snprintf(buf, sizeof buf, "    {0x%04X, 0x%05X},\n", code, cp);
        f << buf;
    }
    if (two_supplementary.empty()) f << "    {0, 0},\n";
    f << "};\nconst std::size_t kTwoByteSupplementaryCount = " << two_supplementary.size() << ";\n\n";
    f << "const EncoderException kEncoderExceptions[" << std::max<std::size_t>(exceptions.size(), 1)
      << "] = {\n";
    for (const auto& [cp, code] : exceptions) {
        std::snprintf(buf, sizeof buf, "    {0x%05X, 0x%X},\n", cp, code);
        f << buf;
    }
    if (exceptions.empty()) f << "    {0, 0},\n";
    f << "};\nconst std::size_t kEncoderExceptionCount = " << exceptions.size() << ";\n\n"
      << "}  // namespace tirabel::text::gb18030\n";
    if (!f) return fail("cannot write the output", 0);
    std::printf("%zu two-byte characters, %zu four-byte ranges, %zu encoder exceptions\n", two_count,
                ranges.size(), exceptions.size());
    return 0;
}
