#include "presentation/layout.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/interactive_move.h"
#include "app/main_window.h"
#include "app/picture_box.h"
#include "app/transparent_label.h"
#include "presentation/titles.h"
#include "store/config_keys.h"
#include "text/number.h"

namespace tirabel::presentation {
namespace {

QWidget* w(app::MainWindow& window, const char* name) { return window.control(QString::fromUtf8(name)); }

constexpr QSize kDesignScreen(1024, 768);

void set_left(QWidget* c, int left) { c->move(left, c->y()); }
void set_top(QWidget* c, int top) { c->move(c->x(), top); }
void set_width(QWidget* c, int width) { c->resize(width, c->height()); }

// Halves are exact and the sum truncated toward zero.
int centred_left(int screen_width, int width) {
    return text::truncate_to_int(screen_width / 2.0 - width / 2.0);
}

// A place on the 1024 x 768 design screen, at the same share of this screen (truncated).
QPoint scaled_to_screen(QPoint design, QSize screen) {
    return QPoint(static_cast<int>(std::int64_t{design.x()} * screen.width() / kDesignScreen.width()),
                  static_cast<int>(std::int64_t{design.y()} * screen.height() / kDesignScreen.height()));
}

}  // namespace

void align_button_group(app::MainWindow& window) {
    QWidget* start = w(window, "超级按钮_开始");
    QWidget* stop = w(window, "超级按钮_停止");
    QWidget* handle = w(window, "透明标签_按钮移动");
    set_top(handle, start->y());
    set_left(handle, start->x() + start->width());
    set_top(stop, handle->y());
    set_left(stop, handle->x() - stop->width());
}

void place_presentation_controls(app::MainWindow& window, QSize screen) {
    const int W = screen.width();
    const int H = screen.height();
    QWidget* start = w(window, "超级按钮_开始");
    QWidget* stop = w(window, "超级按钮_停止");
    set_left(start, centred_left(W, start->width()));
    set_left(stop, centred_left(W, stop->width()));
    QWidget* winners = w(window, "透明标签_中奖人");
    set_left(winners, 0);
    set_width(winners, W);
    set_left(w(window, "透明标签_恭喜"), 0);
    for (const char* name : {"组合框1"}) set_top(w(window, name), H - w(window, name)->height() - 40);
    for (const char* name : {"透明标签_奖项等级", "透明标签_抽取进度"})
        set_top(w(window, name), H - w(window, name)->height() - 35);
    window.setGeometry(0, 0, W, H);
    for (const char* name : {"透明标签_主标题", "透明标签_恭喜", "透明标签_副标题"})
        set_width(w(window, name), W);
    // The prize picture and its name, still at their design place, keep it relative to the
    // screen, as on the 1024 x 768 screen the show was laid out for: to the right of the names,
    // which are centred on the screen. Left where they are on a wide screen they would cover the
    // middle of a batch of winners. A stored place still wins (restore_positions).
    for (const char* name : {"图片框_奖品", "透明标签_奖品名称"})
        w(window, name)->move(scaled_to_screen(w(window, name)->pos(), screen));
    restore_titles(window);
    QWidget* handle = w(window, "透明标签_按钮移动");
    set_top(handle, start->y());
    set_left(handle, start->x() + start->width());
}

void restore_positions(app::MainWindow& window, QSize screen) {
    const int H = screen.height();
    store::ConfigFile& config = window.config();
    auto value = [&](const store::ConfigKey& key) { return text::text_to_int(config.read(key)); };
    auto present = [&](const store::ConfigKey& key) { return !config.read(key).empty(); };
    auto restore = [&](const char* name, const store::PositionKeys& keys) {
        QWidget* c = w(window, name);
        set_left(c, value(keys.left));
        set_top(c, value(keys.top));
    };
    auto keep_on_screen = [&](const char* name) {
        QWidget* c = w(window, name);
        if (c->y() >= H) set_top(c, H - 70);
    };

    if (present(store::kMainTitlePlace.left)) restore("透明标签_主标题", store::kMainTitlePlace);
    if (present(store::kSubtitlePlace.top)) restore("透明标签_副标题", store::kSubtitlePlace);
    if (present(store::kWinnersPlace.top)) restore("透明标签_中奖人", store::kWinnersPlace);
    if (present(store::kCongratulationPlace.top)) restore("透明标签_恭喜", store::kCongratulationPlace);
    if (present(store::kSelectorPlace.top)) {
        restore("组合框1", store::kSelectorPlace);
        keep_on_screen("组合框1");
    }
    if (present(store::kProgressPlace.top)) {
        restore("透明标签_抽取进度", store::kProgressPlace);
        keep_on_screen("透明标签_抽取进度");
    }
    if (present(store::kLevelCaptionPlace.top)) {
        restore("透明标签_奖项等级", store::kLevelCaptionPlace);
        keep_on_screen("透明标签_奖项等级");
    }
    if (present(store::kStartPlace.top)) {
        restore("超级按钮_开始", store::kStartPlace);
        restore("超级按钮_停止", store::kStopPlace);
        restore("透明标签_按钮移动", store::kButtonHandlePlace);
    }
    if (present(store::kPrizePicturePlace.top)) {
        restore("图片框_奖品", store::kPrizePicturePlace);
        QWidget* picture = w(window, "图片框_奖品");
        QWidget* name = w(window, "透明标签_奖品名称");
        set_top(name, picture->y() - name->height());
        set_left(name, picture->x());
    }
    QWidget* selector = w(window, "组合框1");
    if (selector->y() > H - 5) set_top(selector, w(window, "透明标签_奖项等级")->y());
}

namespace {

enum class FollowUp { none, prize_name, button_group };

struct DragRow {
    const char* pressed;
    std::vector<const char*> moves;  // each move awaited in turn
    FollowUp follow_up;
    std::vector<store::PositionKeys> keys;  // of each control stored, in this order
    std::vector<const char*> stored;
    std::vector<const char*> raises;  // the last one ends on top
};

const std::vector<DragRow>& drag_table() {
    static const std::vector<const char*> group_controls = {"超级按钮_开始", "超级按钮_停止",
                                                            "透明标签_按钮移动"};
    static const std::vector<store::PositionKeys> group_keys = {store::kStartPlace, store::kStopPlace,
                                                                store::kButtonHandlePlace};
    static const std::vector<DragRow> rows = {
        {"透明标签_主标题",
         {"透明标签_主标题"},
         FollowUp::none,
         {store::kMainTitlePlace},
         {"透明标签_主标题"},
         {"分组框1"}},
        {"透明标签_副标题",
         {"透明标签_副标题"},
         FollowUp::none,
         {store::kSubtitlePlace},
         {"透明标签_副标题"},
         {"分组框1"}},
        {"透明标签_中奖人",
         {"透明标签_中奖人"},
         FollowUp::none,
         {store::kWinnersPlace},
         {"透明标签_中奖人"},
         {"分组框1", "组合框1", "超级按钮_开始", "超级按钮_停止"}},
        {"透明标签_恭喜",
         {"透明标签_恭喜"},
         FollowUp::none,
         {store::kCongratulationPlace},
         {"透明标签_恭喜"},
         {"分组框1", "组合框1"}},
        {"组合框1", {"组合框1"}, FollowUp::none, {store::kSelectorPlace}, {"组合框1"}, {}},
        {"透明标签_奖项等级",
         {"透明标签_奖项等级"},
         FollowUp::none,
         {store::kLevelCaptionPlace},
         {"透明标签_奖项等级"},
         {}},
        {"透明标签_抽取进度",
         {"透明标签_抽取进度"},
         FollowUp::none,
         {store::kProgressPlace},
         {"透明标签_抽取进度"},
         {}},
        {"图片框_奖品",
         {"图片框_奖品"},
         FollowUp::prize_name,
         {store::kPrizePicturePlace},
         {"图片框_奖品"},
         {}},
        // The group is raised after its move, so a drop onto the names line does not bury the
        // buttons beneath it (the draw raises them after each draw for the same reason).
        {"透明标签_按钮移动",
         {"超级按钮_开始"},
         FollowUp::button_group,
         group_keys,
         group_controls,
         group_controls},
        // Only with Ctrl held: a plain press starts the draw.
        {"超级按钮_开始",
         {"超级按钮_开始", "超级按钮_停止", "超级按钮_开始"},
         FollowUp::button_group,
         group_keys,
         group_controls,
         group_controls},
    };
    return rows;
}

const DragRow* row_of(const QWidget* pressed) {
    for (const DragRow& row : drag_table())
        if (pressed->objectName() == QString::fromUtf8(row.pressed)) return &row;
    return nullptr;
}

// Raising a control nested in the settings panel (分组框1) brings the panel forward with it:
// that is what puts it in front of a label dragged beneath it.
void raise_in_window(app::MainWindow& window, QWidget* c) {
    for (; c && c != &window; c = c->parentWidget()) c->raise();
}

// The left presses on the show elements, before the elements themselves see them.
class LayoutEditor final : public QObject {
public:
    explicit LayoutEditor(app::MainWindow& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return false;
        auto* press = static_cast<QMouseEvent*>(event);
        auto* pressed = qobject_cast<QWidget*>(watched);
        if (press->button() != Qt::LeftButton || !pressed) return false;
        if (pressed->objectName() == QStringLiteral("超级按钮_开始") &&
            (press->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) !=
                Qt::ControlModifier)
            return false;
        const QPoint before = pressed->pos();
        drag_to_move(window_, pressed, press->globalPosition().toPoint());
        // A click on the selector that did not move it is still a click on the selector.
        if (auto* selector = qobject_cast<QComboBox*>(pressed); selector && selector->pos() == before)
            selector->showPopup();
        return true;
    }

private:
    app::MainWindow& window_;
};

// What lies over the prize picture while the names cover it: the picture dimmed when the names
// are light (the usual yellow or white on a bright photo), washed pale when they are dark, so
// either reads over its lightest or darkest parts. A light colour is one that stands out more
// against black than against white (relative luminance above 0.18).
QColor veil_under(QColor names) {
    const auto linear = [](qreal c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const qreal luminance =
        0.2126 * linear(names.redF()) + 0.7152 * linear(names.greenF()) + 0.0722 * linear(names.blueF());
    return luminance > 0.18 ? QColor(0, 0, 0, 150) : QColor(255, 255, 255, 150);
}

}  // namespace

void raise_selector_and_buttons(app::MainWindow& window) {
    for (const char* name : {"组合框1", "超级按钮_开始", "超级按钮_停止", "透明标签_按钮移动"})
        w(window, name)->raise();
}

void keep_winners_in_view(app::MainWindow& window) {
    auto* names = window.control<app::TransparentLabel>(QStringLiteral("透明标签_中奖人"));
    // The label asks for its room whenever it lays out its lines, several times a frame while
    // the names roll: the controls are looked up once.
    const std::array<const QWidget*, 3> row = {w(window, "组合框1"), w(window, "透明标签_奖项等级"),
                                               w(window, "透明标签_抽取进度")};
    const std::array<const QWidget*, 2> prize = {w(window, "图片框_奖品"), w(window, "透明标签_奖品名称")};
    names->set_line_room([&window, names, row, prize] {
        const QRect label = names->geometry();
        app::LineRoom room;
        room.left = -label.left();
        room.right = window.width() - label.left();
        // The row of the level selector stays free, wherever it has been put below the names.
        int bottom = window.height();
        for (const QWidget* c : row)
            if (!c->isHidden() && c->y() > label.top()) bottom = std::min(bottom, c->y());
        room.bottom = bottom - label.top();
        for (const QWidget* c : prize)
            if (!c->isHidden() && !c->geometry().isEmpty())
                room.keep_clear |= c->geometry().translated(-label.topLeft());
        return room;
    });
    // Winners that cannot all go beside the prize picture are shown over it, whole: the names go
    // in front of it, the picture veiled so they read on it, until they leave its place again.
    QObject::connect(
        names, &app::TransparentLabel::keep_clear_covered, &window,
        [&window, names](bool covered) {
            auto* picture = window.control<app::PictureBox>(QStringLiteral("图片框_奖品"));
            QWidget* name = w(window, "透明标签_奖品名称");
            if (covered) {
                picture->stackUnder(names);
                name->stackUnder(picture);
                picture->set_veil(veil_under(names->text_colour()));
            } else {
                names->stackUnder(name);
                picture->set_veil(QColor());
            }
        },
        Qt::QueuedConnection);
}

void install_layout_editing(app::MainWindow& window) {
    auto* editor = new LayoutEditor(window);
    for (const DragRow& row : drag_table()) w(window, row.pressed)->installEventFilter(editor);
}

void drag_to_move(app::MainWindow& window, QWidget* pressed, QPoint press_global) {
    const DragRow* row = row_of(pressed);
    if (!row) return;
    for (const char* name : row->moves) {
        app::interactive_move(w(window, name), press_global);
        if (window.quitting()) return;  // the program ended during the drag
    }

    switch (row->follow_up) {
        case FollowUp::none:
            break;
        case FollowUp::prize_name: {
            QWidget* picture = w(window, "图片框_奖品");
            QWidget* name = w(window, "透明标签_奖品名称");
            set_top(name, picture->y() - name->height());
            set_left(name, picture->x());
            break;
        }
        case FollowUp::button_group:
            align_button_group(window);
            break;
    }

    store::ConfigFile& config = window.config();
    for (std::size_t i = 0; i < row->stored.size(); ++i) {
        const QWidget* c = w(window, row->stored[i]);
        config.write(row->keys[i].left, std::to_string(c->x()));
        config.write(row->keys[i].top, std::to_string(c->y()));
    }
    for (const char* name : row->raises) raise_in_window(window, w(window, name));
}

}  // namespace tirabel::presentation
