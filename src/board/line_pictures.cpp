#include "board/line_pictures.h"

#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextOption>
#include <algorithm>
#include <utility>

#include "platform/painting.h"

namespace tirabel::board {
namespace {

// Lines drawn once are kept up to this much memory, each no larger than the second; both grow
// with the screen's pixels per point, so 200 % keeps as many lines as 100 %.
constexpr qint64 kPictureBudget = 32 << 20;
constexpr qint64 kLargestPicture = 1 << 20;
// The same names come round again and again while they roll: the last few hundred are kept.
constexpr qsizetype kKeptShapes = 512;
// Fields recur far more than whole lines (a list's names and departments): a few thousand.
constexpr qsizetype kKeptPieces = 4096;
// A line gets a picture of its own when it is drawn again after this many times: putting the
// picture together costs a few drawings of the line, and the names of a list of a thousand come
// round too seldom to repay it; a title repainted under the fireworks soon does.
constexpr int kUsesBeforePicture = 3;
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

// Where a line's ink lands in pixels of the screen, with a margin for antialiased edges.
QRect ink_area(const LinePictures::Shape& s, qreal ratio) {
    return QRectF(s.ink.topLeft() * ratio, s.ink.bottomRight() * ratio)
        .toAlignedRect()
        .adjusted(-2, -2, 2, 2);
}

// A field cut after each run of spaces, so that the words that recur (a list's names and
// departments) are shaped once: words side by side stand where the field shaped whole puts them,
// as long as it runs left to right. Text with a right-to-left letter is ordered by the field as a
// whole and stays one piece.
QStringList words(const QString& field) {
    for (qsizetype i = 0; i < field.size(); ++i) {
        char32_t c = field.at(i).unicode();
        if (field.at(i).isHighSurrogate() && i + 1 < field.size()) {
            c = QChar::surrogateToUcs4(field.at(i), field.at(i + 1));
            ++i;
        }
        switch (QChar::direction(c)) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
            case QChar::DirFSI:
                return {field};
            default:
                break;
        }
    }
    QStringList words;
    qsizetype start = 0;
    for (qsizetype i = 1; i < field.size(); ++i)
        if (field.at(i - 1) == QLatin1Char(' ') && field.at(i) != QLatin1Char(' ')) {
            words.append(field.mid(start, i - start));
            start = i;
        }
    words.append(field.mid(start));
    return words;
}

}  // namespace

void LinePictures::set_format(const QFont& font, const QList<qreal>& tabs) {
    if (font == font_ && tabs == tabs_) return;
    if (font != font_) {
        pieces_.clear();
        older_pieces_.clear();
        letters_.clear();
        faces_.clear();
        face_fonts_.clear();
        letter_bytes_ = 0;
    }
    font_ = font;
    tabs_ = tabs;
    shapes_.clear();
    picture_bytes_ = 0;
}

std::shared_ptr<const LinePictures::Piece> LinePictures::piece(const QString& text) {
    if (auto found = pieces_.constFind(text); found != pieces_.constEnd()) return *found;
    // Kept in two generations: when the newer is full it becomes the older, and what is met
    // again from the older comes back, so the names and departments that recur outlive the
    // numbers seen once.
    if (pieces_.size() >= kKeptPieces) older_pieces_ = std::exchange(pieces_, {});
    if (auto found = older_pieces_.constFind(text); found != older_pieces_.constEnd())
        return *pieces_.insert(text, *found);
    auto shaped = std::make_shared<Piece>();
    shaped->layout.setText(text);
    shaped->layout.setFont(font_);
    const bool tabbed = text.contains(QLatin1Char('\t'));
    if (tabbed) {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        shaped->layout.setTextOption(option);
    }
    shaped->layout.setCacheEnabled(true);
    shaped->layout.beginLayout();
    QTextLine line = shaped->layout.createLine();
    // A line as many characters wide holds them all, unless a tab takes it further than Qt
    // reckons: a line with tabs is as wide as it needs.
    if (tabbed) {
        line.setLineWidth(1 << 24);
    } else {
        line.setNumColumns(static_cast<int>(text.size()));
    }
    line.setPosition(QPointF(0, 0));
    shaped->layout.endLayout();
    shaped->advance = line.naturalTextWidth();
    shaped->reach = line.cursorToX(static_cast<int>(text.size()));
    shaped->ascent = line.ascent();
    shaped->descent = line.descent();
    for (const QGlyphRun& run : shaped->layout.glyphRuns()) {
        shaped->ink |= run.boundingRect();
        const QRawFont font = run.rawFont();
        auto known = faces_.constFind(font);
        if (known == faces_.constEnd()) {
            known = faces_.insert(font, face_fonts_.size());
            face_fonts_.push_back(font);
        }
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            shaped->glyphs.push_back({(*known << 32) | glyphs[i], positions[i]});
    }
    pieces_.insert(text, shaped);
    return shaped;
}

