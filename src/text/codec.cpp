#include "text/codec.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

namespace tirabel::text {

namespace {

// One open descriptor per direction and thread: conversions happen for every label and field,
// and opening a converter costs far more than using it.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`, appending to `out`. What the converter refuses at a place (or an incomplete
    // sequence at the end) is replaced by `bad` and skipped, so every run ends; `refused` tells
    // how many bytes there one replacement takes: a byte by default, a code unit of UTF-16 (so
    // one bad unit does not shift everything after it), a whole character of UTF-8.
    // `first_guess` is the output size to start with; a pool file is large, so an oversized
    // guess would touch megabytes for nothing.
    void run(
        std::string_view in, std::string& out, std::string_view bad, std::size_t first_guess,
        std::size_t (*refused)(std::string_view) = [](std::string_view) -> std::size_t { return 1; }) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        char* src = const_cast<char*>(in.data());
        std::size_t src_left = in.size();
        std::size_t used = out.size();
        out.resize(used + first_guess);
        while (src_left > 0) {
            char* dst = out.data() + used;
            std::size_t dst_left = out.size() - used;
            std::size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
            used = out.size() - dst_left;
            if (rc != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2 + 16);
                continue;
            }
            // EILSEQ or EINVAL: one replacement per offending unit, then go on.
            if (out.size() - used < bad.size()) out.resize(out.size() * 2 + bad.size());
            std::memcpy(out.data() + used, bad.data(), bad.size());
            used += bad.size();
            const std::size_t skip = std::min(refused(std::string_view(src, src_left)), src_left);
            src += skip;
            src_left -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
    }

private:
    iconv_t cd_;
};

enum Direction { kGbkToUtf8, kUtf8ToGbk, kUtf16LeToGbk, kUtf16BeToGbk, kDirections };

// The converter of one direction for this thread, opened on first use.
Converter& converter(Direction d) {
    static constexpr const char* kNames[kDirections][2] = {
        {"UTF-8", "GB18030"}, {"GB18030", "UTF-8"}, {"GB18030", "UTF-16LE"}, {"GB18030", "UTF-16BE"}};
    thread_local std::unique_ptr<Converter> open[kDirections];
    if (!open[d]) open[d] = std::make_unique<Converter>(kNames[d][0], kNames[d][1]);
    return *open[d];
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// Without a converter (a system without gconv modules) ASCII still passes and everything
// else is marked, rather than failing.
std::string ascii_only(std::string_view in, std::string_view bad) {
    std::string out;
    out.reserve(in.size());
    for (char c : in) {
        if (static_cast<unsigned char>(c) < 0x80) {
            out.push_back(c);
        } else {
            out.append(bad);
        }
    }
    return out;
}

// Code points that a Chinese list saved as UTF-8 is made of: CJK radicals, punctuation, kana
// and ideographs (U+2E80-U+9FFF), compatibility ideographs, vertical and full-width forms,
// general punctuation such as the curly quotes and the ellipsis, and the supplementary
// ideograph planes.
bool is_cjk_code_point(std::uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x2000 && cp <= 0x206F) || (cp >= 0x20000 && cp <= 0x3FFFF);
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

// How much of UTF-8 input one replacement stands for: a whole character that GB18030 has no
// code for (a few private-use ones), or a single byte that begins no character.
std::size_t utf8_refused(std::string_view in) {
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    std::uint32_t cp = 0;
    const std::size_t len = *p >= 0x80 ? utf8_character(p, p + in.size(), cp) : 0;
    return len == 0 ? 1 : len;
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

std::string to_utf8(std::string_view gbk) {
    std::string out;
    if (gbk.empty()) return out;
    Converter& c = converter(kGbkToUtf8);
    if (!c.ok()) return ascii_only(gbk, kReplacementUtf8);
    c.run(gbk, out, kReplacementUtf8, gbk.size() + gbk.size() / 2 + 16);  // two bytes become three
    return out;
}

std::string from_utf8(std::string_view utf8) {
    std::string out;
    if (utf8.empty()) return out;
    Converter& c = converter(kUtf8ToGbk);
    if (!c.ok()) return ascii_only(utf8, "?");
    c.run(utf8, out, "?", utf8.size() + 16, utf8_refused);  // mostly no longer than the UTF-8
    return out;
}

Utf8Profile profile_utf8(std::string_view bytes) { return scan_utf8(bytes); }

std::string from_utf16(std::string_view bytes, bool big_endian) {
    std::string out;
    if (bytes.empty()) return out;
    Converter& c = converter(big_endian ? kUtf16BeToGbk : kUtf16LeToGbk);
    if (!c.ok()) return out;
    // A lone surrogate or an odd last byte is marked like any other broken sequence.
    // Two bytes become at most four.
    c.run(bytes, out, "?", bytes.size() + 16, [](std::string_view) -> std::size_t { return 2; });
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
