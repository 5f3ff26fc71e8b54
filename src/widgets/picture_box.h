#pragma once
// The prize picture's kind of box, and the decoding of pictures the operator brings: a huge
// picture must not exhaust memory.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QWidget>

namespace tirabel::widgets {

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
    void clear_picture() { set_picture_bytes({}); }
    const QByteArray& picture_bytes() const { return bytes_; }
    // Whether the held bytes form a picture that can be shown.
    bool has_picture() const { return !image_.isNull(); }
    // A picture of the program's own; `sharper`, when given, has two pixels per point and is
    // shown on screens with more than one.
    void set_picture_image(const QImage& image, const QImage& sharper = {});
    // The decoded part of the picture (its top-left corner when it is larger than the box); its
    // device pixel ratio is the picture's pixels per point on the screen.
    const QImage& shown_image() const { return image_; }
    // Lays a veil of `colour` (a translucent one; invalid: none) over the picture, for text set
    // over it: the picture stays recognisable and the text reads on its lightest or darkest
    // parts. The veiled picture is made once, not at each repaint of the text over it.
    void set_veil(QColor colour);
    QColor veil() const { return veil_; }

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
    // The picture as painted: the shown one, veiled if asked.
    const QImage& painted_image() const;

    QByteArray bytes_;
    QImage image_;
    QImage sharper_;
    QSize natural_;  // the held picture's own size
    QColor veil_;
    mutable QImage veiled_;  // the painted picture under the veil; null until painted so
};

}  // namespace tirabel::widgets
