#pragma once
// Design fonts are given as character heights in pixels; everything stored and every height
// rule works on integer points. The design faces do not exist on Linux, so they are mapped to
// installed CJK faces there.
#include <QFont>
#include <QString>

namespace tirabel::platform {

// Map the design faces ("宋体", "黑体", "幼圆", ...) to installed CJK families where they are
// missing (Linux). Chinese Windows has them: nothing is mapped there.
void register_font_substitutes();

// The face of the dialogs, buttons and lists: the system's own Chinese interface face.
QString ui_font_family();

// The screen's logical DPI (96 when there is no screen).
double logical_dpi();

// Pixel height -> integer points at the logical DPI (rounded).
int points_from_pixels(int pixels);

// A font of the given design face, pixel height and weight, sized in points.
QFont design_font(const QString& face, int pixel_height, bool bold);

// A font's size in integer points, also for a font that was sized in pixels.
int font_points(const QFont& font);

}  // namespace tirabel::platform
