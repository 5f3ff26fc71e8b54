#include "presentation/movie_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <cstdlib>
#include <system_error>

#include "movie/page.h"
#include "presentation/effects_window.h"
#include "store/file_io.h"

namespace tirabel::presentation {

namespace fs = std::filesystem;

std::optional<fs::path> movie_folder() {
    // Only an absolute XDG_CACHE_HOME counts; a relative one is to be ignored.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    fs::path base =
        cache && *cache == '/' ? fs::path(cache) : fs::path(QDir::homePath().toStdString()) / ".cache";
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

void MovieHost::play_movie(EffectsWindow& parent, std::uint64_t window_number, const QByteArray& movie,
                           QSize size) {
    const auto folder = movie_folder();
    if (!folder) return;
    const fs::path page = *folder / movie::page_file_name(window_number);
    // Black is the movie's background, and what the window leaves unpainted.
    const std::string page_text = movie::build_movie_page(window_number, size.width(), size.height(), 0);
    store::write_file_atomically(*folder / movie::movie_file_name(window_number),
                                 std::string_view(movie.constData(), static_cast<std::size_t>(movie.size())));
    store::write_file_atomically(page, page_text);
    // A write that failed leaves whatever the folder holds: the player shows that, or nothing.
    parent.play_page(page);
}

}  // namespace tirabel::presentation
