#pragma once
// File names are UTF-8 text in the program. std::filesystem turns a char string into a path
// through the C library's character set, which is UTF-8 on Linux but a legacy code page on
// Windows (a Chinese name there becomes another name, and giving it back as a string throws).
// Names pass between text and paths through these two, as UTF-8 on every system.
#include <filesystem>
#include <string>
#include <string_view>

namespace tirabel::text {

inline std::filesystem::path utf8_path(std::string_view utf8) {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string utf8_string(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

}  // namespace tirabel::text
