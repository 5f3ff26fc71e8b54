#include "widgets/transparent_label.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QSet>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "app/widest_fields.h"

namespace tirabel::app {
namespace {

// The smallest size the board shrinks its lines to: two fifths of the names' font, and no
// smaller than 18 pixels, the size of the smallest text the screen shows the hall anyway (the
// level's caption and progress line). A font chosen larger than the names' design size of 53
// pixels counts as that size here: it asks for big names, not for a big floor, and a batch
// of fifty must still find room.
constexpr int kDesignNamesPixels = 53;
constexpr double kFloorShare = 0.4;
constexpr int kFloorPixels = 18;

int pixel_size(const QFont& font) { return std::max(1, QFontInfo(font).pixelSize()); }

QFont at_pixel_size(const QFont& font, int size) {
    if (size == pixel_size(font)) return font;
    QFont f = font;
    f.setPixelSize(size);
    return f;
}

QString count_of_all(qint64 lines) { return QStringLiteral("……等共%1名").arg(lines); }

QStringList split_lines(const QString& all) {
    QStringList lines = all.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // A line break after the last winner ends that line; it does not start another.
    while (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

// The text's code points, each once and in first-seen order, without line ends: laid out as one
// line they pick every fallback font the text needs.
QString distinct_characters(const QString& text) {
    QString sample;
    std::vector<bool> seen_bmp(0x10000, false);
    QSet<char32_t> seen_other;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')) continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
            if (!seen_other.contains(code)) {
                seen_other.insert(code);
                sample += c;
                sample += text.at(i + 1);
            }
            ++i;
            continue;
        }
        if (seen_bmp[c.unicode()]) continue;
        seen_bmp[c.unicode()] = true;
        sample += c;
    }
    return sample;
}

// The text laid out in the font as one line: its metrics.
struct OneLine {
    qreal ascent = 0;
    qreal descent = 0;
    qreal width = 0;
};
OneLine one_line(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setNumColumns(static_cast<int>(text.size()));
    layout.endLayout();
    return {line.ascent(), line.descent(), line.naturalTextWidth()};
}

// The height a line of the sample needs as drawn in a box: the leading of the font, then the
// highest ascent and the deepest descent of the fonts it uses.
int drawn_line_height(const QString& sample, const QFont& font) {
    const QFontMetrics fm(font);
    if (sample.isEmpty()) return fm.lineSpacing();
    const OneLine line = one_line(sample, font);
    const qreal drawn = std::max<qreal>(0, fm.leading()) + line.ascent + line.descent;
    return std::max(fm.lineSpacing(), static_cast<int>(std::ceil(drawn)));
}

int ceil_int(qreal v) { return static_cast<int>(std::ceil(v)); }

}  // namespace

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

int TransparentLabel::smallest_size() const {
    const int largest = pixel_size(font());
    return std::min(largest,
                    std::max(kFloorPixels, qRound(kFloorShare * std::min(largest, kDesignNamesPixels))));
}

void TransparentLabel::set_line_room(std::function<LineRoom()> room) {
    room_ = std::move(room);
    update();
}

void TransparentLabel::set_line_source(LineSource source) {
    source_ = std::move(source);
    ++source_id_;
    widest_.clear();
    widest_font_ = QFont();
    update();
}

qreal TransparentLabel::aligned(qreal room) const {
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter) return room / 2;
    if (h & Qt::AlignRight) return room;
    return 0;
}

