#pragma once
// The two title lines: restored from the configuration file at start, optionally overridden
// by cjini.txt in the current directory.
namespace tirabel::widgets {
struct WindowParts;
}

namespace tirabel::presentation {

inline constexpr const char* kTitleOverrideFile = "cjini.txt";

void restore_titles(const widgets::WindowParts& window);
void apply_title_override(const widgets::WindowParts& window);

// 更换主标题: asks for the new main title (pre-filled with the stored one), stores it, and
// rewrites cjini.txt of the current directory when that file exists (it is never created).
void change_main_title(const widgets::WindowParts& window);
// 更换副标题: the same for the subtitle; cjini.txt is not touched.
void change_subtitle(const widgets::WindowParts& window);

}  // namespace tirabel::presentation
