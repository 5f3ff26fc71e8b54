/*
 * Builds the prize settings panel as a hidden frame on the main window, with every control at a
 * fixed design position, then wires its buttons, check boxes and a 200 ms picture timer. The
 * constructor creates the controls before connecting them, because the connections use the widget
 * pointers that creation stores in controls_. Most fields reach the config only through
 * save_settings. The hide-buttons and effects boxes instead write their flags as soon as they are
 * clicked. Mouse presses on the frame, icon, title, close mark and group go through eventFilter,
 * which moves or closes the panel.
 */
#include "console/settings_panel.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <string_view>

#include "console/level_selection.h"
#include "console/prize_pictures.h"
#include "platform/fonts.h"
#include "platform/resources.h"
#include "store/config_keys.h"
#include "text/number.h"
#include "widgets/image_button.h"
#include "widgets/interactive_move.h"
#include "widgets/picture_box.h"
#include "widgets/text_access.h"
#include "widgets/transparent_label.h"
#include "widgets/window_parts.h"

namespace tirabel::console {
namespace {

const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);

// Sets the object name and geometry, then returns the same pointer still typed as T, so a new
// widget can be assigned straight to its typed member.
template <typename T>
T* place(T* w, const QString& name, int x, int y, int width, int height) {
    w->setObjectName(name);
    w->setGeometry(x, y, width, height);
    return w;
}

QLabel* make_label(QWidget* parent, const QString& name, int x, int y, int w, int h, const char* text) {
    return place(new QLabel(QString::fromUtf8(text), parent), name, x, y, w, h);
}

// Vertical centring is always added to the given horizontal alignment, and every edit shows blue
// text on a white base.
QLineEdit* make_edit(QWidget* parent, const QString& name, int x, int y, int w, int h, const QString& text,
                     Qt::Alignment align) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setGeometry(x, y, w, h);
    e->setAlignment(align | Qt::AlignVCenter);
    e->setFrame(true);
    e->setTextMargins(0, 0, 0, 0);
    QPalette p = e->palette();
    p.setColor(QPalette::Text, kBlue);
    p.setColor(QPalette::Base, Qt::white);
    e->setPalette(p);
    return e;
}

// The y offsets of one level's row: its three edits, its two picture buttons, and its hidden
// designated-winner edits. They differ by a pixel or two from row to row, so they are tabulated
// rather than computed.
struct Row {
    int edit_top;
    int button_top;
    int designated_top;
};

// Indexed by k - 1 for level k. For example, level 3 puts its edits at y 78, its buttons at y 79
// and its designated edits at y 94.
constexpr Row kRows[8] = {
    {28, 27, 44},    {53, 53, 70},    {78, 79, 94},    {102, 104, 118},
    {126, 128, 142}, {150, 151, 166}, {174, 175, 190}, {198, 199, 214},
};

// Uses the view's data and size, so the text needs no terminating null.
QString utf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

// The panel is a child of the main window's widget, so it is destroyed with it. Connections need
// the controls, so creation must run first.
SettingsPanel::SettingsPanel(const widgets::WindowParts& window) : QObject(&window.widget), window_(window) {
    create_controls();
    connect_controls();
}

