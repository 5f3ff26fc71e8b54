#pragma once
// The control kinds of the main window that Qt has no exact match for.
#include <QAbstractButton>
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRegion>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tirabel::app {

// The room a label's lines may take on the screen, in the label's own coordinates: between the
// window's left and right edges, above `bottom`, and clear of `keep_clear` where they can.
struct LineRoom {
    int left = 0;
    int right = 0;
    int bottom = 0;
    QRect keep_clear;
    bool operator==(const LineRoom&) const = default;
};

// A label that draws only its text over whatever lies behind it.
class TransparentLabel : public QLabel {
    Q_OBJECT
public:
    explicit TransparentLabel(QWidget* parent = nullptr);
    // Lines that do not all fit above the room's bottom in one column are set in as many
    // columns as they need, side by side and centred, in their own font; when even the whole
    // width cannot take them, the last place says how many there are in all. The room is asked
    // for whenever the label lays out its text.
    void set_line_room(std::function<LineRoom()> room);
    // The lines as they are laid out: cut to the room, the last one perhaps the count of all;
    // and where line i of them draws.
    QStringList shown_lines() const;
    QRect line_bounds(qint64 i) const;
    void set_text_colour(QColor colour);
    QColor text_colour() const;
    // Replaces the text and repaints only where pixels change: the old and the new text's
    // bounds. While names roll this keeps each frame to the names, not the whole label.
    void show_text(const QString& text);
    // Where the current text draws, within the part of the label the window can show.
    QRegion text_region() const;
    QRect text_bounds() const;
    // Memory held by the pictures of lines drawn once and copied since.
    qint64 kept_picture_bytes() const { return picture_bytes_; }

signals:
    // The lines laid out now cover the room's keep_clear area (they could not all go beside
    // it), or no longer do.
    void keep_clear_covered(bool covered);

protected:
    // Lines are stacked at the height the text needs as drawn (a fallback font for Chinese
    // in a Latin face is taller than the face itself), or closer when the label's height asks
    // for it (a batch of winners gets a fixed height per line): only a label too short for
    // its lines cuts them, each to its own share of the height.
    void paintEvent(QPaintEvent* event) override;

private:
    // A line of text shaped once: the same names come round again and again while rolling.
    struct Shape {
        QTextLayout layout;
        qreal advance = 0;
        qreal height = 0;  // ascent and descent of the fonts it uses
        QRectF ink;        // where its glyphs draw, from the layout's top-left
        // The line drawn once in one colour: copying it is several times cheaper than drawing
        // its glyphs again.
        mutable QImage picture;
        mutable QPoint picture_offset;    // of its top-left from the layout's, in pixels of the screen
        mutable qreal picture_ratio = 0;  // the screen's pixels per point it was drawn for
        mutable QColor picture_colour;
        mutable int uses = 0;
    };
    // A line of the current text in its place on the label.
    struct Line {
        std::shared_ptr<const Shape> shape;
        QPointF origin;
        QRect bounds;      // where it paints
        bool cut = false;  // whether its ink reaches out of its share of a squeezed label
        QRect box;         // its share of the label
    };
    // The current text cut into lines and placed; kept until the text, font, size or
    // alignment changes.
    struct Lines {
        QString text;
        QFont font;
        QSize size;
        Qt::Alignment alignment;
        QStringList lines;
        qint64 top = 0;
        qint64 pitch = 1;
        bool squeezed = false;
        int overhang = 0;  // how far a line's ink may reach outside its box
        int leading = 0;
        int pad = 0;  // antialiased edges around the ink
        qreal device_ratio = 1;
        // Whether the font is too big at this ratio for Qt's glyph cache: Qt then fills the
        // outline of every letter each time it draws it.
        bool outlines = false;
        std::optional<LineRoom> room;
        // One column of all the lines, as wide as the label, unless the room asks for more:
        // then line i is in the column and row of cells[i].
        std::vector<QPoint> cells;
        bool covers_keep_clear = false;
        int column_left = 0;
        int column_width = 0;
        int column_step = 0;
        // The share of the label of the line in `column` and `row`.
        QRect box(qint64 column, qint64 row) const {
            return QRect(static_cast<int>(column_left + column * column_step),
                         static_cast<int>(top + row * pitch), column_width, static_cast<int>(pitch));
        }
        mutable std::unordered_map<qint64, Line> placed;
    };
    const Lines& lay_out() const;
    void set_in_columns(Lines& l, const LineRoom& room) const;
    // Where the letters of line i end, placed in one column.
    qint64 ink_bottom(const Lines& l, qint64 i) const;
    const Line& line(const Lines& l, qint64 i) const;
    std::shared_ptr<const Shape> shape(const QString& text) const;
    void draw_line(QPainter& p, const Line& line) const;
    std::vector<qint64> lines_meeting(const Lines& l, const QRect& area) const;
    int drawn_line_height(const QString& all) const;

    std::function<LineRoom()> room_;
    mutable bool covering_ = false;
    mutable std::optional<Lines> lines_;
    mutable QHash<QString, std::shared_ptr<Shape>> shapes_;
    mutable QFont shapes_font_;
    mutable qint64 picture_bytes_ = 0;  // held by the pictures of the kept shapes

    // Letters too big for Qt's glyph cache, each drawn once into a picture of its own in the
    // text's colour at the screen's pixels; `offset` is its top-left from the letter's pen
    // position. A line's picture is put together from them.
    struct Letter {
        QImage picture;
        QPoint offset;
    };
    bool draw_from_letters(QImage& drawn, QPoint area_top_left, const Shape& s, qreal ratio) const;
    mutable QHash<QString, Letter> letters_;
    mutable QColor letters_colour_;
    mutable qreal letters_ratio_ = 0;
    mutable qint64 letter_bytes_ = 0;
};

// A button that shows a picture as its face. It takes the keyboard focus, and Space or Enter
// press it, so a presenter can run the draw from the keyboard. Page Down and Page Up act as Space
// does: they are what a presenter's remote sends for its "next" and "back" buttons.
class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);
    // `sharper`, when given, is the same face with two pixels per point, for screens with more
    // than one.
    void set_face(const QImage& face, const QImage& sharper = {});
    const QImage& face() const { return face_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QImage face_;
    QImage pressed_face_;  // the face darkened where it is opaque
    QImage sharper_face_;
    QImage sharper_pressed_face_;
};

