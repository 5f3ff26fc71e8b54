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

// 更换背景图: a picture chosen by the operator is copied in as 底图.jpg and shown.
void change_background(app::MainWindow& window);
// 取消背景图: 底图.jpg is deleted; the window shows its plain colour.
void remove_background(app::MainWindow& window);
// 更换背景音乐: the folder wav is made (also when the operator then cancels) and a chosen MP3 is
// copied in as wav/bjyy.mp3, to be heard from the next draw on.
void change_music(app::MainWindow& window);
// 启用背景音乐 / 禁用背景音乐: the marks and the stored switch; the next Start follows them.
void enable_music(app::MainWindow& window);
void disable_music(app::MainWindow& window);
void restore_music_choice(app::MainWindow& window);
// Check marks of 启用背景音乐 / 禁用背景音乐: exactly one of them is checked.
void set_music_marks(app::MainWindow& window, bool on);
bool music_enabled(const app::MainWindow& window);

}  // namespace tirabel::presentation