const TransparentLabel::Plan& TransparentLabel::plan() const {
    const std::optional<LineRoom> room = room_ ? std::optional(room_()) : std::nullopt;
    const quint64 source = source_ ? source_id_ : 0;
    const QString all = source ? QString() : text();
    const QSize size(width(), planned_height());
    if (plan_ && plan_->font == font() && plan_->size == size && plan_->alignment == alignment() &&
        plan_->device_ratio == devicePixelRatioF() && plan_->room == room && plan_->source == source &&
        plan_->text == all)
        return *plan_;
    // The prize picture or the selector moved under lines already shown, or the font or the
    // label changed: they all move. (A new text repaints where it changes by itself.)
    if (plan_ && (plan_->font != font() || plan_->size != size || plan_->alignment != alignment() ||
                  plan_->device_ratio != devicePixelRatioF() || plan_->room != room))
        const_cast<TransparentLabel*>(this)->update();
    const quint64 generation = plan_ ? plan_->generation + 1 : 1;
    plan_.emplace();
    Plan& p = *plan_;
    p.generation = generation;
    p.font = font();
    p.size = size;
    p.alignment = alignment();
    p.device_ratio = devicePixelRatioF();
    p.room = room;
    p.source = source;
    p.text = all;

    // What the lines can be: the line source's, or the text's own.
    qint64 lines = 0;
    QString sample;
    const std::vector<QStringList>* widest = &widest_;
    std::vector<QStringList> of_text;
    if (source_) {
        if (widest_font_ != font() || widest_.empty()) {
            widest_ = source_->widest ? source_->widest(font()) : std::vector<QStringList>{};
            widest_font_ = font();
        }
        lines = source_->lines;
        for (const QStringList& field : widest_) sample += field.join(QString());
        // The letters of lines yet to come reach as low as these.
        sample = distinct_characters(sample + QStringLiteral("gjpqy…"));
    } else {
        const QStringList text_lines = split_lines(all);
        lines = all.isEmpty() ? 0 : text_lines.size();
        if (room || all.contains(QLatin1Char('\t'))) {
            WidestFields fields(font());
            for (const QString& line : text_lines) fields.add(line);
            of_text = fields.widest();
        }
        widest = &of_text;
        sample = distinct_characters(all);
    }

    // The line height at the label's own font: the drawn height of the text, or closer when the
    // label's height asks for it.
    const QFontMetrics fm(font());
    const qint64 n = std::max<qint64>(1, lines);
    const qint64 text_height = size.height();
    qint64 pitch = fm.lineSpacing() * n > text_height ? fm.lineSpacing() : drawn_line_height(sample, font());
    if (pitch * n > text_height) {
        pitch = std::max<qint64>(1, text_height / n);
        p.squeezed = true;
    }
    const qint64 total = pitch * n;
    qint64 top = 0;
    if (alignment() & Qt::AlignVCenter) top = (text_height - total) / 2;
    if (alignment() & Qt::AlignBottom) top = text_height - total;

    BoardRequest request;
    request.lines = lines;
    request.top = static_cast<int>(std::clamp<qint64>(top, -(1 << 30), 1 << 30));
    request.label_width = width();
    request.largest = pixel_size(font());
    request.smallest = smallest_size();
    request.room = room;
    p.board = lay_out_board(
        request, [&](int size) { return measure(p, *widest, sample, lines, size, static_cast<int>(pitch)); });

    p.shown_font = at_pixel_size(font(), p.board.size);
    const QFontMetrics shown(p.shown_font);
    p.leading = std::max(0, shown.leading());
    p.pad = shown.height() / 16 + 2;
    // A squeezed line is cut to its box; a free one may reach out of it with glyphs that go
    // beyond their font's ascent or descent.
    p.overhang = p.squeezed ? 0 : p.board.metrics.pitch / 4 + 2;
    QList<qreal> tabs;
    for (std::size_t j = 1; j < p.board.field_x.size(); ++j) tabs.append(p.board.field_x[j]);
    pictures_.set_format(p.shown_font, tabs);
    // A new board (the prize picture moved, the window changed) may need another height.
    if (text_height_ && height() == fitted_height_ && needed_height(p) != height() && !refit_pending_) {
        refit_pending_ = true;
        auto* self = const_cast<TransparentLabel*>(this);
        QTimer::singleShot(0, self, [self] {
            self->refit_pending_ = false;
            if (self->text_height_ && self->height() == self->fitted_height_) self->fit_height();
        });
    }
    return p;
}

int TransparentLabel::planned_height() const {
    return text_height_ && height() == fitted_height_ ? *text_height_ : height();
}

int TransparentLabel::needed_height(const Plan& plan) const {
    const int asked = plan.size.height();
    const Board& b = plan.board;
    if (b.as_any_label() || !plan.room || b.places <= 0) return asked;
    qint64 rows = b.places;
    if (!b.cells.empty()) {
        rows = 0;
        for (const QPoint& c : b.cells) rows = std::max<qint64>(rows, c.y() + 1);
    }
    // The last row's box and what its letters may reach beyond it; never past the room, which
    // ends where the level selector's row begins.
    const qint64 last = b.top + rows * b.metrics.pitch + plan.overhang;
    return static_cast<int>(std::clamp<qint64>(last, asked, std::max(asked, plan.room->bottom)));
}

void TransparentLabel::set_text_height(int pixels) {
    text_height_ = pixels;
    fit_height();
}

