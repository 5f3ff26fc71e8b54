#include "app/main_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <algorithm>
#include <iterator>

#include "app/draw_screen.h"
#include "app/draw_services.h"
#include "app/exit.h"
#include "app/interface_reset.h"
#include "app/results_catch_up.h"
#include "console/level_selection.h"
#include "console/password_window.h"
#include "console/results_window.h"
#include "console/settings_panel.h"
#include "platform/fonts.h"
#include "platform/painting.h"
#include "platform/resources.h"
#include "presentation/background_music.h"
#include "presentation/effects_window.h"
#include "presentation/fonts_colours.h"
#include "presentation/layout.h"
#include "presentation/titles.h"
#include "text/utf8_path.h"
#include "widgets/image_button.h"
#include "widgets/picture_box.h"
#include "widgets/text_access.h"
#include "widgets/transparent_label.h"

namespace tirabel::app {
namespace {

const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 0);

struct LabelDesign {
    const QString& name;
    int x, y, w, h;
    const char* text;
    QColor colour;
    Qt::Alignment align;
    const char* face;  // nullptr: the default face
    int pixels;
    bool bold;
    bool shown;
};

// The transparent labels of the window, in stacking order (later ones on top).
widgets::TransparentLabel* make_label(QWidget* parent, const LabelDesign& d) {
    auto* l = new widgets::TransparentLabel(parent);
    l->setObjectName(d.name);
    l->setGeometry(d.x, d.y, d.w, d.h);
    l->setText(QString::fromUtf8(d.text));
    l->set_text_colour(d.colour);
    l->setAlignment(d.align);
    QFont f = d.face ? platform::design_font(QString::fromUtf8(d.face), d.pixels, d.bold)
                     : platform::design_font(QFont().family(), d.pixels, d.bold);
    l->setFont(f);
    l->setVisible(d.shown);
    return l;
}

}  // namespace

MainWindow::MainWindow(std::filesystem::path run_directory, const platform::Platform& platform,
                       draw::ParticipantPool& pool, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      run_directory_(std::move(run_directory)),
      platform_(platform),
      pool_(pool),
      prize_table_(*this),
      config_(run_directory_ / store::kConfigFileName),
      results_log_(run_directory_ / text::utf8_path(draw::kResultsFileName)) {
    platform::init_resources();
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Tirabel Ver2.5"));
    setGeometry(50, 50, 1000, 760);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 0, 0));
    setPalette(p);
    setAutoFillBackground(false);
    // paintEvent covers every pixel it is asked for: no fill of the window colour first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    create_controls();
    menu_ = build_popup_menu(this);
    controls_.music_on = action_of(menu_, MenuCommand::EnableMusic);
    controls_.music_off = action_of(menu_, MenuCommand::DisableMusic);
    draw_screen_ = std::make_unique<WindowDrawScreen>(*this);
    draw_services_ = std::make_unique<WindowDrawServices>(*this, *draw_screen_);
    draw_cycle_ =
        std::make_unique<draw::DrawCycle>(draw_screen_->view(), draw_services_->services(), prize_table_,
                                          pool_, draw_state_, platform_.random, results_log_);
    new ResultsCatchUp(results_log_, this);  // a child: it lives as long as the window
    presentation::install_layout_editing(*this);
    presentation::keep_winners_in_view(*this);
    // A message during a draw must not hide a winner from the hall: boxes open clear of the
    // lines the board shows (the window's screen permitting).
    platform_.dialogs.keep_clear_of([names = QPointer(controls_.winners)] {
        if (!names || !names->isVisible()) return QRegion();
        return names->text_region().translated(names->mapToGlobal(QPoint(0, 0)));
    });
    connect(controls_.selector, &QComboBox::activated, this, [this] { console::select_level(*this); });
    console::keep_list_keys_in_the_list(*this);
    connect(controls_.start, &QAbstractButton::clicked, this, [this] { draw_cycle_->start_draw(); });
    connect(controls_.stop, &QAbstractButton::clicked, this, [this] { draw_cycle_->stop_draw(); });
}