// A size in points as pixels of a screen with `ratio` of them per point, rounded up.
QSize device_size(QSize points, qreal ratio);

// Runs `draw` with `p` working in pixels of the screen (`ratio` of them per point) instead of
// points: a picture of the screen's own pixels is then copied one to one instead of through
// Qt's scaling path, which costs several times as much even at a scale of exactly one.
template <typename Draw>
void in_screen_pixels(QPainter& p, qreal ratio, Draw draw) {
    if (ratio == 1.0) {
        draw();
        return;
    }
    const QTransform points = p.worldTransform();
    p.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio) * points);
    draw();
    p.setWorldTransform(points);
}

// Runs `draw` for each band of a few rows of `area`, top to bottom: Qt hands a taller copy or
// blend of a picture to helper threads, which costs more in waking them than the work itself.
template <typename Draw>
void in_bands(const QRect& area, Draw draw) {
    constexpr int kBand = 48;
    for (int y = area.top(); y <= area.bottom(); y += kBand)
        draw(QRect(area.left(), y, area.width(), std::min(kBand, area.bottom() + 1 - y)));
}

// Decodes picture bytes, scaling very large pictures down while decoding so a huge header
// cannot exhaust memory: to fit `max_size`, or with Qt::IgnoreAspectRatio each side on its own
// to no more than its side of `max_size` (for a picture that is stretched anyway). A null image
// when the bytes are not a picture.
QImage decode_picture(const QByteArray& bytes, QSize max_size = QSize(4096, 4096),
                      Qt::AspectRatioMode mode = Qt::KeepAspectRatio);

// Decodes the top-left part of a picture at its natural size, no larger than `part`: a huge
// photo costs no more memory than the part shown. `natural` receives the picture's own size
// (invalid when the bytes are not a picture).
QImage decode_picture_corner(const QByteArray& bytes, QSize part, QSize* natural = nullptr);

// A box that holds the bytes of an image file and draws the picture at its natural size from
// the top-left corner, tiled across the box.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    // Empty bytes remove the picture.
    void set_picture_bytes(const QByteArray& bytes);
    const QByteArray& picture_bytes() const { return bytes_; }
    // Whether the held bytes form a picture that can be shown.
    bool has_picture() const { return !image_.isNull(); }
    // A picture of the program's own; `sharper`, when given, has two pixels per point and is
    // shown on screens with more than one.
    void set_picture_image(const QImage& image, const QImage& sharper = {});
    // The decoded part of the picture (its top-left corner when it is larger than the box); its
    // device pixel ratio is the picture's pixels per point on the screen.
    const QImage& shown_image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The picture's pixels per point on this screen.
    qreal picture_scale(QSize natural) const;
    // The most of a picture the box can show, in the picture's pixels: its own size, no larger
    // than its screen.
    QSize showable_size() const;
    void decode();

    QByteArray bytes_;
    QImage image_;
    QImage sharper_;
    QSize natural_;  // the held picture's own size
};

}  // namespace tirabel::app
