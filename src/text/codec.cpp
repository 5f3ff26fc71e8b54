#include "text/codec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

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

    // Converts `in`, appending to `out`. A byte the converter refuses (or an incomplete
    // sequence at the end) is replaced by `bad` and skipped, so every run ends. `first_guess`
    // is the output size to start with; a pool file is large, so an oversized guess would
    // touch megabytes for nothing.
    void run(std::string_view in, std::string& out, std::string_view bad, std::size_t first_guess) {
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
            // EILSEQ or EINVAL: one replacement per offending byte, then go on.
            if (out.size() - used < bad.size()) out.resize(out.size() * 2 + bad.size());
            std::memcpy(out.data() + used, bad.data(), bad.size());
            used += bad.size();
            ++src;
            --src_left;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
    }

private:
    iconv_t cd_;
};

Converter& gbk_to_utf8() {
    thread_local Converter c("UTF-8", "GB18030");
    return c;
}

Converter& utf8_to_gbk() {
    thread_local Converter c("GB18030", "UTF-8");
    return c;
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

struct Utf8Scan {
    bool valid = true;
    bool multibyte = false;
};

Utf8Scan scan_utf8(std::string_view bytes) {
    Utf8Scan result;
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
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;  // overlong
            if (c == 0xED) hi = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;  // overlong
            if (c == 0xF4) hi = 0x8F;  // beyond U+10FFFF
        } else {
            result.valid = false;
            return result;
        }
        if (static_cast<std::size_t>(end - p) < len || p[1] < lo || p[1] > hi) {
            result.valid = false;
            return result;
        }
        for (std::size_t k = 2; k < len; ++k) {
            if ((p[k] & 0xC0) != 0x80) {
                result.valid = false;
                return result;
            }
        }
        result.multibyte = true;
        p += len;
    }
    return result;
}

}  // namespace

std::string to_utf8(std::string_view gbk) {
    std::string out;
    if (gbk.empty()) return out;
    Converter& c = gbk_to_utf8();
    if (!c.ok()) return ascii_only(gbk, kReplacementUtf8);
    c.run(gbk, out, kReplacementUtf8, gbk.size() + gbk.size() / 2 + 16);  // two bytes become three
    return out;
}

std::string from_utf8(std::string_view utf8) {
    std::string out;
    if (utf8.empty()) return out;
    Converter& c = utf8_to_gbk();
    if (!c.ok()) return ascii_only(utf8, "?");
    c.run(utf8, out, "?", utf8.size() + 16);  // mostly no longer than the UTF-8
    return out;
}

bool is_valid_utf8(std::string_view bytes) { return scan_utf8(bytes).valid; }

bool is_multibyte_utf8(std::string_view bytes) {
    Utf8Scan s = scan_utf8(bytes);
    return s.valid && s.multibyte;
}

}  // namespace tirabel::text
