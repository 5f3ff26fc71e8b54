// Fonts on Windows: the design faces (宋体, 黑体, 幼圆) come with Chinese Windows, and the
// system's own font linking draws what a face lacks. Where a face is missing (a Windows
// without the Chinese fonts, or Wine, which brings none of Windows' fonts) Qt's font database
// does not ask the system for a like face: it takes whatever family it lists first. Under Wine
// that is a mathematical face whose digits and letters have boxes three lines tall, and an
// edit box, which centres its text on the tallest box, draws digits, letters and the password's
// stars above itself, where nobody sees them. A missing face therefore stands for the nearest
// face the system does have: its own English name first, then the other Chinese faces.
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include "platform/fonts.h"

namespace tirabel::platform {

namespace {

// The faces a missing face is drawn with, best first; those the system lacks are left out.
void substitute_if_missing(const QString& family, const QStringList& candidates) {
    if (QFontDatabase::hasFamily(family)) return;
    QStringList present;
    for (const QString& candidate : candidates) {
        if (candidate != family && QFontDatabase::hasFamily(candidate)) present << candidate;
    }
    if (!present.isEmpty()) QFont::insertSubstitutions(family, present);
}

}  // namespace

void register_font_substitutes() {
    // The Chinese faces of Windows first, then the CJK faces a Linux desktop lends Wine, and
    // last SimSun-ExtB, which every Windows 10 and 11 has, for the rare name characters of CJK
    // Extension B (where 宋体 itself is there, the system's own font links reach it).
    const QStringList sans = {
        "Microsoft YaHei",   "SimHei",     "DengXian", "SimSun", "Noto Sans CJK SC", "WenQuanYi Micro Hei",
        "Noto Serif CJK SC", "SimSun-ExtB"};
    const QStringList serif = {"SimSun",          "NSimSun",          "Noto Serif CJK SC",
                               "Microsoft YaHei", "Noto Sans CJK SC", "WenQuanYi Micro Hei",
                               "SimSun-ExtB"};
    // Each face by its Chinese and its English name: either stands for the other first.
    const struct {
        const char* chinese;
        const char* english;
        const QStringList& like;
    } faces[] = {
        {"宋体", "SimSun", serif},  {"新宋体", "NSimSun", serif},          {"黑体", "SimHei", sans},
        {"幼圆", "YouYuan", sans},  {"微软雅黑", "Microsoft YaHei", sans}, {"楷体", "KaiTi", sans},
        {"仿宋", "FangSong", sans},
    };
    for (const auto& face : faces) {
        const QString chinese = QString::fromUtf8(face.chinese), english = QString::fromUtf8(face.english);
        substitute_if_missing(chinese, QStringList{english} + face.like);
        substitute_if_missing(english, QStringList{chinese} + face.like);
    }
}

QString ui_font_family() { return QStringLiteral("Microsoft YaHei"); }

}  // namespace tirabel::platform
