#pragma once
// One draw from Start to the end of fixing the winners, and withdrawing the last winner.
// Runs entirely on the window thread; the rolling loop processes window events once per frame,
// so Stop and every other command of the window can run nested inside it.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draw/participant_pool.h"
#include "draw/prize_table.h"
#include "draw/random.h"
#include "draw/results_log.h"

namespace tirabel::draw {

// What the draw needs from the main window. Texts from and to controls are GBK bytes;
// message texts and captions are program literals in UTF-8 (an empty caption means the
// program's default caption).
class DrawScreen {
public:
    virtual ~DrawScreen() = default;

    virtual std::string selector_text() const = 0;
    virtual bool repeats_allowed() const = 0;   // 选择框_是否允许重复抽奖 checked
    virtual bool effects_disabled() const = 0;  // 选择框_禁用特效 checked
    virtual bool music_enabled() const = 0;     // 启用背景音乐 checked

    virtual void message(std::string_view text, std::string_view caption = {}) = 0;
    virtual bool ok_cancel(std::string_view text, std::string_view caption) = 0;

    // Start/Stop swap. show_stop_button: hide Start, show Stop, focus Stop.
    // show_start_button: show Start, focus Start, hide Stop.
    virtual void show_stop_button() = 0;
    virtual void show_start_button() = 0;
    virtual void focus_start_button() = 0;
    // Raise 组合框1, Start and Stop, in this order, to the top of the stacking order.
    virtual void raise_selector_and_buttons() = 0;

    virtual void mark_config_hidden() = 0;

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
    // The hidden box 结果 mirrors results_text, which has changed from byte `from` on (a
    // winner appended at its end, or a forfeit's note put after an earlier winner).
    virtual void results_changed(const std::string& results_text, std::size_t from) = 0;

    // The celebration window (EffectsWindow).
    virtual bool celebration_open() const = 0;
    virtual void open_celebration() = 0;
    virtual void close_celebration() = 0;

    virtual void play_tick() = 0;
    virtual void play_result() = 0;
    // Loop run_directory/wav/bjyy.mp3 (silent when missing).
    virtual void start_music() = 0;
    virtual void stop_all_sounds() = 0;

    virtual std::uint64_t tick_ms() = 0;
    // Brings what the window shows up to date at once, without handling any input or timer,
    // so nothing of the window can run in the middle of the caller.
    virtual void repaint_now() = 0;
    virtual void process_events() = 0;
    virtual void pause(int ms) = 0;
    // True once the program is ending: loops and waits return at once.
    virtual bool quitting() const { return false; }
};

inline constexpr int kMaxFrames = 200000;
// One press of Start fixes at most this many winners: a larger batch field counts as this
// many, and the quota goes on from there at the next press.
inline constexpr std::int32_t kMaxBatch = 100000;
inline constexpr int kCelebrationMs = 4000;

// An entry is shown with at most this many characters; a longer one (a whole document pasted
// into one line of the list) is cut there with an ellipsis, so one entry cannot fill the
// screen or make every frame megabytes of text. The pool and the results file keep it whole.
inline constexpr std::size_t kShownEntryChars = 1000;
// An entry as the screen shows it.
std::string shown_entry(std::string_view entry);

class DrawCycle {
public:
    DrawCycle(DrawScreen& screen, PrizeTable& table, ParticipantPool& pool, DrawState& state,
              RandomSource& random, ResultsLog& results)
        : screen_(screen), table_(table), pool_(pool), state_(state), random_(random), results_(results) {}

    // Clicked event of 超级按钮_开始: the whole cycle.
    void start_draw();
    // Clicked event of 超级按钮_停止.
    void stop_draw();
    // Menu item 当前中奖人放弃.
    void forfeit_last_winner();

    // Progress text: selector text + " 已抽取" + n + "名".
    static std::string progress_text(std::string_view selector, std::int32_t n);

private:
    // `batch` is the batch size this cycle took at Start: a nested cycle run from the rolling
    // loop's event processing overwrites DrawState::batch_size, not this draw's batch.
    void fix_winners(const std::array<std::string, 3>& designated, std::int32_t batch);
    std::string frame_text(std::size_t start_size, std::int32_t batch);
    void celebrate();
    void frame_pause(std::int32_t delay_ms);
    void record_winner(std::size_t index, std::string_view selector, std::int32_t number);
    // The results log's index of the winner a forfeit takes back, if any: see the .cpp.
    std::optional<std::size_t> forfeited_winner(std::string_view selector, std::int32_t number) const;

    DrawScreen& screen_;
    PrizeTable& table_;
    ParticipantPool& pool_;
    DrawState& state_;
    RandomSource& random_;
    ResultsLog& results_;

    // Every winner of the run, by the results log's index: the selector's text it was recorded
    // under and its winner number, and whether it still stands. A forfeit needs them to find
    // its winner once other levels have been drawn since.
    struct Recorded {
        std::uint32_t level;  // index into level_texts_
        std::int32_t number;
        bool standing;
    };
    std::vector<Recorded> recorded_;
    std::vector<std::string> level_texts_;
    // The winners the winner label shows, by the results log's index, in their order.
    std::vector<std::size_t> board_;
};

}  // namespace tirabel::draw
