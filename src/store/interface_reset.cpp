#include "store/interface_reset.h"

#include <system_error>

#include "store/config_file.h"
#include "store/file_io.h"
#include "text/codec.h"

namespace tirabel::store {

namespace {

constexpr const char* kLevelWords[8] = {"特等奖", "一等奖", "二等奖", "三等奖",
                                        "四等奖", "五等奖", "六等奖", "七等奖"};

}  // namespace

std::string rebuilt_config(const ResetFields& f) {
    std::string out = "[zbt]";
    auto piece = [&out](const std::string& key_utf8, const std::string& value) {
        out += "\r\n";
        out += text::gbk(key_utf8);
        out += '=';
        out += value;
    };
    for (int k = 0; k < 8; ++k) piece(std::string(kLevelWords[k]) + "人数", f.quotas[k]);
    for (int k = 0; k < 8; ++k) piece(kLevelWords[k], f.names[k]);
    for (int k = 0; k < 8; ++k) piece(std::string(kLevelWords[k]) + "一次抽取人数", f.batches[k]);
    piece("zbt", f.main_title);
    piece("fbt", f.subtitle);
    return out;
}

void reset_run_directory(const std::filesystem::path& run_directory, const ResetFields& f) {
    std::error_code ec;
    const std::filesystem::path background = run_directory / kBackgroundFile;
    const std::filesystem::path backup = run_directory / kBackgroundBackupFile;
    std::filesystem::remove(backup, ec);
    std::filesystem::rename(background, backup, ec);  // no picture: nothing to set aside

    // Deleting the old file first and writing the new one after would leave no prize settings
    // at all if anything went wrong in between.
    const ConfigFile config(run_directory / kConfigFileName);
    if (!write_file_atomically(config.path(), rebuilt_config(f))) return;
    config.write("zbt", "滚动速度", f.frame_delay);
    config.write("zbt", "是否允许重复", ConfigFile::flag_text(f.repeats));
    config.write("zbt", "奖品图片宽", f.picture_width);
    config.write("zbt", "奖品图片高", f.picture_height);
    config.write("zbt", "不显示按钮", ConfigFile::flag_text(f.hide_buttons));
}

}  // namespace tirabel::store
