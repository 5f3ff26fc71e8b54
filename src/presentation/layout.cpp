#include "presentation/layout.h"

#include <QComboBox>
#include <QGroupBox>
#include <QMouseEvent>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "presentation/titles.h"
#include "store/config_keys.h"
#include "text/number.h"
#include "widgets/image_button.h"
#include "widgets/interactive_move.h"
#include "widgets/picture_box.h"
#include "widgets/transparent_label.h"
#include "widgets/window_parts.h"

namespace tirabel::presentation {
namespace {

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

void align_button_group(const widgets::WindowParts& window) {
    const widgets::Controls& c = window.controls;
    QWidget* start = c.start;
    QWidget* stop = c.stop;
    QWidget* handle = c.button_handle;
    set_top(handle, start->y());
    set_left(handle, start->x() + start->width());
    set_top(stop, handle->y());
    set_left(stop, handle->x() - stop->width());
}

void place_presentation_controls(const widgets::WindowParts& window, QSize screen) {
    const int W = screen.width();
    const int H = screen.height();
    const widgets::Controls& c = window.controls;
    QWidget* start = c.start;
    QWidget* stop = c.stop;
    set_left(start, centred_left(W, start->width()));
    set_left(stop, centred_left(W, stop->width()));
    QWidget* winners = c.winners;
    set_left(winners, 0);
    set_width(winners, W);
    set_left(c.congratulation, 0);
    set_top(c.selector, H - c.selector->height() - 40);
    for (QWidget* label : {c.level_caption, c.progress}) set_top(label, H - label->height() - 35);
    window.widget.setGeometry(0, 0, W, H);
    for (QWidget* label : {c.main_title, c.congratulation, c.subtitle}) set_width(label, W);
    // The prize picture and its name, still at their design place, keep it relative to the
    // screen, as on the 1024 x 768 screen the show was laid out for: to the right of the names,
    // which are centred on the screen. Left where they are on a wide screen they would cover the
    // middle of a batch of winners. A stored place still wins (restore_positions).
    for (QWidget* prize : {static_cast<QWidget*>(c.prize_picture), static_cast<QWidget*>(c.prize_name)})
        prize->move(scaled_to_screen(prize->pos(), screen));
    restore_titles(window);
    QWidget* handle = c.button_handle;
    set_top(handle, start->y());
    set_left(handle, start->x() + start->width());
}

void restore_positions(const widgets::WindowParts& window, QSize screen) {
    const int H = screen.height();
    store::ConfigFile& config = window.config;
    auto value = [&](const store::ConfigKey& key) { return text::text_to_int(config.read(key)); };
    auto present = [&](const store::ConfigKey& key) { return !config.read(key).empty(); };
    auto restore = [&](QWidget* c, const store::PositionKeys& keys) {
        set_left(c, value(keys.left));
        set_top(c, value(keys.top));
    };
    auto keep_on_screen = [&](QWidget* c) {
        if (c->y() >= H) set_top(c, H - 70);
    };

    const widgets::Controls& c = window.controls;
    if (present(store::kMainTitlePlace.left)) restore(c.main_title, store::kMainTitlePlace);
    if (present(store::kSubtitlePlace.top)) restore(c.subtitle, store::kSubtitlePlace);
    if (present(store::kWinnersPlace.top)) restore(c.winners, store::kWinnersPlace);
    if (present(store::kCongratulationPlace.top)) restore(c.congratulation, store::kCongratulationPlace);
    if (present(store::kSelectorPlace.top)) {
        restore(c.selector, store::kSelectorPlace);
        keep_on_screen(c.selector);
    }
    if (present(store::kProgressPlace.top)) {
        restore(c.progress, store::kProgressPlace);
        keep_on_screen(c.progress);
    }
    if (present(store::kLevelCaptionPlace.top)) {
        restore(c.level_caption, store::kLevelCaptionPlace);
        keep_on_screen(c.level_caption);
    }
    if (present(store::kStartPlace.top)) {
        restore(c.start, store::kStartPlace);
        restore(c.stop, store::kStopPlace);
        restore(c.button_handle, store::kButtonHandlePlace);
    }
    if (present(store::kPrizePicturePlace.top)) {
        restore(c.prize_picture, store::kPrizePicturePlace);
        QWidget* picture = c.prize_picture;
        QWidget* name = c.prize_name;
        set_top(name, picture->y() - name->height());
        set_left(name, picture->x());
    }
    QWidget* selector = c.selector;
    if (selector->y() > H - 5) set_top(selector, c.level_caption->y());
}

namespace {

enum class FollowUp { none, prize_name, button_group };

struct DragRow {
    QWidget* pressed;
    std::vector<QWidget*> moves;  // each move awaited in turn
    FollowUp follow_up;
    std::vector<store::PositionKeys> keys;  // of each control stored, in this order
    std::vector<QWidget*> stored;
    std::vector<QWidget*> raises;  // the last one ends on top
};

std::vector<DragRow> drag_table(const widgets::Controls& c) {
    const std::vector<QWidget*> group_controls = {c.start, c.stop, c.button_handle};
    const std::vector<store::PositionKeys> group_keys = {store::kStartPlace, store::kStopPlace,
                                                         store::kButtonHandlePlace};
    return {
        {c.main_title,
         {c.main_title},
         FollowUp::none,
         {store::kMainTitlePlace},
         {c.main_title},
         {c.panel.group}},
        {c.subtitle, {c.subtitle}, FollowUp::none, {store::kSubtitlePlace}, {c.subtitle}, {c.panel.group}},
        {c.winners,
         {c.winners},
         FollowUp::none,
         {store::kWinnersPlace},
         {c.winners},
         {c.panel.group, c.selector, c.start, c.stop}},
        {c.congratulation,
         {c.congratulation},
         FollowUp::none,
         {store::kCongratulationPlace},
         {c.congratulation},
         {c.panel.group, c.selector}},
        {c.selector, {c.selector}, FollowUp::none, {store::kSelectorPlace}, {c.selector}, {}},
        {c.level_caption,
         {c.level_caption},
         FollowUp::none,
         {store::kLevelCaptionPlace},
         {c.level_caption},
         {}},
        {c.progress, {c.progress}, FollowUp::none, {store::kProgressPlace}, {c.progress}, {}},
        {c.prize_picture,
         {c.prize_picture},
         FollowUp::prize_name,
         {store::kPrizePicturePlace},
         {c.prize_picture},
         {}},
        // The group is raised after its move, so a drop onto the names line does not bury the
        // buttons beneath it (the draw raises them after each draw for the same reason).
        {c.button_handle, {c.start}, FollowUp::button_group, group_keys, group_controls, group_controls},
        // Only with Ctrl held: a plain press starts the draw.
        {c.start,
         {c.start, c.stop, c.start},
         FollowUp::button_group,
         group_keys,
         group_controls,
         group_controls},
    };
}

std::optional<DragRow> row_of(const widgets::Controls& c, const QWidget* pressed) {
    for (DragRow& row : drag_table(c))
        if (row.pressed == pressed) return std::move(row);
    return std::nullopt;
}

// Raising a control nested in the settings panel (分组框1) brings the panel forward with it:
// that is what puts it in front of a label dragged beneath it.
void raise_in_window(const widgets::WindowParts& window, QWidget* c) {
    for (; c && c != &window.widget; c = c->parentWidget()) c->raise();
}

// The left presses on the show elements, before the elements themselves see them.
class LayoutEditor final : public QObject {
public:
    explicit LayoutEditor(const widgets::WindowParts& window) : QObject(&window.widget), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return false;
        auto* press = static_cast<QMouseEvent*>(event);
        auto* pressed = qobject_cast<QWidget*>(watched);
        if (press->button() != Qt::LeftButton || !pressed) return false;
        if (pressed == window_.controls.start &&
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
    widgets::WindowParts window_;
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

void raise_selector_and_buttons(const widgets::WindowParts& window) {
    const widgets::Controls& c = window.controls;
    for (QWidget* control : {static_cast<QWidget*>(c.selector), static_cast<QWidget*>(c.start),
                             static_cast<QWidget*>(c.stop), static_cast<QWidget*>(c.button_handle)})
        control->raise();
}

void keep_winners_in_view(const widgets::WindowParts& window) {
    const widgets::Controls& c = window.controls;
    widgets::TransparentLabel* names = c.winners;
    // The label asks for its room whenever it lays out its lines, several times a frame while
    // the names roll: the controls are taken once.
    const std::array<const QWidget*, 3> row = {c.selector, c.level_caption, c.progress};
    const std::array<const QWidget*, 2> prize = {c.prize_picture, c.prize_name};
    names->set_line_room([window, names, row, prize] {
        const QRect label = names->geometry();
        board::LineRoom room;
        room.left = -label.left();
        room.right = window.widget.width() - label.left();
        // The row of the level selector stays free, wherever it has been put below the names.
        int bottom = window.widget.height();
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
        names, &widgets::TransparentLabel::keep_clear_covered, &window.widget,
        [window, names](bool covered) {
            widgets::PictureBox* picture = window.controls.prize_picture;
            QWidget* name = window.controls.prize_name;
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

void install_layout_editing(const widgets::WindowParts& window) {
    auto* editor = new LayoutEditor(window);
    for (const DragRow& row : drag_table(window.controls)) row.pressed->installEventFilter(editor);
}

void drag_to_move(const widgets::WindowParts& window, QWidget* pressed, QPoint press_global) {
    const widgets::Controls& c = window.controls;
    const std::optional<DragRow> row = row_of(c, pressed);
    if (!row) return;
    for (QWidget* moved : row->moves) {
        widgets::interactive_move(moved, press_global);
        if (window.actions.quitting()) return;  // the program ended during the drag
    }

    switch (row->follow_up) {
        case FollowUp::none:
            break;
        case FollowUp::prize_name: {
            QWidget* picture = c.prize_picture;
            QWidget* name = c.prize_name;
            set_top(name, picture->y() - name->height());
            set_left(name, picture->x());
            break;
        }
        case FollowUp::button_group:
            align_button_group(window);
            break;
    }

    store::ConfigFile& config = window.config;
    for (std::size_t i = 0; i < row->stored.size(); ++i) {
        const QWidget* stored = row->stored[i];
        config.write(row->keys[i].left, std::to_string(stored->x()));
        config.write(row->keys[i].top, std::to_string(stored->y()));
    }
    for (QWidget* raised : row->raises) raise_in_window(window, raised);
}

}  // namespace tirabel::presentation
