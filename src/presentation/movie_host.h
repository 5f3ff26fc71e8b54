#pragma once
// Puts a celebration movie where the player reads it: the movie and its page are written into
// the user's own movie folder, and the effects window plays the page from there.
#include <QByteArray>
#include <QSize>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace tirabel::presentation {

class EffectsWindow;

// The movie folder, created with every missing level: <XDG_CACHE_HOME or ~/.cache>/tirabel on
// Linux, kept private to the user (mode 0700); %LOCALAPPDATA%\tirabel on Windows. Nothing when
// it cannot be made, or when something other than a folder of the user's own (a link, a file,
// another user's folder) stands there.
std::optional<std::filesystem::path> movie_folder();

class MovieHost {
public:
    // Writes `movie` as "qavn-N.swf" and its page as "qavn-N.qv" into the movie folder, each
    // through a temporary file and a rename, and plays the page in `parent`, filling `size`.
    // N is `window_number`. A folder or file that cannot be written leaves the window empty.
    static void play_movie(EffectsWindow& parent, std::uint64_t window_number, const QByteArray& movie,
                           QSize size);
};

}  // namespace tirabel::presentation
