#pragma once
// Doubles for the draw engine: the settings panel's level fields and a screen that is the
// draw's whole view and services at once, so that one record holds every call in its order. It
// records what the draw shows, answers from the test's setup, keeps a manual clock that only
// pauses advance, and runs a test callback at every "process pending events" (where Stop, a
// nested Start or any other command can happen).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "draw/clock.h"
#include "draw/draw_services.h"
#include "draw/draw_view.h"
#include "draw/prize_table.h"
#include "text/codec.h"

namespace tirabel::draw::fakes {

// The eight levels with their design-time names, empty quotas and batch "1" (all GBK).
class FakePrizeFields final : public LevelFields {
public:
    FakePrizeFields() {
        const char* design_names[kLevelCount] = {"特等奖", "一等奖", "二等奖", "三等奖",
                                                 "四等奖", "五等奖", "六等奖", "七等奖"};
        for (int k = 0; k < kLevelCount; ++k) {
            names[k] = text::gbk(design_names[k]);
            batches[k] = "1";
        }
    }

    std::string level_name(int k) const override { return names[k - 1]; }
    std::string level_quota(int k) const override { return quotas[k - 1]; }
    std::string level_batch(int k) const override { return batches[k - 1]; }
    std::string designated(int k, int slot) const override { return designated_names[k - 1][slot - 1]; }

