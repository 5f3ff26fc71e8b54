/*
 * Turns the design's pixel heights into point sizes through the primary screen's logical DPI, and
 * maps the design's Chinese face names to installed CJK faces.
 */
#include "app/fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace tirabel::app {

void register_font_substitutes() {
    const QStringList serif = {"Noto Serif CJK SC", "Noto Sans CJK SC", "WenQuanYi Micro Hei"};
    const QStringList sans = {"Noto Sans CJK SC", "WenQuanYi Micro Hei", "Noto Serif CJK SC"};
    // Songti faces keep a serif look; the rest map to the sans face.
    for (const char* face : {"宋体", "新宋体", "SimSun", "NSimSun"})
        QFont::insertSubstitutions(QString::fromUtf8(face), serif);
    for (const char* face :
         {"黑体", "幼圆", "微软雅黑", "楷体", "仿宋", "SimHei", "YouYuan", "Microsoft YaHei"})
        QFont::insertSubstitutions(QString::fromUtf8(face), sans);
}

// No screen, or a reported DPI of 1 or less, falls back to 96.
double logical_dpi() {
    if (auto* screen = QGuiApplication::primaryScreen()) {
        double dpi = screen->logicalDotsPerInchY();
        if (dpi > 1.0) return dpi;
    }
    return 96.0;
}

// At 96 dpi a 64-pixel design height gives 64 × 72 / 96 = 48 points, rounded to the nearest point.
int points_from_pixels(int pixels) { return static_cast<int>(std::lround(pixels * 72.0 / logical_dpi())); }

QFont design_font(const QString& face, int pixel_height, bool bold) {
    QFont f(face);
    // A small pixel height that rounds to 0 points still gets 1.
    f.setPointSize(std::max(1, points_from_pixels(pixel_height)));
    f.setBold(bold);
    return f;
}

// Tries the whole point size, then the fractional one rounded, then a pixel size converted; 0 when
// none is set.
int font_points(const QFont& font) {
    if (font.pointSize() > 0) return font.pointSize();
    if (font.pointSizeF() > 0) return static_cast<int>(std::lround(font.pointSizeF()));
    if (font.pixelSize() > 0) return static_cast<int>(std::lround(font.pixelSize() * 72.0 / logical_dpi()));
    return 0;
}

}  // namespace tirabel::app
