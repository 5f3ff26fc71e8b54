#include "presentation/movie_host.h"

#include "movie/page.h"
#include "presentation/effects_window.h"
#include "store/file_io.h"

namespace tirabel::presentation {

namespace fs = std::filesystem;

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
