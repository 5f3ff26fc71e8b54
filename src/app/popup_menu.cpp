/*
 * Builds the window's popup menu and ties each item to a MenuCommand, stored as an int in the
 * action's data. command_of reads that tag back from a chosen action, and action_of searches the
 * whole menu tree for the action that carries a given command.
 */
#include "app/popup_menu.h"

namespace tirabel::app {
namespace {

QAction* add_item(QMenu* menu, const char* text, MenuCommand command) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    a->setObjectName(QString::fromUtf8(text));
    // Stored as an int; command_of casts it back, so the enum's order fixes what each stored value
    // means.
    a->setData(static_cast<int>(command));
    return a;
}

QMenu* add_submenu(QMenu* menu, const char* text) {
    QMenu* sub = menu->addMenu(QString::fromUtf8(text));
    sub->setObjectName(QString::fromUtf8(text));
    // The title action gets a name but no data, which is how command_of tells it apart from an
    // item.
    sub->menuAction()->setObjectName(QString::fromUtf8(text));
    return sub;
}

}  // namespace

QMenu* build_popup_menu(QWidget* parent) {
    auto* menu = new QMenu(QStringLiteral("更换"), parent);
    menu->setObjectName(QStringLiteral("更换"));
    add_item(menu, "更换主标题", MenuCommand::ChangeMainTitle);
    add_item(menu, "更换副标题", MenuCommand::ChangeSubtitle);
    add_item(menu, "奖项设置", MenuCommand::PrizeSettings);
    add_item(menu, "查看抽奖结果", MenuCommand::ViewResults);
    add_item(menu, "导出抽奖结果", MenuCommand::ExportResults);
    QMenu* background = add_submenu(menu, "背景图控制");
    add_item(background, "更换背景图", MenuCommand::ChangeBackground);
    add_item(background, "取消背景图", MenuCommand::RemoveBackground);
    QMenu* music = add_submenu(menu, "背景音乐控制");
    add_item(music, "更换背景音乐", MenuCommand::ChangeMusic);
    // These two are the only checkable items.
    add_item(music, "启用背景音乐", MenuCommand::EnableMusic)->setCheckable(true);
    add_item(music, "禁用背景音乐", MenuCommand::DisableMusic)->setCheckable(true);
    QMenu* fonts = add_submenu(menu, "字体颜色设置");
    add_item(fonts, "主标题", MenuCommand::FontMainTitle);
    add_item(fonts, "副标题", MenuCommand::FontSubtitle);
    add_item(fonts, "滚动及抽取结果", MenuCommand::FontWinners);
    add_item(fonts, "恭喜提示", MenuCommand::FontCongratulation);
    add_item(menu, "最小化界面", MenuCommand::Minimise);
    add_item(menu, "当前中奖人放弃", MenuCommand::Forfeit);
    add_item(menu, "软件界面初始化", MenuCommand::ResetInterface);
    add_item(menu, "退出", MenuCommand::Exit);
    return menu;
}

bool command_of(const QAction* action, MenuCommand& command) {
    // A null action, a submenu title or an action without data gives false and leaves command
    // unchanged.
    if (!action || action->menu() || !action->data().isValid()) return false;
    command = static_cast<MenuCommand>(action->data().toInt());
    return true;
}

QAction* action_of(const QMenu* menu, MenuCommand command) {
    // findChildren also reaches the actions of the submenus; the first match is returned.
    for (QAction* action : menu->findChildren<QAction*>()) {
        MenuCommand its;
        if (command_of(action, its) && its == command) return action;
    }
    return nullptr;
}

}  // namespace tirabel::app
