#include "app/widgets.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImageReader>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRawFont>
#include <QScreen>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <vector>

namespace tirabel::app {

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

namespace {

// Lines drawn once are kept up to this much memory per label, each no larger than the second;
// both grow with the screen's pixels per point, so 200 % keeps as many lines as 100 %.
constexpr qint64 kPictureBudget = 32 << 20;
constexpr qint64 kLargestPicture = 1 << 20;
// Qt's raster engine caches the letters of fonts up to this many pixels high; bigger ones it
// draws from their outlines every time (raising its limit, QT_MAX_CACHED_GLYPH_SIZE, makes
// letters of 128 pixels and more vanish in Qt 6.4).
constexpr int kLargestCachedGlyph = 64;

// The text's code points, each once and in first-seen order, without line ends: laid out as one
// line they pick every fallback font the text needs.
QString distinct_characters(const QString& text) {
    QString sample;
    std::vector<bool> seen_bmp(0x10000, false);
    QSet<char32_t> seen_other;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) continue;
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

}  // namespace

int TransparentLabel::drawn_line_height(const QString& all) const {
    const QFontMetrics fm(font());
    int height = fm.lineSpacing();
    const QString sample = distinct_characters(all);
    if (sample.isEmpty()) return height;
    // A line drawn in a box is placed by the height of the fonts it actually uses: the leading
    // of the label's font, then the highest ascent and the deepest descent.
    QTextLayout layout(sample, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setNumColumns(static_cast<int>(sample.size()));
    layout.endLayout();
    const qreal drawn = std::max<qreal>(0, fm.leading()) + line.ascent() + line.descent();
    return std::max(height, static_cast<int>(std::ceil(drawn)));
}

void TransparentLabel::set_line_room(std::function<LineRoom()> room) {
    room_ = std::move(room);
    lines_.reset();
    update();
}

const TransparentLabel::Lines& TransparentLabel::lay_out() const {
    const QString all = text();
    const std::optional<LineRoom> room = room_ ? std::optional(room_()) : std::nullopt;
    if (lines_ && all == lines_->text && font() == lines_->font && size() == lines_->size &&
        alignment() == lines_->alignment && devicePixelRatioF() == lines_->device_ratio) {
        if (room == lines_->room) return *lines_;
        // The prize picture or the selector moved under lines already shown: they all move.
        const_cast<TransparentLabel*>(this)->update();
    }
    lines_.emplace();
    Lines& l = *lines_;
    l.text = all;
    l.font = font();
    l.size = size();
    l.alignment = alignment();
    l.device_ratio = devicePixelRatioF();
    l.outlines = QFontInfo(font()).pixelSize() * l.device_ratio > kLargestCachedGlyph;
    l.room = room;
    l.column_width = width();
    if (all.isEmpty() || width() <= 0 || height() <= 0) return l;
    l.lines = all.split(QLatin1Char('\n'));
    for (QString& line : l.lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // A line break after the last winner ends that line; it does not start another.
    while (l.lines.size() > 1 && l.lines.back().isEmpty()) l.lines.removeLast();
    const qint64 n = l.lines.size();
    const QFontMetrics fm(font());
    l.leading = std::max(0, fm.leading());
    l.pad = fm.height() / 16 + 2;
    // A label that cannot even take the font's own spacing is squeezed whatever the text.
    l.pitch = fm.lineSpacing() * n > height() ? fm.lineSpacing() : drawn_line_height(all);
    if (l.pitch * n > height()) {
        l.pitch = std::max<qint64>(1, height() / n);
        l.squeezed = true;
    }
    const qint64 total = l.pitch * n;
    if (alignment() & Qt::AlignVCenter) l.top = (height() - total) / 2;
    if (alignment() & Qt::AlignBottom) l.top = height() - total;
    // A squeezed line is cut to its box; a free one may reach out of it with glyphs that go
    // beyond their font's ascent or descent.
    l.overhang = l.squeezed ? 0 : l.pitch / 4 + 2;
    if (room && l.top + total > room->bottom && ink_bottom(l, n - 1) > room->bottom) set_in_columns(l, *room);
    if (l.covers_keep_clear != covering_) {
        covering_ = l.covers_keep_clear;
        emit const_cast<TransparentLabel*>(this)->keep_clear_covered(covering_);
    }
    return l;
}

namespace {

// How many columns of `width`, `gap` apart, a span of `room` pixels takes.
qint64 columns_in(qint64 room, qint64 width, qint64 gap) {
    return room < width ? 0 : 1 + (room - width) / (width + gap);
}

}  // namespace

void TransparentLabel::set_in_columns(Lines& l, const LineRoom& room) const {
    const qint64 n = l.lines.size();
    // A row fits while the letters of its line do: the last one's box may reach a little past
    // the bottom, into the room a line leaves below its letters.
    const qint64 below_box = ink_bottom(l, 0) - (l.top + l.pitch);
    const qint64 most_rows = std::max<qint64>(1, (room.bottom - l.top - below_box) / l.pitch);
    const qint64 gap = l.pitch;
    const qint64 room_width = std::max(1, room.right - room.left);
    const QFontMetricsF fm(font());
    // A line wider than the whole room is cut with an ellipsis rather than at the screen's edges.
    auto width_of = [&](QString& line) {
        qreal advance = shape(line)->advance;
        if (advance > room_width) {
            line = fm.elidedText(line, Qt::ElideRight, static_cast<qreal>(room_width));
            advance = shape(line)->advance;
        }
        return static_cast<qint64>(std::ceil(advance));
    };
    // Only the lines that can be shown are measured: a batch of many thousand winners fills the
    // screen long before its end.
    qint64 widest = 1;
    qint64 measured = 0;
    while (measured < n && measured < columns_in(room_width, widest, gap) * most_rows)
        widest = std::max(widest, width_of(l.lines[measured++]));
    const bool all_fit = n <= columns_in(room_width, widest, gap) * most_rows;
    // More lines than places: the last place tells how many there are.
    QString summary = all_fit ? QString() : QStringLiteral("……等共%1名").arg(n);
    if (!all_fit) widest = std::max(widest, width_of(summary));
    const qint64 step = widest + gap;

    // The spans beside the prize picture, where the lines leave it in view.
    struct Span {
        qint64 left, right;
        qint64 width() const { return right - left; }
    };
    const QRect& picture = room.keep_clear;
    const bool in_the_way = !picture.isEmpty() && picture.top() < room.bottom && picture.bottom() >= l.top &&
                            picture.right() >= room.left && picture.left() < room.right;
    std::vector<Span> beside;
    if (in_the_way) {
        beside.push_back({room.left, picture.left() - gap});
        beside.push_back({picture.right() + 1 + gap, room.right});
    }
    const Span whole{room.left, room.right};
    const qint64 centre = room.left + room_width / 2;
    auto block_of = [&](qint64 columns) { return columns * widest + (columns - 1) * gap; };
    // Where a block of columns goes in a span: as near to the middle of the room as it can.
    auto left_in = [&](const Span& span, qint64 columns) {
        const qint64 block = block_of(columns);
        return std::clamp(centre - block / 2, span.left, std::max(span.left, span.right - block));
    };
    l.column_width = static_cast<int>(widest);
    l.column_step = static_cast<int>(step);
    // The places of `columns` columns of `rows` rows starting at `left`, column by column, up to
    // `limit` of them; with `around` set, places the picture would cover are left out.
    auto places = [&](qint64 columns, qint64 rows, qint64 left, qint64 limit, bool around) {
        l.column_left = static_cast<int>(left);
        std::vector<QPoint> cells;
        for (qint64 c = 0; c < columns; ++c)
            for (qint64 r = 0; r < rows && qint64(cells.size()) < limit; ++r)
                if (!around || !l.box(c, r).intersects(picture)) cells.emplace_back(int(c), int(r));
        return cells;
    };

    qint64 left = left_in(whole, 1);
    std::vector<QPoint> cells;
    if (all_fit) {
        // As few columns as it takes, their lines evened out: beside the picture when they fit
        // there, else around it.
        const qint64 columns = (n + most_rows - 1) / most_rows;
        const qint64 rows = (n + columns - 1) / columns;
        left = left_in(whole, columns);
        const bool covered =
            in_the_way && left < picture.right() + 1 && left + block_of(columns) > picture.left();
        qint64 nearest = -1;
        for (const Span& span : beside) {
            const qint64 distance = std::abs(left_in(span, columns) - left);
            if (covered && span.width() >= block_of(columns) && (nearest < 0 || distance < nearest)) {
                nearest = distance;
                left = left_in(span, columns);
            }
        }
        if (!covered || nearest >= 0) {
            cells = places(columns, rows, left, n, false);
        } else {
            for (qint64 c = columns; cells.empty() && c <= columns_in(room_width, widest, gap); ++c)
                for (qint64 r = (n + c - 1) / c; cells.empty() && r <= most_rows; ++r) {
                    std::vector<QPoint> tried = places(c, r, left_in(whole, c), n, true);
                    if (qint64(tried.size()) == n) {
                        cells = std::move(tried);
                        left = left_in(whole, c);
                    }
                }
            // No way round the picture: every winner still shows, over it.
            if (cells.empty()) cells = places(columns, rows, left, n, false);
        }
    } else {
        // Not every line has a place: fill the columns the room takes, whichever way shows more
        // of them, the widest span beside the picture or the whole width with the picture's
        // places left out; the last place says how many there are.
        const qint64 most_columns = std::max<qint64>(1, columns_in(room_width, widest, gap));
        left = left_in(whole, most_columns);
        cells = places(most_columns, most_rows, left, n, in_the_way);
        for (const Span& span : beside) {
            const qint64 columns = columns_in(span.width(), widest, gap);
            if (columns > 0 && columns * most_rows >= qint64(cells.size())) {
                left = left_in(span, columns);
                cells = places(columns, most_rows, left, n, false);
            }
        }
        // A picture over the whole room: the lines go where they can, over it.
        if (cells.empty()) cells = places(most_columns, most_rows, left, n, false);
        if (qint64(cells.size()) < n) {
            l.lines.resize(static_cast<qsizetype>(cells.size()));
            l.lines.back() = summary;
        }
    }
    l.column_left = static_cast<int>(left);
    for (const QPoint cell : cells)
        l.covers_keep_clear = l.covers_keep_clear || l.box(cell.x(), cell.y()).intersects(picture);
    l.cells = std::move(cells);
    l.placed.clear();  // placed in one column while measuring
}

QStringList TransparentLabel::shown_lines() const { return lay_out().lines; }

qint64 TransparentLabel::ink_bottom(const Lines& l, qint64 i) const {
    const Line& placed = line(l, i);
    const QString& text = l.lines.at(static_cast<qsizetype>(i));
    if (text.isEmpty()) return placed.box.top();
    // The letters themselves: a font's own glyph boxes reach well below them.
    const qreal baseline = placed.origin.y() + placed.shape->layout.lineAt(0).ascent();
    const auto bottom =
        static_cast<qint64>(std::ceil(baseline + QFontMetricsF(font()).tightBoundingRect(text).bottom()));
    // A squeezed line is cut at the end of its box.
    return l.squeezed ? std::min<qint64>(bottom, placed.box.bottom() + 1) : bottom;
}

QRect TransparentLabel::line_bounds(qint64 i) const {
    const Lines& l = lay_out();
    if (i < 0 || i >= l.lines.size() || l.lines.at(static_cast<qsizetype>(i)).isEmpty()) return {};
    return line(l, i).bounds;
}

std::shared_ptr<const TransparentLabel::Shape> TransparentLabel::shape(const QString& text) const {
    if (font() != shapes_font_) {
        shapes_.clear();
        picture_bytes_ = 0;
        letters_.clear();
        letter_bytes_ = 0;
        shapes_font_ = font();
    }
    if (auto found = shapes_.constFind(text); found != shapes_.constEnd()) return *found;
    // The same names come round again and again while they roll: keep the last few hundred.
    if (shapes_.size() >= 512) {
        shapes_.clear();
        picture_bytes_ = 0;
    }
    auto shaped = std::make_shared<Shape>();
    shaped->layout.setText(text);
    shaped->layout.setFont(font());
    shaped->layout.setCacheEnabled(true);
    shaped->layout.beginLayout();
    QTextLine line = shaped->layout.createLine();
    line.setNumColumns(static_cast<int>(text.size()));
    line.setPosition(QPointF(0, 0));
    shaped->layout.endLayout();
    shaped->advance = line.naturalTextWidth();
    shaped->height = line.ascent() + line.descent();
    for (const QGlyphRun& run : shaped->layout.glyphRuns()) shaped->ink |= run.boundingRect();
    shapes_.insert(text, shaped);
    return shaped;
}

const TransparentLabel::Line& TransparentLabel::line(const Lines& l, qint64 i) const {
    auto found = l.placed.find(i);
    if (found != l.placed.end()) return found->second;
    // Only the lines on screen are ever placed; a label of many thousand lines that has been
    // painted bit by bit starts afresh.
    if (l.placed.size() > 1024) l.placed.clear();
    Line& placed = l.placed[i];
    placed.shape = shape(l.lines.at(static_cast<qsizetype>(i)));
    qint64 column = 0, row = i;
    if (!l.cells.empty()) {
        column = l.cells[static_cast<std::size_t>(i)].x();
        row = l.cells[static_cast<std::size_t>(i)].y();
    }
    placed.box = l.box(column, row);
    const int box_left = placed.box.left();
    const qint64 box_top = l.top + row * l.pitch;
    // Placed as a centred line of text in its box: across by the alignment, down by the
    // height of the fonts it uses.
    const Shape& s = *placed.shape;
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    qreal x = box_left;
    if (h & Qt::AlignHCenter) x += (l.column_width - s.advance) / 2;
    if (h & Qt::AlignRight) x += l.column_width - s.advance;
    const qreal y = static_cast<qreal>(box_top) + (l.pitch - l.leading - s.height) / 2 + l.leading;
    // On whole pixels of the screen, so a line drawn once can be copied to its place.
    const qreal r = l.device_ratio;
    placed.origin = QPointF(std::round(x * r) / r, std::round(y * r) / r);
    // Where its ink lands, with a margin for antialiased edges and thickened strokes.
    if (!s.ink.isEmpty()) {
        placed.bounds =
            s.ink.translated(placed.origin).toAlignedRect().adjusted(-l.pad, -l.pad, l.pad, l.pad);
        if (l.squeezed) {
            placed.cut = !placed.box.contains(placed.bounds);
            placed.bounds &= placed.box;
        }
    }
    return placed;
}

std::vector<qint64> TransparentLabel::lines_meeting(const Lines& l, const QRect& area) const {
    const qint64 n = l.lines.size();
    if (n == 0 || area.isEmpty()) return {};
    std::vector<qint64> meeting;
    if (!l.cells.empty()) {
        // Set in columns: no more lines than the screen has places for.
        const QRect reach = area.adjusted(-l.overhang, -l.overhang, l.overhang, l.overhang);
        for (qint64 i = 0; i < n; ++i) {
            const QPoint cell = l.cells[static_cast<std::size_t>(i)];
            if (l.box(cell.x(), cell.y()).intersects(reach)) meeting.push_back(i);
        }
        return meeting;
    }
    const qint64 first = std::max<qint64>(0, (area.top() - l.overhang - l.top) / l.pitch);
    const qint64 last = std::min<qint64>(n - 1, (area.bottom() + l.overhang - l.top) / l.pitch);
    for (qint64 i = first; i <= last; ++i) meeting.push_back(i);
    return meeting;
}

void TransparentLabel::paintEvent(QPaintEvent* event) {
    if (width() <= 0 || height() <= 0) return;
    const Lines& l = lay_out();
    if (l.lines.isEmpty()) return;
    QPainter p(this);
    p.setFont(font());
    p.setPen(text_colour());
    // A batch of many thousand winners is far taller than the screen: lay out only the lines
    // that meet the part being repainted.
    for (qint64 i : lines_meeting(l, event->rect())) {
        if (l.lines.at(static_cast<qsizetype>(i)).isEmpty()) continue;
        const Line& placed = line(l, i);
        if (placed.cut) {
            p.save();
            p.setClipRect(placed.box, Qt::IntersectClip);
            draw_line(p, placed);
            p.restore();
        } else {
            draw_line(p, placed);
        }
    }
}

namespace {

// The part of a picture that is not fully transparent.
QRect opaque_part(const QImage& picture) {
    int top = picture.height(), bottom = -1, left = picture.width(), right = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(row[x]) == 0) continue;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

void TransparentLabel::draw_line(QPainter& p, const Line& line) const {
    const Shape& s = *line.shape;
    // A line seen once is drawn; one that comes round again (a name of a small list while the
    // names roll, a title) is drawn once more into a picture of its own and copied from then on.
    // The picture has the screen's own pixels, so it is as sharp as the line drawn.
    const qreal ratio = devicePixelRatioF();
    const QRect area =
        QRectF(s.ink.topLeft() * ratio, s.ink.bottomRight() * ratio).toAlignedRect().adjusted(-2, -2, 2, 2);
    // Once the label's pictures reach their budget, further lines are drawn: while a long list
    // rolls, the pictures kept serve their share of each frame, where clearing them to make room
    // for others would only draw every line twice over.
    const qint64 bytes = qint64(area.width()) * area.height() * 4;
    const bool kept = s.picture_colour.isValid();
    // Letters drawn from their outlines cost as much the first time as drawing the picture:
    // those lines get their picture at once.
    const bool worth_keeping = ++s.uses > (lines_->outlines ? 0 : 1) && !area.isEmpty() &&
                               bytes <= kLargestPicture * ratio * ratio &&
                               (kept || picture_bytes_ + bytes <= kPictureBudget * ratio * ratio);
    if (!worth_keeping) {
        s.layout.draw(&p, line.origin);
        return;
    }
    if (s.picture_colour != text_colour() || s.picture_ratio != ratio) {
        picture_bytes_ -= s.picture.sizeInBytes();
        QImage drawn(area.size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        if (!lines_->outlines || !draw_from_letters(drawn, area.topLeft(), s, ratio)) {
            QPainter drawing(&drawn);
            drawing.translate(-area.topLeft());
            drawing.scale(ratio, ratio);
            drawing.setPen(text_colour());
            s.layout.draw(&drawing, QPointF(0, 0));
        }
        const QRect ink = opaque_part(drawn);
        s.picture = ink.isEmpty() ? QImage() : drawn.copy(ink);
        s.picture_offset = area.topLeft() + ink.topLeft();  // in pixels of the screen
        s.picture_ratio = ratio;
        s.picture_colour = text_colour();
        picture_bytes_ += s.picture.sizeInBytes();
    }
    if (s.picture.isNull()) return;
    // Both the line's origin and the picture's offset are whole pixels of the screen: copied in
    // the screen's own pixels, the picture goes one to one, the cheapest way Qt has.
    const QPointF origin = line.origin * ratio;
    const QPoint at = QPoint(qRound(origin.x()), qRound(origin.y())) + s.picture_offset;
    in_screen_pixels(p, ratio, [&] { p.drawImage(at, s.picture); });
}

bool TransparentLabel::draw_from_letters(QImage& drawn, QPoint area_top_left, const Shape& s, qreal ratio) const {
    // Lines drawn along: the letters alone would leave them out.
    const QFont f = font();
    if (f.underline() || f.overline() || f.strikeOut()) return false;
    if (letters_colour_ != text_colour() || letters_ratio_ != ratio) {
        letters_.clear();
        letter_bytes_ = 0;
        letters_colour_ = text_colour();
        letters_ratio_ = ratio;
    }
    const QList<QGlyphRun> runs = s.layout.glyphRuns();
    QPainter drawing(&drawn);
    for (const QGlyphRun& run : runs) {
        const QRawFont font = run.rawFont();
        const QString face = QStringLiteral("%1|%2|%3|%4|")
                                 .arg(font.familyName(), font.styleName())
                                 .arg(font.pixelSize())
                                 .arg(font.weight());
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QString key = face + QString::number(glyphs[i]);
            auto found = letters_.constFind(key);
            if (found == letters_.constEnd()) {
                // Bounded like the lines' pictures: past it, the line is drawn as a whole.
                if (letter_bytes_ > kPictureBudget * ratio * ratio) return false;
                const QRectF bounds = font.boundingRect(glyphs[i]);
                const QRect area = QRectF(bounds.topLeft() * ratio, bounds.bottomRight() * ratio)
                                       .toAlignedRect()
                                       .adjusted(-2, -2, 2, 2);
                Letter letter{QImage(area.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied),
                              area.topLeft()};
                letter.picture.fill(Qt::transparent);
                QPainter p(&letter.picture);
                p.translate(-area.topLeft());
                p.scale(ratio, ratio);
                p.setPen(text_colour());
                QGlyphRun one;
                one.setRawFont(font);
                one.setGlyphIndexes({glyphs[i]});
                one.setPositions({QPointF(0, 0)});
                p.drawGlyphRun(QPointF(0, 0), one);
                p.end();
                letter_bytes_ += letter.picture.sizeInBytes();
                found = letters_.insert(key, std::move(letter));
            }
            // On the nearest whole pixel of the screen: half a pixel at most, at letters this big.
            const QPoint pen(qRound(positions[i].x() * ratio), qRound(positions[i].y() * ratio));
            drawing.drawImage(pen + found->offset - area_top_left, found->picture);
        }
    }
    return true;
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
    const QRegion before = text_region();
    // QLabel repaints its whole area on a new text; keep it to the pixels that change.
    setAttribute(Qt::WA_UpdatesDisabled, true);
    setText(text);
    setAttribute(Qt::WA_UpdatesDisabled, false);
    // One rectangle: as good as the lines' own and cheaper to paint and to send to the screen.
    update((before + text_region()).boundingRect());
}

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

namespace {

// Pressed, the button darkens; the background around it stays as it is.
QImage darkened(const QImage& face) {
    QImage pressed = face.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!pressed.isNull()) {
        QPainter p(&pressed);
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(pressed.rect(), QColor(0, 0, 0, 50));
    }
    return pressed;
}

}  // namespace

void ImageButton::set_face(const QImage& face, const QImage& sharper) {
    face_ = face;
    pressed_face_ = darkened(face);
    sharper_face_ = sharper;
    sharper_pressed_face_ = darkened(sharper);
    update();
}

void ImageButton::paintEvent(QPaintEvent*) {
    const bool sharp = devicePixelRatioF() > 1 && !sharper_face_.isNull();
    const QImage& face =
        sharp ? (isDown() ? sharper_pressed_face_ : sharper_face_) : (isDown() ? pressed_face_ : face_);
    if (width() <= 0 || height() <= 0 || face.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), face);
}

namespace {

// A remote's key as the space bar: pressed, the button goes down; released, it clicks; a key
// held down repeats nothing.
bool as_space(QAbstractButton& button, QKeyEvent* event) {
    if (event->key() != Qt::Key_PageDown && event->key() != Qt::Key_PageUp) return false;
    QKeyEvent space(event->type(), Qt::Key_Space, event->modifiers(), QStringLiteral(" "),
                    event->isAutoRepeat());
    QCoreApplication::sendEvent(&button, &space);
    event->setAccepted(space.isAccepted());
    return true;
}

}  // namespace

void ImageButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!event->isAutoRepeat()) click();
        return;
    }
    if (as_space(*this, event)) return;
    QAbstractButton::keyPressEvent(event);
}

