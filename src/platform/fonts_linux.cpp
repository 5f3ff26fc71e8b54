// Fonts on Linux: the design faces do not exist there, and stand for installed CJK faces.
#include <QFont>
#include <QStringList>

#include "platform/fonts.h"

namespace tirabel::platform {

void register_font_substitutes() {
    // A name is drawn whole: what the CJK faces lack is taken from the faces after them, in this
    // order, before the system's own fallback, which would pick any face that has a character
    // and so change a name's look with whatever else is installed. The scripts of minority
    // names first: Tibetan (fonts-tibetan-machine, which stacks every Tibetan cluster), Thai,
    // Uyghur in the Arabic script, Mongolian and Yi (fonts-noto-core). Then emoji in colour
    // (fonts-noto-color-emoji). Last the rare Chinese characters of CJK Extensions A to F
    // (fonts-hanazono): HanaMinA also draws a few Thai letters and emoji of its own, in a
    // Japanese Mincho style, so it must not come before the faces made for them.
    const QStringList serif_scripts = {"Tibetan Machine Uni", "Noto Serif Tibetan",  "Noto Serif Thai",
                                       "Noto Naskh Arabic",   "Noto Sans Mongolian", "Noto Sans Yi"};
    const QStringList sans_scripts = {"Tibetan Machine Uni", "Noto Serif Tibetan",  "Noto Sans Thai",
                                      "Noto Sans Arabic",    "Noto Sans Mongolian", "Noto Sans Yi"};
    const QStringList rare = {"Noto Color Emoji", "HanaMinA", "HanaMinB"};
    const QStringList serif =
        QStringList{"Noto Serif CJK SC", "Noto Sans CJK SC", "WenQuanYi Micro Hei"} + serif_scripts + rare;
    const QStringList sans =
        QStringList{"Noto Sans CJK SC", "WenQuanYi Micro Hei", "Noto Serif CJK SC"} + sans_scripts + rare;
    // Songti faces keep a serif look; the rest map to the sans face.
    for (const char* face : {"宋体", "新宋体", "SimSun", "NSimSun"})
        QFont::insertSubstitutions(QString::fromUtf8(face), serif);
    for (const char* face :
         {"黑体", "幼圆", "微软雅黑", "楷体", "仿宋", "SimHei", "YouYuan", "Microsoft YaHei"})
        QFont::insertSubstitutions(QString::fromUtf8(face), sans);
    // The dialogs, buttons and lists (the results box shows every winner) draw in the interface
    // face itself, which exists: its fallback is the same.
    QFont::insertSubstitutions(ui_font_family(), sans_scripts + rare);
}

QString ui_font_family() { return QStringLiteral("Noto Sans CJK SC"); }

}  // namespace tirabel::platform
