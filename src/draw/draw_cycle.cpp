#include "draw/draw_cycle.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "text/codec.h"
#include "text/number.h"

namespace tirabel::draw {

namespace {

// Frames of up to this many lines show one entry per batch place; larger batches show one.
constexpr std::int32_t kMaxFrameLines = 20;
constexpr int kCelebrationPollMs = 10;
// Frame delays up to this are one plain pause; longer ones keep the window responsive.
constexpr std::int32_t kLongestPlainPauseMs = 1000;
constexpr int kLongPauseStepMs = 50;
// A long batch keeps the screen this fresh while it is being fixed.
constexpr std::uint64_t kFixingRepaintMs = 100;

std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Program texts that meet stored GBK text, converted once.
const std::string& text_drawn() {
    static const std::string s = text::gbk(" 已抽取");
    return s;
}
const std::string& text_persons() {
    static const std::string s = text::gbk("名");
    return s;
}
const std::string& text_congratulations() {
    static const std::string s = text::gbk("恭喜：");
    return s;
}

const std::string& text_ellipsis() {
    static const std::string s = text::gbk("…");
    return s;
}

// Appends the entry as the screen shows it.
void append_shown(std::string& out, std::string_view entry) {
    if (entry.size() <= kShownEntryChars) {  // never more characters than bytes
        out.append(entry);
        return;
    }
    std::size_t end = 0;
    for (std::size_t chars = 0; chars < kShownEntryChars && end < entry.size(); ++chars)
        end += text::gbk_char_length(entry, end);
    out.append(entry.substr(0, end));
    if (end < entry.size()) out.append(text_ellipsis());
}

// One line per batch place, each F x 1.8 pixels high. A huge batch would overflow int, so the
// product is formed in 64 bits and pinned to the range.
int winner_height(int font_points, std::int32_t batch) {
    const std::int64_t line = text::floor_to_int(static_cast<double>(font_points) * 1.8);
    return saturate(line * static_cast<std::int64_t>(batch));
}

// Where the last line of a text of lines ended by CR LF starts.
std::size_t last_line_start(std::string_view text) {
    std::string_view lines = text;
    while (lines.ends_with("\r\n")) lines.remove_suffix(2);
    const std::size_t end = lines.rfind("\r\n");
    return end == std::string_view::npos ? 0 : end + 2;
}

}  // namespace

std::string shown_entry(std::string_view entry) {
    std::string shown;
    append_shown(shown, entry);
    return shown;
}

std::string DrawCycle::progress_text(std::string_view selector, std::int32_t n) {
    std::string s;
    s.reserve(selector.size() + text_drawn().size() + 12 + text_persons().size());
    s.append(selector);
    s.append(text_drawn());
    s.append(std::to_string(n));
    s.append(text_persons());
    return s;
}

void DrawCycle::start_draw() {
    close_celebration_if_open();

    const std::string selector = controls_.selector_text();
    if (refuse_unavailable_level(selector)) return;
    const std::optional<int> level = table_.find_level(selector);
    const std::array<std::string, 3> designated = designated_names(level);
    if (refuse_missing_selection(selector)) return;
    if (refuse_finished_level(level)) return;

    show_rolling();
    const std::size_t start_size = pool_.size();
    if (refuse_empty_pool(start_size)) return;
    const std::int32_t batch = plan_batch(level, designated);
    start_music_if_enabled();

    const RollEnd end = roll_until_stop(start_size, batch);
    // The program is ending: no winners are fixed for a draw it leaves behind.
    if (end == RollEnd::program_ends) return;
    if (end == RollEnd::stopped) fix_winners(designated, batch);
    controls_.raise_selector_and_buttons();
    celebrate_unless_disabled();
}

void DrawCycle::close_celebration_if_open() {
    if (celebration_.celebration_open()) celebration_.close_celebration();
}

bool DrawCycle::refuse_unavailable_level(const std::string& selector) {
    if (table_.is_available(selector)) return false;
    prompts_.message(kLevelUnavailableMessage);
    return true;
}

std::array<std::string, 3> DrawCycle::designated_names(std::optional<int> level) const {
    std::array<std::string, 3> designated{};
    if (level) {
        for (int slot = 1; slot <= 3; ++slot) designated[slot - 1] = table_.designated(*level, slot);
    }
    return designated;
}

bool DrawCycle::refuse_missing_selection(const std::string& selector) {
    if (!selector.empty()) return false;
    prompts_.message("您没有选择任何奖项，请选择！", "信息提示");
    return true;
}

bool DrawCycle::refuse_finished_level(std::optional<int> level) {
    if (state_.next_winner_number < state_.end_number) return false;
    // Closing it here makes the availability test refuse the level from now on.
    if (level) table_.set_closed_at(*level, saturate(std::int64_t{state_.next_winner_number} - 1));
    prompts_.message("本奖项抽取完毕", "信息提示");
    return true;
}

void DrawCycle::show_rolling() {
    controls_.show_stop_button();
    state_.rolling = true;
    host_.mark_config_hidden();
    labels_.set_congratulation_width_to_screen();
}

bool DrawCycle::refuse_empty_pool(std::size_t start_size) {
    if (start_size != 0) return false;
    // Stop stays shown and rolling stays set: the operator leaves this state with Stop.
    prompts_.message("没有抽奖数据 或 抽奖名单已经抽完！");
    return true;
}

std::int32_t DrawCycle::plan_batch(std::optional<int> level, const std::array<std::string, 3>& designated) {
    labels_.set_congratulation_text("");
    labels_.set_winner_visible(false);

    const std::int32_t batch = std::min(level ? table_.batch(*level) : 0, kMaxBatch);
    state_.batch_size = batch;
    labels_.plan_winner_lines(std::max(batch, 1), designated);
    return batch;
}

void DrawCycle::start_music_if_enabled() {
    if (controls_.music_enabled()) sounds_.start_music();
}

DrawCycle::RollEnd DrawCycle::roll_until_stop(std::size_t start_size, std::int32_t batch) {
    for (int frame = 1; frame <= kMaxFrames; ++frame) {
        if (host_.quitting()) return RollEnd::program_ends;
        if (!state_.rolling) return RollEnd::stopped;
        roll_frame(start_size, batch);
    }
    // Nobody pressed Stop for the whole run of frames: give up without winners and leave Stop
    // shown, so the operator's next press ends the draw.
    return RollEnd::gave_up;
}

void DrawCycle::roll_frame(std::size_t start_size, std::int32_t batch) {
    random_.reseed(clock_.tick_ms());
    labels_.set_winner_height(winner_height(labels_.winner_font_points(), batch));
    labels_.set_winner_text(frame_text(start_size, batch));
    labels_.set_winner_visible(true);
    host_.process_events();
    // Stop ran inside the event processing and silenced everything: a tick now would sound
    // on its own after the roll, and the frame's pause is all that is left of it.
    if (state_.rolling) sounds_.play_tick();
    frame_pause(state_.frame_delay_ms);
}

void DrawCycle::celebrate_unless_disabled() {
    if (!controls_.effects_disabled()) celebrate();
}

std::string DrawCycle::frame_text(std::size_t start_size, std::int32_t batch) {
    // Picks range over the pool as it was at Start; a nested draw may have removed entries
    // since, so a pick past the current end shows the last entry instead.
    auto pick = [&]() -> std::string_view {
        const auto pos = static_cast<std::size_t>(random_.uniform(1, static_cast<std::int64_t>(start_size)));
        return pool_.at(std::min(pos, pool_.size()));
    };

    std::string text;
    if (batch < 1 || batch > kMaxFrameLines) {
        append_shown(text, pick());
        return text;
    }
    for (std::int32_t i = 0; i < batch; ++i) {
        if (i > 0) text += "\r\n";
        append_shown(text, pick());
    }
    return text;
}

void DrawCycle::frame_pause(std::int32_t delay_ms) {
    if (delay_ms <= kLongestPlainPauseMs) {
        clock_.pause(std::max(0, delay_ms));
        return;
    }
    // A typing slip in the speed field (say 99999999 ms) must not freeze the show: a long
    // delay is waited out in short steps with the window alive, and ends once Stop was pressed.
    const std::uint64_t end = clock_.tick_ms() + static_cast<std::uint64_t>(delay_ms);
    while (state_.rolling && !host_.quitting()) {
        const std::uint64_t now = clock_.tick_ms();
        if (now >= end) break;
        clock_.pause(static_cast<int>(std::min<std::uint64_t>(end - now, kLongPauseStepMs)));
        host_.process_events();
    }
}

void DrawCycle::stop_draw() {
    state_.rolling = false;
    controls_.show_start_button();
    sounds_.stop_all_sounds();
}

void DrawCycle::fix_winners(const std::array<std::string, 3>& designated, std::int32_t batch) {
    labels_.set_winner_text("");
    board_.clear();

    // 64 bits so that counting past the last 32-bit number cannot overflow; the state keeps
    // the saturated value.
    std::int64_t w = state_.next_winner_number;
    const std::int64_t e = state_.end_number;
    const bool repeats = controls_.repeats_allowed();
    std::uint64_t last_repaint = clock_.tick_ms();

    for (std::int64_t i = 1; i <= batch; ++i) {
        if (pool_.empty()) break;  // only reachable when something emptied the pool during rolling

        const std::string selector = controls_.selector_text();
        const auto v = static_cast<std::size_t>(random_.uniform(1, static_cast<std::int64_t>(pool_.size())));
        std::string_view winner = pool_.at(v);  // used before the position leaves the pool

        // Designated names take the last places of the quota: the first one the last place.
        if (w + 1 == e - 2 && !designated[2].empty()) {
            winner = designated[2];
        } else if (w + 1 == e - 1 && !designated[1].empty()) {
            winner = designated[1];
        } else if (w + 1 == e && !designated[0].empty()) {
            winner = designated[0];
        }

        std::string shown;
        append_shown(shown, winner);
        shown += "\r\n";
        labels_.append_winner_text(shown);
        const std::size_t results_end = results_.text().size();
        const std::size_t index = results_.append_winner(winner, selector);
        record_winner(index, selector, saturate(w));
        board_.push_back(index);
        controls_.results_changed(results_.text(), results_end);
        labels_.set_winner_visible(true);

        // The drawn position leaves even when a designated name took its place.
        if (!repeats) pool_.remove(v);

        labels_.set_congratulation_text(text_congratulations() + selector);
        labels_.show_congratulation();
        results_.write_results_file();

        const std::int32_t number = saturate(w);
        if (auto level = table_.find_level(selector)) table_.set_drawn_count(*level, number);
        labels_.set_progress_text(progress_text(selector, number), true);
        labels_.copy_subtitle_colour();

        ++w;
        state_.next_winner_number = saturate(w);

        // A batch of many thousands takes seconds: the audience sees the names arrive, but no
        // command of the window runs until the batch is whole.
        const std::uint64_t now = clock_.tick_ms();
        if (now - last_repaint >= kFixingRepaintMs) {
            host_.repaint_now();
            last_repaint = now;
        }

        if (pool_.empty()) {
            prompts_.message("参与抽奖名单已经抽取完毕！");
            break;
        }
        // Equality on purpose: when the level was reselected during rolling and W is already
        // past E, the whole batch is fixed.
        if (w == e) break;
    }

    results_.sync();
    sounds_.play_result();
    // Every winner on the screen looks recorded: say so at once when the file did not take
    // them all, while the names are still there to be written down.
    if (results_.take_failure_notice()) prompts_.message(not_written_message(results_.fault()));
}

void DrawCycle::celebrate() {
    celebration_.open_celebration();
    controls_.focus_start_button();
    // The window stays usable while the fireworks play: Start pressed now runs a whole new
    // draw inside this wait.
    const std::uint64_t t0 = clock_.tick_ms();
    while (clock_.tick_ms() - t0 < static_cast<std::uint64_t>(kCelebrationMs) && !host_.quitting()) {
        host_.process_events();
        clock_.pause(kCelebrationPollMs);
    }
    if (celebration_.celebration_open()) celebration_.close_celebration();
}

void DrawCycle::forfeit_last_winner() {
    if (controls_.selector_text().empty()) {
        prompts_.message("没有选择抽奖等级！请选择！");
        return;
    }
    if (state_.next_winner_number == 1) {
        prompts_.message("当前奖项还没有人抽取！");
        return;
    }
    if (!prompts_.ok_cancel("确定放弃当前中奖人的奖项吗？放弃后自动增加一个抽奖名额！",
                            "确定放弃当前中奖人？"))
        return;

    // The box ran its own event loop; take the selector as it stands now.
    const std::string selector = controls_.selector_text();
    state_.next_winner_number = saturate(std::int64_t{state_.next_winner_number} - 1);
    const std::int32_t last = saturate(std::int64_t{state_.next_winner_number} - 1);
    labels_.set_progress_text(progress_text(selector, last), false);

    if (auto level = table_.find_level(selector)) {
        // closed_at below the quota reopens a level that Start had already closed.
        table_.set_closed_at(*level, last);
        table_.set_drawn_count(*level, saturate(std::int64_t{table_.drawn_count(*level)} - 1));
    }

    // The note goes right after the line of the winner whose place is given back: the last
    // winner of the selected level, which need not be the last line of the results (another
    // level drawn since, or a batch rolling now).
    std::size_t from = results_.text().size();
    const auto winner = forfeited_winner(selector, state_.next_winner_number);
    if (winner) {
        recorded_[*winner].standing = false;
        from = results_.note_forfeit(*winner);
    } else {
        results_.append_forfeit();
    }
    controls_.results_changed(results_.text(), from);
    results_.write_results_file();
    results_.sync();
    // The forfeited winner's line leaves the screen; the others of the batch stay where they
    // are, congratulated, until the last of them is gone. A winner of another level drawn
    // since has not given anything up and stays.
    if (!winner || (!board_.empty() && board_.back() == *winner)) {
        if (!board_.empty()) board_.pop_back();
        std::string winners = labels_.winner_text();
        winners.resize(last_line_start(winners));
        labels_.set_winner_text(winners);
        if (winners.empty()) labels_.set_congratulation_text("");
    }
    if (results_.take_failure_notice()) prompts_.message(not_written_message(results_.fault()));
}

void DrawCycle::record_winner(std::size_t index, std::string_view selector, std::int32_t number) {
    // Winners are recorded under a handful of level names: one copy of each.
    auto level = std::find(level_texts_.begin(), level_texts_.end(), selector);
    if (level == level_texts_.end()) level = level_texts_.insert(level_texts_.end(), std::string(selector));
    if (recorded_.size() <= index) recorded_.resize(index + 1, Recorded{0, 0, false});
    recorded_[index] = Recorded{static_cast<std::uint32_t>(level - level_texts_.begin()), number, true};
}

std::optional<std::size_t> DrawCycle::forfeited_winner(std::string_view selector, std::int32_t number) const {
    // The place given back is winner number `number` of the selected level: its latest winner
    // still standing. When the numbers do not tell (the selector moved to a level it refused, so
    // the number is another level's), the level's latest winner still standing; when the level
    // has none, no one, and the note goes at the end.
    const auto level = std::find(level_texts_.begin(), level_texts_.end(), selector);
    if (level == level_texts_.end()) return std::nullopt;
    const auto k = static_cast<std::uint32_t>(level - level_texts_.begin());
    std::optional<std::size_t> latest;
    for (std::size_t i = recorded_.size(); i-- > 0;) {
        const Recorded& r = recorded_[i];
        if (r.level != k || !r.standing) continue;
        if (r.number == number) return i;
        if (!latest) latest = i;
    }
    return latest;
}

}  // namespace tirabel::draw
