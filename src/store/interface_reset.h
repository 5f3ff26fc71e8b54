#pragma once
// The files of the interface reset: the configuration file rebuilt from what the screen shows
// (prize settings, titles, options), everything else of it dropped, and the background picture
// set aside. The question, the message and the restart are the window's part.
#include <array>
#include <filesystem>
#include <string>

namespace tirabel::store {

inline constexpr const char* kBackgroundFile = "底图.jpg";
inline constexpr const char* kBackgroundBackupFile = "底图_bak.jpg";

// The texts of the controls as shown, GBK bytes; levels 1 to 8 in order.
struct ResetFields {
    std::array<std::string, 8> quotas;   // 编辑框_奖项人数k
    std::array<std::string, 8> names;    // 编辑框_奖项k
    std::array<std::string, 8> batches;  // 编辑框_一次抽k
    std::string main_title;              // 透明标签_主标题
    std::string subtitle;                // 透明标签_副标题
    std::string frame_delay;             // 编辑框_滚动速度
    bool repeats = false;                // 选择框_是否允许重复抽奖
    std::string picture_width;           // 编辑框_奖品图片宽
    std::string picture_height;          // 编辑框_奖品图片高
    bool hide_buttons = false;           // 选择框_不显示按钮
};

// The rebuilt file's first part: section zbt with the quotas, names, batch sizes and both
// titles, CR LF between lines and none after the last value.
std::string rebuilt_config(const ResetFields& fields);

// On disk, in this order: the configuration file replaced by rebuilt_config() with the frame
// delay, repeat option, picture size and button option as keys, in one step (so either the old
// or the new file is there at every moment); then the old background backup deleted and the
// background picture moved to the backup name (each skipped silently when it fails). When the
// configuration cannot be written nothing is changed at all, and the result is false.
bool reset_run_directory(const std::filesystem::path& run_directory, const ResetFields& fields);

}  // namespace tirabel::store
