// Fonts on Linux: the design faces do not exist there, and stand for installed CJK faces.
#include <QFont>
#include <QStringList>

#include "app/fonts.h"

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

QString ui_font_family() { return QStringLiteral("Noto Sans CJK SC"); }

}  // namespace tirabel::app
