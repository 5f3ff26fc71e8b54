#pragma once
// The popup menu 更换: the only menu of the window.
#include <QMenu>

namespace tirabel::app {

enum class MenuCommand {
    ChangeMainTitle,
    ChangeSubtitle,
    PrizeSettings,
    ViewResults,
    ExportResults,
    ChangeBackground,
    RemoveBackground,
    ChangeMusic,
    EnableMusic,
    DisableMusic,
    FontMainTitle,
    FontSubtitle,
    FontWinners,
    FontCongratulation,
    Minimise,
    Forfeit,
    ResetInterface,
    Exit,
};

// Builds the menu with every item in its order, no separators; each action carries its
// MenuCommand as data and its text as objectName. The two music switches are checkable.
QMenu* build_popup_menu(QWidget* parent);

// The command of a chosen action, or nothing for a submenu title or no choice.
bool command_of(const QAction* action, MenuCommand& command);

// The item of a command, in the menu or its submenus (nullptr: none).
QAction* action_of(const QMenu* menu, MenuCommand command);

}  // namespace tirabel::app