void TransparentLabel::fit_height() {
    // The plan is made for the height asked, whatever the label's own is now.
    fitted_height_ = height();
    const int needed = std::min(needed_height(plan()), QWIDGETSIZE_MAX);
    fitted_height_ = needed;
    if (needed != height()) resize(width(), needed);
}

LineMetrics TransparentLabel::measure(const Plan& plan, const std::vector<QStringList>& widest,
                                      const QString& sample, qint64 lines, int size,
                                      int largest_pitch) const {
    const int largest = pixel_size(font());
    const QFont f = at_pixel_size(font(), size);
    const QFontMetricsF fm(f);
    LineMetrics m;
    for (const QStringList& field : widest) {
        qreal w = 0;
        for (const QString& entry : field) w = std::max(w, one_line(entry, f).width);
        m.fields.push_back(ceil_int(w));
    }
    if (m.fields.empty()) m.fields.push_back(0);
    m.gap = ceil_int(fm.horizontalAdvance(QStringLiteral("中")));
    m.pitch = size == largest
                  ? largest_pitch
                  : std::max(1, static_cast<int>(std::lround(double(largest_pitch) * size / largest)));
    // Without a room the lines simply go one below the other: nothing more to measure.
    if (!plan.room) return m;
    m.ellipsis = ceil_int(fm.horizontalAdvance(QStringLiteral("…")));
    m.summary = ceil_int(one_line(count_of_all(lines), f).width);
    // Each line is set in the middle of its box by the height of the fonts it uses; the
    // sample's fonts are those of every line.
    const QString letters = sample.isEmpty() ? QStringLiteral("中") : sample;
    const OneLine line = one_line(letters, f);
    const qreal leading = std::max(0, QFontMetrics(f).leading());
    const qreal baseline = (m.pitch - leading - (line.ascent + line.descent)) / 2 + leading + line.ascent;
    const QRectF ink = fm.tightBoundingRect(letters);
    m.baseline = static_cast<int>(std::lround(baseline));
    m.ink_top = static_cast<int>(std::floor(baseline + ink.top()));
    m.ink_bottom = ceil_int(baseline + ink.bottom());
    if (plan.squeezed) m.ink_bottom = std::min(m.ink_bottom, m.pitch);
    return m;
}

const TransparentLabel::Lines& TransparentLabel::lay_out() const {
    const Plan& p = plan();
    const QString all = text();
    if (lines_ && lines_->generation == p.generation && lines_->text == all) return *lines_;
    lines_.emplace();
    Lines& l = *lines_;
    l.text = all;
    l.generation = p.generation;
    if (!all.isEmpty() && width() > 0 && height() > 0) {
        l.lines = split_lines(all);
        // More lines than places: the last place tells how many there are.
        const qint64 places = p.board.places;
        if (places > 0 && l.lines.size() > places) {
            const qint64 n = l.lines.size();
            l.lines.resize(static_cast<qsizetype>(places));
            l.lines.back() = count_of_all(n);
            l.count_line = places - 1;
        }
    }
    const bool covering = p.board.covers_keep_clear && !l.lines.isEmpty();
    if (covering != covering_) {
        covering_ = covering;
        emit const_cast<TransparentLabel*>(this)->keep_clear_covered(covering_);
    }
    return l;
}

