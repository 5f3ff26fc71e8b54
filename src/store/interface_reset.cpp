#include "store/interface_reset.h"

#include <system_error>

#include "store/config_file.h"
#include "store/file_io.h"
#include "text/codec.h"
#include "text/long_path.h"
#include "text/utf8_path.h"

namespace tirabel::store {

std::string rebuilt_config(const ResetFields& f) {
    std::string out = "[";
    out += kPrizeSection;
    out += ']';
    auto piece = [&out](const ConfigKey& key, const std::string& value) {
        out += "\r\n";
        out += text::gbk(key.name);
        out += '=';
        out += value;
    };
    for (int k = 1; k <= 8; ++k) piece(level_keys(k).quota, f.quotas[k - 1]);
    for (int k = 1; k <= 8; ++k) piece(level_keys(k).name, f.names[k - 1]);
    for (int k = 1; k <= 8; ++k) piece(level_keys(k).batch, f.batches[k - 1]);
    piece(kMainTitle, f.main_title);
    piece(kSubtitle, f.subtitle);
    return out;
}

bool reset_run_directory(const std::filesystem::path& run_directory, const ResetFields& f) {
    // The whole new file first, in one step: either the old or the new file is there at every
    // moment. Only once it is written is the background set aside; a reset that cannot write
    // the configuration changes nothing at all.
    std::string config = rebuilt_config(f);
    config = with_value(std::move(config), kFrameDelay, f.frame_delay);
    config = with_value(std::move(config), kRepeats, ConfigFile::flag_text(f.repeats));
    config = with_value(std::move(config), kPictureWidth, f.picture_width);
    config = with_value(std::move(config), kPictureHeight, f.picture_height);
    config = with_value(std::move(config), kHideButtons, ConfigFile::flag_text(f.hide_buttons));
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
