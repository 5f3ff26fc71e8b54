// Fonts on Windows: the design faces (宋体, 黑体, 幼圆) come with Chinese Windows, and the
// system's own font linking draws what a face lacks.
#include "app/fonts.h"

namespace tirabel::app {

void register_font_substitutes() {}

QString ui_font_family() { return QStringLiteral("Microsoft YaHei"); }

}  // namespace tirabel::app