void ImageButton::keyReleaseEvent(QKeyEvent* event) {
    if (as_space(*this, event)) return;
    QAbstractButton::keyReleaseEvent(event);
}

namespace {

// A reader of picture bytes held in memory; pictures come out turned by their orientation tag.
struct BytesReader {
    explicit BytesReader(const QByteArray& bytes) {
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setAutoTransform(true);
    }
    QBuffer buffer;
    QImageReader reader;
};

}  // namespace

QSize device_size(QSize points, qreal ratio) {
    return QSize(static_cast<int>(std::ceil(points.width() * ratio)),
                 static_cast<int>(std::ceil(points.height() * ratio)));
}

QImage decode_picture(const QByteArray& bytes, QSize max_size, Qt::AspectRatioMode mode) {
    if (bytes.isEmpty()) return {};
    BytesReader in(bytes);
    QImageReader& reader = in.reader;
    const QSize size = reader.size();
    if (!size.isValid()) return {};
    // The reader scales before it turns a picture by its orientation tag.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize bound = turned ? max_size.transposed() : max_size;
    if (size.width() > bound.width() || size.height() > bound.height())
        reader.setScaledSize(mode == Qt::KeepAspectRatio ? size.scaled(bound, Qt::KeepAspectRatio)
                                                         : size.boundedTo(bound));
    return reader.read();
}

