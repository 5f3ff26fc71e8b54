/*
 * Maps each prize level to a JPEG file in the picture folder under the run directory, and reads,
 * replaces, removes and reports on those files. Every function builds its path through
 * prize_picture_path, so the levels and the files stay in step. Loading hands the file's bytes,
 * read up to the picture limit, to the main window's prize picture box. The periodic refresh also
 * raises the settings panel while it is visible.
 */
#include "console/prize_pictures.h"

#include <QFrame>
#include <QPushButton>
#include <system_error>

#include "store/file_io.h"
#include "text/long_path.h"
#include "text/utf8_path.h"
#include "widgets/picture_box.h"
#include "widgets/window_parts.h"

namespace tirabel::console {

namespace fs = std::filesystem;

fs::path prize_picture_path(const widgets::WindowParts& window, int level) {
    // For example, level 3 gives run_directory/奖品图片/3.jpg; the level is not range-checked here.
    return window.run_directory / text::utf8_path(kPictureFolder) / (std::to_string(level) + ".jpg");
}

void load_prize_picture(const widgets::WindowParts& window, int level) {
    const std::string bytes =
        store::read_file_bytes(prize_picture_path(window, level), store::kPictureLimit).bytes;
    window.controls.prize_picture->set_picture_bytes(
        QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void choose_prize_picture(const widgets::WindowParts& window, int level) {
    const auto chosen = window.platform.dialogs.open_file(QStringLiteral("图形文件(*.jpg)|*.jpg"));
    // A cancelled dialog gives no path, and the existing picture is left as it is.
    if (!chosen) return;
    // A failed copy never leaves half a picture, and a picture chosen onto itself stays whole.
    store::copy_file_atomically(text::utf8_path(chosen->toStdString()), prize_picture_path(window, level),
                                store::kPictureLimit);
}

void clear_prize_picture(const widgets::WindowParts& window, int level) {
    // The error_code form reports a missing file or a failed removal without throwing; both are
    // ignored.
    std::error_code ec;
    fs::remove(text::long_path(prize_picture_path(window, level)), ec);
}

void refresh_picture_marks(const widgets::WindowParts& window) {
    // Levels 1 to 8, one per panel row, each checked on every tick.
    for (int k = 1; k <= 8; ++k) {
        std::error_code ec;
        const bool present = fs::exists(text::long_path(prize_picture_path(window, k)), ec);
        window.controls.panel.level(k).browse_picture->setText(present ? QStringLiteral("《有")
                                                                       : QStringLiteral("《无"));
    }
    QWidget* panel = window.controls.panel.frame;
    // The panel is raised only when it is visible, so a hidden panel is never brought forward.
    if (panel->isVisible()) panel->raise();
}

}  // namespace tirabel::console
