#pragma once
// One code point as the bytes of UTF-8 and of UTF-16, written straight from the encodings'
// definitions: the codec's tests and its table generator walk every code point with these.
#include <cstdint>
#include <string>

namespace tirabel::code_point_bytes {

inline std::string utf8_of(std::uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// A surrogate pair beyond the BMP.
inline std::string utf16_of(std::uint32_t cp, bool big_endian) {
    std::string s;
    const auto unit = [&s, big_endian](std::uint32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        s += big_endian ? hi : lo;
        s += big_endian ? lo : hi;
    };
    if (cp < 0x10000) {
        unit(cp);
    } else {
        const std::uint32_t v = cp - 0x10000;
        unit(0xD800 + (v >> 10));
        unit(0xDC00 + (v & 0x3FF));
    }
    return s;
}

}  // namespace tirabel::code_point_bytes