QImage decode_picture_corner(const QByteArray& bytes, QSize part, QSize* natural) {
    if (natural) *natural = QSize();
    if (bytes.isEmpty()) return {};
    BytesReader in(bytes);
    QImageReader& reader = in.reader;
    QSize size = reader.size();
    if (!size.isValid()) return {};
    // Turned pictures are clipped after turning only by cutting the whole picture: read those
    // whole and cut here. The JPEG reader cuts while decoding, a line at a time.
    const bool turned = reader.transformation() != QImageIOHandler::TransformationNone;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
    if (natural) *natural = size;
    const QSize shown = size.boundedTo(part);
    if (shown != size && !turned) reader.setClipRect(QRect(QPoint(0, 0), shown));
    QImage image = reader.read();
    if (image.isNull() && shown != size) {
        // A reader that cannot cut first and finds the whole picture too big: show it shrunk
        // rather than not at all.
        return decode_picture(bytes, part);
    }
    if (!image.isNull() && image.size() != shown) image = image.copy(QRect(QPoint(0, 0), shown));
    return image;
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 0, 0));
    setPalette(p);
}

void PictureBox::set_picture_bytes(const QByteArray& bytes) {
    bytes_ = bytes;
    sharper_ = QImage();
    decode();
    update();
}

void PictureBox::set_picture_image(const QImage& image, const QImage& sharper) {
    bytes_.clear();
    natural_ = image.size();
    image_ = image;
    sharper_ = sharper;
    update();
}