std::shared_ptr<const LinePictures::Shape> LinePictures::shape(const QString& text) {
    if (auto found = shapes_.constFind(text); found != shapes_.constEnd()) return *found;
    if (shapes_.size() >= kKeptShapes) {
        shapes_.clear();
        picture_bytes_ = 0;
    }
    auto shaped = std::make_shared<Shape>();
    // Each field starts at its tab stop, or right after the field before when that one reaches
    // past it; within a field, word follows word.
    const QStringList fields = tabs_.isEmpty() ? QStringList{text} : text.split(QLatin1Char('\t'));
    qreal x = 0, ascent = 0, descent = 0;
    for (qsizetype j = 0; j < fields.size(); ++j) {
        if (j > 0 && j - 1 < tabs_.size()) x = std::max(x, tabs_[j - 1]);
        for (const QString& word : words(fields[j])) {
            const std::shared_ptr<const Piece> part = piece(word);
            shaped->parts.push_back({part, QPointF(x, 0), static_cast<int>(j)});
            shaped->advance = x + part->advance;
            x += part->reach;
            ascent = std::max(ascent, part->ascent);
            descent = std::max(descent, part->descent);
        }
    }
    shaped->height = ascent + descent;
    for (Shape::Part& part : shaped->parts) {
        part.at.setY(ascent - part.piece->ascent);  // on one baseline
        if (!part.piece->ink.isEmpty()) shaped->ink |= part.piece->ink.translated(part.at);
    }
    shapes_.insert(text, shaped);
    return shaped;
}

void LinePictures::draw(QPainter& p, const Shape& s, QPointF origin, QColor colour, qreal ratio) {
    // A line seen once is drawn once, put together from pictures of its letters: each letter is
    // drawn once for good, and copying it costs a fraction of what Qt's own drawing of text
    // does (it blends every letter anew, and draws the letters of big fonts from their outlines
    // every time). While a list of thousands rolls, nearly every name is new, and its letters
    // are the ones seen before. A line that comes round again is put together once more into a
    // picture of the screen's own pixels and copied whole from then on. Once the pictures reach
    // their budget, further lines are put together each time: while a long list rolls, the
    // pictures kept serve their share of each frame, where clearing them to make room for
    // others would only draw every line twice over.
    const QRect area = ink_area(s, ratio);
    const qint64 bytes = qint64(area.width()) * area.height() * 4;
    const bool kept = s.picture_colour.isValid();
    const bool worth_keeping = ++s.uses > kUsesBeforePicture && !area.isEmpty() &&
                               bytes <= kLargestPicture * ratio * ratio &&
                               (kept || picture_bytes_ + bytes <= kPictureBudget * ratio * ratio);
    // Both the line's origin and the picture's offset are whole pixels of the screen: in the
    // screen's own pixels, a picture goes one to one, the cheapest way Qt has.
    const QPoint at(qRound(origin.x() * ratio), qRound(origin.y() * ratio));
    if (!worth_keeping) {
        bool drawn = false;
        platform::in_screen_pixels(p, ratio, [&] { drawn = draw_from_letters(p, at, s, colour, ratio); });
        if (!drawn) {
            p.setPen(colour);
            for (const Shape::Part& part : s.parts) part.piece->layout.draw(&p, origin + part.at);
        }
        return;
    }
    if (s.picture_colour != colour || s.picture_ratio != ratio) keep_picture(s, colour, ratio);
    if (s.picture.isNull()) return;
    platform::in_screen_pixels(p, ratio, [&] { p.drawImage(at + s.picture_offset, s.picture); });
}

