/*
 * Keeps the show's background picture and music switch in step with files in the run directory and
 * a stored flag. Picture changes work on the file 底图.jpg first, then restore_background reads it
 * back (up to the picture limit) and hands those bytes to the window, so what is shown follows the
 * file. The music switch lives in two exclusive check marks; enable and disable also write the
 * flag, and restore_music_choice sets the marks from it.
 */
#include "presentation/background_music.h"

#include <QAction>
#include <QMenu>
#include <filesystem>
#include <system_error>

#include "store/config_keys.h"
#include "store/file_io.h"
#include "text/long_path.h"
#include "text/utf8_path.h"
#include "widgets/window_parts.h"

namespace tirabel::presentation {
void restore_background(const widgets::WindowParts& window) {
    const std::string bytes =
        store::read_file_bytes(window.run_directory / text::utf8_path(kBackgroundFile), store::kPictureLimit)
            .bytes;
    window.actions.set_background_bytes(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void set_music_marks(const widgets::WindowParts& window, bool on) {
    window.controls.music_on->setChecked(on);
    window.controls.music_off->setChecked(!on);
}

// The on mark is what is read back, so set_music_marks must keep exactly one mark checked.
bool music_enabled(const widgets::WindowParts& window) { return window.controls.music_on->isChecked(); }

void change_background(const widgets::WindowParts& window) {
    const auto chosen = window.platform.dialogs.open_file(QStringLiteral("图形文件(*.jpg)|*.jpg"));
    if (!chosen) return;
    // restore_background runs next whether or not the copy succeeded, so the window shows whatever
    // the file now holds.
    store::copy_file_atomically(text::utf8_path(chosen->toStdString()),
                                window.run_directory / text::utf8_path(kBackgroundFile),
                                store::kPictureLimit);
    restore_background(window);
}

void remove_background(const widgets::WindowParts& window) {
    std::error_code ec;
    // The error_code overload keeps a missing file from throwing; the window is still refreshed
    // from the file.
    std::filesystem::remove(text::long_path(window.run_directory / text::utf8_path(kBackgroundFile)), ec);
    restore_background(window);
}

void change_music(const widgets::WindowParts& window) {
    const std::filesystem::path file = window.run_directory / kMusicFile;
    std::error_code ec;
    // Made before the dialog opens, so the folder exists even when the operator cancels.
    std::filesystem::create_directories(file.parent_path(), ec);
    const auto chosen = window.platform.dialogs.open_file(QStringLiteral("音乐文件(*.mp3)|*.mp3"));
    if (!chosen) return;
    // Nothing is played or reloaded here; the copied file is only picked up by a later draw.
    store::copy_file_atomically(text::utf8_path(chosen->toStdString()), file, store::kPictureLimit);
}

void enable_music(const widgets::WindowParts& window) {
    set_music_marks(window, true);
    window.config.write_flag(store::kMusicOn, true);
}

void disable_music(const widgets::WindowParts& window) {
    set_music_marks(window, false);
    window.config.write_flag(store::kMusicOn, false);
}

void restore_music_choice(const widgets::WindowParts& window) {
    set_music_marks(window, window.config.read_flag(store::kMusicOn));
}

}  // namespace tirabel::presentation
