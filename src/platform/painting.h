#pragma once
// Painting in the screen's own pixels, which Qt copies one to one and cheaply.
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QTransform>
#include <algorithm>
#include <cmath>

namespace tirabel::platform {

// A size in points as pixels of a screen with `ratio` of them per point, rounded up.
inline QSize device_size(QSize points, qreal ratio) {
    return QSize(static_cast<int>(std::ceil(points.width() * ratio)),
                 static_cast<int>(std::ceil(points.height() * ratio)));
}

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

}  // namespace tirabel::platform
