// Draws the program's own icon, the one the desktop shows for the installed program: a gold star
// with sparkles on a festive red tile, at every size of the hicolor icon theme.
//
// Usage: QT_QPA_PLATFORM=offscreen tirabel_make_icon [output-directory]   (default: current directory)
// Writes tirabel-16.png, tirabel-22.png, ... tirabel-256.png (square, with alpha).
//
// Every size is painted afresh at its own resolution instead of scaling one big picture down:
// the small ones keep crisp edges and leave out the details that would only blur there.

#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <cmath>
#include <numbers>

#include "image_files.h"

namespace tirabel::tools {
namespace {

constexpr int icon_sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// Below this size the sparkles and the glow are left out: they would be a pixel or less.
constexpr int detail_size = 32;

// A star with `points` tips around `centre`, the first tip straight up.
QPolygonF star(QPointF centre, qreal outer, qreal inner, int points) {
    QPolygonF polygon;
    for (int i = 0; i < 2 * points; ++i) {
        const qreal angle = -std::numbers::pi / 2 + i * std::numbers::pi / points;
        const qreal r = i % 2 == 0 ? outer : inner;
        polygon << QPointF(centre.x() + r * std::cos(angle), centre.y() + r * std::sin(angle));
    }
    return polygon;
}

QImage draw_icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 256-unit grid; everything below is in those units.
    const qreal unit = size / 256.0;
    p.scale(unit, unit);
    const bool detailed = size >= detail_size;

    // The tile: a rounded square in the red of the draw window, lighter at the top, with a thin
    // gold rim. Small sizes fill the square nearly to the edge so the icon does not look tiny.
    const qreal margin = detailed ? 12.0 : 4.0;
    const QRectF tile(margin, margin, 256.0 - 2 * margin, 256.0 - 2 * margin);
    const qreal radius = tile.width() * 0.2;
    QLinearGradient red(tile.topLeft(), tile.bottomLeft());
    red.setColorAt(0.0, QColor(240, 60, 40));
    red.setColorAt(1.0, QColor(165, 15, 20));
    // The rim stays at least about one pixel wide at every size.
    const qreal rim = std::max(6.0, 1.2 / unit);
    p.setPen(QPen(QColor(255, 200, 60), rim));
    p.setBrush(red);
    p.drawRoundedRect(tile.adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2), radius, radius);

    const QPointF centre(128.0, detailed ? 136.0 : 134.0);
    if (detailed) {
        // A soft glow behind the star.
        QRadialGradient glow(centre, 110.0);
        glow.setColorAt(0.0, QColor(255, 230, 120, 150));
        glow.setColorAt(1.0, QColor(255, 230, 120, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, 110.0, 110.0);
    }

    // The star: gold, lighter towards its top, with a dark outline that keeps it apart from the
    // red at small sizes.
    const qreal outer = detailed ? 92.0 : 110.0;
    const QPolygonF body = star(centre, outer, outer * 0.45, 5);
    QLinearGradient gold(QPointF(0, centre.y() - outer), QPointF(0, centre.y() + outer));
    gold.setColorAt(0.0, QColor(255, 245, 170));
    gold.setColorAt(0.5, QColor(255, 205, 40));
    gold.setColorAt(1.0, QColor(230, 150, 0));
    p.setPen(QPen(QColor(120, 40, 0), std::max(4.0, 0.9 / unit), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(gold);
    p.drawPolygon(body);

    if (detailed) {
        // Light on the star's upper half.
        QPainterPath upper;
        upper.addPolygon(body);
        QPainterPath top_half;
        top_half.addRect(QRectF(0, 0, 256.0, centre.y() - 6.0));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 70));
        p.drawPath(upper.intersected(top_half));

        // Sparkles: four-pointed stars of the celebration, in white and gold.
        struct Sparkle {
            QPointF at;
            qreal size;
            QColor colour;
        };
        const Sparkle sparkles[] = {
            {{52.0, 58.0}, 26.0, QColor(255, 255, 255)},
            {{206.0, 70.0}, 18.0, QColor(255, 230, 120)},
            {{214.0, 200.0}, 22.0, QColor(255, 255, 255)},
            {{46.0, 204.0}, 14.0, QColor(255, 230, 120)},
        };
        for (const Sparkle& s : sparkles) {
            p.setBrush(s.colour);
            p.drawPolygon(star(s.at, s.size, s.size * 0.28, 4));
        }
    }
    p.end();
    return image;
}

}  // namespace
}  // namespace tirabel::tools

int main(int argc, char** argv) {
    using namespace tirabel::tools;
    QGuiApplication app(argc, argv);
    const QDir out = output_directory(argc, argv);
    for (int size : icon_sizes) {
        if (!save_image(draw_icon(size), out.filePath(QStringLiteral("tirabel-%1.png").arg(size)))) return 1;
    }
    return 0;
}