MainWindow::~MainWindow() { platform_.dialogs.keep_clear_of({}); }

void MainWindow::create_controls() {
    widgets::Controls& c = controls_;
    const auto top_centre = Qt::AlignHCenter | Qt::AlignTop;
    c.main_title = make_label(this, {widgets::names::main_title, 24, 20, 976, 90, "某某公司销售现场抽奖活动",
                                     kWhite, top_centre, "宋体", 64, true, true});
    c.subtitle = make_label(this, {widgets::names::subtitle, 0, 120, 1024, 60,
                                   "----------2011年销售现场抽奖活动---------\r\n\r\n", kWhite, top_centre,
                                   "幼圆", 27, true, true});

    c.start = new widgets::ImageButton(this);
    c.start->setObjectName(widgets::names::start);
    c.start->setGeometry(465, 190, 199, 70);
    c.start->set_face(platform::builtin_picture(QStringLiteral(":/faces/start.png")),
                      platform::builtin_sharper_picture(QStringLiteral(":/faces/start.png")));
    c.stop = new widgets::ImageButton(this);
    c.stop->setObjectName(widgets::names::stop);
    c.stop->setGeometry(465, 190, 199, 70);
    c.stop->set_face(platform::builtin_picture(QStringLiteral(":/faces/stop.png")),
                     platform::builtin_sharper_picture(QStringLiteral(":/faces/stop.png")));
    c.stop->hide();

    c.button_handle = make_label(this, {widgets::names::button_handle, 671, 264, 25, 64, "", kWhite,
                                        Qt::AlignLeft, "宋体", 12, false, true});
    c.button_handle->setCursor(Qt::PointingHandCursor);

    c.congratulation = make_label(this, {widgets::names::congratulation, 8, 265, 976, 70, "", kYellow,
                                         top_centre, "宋体", 48, true, false});
    c.winners = make_label(
        this, {widgets::names::winners, 64, 340, 920, 70, "", kYellow, top_centre, "宋体", 53, true, true});
    c.prize_name = make_label(this, {widgets::names::prize_name, 728, 400, 270, 0, "", kYellow, top_centre,
                                     nullptr, 29, true, false});

    c.prize_picture = new widgets::PictureBox(this);
    c.prize_picture->setObjectName(widgets::names::prize_picture);
    c.prize_picture->setGeometry(728, 440, 270, 220);

    c.level_caption = make_label(this, {widgets::names::level_caption, 51, 704, 125, 30, "选择奖项等级：",
                                        kWhite, Qt::AlignLeft | Qt::AlignVCenter, "宋体", 19, false, true});

    auto* selector = new QComboBox(this);
    c.selector = selector;
    selector->setObjectName(widgets::names::selector);
    selector->setGeometry(180, 704, 108, 30);
    selector->setEditable(false);
    selector->setFont(platform::design_font(QStringLiteral("宋体"), 16, false));
    QPalette sp = selector->palette();
    for (auto role : {QPalette::Button, QPalette::Base, QPalette::Window})
        sp.setColor(role, QColor(255, 168, 255));
    for (auto role : {QPalette::ButtonText, QPalette::Text, QPalette::WindowText})
        sp.setColor(role, QColor(0, 0, 128));
    selector->setPalette(sp);
    // The open list is a window of its own, which takes no colours from its control.
    selector->view()->setPalette(sp);
    selector->view()->window()->setPalette(sp);

    c.progress = make_label(this, {widgets::names::progress, 296, 704, 40, 30, "", QColor(255, 128, 0),
                                   Qt::AlignLeft | Qt::AlignVCenter, "宋体", 19, true, true});

    settings_panel_ = std::make_unique<console::SettingsPanel>(*this);
    c.panel = settings_panel_->controls();

    c.results = new QPlainTextEdit(this);
    c.results->setObjectName(widgets::names::results);
    c.results->setGeometry(24, 64, 88, 32);
    c.results->hide();
    c.staging = new QListWidget(this);
    c.staging->setObjectName(widgets::names::staging);
    c.staging->setGeometry(192, 16, 112, 256);
    c.staging->hide();
    c.title_holder = new QLineEdit(this);
    c.title_holder->setObjectName(widgets::names::title_holder);
    c.title_holder->setGeometry(32, 200, 40, 16);
    c.title_holder->hide();
}

