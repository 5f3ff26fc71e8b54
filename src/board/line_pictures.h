#pragma once
// The lines a label draws: each shaped once, put together from pictures of its letters when it
// is seen once, and kept as a picture of the screen's own pixels when it comes round again (a
// name of a short list while the names roll, a title), which is cheaper still to copy.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace tirabel::board {

class LinePictures {
public:
    // A run of text shaped once: a word of a field of a line (the parts between its tabs).
    struct Piece {
        QTextLayout layout;
        qreal advance = 0;  // to the end of its last letter
        qreal reach = 0;    // to where the next piece starts, after its spaces
        qreal ascent = 0;
        qreal descent = 0;
        QRectF ink;  // where its glyphs draw, from the layout's top-left
        // Its letters: which (the face they are of, numbered as first met, and their glyph in
        // it) and where their pens stand, from the layout's top-left.
        struct Glyph {
            quint64 letter;
            QPointF pen;
        };
        std::vector<Glyph> glyphs;
    };
    // A line: its pieces, each at its place from the line's top-left, their baselines aligned.
    struct Shape {
        struct Part {
            std::shared_ptr<const Piece> piece;
            QPointF at;
            int field = 0;  // which field of the line it is a word of
        };
        std::vector<Part> parts;
        qreal advance = 0;
        qreal height = 0;  // ascent and descent of the fonts it uses
        QRectF ink;        // where its glyphs draw, from the line's top-left
        mutable QImage picture;
        mutable QPoint picture_offset;    // of its top-left from the line's, in pixels of the screen
        mutable qreal picture_ratio = 0;  // the screen's pixels per point it was drawn for
        mutable QColor picture_colour;
        mutable int uses = 0;
    };

    // Lines are shaped in `font`, their fields (the parts between tabs) starting at `tabs`
    // from the line's left; the shapes and pictures of another font or other tabs are let go.
    void set_format(const QFont& font, const QList<qreal>& tabs = {});
    const QFont& font() const { return font_; }

    // A line shaped: its fields each once, however many lines they come in (the names and
    // departments of a list recur; mostly only the numbers are new).
    std::shared_ptr<const Shape> shape(const QString& text);

    // Draws the line with its layout's top-left at `origin` (on whole pixels of the screen) in
    // `colour`, on a screen of `ratio` pixels per point.
    void draw(QPainter& p, const Shape& s, QPointF origin, QColor colour, qreal ratio);

    // Memory held by the pictures of lines and letters.
    qint64 kept_bytes() const { return picture_bytes_ + letter_bytes_; }

private:
    // A letter drawn once in the text's colour at the screen's pixels (none for a space);
    // `offset` is its top-left from the letter's pen position.
    struct Letter {
        QImage picture;
        QPoint offset;
    };
    // Puts the line together from pictures of its letters on `target`, which works in pixels of
    // the screen, with the layout's top-left at `origin`. False, and nothing drawn, when the
    // letters cannot be kept (lines drawn along with them, or their budget spent).
    bool draw_from_letters(QPainter& target, QPoint origin, const Shape& s, QColor colour, qreal ratio);
    void keep_picture(const Shape& s, QColor colour, qreal ratio);

    QFont font_;
    QList<qreal> tabs_;
    std::shared_ptr<const Piece> piece(const QString& text);

    QHash<QString, std::shared_ptr<Shape>> shapes_;
    QHash<QString, std::shared_ptr<const Piece>> pieces_;
    QHash<QString, std::shared_ptr<const Piece>> older_pieces_;
    qint64 picture_bytes_ = 0;
    // The faces of the letters met, by name and by number.
    QHash<QRawFont, quint64> faces_;
    std::vector<QRawFont> face_fonts_;
    QHash<quint64, Letter> letters_;
    QColor letters_colour_;
    qreal letters_ratio_ = 0;
    qint64 letter_bytes_ = 0;
};

}  // namespace tirabel::board
