#include "presentation/titles.h"

#include <QLineEdit>
#include <filesystem>
#include <optional>
#include <system_error>

#include "store/config_keys.h"
#include "store/file_io.h"
#include "text/codec.h"
#include "text/long_path.h"
#include "widgets/text_access.h"
#include "widgets/transparent_label.h"
#include "widgets/window_parts.h"

namespace tirabel::presentation {

void restore_titles(const widgets::WindowParts& window) {
    widgets::set_text_bytes(window.controls.main_title, window.config.read(store::kMainTitle));
    widgets::set_text_bytes(window.controls.subtitle, window.config.read(store::kSubtitle));
}

void apply_title_override(const widgets::WindowParts& window) {
    // Only read here: a title file on a read-only medium still counts. Anything that cannot be
    // read as a small regular file counts as no title file.
    const store::FileBytes file = store::read_file_bytes(kTitleOverrideFile, store::kSettingsLimit);
    if (file.status != store::ReadStatus::ok) return;
    QWidget* title = window.controls.main_title;
    if (!file.bytes.empty()) {
        widgets::set_text_bytes(title, file.bytes);
        return;
    }
    widgets::set_widget_text(title, QStringLiteral("请在这里写入公司名称"));
    window.platform.dialogs.message(QStringLiteral("请写入公司名称"));
}

namespace {

// The stored title as the input box shows it, or nothing when the operator cancels.
std::optional<std::string> ask_title(const widgets::WindowParts& window, const store::ConfigKey& key,
                                     const QString& prompt) {
    const std::string stored = window.config.read(key);
    const auto entered = window.platform.dialogs.input_text(prompt, prompt, widgets::to_qstring(stored));
    if (!entered) return std::nullopt;
    return widgets::to_gbk(*entered);
}

}  // namespace

void change_main_title(const widgets::WindowParts& window) {
    const auto entered = ask_title(window, store::kMainTitle, QStringLiteral("请输入主标题"));
    if (!entered) return;
    // The hidden box 编辑框1 holds the new title; every later write takes it from there.
    QWidget* holder = window.controls.title_holder;
    widgets::set_text_bytes(holder, *entered);
    const std::string title = widgets::text_bytes(holder);
    window.config.write(store::kMainTitle, title);
    window.config.mark_hidden();
    // cjini.txt is rewritten only when it is there, and then it holds exactly the new title.
    // It goes through a temporary file like every file written whole, so a crash never
    // leaves it half written.
    const std::filesystem::path override_file = kTitleOverrideFile;  // in the current directory
    std::error_code ec;
    if (std::filesystem::is_regular_file(text::long_path(override_file), ec))
        store::write_file_atomically(override_file, title);
    widgets::set_text_bytes(window.controls.main_title, title);
}

void change_subtitle(const widgets::WindowParts& window) {
    const auto entered = ask_title(window, store::kSubtitle, QStringLiteral("请输入副标题"));
    if (!entered) return;
    widgets::set_text_bytes(window.controls.subtitle, *entered);
    window.config.write(store::kSubtitle, *entered);
    window.config.mark_hidden();
}

}  // namespace tirabel::presentation
