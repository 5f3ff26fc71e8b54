// The movie folder on Linux: under the user's cache folder, private to the user.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cstdlib>
#include <system_error>

#include "presentation/movie_host.h"
#include "text/utf8_path.h"

namespace tirabel::presentation {

namespace fs = std::filesystem;

std::optional<fs::path> movie_folder() {
    // Only an absolute XDG_CACHE_HOME counts; a relative one is to be ignored.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    fs::path base =
        cache && *cache == '/' ? fs::path(cache) : text::utf8_path(QDir::homePath().toStdString()) / ".cache";
    const fs::path folder = base / "tirabel";
    std::error_code ec;
    fs::create_directories(base, ec);
    ::mkdir(folder.c_str(), 0700);
    // Whatever is there now must be a real folder of ours: a link placed there by someone else
    // would have our files written wherever it points.
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return std::nullopt;
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return std::nullopt;
    return folder;
}

}  // namespace tirabel::presentation