QString TransparentLabel::shown_text(const Lines& l, qint64 i) const {
    const QString& text = l.lines.at(static_cast<qsizetype>(i));
    const Board& b = plan_->board;
    // Columns sized from a line source are as wide as nearly every entry needs, not as the
    // widest: the rare longer field is cut to its own column.
    const bool columns = plan_->source != 0;
    if ((!b.cut_at && !columns) || i == l.count_line) return text;
    const QFontMetricsF fm(plan_->shown_font);
    // Letters round differently at each size: a field a hair wider than its column is not cut.
    const qreal slack = b.metrics.gap / 4.0;
    const qreal cut = b.cut_at ? *b.cut_at : b.table_width + slack;
    const std::vector<int>& column = b.metrics.fields;
    if (b.field_x.size() <= 1 || !text.contains(QLatin1Char('\t'))) {
        const qreal room = b.cut_at ? *b.cut_at : b.table_width;
        return fm.horizontalAdvance(text) <= room + (b.cut_at ? 0 : slack)
                   ? text
                   : fm.elidedText(text, Qt::ElideRight, room);
    }
    // Wider than the room even at the smallest size: the leading fields, which say who won,
    // stay whole, and the line ends with an ellipsis where the room does.
    const QStringList fields = text.split(QLatin1Char('\t'));
    const QString ellipsis = QStringLiteral("…");
    QStringList shown;
    for (qsizetype j = 0; j < fields.size(); ++j) {
        const auto k = static_cast<std::size_t>(j);
        const qreal x = k < b.field_x.size() ? b.field_x[k] : cut;
        const qreal width = fm.horizontalAdvance(fields[j]);
        if (columns && k < column.size() && width > column[k] + slack && x + column[k] <= cut) {
            const QString elided = fm.elidedText(fields[j], Qt::ElideRight, column[k]);
            shown.append(elided.isEmpty() ? ellipsis : elided);
            continue;
        }
        if (x + width <= cut) {
            shown.append(fields[j]);
            continue;
        }
        if (cut - x >= fm.horizontalAdvance(ellipsis)) {
            const QString elided = fm.elidedText(fields[j], Qt::ElideRight, cut - x);
            shown.append(elided.isEmpty() ? ellipsis : elided);
        } else if (!shown.isEmpty()) {
            // No room at this field's column even for the ellipsis: the field before ends with it.
            const qreal before = b.field_x[static_cast<std::size_t>(j - 1)];
            const QString last = shown.takeLast();
            shown.append(fm.horizontalAdvance(last + ellipsis) <= cut - before
                             ? last + ellipsis
                             : fm.elidedText(last, Qt::ElideRight, cut - before));
        }
        break;
    }
    return shown.join(QLatin1Char('\t'));
}

const TransparentLabel::Line& TransparentLabel::line(const Lines& l, qint64 i) const {
    auto found = l.placed.find(i);
    if (found != l.placed.end()) return found->second;
    // Only the lines on screen are ever placed; a label of many thousand lines that has been
    // painted bit by bit starts afresh.
    if (l.placed.size() > 1024) l.placed.clear();
    Line& placed = l.placed[i];
    const Plan& p = *plan_;
    const Board& b = p.board;
    placed.shape = pictures_.shape(shown_text(l, i));
    placed.box = b.cell(i);
    const LinePictures::Shape& s = *placed.shape;
    // A table of fields is set in the middle of its cell as a whole; any other line by its own
    // width. Down, each line is set in the middle of its box by the height of the fonts it uses.
    const bool table = b.field_x.size() > 1 && i != l.count_line;
    const qreal width = table ? std::min(b.table_width, b.cut_at.value_or(b.table_width)) : s.advance;
    const qreal x = placed.box.left() + aligned(b.cell_width - width);
    const qreal y = placed.box.top() + (b.metrics.pitch - p.leading - s.height) / 2 + p.leading;
    // On whole pixels of the screen, so a line drawn once can be copied to its place.
    const qreal r = p.device_ratio;
    placed.origin = QPointF(std::round(x * r) / r, std::round(y * r) / r);
    // Where its ink lands, with a margin for antialiased edges and thickened strokes.
    if (!s.ink.isEmpty()) {
        placed.bounds =
            s.ink.translated(placed.origin).toAlignedRect().adjusted(-p.pad, -p.pad, p.pad, p.pad);
        if (p.squeezed) {
            placed.cut = !placed.box.contains(placed.bounds);
            placed.bounds &= placed.box;
        }
    }
    return placed;
}

std::vector<qint64> TransparentLabel::lines_meeting(const Lines& l, const QRect& area) const {
    const qint64 n = l.lines.size();
    if (n == 0 || area.isEmpty()) return {};
    const Plan& p = *plan_;
    const Board& b = p.board;
    std::vector<qint64> meeting;
    if (!b.cells.empty()) {
        // Set in columns: no more lines than the screen has places for.
        const QRect reach = area.adjusted(-p.overhang, -p.overhang, p.overhang, p.overhang);
        for (qint64 i = 0; i < n; ++i)
            if (b.cell(i).intersects(reach)) meeting.push_back(i);
        return meeting;
    }
    const qint64 pitch = b.metrics.pitch;
    const qint64 first = std::max<qint64>(0, (area.top() - p.overhang - b.top) / pitch);
    const qint64 last = std::min<qint64>(n - 1, (area.bottom() + p.overhang - b.top) / pitch);
    for (qint64 i = first; i <= last; ++i) meeting.push_back(i);
    return meeting;
}

