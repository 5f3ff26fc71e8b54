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

#include "draw/draw_services.h"
#include "draw/draw_view.h"
#include "draw/participant_pool.h"
#include "draw/prize_table.h"
#include "draw/random.h"
#include "draw/results_log.h"

namespace tirabel::draw {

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
    DrawCycle(DrawView view, DrawServices services, PrizeTable& table, ParticipantPool& pool,
              DrawState& state, RandomSource& random, ResultsLog& results)
        : controls_(view.controls),
          labels_(view.labels),
          celebration_(view.celebration),
          clock_(services.clock),
          prompts_(services.prompts),
          sounds_(services.sounds),
          host_(services.host),
          table_(table),
          pool_(pool),
          state_(state),
          random_(random),
          results_(results) {}

    // Clicked event of 超级按钮_开始: the whole cycle.
    void start_draw();
    // Clicked event of 超级按钮_停止.
    void stop_draw();
    // Menu item 当前中奖人放弃.
    void forfeit_last_winner();

    // Progress text: selector text + " 已抽取" + n + "名".
    static std::string progress_text(std::string_view selector, std::int32_t n);

private:
    // How the rolling frames ended.
    enum class RollEnd {
        stopped,      // Stop was pressed: the winners are fixed
        gave_up,      // nobody pressed Stop for kMaxFrames frames: no winners, Stop stays shown
        program_ends  // the program is ending: the draw is left behind as it stands
    };

    // The steps of start_draw, in their order. A refuse_ step tells the operator why there is
    // no draw and returns true; the draw then ends there.
    void close_celebration_if_open();
    bool refuse_unavailable_level(const std::string& selector);
    std::array<std::string, 3> designated_names(std::optional<int> level) const;
    bool refuse_missing_selection(const std::string& selector);
    bool refuse_finished_level(std::optional<int> level);
    void show_rolling();
    bool refuse_empty_pool(std::size_t start_size);
    // Clears the labels and settles the winner lines for the batch this draw fixes, which it returns.
    std::int32_t plan_batch(std::optional<int> level, const std::array<std::string, 3>& designated);
    void start_music_if_enabled();
    RollEnd roll_until_stop(std::size_t start_size, std::int32_t batch);
    void roll_frame(std::size_t start_size, std::int32_t batch);
    void celebrate_unless_disabled();

    // `batch` is the batch size this cycle took at Start: a nested cycle run from the rolling
    // loop's event processing overwrites DrawState::batch_size, not this draw's batch.
    void fix_winners(const std::array<std::string, 3>& designated, std::int32_t batch);
    std::string frame_text(std::size_t start_size, std::int32_t batch);
    void celebrate();
    void frame_pause(std::int32_t delay_ms);
    void record_winner(std::size_t index, std::string_view selector, std::int32_t number);
    // The results log's index of the winner a forfeit takes back, if any: see the .cpp.
    std::optional<std::size_t> forfeited_winner(std::string_view selector, std::int32_t number) const;

    DrawControls& controls_;
    DrawLabels& labels_;
    Celebration& celebration_;
    Clock& clock_;
    Prompts& prompts_;
    DrawSounds& sounds_;
    DrawHost& host_;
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
