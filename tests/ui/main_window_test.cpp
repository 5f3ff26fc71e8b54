// The window's controls, the popup menu and where a right press opens it.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include "console/settings_panel.h"
#include "platform/fonts.h"
#include "widgets/controls.h"
#include "widgets/picture_box.h"
#include "window_fixture.h"

namespace tirabel::testing {
namespace {

// The fixture adds nothing; each test builds the window itself, by make_window() or by start().
class MainWindowTest : public WindowFixture {};

// One row of the design: the control's name, a class it must inherit, its geometry relative to its
// parent, whether it is not hidden, and its text.
struct ControlDesign {
    const char* name;
    const char* kind;  // a class the control must inherit
    QRect geometry;
    bool shown;
    const char* text;
};

TEST_F(MainWindowTest, ControlsStandAtTheirDesignPlaces) {
    make_window();
    const ControlDesign designs[] = {
        {"透明标签_主标题", "QLabel", {24, 20, 976, 90}, true, "某某公司销售现场抽奖活动"},
        {"透明标签_副标题",
         "QLabel",
         {0, 120, 1024, 60},
         true,
         "----------2011年销售现场抽奖活动---------\r\n\r\n"},
        {"超级按钮_开始", "QAbstractButton", {465, 190, 199, 70}, true, ""},
        {"超级按钮_停止", "QAbstractButton", {465, 190, 199, 70}, false, ""},
        {"透明标签_按钮移动", "QLabel", {671, 264, 25, 64}, true, ""},
        {"透明标签_恭喜", "QLabel", {8, 265, 976, 70}, false, ""},
        {"透明标签_中奖人", "QLabel", {64, 340, 920, 70}, true, ""},
        {"透明标签_奖品名称", "QLabel", {728, 400, 270, 0}, false, ""},
        {"图片框_奖品", "tirabel::widgets::PictureBox", {728, 440, 270, 220}, true, ""},
        {"透明标签_奖项等级", "QLabel", {51, 704, 125, 30}, true, "选择奖项等级："},
        {"组合框1", "QComboBox", {180, 704, 108, 30}, true, ""},
        {"透明标签_抽取进度", "QLabel", {296, 704, 40, 30}, true, ""},
        {"外形框1", "QFrame", {16, 144, 268, 400}, false, ""},
        {"结果", "QPlainTextEdit", {24, 64, 88, 32}, false, ""},
        {"列表框_中转", "QListWidget", {192, 16, 112, 256}, false, ""},
        {"编辑框1", "QLineEdit", {32, 200, 40, 16}, false, ""},
        // A few of the settings panel, relative to the group box.
        {"分组框1", "QGroupBox", {2, 20, 264, 380}, true, ""},
        {"编辑框_奖项1", "QLineEdit", {15, 28, 50, 20}, true, "特等奖"},
        {"编辑框_奖项人数4", "QLineEdit", {71, 102, 40, 20}, true, ""},
        {"编辑框_一次抽8", "QLineEdit", {116, 198, 40, 20}, true, "1"},
        {"按钮_奖项3浏览", "QPushButton", {160, 79, 40, 20}, true, "《"},
        {"按钮_奖项8浏览1", "QPushButton", {201, 199, 57, 20}, true, "清除图片"},
        {"编辑框_滚动速度", "QLineEdit", {180, 250, 53, 23}, true, "30"},
        {"按钮_保存", "QPushButton", {60, 340, 128, 32}, true, "保存"},
        {"编辑框_中奖人222", "QLineEdit", {417, 70, 70, 20}, true, ""},
    };
    for (const ControlDesign& d : designs) {
        SCOPED_TRACE(d.name);
        QWidget* control = w(d.name);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->inherits(d.kind));
        EXPECT_EQ(control->geometry(), d.geometry);
        // isHidden is the control's own flag, so the check holds whether or not the window itself
        // is on screen, where isVisible would not.
        EXPECT_EQ(!control->isHidden(), d.shown);
        // Rows with an empty text expect text() to give an empty string for that control.
        EXPECT_EQ(text(d.name), d.text);
    }
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    // Besides the controls, the window has no frame and its Window palette colour is pure red.
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(255, 0, 0));
}

