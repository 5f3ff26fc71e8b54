#pragma once
// The window's controls, typed, and their object names.
//
// Code reaches a control through its member here, never through its name: a misspelt member
// does not compile, where a misspelt name was a null control at run time. The names stay what
// they are because layout editing stores places under them in the configuration file and the
// tests find controls by them.
#include <QString>
#include <array>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tirabel::widgets {

class ImageButton;
class PictureBox;
class TransparentLabel;

namespace names {

// The show.
inline const QString main_title = QStringLiteral("透明标签_主标题");
inline const QString subtitle = QStringLiteral("透明标签_副标题");
inline const QString start = QStringLiteral("超级按钮_开始");
inline const QString stop = QStringLiteral("超级按钮_停止");
inline const QString button_handle = QStringLiteral("透明标签_按钮移动");
inline const QString congratulation = QStringLiteral("透明标签_恭喜");
inline const QString winners = QStringLiteral("透明标签_中奖人");
inline const QString prize_name = QStringLiteral("透明标签_奖品名称");
inline const QString prize_picture = QStringLiteral("图片框_奖品");
inline const QString level_caption = QStringLiteral("透明标签_奖项等级");
inline const QString selector = QStringLiteral("组合框1");
inline const QString progress = QStringLiteral("透明标签_抽取进度");
// Hidden helpers of the window.
inline const QString results = QStringLiteral("结果");
inline const QString staging = QStringLiteral("列表框_中转");
inline const QString title_holder = QStringLiteral("编辑框1");

// The settings panel.
inline const QString panel_frame = QStringLiteral("外形框1");
inline const QString panel_group = QStringLiteral("分组框1");
inline const QString panel_icon = QStringLiteral("图片框1");
inline const QString panel_title = QStringLiteral("透明标签2");
inline const QString panel_close = QStringLiteral("标签8");
inline const QString panel_headings = QStringLiteral("透明标签1");
inline const QString picture_size_caption = QStringLiteral("标签6");
inline const QString picture_size_times = QStringLiteral("标签7");
inline const QString frame_delay_caption = QStringLiteral("标签9");
inline const QString designated_caption = QStringLiteral("标签3");
inline const QString picture_width = QStringLiteral("编辑框_奖品图片宽");
inline const QString picture_height = QStringLiteral("编辑框_奖品图片高");
inline const QString frame_delay = QStringLiteral("编辑框_滚动速度");
inline const QString effects_off = QStringLiteral("选择框_禁用特效");
inline const QString repeats = QStringLiteral("选择框_是否允许重复抽奖");
inline const QString hide_buttons = QStringLiteral("选择框_不显示按钮");
inline const QString save = QStringLiteral("按钮_保存");
inline const QString picture_timer = QStringLiteral("时钟_判断有否图片");

// The fields and buttons of prize level k (1 to 8).
QString level_name(int k);      // 编辑框_奖项k
QString level_quota(int k);     // 编辑框_奖项人数k
QString level_batch(int k);     // 编辑框_一次抽k
QString browse_picture(int k);  // 按钮_奖项k浏览
QString clear_picture(int k);   // 按钮_奖项k浏览1
// 编辑框_中奖人k, 编辑框_中奖人kk, 编辑框_中奖人kkk for slot 1, 2, 3.
QString designated(int k, int slot);

}  // namespace names

// One prize level's row of the settings panel.
struct LevelRow {
    QLineEdit* name = nullptr;
    QLineEdit* quota = nullptr;
    QLineEdit* batch = nullptr;
    QPushButton* browse_picture = nullptr;
    QPushButton* clear_picture = nullptr;
    // The designated winners, slots 1 to 3 (never seen: beyond the panel's right edge).
    std::array<QLineEdit*, 3> designated{};
};

// The settings panel's controls.
struct PanelControls {
    QFrame* frame = nullptr;
    QGroupBox* group = nullptr;
    PictureBox* icon = nullptr;
    TransparentLabel* title = nullptr;
    QLabel* close = nullptr;
    TransparentLabel* headings = nullptr;
    std::array<LevelRow, 8> levels{};
    QLabel* picture_size_caption = nullptr;
    QLineEdit* picture_width = nullptr;
    QLabel* picture_size_times = nullptr;
    QLineEdit* picture_height = nullptr;
    QLabel* frame_delay_caption = nullptr;
    QLineEdit* frame_delay = nullptr;
    QCheckBox* effects_off = nullptr;
    QCheckBox* repeats = nullptr;
    QCheckBox* hide_buttons = nullptr;
    QPushButton* save = nullptr;
    QLabel* designated_caption = nullptr;

    // Level k, 1 to 8.
    const LevelRow& level(int k) const { return levels.at(static_cast<std::size_t>(k - 1)); }
};

// A control and the name it is known by outside the program.
struct NamedControl {
    QString name;
    QWidget* widget;
};

// Every control of the main window, filled once where they are created.
struct Controls {
    TransparentLabel* main_title = nullptr;
    TransparentLabel* subtitle = nullptr;
    ImageButton* start = nullptr;
    ImageButton* stop = nullptr;
    // The small grip to the right of Start that drags the button group.
    TransparentLabel* button_handle = nullptr;
    TransparentLabel* congratulation = nullptr;
    TransparentLabel* winners = nullptr;
    TransparentLabel* prize_name = nullptr;
    PictureBox* prize_picture = nullptr;
    TransparentLabel* level_caption = nullptr;
    QComboBox* selector = nullptr;
    TransparentLabel* progress = nullptr;
    QPlainTextEdit* results = nullptr;
    QListWidget* staging = nullptr;
    // Hidden: holds a new main title on its way to the configuration.
    QLineEdit* title_holder = nullptr;
    PanelControls panel;
    // The popup menu's two music switches.
    QAction* music_on = nullptr;
    QAction* music_off = nullptr;

    // Every widget above with its object name: the one place names and controls meet.
    std::vector<NamedControl> named() const;
};

}  // namespace tirabel::widgets
