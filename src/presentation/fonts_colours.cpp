#include "presentation/fonts_colours.h"

#include <algorithm>
#include <cmath>

#include "app/fonts.h"
#include "app/main_window.h"
#include "app/text_access.h"
#include "app/widgets.h"
#include "text/number.h"

namespace tirabel::presentation {
namespace {

struct FontKeys {
    const char* label;
    const char* face;
    const char* size;
    const char* colour;
};

constexpr FontKeys kTargets[] = {
    {"透明标签_主标题", "主标题字体", "主标题字体大小", "主标题字体颜色"},
    {"透明标签_副标题", "副标题字体", "副标题字体大小", "副标题字体颜色"},
    {"透明标签_中奖人", "中奖人字体", "中奖人字体大小", "中奖人字体颜色"},
    {"透明标签_恭喜", "恭喜字体", "恭喜字体大小", "恭喜字体颜色"},
};

// Keeps absurd stored sizes from making the renderer build giant glyphs.
constexpr int kMaxPoints = 1000;

app::TransparentLabel* label(app::MainWindow& window, const char* name) {
    return window.control<app::TransparentLabel>(QString::fromUtf8(name));
}

}  // namespace

QColor colour_from_number(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    return QColor(static_cast<int>(v & 0xff), static_cast<int>((v >> 8) & 0xff),
                  static_cast<int>((v >> 16) & 0xff));
}

std::int32_t number_from_colour(const QColor& colour) {
    return colour.red() + 256 * colour.green() + 65536 * colour.blue();
}

void restore_fonts(app::MainWindow& window) {
    for (const FontKeys& t : kTargets) {
        const std::string colour = window.config().read("yanse", t.colour);
        if (colour.empty()) continue;
        app::TransparentLabel* l = label(window, t.label);
        QFont f = l->font();
        f.setFamily(app::to_qstring(window.config().read("yanse", t.face)));
        const int points = text::text_to_int(window.config().read("yanse", t.size));
        if (points > 0) f.setPointSize(std::min(points, kMaxPoints));
        l->setFont(f);
        l->set_text_colour(colour_from_number(text::text_to_int(colour)));
    }
    copy_subtitle_colour(window);
}

void copy_subtitle_colour(app::MainWindow& window) {
    const QColor c = label(window, "透明标签_副标题")->text_colour();
    label(window, "透明标签_抽取进度")->set_text_colour(c);
    label(window, "透明标签_奖项等级")->set_text_colour(c);
}

void fit_title_heights(app::MainWindow& window) {
    for (const char* name : {"透明标签_主标题", "透明标签_副标题"}) {
        app::TransparentLabel* l = label(window, name);
        l->resize(l->width(), text::floor_to_int(app::font_points(l->font()) * 1.8));
    }
}

}  // namespace tirabel::presentation
