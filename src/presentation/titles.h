#pragma once
// The two title lines: restored from the configuration file at start, optionally overridden
// by cjini.txt in the current directory.
namespace tirabel::app {
class MainWindow;
}

namespace tirabel::presentation {

inline constexpr const char* kDefaultTitle = "某某公司现场抽奖仪式";
inline constexpr const char* kTitleOverrideFile = "cjini.txt";

void restore_titles(app::MainWindow& window);
void apply_title_override(app::MainWindow& window);

}  // namespace tirabel::presentation