// The typed controls are the ones the names stand for: a member filled with the wrong control,
// or left empty, would act on the wrong thing without a word, and a named control missing from
// the table would escape the check altogether.
TEST_F(MainWindowTest, TypedControlsAreTheNamedOnes) {
    make_window();
    const std::vector<widgets::NamedControl> named = window->controls().named();
    QStringList listed;
    for (const widgets::NamedControl& c : named) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_NE(c.widget, nullptr);
        EXPECT_EQ(c.widget->objectName(), c.name);
        // One control of the name: tests and stored places find the same one.
        EXPECT_EQ(window->findChildren<QWidget*>(c.name), QList<QWidget*>{c.widget});
        listed << c.name;
    }
    // Every named child must be in the table. Unnamed widgets, Qt's own "qt_" children and
    // separate windows such as popup menus are skipped.
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        const QString name = child->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || child->isWindow()) continue;
        EXPECT_TRUE(listed.contains(name)) << name.toStdString() << " is missing from the typed controls";
    }
    const struct {
        QAction* action;
        app::MenuCommand command;
    } switches[] = {{window->controls().music_on, app::MenuCommand::EnableMusic},
                    {window->controls().music_off, app::MenuCommand::DisableMusic}};
    for (const auto& s : switches) {
        app::MenuCommand command;
        // command_of returns false for an action with no command. The ASSERT stops here so the
        // unset command is never compared.
        ASSERT_TRUE(app::command_of(s.action, command));
        EXPECT_EQ(command, s.command);
        EXPECT_TRUE(s.action->isCheckable());
    }
}

TEST_F(MainWindowTest, DesignFontsAreSizedInPoints) {
    make_window();
    // At 96 dpi the 64-pixel main title is 48 points.
    const double dpi = platform::logical_dpi();
    const struct {
        const char* name;
        int pixels;
        bool bold;
    } fonts[] = {{"透明标签_主标题", 64, true},
                 {"透明标签_副标题", 27, true},
                 {"透明标签_中奖人", 53, true},
                 {"透明标签_恭喜", 48, true},
                 {"透明标签_奖项等级", 19, false}};
    // The expected size is lround(pixels * 72 / dpi). At 96 dpi, 27 pixels gives 20.25, so 20
    // points, and 53 pixels gives 39.75, so 40 points.
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(platform::font_points(w(f.name)->font()),
                  static_cast<int>(std::lround(f.pixels * 72.0 / dpi)));
        EXPECT_EQ(w(f.name)->font().bold(), f.bold);
    }
    // The literal 48 only holds at 96 dpi; at other dpi only the formula above is checked.
    if (dpi == 96.0) {
        EXPECT_EQ(platform::font_points(w("透明标签_主标题")->font()), 48);
    }
}

TEST_F(MainWindowTest, DesignatedFieldsTakeNoFocusAndLieOutsideTheGroupBox) {
    make_window();
    // The field names repeat the level digit once, twice or three times: level 2, slot 3 gives
    // 编辑框_中奖人222, which makes 24 fields in all. Each must take no focus and have an x of at least
    // the group box width.
    for (int k = 1; k <= 8; ++k)
        for (int slot = 1; slot <= 3; ++slot) {
            QWidget* f = window->findChild<QWidget*>(QStringLiteral("编辑框_中奖人") +
                                                     QString::number(k).repeated(slot));
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->focusPolicy(), Qt::NoFocus);
            EXPECT_GE(f->x(), w("分组框1")->width());
        }
}

