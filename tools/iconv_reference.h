#pragma once
// The GB18030 conversions as glibc's iconv does them, with the program's rules for what it
// refuses: the yardstick that the program's own codec (src/text/codec.cpp) is made from and
// checked against. Linux only; the program itself never uses iconv.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace tirabel::iconv_reference {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `in`, appending to `out`. What iconv refuses at a place (or an incomplete
    // sequence at the end) becomes `bad`, and `refused` bytes there are skipped.
    void run(std::string_view in, std::string& out, std::string_view bad,
             std::size_t (*refused)(std::string_view)) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t src_left = in.size();
        std::size_t used = out.size();
        out.resize(used + in.size() * 2 + 16);
        while (src_left > 0) {
            char* dst = out.data() + used;
            std::size_t dst_left = out.size() - used;
            const std::size_t rc = iconv(cd_, &src, &src_left, &dst, &dst_left);
            used = out.size() - dst_left;
            if (rc != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2 + 16);
                continue;
            }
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

// A well-formed UTF-8 character of two to four bytes at the start of `in`: its length, else 0.
inline std::size_t utf8_length(std::string_view in) {
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    if (n == 0) return 0;
    const unsigned char c = p[0];
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (n < len || p[1] < lo || p[1] > hi) return 0;
    for (std::size_t k = 2; k < len; ++k)
        if ((p[k] & 0xC0) != 0x80) return 0;
    return len;
}

// The program's conversions, done by iconv: the GB18030 bytes as UTF-8 (a refused byte becomes
// U+FFFD), UTF-8 as GB18030 (a refused character or byte becomes '?'), UTF-16 as GB18030 (a
// refused unit becomes '?'). One set of descriptors per thread.
class Reference {
public:
    Reference()
        : to_utf8_("UTF-8", "GB18030"),
          from_utf8_("GB18030", "UTF-8"),
          from_utf16le_("GB18030", "UTF-16LE"),
          from_utf16be_("GB18030", "UTF-16BE") {}

    bool ok() const { return to_utf8_.ok() && from_utf8_.ok() && from_utf16le_.ok() && from_utf16be_.ok(); }

    std::string to_utf8(std::string_view gbk) {
        std::string out;
        to_utf8_.run(gbk, out, "\xEF\xBF\xBD", [](std::string_view) -> std::size_t { return 1; });
        return out;
    }
    std::string from_utf8(std::string_view utf8) {
        std::string out;
        from_utf8_.run(utf8, out, "?", [](std::string_view in) -> std::size_t {
            const std::size_t len = utf8_length(in);
            return len == 0 ? 1 : len;
        });
        return out;
    }
    std::string from_utf16(std::string_view bytes, bool big_endian) {
        std::string out;
        (big_endian ? from_utf16be_ : from_utf16le_)
            .run(bytes, out, "?", [](std::string_view) -> std::size_t { return 2; });
        return out;
    }

private:
    Converter to_utf8_, from_utf8_, from_utf16le_, from_utf16be_;
};

}  // namespace tirabel::iconv_reference
