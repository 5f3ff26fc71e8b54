#pragma once
// Background picture 底图.jpg and the music switch.
#include <QString>

namespace tirabel::app {
class MainWindow;
}

namespace tirabel::presentation {

inline constexpr const char* kBackgroundFile = "底图.jpg";
inline constexpr const char* kMusicFile = "wav/bjyy.mp3";

void restore_background(app::MainWindow& window);
void restore_music_choice(app::MainWindow& window);
// Check marks of 启用背景音乐 / 禁用背景音乐: exactly one of them is checked.
void set_music_marks(app::MainWindow& window, bool on);
bool music_enabled(const app::MainWindow& window);

}  // namespace tirabel::presentation
