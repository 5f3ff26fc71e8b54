#include "app/startup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>
#include <filesystem>

#include "app/main_window.h"
#include "app/show_screen.h"
#include "console/level_selection.h"
#include "console/prize_pictures.h"
#include "console/settings_panel.h"
#include "draw/level_rules.h"
#include "presentation/background_music.h"
#include "presentation/fonts_colours.h"
#include "presentation/layout.h"
#include "presentation/titles.h"
#include "store/config_keys.h"
#include "store/file_io.h"
#include "store/pool_file.h"
#include "store/text_scrambler.h"
#include "text/long_path.h"
#include "text/number.h"
#include "text/utf8_path.h"
#include "widgets/image_button.h"
#include "widgets/picture_box.h"
#include "widgets/text_access.h"
#include "widgets/transparent_label.h"

namespace tirabel::app {

void load_pool_file(MainWindow& window) {
    std::vector<std::string> designated;
    designated.reserve(24);
    for (int slot = 1; slot <= 3; ++slot)
        for (int k = 1; k <= 8; ++k) designated.push_back(window.designated(k, slot));
    const bool repeats = window.controls().panel.repeats->isChecked();
    window.pool().clear();
    store::load_pool_file(window.run_directory() / text::utf8_path(store::kPoolFileName), repeats, designated,
                          window.pool());
}

bool run_startup(MainWindow& window) {
    QScreen* s = show_screen();
    const QRect screen = s ? s->geometry() : QRect(0, 0, 1024, 768);
    if (s) window.setScreen(s);
    // Full screen from the first showing on, so panels and docks of a desktop session do not
    // stay in front of the show: a window manager that maps the window as a normal one first
    // (Xwayland's) leaves it where it mapped it, under the panel, when asked later.
    window.setWindowState(window.windowState() | Qt::WindowFullScreen);
    if (!run_startup(window, screen.size(), screen.topLeft())) return false;
    // An X window manager may still have taken it for a normal window (weston's for X programs
    // does so in one start of four): once it has placed it, ask again where it is not over the
    // whole screen. (On Wayland a window's place is the compositor's alone.)
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return true;
    for (int ms : {500, 1500})
        QTimer::singleShot(ms, &window, [&window, screen] {
            if (window.geometry() == screen || window.isMinimized()) return;
            window.setWindowState(window.windowState() & ~Qt::WindowFullScreen);
            window.setWindowState(window.windowState() | Qt::WindowFullScreen);
        });
    return true;
}

bool run_startup(MainWindow& window, QSize screen, QPoint origin) {
    store::ConfigFile& config = window.config();
    platform::Platform& platform = window.platform();
    const widgets::Controls& controls = window.controls();
    const widgets::PanelControls& panel = controls.panel;
    // On its screen from the start: a message of startup opens on the main window's screen.
    window.setGeometry(QRect(origin, screen));

    // Without the participant list there is nothing to draw. A path that cannot even be
    // looked at (a link to itself) counts as missing.
    std::error_code ec;
    if (!std::filesystem::exists(
            text::long_path(window.run_directory() / text::utf8_path(store::kPoolFileName)), ec)) {
        platform.dialogs.message(QStringLiteral("抽奖号码库文件不存在！"),
                                 QStringLiteral("抽奖号码库文件不存在"));
        return false;
    }

    // A write of ours that was killed half way (during the interface reset, say) left its
    // temporary file behind; nothing else would ever remove it.
    const std::filesystem::path& run = window.run_directory();
    for (const std::filesystem::path& folder : {run, (run / presentation::kMusicFile).parent_path(),
                                                run / text::utf8_path(console::kPictureFolder)})
        store::remove_leftover_temporaries(folder);

    // The options and fields of the settings panel, as the configuration left them.
    // Whether the draw's effects are off.
    panel.effects_off->setChecked(config.read_flag(store::kEffectsOff));

    // Designated winners: letter k belongs to level k mod 8 + 1, slot k div 8 + 1.
    for (int k = 0; k < 24; ++k) {
        widgets::set_text_bytes(panel.level(k % 8 + 1).designated[static_cast<std::size_t>(k / 8)],
                                store::TextScrambler::unscramble(config.read(store::kDesignatedKeys[k])));
    }

    // How many winners each level draws at a press: only when the first level's key holds something.
    if (!config.read(store::level_keys(1).batch).empty())
        for (int k = 1; k <= 8; ++k)
            widgets::set_text_bytes(panel.level(k).batch, config.read(store::level_keys(k).batch));

    // The delay between two frames of the roll: acts from the next start only, so it is taken here once.
    const std::string speed = config.read(store::kFrameDelay);
    if (!speed.empty()) {
        window.draw_state().frame_delay_ms = text::text_to_int(speed);
        widgets::set_text_bytes(panel.frame_delay, speed);
    } else {
        window.draw_state().frame_delay_ms = 30;
    }

    // Whether one participant may win more than once.
    panel.repeats->setChecked(config.read_flag(store::kRepeats));

    // Whether Start and Stop show: hidden ones keep their width but no height.
    const bool hide_buttons = config.read_flag(store::kHideButtons);
    for (QWidget* b : {static_cast<QWidget*>(controls.start), static_cast<QWidget*>(controls.stop)})
        b->resize(b->width(), hide_buttons ? 0 : 70);
    panel.hide_buttons->setChecked(hide_buttons);

    // The participant list, then a fresh seed.
    load_pool_file(window);
    platform.random.reseed(platform.clock.tick_ms());

    // Start has the focus; the draw begins at winner number 1.
    controls.start->setFocus();
    window.draw_state().next_winner_number = 1;

    // Each level's quota and name; a missing key empties the field.
    for (int k = 1; k <= 8; ++k)
        widgets::set_text_bytes(panel.level(k).quota, config.read(store::level_keys(k).quota));
    for (int k = 1; k <= 8; ++k)
        widgets::set_text_bytes(panel.level(k).name, config.read(store::level_keys(k).name));

    // The prize picture's size, when one was stored.
    const std::string picture_width = config.read(store::kPictureWidth);
    if (!picture_width.empty()) {
        widgets::set_text_bytes(panel.picture_width, picture_width);
        widgets::set_text_bytes(panel.picture_height, config.read(store::kPictureHeight));
        console::apply_picture_box_size(window);
    }

    // The labels' stored fonts and colours, the background picture, and the music switch.
    presentation::restore_fonts(window);
    presentation::restore_background(window);
    presentation::restore_music_choice(window);

    // The level selector, filled with the levels that have a name.
    console::fill_level_selector(window);

    // A selector that already names a level shows its picture (never after a fresh fill).
    const std::string selected = widgets::text_bytes(controls.selector);
    widgets::PictureBox* picture = controls.prize_picture;
    if (!selected.empty()) {
        if (auto k = window.prize_table().find_level(selected)) {
            console::load_prize_picture(window, *k);
            window.draw_state().end_number = draw::level_start(window.prize_table(), *k).end_number;
        }
    }
    picture->setVisible(picture->has_picture());
    controls.prize_name->setVisible(picture->has_picture());

    // The configuration file gets the hidden attribute (a Windows one: nothing happens on Linux).
    config.mark_hidden();

    // The presentation laid out for this screen, the positions stored by layout editing, and the
    // titles as tall as their text.
    presentation::place_presentation_controls(window, screen);
    window.move(origin);  // the layout is the screen's own; the window goes onto that screen
    presentation::restore_positions(window, screen);
    presentation::fit_title_heights(window);
    // Stored places may put a label over the buttons; the buttons stay clickable.
    presentation::raise_selector_and_buttons(window);

    window.show();
    controls.start->setFocus();

    // cjini.txt may replace the main title (its message needs the window on screen).
    presentation::apply_title_override(window);
    return true;
}

}  // namespace tirabel::app
