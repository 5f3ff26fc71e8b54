#pragma once
// Background picture 底图.jpg and the music switch.
#include <QString>

namespace tirabel::widgets {
struct WindowParts;
}

namespace tirabel::presentation {

inline constexpr const char* kBackgroundFile = "底图.jpg";
inline constexpr const char* kMusicFile = "wav/bjyy.mp3";

void restore_background(const widgets::WindowParts& window);

// 更换背景图: a picture chosen by the operator is copied in as 底图.jpg and shown.
void change_background(const widgets::WindowParts& window);
// 取消背景图: 底图.jpg is deleted; the window shows its plain colour.
void remove_background(const widgets::WindowParts& window);
// 更换背景音乐: the folder wav is made (also when the operator then cancels) and a chosen MP3 is
// copied in as wav/bjyy.mp3, to be heard from the next draw on.
void change_music(const widgets::WindowParts& window);
// 启用背景音乐 / 禁用背景音乐: the marks and the stored switch; the next Start follows them.
void enable_music(const widgets::WindowParts& window);
void disable_music(const widgets::WindowParts& window);
void restore_music_choice(const widgets::WindowParts& window);
// Check marks of 启用背景音乐 / 禁用背景音乐: exactly one of them is checked.
void set_music_marks(const widgets::WindowParts& window, bool on);
bool music_enabled(const widgets::WindowParts& window);

}  // namespace tirabel::presentation
