#pragma once
// The one window the audience watches: the show and the operator's console at once.
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "app/popup_menu.h"
#include "draw/draw_cycle.h"
#include "draw/participant_pool.h"
#include "draw/prize_table.h"
#include "draw/results_log.h"
#include "platform/platform.h"
#include "store/config_file.h"
#include "widgets/controls.h"
#include "widgets/window_parts.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace tirabel::console {
class SettingsPanel;
}
namespace tirabel::presentation {
class EffectsWindow;
}
namespace tirabel::widgets {
class ImageButton;
class PictureBox;
class TransparentLabel;
}  // namespace tirabel::widgets

namespace tirabel::app {

class WindowDrawScreen;
class WindowDrawServices;

class MainWindow : public QWidget, public draw::LevelFields, private widgets::WindowActions {
    Q_OBJECT
public:
    MainWindow(std::filesystem::path run_directory, const platform::Platform& platform,
               draw::ParticipantPool& pool, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the console and the show's parts get of the window. The window passes itself where
    // they take their parts: the draw screen and the tests call them with the window.
    widgets::WindowParts parts();
    operator widgets::WindowParts() { return parts(); }

    // The controls, typed; filled once when the window creates them.
    const widgets::Controls& controls() const { return controls_; }

    // draw::LevelFields: the prize fields of the settings panel, as GBK bytes.
    std::string level_name(int k) const override;
    std::string level_quota(int k) const override;
    std::string level_batch(int k) const override;
    std::string designated(int k, int slot) const override;

    const std::filesystem::path& run_directory() const { return run_directory_; }
    platform::Platform& platform() { return platform_; }
    draw::ParticipantPool& pool() { return pool_; }
    draw::PrizeTable& prize_table() { return prize_table_; }
    draw::DrawState& draw_state() { return draw_state_; }
    store::ConfigFile& config() { return config_; }
    console::SettingsPanel& settings_panel() { return *settings_panel_; }
    QMenu* popup_menu() const { return menu_; }

    // Background picture from the bytes of an image file; empty bytes remove it.
    void set_background_bytes(const QByteArray& bytes) override;
    bool has_background() const { return !background_.isNull(); }

    // Shows the popup menu at a global position and runs the chosen item.
    void open_popup_menu(const QPoint& global_pos);
    // Runs one menu item's operation.
    void run_menu_command(MenuCommand command);

    // The selector's text as GBK bytes (empty when nothing is selected).
    std::string selector_text() const override;

    // The celebration window over the main window.
    void open_celebration();
    void close_celebration() override;
    bool celebration_open() const;

    draw::DrawCycle& draw_cycle() { return *draw_cycle_; }
    draw::ResultsLog& results_log() { return results_log_; }

    // The font dialog's own choice (通用对话框_字体设置): what it opens on, the last one
    // confirmed in this run, shared by the four font items.
    platform::FontChoice& font_dialog_choice() { return font_dialog_choice_; }

    // Set once the program is ending: loops and waits running nested return at once.
    bool quitting() const override { return quitting_; }
    void set_quitting() { quitting_ = true; }

    // Whether a right press on this control (nullptr: the background) opens the menu.
    bool opens_menu_on_right_press(const QWidget* pressed) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void create_controls();

    std::filesystem::path run_directory_;
    platform::Platform platform_;
    draw::ParticipantPool& pool_;
    draw::PrizeTable prize_table_;
    draw::DrawState draw_state_;
    store::ConfigFile config_;
    draw::ResultsLog results_log_;
    std::unique_ptr<WindowDrawScreen> draw_screen_;
    std::unique_ptr<WindowDrawServices> draw_services_;
    std::unique_ptr<draw::DrawCycle> draw_cycle_;
    std::unique_ptr<console::SettingsPanel> settings_panel_;
    QPointer<presentation::EffectsWindow> effects_;
    bool quitting_ = false;
    platform::FontChoice font_dialog_choice_{
        QStringLiteral("宋体"), 36, false, false, false, false, 0xffffffff};
    QMenu* menu_ = nullptr;
    widgets::Controls controls_;
    // The background file's bytes, decoded for `background_decoded_for_` (pixels of the screen,
    // each side no larger than it), and scaled to the window's own pixels.
    QByteArray background_bytes_;
    QImage background_;
    QSize background_decoded_for_;
    QPixmap background_scaled_;
};

}  // namespace tirabel::app