    std::array<std::string, kLevelCount> names;
    std::array<std::string, kLevelCount> quotas;
    std::array<std::string, kLevelCount> batches;
    std::array<std::array<std::string, 3>, kLevelCount> designated_names;
};

struct ShownMessage {
    std::string text;     // UTF-8, as the program wrote it
    std::string caption;  // empty: the default caption
    bool operator==(const ShownMessage&) const = default;
    friend void PrintTo(const ShownMessage& m, std::ostream* os) {
        *os << "{\"" << m.text << "\", \"" << m.caption << "\"}";
    }
};

class FakeDrawScreen final : public DrawControls,
                             public DrawLabels,
                             public Celebration,
                             public Prompts,
                             public DrawSounds,
                             public DrawHost {
public:
    // --- what the operator has set up ---
    std::string selector;  // GBK
    bool repeats = false;
    bool effects_off = true;  // most tests do not want the 4000 ms celebration
    bool music = false;
    bool answer_ok = true;
    int font_points = 40;
    bool quit = false;

    // Runs inside process_events with the number of process_events calls so far (1 first).
    std::function<void(int call)> on_events;

    // --- what the draw did ---
    std::vector<const char*> calls;  // every call, in order, by method name
    std::vector<ShownMessage> messages;
    std::vector<ShownMessage> questions;
    std::vector<std::string> frames;  // the text each rolling frame gives the winner label
    std::vector<int> pauses;
    std::vector<int> heights;  // winner label heights, in order
    std::int32_t planned_lines = 0;
    std::array<std::string, 3> planned_designated;

    bool start_shown = true;
    bool stop_shown = false;
    std::string focus;  // "start" or "stop"
    std::string congratulation;
    bool congratulation_visible = false;
    std::string winner;
    bool winner_visible = false;
    std::string progress;
    bool progress_fit = false;
    const std::string* results = nullptr;  // the text last handed to the hidden box
    bool celebration = false;
    std::uint64_t now_ms = 1000;
    std::uint64_t ms_per_tick_query = 0;  // time that passes at each look at the clock
    int events = 0;

    int count(const char* name) const {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                              [&](const char* c) { return std::strcmp(c, name) == 0; }));
    }
    // Position of the first call of `name` at or after `from`, or calls.size().
    std::size_t find(const char* name, std::size_t from = 0) const {
        for (std::size_t i = from; i < calls.size(); ++i) {
            if (std::strcmp(calls[i], name) == 0) return i;
        }
        return calls.size();
    }

    DrawView view() { return {*this, *this, *this}; }
    DrawServices services() { return {clock_, *this, *this, *this}; }

    // --- DrawControls, DrawLabels, Celebration, Prompts, DrawSounds, DrawHost ---
    std::string selector_text() const override { return selector; }
    bool repeats_allowed() const override { return repeats; }
    bool effects_disabled() const override { return effects_off; }
    bool music_enabled() const override { return music; }

    void message(std::string_view text, std::string_view caption) override {
        calls.push_back("message");
        messages.push_back({std::string(text), std::string(caption)});
    }
    bool ok_cancel(std::string_view text, std::string_view caption) override {
        calls.push_back("ok_cancel");
        questions.push_back({std::string(text), std::string(caption)});
        return answer_ok;
    }

    void show_stop_button() override {
        calls.push_back("show_stop_button");
        start_shown = false;
        stop_shown = true;
        focus = "stop";
    }
    void show_start_button() override {
        calls.push_back("show_start_button");
        start_shown = true;
        focus = "start";
        stop_shown = false;
    }
    void focus_start_button() override {
        calls.push_back("focus_start_button");
        focus = "start";
    }
    void raise_selector_and_buttons() override { calls.push_back("raise_selector_and_buttons"); }
    void mark_config_hidden() override { calls.push_back("mark_config_hidden"); }

    void set_congratulation_width_to_screen() override {
        calls.push_back("set_congratulation_width_to_screen");
    }
    void set_congratulation_text(std::string_view text) override {
        calls.push_back("set_congratulation_text");
        congratulation = text;
    }
    void show_congratulation() override {
        calls.push_back("show_congratulation");
        congratulation_visible = true;
    }
    void set_winner_text(std::string_view text) override {
        calls.push_back("set_winner_text");
        winner = text;
        // A rolling frame sizes the label first, then gives it the frame's text.
        if (in_frame_) frames.push_back(winner);
        in_frame_ = false;
    }
    void append_winner_text(std::string_view text) override {
        calls.push_back("append_winner_text");
        winner += text;
    }
    std::string winner_text() const override { return winner; }
    void set_winner_visible(bool visible) override {
        calls.push_back(visible ? "show_winner" : "hide_winner");
        winner_visible = visible;
    }
    void plan_winner_lines(std::int32_t lines, const std::array<std::string, 3>& designated) override {
        calls.push_back("plan_winner_lines");
        planned_lines = lines;
        planned_designated = designated;
    }
    int winner_font_points() const override { return font_points; }
    void set_winner_height(int pixels) override {
        calls.push_back("set_winner_height");
        heights.push_back(pixels);
        in_frame_ = true;
    }
    void set_progress_text(std::string_view text, bool fit_width) override {
        calls.push_back("set_progress_text");
        progress = text;
        progress_fit = fit_width;
    }
    void copy_subtitle_colour() override { calls.push_back("copy_subtitle_colour"); }
    void results_changed(const std::string& results_text, std::size_t /*from*/) override {
        calls.push_back("results_changed");
        results = &results_text;
    }

    bool celebration_open() const override { return celebration; }
    void open_celebration() override {
        calls.push_back("open_celebration");
        celebration = true;
    }
    void close_celebration() override {
        calls.push_back("close_celebration");
        celebration = false;
    }

    void play_tick() override { calls.push_back("play_tick"); }
    void play_result() override { calls.push_back("play_result"); }
    void start_music() override { calls.push_back("start_music"); }
    void stop_all_sounds() override { calls.push_back("stop_all_sounds"); }

    void repaint_now() override { calls.push_back("repaint_now"); }
    void process_events() override {
        calls.push_back("process_events");
        ++events;
        if (on_events) on_events(events);
    }
    bool quitting() const override { return quit; }

private:
    // The manual clock. Its own event processing is recorded under a name of its own: the window
    // puts what it held back on the screen only when events go through the host, so a draw that
    // went through the clock instead fails every test that counts the rounds of events.
    class ManualClock final : public Clock {
    public:
        explicit ManualClock(FakeDrawScreen& screen) : screen_(screen) {}
        std::uint64_t tick_ms() override {
            screen_.now_ms += screen_.ms_per_tick_query;
            return screen_.now_ms;
        }
        void pause(int ms) override {
            screen_.calls.push_back("pause");
            screen_.pauses.push_back(ms);
            if (ms > 0) screen_.now_ms += static_cast<std::uint64_t>(ms);
        }
        void process_events() override { screen_.calls.push_back("clock_process_events"); }

    private:
        FakeDrawScreen& screen_;
    };

    bool in_frame_ = false;
    ManualClock clock_{*this};
};

}  // namespace tirabel::draw::fakes
