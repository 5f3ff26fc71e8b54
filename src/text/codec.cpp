#include "text/codec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "text/gb18030_tables.h"

namespace tirabel::text {

namespace {

namespace tables = gb18030;

using tables::four_byte_code;
using tables::kSupplementaryIndex;

// The character of GB18030 bytes at `p` (a byte at or above 0x80): its length, with its code
// point in `cp`; 0 when the bytes there are no character, as iconv would refuse them (then one
// byte is marked and skipped, and decoding goes on after it).
std::size_t gb18030_character(const unsigned char* p, const unsigned char* end, std::uint32_t& cp) {
    const unsigned lead = p[0];
    if (lead < 0x81 || lead > 0xFE || end - p < 2) return 0;
    const unsigned second = p[1];
    if (second >= 0x30 && second <= 0x39) {
        if (end - p < 4 || p[2] < 0x81 || p[2] > 0xFE || p[3] < 0x30 || p[3] > 0x39) return 0;
        const std::uint32_t index = tables::four_byte_index(p[0], p[1], p[2], p[3]);
        if (index >= kSupplementaryIndex) {
            if (index >= kSupplementaryIndex + 0x100000) return 0;
            cp = 0x10000 + (index - kSupplementaryIndex);
            return 4;
        }
        const auto* ranges = tables::kFourByteRanges;
        const auto* after = ranges + tables::kFourByteRangeCount;
        const auto* r =
            std::upper_bound(ranges, after, index,
                             [](std::uint32_t i, const tables::FourByteRange& x) { return i < x.index; });
        if (r == ranges) return 0;
        --r;
        if (index - r->index >= r->count) return 0;
        cp = r->first + (index - r->index);
        return 4;
    }
    if (second < 0x40 || second == 0x7F || second == 0xFF) return 0;
    cp = tables::kTwoByte[lead - 0x81][second - 0x40];
    if (cp != 0) return 2;
    const std::uint16_t code = static_cast<std::uint16_t>((lead << 8) | second);
    const auto* list = tables::kTwoByteSupplementary;
    const auto* after = list + tables::kTwoByteSupplementaryCount;
    const auto* hit = std::lower_bound(
        list, after, code, [](const tables::TwoByteSupplementary& x, std::uint16_t c) { return x.code < c; });
    if (hit == after || hit->code != code) return 0;
    cp = hit->code_point;
    return 2;
}

// The GB18030 code of every BMP code point (0 for none), built once from the decoding tables:
// the four-byte ranges, the two-byte codes over them, then the exceptions.
class Encoder {
public:
    Encoder() {
        for (std::size_t i = 0; i < tables::kFourByteRangeCount; ++i) {
            const auto& r = tables::kFourByteRanges[i];
            for (std::uint32_t k = 0; k < r.count; ++k) bmp_[r.first + k] = four_byte_code(r.index + k);
        }
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
                if (const std::uint16_t cp = tables::kTwoByte[lead - 0x81][trail - 0x40])
                    bmp_[cp] = (lead << 8) | trail;
        for (std::size_t i = 0; i < tables::kEncoderExceptionCount; ++i) {
            const auto& e = tables::kEncoderExceptions[i];
            if (e.code_point < 0x10000) bmp_[e.code_point] = e.code;
        }
    }

    // The code of `cp` (at or above 0x80), 0 when GB18030 has none.
    std::uint32_t code(std::uint32_t cp) const {
        if (cp < 0x10000) return bmp_[cp];
        const auto* list = tables::kEncoderExceptions;
        const auto* after = list + tables::kEncoderExceptionCount;
        const auto* hit = std::lower_bound(
            list, after, cp,
            [](const tables::EncoderException& x, std::uint32_t c) { return x.code_point < c; });
        if (hit != after && hit->code_point == cp) return hit->code;
        return cp <= 0x10FFFF ? four_byte_code(kSupplementaryIndex + (cp - 0x10000)) : 0;
    }

private:
    std::array<std::uint32_t, 0x10000> bmp_{};
};

const Encoder& encoder() {
    static const Encoder instance;
    return instance;
}

// Appends the code point `cp` (at or above 0x80) as GB18030 bytes, or '?' when it has none.
void put_gb18030(std::string& out, const Encoder& enc, std::uint32_t cp) {
    const std::uint32_t code = enc.code(cp);
    if (code == 0) {
        out.push_back('?');
    } else if (code > 0xFFFF) {
        const char bytes[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                               static_cast<char>(code >> 8), static_cast<char>(code)};
        out.append(bytes, 4);
    } else {
        const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code)};
        out.append(bytes, 2);
    }
}

void put_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x800) {
        const char bytes[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(bytes, 2);
    } else if (cp < 0x10000) {
        const char bytes[3] = {static_cast<char>(0xE0 | (cp >> 12)),
                               static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                               static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(bytes, 3);
    } else {
        const char bytes[4] = {
            static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(bytes, 4);
    }
}

// Copies the ASCII bytes from `p` on, eight at a time where it can (lists are mostly ASCII),
// and returns where the first other byte is.
const unsigned char* copy_ascii(const unsigned char* p, const unsigned char* end, std::string& out) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const unsigned char* start = p;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & kHighBits) break;
        p += 8;
    }
    while (p < end && *p < 0x80) ++p;
    out.append(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p - start));
    return p;
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Code points that a Chinese list saved as UTF-8 is made of: CJK radicals, punctuation, kana
// and ideographs (U+2E80-U+9FFF), compatibility ideographs, vertical and full-width forms,
// general punctuation such as the curly quotes and the ellipsis, and the supplementary
// ideograph planes.
bool is_cjk_code_point(std::uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x2000 && cp <= 0x206F) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// The code points is_blank() takes for no visible character.
bool is_blank_code_point(std::uint32_t cp) {
    switch (cp) {
        case 0x09:  // tab, line feed, vertical tab, form feed, carriage return
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:    // next line
        case 0xA0:    // no-break space
        case 0x1680:  // Ogham space mark
        case 0x180E:  // Mongolian vowel separator
        case 0x200B:  // zero width space, non-joiner, joiner, the two direction marks
        case 0x200C:
        case 0x200D:
        case 0x200E:
        case 0x200F:
        case 0x2028:  // line and paragraph separators
        case 0x2029:
        case 0x202F:  // narrow no-break space
        case 0x205F:  // medium mathematical space
        case 0x2060:  // word joiner
        case 0x3000:  // ideographic (full-width) space
        case 0xFEFF:  // zero width no-break space (a byte-order mark inside the text)
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;  // en quad to hair space
    }
}

