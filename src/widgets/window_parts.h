#pragma once
// What the console and the show's parts get of the main window: the parts it lends them and the
// few things only the window itself does. They never see the window's class, so nothing below
// the window can reach into its draw, its menu or its startup.
#include <QByteArray>
#include <filesystem>
#include <string>

#include "draw/prize_table.h"
#include "platform/dialogs.h"
#include "platform/platform.h"
#include "store/config_file.h"
#include "widgets/controls.h"

class QWidget;

namespace tirabel::widgets {

// What the main window does on its parts' behalf.
class WindowActions {
public:
    // Background picture from the bytes of an image file; empty bytes remove it.
    virtual void set_background_bytes(const QByteArray& bytes) = 0;
    // Closes the celebration over the window, when one is open.
    virtual void close_celebration() = 0;
    // Set once the program is ending: loops and waits running nested return at once.
    virtual bool quitting() const = 0;
    // The selector's text as GBK bytes (empty when nothing is selected).
    virtual std::string selector_text() const = 0;

protected:
    ~WindowActions() = default;
};

// The window's parts, lent for as long as the window lives: a copy holds the same references.
struct WindowParts {
    // The window as a widget: the parent of what opens over it, its size and its screen.
    QWidget& widget;
    const widgets::Controls& controls;
    store::ConfigFile& config;
    platform::Platform& platform;
    const std::filesystem::path& run_directory;
    draw::DrawState& draw_state;
    draw::PrizeTable& prize_table;
    // The prize fields of the settings panel, as GBK bytes.
    const draw::LevelFields& level_fields;
    // The font dialog's own choice, shared by the four font items.
    platform::FontChoice& font_dialog_choice;
    WindowActions& actions;
};

}  // namespace tirabel::widgets