QStringList TransparentLabel::shown_lines() const {
    // As they are drawn: a field longer than its column, or a line longer than the room, cut.
    const Lines& l = lay_out();
    QStringList shown;
    shown.reserve(l.lines.size());
    for (qsizetype i = 0; i < l.lines.size(); ++i) shown.append(shown_text(l, i));
    return shown;
}

QRect TransparentLabel::line_bounds(qint64 i) const {
    const Lines& l = lay_out();
    if (i < 0 || i >= l.lines.size() || l.lines.at(static_cast<qsizetype>(i)).isEmpty()) return {};
    return line(l, i).bounds;
}

std::vector<std::pair<qreal, qreal>> TransparentLabel::field_spans(qint64 i) const {
    const Lines& l = lay_out();
    if (i < 0 || i >= l.lines.size()) return {};
    const Line& placed = line(l, i);
    std::vector<std::pair<qreal, qreal>> spans;
    for (const LinePictures::Shape::Part& part : placed.shape->parts) {
        const qreal left = placed.origin.x() + part.at.x();
        spans.emplace_back(left, left + part.piece->advance);
    }
    return spans;
}

bool TransparentLabel::covers_keep_clear() const {
    lay_out();
    return covering_;
}

QFont TransparentLabel::shown_font() const { return plan().shown_font; }

void TransparentLabel::paintEvent(QPaintEvent* event) {
    if (width() <= 0 || height() <= 0) return;
    const Lines& l = lay_out();
    if (l.lines.isEmpty()) return;
    QPainter p(this);
    const qreal ratio = devicePixelRatioF();
    // A batch of many thousand winners is far taller than the screen: lay out only the lines
    // that meet the part being repainted.
    for (qint64 i : lines_meeting(l, event->rect())) {
        if (l.lines.at(static_cast<qsizetype>(i)).isEmpty()) continue;
        const Line& placed = line(l, i);
        if (placed.cut) {
            p.save();
            p.setClipRect(placed.box, Qt::IntersectClip);
            pictures_.draw(p, *placed.shape, placed.origin, text_colour(), ratio);
            p.restore();
        } else {
            pictures_.draw(p, *placed.shape, placed.origin, text_colour(), ratio);
        }
    }
}

QRegion TransparentLabel::text_region() const {
    if (width() <= 0 || height() <= 0) return {};
    const Lines& l = lay_out();
    if (l.lines.isEmpty()) return {};
    // Only what the window can show: a label of many thousand lines is mostly below it.
    const QRect shown = rect() & QRect(mapFrom(window(), QPoint(0, 0)), window()->size());
    QRegion region;
    for (qint64 i : lines_meeting(l, shown))
        if (!l.lines.at(static_cast<qsizetype>(i)).isEmpty()) region += line(l, i).bounds & rect();
    return region;
}

QRect TransparentLabel::text_bounds() const { return text_region().boundingRect(); }

void TransparentLabel::show_text(const QString& text) {
    if (text == this->text()) return;
    if (!isVisible() || !updatesEnabled()) {
        setText(text);
        return;
    }
    // Where each line shown now paints, before the text changes.
    const Lines& before = lay_out();
    const quint64 generation = plan_->generation;
    const QStringList lines_before = before.lines;
    const QRect shown = rect() & QRect(mapFrom(window(), QPoint(0, 0)), window()->size());
    std::unordered_map<qint64, QRect> bounds_before;
    for (qint64 i : lines_meeting(before, shown)) bounds_before[i] = line(before, i).bounds;

    // QLabel repaints its whole area on a new text; keep it to the pixels that change.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);

    const Lines& now = lay_out();
    QRect changed;
    if (plan_->generation == generation) {
        // The lines keep their places: only those whose text changed are repainted.
        for (qint64 i : lines_meeting(now, shown))
            if (i >= lines_before.size() ||
                lines_before.at(static_cast<qsizetype>(i)) != now.lines.at(static_cast<qsizetype>(i)))
                changed |= line(now, i).bounds;
        for (const auto& [i, bounds] : bounds_before)
            if (i >= now.lines.size() ||
                lines_before.at(static_cast<qsizetype>(i)) != now.lines.at(static_cast<qsizetype>(i)))
                changed |= bounds;
    } else {
        for (const auto& [i, bounds] : bounds_before) changed |= bounds;
        changed |= text_region().boundingRect();
    }
    // One rectangle: as good as the lines' own and cheaper to paint and to send to the screen.
    if (!changed.isEmpty()) update(changed & rect());
}

}  // namespace tirabel::app
