/*
 * Converts design pixel heights to integer points through the primary screen's logical DPI, which
 * falls back to 96 when there is no screen.
 */
#include "platform/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace tirabel::platform {

double logical_dpi() {
    if (auto* screen = QGuiApplication::primaryScreen()) {
        double dpi = screen->logicalDotsPerInchY();
        if (dpi > 1.0) return dpi;
    }
    return 96.0;
}

// At 96 DPI, 16 pixels give 16*72/96 = 12 points; 15 pixels give 11.25, rounded to 11.
int points_from_pixels(int pixels) { return static_cast<int>(std::lround(pixels * 72.0 / logical_dpi())); }

QFont design_font(const QString& face, int pixel_height, bool bold) {
    QFont f(face);
    // A small height can round to zero points, so at least one point is set.
    f.setPointSize(std::max(1, points_from_pixels(pixel_height)));
    f.setBold(bold);
    return f;
}

int font_points(const QFont& font) {
    if (font.pointSize() > 0) return font.pointSize();
    if (font.pointSizeF() > 0) return static_cast<int>(std::lround(font.pointSizeF()));
    if (font.pixelSize() > 0) return static_cast<int>(std::lround(font.pixelSize() * 72.0 / logical_dpi()));
    return 0;
}

}  // namespace tirabel::platform