void SettingsPanel::create_controls() {
    namespace names = widgets::names;
    widgets::PanelControls& c = controls_;
    // The frame hangs on the main window's widget; every other control is a child of the frame or
    // of the group inside it.
    c.frame = place(new QFrame(&window_.widget), names::panel_frame, 16, 144, 268, 400);
    c.frame->setFrameShape(QFrame::Box);
    c.frame->setFrameShadow(QFrame::Plain);
    c.frame->setLineWidth(1);
    c.frame->setAutoFillBackground(true);
    QPalette fp = c.frame->palette();
    fp.setColor(QPalette::Window, QColor(236, 233, 216));
    fp.setColor(QPalette::WindowText, QColor(0, 0, 128));
    c.frame->setPalette(fp);
    c.frame->setFont(platform::design_font(QStringLiteral("宋体"), 12, false));

    c.group = place(new QGroupBox(c.frame), names::panel_group, 2, 20, 264, 380);
    c.group->setFlat(false);

    c.icon = place(new widgets::PictureBox(c.frame), names::panel_icon, 4, 3, 16, 16);
    c.icon->set_picture_image(platform::builtin_picture(QStringLiteral(":/icons/panel.png")),
                              platform::builtin_sharper_picture(QStringLiteral(":/icons/panel.png")));
    c.title = place(new widgets::TransparentLabel(c.frame), names::panel_title, 6, -1, 69, 24);
    c.title->setText(QStringLiteral("● 奖项设置"));
    c.title->set_text_colour(kNavy);
    c.title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The title is created after the icon and overlaps it, so it would lie on top; raising the
    // icon keeps it visible over the title.
    c.icon->raise();
    c.close = make_label(c.frame, names::panel_close, 241, 3, 20, 17, "メ");
    c.close->setAlignment(Qt::AlignCenter);
    c.close->setCursor(Qt::PointingHandCursor);
    c.headings = place(new widgets::TransparentLabel(c.frame), names::panel_headings, 22, 27, 234, 16);
    c.headings->setText(QStringLiteral("奖项     名额  一次抽几名   奖品图片"));
    c.headings->set_text_colour(kBlue);

    // Each level starts with its level word as the name, an empty quota and a batch of 1.
    for (int k = 1; k <= 8; ++k) {
        const Row& r = kRows[k - 1];
        widgets::LevelRow& level = c.levels[k - 1];
        level.name = make_edit(c.group, names::level_name(k), 15, r.edit_top, 50, 20,
                               utf8(store::level_word(k)), Qt::AlignLeft);
        level.quota =
            make_edit(c.group, names::level_quota(k), 71, r.edit_top, 40, 20, QString(), Qt::AlignHCenter);
        level.batch = make_edit(c.group, names::level_batch(k), 116, r.edit_top, 40, 20, QStringLiteral("1"),
                                Qt::AlignHCenter);
        level.browse_picture = place(new QPushButton(QStringLiteral("《"), c.group), names::browse_picture(k),
                                     160, r.button_top, 40, 20);
        level.clear_picture = place(new QPushButton(QStringLiteral("清除图片"), c.group),
                                    names::clear_picture(k), 201, r.button_top, 57, 20);
    }

    c.picture_size_caption =
        make_label(c.group, names::picture_size_caption, 9, 223, 168, 20, "奖品图片框大小(像素：宽x高)：");
    c.picture_width =
        make_edit(c.group, names::picture_width, 181, 224, 28, 25, QStringLiteral("270"), Qt::AlignLeft);
    c.picture_size_times = make_label(c.group, names::picture_size_times, 212, 226, 13, 18, "×");
    c.picture_height =
        make_edit(c.group, names::picture_height, 229, 224, 28, 25, QStringLiteral("220"), Qt::AlignLeft);
    c.frame_delay_caption =
        make_label(c.group, names::frame_delay_caption, 8, 250, 177, 20, "设置抽奖滚动速度(默认30毫秒):");
    c.frame_delay =
        make_edit(c.group, names::frame_delay, 180, 250, 53, 23, QStringLiteral("30"), Qt::AlignLeft);
    c.effects_off = place(new QCheckBox(QStringLiteral("禁用特效(中奖后有7种烟花效果随机播放)"), c.group),
                          names::effects_off, 8, 277, 254, 16);
    c.repeats = place(new QCheckBox(QStringLiteral("允许重复抽奖(默认不勾选，不允许重复)"), c.group),
                      names::repeats, 8, 296, 241, 22);
    c.hide_buttons = place(new QCheckBox(QStringLiteral("不显示开始按钮(默认不勾选，显示按钮)"), c.group),
                           names::hide_buttons, 8, 317, 241, 22);
    c.save = place(new QPushButton(QStringLiteral("保存"), c.group), names::save, 60, 340, 128, 32);

    // Designated winners: beyond the group box's right edge, never seen and never focused.
    c.designated_caption =
        make_label(c.group, names::designated_caption, 288, 8, 169, 30, "指定中奖人,每奖项可指定3人");
    // Slot s of level k goes to x columns[s - 1] and is stored in levels[k - 1].designated[s - 1],
    // for s from 1 to 3.
    const int columns[3] = {270, 344, 417};
    for (int k = 1; k <= 8; ++k)
        for (int slot = 1; slot <= 3; ++slot) {
            auto* e = make_edit(c.group, names::designated(k, slot), columns[slot - 1],
                                kRows[k - 1].designated_top, 70, 20, QString(), Qt::AlignLeft);
            e->setFocusPolicy(Qt::NoFocus);
            c.levels[k - 1].designated[slot - 1] = e;
        }

    // Only configured here; it starts in connect_controls, after its timeout has been connected.
    picture_timer_ = new QTimer(this);
    picture_timer_->setObjectName(names::picture_timer);
    picture_timer_->setInterval(200);

    // The panel starts hidden, and show_panel brings it up.
    c.frame->hide();
}

