#include "console/level_selection.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <optional>
#include <utility>

#include "console/prize_pictures.h"
#include "draw/draw_cycle.h"
#include "draw/level_rules.h"
#include "widgets/image_button.h"
#include "widgets/picture_box.h"
#include "widgets/text_access.h"
#include "widgets/transparent_label.h"
#include "widgets/window_parts.h"

namespace tirabel::console {

namespace {

// Qt closes the open list and chooses its item already on the shortcut check that comes
// before a key press, and delivers the press itself after. On X the press goes to the list's
// own window, closed by now, and is lost. On Wayland the keyboard stays with the main window,
// so the press goes on to its focus: Start, which choosing the level has just given it, and the
// draw would begin. So the press of the key that chose the item is taken away here, on both:
// it is the one that carries the same key and time as the check.
class ListKeys final : public QObject {
public:
    explicit ListKeys(QAbstractItemView* list) : QObject(list), list_(list) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (type == QEvent::ShortcutOverride) {
            if (watched == list_ && list_->isVisible()) {
                chosen_with_ = {key->key(), key->timestamp()};
                // The press may come to any window (or after a message the choice showed).
                QCoreApplication::instance()->installEventFilter(this);
            }
            return false;
        }
        if (!chosen_with_ || *chosen_with_ != std::pair{key->key(), key->timestamp()}) return false;
        chosen_with_.reset();
        QCoreApplication::instance()->removeEventFilter(this);
        return true;
    }

private:
    QAbstractItemView* list_;
    std::optional<std::pair<int, quint64>> chosen_with_;
};

}  // namespace

void keep_list_keys_in_the_list(const widgets::WindowParts& window) {
    QAbstractItemView* list = window.controls.selector->view();
    // Before the list's own filter, which closes it.
    list->installEventFilter(new ListKeys(list));
}

void fill_level_selector(const widgets::WindowParts& window) {
    auto* selector = window.controls.selector;
    selector->clear();
    for (int k = 1; k <= draw::kLevelCount; ++k) {
        const std::string name = window.level_fields.level_name(k);
        if (!name.empty())
            selector->addItem(widgets::to_qstring(name), QByteArray(name.data(), qsizetype(name.size())));
    }
    selector->setCurrentIndex(-1);
}

void select_level(const widgets::WindowParts& window) {
    draw::PrizeTable& table = window.prize_table;
    draw::DrawState& state = window.draw_state;
    const std::string s = window.actions.selector_text();

    // A closed level is refused and nothing else changes.
    if (!table.is_available(s)) {
        window.platform.dialogs.message(QString::fromUtf8(draw::kLevelUnavailableMessage));
        return;
    }
    // Start takes the focus, and the level's draw goes on after the winners it already has.
    window.controls.start->setFocus();
    const auto k = table.find_level(s);
    const std::optional<draw::LevelStart> start =
        k ? std::optional(draw::level_start(table, *k)) : std::nullopt;
    state.next_winner_number = start ? start->next_winner_number : 1;

    // A level drawn from before in this run shows how many it has.
    if (k && table.drawn_count(*k) > 0) {
        widgets::set_text_bytes(window.controls.progress,
                                draw::DrawCycle::progress_text(s, table.drawn_count(*k)));
    }

    // The level's name above its picture.
    widgets::set_text_bytes(window.controls.prize_name, s);

    // Its picture and end number.
    if (!s.empty() && k) {
        load_prize_picture(window, *k);
        state.end_number = start->end_number;
    }

    // Picture and name show only with a picture that can be shown.
    const bool shown = window.controls.prize_picture->has_picture();
    window.controls.prize_picture->setVisible(shown);
    window.controls.prize_name->setVisible(shown);
}

}  // namespace tirabel::console
