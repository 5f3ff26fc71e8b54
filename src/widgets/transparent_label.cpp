#include "widgets/transparent_label.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <unordered_map>

namespace tirabel::widgets {

TransparentLabel::TransparentLabel(QWidget* parent) : QLabel(parent) {
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void TransparentLabel::set_text_colour(QColor colour) {
    if (text_colour() == colour && palette().color(QPalette::Text) == colour) return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

QColor TransparentLabel::text_colour() const { return palette().color(QPalette::WindowText); }

int TransparentLabel::smallest_size() const { return board::smallest_size(font()); }

void TransparentLabel::set_line_room(std::function<LineRoom()> room) {
    board_.set_line_room(std::move(room));
    update();
}

void TransparentLabel::set_line_source(LineSource source, QStringList also, board::Entries entries) {
    board_.set_line_source(std::move(source), std::move(also), entries);
    update();
}

board::Label TransparentLabel::as_shown() const {
    return {font(), QSize(width(), planned_height()), alignment(), devicePixelRatioF(), text()};
}

void TransparentLabel::plan() {
    const board::WinnersBoard::Planned planned = board_.plan(as_shown());
    if (planned.moved) update();
    // A new board (the prize picture moved, the window changed) may need another height.
    if (planned.fresh && text_height_ && height() == fitted_height_ && board_.needed_height() != height() &&
        !refit_pending_) {
        refit_pending_ = true;
        QTimer::singleShot(0, this, [this] {
            refit_pending_ = false;
            if (text_height_ && height() == fitted_height_) fit_height();
        });
    }
}

void TransparentLabel::lay_out() {
    plan();
    if (board_.lay_out(text(), width() > 0 && height() > 0))
        emit keep_clear_covered(board_.covers_keep_clear());
}

int TransparentLabel::planned_height() const {
    return text_height_ && height() == fitted_height_ ? *text_height_ : height();
}

void TransparentLabel::set_text_height(int pixels) {
    text_height_ = pixels;
    fit_height();
}

void TransparentLabel::fit_height() {
    // The plan is made for the height asked, whatever the label's own is now.
    fitted_height_ = height();
    plan();
    const int needed = std::min(board_.needed_height(), QWIDGETSIZE_MAX);
    fitted_height_ = needed;
    if (needed != height()) resize(width(), needed);
}

QStringList TransparentLabel::shown_lines() {
    // As they are drawn: a field longer than its column, or a line longer than the room, cut.
    lay_out();
    QStringList shown;
    shown.reserve(board_.lines().size());
    for (qsizetype i = 0; i < board_.lines().size(); ++i) shown.append(board_.shown_text(i));
    return shown;
}

QRect TransparentLabel::line_bounds(qint64 i) {
    lay_out();
    const QStringList& lines = board_.lines();
    if (i < 0 || i >= lines.size() || lines.at(static_cast<qsizetype>(i)).isEmpty()) return {};
    return board_.place(i).bounds;
}

std::vector<std::pair<qreal, qreal>> TransparentLabel::field_spans(qint64 i) {
    lay_out();
    if (i < 0 || i >= board_.lines().size()) return {};
    return board_.field_spans(i);
}

bool TransparentLabel::covers_keep_clear() {
    lay_out();
    return board_.covers_keep_clear();
}

QFont TransparentLabel::shown_font() {
    plan();
    return board_.shown_font();
}

void TransparentLabel::paintEvent(QPaintEvent* event) {
    if (width() <= 0 || height() <= 0) return;
    lay_out();
    const QStringList& lines = board_.lines();
    if (lines.isEmpty()) return;
    QPainter p(this);
    const qreal ratio = devicePixelRatioF();
    // A batch of many thousand winners is far taller than the screen: lay out only the lines
    // that meet the part being repainted.
    for (qint64 i : board_.lines_meeting(event->rect())) {
        if (lines.at(static_cast<qsizetype>(i)).isEmpty()) continue;
        const board::WinnersBoard::Line& placed = board_.place(i);
        if (placed.cut) {
            p.save();
            p.setClipRect(placed.box, Qt::IntersectClip);
            board_.pictures().draw(p, *placed.shape, placed.origin, text_colour(), ratio);
            p.restore();
        } else {
            board_.pictures().draw(p, *placed.shape, placed.origin, text_colour(), ratio);
        }
    }
}

QRect TransparentLabel::shown_part() const {
    // Only what the window can show: a label of many thousand lines is mostly below it.
    return rect() & QRect(mapFrom(window(), QPoint(0, 0)), window()->size());
}

QRegion TransparentLabel::region_of(board::WinnersBoard& board, const QRect& shown, const QRect& label) {
    const QStringList& lines = board.lines();
    if (lines.isEmpty()) return {};
    QRegion region;
    for (qint64 i : board.lines_meeting(shown))
        if (!lines.at(static_cast<qsizetype>(i)).isEmpty()) region += board.place(i).bounds & label;
    return region;
}

QRegion TransparentLabel::text_region() {
    if (width() <= 0 || height() <= 0) return {};
    lay_out();
    return region_of(board_, shown_part(), rect());
}

QRegion TransparentLabel::text_region() const {
    if (width() <= 0 || height() <= 0) return {};
    board::WinnersBoard board = board_;
    board.plan(as_shown());
    board.lay_out(text(), true);
    return region_of(board, shown_part(), rect());
}

void TransparentLabel::show_text(const QString& text) {
    if (text == this->text()) return;
    if (!isVisible() || !updatesEnabled()) {
        setText(text);
        return;
    }
    // Where each line shown now paints, before the text changes.
    lay_out();
    const quint64 generation = board_.generation();
    const QStringList lines_before = board_.lines();
    const QRect shown = shown_part();
    std::unordered_map<qint64, QRect> bounds_before;
    for (qint64 i : board_.lines_meeting(shown)) bounds_before[i] = board_.place(i).bounds;

    // QLabel repaints its whole area on a new text; keep it to the pixels that change.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);

    lay_out();
    const QStringList& now = board_.lines();
    QRect changed;
    if (board_.generation() == generation) {
        // The lines keep their places: only those whose text changed are repainted.
        for (qint64 i : board_.lines_meeting(shown))
            if (i >= lines_before.size() ||
                lines_before.at(static_cast<qsizetype>(i)) != now.at(static_cast<qsizetype>(i)))
                changed |= board_.place(i).bounds;
        for (const auto& [i, bounds] : bounds_before)
            if (i >= now.size() ||
                lines_before.at(static_cast<qsizetype>(i)) != now.at(static_cast<qsizetype>(i)))
                changed |= bounds;
    } else {
        for (const auto& [i, bounds] : bounds_before) changed |= bounds;
        changed |= text_region().boundingRect();
    }
    // One rectangle: as good as the lines' own and cheaper to paint and to send to the screen.
    if (!changed.isEmpty()) update(changed & rect());
}

}  // namespace tirabel::widgets