void SettingsPanel::connect_controls() {
    const widgets::PanelControls& c = controls_;
    // These four receive the filter, so a left press on any of them moves the panel or, on the
    // close mark, closes it.
    for (QObject* o : {static_cast<QObject*>(c.frame), static_cast<QObject*>(c.icon),
                       static_cast<QObject*>(c.title), static_cast<QObject*>(c.close)})
        o->installEventFilter(this);
    // Presses on the group are filtered only so that they are swallowed.
    c.group->installEventFilter(this);
    for (int k = 1; k <= 8; ++k) {
        // k is captured by value, so each row's buttons act on their own level's picture.
        connect(c.level(k).browse_picture, &QPushButton::clicked, this,
                [this, k] { choose_prize_picture(window_, k); });
        connect(c.level(k).clear_picture, &QPushButton::clicked, this,
                [this, k] { clear_prize_picture(window_, k); });
    }
    connect(c.save, &QPushButton::clicked, this, &SettingsPanel::save_settings);
    connect(c.hide_buttons, &QCheckBox::clicked, this, &SettingsPanel::apply_hide_buttons);
    connect(c.effects_off, &QCheckBox::clicked, this, &SettingsPanel::apply_disable_effects);
    // The timer keeps running while the panel is hidden; the refresh only raises the panel when it
    // is visible.
    connect(picture_timer_, &QTimer::timeout, this, [this] { refresh_picture_marks(window_); });
    picture_timer_->start();
}

bool SettingsPanel::eventFilter(QObject* watched, QEvent* event) {
    // Every other event returns false and reaches its widget unchanged.
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* e = static_cast<QMouseEvent*>(event);
    // Presses that the fields leave unhandled stop at the panel: it opens no menu, and only
    // its frame, icon and title move it.
    if (e->button() != Qt::LeftButton || watched == controls_.group) return true;
    if (watched == controls_.close)
        close_panel();
    else
        widgets::interactive_move(controls_.frame, e->globalPosition().toPoint());
    return true;
}

void SettingsPanel::show_panel() {
    // The frame is raised so that it lies above the main window's other children.
    controls_.group->show();
    controls_.frame->show();
    controls_.frame->raise();
}

void SettingsPanel::close_panel() { controls_.frame->hide(); }

// Reads the panel's two size fields as integers. For example, "-5" by "220" resizes the box to 0
// by 220.
void apply_picture_box_size(const widgets::WindowParts& window) {
    const widgets::Controls& c = window.controls;
    const int w = text::text_to_int(widgets::text_bytes(c.panel.picture_width));
    const int h = text::text_to_int(widgets::text_bytes(c.panel.picture_height));
    // A negative size counts as 0: there is no such thing as a box of negative size.
    c.prize_picture->resize(std::max(0, w), std::max(0, h));
}

// Writes the quotas, frame delay, names, batches, repeat flag and picture size. The hide-buttons
// and effects flags are not written here, because their clicks write them.
void SettingsPanel::save_settings() {
    store::ConfigFile& config = window_.config;
    const widgets::PanelControls& c = controls_;
    for (int k = 1; k <= 8; ++k)
        config.write(store::level_keys(k).quota, widgets::text_bytes(c.level(k).quota));
    config.write(store::kFrameDelay, widgets::text_bytes(c.frame_delay));
    for (int k = 1; k <= 8; ++k)
        config.write(store::level_keys(k).name, widgets::text_bytes(c.level(k).name));
    for (int k = 1; k <= 8; ++k)
        config.write(store::level_keys(k).batch, widgets::text_bytes(c.level(k).batch));
    config.write_flag(store::kRepeats, c.repeats->isChecked());
    config.write(store::kPictureWidth, widgets::text_bytes(c.picture_width));
    config.write(store::kPictureHeight, widgets::text_bytes(c.picture_height));

    // The level selector is refilled only after every value above has been written.
    fill_level_selector(window_);

    // The levels may have changed under the picture on show: none shows until a level is chosen.
    window_.controls.prize_picture->clear_picture();
    // The box is resized after the picture is cleared, using the size fields as they stand.
    apply_picture_box_size(window_);
    c.frame->hide();
    window_.platform.dialogs.message(QStringLiteral("设置完毕！抽奖过程中，请不要再修改奖项设置！"));
}

void SettingsPanel::apply_hide_buttons() {
    const bool hide = controls_.hide_buttons->isChecked();
    const widgets::Controls& c = window_.controls;
    // Hiding sets the height to 0 and keeps the width; clearing the box restores a height of 70.
    for (QWidget* b : {static_cast<QWidget*>(c.start), static_cast<QWidget*>(c.stop)})
        b->resize(b->width(), hide ? 0 : 70);
    window_.config.write_flag(store::kHideButtons, hide);
}

void SettingsPanel::apply_disable_effects() {
    const bool disabled = controls_.effects_off->isChecked();
    window_.config.write_flag(store::kEffectsOff, disabled);
    // Runs after the flag is written, whichever way the box was set.
    window_.actions.close_celebration();
}

}  // namespace tirabel::console
