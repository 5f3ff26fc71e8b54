// Fixing a batch of 20 winners from the million-entry list, results file included, early in a
// show (10 winners recorded) and late (10,000 recorded): the cost per batch must not grow with
// the winners already in the results. The whole Start..Stop cycle runs through DrawCycle with a
// screen that presses Stop at the first frame and has effects disabled, so what is timed is one
// rolling frame plus fixing the batch: picks, removals from the pool, the results text and
// every write of 抽奖结果.txt. The two states take turns so disk noise hits both alike.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench_support.h"
#include "draw/draw_cycle.h"
#include "draw/prize_table.h"
#include "draw/random.h"
#include "draw/results_log.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tirabel;

constexpr int kBatch = 20;
constexpr int kBatchesTimed = 25;

// Level 1, "一等奖": a quota no benchmark reaches, batches of 20, no designated winners.
class OneLevel final : public draw::LevelFields {
public:
    OneLevel() : name_(text::gbk("一等奖")) {}
    std::string level_name(int k) const override { return k == 1 ? name_ : std::string(); }
    std::string level_quota(int k) const override { return k == 1 ? "1000000" : ""; }
    std::string level_batch(int k) const override { return k == 1 ? std::to_string(batch_) : ""; }
    std::string designated(int, int) const override { return {}; }
    const std::string& name() const { return name_; }
    void set_batch(int batch) { batch_ = batch; }

private:
    std::string name_;
    int batch_ = kBatch;
};

