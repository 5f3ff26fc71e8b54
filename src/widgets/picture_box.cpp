#include "widgets/picture_box.h"

#include <QBuffer>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "platform/painting.h"

namespace tirabel::widgets {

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
    veiled_ = QImage();
    update();
}

void PictureBox::set_veil(QColor colour) {
    if (colour == veil_) return;
    veil_ = colour;
    veiled_ = QImage();
    update();
}

const QImage& PictureBox::painted_image() const {
    const QImage& image = !sharper_.isNull() && devicePixelRatioF() > 1 ? sharper_ : image_;
    if (!veil_.isValid() || image.isNull()) return image;
    if (veiled_.isNull() || veiled_.size() != image.size() ||
        veiled_.devicePixelRatio() != image.devicePixelRatio()) {
        veiled_ = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter p(&veiled_);
        // Only over the picture's own pixels: its transparent parts show the box as before.
        p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        p.fillRect(QRect(QPoint(0, 0), veiled_.size() / veiled_.devicePixelRatio()), veil_);
    }
    return veiled_;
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
    return platform::device_size(size(), scale).boundedTo(limit * scale).expandedTo(QSize(1, 1));
}

void PictureBox::decode() {
    natural_ = QSize();
    veiled_ = QImage();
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
    const QImage& image = painted_image();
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

}  // namespace tirabel::widgets
