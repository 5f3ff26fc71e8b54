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

#include "app/fonts.h"
#include "app/interactive_move.h"
#include "app/main_window.h"
#include "app/resources.h"
#include "app/text_access.h"
#include "app/transparent_label.h"
#include "app/picture_box.h"
#include "console/level_selection.h"
#include "console/prize_pictures.h"
#include "store/config_keys.h"
#include "text/number.h"

namespace tirabel::console {
namespace {

const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);

template <typename T>
T* place(T* w, const char* name, int x, int y, int width, int height) {
    w->setObjectName(QString::fromUtf8(name));
    w->setGeometry(x, y, width, height);
    return w;
}

QLabel* make_label(QWidget* parent, const char* name, int x, int y, int w, int h, const char* text) {
    return place(new QLabel(QString::fromUtf8(text), parent), name, x, y, w, h);
}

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

struct Row {
    int edit_top;
    int button_top;
    int designated_top;
};

constexpr Row kRows[8] = {
    {28, 27, 44},    {53, 53, 70},    {78, 79, 94},    {102, 104, 118},
    {126, 128, 142}, {150, 151, 166}, {174, 175, 190}, {198, 199, 214},
};

QString utf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QString SettingsPanel::designated_field_name(int level, int slot) {
    return QStringLiteral("编辑框_中奖人") + QString::number(level).repeated(slot);
}

SettingsPanel::SettingsPanel(app::MainWindow& window) : QObject(&window), window_(window) {
    create_controls();
    connect_controls();
}

void SettingsPanel::create_controls() {
    frame_ = place(new QFrame(&window_), "外形框1", 16, 144, 268, 400);
    frame_->setFrameShape(QFrame::Box);
    frame_->setFrameShadow(QFrame::Plain);
    frame_->setLineWidth(1);
    frame_->setAutoFillBackground(true);
    QPalette fp = frame_->palette();
    fp.setColor(QPalette::Window, QColor(236, 233, 216));
    fp.setColor(QPalette::WindowText, QColor(0, 0, 128));
    frame_->setPalette(fp);
    frame_->setFont(app::design_font(QStringLiteral("宋体"), 12, false));

    group_ = place(new QGroupBox(frame_), "分组框1", 2, 20, 264, 380);
    group_->setFlat(false);

    auto* icon = place(new app::PictureBox(frame_), "图片框1", 4, 3, 16, 16);
    icon->set_picture_image(app::builtin_picture(QStringLiteral(":/icons/panel.png")),
                            app::builtin_sharper_picture(QStringLiteral(":/icons/panel.png")));
    auto* title = new app::TransparentLabel(frame_);
    place(title, "透明标签2", 6, -1, 69, 24);
    title->setText(QStringLiteral("● 奖项设置"));
    title->set_text_colour(kNavy);
    title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    icon->raise();
    auto* close = make_label(frame_, "标签8", 241, 3, 20, 17, "メ");
    close->setAlignment(Qt::AlignCenter);
    close->setCursor(Qt::PointingHandCursor);
    auto* headings = new app::TransparentLabel(frame_);
    place(headings, "透明标签1", 22, 27, 234, 16);
    headings->setText(QStringLiteral("奖项     名额  一次抽几名   奖品图片"));
    headings->set_text_colour(kBlue);

    for (int k = 1; k <= 8; ++k) {
        const Row& r = kRows[k - 1];
        make_edit(group_, QStringLiteral("编辑框_奖项%1").arg(k), 15, r.edit_top, 50, 20,
                  utf8(store::level_word(k)), Qt::AlignLeft);
        make_edit(group_, QStringLiteral("编辑框_奖项人数%1").arg(k), 71, r.edit_top, 40, 20, QString(),
                  Qt::AlignHCenter);
        make_edit(group_, QStringLiteral("编辑框_一次抽%1").arg(k), 116, r.edit_top, 40, 20,
                  QStringLiteral("1"), Qt::AlignHCenter);
        auto* browse = new QPushButton(QStringLiteral("《"), group_);
        browse->setObjectName(QStringLiteral("按钮_奖项%1浏览").arg(k));
        browse->setGeometry(160, r.button_top, 40, 20);
        auto* clear = new QPushButton(QStringLiteral("清除图片"), group_);
        clear->setObjectName(QStringLiteral("按钮_奖项%1浏览1").arg(k));
        clear->setGeometry(201, r.button_top, 57, 20);
    }

    make_label(group_, "标签6", 9, 223, 168, 20, "奖品图片框大小(像素：宽x高)：");
    make_edit(group_, QStringLiteral("编辑框_奖品图片宽"), 181, 224, 28, 25, QStringLiteral("270"),
              Qt::AlignLeft);
    make_label(group_, "标签7", 212, 226, 13, 18, "×");
    make_edit(group_, QStringLiteral("编辑框_奖品图片高"), 229, 224, 28, 25, QStringLiteral("220"),
              Qt::AlignLeft);
    make_label(group_, "标签9", 8, 250, 177, 20, "设置抽奖滚动速度(默认30毫秒):");
    make_edit(group_, QStringLiteral("编辑框_滚动速度"), 180, 250, 53, 23, QStringLiteral("30"),
              Qt::AlignLeft);
    place(new QCheckBox(QStringLiteral("禁用特效(中奖后有7种烟花效果随机播放)"), group_), "选择框_禁用特效",
          8, 277, 254, 16);
    place(new QCheckBox(QStringLiteral("允许重复抽奖(默认不勾选，不允许重复)"), group_),
          "选择框_是否允许重复抽奖", 8, 296, 241, 22);
    place(new QCheckBox(QStringLiteral("不显示开始按钮(默认不勾选，显示按钮)"), group_), "选择框_不显示按钮",
          8, 317, 241, 22);
    place(new QPushButton(QStringLiteral("保存"), group_), "按钮_保存", 60, 340, 128, 32);

    // Designated winners: beyond the group box's right edge, never seen and never focused.
    make_label(group_, "标签3", 288, 8, 169, 30, "指定中奖人,每奖项可指定3人");
    const int columns[3] = {270, 344, 417};
    for (int k = 1; k <= 8; ++k)
        for (int slot = 1; slot <= 3; ++slot) {
            auto* e = make_edit(group_, designated_field_name(k, slot), columns[slot - 1],
                                kRows[k - 1].designated_top, 70, 20, QString(), Qt::AlignLeft);
            e->setFocusPolicy(Qt::NoFocus);
        }

    picture_timer_ = new QTimer(this);
    picture_timer_->setObjectName(QStringLiteral("时钟_判断有否图片"));
    picture_timer_->setInterval(200);

    frame_->hide();
}

void SettingsPanel::connect_controls() {
    for (QObject* o : {static_cast<QObject*>(frame_), window_.control<QObject>(QStringLiteral("图片框1")),
                       window_.control<QObject>(QStringLiteral("透明标签2")),
                       window_.control<QObject>(QStringLiteral("标签8"))})
        o->installEventFilter(this);
    group_->installEventFilter(this);
    for (int k = 1; k <= 8; ++k) {
        connect(window_.control<QPushButton>(QStringLiteral("按钮_奖项%1浏览").arg(k)), &QPushButton::clicked,
                this, [this, k] { choose_prize_picture(window_, k); });
        connect(window_.control<QPushButton>(QStringLiteral("按钮_奖项%1浏览1").arg(k)),
                &QPushButton::clicked, this, [this, k] { clear_prize_picture(window_, k); });
    }
    connect(window_.control<QPushButton>(QStringLiteral("按钮_保存")), &QPushButton::clicked, this,
            &SettingsPanel::save_settings);
    connect(window_.control<QCheckBox>(QStringLiteral("选择框_不显示按钮")), &QCheckBox::clicked, this,
            &SettingsPanel::apply_hide_buttons);
    connect(window_.control<QCheckBox>(QStringLiteral("选择框_禁用特效")), &QCheckBox::clicked, this,
            &SettingsPanel::apply_disable_effects);
    connect(picture_timer_, &QTimer::timeout, this, [this] { refresh_picture_marks(window_); });
    picture_timer_->start();
}

bool SettingsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* e = static_cast<QMouseEvent*>(event);
    // Presses that the fields leave unhandled stop at the panel: it opens no menu, and only
    // its frame, icon and title move it.
    if (e->button() != Qt::LeftButton || watched == group_) return true;
    if (watched->objectName() == QStringLiteral("标签8"))
        close_panel();
    else
        app::interactive_move(frame_, e->globalPosition().toPoint());
    return true;
}