qreal PictureBox::picture_scale(QSize natural) const {
    // A picture with the pixels to fill the box at the screen's own pixels is shown at those,
    // sharp. A smaller one is shown as on a screen of one pixel per point, so a picture made
    // for the box still fills it instead of being tiled at a fraction of its size.
    const qreal ratio = devicePixelRatioF();
    if (ratio > 1 && natural.width() >= width() * ratio && natural.height() >= height() * ratio) return ratio;
    return 1;
}

QSize PictureBox::showable_size() const {
    const qreal scale = picture_scale(natural_);
    QSize limit(4096, 4096);
    if (auto* screen = this->screen()) limit = screen->size().expandedTo(QSize(1024, 768));
    return device_size(size(), scale).boundedTo(limit * scale).expandedTo(QSize(1, 1));
}

void PictureBox::decode() {
    natural_ = QSize();
    if (!bytes_.isEmpty()) {
        // The picture's own size first: it decides at how many of its pixels per point it shows.
        BytesReader in(bytes_);
        natural_ = in.reader.size();
        if (in.reader.transformation() & QImageIOHandler::TransformationRotate90) natural_.transpose();
    }
    image_ = decode_picture_corner(bytes_, showable_size(), &natural_);
    image_.setDevicePixelRatio(picture_scale(natural_));
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A box grown past the decoded corner of a larger picture shows more of it; one that the
    // picture no longer fills at the screen's own pixels shows it at one pixel per point.
    if (bytes_.isEmpty() || image_.isNull()) return;
    const QSize wanted = natural_.boundedTo(showable_size());
    if (wanted != image_.size() || picture_scale(natural_) != image_.devicePixelRatio()) decode();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    const QImage& image = !sharper_.isNull() && devicePixelRatioF() > 1 ? sharper_ : image_;
    if (image.isNull()) return;
    QPainter p(this);
    // A mistyped size can make the box millions of pixels wide and high: tile only the part
    // being repainted, on the grid of tiles that starts at the box's top-left corner.
    const QRect area = event->rect() & rect();
    if (area.isEmpty()) return;
    const QSizeF tile = image.deviceIndependentSize();
    const qreal w = tile.width(), h = tile.height();
    for (qreal y = std::floor(area.top() / h) * h; y <= area.bottom(); y += h)
        for (qreal x = std::floor(area.left() / w) * w; x <= area.right(); x += w)
            p.drawImage(QPointF(x, y), image);
}

}  // namespace tirabel::app
