/*
 * Encodes an image in memory as JPEG bytes, either one flat colour or a varying pattern.
 */
#include "support/test_pictures.h"

#include <QBuffer>
#include <QImage>

namespace tirabel::testing {

QByteArray jpeg_bytes(QSize size, QColor colour) {
    QImage img(size, QImage::Format_RGB32);
    if (colour.isValid()) {
        img.fill(colour);
    } else {
        // Each channel mixes the coordinates, e.g. pixel (3,2) becomes (21,26,6), so neighbours
        // differ.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                img.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG");
    return bytes;
}

}  // namespace tirabel::testing
