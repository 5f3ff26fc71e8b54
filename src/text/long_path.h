#pragma once
// A name as the Windows file calls take it when it is long. Those calls refuse a name of
// MAX_PATH (260) characters or more, unless it is given in the "\\?\" form, which they pass to
// the file system untouched: it must then be absolute, with backslashes only and no "." or ".."
// left in it. A run folder copied deep into a network share or a user's nested folders reaches
// that length with the results file's name added. POSIX systems have no such limit: the name
// is given as it is there.
#include <filesystem>
#include <string_view>
#include <type_traits>

namespace tirabel::text {

// Names shorter than this go as they are (CreateDirectoryW already fails at MAX_PATH - 12).
inline constexpr std::size_t kLongPathFrom = 248;

namespace detail {

// A template, so that the branch of the other system is never compiled.
template <typename Native>
std::filesystem::path long_form(const std::filesystem::path& path, const Native& native) {
    if constexpr (!std::is_same_v<typename Native::value_type, wchar_t>) {
        return path;
    } else {
        if (native.size() < kLongPathFrom) return path;
        std::error_code ec;
        Native name = std::filesystem::absolute(path, ec).lexically_normal().native();
        if (ec) return path;
        for (wchar_t& c : name)
            if (c == L'/') c = L'\\';
        if (name.starts_with(L"\\\\?\\") || name.starts_with(L"\\\\.\\")) return name;
        if (name.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + name.substr(2);  // \\server\share\...
        return L"\\\\?\\" + name;
    }
}

}  // namespace detail

inline std::filesystem::path long_path(const std::filesystem::path& path) {
    return detail::long_form(path, path.native());
}

}  // namespace tirabel::text
