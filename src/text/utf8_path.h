#pragma once
// File names are UTF-8 text in the program. std::filesystem turns a char string into a path
// through the C library's character set, which is UTF-8 on Linux but a legacy code page on
// Windows (a Chinese name there becomes another name, and giving it back as a string throws).
// Names pass between text and paths through these two, as UTF-8 on every system.
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>

#include "text/codec.h"

namespace tirabel::text {

inline std::filesystem::path utf8_path(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

// A Windows name is UTF-16 that nothing checks: some tools make names with half a surrogate
// pair, and the library's conversion throws on them. Such a half becomes U+FFFD here, so a
// stray file in the run folder can only fail to match a name of ours.
namespace detail {

// A template, so that the branch of the other system is never compiled.
template <typename Native>
std::string utf8_of(const Native& name) {
    if constexpr (std::is_same_v<typename Native::value_type, wchar_t>) {
        std::string out;
        out.reserve(name.size());
        for (std::size_t i = 0; i < name.size(); ++i) {
            char32_t c = static_cast<char16_t>(name[i]);
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
                name[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(name[i + 1]) - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            }
            append_utf8(out, c);
        }
        return out;
    } else {
        return name;  // bytes as the system has them: UTF-8 on a Linux desktop
    }
}

}  // namespace detail

inline std::string utf8_string(const std::filesystem::path& path) { return detail::utf8_of(path.native()); }

}  // namespace tirabel::text
