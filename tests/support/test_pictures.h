#pragma once
// Pictures made on the spot for tests.
#include <QByteArray>
#include <QColor>
#include <QSize>

namespace tirabel::testing {

// A JPEG of the given size. Without a colour every pixel differs from its neighbours (so the
// file is photo-like and decoding does real work); with one it is a plain area of it.
QByteArray jpeg_bytes(QSize size = QSize(10, 6), QColor colour = QColor());

}  // namespace tirabel::testing