// The window as the draw sees it, reduced to what a batch needs; Stop is pressed at the first
// round of event processing.
class StopAtOnce final : public draw::DrawControls,
                         public draw::DrawLabels,
                         public draw::Celebration,
                         public draw::Clock,
                         public draw::Prompts,
                         public draw::DrawSounds,
                         public draw::DrawHost {
public:
    explicit StopAtOnce(std::string selector) : selector_(std::move(selector)) {}
    void attach(draw::DrawCycle& cycle) { cycle_ = &cycle; }
    int messages() const { return messages_; }
    draw::DrawView view() { return {*this, *this, *this}; }
    draw::DrawServices services() { return {*this, *this, *this, *this}; }

    std::string selector_text() const override { return selector_; }
    bool repeats_allowed() const override { return false; }
    bool effects_disabled() const override { return true; }
    bool music_enabled() const override { return false; }
    void show_stop_button() override {}
    void show_start_button() override {}
    void focus_start_button() override {}
    void raise_selector_and_buttons() override {}
    void results_changed(const std::string&, std::size_t) override {}

    void set_congratulation_width_to_screen() override {}
    void set_congratulation_text(std::string_view) override {}
    void show_congratulation() override {}
    void set_winner_text(std::string_view text) override { winner_.assign(text); }
    void append_winner_text(std::string_view text) override { winner_.append(text); }
    std::string winner_text() const override { return winner_; }
    void set_winner_visible(bool) override {}
    void plan_winner_lines(std::int32_t, const std::array<std::string, 3>&) override {}
    int winner_font_points() const override { return 40; }
    void set_winner_height(int) override {}
    void set_progress_text(std::string_view, bool) override {}
    void copy_subtitle_colour() override {}

    bool celebration_open() const override { return false; }
    void open_celebration() override {}
    void close_celebration() override {}

    std::uint64_t tick_ms() override {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
    void pause(int) override {}

    void message(std::string_view, std::string_view) override { ++messages_; }
    bool ok_cancel(std::string_view, std::string_view) override { return false; }

    void play_tick() override {}
    void play_result() override {}
    void start_music() override {}
    void stop_all_sounds() override {}

    // The clock's and the host's event processing are one here: either presses Stop.
    void process_events() override {
        if (cycle_) cycle_->stop_draw();
    }
    void repaint_now() override {}
    bool quitting() const override { return false; }
    void mark_config_hidden() override {}

private:
    std::string selector_;
    std::string winner_;
    draw::DrawCycle* cycle_ = nullptr;
    int messages_ = 0;
};

// One show: its own results file, the million-entry pool, and `earlier` winners already fixed
// by earlier batches. With `read_only_results` the folder holds a previous run's results file
// that someone made read-only, so no write of the show can succeed.
class Show {
public:
    Show(const bench::PoolDir& list, int earlier, std::uint64_t seed, bool read_only_results = false)
        : table_(levels_),
          random_(seed),
          results_(dir_.file(draw::kResultsFileName)),
          screen_(levels_.name()),
          cycle_(screen_.view(), screen_.services(), table_, pool_, state_, random_, results_) {
        screen_.attach(cycle_);
        if (read_only_results) {
            dir_.write(draw::kResultsFileName, "A0001  ------  L\r\n");
            bench::fs::permissions(dir_.file(draw::kResultsFileName), bench::fs::perms::owner_read);
        }
        store::load_pool_file(list.pool_file(), false, std::vector<std::string>(24), pool_);
        state_.end_number = 1000001;  // the quota + 1, as selecting the level sets it
        // The earlier batches: full ones of 20, then the rest in one smaller batch.
        for (int left = earlier; left > 0; left -= kBatch) {
            levels_.set_batch(std::min(left, kBatch));
            cycle_.start_draw();
        }
        levels_.set_batch(kBatch);
    }

    std::int32_t recorded() const { return state_.next_winner_number - 1; }
    std::size_t pool_size() const { return pool_.size(); }
    int messages() const { return screen_.messages(); }

    double fix_batch_ms() {
        const Clock::time_point t0 = Clock::now();
        cycle_.start_draw();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    }

private:
    bench::TempDir dir_;
    OneLevel levels_;
    draw::PrizeTable table_;
    draw::ParticipantPool pool_;
    draw::DrawState state_;
    draw::SeededRandom random_;
    draw::ResultsLog results_;
    StopAtOnce screen_;
    draw::DrawCycle cycle_;
};

void BM_FixBatchOf20(benchmark::State& state) {
    const bench::PoolDir& list = bench::large_gbk_pool();
    const Clock::time_point p0 = Clock::now();
    auto early = std::make_unique<Show>(list, 10, 1);
    auto late = std::make_unique<Show>(list, 10000, 2);
    const double prefill_s = std::chrono::duration<double>(Clock::now() - p0).count();
    if (early->recorded() != 10 || late->recorded() != 10000) {
        state.SkipWithError("prefill did not record the earlier winners");
        return;
    }

    std::vector<double> early_ms, late_ms;
    for (auto _ : state) {
        for (int i = 0; i < kBatchesTimed; ++i) {
            early_ms.push_back(early->fix_batch_ms());
            late_ms.push_back(late->fix_batch_ms());
        }
        state.SetIterationTime(bench::median(late_ms) / 1000.0);
    }
    if (early->recorded() != 10 + kBatch * kBatchesTimed ||
        late->recorded() != 10000 + kBatch * kBatchesTimed || early->messages() != 0 ||
        late->messages() != 0) {
        state.SkipWithError("a batch did not fix 20 winners");
        return;
    }
    const double e = bench::median(early_ms), l = bench::median(late_ms);
    state.SetLabel("medians of 25 batches each; results file in " +
                   bench::fs::temp_directory_path().string() + "; target growth ~1");
    state.counters["after_10_ms"] = e;
    state.counters["after_10000_ms"] = l;
    state.counters["growth"] = l / e;
    state.counters["per_winner_ms"] = l / kBatch;
    state.counters["prefill_s"] = prefill_s;
}
BENCHMARK(BM_FixBatchOf20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same batches when the results file is read-only: every write fails, and the cost per
// winner must stay as flat and as small as when the file takes the lines.
void BM_FixBatchReadOnlyResults(benchmark::State& state) {
    const bench::PoolDir& list = bench::large_gbk_pool();
    auto show = std::make_unique<Show>(list, 3000, 3, true);
    if (show->recorded() != 3000 || show->messages() != 1) {
        state.SkipWithError("prefill did not record 3000 winners with one warning");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        for (int i = 0; i < kBatchesTimed; ++i) ms.push_back(show->fix_batch_ms());
        state.SetIterationTime(bench::median(ms) / 1000.0);
    }
    state.SetLabel("medians of 25 batches of 20 after 3000 winners; read-only results file");
    state.counters["per_winner_ms"] = bench::median(ms) / kBatch;
    state.counters["warnings"] = show->messages();
}
BENCHMARK(BM_FixBatchReadOnlyResults)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
