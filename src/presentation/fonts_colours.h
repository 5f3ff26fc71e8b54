#pragma once
// Fonts and text colours of the four show texts.
#include <QColor>
#include <cstdint>

namespace tirabel::widgets {
struct WindowParts;
}

namespace tirabel::presentation {

// Colours are stored as red + 256 * green + 65536 * blue.
QColor colour_from_number(std::int32_t value);
std::int32_t number_from_colour(const QColor& colour);

// The four show texts whose font and colour the operator chooses (字体颜色设置).
enum class FontTarget { main_title, subtitle, winners, congratulation };

// One item of 字体颜色设置: the window's font dialog, opened on the choice last confirmed in
// this run; a confirmed choice goes onto the label. Confirmed or not, the label's face, size
// and colour are stored and its height is fitted to its size.
void choose_label_font(const widgets::WindowParts& window, FontTarget target);

void restore_fonts(const widgets::WindowParts& window);
void fit_title_heights(const widgets::WindowParts& window);
// 透明标签_抽取进度 and 透明标签_奖项等级 take the subtitle's text colour.
void copy_subtitle_colour(const widgets::WindowParts& window);

}  // namespace tirabel::presentation
