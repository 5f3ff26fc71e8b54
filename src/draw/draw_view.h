#pragma once
// What the draw shows and reads on the main window, in three parts that change for different
// reasons: the operator's controls, the labels over the show, and the celebration. Texts from
// and to controls are GBK bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tirabel::draw {

// The controls the operator works with. They stay the one source of what the operator set:
// the draw asks for a field each time it needs it and never keeps a copy.
class DrawControls {
public:
    virtual ~DrawControls() = default;

    virtual std::string selector_text() const = 0;
    virtual bool repeats_allowed() const = 0;   // 选择框_是否允许重复抽奖 checked
    virtual bool effects_disabled() const = 0;  // 选择框_禁用特效 checked
    virtual bool music_enabled() const = 0;     // 启用背景音乐 checked

    // Start/Stop swap. show_stop_button: hide Start, show Stop, focus Stop.
    // show_start_button: show Start, focus Start, hide Stop.
    virtual void show_stop_button() = 0;
    virtual void show_start_button() = 0;
    virtual void focus_start_button() = 0;
    // Raise 组合框1, Start and Stop, in this order, to the top of the stacking order.
    virtual void raise_selector_and_buttons() = 0;

    // The hidden box 结果 mirrors results_text, which has changed from byte `from` on (a
    // winner appended at its end, or a forfeit's note put after an earlier winner).
    virtual void results_changed(const std::string& results_text, std::size_t from) = 0;
};

// The labels the hall reads: the congratulation, the winners and the progress.
class DrawLabels {
public:
    virtual ~DrawLabels() = default;

    // 透明标签_恭喜
    virtual void set_congratulation_width_to_screen() = 0;
    virtual void set_congratulation_text(std::string_view text) = 0;
    virtual void show_congratulation() = 0;
    // 透明标签_中奖人
    virtual void set_winner_text(std::string_view text) = 0;
    // Adds to the text (one winner line at a time; cheap however long the text grows).
    virtual void append_winner_text(std::string_view text) = 0;
    virtual std::string winner_text() const = 0;
    virtual void set_winner_visible(bool visible) = 0;
    // A draw of `lines` winners begins: the screen settles where they go for the whole draw,
    // from what the lines can be (the pool's entries and the designated names, as shown).
    virtual void plan_winner_lines(std::int32_t lines, const std::array<std::string, 3>& designated) = 0;
    virtual int winner_font_points() const = 0;
    virtual void set_winner_height(int pixels) = 0;
    // 透明标签_抽取进度: text, and optionally width = 11 px per byte of the text.
    virtual void set_progress_text(std::string_view text, bool fit_width) = 0;
    // 透明标签_抽取进度 and 透明标签_奖项等级 take the subtitle's text colour.
    virtual void copy_subtitle_colour() = 0;
};

// The fireworks after a draw. A window of its own that Start closes: the draw only opens it,
// asks whether it is still open and closes it.
class Celebration {
public:
    virtual ~Celebration() = default;

    virtual bool celebration_open() const = 0;
    virtual void open_celebration() = 0;
    virtual void close_celebration() = 0;
};

// The whole view of one draw; one object may well be all three.
struct DrawView {
    DrawControls& controls;
    DrawLabels& labels;
    Celebration& celebration;
};

}  // namespace tirabel::draw
