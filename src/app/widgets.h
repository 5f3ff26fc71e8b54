#pragma once
// The control kinds of the main window that Qt has no exact match for.
#include <QAbstractButton>
#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QWidget>

namespace tirabel::app {

// A label that draws only its text over whatever lies behind it.
class TransparentLabel : public QLabel {
    Q_OBJECT
public:
    explicit TransparentLabel(QWidget* parent = nullptr);
    void set_text_colour(QColor colour);
    QColor text_colour() const;

protected:
    // Lines are stacked at the font's own spacing, or closer when the label's height asks
    // for it (a batch of winners gets a fixed height per line), so no line is cut off.
    void paintEvent(QPaintEvent* event) override;
};

// A button that shows a picture as its face. It takes the keyboard focus, and Space or Enter
// press it, so a presenter can run the draw from the keyboard.
class ImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);
    void set_face(const QImage& face);
    const QImage& face() const { return face_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage face_;
};

// Decodes picture bytes, scaling very large pictures down while decoding so a huge header
// cannot exhaust memory. A null image when the bytes are not a picture.
QImage decode_picture(const QByteArray& bytes, QSize max_size = QSize(4096, 4096));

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
    void set_picture_image(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QByteArray bytes_;
    QImage image_;
};

}  // namespace tirabel::app
