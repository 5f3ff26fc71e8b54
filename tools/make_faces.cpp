// Draws the built-in pictures of the main window: the Start and Stop button faces (204 x 74 PNG)
// and the 16 x 16 icon of the prize settings panel's title bar, each also at twice the size for
// screens of two pixels per point (the same drawing, painted at that resolution).
//
// Usage: QT_QPA_PLATFORM=offscreen tirabel_make_faces [output-directory]   (default: current directory)
// Writes start.png, stop.png, panel_icon.png and start@2x.png, stop@2x.png, panel_icon@2x.png.
//
// The faces sit on the window's background, which may be plain red or any photo: everything
// outside the rounded button and its soft shadow is transparent, so only the button shows.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>
#include <QString>
#include <cstdio>
#include <functional>

#include "image_files.h"

namespace tirabel::tools {
namespace {

constexpr int face_width = 204;
constexpr int face_height = 74;
constexpr int icon_size = 16;
const QString face_family = QStringLiteral("Noto Sans CJK SC");

struct FaceStyle {
    QString caption;
    QColor top;  // gradient of the button body, top to bottom
    QColor middle;
    QColor bottom;
    QColor border;  // thin light rim
    QColor badge;   // disc behind the symbol
    QColor symbol;
    QColor text;
    std::function<void(QPainter&, QPointF centre, qreal size)> draw_symbol;
};

void draw_play(QPainter& p, QPointF c, qreal s) {
    // A triangle looks centred when its centroid, not its bounding box, is on the centre.
    const qreal h = s * 0.95;
    const qreal w = h * 0.866;
    QPolygonF triangle;
    triangle << QPointF(c.x() - w / 3.0, c.y() - h / 2.0) << QPointF(c.x() + 2.0 * w / 3.0, c.y())
             << QPointF(c.x() - w / 3.0, c.y() + h / 2.0);
    p.drawPolygon(triangle);
}

void draw_square(QPainter& p, QPointF c, qreal s) {
    const qreal side = s * 0.72;
    p.drawRoundedRect(QRectF(c.x() - side / 2.0, c.y() - side / 2.0, side, side), 2.0, 2.0);
}

QFont caption_font() {
    QFont font(face_family);
    font.setPixelSize(34);
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 4.0);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QImage draw_face(const FaceStyle& style, int scale) {
    QImage image(face_width * scale, face_height * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    if (scale != 1) p.scale(scale, scale);  // at 1 the drawing stays as it always was
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QRectF body(4.5, 3.5, face_width - 9.0, face_height - 11.0);
    const qreal radius = body.height() / 2.0 - 2.0;

    // Soft shadow: a few widening, fading dark rims below the button.
    p.setPen(Qt::NoPen);
    for (int i = 4; i >= 1; --i) {
        p.setBrush(QColor(60, 0, 0, 26 + 10 * (4 - i)));
        p.drawRoundedRect(body.translated(0, 3.0).adjusted(-i * 0.8, -i * 0.4, i * 0.8, i * 0.9),
                          radius + i * 0.6, radius + i * 0.6);
    }

    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0.0, style.top);
    fill.setColorAt(0.55, style.middle);
    fill.setColorAt(1.0, style.bottom);
    p.setBrush(fill);
    p.setPen(QPen(style.border, 1.6));
    p.drawRoundedRect(body, radius, radius);

    // Gloss on the upper half.
    const QRectF gloss = body.adjusted(5.0, 2.5, -5.0, -body.height() * 0.50);
    QLinearGradient shine(gloss.topLeft(), gloss.bottomLeft());
    shine.setColorAt(0.0, QColor(255, 255, 255, 150));
    shine.setColorAt(1.0, QColor(255, 255, 255, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawRoundedRect(gloss, gloss.height() / 2.0, gloss.height() / 2.0);

    // Symbol in a round badge on the left.
    const QPointF badge_centre(body.left() + radius + 8.0, body.center().y());
    const qreal badge_radius = body.height() * 0.36;
    QRadialGradient badge(badge_centre - QPointF(0, badge_radius * 0.4), badge_radius * 1.4);
    badge.setColorAt(0.0, style.badge.lighter(125));
    badge.setColorAt(1.0, style.badge);
    p.setBrush(badge);
    p.setPen(QPen(QColor(255, 255, 255, 170), 1.2));
    p.drawEllipse(badge_centre, badge_radius, badge_radius);
    p.setPen(Qt::NoPen);
    p.setBrush(style.symbol);
    style.draw_symbol(p, badge_centre, badge_radius * 0.95);

    // Caption centred in the room right of the badge, with a dark drop shadow for contrast.
    const QRectF text_room(badge_centre.x() + badge_radius + 2.0, body.top(),
                           body.right() - (badge_centre.x() + badge_radius + 2.0) - 10.0, body.height());
    p.setFont(caption_font());
    p.setPen(QColor(0, 0, 0, 110));
    p.drawText(text_room.translated(1.5, 2.0), Qt::AlignCenter, style.caption);
    p.setPen(style.text);
    p.drawText(text_room, Qt::AlignCenter, style.caption);
    p.end();
    return image;
}

// A small gift box: body with a vertical ribbon, a wider lid with the ribbon across, a bow on top.
QImage draw_panel_icon(int scale) {
    QImage image(icon_size * scale, icon_size * scale, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    if (scale != 1) p.scale(scale, scale);  // at 1 the drawing stays as it always was
    // Pixel-aligned shapes stay crisp at this size, so no antialiasing for the boxes.
    const QColor outline(110, 10, 10);
    const QColor box(220, 30, 30);
    const QColor lid(240, 60, 50);
    const QColor ribbon(255, 205, 40);
    const QColor ribbon_dark(200, 140, 0);

    p.setPen(outline);
    p.setBrush(box);
    p.drawRect(2, 7, 11, 8);  // body 12 x 9
    p.setBrush(lid);
    p.drawRect(1, 4, 13, 3);  // lid 14 x 4
    p.setPen(Qt::NoPen);
    p.fillRect(7, 5, 2, 10, ribbon);  // vertical ribbon
    p.fillRect(7, 14, 2, 1, ribbon_dark);
    p.fillRect(3, 8, 10, 1, QColor(255, 255, 255, 60));  // light edge under the lid

    // Bow: two loops and a knot.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ribbon_dark, 1.0));
    p.setBrush(ribbon);
    p.drawEllipse(QRectF(3.5, 0.5, 4.0, 3.5));
    p.drawEllipse(QRectF(8.5, 0.5, 4.0, 3.5));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.fillRect(7, 2, 2, 3, ribbon_dark);
    p.end();
    return image;
}

}  // namespace
}  // namespace tirabel::tools

int main(int argc, char** argv) {
    using namespace tirabel::tools;
    QGuiApplication app(argc, argv);
    const QDir out = output_directory(argc, argv);

    // Without the CJK face the captions would come from whatever fallback is around; say so loudly.
    const QFontInfo resolved(caption_font());
    if (resolved.family() != face_family)
        std::fprintf(stderr, "warning: font \"%s\" not found, captions drawn with \"%s\"\n",
                     qPrintable(face_family), qPrintable(resolved.family()));

    const FaceStyle start{
        .caption = QStringLiteral("开始"),
        .top = QColor(120, 230, 110),
        .middle = QColor(30, 170, 60),
        .bottom = QColor(10, 110, 40),
        .border = QColor(225, 255, 220, 230),
        .badge = QColor(255, 255, 255),
        .symbol = QColor(20, 140, 50),
        .text = QColor(255, 255, 255),
        .draw_symbol = draw_play,
    };
    const FaceStyle stop{
        .caption = QStringLiteral("停止"),
        .top = QColor(120, 50, 55),
        .middle = QColor(70, 10, 15),
        .bottom = QColor(30, 0, 5),
        .border = QColor(255, 210, 200, 220),
        .badge = QColor(255, 255, 255),
        .symbol = QColor(200, 20, 25),
        .text = QColor(255, 255, 255),
        .draw_symbol = draw_square,
    };

    bool ok = true;
    for (int scale : {1, 2}) {
        const QString suffix = scale == 1 ? QStringLiteral(".png") : QStringLiteral("@%1x.png").arg(scale);
        ok = save_image(draw_face(start, scale), out.filePath(QStringLiteral("start") + suffix)) &&
             save_image(draw_face(stop, scale), out.filePath(QStringLiteral("stop") + suffix)) &&
             save_image(draw_panel_icon(scale), out.filePath(QStringLiteral("panel_icon") + suffix)) && ok;
    }
    return ok ? 0 : 1;
}
