/*
 * Checks how a draw settles its winners. It covers batches against quotas, designated names,
 * results-file bytes, long entries, repeats, an exhausted pool, an unwritable run folder, batch
 * limits and the evenness of the pick. Each test sets a level's quota and batch text, selects the
 * level, and drives the cycle through the fixture's draw helper or start_draw and stop_draw. It
 * then inspects the fake screen's recorded calls and fields, the level table, the draw state, the
 * pool and the results file. screen_.on_events runs while names roll, letting a test edit input or
 * press Stop mid-roll.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "draw/draw_cycle.h"
#include "draw_cycle_fixture.h"
#include "support/temp_dir.h"
#include "text/codec.h"

namespace tirabel::draw {
namespace {

using fakes::kFirstPrize;
using fakes::ShownMessage;
using fakes::split_lines;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::read_bytes;
using text::gbk;

using WinnerFixingTest = fakes::DrawCycleFixture;

// ---------------------------------------------------------------------------------------------
// Fixing and counting

TEST_F(WinnerFixingTest, QuotaFiveInBatchesOfTwoFixesTwoTwoOneThenClosesTheLevel) {
    // Quota 5 with batch 2: the presses take 2, then 2, then only the 1 place the quota has left.
    set_level(kFirstPrize, "5", "2");
    select(kFirstPrize);

    for (std::size_t expected : {2u, 2u, 1u}) {
        const std::size_t before = winners().size();
        draw(1);
        EXPECT_EQ(winners().size() - before, expected);
        EXPECT_EQ(split_lines(screen_.winner).size(), expected);
        EXPECT_EQ(screen_.congratulation, gbk("恭喜：一等奖"));
        EXPECT_TRUE(screen_.congratulation_visible);
        EXPECT_TRUE(screen_.winner_visible);
    }
    EXPECT_EQ(screen_.progress, gbk("一等奖 已抽取5名"));
    EXPECT_TRUE(screen_.progress_fit);
    EXPECT_EQ(screen_.count("copy_subtitle_colour"), 5);
    EXPECT_EQ(table_.drawn_count(kFirstPrize), 5);
    // Places are counted from 1, so after five winners the next number is 6.
    EXPECT_EQ(state_.next_winner_number, 6);
    // The fixture pool holds 20 entries, and each winner drawn without repeats leaves it, so 20 -
    // 5 = 15.
    EXPECT_EQ(pool_.size(), 15u);
    const auto drawn = winners();
    EXPECT_EQ(std::set<std::string>(drawn.begin(), drawn.end()).size(), 5u);  // no repeats
    ASSERT_NE(screen_.results, nullptr);
    EXPECT_EQ(*screen_.results, results_.text());
    // results_changed counts winners, not batches: 5 over three presses.
    EXPECT_EQ(screen_.count("results_changed"), 5);
    EXPECT_EQ(read_bytes(results_.path()), results_.text());

    // The first Start after the quota is used reports the level finished and closes it at 5. A
    // second Start finds the level unavailable and draws no one.
    cycle_.start_draw();
    EXPECT_THAT(screen_.messages, ElementsAre(ShownMessage{"本奖项抽取完毕", "信息提示"}));
    EXPECT_EQ(table_.closed_at(kFirstPrize), 5);
    EXPECT_TRUE(table_.is_level_closed(kFirstPrize));

    cycle_.start_draw();
    EXPECT_EQ(screen_.messages.back(), (ShownMessage{kLevelUnavailableMessage, ""}));
    EXPECT_EQ(winners().size(), 5u);
}

// Designated names take the last places of the quota in reverse slot order. With quota 4 and all
// three set, place 2 gets the third, place 3 the second and place 4 the first.
struct DesignatedCase {
    const char* what;
    const char* quota;
    const char* batch;
    std::array<const char*, 3> designated;  // first, second, third
    std::vector<const char*> by_place;      // nullptr: a random pool entry
};
void PrintTo(const DesignatedCase& c, std::ostream* os) { *os << c.what; }

class DesignatedTest : public WinnerFixingTest, public ::testing::WithParamInterface<DesignatedCase> {};

TEST_P(DesignatedTest, DesignatedNamesTakeTheLastPlacesOfTheQuota) {
    const DesignatedCase& c = GetParam();
    set_level(kFirstPrize, c.quota, c.batch);
    // designated_names is indexed by level from 0, so level kFirstPrize uses row kFirstPrize - 1.
    for (int slot = 0; slot < 3; ++slot)
        fields_.designated_names[kFirstPrize - 1][slot] = gbk(c.designated[slot]);
    select(kFirstPrize);

    while (state_.next_winner_number < state_.end_number) draw(1);

    const auto got = winners();
    ASSERT_EQ(got.size(), c.by_place.size());
    for (std::size_t place = 0; place < got.size(); ++place) {
        SCOPED_TRACE(place + 1);
        if (c.by_place[place] == nullptr) {
            EXPECT_TRUE(in_pool_entries(got[place])) << got[place];
        } else {
            EXPECT_EQ(got[place], gbk(c.by_place[place]));
        }
    }
    // The drawn position leaves the pool at every place, designated or not.
    EXPECT_EQ(pool_.size(), 20u - got.size());
}

// quota_two_leaves_out_the_third: only two places exist, so the second and first designated take
// places 1 and 2, and the third never wins. An empty slot leaves its place random, as in
// second_only, where 乙 takes place 4 and place 5 stays random.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesignatedTest,
    ::testing::Values(
        DesignatedCase{"first_only", "5", "1", {"甲", "", ""}, {nullptr, nullptr, nullptr, nullptr, "甲"}},
        DesignatedCase{"second_only", "5", "5", {"", "乙", ""}, {nullptr, nullptr, nullptr, "乙", nullptr}},
        DesignatedCase{"all_three", "4", "2", {"甲", "乙", "丙"}, {nullptr, "丙", "乙", "甲"}},
        DesignatedCase{"quota_two_leaves_out_the_third", "2", "2", {"甲", "乙", "丙"}, {"乙", "甲"}},
        DesignatedCase{"quota_one", "1", "3", {"甲", "乙", "丙"}, {"甲"}}),
    [](const auto& info) { return std::string(info.param.what); });

// The designated names are read when Start is pressed, so an edit made while the names roll does
// not change the winner.
TEST_F(WinnerFixingTest, DesignatedSnapshotIsTakenAtStart) {
    set_level(kFirstPrize, "1", "1");
    fields_.designated_names[kFirstPrize - 1][0] = gbk("甲");
    select(kFirstPrize);
    screen_.on_events = [this](int) {
        fields_.designated_names[kFirstPrize - 1][0] = gbk("乙");  // edited in the panel meanwhile
        cycle_.stop_draw();
    };
    cycle_.start_draw();
    EXPECT_THAT(winners(), ElementsAre(gbk("甲")));
}

TEST_F(WinnerFixingTest, ResultsFileHoldsWinnerLinesByteForByte) {
    set_level(kFirstPrize, "2", "2");
    // Slot one holds B2 and slot two holds A1, so with quota 2 A1 takes place 1 and is written
    // first.
    fields_.designated_names[kFirstPrize - 1] = {"B2", "A1", ""};
    select(kFirstPrize);

    draw(1);

    // Each line is the entry, two spaces, six dashes, two spaces and the level name in GBK, then
    // CRLF. The screen shows the entries only.
    const std::string expected = "A1  ------  " + gbk("一等奖") + "\r\nB2  ------  " + gbk("一等奖") + "\r\n";
    EXPECT_EQ(read_bytes(run_dir_ / text::utf8_path(kResultsFileName)), expected);
    EXPECT_EQ(results_.text(), expected);
    EXPECT_EQ(screen_.winner, "A1\r\nB2\r\n");
}

// The display limit counts characters, not bytes. "a" plus 999 two-byte characters is 1000
// characters in 1999 bytes, so the cut never splits a GBK character. The results file keeps the
// entry whole.
TEST_F(WinnerFixingTest, VeryLongEntriesAreShownCutButRecordedWhole) {
    std::string chinese_3000;
    for (int i = 0; i < 3000; ++i) chinese_3000 += gbk("长");
    const std::string ellipsis = gbk("…");
    const struct {
        const char* what;
        std::string entry;
        std::string shown;
    } cases[] = {
        {"1000 characters are shown whole", std::string(1000, 'x'), std::string(1000, 'x')},
        {"1001 characters are cut", std::string(1001, 'x'), std::string(1000, 'x') + ellipsis},
        {"cut between two-byte characters, never inside one", "a" + chinese_3000,
         "a" + chinese_3000.substr(0, 999 * 2) + ellipsis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case refills the pool with its one entry and resets the drawn count, so the level
        // is open again.
        fill_pool({c.entry});
        set_level(kFirstPrize, "1", "1");
        table_.set_drawn_count(kFirstPrize, 0);
        select(kFirstPrize);
        // Clearing the frames leaves only this draw's frame to check.
        screen_.frames.clear();

        draw(1);

        ASSERT_EQ(screen_.frames.size(), 1u);
        EXPECT_EQ(screen_.frames[0], c.shown);
        EXPECT_EQ(screen_.winner, c.shown + "\r\n");
        EXPECT_EQ(split_lines(results_.text()).back(), c.entry + "  ------  " + gbk("一等奖"));
    }
    EXPECT_EQ(read_bytes(results_.path()), results_.text());
}

// With repeats on, 30 winners from a pool of 3 must include some entry at least twice, and no
// entry leaves the pool.
TEST_F(WinnerFixingTest, RepeatsAllowedKeepThePoolWhole) {
    set_level(kFirstPrize, "100", "30");
    select(kFirstPrize);
    fill_pool(3);
    screen_.repeats = true;

    draw(1);

    const auto got = winners();
    ASSERT_EQ(got.size(), 30u);
    EXPECT_EQ(pool_.size(), 3u);
    std::map<std::string, int> counts;
    for (const auto& w : got) ++counts[w];
    EXPECT_THAT(counts, ::testing::Contains(::testing::Pair(::testing::_, ::testing::Ge(2))));
    EXPECT_THAT(screen_.messages, IsEmpty());
}

// A batch of 5 against a pool of 2 stops at 2 winners. The message comes before the result sound,
// which plays once, and the next place number is 3. A later Start reports that there is no data
// left.
TEST_F(WinnerFixingTest, PoolRunningOutEndsTheBatchWithAMessageBeforeTheResultSound) {
    set_level(kFirstPrize, "10", "5");
    select(kFirstPrize);
    fill_pool(2);

    draw(1);

    EXPECT_EQ(winners().size(), 2u);
    EXPECT_THAT(screen_.messages, ElementsAre(ShownMessage{"参与抽奖名单已经抽取完毕！", ""}));
    EXPECT_LT(screen_.find("message"), screen_.find("play_result"));
    EXPECT_EQ(screen_.count("play_result"), 1);
    EXPECT_EQ(state_.next_winner_number, 3);

    cycle_.start_draw();
    EXPECT_EQ(screen_.messages.back(), (ShownMessage{"没有抽奖数据 或 抽奖名单已经抽完！", ""}));
    EXPECT_TRUE(state_.rolling);
}

// With the run folder removed the write fails. This is told once, after the result sound and
// before the celebration. Further failures stay silent until a write succeeds. Once the folder is
// back, the next write brings the file up to the full results text, and a failure after that is
// told again.
TEST_F(WinnerFixingTest, ResultsTheFileCouldNotTakeAreToldOnceBeforeTheCelebration) {
    const ShownMessage told{kResultsNotWrittenMessage, ""};
    set_level(kFirstPrize, "20", "3");
    select(kFirstPrize);
    std::filesystem::remove_all(run_dir_);  // nowhere to write

    draw(1);
    EXPECT_EQ(winners().size(), 3u);
    EXPECT_THAT(screen_.messages, ElementsAre(told));
    EXPECT_LT(screen_.find("play_result"), screen_.find("message"));
    EXPECT_LT(screen_.find("message"), screen_.find("open_celebration"));

    draw(1);
    cycle_.forfeit_last_winner();  // answered with OK
    EXPECT_THAT(screen_.messages, ElementsAre(told)) << "not again before a write succeeded";

    std::filesystem::create_directory(run_dir_);
    draw(1);
    EXPECT_THAT(screen_.messages, ElementsAre(told));
    EXPECT_EQ(read_bytes(results_.path()), results_.text()) << "the next write catches up";

    std::filesystem::remove_all(run_dir_);
    cycle_.forfeit_last_winner();  // answered with OK
    EXPECT_THAT(screen_.messages, ElementsAre(told, told));
}

// On the second events call the selector is renamed to a name that matches no level, and the third
// call presses Stop. The new name goes into the results lines, the progress and the
// congratulation, and no level's drawn count moves.
TEST_F(WinnerFixingTest, SelectorRenamedDuringRollingToNoLevel) {
    set_level(kFirstPrize, "10", "3");
    select(kFirstPrize);
    const std::string renamed = gbk("奖项X");
    screen_.on_events = [&](int call) {
        if (call == 2) screen_.selector = renamed;
        if (call == 3) cycle_.stop_draw();
    };

    cycle_.start_draw();

    EXPECT_EQ(winners().size(), 3u);  // the batch taken at Start
    for (const auto& line : split_lines(results_.text()))
        EXPECT_THAT(line, ::testing::EndsWith("  ------  " + renamed));
    for (int k = 1; k <= kLevelCount; ++k) EXPECT_EQ(table_.drawn_count(k), 0) << k;
    EXPECT_EQ(screen_.progress, renamed + gbk(" 已抽取3名"));
    EXPECT_EQ(screen_.congratulation, gbk("恭喜：") + renamed);
    EXPECT_EQ(state_.next_winner_number, 4);
}

// After 4 winners the next number is 5. Dropping end_number to 3 mid-roll puts it past the end,
// yet the whole batch of 4 is still drawn, reaching 9.
TEST_F(WinnerFixingTest, WinnerNumberAlreadyPastTheEndFixesTheWholeBatch) {
    set_level(kFirstPrize, "10", "4");
    select(kFirstPrize);
    draw(1);
    ASSERT_EQ(state_.next_winner_number, 5);
    // Another level with a quota of 2 is selected while this one rolls: E drops to 3.
    screen_.on_events = [this](int) {
        state_.end_number = 3;
        cycle_.stop_draw();
    };
    cycle_.start_draw();
    EXPECT_EQ(winners().size(), 8u);
    EXPECT_EQ(state_.next_winner_number, 9);
}

struct HugeBatchCase {
    const char* quota;
    std::size_t fixed;
};
void PrintTo(const HugeBatchCase& c, std::ostream* os) { *os << "quota " << c.quota; }

class HugeBatchTest : public WinnerFixingTest, public ::testing::WithParamInterface<HugeBatchCase> {};

// The batch text of a million is cut to 100,000, and the quota ends the batch sooner: quota 3
// gives 3 winners, quota 2000 gives 2000. The first height still follows the cut batch.
TEST_P(HugeBatchTest, QuotaEndsAMillionBatchCountedAsOneHundredThousandWithRepeats) {
    set_level(kFirstPrize, GetParam().quota, "1000000");
    select(kFirstPrize);
    fill_pool(10);
    screen_.repeats = true;

    draw(1);

    EXPECT_EQ(winners().size(), GetParam().fixed);
    EXPECT_EQ(split_lines(screen_.winner).size(), GetParam().fixed);
    // The next place number stops exactly at the end, so the quota is used up.
    EXPECT_EQ(state_.next_winner_number, state_.end_number);
    EXPECT_EQ(screen_.heights.front(), 7'200'000) << "72 pixels for each of the 100,000 places";
}

INSTANTIATE_TEST_SUITE_P(Cases, HugeBatchTest,
                         ::testing::Values(HugeBatchCase{"3", 3}, HugeBatchCase{"2000", 2000}));

TEST_F(WinnerFixingTest, OnePressFixesAtMostOneHundredThousandAndTheQuotaGoesOnAtTheNext) {
    // 99999999999 is too large for a 32-bit int. One press takes 100,000 winners and the next
    // press goes on from place 100,001.
    set_level(kFirstPrize, "99999999999", "99999999999");
    select(kFirstPrize);
    fill_pool(10);
    screen_.repeats = true;
    screen_.effects_off = true;
    screen_.ms_per_tick_query = 1;  // time passes while the batch is fixed

    draw(1);
    EXPECT_EQ(winners().size(), 100'000u);
    EXPECT_EQ(state_.batch_size, kMaxBatch);
    EXPECT_EQ(state_.next_winner_number, 100'001);
    // The screen was brought up to date along the way, and no command of the window could run
    // in the middle of the batch.
    const std::size_t fixing = screen_.find("results_changed");
    EXPECT_GE(screen_.count("repaint_now"), 100);
    EXPECT_EQ(screen_.find("process_events", fixing), screen_.calls.size());

    draw(1);
    EXPECT_EQ(winners().size(), 200'000u);
    EXPECT_EQ(state_.next_winner_number, 200'001);
    EXPECT_EQ(read_bytes(results_.path()), results_.text());
}

// ---------------------------------------------------------------------------------------------
// Fairness

TEST_F(WinnerFixingTest, WinnersAreUniformOverThePool) {
    set_level(kFirstPrize, "1000000", "50");
    select(kFirstPrize);
    fill_pool(10);
    screen_.repeats = true;

    for (int i = 0; i < 400; ++i) draw(1);

    std::map<std::string, int> counts;
    for (const auto& w : winners()) ++counts[w];
    ASSERT_EQ(counts.size(), 10u);
    const double n = 20000, expected = n / 10;
    double chi2 = 0;
    for (const auto& [entry, count] : counts) chi2 += (count - expected) * (count - expected) / expected;
    // 9 degrees of freedom: 45.0 is exceeded with probability below 1e-6.
    EXPECT_LT(chi2, 45.0);
    // P01 and P10, the first and last entries, are both drawn, so neither end of the pool is left
    // out.
    EXPECT_GT(counts["P01"], 0);
    EXPECT_GT(counts["P10"], 0);
}

// Without repeats, a batch of 10 over a pool of 10 drains it, taking each entry once.
TEST_F(WinnerFixingTest, WithoutRepeatsEveryEntryIsDrawnExactlyOnce) {
    set_level(kFirstPrize, "100", "10");
    select(kFirstPrize);
    fill_pool(10);

    draw(1);

    auto got = winners();
    std::sort(got.begin(), got.end());
    EXPECT_THAT(got, ElementsAre("P01", "P02", "P03", "P04", "P05", "P06", "P07", "P08", "P09", "P10"));
    EXPECT_TRUE(pool_.empty());
}

}  // namespace
}  // namespace tirabel::draw