widgets::WindowParts MainWindow::parts() {
    return {.widget = *this,
            .controls = controls_,
            .config = config_,
            .platform = platform_,
            .run_directory = run_directory_,
            .draw_state = draw_state_,
            .prize_table = prize_table_,
            .level_fields = *this,
            .font_dialog_choice = font_dialog_choice_,
            .actions = *this};
}

std::string MainWindow::level_name(int k) const { return widgets::text_bytes(controls_.panel.level(k).name); }

std::string MainWindow::level_quota(int k) const {
    return widgets::text_bytes(controls_.panel.level(k).quota);
}

std::string MainWindow::level_batch(int k) const {
    return widgets::text_bytes(controls_.panel.level(k).batch);
}

std::string MainWindow::designated(int k, int slot) const {
    return widgets::text_bytes(controls_.panel.level(k).designated.at(static_cast<std::size_t>(slot - 1)));
}

std::string MainWindow::selector_text() const {
    const QComboBox* selector = controls_.selector;
    if (selector->currentIndex() < 0) return {};
    // Items keep the exact bytes of the level name they were filled from.
    const QByteArray bytes = selector->currentData().toByteArray();
    if (bytes.isNull()) return widgets::text_bytes(selector);
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void MainWindow::open_celebration() {
    close_celebration();
    effects_ = new presentation::EffectsWindow(*this);
    effects_->show();
    // The fireworks go over the whole show but the winners: the names and the congratulation
    // line stay in front of them, readable through the whole celebration.
    QWidget* names = controls_.winners;
    QWidget* congratulation = controls_.congratulation;
    const QObjectList& order = children();
    effects_->stackUnder(order.indexOf(names) < order.indexOf(congratulation) ? names : congratulation);
}

void MainWindow::close_celebration() {
    // Gone here and now, with its timer and its sound: a deletion left for later would wait for
    // the end of the nested loop of a draw started meanwhile, and the movie would go on unseen.
    delete effects_.data();
}

bool MainWindow::celebration_open() const { return !effects_.isNull(); }

void MainWindow::set_background_bytes(const QByteArray& bytes) {
    // Decoded no larger than the screen's own pixels: the picture is stretched over the window
    // anyway, each side on its own (a portrait photo over a landscape screen keeps its full width
    // of detail). Decoded here, not when first painted, to know whether it is a picture at all.
    QSize target(4096, 4096);
    if (auto* screen = this->screen())
        target =
            platform::device_size(screen->size().expandedTo(QSize(1024, 768)), screen->devicePixelRatio());
    background_bytes_ = bytes;
    background_ = widgets::decode_picture(bytes, target, Qt::IgnoreAspectRatio);
    background_decoded_for_ = target;
    background_scaled_ = QPixmap();
    update();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    background_scaled_ = QPixmap();
    QWidget::resizeEvent(event);
}

void MainWindow::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (background_.isNull()) {
        for (const QRect& part : event->region()) p.fillRect(part, QColor(255, 0, 0));
        return;
    }
    // Scale once per size, at the screen's own pixels, opaque and in the screen's own format:
    // a rolling frame then only copies the needed part, with no blending or conversion.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = platform::device_size(size(), ratio);
    if (background_scaled_.size() != pixels) {
        // Moved to a screen with more pixels than it was decoded for: decode again for this one.
        if (pixels.width() > background_decoded_for_.width() ||
            pixels.height() > background_decoded_for_.height()) {
            background_decoded_for_ = pixels;
            QImage again = widgets::decode_picture(background_bytes_, pixels, Qt::IgnoreAspectRatio);
            if (!again.isNull()) background_ = std::move(again);
        }
        QImage scaled = background_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (scaled.hasAlphaChannel()) {
            // Clear parts of a picture show the window's red.
            QImage opaque(scaled.size(), QImage::Format_RGB32);
            opaque.fill(QColor(255, 0, 0));
            QPainter(&opaque).drawImage(0, 0, scaled);
            scaled = std::move(opaque);
        }
        background_scaled_ = QPixmap::fromImage(std::move(scaled));
    }
    // In bands of whole pixels of the screen, copied one to one from the scaled picture.
    platform::in_screen_pixels(p, ratio, [&] {
        for (const QRect& part : event->region()) {
            const QRect area =
                QRectF(QPointF(part.topLeft()) * ratio, QPointF(part.bottomRight() + QPoint(1, 1)) * ratio)
                    .toAlignedRect() &
                QRect(QPoint(0, 0), pixels);
            platform::in_bands(
                area, [&](const QRect& band) { p.drawPixmap(band.topLeft(), background_scaled_, band); });
        }
    });
}

