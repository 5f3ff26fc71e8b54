#include "store/interface_reset.h"

#include <system_error>

#include "store/config_file.h"
#include "store/file_io.h"
#include "text/codec.h"
#include "text/long_path.h"
#include "text/utf8_path.h"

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

bool reset_run_directory(const std::filesystem::path& run_directory, const ResetFields& f) {
    // The whole new file first, in one step: either the old or the new file is there at every
    // moment. Only once it is written is the background set aside; a reset that cannot write
    // the configuration changes nothing at all.
    std::string config = rebuilt_config(f);
    config = with_value(std::move(config), "zbt", "滚动速度", f.frame_delay);
    config = with_value(std::move(config), "zbt", "是否允许重复", ConfigFile::flag_text(f.repeats));
    config = with_value(std::move(config), "zbt", "奖品图片宽", f.picture_width);
    config = with_value(std::move(config), "zbt", "奖品图片高", f.picture_height);
    config = with_value(std::move(config), "zbt", "不显示按钮", ConfigFile::flag_text(f.hide_buttons));
    if (!write_file_atomically(run_directory / kConfigFileName, config)) return false;

    std::error_code ec;
    const std::filesystem::path background = run_directory / text::utf8_path(kBackgroundFile);
    const std::filesystem::path backup = run_directory / text::utf8_path(kBackgroundBackupFile);
    std::filesystem::remove(text::long_path(backup), ec);
    std::filesystem::rename(text::long_path(background), text::long_path(backup),
                            ec);  // no picture: nothing to set aside
    return true;
}

}  // namespace tirabel::store
