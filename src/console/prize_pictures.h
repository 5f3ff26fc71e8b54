#pragma once
// Prize pictures 奖品图片/1.jpg .. 8.jpg beside the program, by level position.
#include <filesystem>

namespace tirabel::widgets {
struct WindowParts;
}

namespace tirabel::console {

inline constexpr const char* kPictureFolder = "奖品图片";

std::filesystem::path prize_picture_path(const widgets::WindowParts& window, int level);

// Puts the bytes of level k's picture file into 图片框_奖品 (empty when missing).
void load_prize_picture(const widgets::WindowParts& window, int level);

// Picture button of level k: copy a chosen JPEG in as the level's picture.
void choose_prize_picture(const widgets::WindowParts& window, int level);
// Clear button of level k.
void clear_prize_picture(const widgets::WindowParts& window, int level);
// Every 200 ms: "《有"/"《无" marks, and the open settings panel kept on top.
void refresh_picture_marks(const widgets::WindowParts& window);

}  // namespace tirabel::console
