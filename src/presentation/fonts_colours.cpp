/*
 * Applies the operator's fonts and colours to the four show labels, stores them in the config file
 * and restores them at start. kTargets is indexed by FontTarget, so its rows must stay in the
 * enum's order: main title, subtitle, winners, congratulation. choose_label_font runs the font
 * dialog, writes the label's face, size and colour back, and fits its height. restore_fonts reads
 * the same keys back, and both finish by passing the subtitle's colour on to the progress and
 * level captions.
 */
#include "presentation/fonts_colours.h"

#include <algorithm>
#include <cmath>

#include "platform/fonts.h"
#include "store/config_keys.h"
#include "text/number.h"
#include "widgets/text_access.h"
#include "widgets/transparent_label.h"
#include "widgets/window_parts.h"

namespace tirabel::presentation {
namespace {

// Pairs a label, as a pointer to a member of Controls, with the config keys that hold its font.
struct FontKeys {
    widgets::TransparentLabel* widgets::Controls::*label;
    store::FontKeys keys;
};

constexpr FontKeys kTargets[] = {
    {&widgets::Controls::main_title, store::kMainTitleFont},
    {&widgets::Controls::subtitle, store::kSubtitleFont},
    {&widgets::Controls::winners, store::kWinnersFont},
    {&widgets::Controls::congratulation, store::kCongratulationFont},
};

// Keeps absurd stored sizes from making the renderer build giant glyphs.
constexpr int kMaxPoints = 1000;

widgets::TransparentLabel* label(const widgets::WindowParts& window,
                                 widgets::TransparentLabel* widgets::Controls::*member) {
    return window.controls.*member;
}

// The winners height is a 64-bit product, so it is clamped to 0..QWIDGETSIZE_MAX before narrowing
// to int.
void set_height(QWidget* w, std::int64_t height) {
    w->resize(w->width(), static_cast<int>(std::clamp<std::int64_t>(height, 0, QWIDGETSIZE_MAX)));
}

}  // namespace

void choose_label_font(const widgets::WindowParts& window, FontTarget target) {
    const FontKeys& t = kTargets[static_cast<int>(target)];
    widgets::TransparentLabel* l = label(window, t.label);
    platform::FontChoice& choice = window.font_dialog_choice;
    // The remembered choice changes only on confirm, so the next dialog opens on the last
    // confirmed choice.
    if (const auto chosen = window.platform.dialogs.choose_font(choice)) {
        choice = *chosen;
        QFont f(choice.face);
        f.setPointSize(std::clamp(choice.point_size, 1, kMaxPoints));
        f.setBold(choice.bold);
        f.setItalic(choice.italic);
        f.setUnderline(choice.underline);
        f.setStrikeOut(choice.strikeout);
        l->setFont(f);
        l->set_text_colour(QColor::fromRgb(choice.colour));
    }

    // Stored also when the dialog was cancelled: from now on the next start restores this label.
    const int points = platform::font_points(l->font());
    store::ConfigFile& config = window.config;
    config.write(t.keys.face, widgets::to_gbk(l->font().family()));
    config.write(t.keys.size, std::to_string(points));
    config.write(t.keys.colour, std::to_string(number_from_colour(l->text_colour())));

    switch (target) {
        case FontTarget::main_title:
            set_height(l, text::floor_to_int(points * 1.8));
            break;
        case FontTarget::subtitle:
            set_height(l, text::floor_to_int(points * 1.8));
            copy_subtitle_colour(window);
            break;
        case FontTarget::winners:
            // One line per place of the batch most recently begun (none before the first draw).
            set_height(l, std::int64_t{text::floor_to_int(points * 2.0)} * window.draw_state.batch_size);
            break;
        case FontTarget::congratulation:
            break;  // its height stays
    }
}

QColor colour_from_number(std::int32_t value) {
    // The value is treated as unsigned so that the byte masks split it cleanly; the top byte is
    // ignored. For example, 65280 gives red 0, green 255, blue 0.
    const auto v = static_cast<std::uint32_t>(value);
    return QColor(static_cast<int>(v & 0xff), static_cast<int>((v >> 8) & 0xff),
                  static_cast<int>((v >> 16) & 0xff));
}

std::int32_t number_from_colour(const QColor& colour) {
    // The inverse of colour_from_number; the largest result, 16777215, fits in int32.
    return colour.red() + 256 * colour.green() + 65536 * colour.blue();
}

void restore_fonts(const widgets::WindowParts& window) {
    for (const FontKeys& t : kTargets) {
        const std::string colour = window.config.read(t.keys.colour);
        // A label with no stored colour keeps its font and colour untouched, even if a face or
        // size is stored.
        if (colour.empty()) continue;
        widgets::TransparentLabel* l = label(window, t.label);
        QFont f = l->font();
        f.setFamily(widgets::to_qstring(window.config.read(t.keys.face)));
        const int points = text::text_to_int(window.config.read(t.keys.size));
        // A size of zero or below keeps the label's current size; larger sizes are capped at
        // kMaxPoints.
        if (points > 0) f.setPointSize(std::min(points, kMaxPoints));
        l->setFont(f);
        l->set_text_colour(colour_from_number(text::text_to_int(colour)));
    }
    // Runs after the loop, so the captions take the restored subtitle colour.
    copy_subtitle_colour(window);
}

void copy_subtitle_colour(const widgets::WindowParts& window) {
    const widgets::Controls& controls = window.controls;
    const QColor c = controls.subtitle->text_colour();
    controls.progress->set_text_colour(c);
    controls.level_caption->set_text_colour(c);
}

void fit_title_heights(const widgets::WindowParts& window) {
    for (widgets::TransparentLabel* l : {window.controls.main_title, window.controls.subtitle}) {
        // The same 1.8-times-points rule as choose_label_font, for example 20 points giving 36
        // pixels; nothing is stored.
        l->resize(l->width(), text::floor_to_int(platform::font_points(l->font()) * 1.8));
    }
}

}  // namespace tirabel::presentation