void SettingsPanel::show_panel() {
    group_->show();
    frame_->show();
    frame_->raise();
}

void SettingsPanel::close_panel() { frame_->hide(); }

void apply_picture_box_size(app::MainWindow& window) {
    const int w = text::text_to_int(app::text_bytes(window.control(QStringLiteral("编辑框_奖品图片宽"))));
    const int h = text::text_to_int(app::text_bytes(window.control(QStringLiteral("编辑框_奖品图片高"))));
    // A negative size counts as 0: there is no such thing as a box of negative size.
    window.control(QStringLiteral("图片框_奖品"))->resize(std::max(0, w), std::max(0, h));
}

void SettingsPanel::save_settings() {
    store::ConfigFile& config = window_.config();
    auto text = [this](const QString& name) { return app::text_bytes(window_.control(name)); };
    for (int k = 1; k <= 8; ++k)
        config.write(store::level_keys(k).quota, text(QStringLiteral("编辑框_奖项人数%1").arg(k)));
    config.write(store::kFrameDelay, text(QStringLiteral("编辑框_滚动速度")));
    for (int k = 1; k <= 8; ++k)
        config.write(store::level_keys(k).name, text(QStringLiteral("编辑框_奖项%1").arg(k)));
    for (int k = 1; k <= 8; ++k)
        config.write(store::level_keys(k).batch, text(QStringLiteral("编辑框_一次抽%1").arg(k)));
    config.write_flag(store::kRepeats,
                      window_.control<QCheckBox>(QStringLiteral("选择框_是否允许重复抽奖"))->isChecked());
    config.write(store::kPictureWidth, text(QStringLiteral("编辑框_奖品图片宽")));
    config.write(store::kPictureHeight, text(QStringLiteral("编辑框_奖品图片高")));

    fill_level_selector(window_);

    // The levels may have changed under the picture on show: none shows until a level is chosen.
    window_.control<app::PictureBox>(QStringLiteral("图片框_奖品"))->clear_picture();
    apply_picture_box_size(window_);
    frame_->hide();
    window_.platform().dialogs.message(QStringLiteral("设置完毕！抽奖过程中，请不要再修改奖项设置！"));
}

void SettingsPanel::apply_hide_buttons() {
    const bool hide = window_.control<QCheckBox>(QStringLiteral("选择框_不显示按钮"))->isChecked();
    for (const char* name : {"超级按钮_开始", "超级按钮_停止"}) {
        QWidget* b = window_.control(QString::fromUtf8(name));
        b->resize(b->width(), hide ? 0 : 70);
    }
    window_.config().write_flag(store::kHideButtons, hide);
}

void SettingsPanel::apply_disable_effects() {
    const bool disabled = window_.control<QCheckBox>(QStringLiteral("选择框_禁用特效"))->isChecked();
    window_.config().write_flag(store::kEffectsOff, disabled);
    window_.close_celebration();
}

}  // namespace tirabel::console
