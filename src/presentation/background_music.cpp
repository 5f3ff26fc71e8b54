#include "presentation/background_music.h"

#include <QAction>
#include <QMenu>

#include "app/main_window.h"
#include "store/file_io.h"

namespace tirabel::presentation {
namespace {

QAction* menu_item(const app::MainWindow& window, const char* name) {
    return window.popup_menu()->findChild<QAction*>(QString::fromUtf8(name));
}

}  // namespace

void restore_background(app::MainWindow& window) {
    const std::string bytes = store::read_file_bytes(window.run_directory() / kBackgroundFile).bytes;
    window.set_background_bytes(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

void set_music_marks(app::MainWindow& window, bool on) {
    menu_item(window, "启用背景音乐")->setChecked(on);
    menu_item(window, "禁用背景音乐")->setChecked(!on);
}

bool music_enabled(const app::MainWindow& window) { return menu_item(window, "启用背景音乐")->isChecked(); }

void restore_music_choice(app::MainWindow& window) {
    set_music_marks(window, window.config().read_flag("zbt", "背景音乐"));
}

}  // namespace tirabel::presentation
