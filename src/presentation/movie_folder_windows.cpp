// The movie folder on Windows: %LOCALAPPDATA%\tirabel, the user's own folder for data that
// stays on this machine (its permissions let only the user in).
#include <windows.h>

#include <cstdlib>
#include <system_error>

#include "presentation/movie_host.h"
#include "text/long_path.h"

namespace tirabel::presentation {

namespace fs = std::filesystem;

std::optional<fs::path> movie_folder() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (!local || !*local) return std::nullopt;
    const fs::path base(local);
    if (!base.is_absolute()) return std::nullopt;
    const fs::path folder = base / L"tirabel";
    std::error_code ec;
    fs::create_directories(text::long_path(folder), ec);
    // Whatever is there now must be a real folder: a junction or link placed there by someone
    // else would have our files written wherever it points.
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return std::nullopt;
    return folder;
}

}  // namespace tirabel::presentation