void LinePictures::keep_picture(const Shape& s, QColor colour, qreal ratio) {
    picture_bytes_ -= s.picture.sizeInBytes();
    const QRect area = ink_area(s, ratio);
    QImage drawn(area.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter drawing(&drawn);
        if (!draw_from_letters(drawing, -area.topLeft(), s, colour, ratio)) {
            drawing.translate(-area.topLeft());
            drawing.scale(ratio, ratio);
            drawing.setPen(colour);
            for (const Shape::Part& part : s.parts) part.piece->layout.draw(&drawing, part.at);
        }
    }
    const QRect ink = opaque_part(drawn);
    s.picture = ink.isEmpty() ? QImage() : drawn.copy(ink);
    s.picture_offset = area.topLeft() + ink.topLeft();
    s.picture_ratio = ratio;
    s.picture_colour = colour;
    picture_bytes_ += s.picture.sizeInBytes();
}

bool LinePictures::draw_from_letters(QPainter& target, QPoint origin, const Shape& s, QColor colour,
                                     qreal ratio) {
    // Lines drawn along: the letters alone would leave them out.
    if (font_.underline() || font_.overline() || font_.strikeOut()) return false;
    if (letters_colour_ != colour || letters_ratio_ != ratio) {
        letters_.clear();
        letter_bytes_ = 0;
        letters_colour_ = colour;
        letters_ratio_ = ratio;
    }
    struct Placed {
        Letter letter;  // shares the kept picture: the hash may move its entries as it grows
        QPoint pen;
    };
    std::vector<Placed> placed;
    for (const Shape::Part& part : s.parts) {
        for (const Piece::Glyph& glyph : part.piece->glyphs) {
            auto found = letters_.find(glyph.letter);
            if (found == letters_.end()) {
                // Bounded like the lines' pictures: past it, the line is drawn as a whole.
                if (letter_bytes_ > kPictureBudget * ratio * ratio) return false;
                const QRawFont& font = face_fonts_[glyph.letter >> 32];
                const auto index = static_cast<quint32>(glyph.letter & 0xffffffffu);
                const QRectF bounds = font.boundingRect(index);
                const QRect area = QRectF(bounds.topLeft() * ratio, bounds.bottomRight() * ratio)
                                       .toAlignedRect()
                                       .adjusted(-2, -2, 2, 2);
                Letter letter{
                    QImage(area.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied),
                    area.topLeft()};
                letter.picture.fill(Qt::transparent);
                QPainter p(&letter.picture);
                p.translate(-area.topLeft());
                p.scale(ratio, ratio);
                p.setPen(colour);
                QGlyphRun one;
                one.setRawFont(font);
                one.setGlyphIndexes({index});
                one.setPositions({QPointF(0, 0)});
                p.drawGlyphRun(QPointF(0, 0), one);
                p.end();
                // Only its ink is kept: less to hold and less to copy.
                const QRect ink = opaque_part(letter.picture);
                letter.picture = ink.isEmpty() ? QImage() : letter.picture.copy(ink);
                letter.offset += ink.topLeft();
                letter_bytes_ += letter.picture.sizeInBytes();
                found = letters_.insert(glyph.letter, std::move(letter));
            }
            // On the nearest whole pixel of the screen: half a pixel at most.
            const QPointF pen = part.at + glyph.pen;
            placed.push_back({*found, QPoint(qRound(pen.x() * ratio), qRound(pen.y() * ratio))});
        }
    }
    // Every letter is at hand: only now does anything reach the target.
    for (const Placed& letter : placed)
        if (!letter.letter.picture.isNull())
            target.drawImage(origin + letter.pen + letter.letter.offset, letter.letter.picture);
    return true;
}

}  // namespace tirabel::board
