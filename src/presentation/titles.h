#pragma once
// The two title lines: restored from the configuration file at start, optionally overridden
// by cjini.txt in the current directory.
namespace tirabel::app {
class MainWindow;
}

namespace tirabel::presentation {

inline constexpr const char* kTitleOverrideFile = "cjini.txt";

void restore_titles(app::MainWindow& window);
void apply_title_override(app::MainWindow& window);

// 更换主标题: asks for the new main title (pre-filled with the stored one), stores it, and
// rewrites cjini.txt of the current directory when that file exists (it is never created).
void change_main_title(app::MainWindow& window);
// 更换副标题: the same for the subtitle; cjini.txt is not touched.
void change_subtitle(app::MainWindow& window);

}  // namespace tirabel::presentation