bool MainWindow::opens_menu_on_right_press(const QWidget* pressed) const {
    if (pressed == nullptr || pressed == this) return true;
    const widgets::Controls& c = controls_;
    const QWidget* const show[] = {c.main_title, c.subtitle, c.congratulation,
                                   c.winners,    c.progress, c.prize_picture};
    return std::find(std::begin(show), std::end(show), pressed) != std::end(show);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    // Presses that a child does not take arrive here: find the control under the pointer.
    if (event->button() == Qt::RightButton) {
        QWidget* pressed = childAt(event->position().toPoint());
        if (opens_menu_on_right_press(pressed)) {
            event->accept();
            open_popup_menu(event->globalPosition().toPoint());
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The window closes only when the program ends, and that only through the question (or a
    // restart, which ends it without asking).
    if (quitting_) {
        event->accept();
        return;
    }
    event->ignore();
    confirm_exit(*this);
}

void MainWindow::open_popup_menu(const QPoint& global_pos) {
    QAction* chosen = menu_->exec(global_pos);
    MenuCommand command;
    if (command_of(chosen, command)) run_menu_command(command);
}

void MainWindow::run_menu_command(MenuCommand command) {
    using presentation::FontTarget;
    switch (command) {
        case MenuCommand::ChangeMainTitle:
            presentation::change_main_title(*this);
            break;
        case MenuCommand::ChangeSubtitle:
            presentation::change_subtitle(*this);
            break;
        case MenuCommand::PrizeSettings:
            console::open_password_window(*this, *settings_panel_);
            break;
        case MenuCommand::ViewResults:
            console::show_results(*this);
            break;
        case MenuCommand::ExportResults:
            console::export_results(*this);
            break;
        case MenuCommand::ChangeBackground:
            presentation::change_background(*this);
            break;
        case MenuCommand::RemoveBackground:
            presentation::remove_background(*this);
            break;
        case MenuCommand::ChangeMusic:
            presentation::change_music(*this);
            break;
        case MenuCommand::EnableMusic:
            presentation::enable_music(*this);
            break;
        case MenuCommand::DisableMusic:
            presentation::disable_music(*this);
            break;
        case MenuCommand::FontMainTitle:
            presentation::choose_label_font(*this, FontTarget::main_title);
            break;
        case MenuCommand::FontSubtitle:
            presentation::choose_label_font(*this, FontTarget::subtitle);
            break;
        case MenuCommand::FontWinners:
            presentation::choose_label_font(*this, FontTarget::winners);
            break;
        case MenuCommand::FontCongratulation:
            presentation::choose_label_font(*this, FontTarget::congratulation);
            break;
        case MenuCommand::Minimise:
            minimise(*this);
            break;
        case MenuCommand::Forfeit:
            draw_cycle_->forfeit_last_winner();
            break;
        case MenuCommand::ResetInterface:
            reset_interface(*this);
            break;
        case MenuCommand::Exit:
            confirm_exit(*this);
            break;
    }
}

}  // namespace tirabel::app