// The well-formed UTF-8 character of two to four bytes at `p` (a lead byte at or above 0x80):
// its length, with its code point in `cp`; 0 when the bytes there form none.
std::size_t utf8_character(const unsigned char* p, const unsigned char* end, std::uint32_t& cp) {
    const unsigned char c = *p;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;  // overlong
        if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        if (c == 0xF0) lo = 0x90;  // overlong
        if (c == 0xF4) hi = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < len || p[1] < lo || p[1] > hi) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    return len;
}

Utf8Profile scan_utf8(std::string_view bytes) {
    Utf8Profile result;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    while (p < end) {
        // Pool files are mostly ASCII: skip eight plain bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & kHighBits) break;
            p += 8;
        }
        if (p >= end) break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t len = utf8_character(p, end, cp);
        if (len == 0) {
            result.valid = false;
            result.multibyte = result.cjk = 0;
            return result;
        }
        ++result.multibyte;
        if (is_cjk_code_point(cp)) ++result.cjk;
        p += len;
    }
    return result;
}

}  // namespace

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else
        put_utf8(out, cp);
}

std::string to_utf8(std::string_view gbk) {
    std::string out;
    out.reserve(gbk.size() + gbk.size() / 2 + 16);  // two bytes become three
    const auto* p = reinterpret_cast<const unsigned char*>(gbk.data());
    const unsigned char* end = p + gbk.size();
    while ((p = copy_ascii(p, end, out)) < end) {
        std::uint32_t cp = 0;
        const std::size_t len = gb18030_character(p, end, cp);
        if (len == 0) {
            out.append(kReplacementUtf8);  // one mark per byte that begins no character
            ++p;
        } else {
            put_utf8(out, cp);
            p += len;
        }
    }
    return out;
}

std::string from_utf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 16);  // mostly no longer than the UTF-8
    const Encoder& enc = encoder();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* end = p + utf8.size();
    while ((p = copy_ascii(p, end, out)) < end) {
        // A whole character without a GB18030 code (a few private-use ones) is one '?', and
        // so is each byte that begins no character.
        std::uint32_t cp = 0;
        const std::size_t len = utf8_character(p, end, cp);
        if (len == 0) {
            out.push_back('?');
            ++p;
        } else {
            put_gb18030(out, enc, cp);
            p += len;
        }
    }
    return out;
}

Utf8Profile profile_utf8(std::string_view bytes) { return scan_utf8(bytes); }

bool is_blank(std::string_view gb18030) {
    // Returns at the first visible character, which for a list's entries is nearly always the
    // first or second byte.
    const auto* p = reinterpret_cast<const unsigned char*>(gb18030.data());
    const unsigned char* end = p + gb18030.size();
    while (p < end) {
        std::uint32_t cp = *p;
        std::size_t len = 1;
        if (cp >= 0x80 && (len = gb18030_character(p, end, cp)) == 0) return false;
        if (!is_blank_code_point(cp)) return false;
        p += len;
    }
    return true;
}

std::string from_utf16(std::string_view bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size() + 16);  // two bytes become at most four
    const Encoder& enc = encoder();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    const auto unit = [big_endian](const unsigned char* q) -> std::uint32_t {
        return big_endian ? (q[0] << 8) | q[1] : (q[1] << 8) | q[0];
    };
    // A lone surrogate or an odd last byte is one '?', and the unit after it counts again.
    while (end - p >= 2) {
        std::uint32_t cp = unit(p);
        std::size_t len = 2;
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            const std::uint32_t low = end - p >= 4 ? unit(p + 2) : 0;
            if (cp >= 0xDC00 || low < 0xDC00 || low > 0xDFFF) {
                out.push_back('?');
                p += 2;
                continue;
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            len = 4;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else {
            put_gb18030(out, enc, cp);
        }
        p += len;
    }
    if (p < end) out.push_back('?');
    return out;
}

std::string text_file_to_gbk(std::string bytes) {
    const std::string_view view(bytes);
    if (view.starts_with("\xEF\xBB\xBF")) return from_utf8(view.substr(3));
    if (view.starts_with("\xFF\xFE")) return from_utf16(view.substr(2), false);
    if (view.starts_with("\xFE\xFF")) return from_utf16(view.substr(2), true);
    // Without a byte-order mark the bytes are GBK unless they can only be UTF-8 Chinese. Many
    // GBK names happen to be valid UTF-8 too (叶伟 is D2 B6 CE B0: two two-byte sequences),
    // but such accidents are two-byte Latin, Cyrillic and IPA characters, while a Chinese list
    // saved as UTF-8 is three-byte ideographs and punctuation.
    const Utf8Profile utf8 = profile_utf8(view);
    if (utf8.valid && utf8.multibyte > 0 && utf8.cjk * 10 >= utf8.multibyte * 9) return from_utf8(view);
    return bytes;
}

}  // namespace tirabel::text
