#include "app/widgets.h"

#include <QBuffer>
#include <QImageReader>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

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

void TransparentLabel::paintEvent(QPaintEvent* event) {
    const QString all = text();
    if (all.isEmpty() || width() <= 0 || height() <= 0) return;
    QStringList lines = all.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // A line break after the last winner ends that line; it does not start another.
    while (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    QPainter p(this);
    p.setFont(font());
    p.setPen(text_colour());
    const QFontMetrics fm(font());
    const int n = static_cast<int>(lines.size());
    int pitch = fm.lineSpacing();
    if (pitch * n > height()) pitch = std::max(1, height() / n);
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    int y = 0;
    if (alignment() & Qt::AlignVCenter) y = (height() - pitch * n) / 2;
    if (alignment() & Qt::AlignBottom) y = height() - pitch * n;
    // A batch of many thousand winners is far taller than the screen: lay out only the lines
    // that meet the part being repainted (each line is drawn clipped to its own box).
    const QRect area = event->rect();
    for (const QString& line : lines) {
        if (y > area.bottom() || y >= height()) break;
        if (y + pitch > area.top())
            p.drawText(QRect(0, y, width(), pitch), static_cast<int>(h | Qt::AlignVCenter), line);
        y += pitch;
    }
}

ImageButton::ImageButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void ImageButton::set_face(const QImage& face) {
    face_ = face;
    update();
}

void ImageButton::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!face_.isNull()) p.drawImage(rect(), face_);
    if (isDown()) p.fillRect(rect(), QColor(0, 0, 0, 50));
}

void ImageButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!event->isAutoRepeat()) click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

QImage decode_picture(const QByteArray& bytes, QSize max_size) {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid()) return {};
    if (size.width() > max_size.width() || size.height() > max_size.height())
        reader.setScaledSize(size.scaled(max_size, Qt::KeepAspectRatio));
    return reader.read();
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 0, 0));
    setPalette(p);
}

void PictureBox::set_picture_bytes(const QByteArray& bytes) {
    bytes_ = bytes;
    image_ = decode_picture(bytes);
    update();
}

void PictureBox::set_picture_image(const QImage& image) {
    image_ = image;
    update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    if (image_.isNull()) return;
    QPainter p(this);
    // A mistyped size can make the box millions of pixels wide and high: tile only the part
    // being repainted, on the grid of tiles that starts at the box's top-left corner.
    const QRect area = event->rect() & rect();
    if (area.isEmpty()) return;
    const int w = image_.width(), h = image_.height();
    for (int y = area.top() / h * h; y <= area.bottom(); y += h)
        for (int x = area.left() / w * w; x <= area.right(); x += w) p.drawImage(x, y, image_);
}

}  // namespace tirabel::app
