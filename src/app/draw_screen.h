#pragma once
// The draw engine's view of the main window: its controls, the labels over the show and the
// celebration. Prompts, sounds and the event loop come from WindowDrawServices beside it.
#include <limits>

#include "draw/draw_view.h"

namespace tirabel::app {

class MainWindow;

class WindowDrawScreen final : public draw::DrawControls, public draw::DrawLabels, public draw::Celebration {
public:
    explicit WindowDrawScreen(MainWindow& window) : window_(window) {}

    draw::DrawView view() { return {*this, *this, *this}; }

    std::string selector_text() const override;
    bool repeats_allowed() const override;
    bool effects_disabled() const override;
    bool music_enabled() const override;
    void show_stop_button() override;
    void show_start_button() override;
    void focus_start_button() override;
    void raise_selector_and_buttons() override;
    void set_congratulation_width_to_screen() override;
    void set_congratulation_text(std::string_view text) override;
    void show_congratulation() override;
    void set_winner_text(std::string_view text) override;
    void append_winner_text(std::string_view text) override;
    std::string winner_text() const override;
    void set_winner_visible(bool visible) override;
    void plan_winner_lines(std::int32_t lines, const std::array<std::string, 3>& designated) override;
    int winner_font_points() const override;
    void set_winner_height(int pixels) override;
    void set_progress_text(std::string_view text, bool fit_width) override;
    void copy_subtitle_colour() override;
    void results_changed(const std::string& results_text, std::size_t from) override;
    bool celebration_open() const override;
    void open_celebration() override;
    void close_celebration() override;

    // Puts deferred text on the controls now: before a box opens or the window runs anything.
    void flush();

private:
    void schedule_flush();

    MainWindow& window_;
    // Winner lines and results are put on the controls at once while they are short; a huge
    // batch only collects them here and shows them when the screen is next looked at (a
    // message box, event processing, or the end of fixing), so each winner costs the same.
    std::string winner_text_;
    bool winner_dirty_ = false;
    const std::string* results_ = nullptr;
    std::size_t mirrored_ = 0;  // bytes of results_text already in the box 结果
    // Where results_text first changed since the box was last brought up to date.
    std::size_t results_from_ = std::numeric_limits<std::size_t>::max();
    bool flush_scheduled_ = false;
};

}  // namespace tirabel::app