TEST_F(MainWindowTest, PopupMenuHasEveryItemInOrder) {
    make_window();
    QMenu* menu = window->popup_menu();
    // Collects an item's text per action and also fails on any separator, so the lists below must
    // match with nothing between them.
    auto texts = [](QMenu* m) {
        QStringList out;
        for (QAction* a : m->actions()) {
            EXPECT_FALSE(a->isSeparator());
            out << a->text();
        }
        return out;
    };
    EXPECT_EQ(texts(menu), QStringList({"更换主标题", "更换副标题", "奖项设置", "查看抽奖结果",
                                        "导出抽奖结果", "背景图控制", "背景音乐控制", "字体颜色设置",
                                        "最小化界面", "当前中奖人放弃", "软件界面初始化", "退出"}));
    const struct {
        int index;
        QStringList items;
    } submenus[] = {{5, {"更换背景图", "取消背景图"}},
                    {6, {"更换背景音乐", "启用背景音乐", "禁用背景音乐"}},
                    {7, {"主标题", "副标题", "滚动及抽取结果", "恭喜提示"}}};
    for (const auto& s : submenus) {
        // menu() is null for a plain action; the ASSERT stops before a null submenu is read.
        QMenu* sub = menu->actions()[s.index]->menu();
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(texts(sub), s.items);
    }
    // In the music submenu only the enable and disable items are checkable; the change item is
    // not.
    QMenu* music = menu->actions()[6]->menu();
    EXPECT_TRUE(music->actions()[1]->isCheckable());
    EXPECT_TRUE(music->actions()[2]->isCheckable());
    EXPECT_FALSE(music->actions()[0]->isCheckable());
}

// Presses the right button on a control (nullptr: an empty spot of the background) and tells
// whether the popup menu came up.
bool right_press_opens_menu(app::MainWindow& window, QWidget* target) {
    bool opened = false;
    // The callback marks the press as opening the menu only when the popup that comes up is the
    // window's own menu.
    when_popup_opens([&](QWidget* popup) { opened = popup == window.popup_menu(); });
    QWidget* on = target ? target : &window;
    // The background press lands at (1000, 600) on the window. On a control it lands in the
    // middle, and the max keeps y at 0 or more.
    const QPoint at =
        target ? QPoint(target->width() / 2, std::max(0, target->height() / 2)) : QPoint(1000, 600);
    QTest::mousePress(on, Qt::RightButton, {}, at);
    QTest::mouseRelease(on, Qt::RightButton, {}, at);
    // Close a popup that did not open through the timer above (nothing else should be open).
    if (QWidget* left_open = QApplication::activePopupWidget()) left_open->close();
    QApplication::processEvents();
    return opened;
}

// A two-entry list lets the window start, and the settings panel is shown so its controls can be
// pressed. Only the title lines, the winners line, the progress label, the prize picture and the
// background open the menu.
TEST_F(MainWindowTest, RightPressOpensTheMenuOnlyOnTheShowElements) {
    dir.write("抽奖号码库.txt", "1\r\n2\r\n");
    ASSERT_TRUE(start());
    window->settings_panel().show_panel();
    w("图片框_奖品")->show();  // hidden until a level with a picture is chosen
    const struct {
        const char* name;  // nullptr: the background
        bool opens;
    } cases[] = {
        {nullptr, true},           {"透明标签_主标题", true},   {"透明标签_副标题", true},
        {"透明标签_中奖人", true}, {"透明标签_抽取进度", true}, {"图片框_奖品", true},
        {"组合框1", false},        {"超级按钮_开始", false},    {"透明标签_奖项等级", false},
        {"外形框1", false},        {"分组框1", false},          {"标签6", false},
        {"按钮_保存", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "background");
        QWidget* target = c.name ? w(c.name) : nullptr;
        if (target) {
            ASSERT_NE(target, nullptr);
            // A press only counts on a control that is on screen, so every target must be visible
            // before it is pressed.
            ASSERT_TRUE(target->isVisible());
        }
        EXPECT_EQ(right_press_opens_menu(*window, target), c.opens);
    }
}

}  // namespace
}  // namespace tirabel::testing
