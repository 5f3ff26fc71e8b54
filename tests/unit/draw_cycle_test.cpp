/*
 * Drives `DrawCycle` through the fixture's fake screen, which records every call by name, and its
 * manual clock, which only pauses advance. The tests cover refused Starts, an empty pool, the call
 * order and pauses of one cycle, the shape of the frames for each kind of batch field, height
 * saturation, a roll that is never stopped, quitting, re-entry through event processing and the
 * celebration wait. Stop, a nested Start or a quit is injected from `on_events`, which gets the
 * number of `process_events` calls so far, counting from 1.
 */
#include "draw/draw_cycle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "draw_cycle_fixture.h"
#include "text/codec.h"
#include "text/number.h"

namespace tirabel::draw {
namespace {

using fakes::FakeDrawScreen;
using fakes::FakePrizeFields;
using fakes::kFirstPrize;
using fakes::ShownMessage;
using fakes::split_lines;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using text::gbk;

using DrawCycleTest = fakes::DrawCycleFixture;

// ---------------------------------------------------------------------------------------------
// Start refused

struct RefusalCase {
    // Names the instance. `PrintTo` below prints only this, so the lambda member never reaches the
    // test output.
    const char* what;
    // Runs after the level is selected, so it changes only what `start_draw` reads, not what
    // `select` already stored.
    std::function<void(FakePrizeFields&, FakeDrawScreen&, DrawState&)> setup;
    const char* message;
    const char* caption;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class StartRefusalTest : public DrawCycleTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StartRefusalTest, ShowsTheMessageAndChangesNothing) {
    set_level(kFirstPrize, "5", "2");
    select(kFirstPrize);
    // Every refusal must still close this open celebration.
    screen_.celebration = true;  // a celebration still open is closed first in every case
    GetParam().setup(fields_, screen_, state_);
    // This snapshot lets the test prove that a refused Start leaves the state unchanged.
    const DrawState before = state_;

    cycle_.start_draw();

    // Exactly one message, with exactly this caption; a second prompt of any kind fails the test.
    EXPECT_THAT(screen_.messages, ElementsAre(ShownMessage{GetParam().message, GetParam().caption}));
    EXPECT_FALSE(screen_.celebration);
    EXPECT_EQ(screen_.count("show_stop_button"), 0);
    EXPECT_EQ(screen_.count("process_events"), 0);
    EXPECT_EQ(screen_.count("play_result"), 0);
    EXPECT_FALSE(state_.rolling);
    EXPECT_EQ(state_.next_winner_number, before.next_winner_number);
    EXPECT_EQ(state_.batch_size, before.batch_size);
    EXPECT_EQ(pool_.size(), 20u);
    EXPECT_THAT(results_.text(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartRefusalTest,
    ::testing::Values(
        RefusalCase{"zero_quota", [](FakePrizeFields& f, FakeDrawScreen&, DrawState&) { f.quotas[1] = "0"; },
                    kLevelUnavailableMessage, ""},
        RefusalCase{"empty_quota", [](FakePrizeFields& f, FakeDrawScreen&, DrawState&) { f.quotas[1] = ""; },
                    kLevelUnavailableMessage, ""},
        RefusalCase{"closed_level_of_the_same_name",
                    [](FakePrizeFields& f, FakeDrawScreen&, DrawState&) {
                        // Level 5 gets level 2's name and an empty quota; with that alone, Start
                        // on the still-open level 2 is refused.
                        f.names[4] = f.names[1];
                        f.quotas[4] = "";
                    },
                    kLevelUnavailableMessage, ""},
        RefusalCase{"nothing_chosen",
                    [](FakePrizeFields&, FakeDrawScreen& s, DrawState&) { s.selector.clear(); },
                    "您没有选择任何奖项，请选择！", "信息提示"},
        RefusalCase{"quota_reached",
                    [](FakePrizeFields&, FakeDrawScreen&, DrawState& d) { d.next_winner_number = 6; },
                    "本奖项抽取完毕", "信息提示"},
        RefusalCase{"past_the_quota",
                    [](FakePrizeFields&, FakeDrawScreen&, DrawState& d) { d.next_winner_number = 9; },
                    "本奖项抽取完毕", "信息提示"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(DrawCycleTest, EmptyPoolLeavesStopShownUntilStopIsPressed) {
    set_level(kFirstPrize, "5", "1");
    select(kFirstPrize);
    // An empty pool does not refuse the Start outright. The message comes after Stop is already
    // shown and rolling is set, and no frame runs.
    pool_.clear();

    cycle_.start_draw();

    EXPECT_THAT(screen_.messages, ElementsAre(ShownMessage{"没有抽奖数据 或 抽奖名单已经抽完！", ""}));
    EXPECT_TRUE(state_.rolling);
    EXPECT_TRUE(screen_.stop_shown);
    EXPECT_FALSE(screen_.start_shown);
    EXPECT_EQ(screen_.count("process_events"), 0);
    EXPECT_EQ(screen_.count("play_result"), 0);
    EXPECT_EQ(screen_.count("raise_selector_and_buttons"), 0);

    // Only Stop clears the rolling state and brings back the Start button.
    cycle_.stop_draw();
    EXPECT_FALSE(state_.rolling);
    EXPECT_TRUE(screen_.start_shown);
    EXPECT_FALSE(screen_.stop_shown);
    EXPECT_EQ(screen_.focus, "start");
}

// ---------------------------------------------------------------------------------------------
// One cycle, step by step

TEST_F(DrawCycleTest, StopInTheFirstFrameEndsTheLoopAfterThatFramesPause) {
    set_level(kFirstPrize, "5", "1");
    select(kFirstPrize);
    screen_.music = true;

    draw(1);

    // The first `set_winner_text` sits at index 8. Searching from 9 finds the next one, which
    // begins fixing, so the slice is everything up to fixing.
    const std::vector<const char*> until_fixing(screen_.calls.begin(),
                                                screen_.calls.begin() + screen_.find("set_winner_text", 9));
    EXPECT_THAT(
        until_fixing,
        ElementsAreArray<std::string>(
            {"show_stop_button", "mark_config_hidden", "set_congratulation_width_to_screen",
             "set_congratulation_text", "hide_winner", "plan_winner_lines", "start_music", "set_winner_height",
             "set_winner_text", "show_winner", "process_events", "show_start_button", "stop_all_sounds", "pause"}));
    EXPECT_THAT(screen_.pauses, ElementsAre(30));
    EXPECT_EQ(winners().size(), 1u);
    EXPECT_FALSE(state_.rolling);
    EXPECT_EQ(screen_.focus, "start");
    // Fixing ends with the result sound, then the controls are raised.
    const std::size_t result = screen_.find("play_result");
    ASSERT_LT(result, screen_.calls.size());
    EXPECT_EQ(screen_.find("raise_selector_and_buttons"), result + 1);
    EXPECT_EQ(screen_.count("open_celebration"), 0);
}

// Stop is pressed during the third frame's event processing, after that frame's tick has already
// been skipped.
TEST_F(DrawCycleTest, TheFrameInWhichStopIsPressedPlaysNoTick) {
    set_level(kFirstPrize, "5", "1");
    select(kFirstPrize);

    draw(3);

    // Ticks for the two frames before Stop; the third frame still pauses, but silently: Stop
    // has silenced everything, and a tick after it would sound alone after the roll.
    EXPECT_EQ(screen_.count("play_tick"), 2);
    const std::size_t stop = screen_.find("stop_all_sounds");
    ASSERT_LT(stop, screen_.calls.size());
    EXPECT_EQ(screen_.find("play_tick", stop), screen_.calls.size());
    EXPECT_EQ(std::string(screen_.calls[stop + 1]), "pause");
    EXPECT_THAT(screen_.pauses, ElementsAre(30, 30, 30));
}

TEST_F(DrawCycleTest, FrameDelayIsPausedAndANegativeOneIsNoPause) {
    // A quota of 50 leaves room for the four draws of the loop, one winner each.
    set_level(kFirstPrize, "50", "1");
    select(kFirstPrize);
    for (auto [delay, expected] : {std::pair{30, 30}, {0, 0}, {-5, 0}, {1000, 1000}}) {
        SCOPED_TRACE(delay);
        state_.frame_delay_ms = delay;
        screen_.pauses.clear();
        // `draw` takes its frame base from the current event count, so each round of the loop
        // stops at its own third frame.
        draw(3);
        EXPECT_THAT(screen_.pauses, ElementsAre(expected, expected, expected));
    }
}

// A long delay is waited out in 50 ms pauses with event processing between them, so Stop can
// arrive during the wait. Here that is call 5: the first frame's call and four waiting calls, with
// four pauses between them.
TEST_F(DrawCycleTest, AbsurdFrameDelayKeepsTheWindowAliveAndEndsAtStop) {
    set_level(kFirstPrize, "50", "1");
    select(kFirstPrize);
    state_.frame_delay_ms = 99999999;
    screen_.on_events = [this](int call) {
        if (call == 5) cycle_.stop_draw();
    };
    cycle_.start_draw();
    EXPECT_EQ(screen_.events, 5);  // the first frame's processing, then four waiting steps
    EXPECT_THAT(screen_.pauses, ElementsAre(50, 50, 50, 50));
    EXPECT_EQ(winners().size(), 1u);
}

TEST_F(DrawCycleTest, MusicStartsOnlyWhenSwitchedOn) {
    set_level(kFirstPrize, "50", "1");
    select(kFirstPrize);
    draw(2);
    EXPECT_EQ(screen_.count("start_music"), 0);
    screen_.music = true;
    draw(2);
    EXPECT_EQ(screen_.count("start_music"), 1);
    EXPECT_EQ(screen_.count("stop_all_sounds"), 2);  // Stop silences everything, music or not
}

struct FrameCase {
    const char* what;
    const char* batch_field;
    int pool_size;
    std::size_t lines_per_frame;
    std::size_t fixed;
    // The height is the batch count times 72; it can be 0, or negative for a negative batch field.
    int height;  // font 40: 72 px per line
    // This is the batch count, but at least 1, as the zero, "abc" and "-3" cases show.
    std::int32_t planned;  // the lines the screen is told to make room for
};
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.what; }

class FrameShapeTest : public DrawCycleTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameShapeTest, FramesShowOneLinePerPlaceUpToTwentyAndTheBatchIsFixed) {
    const FrameCase& c = GetParam();
    set_level(kFirstPrize, "100", c.batch_field);
    // Slot 2 of level 2. The planned designated names must pass all three slots of the level
    // through in order.
    fields_.designated_names[kFirstPrize - 1][1] = gbk("甲");  // wins place 99 only
    select(kFirstPrize);
    fill_pool(c.pool_size);
    screen_.effects_off = false;

    draw(3);

    EXPECT_EQ(screen_.planned_lines, c.planned);
    EXPECT_EQ(screen_.planned_designated, (std::array<std::string, 3>{"", gbk("甲"), ""}));
    ASSERT_EQ(screen_.frames.size(), 3u);
    for (const std::string& frame : screen_.frames) {
        SCOPED_TRACE(frame);
        // Frame lines are joined by CRLF with none after the last; the ternary keeps `substr` in
        // range for frames shorter than two bytes.
        EXPECT_NE(frame.substr(frame.size() >= 2 ? frame.size() - 2 : 0), "\r\n");
        const auto lines = split_lines(frame);
        EXPECT_EQ(lines.size(), c.lines_per_frame);
        for (const auto& line : lines) EXPECT_TRUE(in_pool_entries(line)) << line;
    }
    EXPECT_THAT(screen_.heights, Each(c.height));
    // The stored batch is `text_to_int` of the field: "2.9" gives 2, "abc" gives 0 and "-3" gives
    // -3.
    EXPECT_EQ(state_.batch_size, text::text_to_int(c.batch_field));
    EXPECT_EQ(winners().size(), c.fixed);
    EXPECT_EQ(screen_.count("play_result"), 1);       // also when nothing was fixed
    EXPECT_EQ(screen_.count("open_celebration"), 1);  // and the celebration still runs
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameShapeTest,
                         ::testing::Values(FrameCase{"one", "1", 20, 1, 1, 72, 1},
                                           FrameCase{"three", "3", 20, 3, 3, 216, 3},
                                           FrameCase{"pool_of_one_shows_it_three_times", "3", 1, 3, 1, 216, 3},
                                           FrameCase{"twenty", "20", 30, 20, 20, 1440, 20},
                                           FrameCase{"twenty_one", "21", 30, 1, 21, 1512, 21},
                                           FrameCase{"twenty_five", "25", 30, 1, 25, 1800, 25},
                                           FrameCase{"fraction_truncated", "2.9", 20, 2, 2, 144, 2},
                                           FrameCase{"zero", "0", 20, 1, 0, 0, 1},
                                           FrameCase{"not_a_number", "abc", 20, 1, 0, 0, 1},
                                           FrameCase{"negative", "-3", 20, 1, 0, -216, 1}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(DrawCycleTest, PoolOfOneShowsThatEntryOnEveryLine) {
    set_level(kFirstPrize, "5", "3");
    select(kFirstPrize);
    fill_pool(std::vector<std::string>{gbk("张三")});
    draw(2);
    EXPECT_THAT(screen_.frames, Each(gbk("张三") + "\r\n" + gbk("张三") + "\r\n" + gbk("张三")));
}

TEST_F(DrawCycleTest, WinnerHeightSaturatesInsteadOfOverflowing) {
    // 180,000 pixels a line (a font of 100,000 points) for each of the 100,000 places a
    // batch field of two thousand million counts as.
    set_level(kFirstPrize, "3", "2000000000");
    select(kFirstPrize);
    screen_.repeats = true;
    screen_.font_points = 100'000;
    draw(1);
    EXPECT_THAT(screen_.heights, ElementsAre(std::numeric_limits<int>::max()));
    EXPECT_EQ(winners().size(), 3u);
}

TEST_F(DrawCycleTest, WithoutStopTheLoopGivesUpAfterTheLastFrame) {
    set_level(kFirstPrize, "5", "1");
    select(kFirstPrize);
    screen_.music = true;

    // With a stop frame of 0, Stop is never pressed, so the loop runs exactly `kMaxFrames` frames,
    // each with its tick and its round of events.
    draw(0);

    EXPECT_EQ(screen_.count("process_events"), kMaxFrames);
    EXPECT_EQ(screen_.count("play_tick"), kMaxFrames);
    EXPECT_THAT(results_.text(), IsEmpty());
    EXPECT_EQ(screen_.count("play_result"), 0);
    EXPECT_EQ(state_.next_winner_number, 1);
    EXPECT_EQ(pool_.size(), 20u);
    // Stop stays shown with rolling set and the music still playing.
    EXPECT_TRUE(state_.rolling);
    EXPECT_TRUE(screen_.stop_shown);
    EXPECT_EQ(screen_.count("show_start_button"), 0);
    EXPECT_EQ(screen_.count("stop_all_sounds"), 0);
    // The controls are raised even though nothing was fixed.
    EXPECT_EQ(screen_.count("raise_selector_and_buttons"), 1);

    // A later Stop still ends the rolling state and brings back Start.
    cycle_.stop_draw();
    EXPECT_TRUE(screen_.start_shown);
    EXPECT_FALSE(state_.rolling);
}

TEST_F(DrawCycleTest, QuittingDuringRollingEndsTheDrawWithoutWinners) {
    set_level(kFirstPrize, "5", "1");
    select(kFirstPrize);
    screen_.effects_off = false;
    screen_.on_events = [this](int call) {
        // The quit seen after the second round of events ends the roll with nothing fixed and no
        // celebration, even with effects on.
        if (call == 2) screen_.quit = true;
    };
    cycle_.start_draw();
    EXPECT_EQ(screen_.events, 2);
    EXPECT_TRUE(winners().empty());
    EXPECT_EQ(screen_.count("open_celebration"), 0);
}

TEST_F(DrawCycleTest, QuittingEndsTheCelebrationWait) {
    set_level(kFirstPrize, "5", "1");
    select(kFirstPrize);
    screen_.effects_off = false;
    screen_.on_events = [this](int call) {
        if (call == 1) cycle_.stop_draw();
        // Call 1 is frame 1, where Stop is pressed; call 2 is the first poll of the celebration
        // wait, so call 3 is the second poll.
        if (call == 3) screen_.quit = true;  // inside the celebration wait
    };
    cycle_.start_draw();
    EXPECT_EQ(screen_.events, 3);
    EXPECT_EQ(winners().size(), 1u);
    EXPECT_EQ(screen_.count("open_celebration"), 1);
    EXPECT_FALSE(screen_.celebration);
}

// ---------------------------------------------------------------------------------------------
// Re-entry through event processing

TEST_F(DrawCycleTest, PoolShrinkingDuringRollingNeverReadsPastItsEnd) {
    set_level(kFirstPrize, "10", "3");
    select(kFirstPrize);
    fill_pool(5);
    screen_.on_events = [this](int call) {
        if (call == 1) {
            while (pool_.size() > 1) pool_.remove(1);
        }
        if (call == 3) cycle_.stop_draw();
    };

    cycle_.start_draw();

    ASSERT_EQ(screen_.frames.size(), 3u);
    EXPECT_EQ(screen_.frames[1], "P05\r\nP05\r\nP05");
    EXPECT_THAT(winners(), ElementsAre("P05"));
}

TEST_F(DrawCycleTest, NestedStartThatEmptiesThePoolLeavesTheOuterDrawNothingToFix) {
    set_level(kFirstPrize, "10", "3");
    select(kFirstPrize);
    fill_pool(3);
    screen_.on_events = [this](int call) {
        // The nested draw fixes the batch of 3 and empties the pool of three; the outer draw then
        // finds nothing, shows its message, and still plays the result sound.
        if (call == 1) cycle_.start_draw();  // Start pressed again (keyboard) while rolling
        if (call == 2) cycle_.stop_draw();   // ends the nested draw; the outer one sees it too
    };

    cycle_.start_draw();

    EXPECT_EQ(winners().size(), 3u);
    EXPECT_THAT(screen_.messages, ElementsAre(ShownMessage{"参与抽奖名单已经抽取完毕！", ""}));
    EXPECT_EQ(screen_.count("play_result"), 2);
    // Places 1 to 3 went to the nested draw, so the next number is 4.
    EXPECT_EQ(state_.next_winner_number, 4);
}

TEST_F(DrawCycleTest, StartDuringTheCelebrationRunsAWholeNestedCycle) {
    set_level(kFirstPrize, "10", "1");
    select(kFirstPrize);
    screen_.effects_off = false;
    screen_.on_events = [this](int call) {
        if (call == 1) cycle_.stop_draw();   // first draw, frame 1
        if (call == 2) cycle_.start_draw();  // first poll of the celebration wait
        if (call == 3) cycle_.stop_draw();   // nested draw, frame 1
    };

    cycle_.start_draw();

    EXPECT_EQ(winners().size(), 2u);
    EXPECT_EQ(screen_.count("open_celebration"), 2);
    // The nested Start closes the first window; its own wait closes the second one.
    EXPECT_EQ(screen_.count("close_celebration"), 2);
    EXPECT_FALSE(screen_.celebration);
    // The outer wait's 4000 ms passed during the nested cycle, so it ends at its next test.
    const int nested_wait_polls = kCelebrationMs / 10;
    // Call 3 is the nested frame, followed by the nested wait's 10 ms polls. The outer wait's time
    // ran out on the manual clock during them, so it ends without another poll.
    EXPECT_EQ(screen_.events, 3 + nested_wait_polls);
}

struct CelebrationCase {
    const char* what;
    bool effects_off;
    bool closed_meanwhile;
    int opens;
    int closes;
};
void PrintTo(const CelebrationCase& c, std::ostream* os) { *os << c.what; }

class CelebrationTest : public DrawCycleTest, public ::testing::WithParamInterface<CelebrationCase> {};

// With effects on, the wait is one frame's round of events followed by `kCelebrationMs` / 10 polls
// of 10 ms.
TEST_P(CelebrationTest, CelebrationLastsFourSecondsOfEventProcessing) {
    const CelebrationCase& c = GetParam();
    set_level(kFirstPrize, "10", "1");
    select(kFirstPrize);
    screen_.effects_off = c.effects_off;
    screen_.on_events = [&](int call) {
        if (call == 1) cycle_.stop_draw();
        // Closing the window by hand at call 5 does not shorten the wait, and the cycle does not
        // close it a second time.
        if (call == 5 && c.closed_meanwhile) screen_.close_celebration();
    };

    cycle_.start_draw();

    EXPECT_EQ(screen_.count("open_celebration"), c.opens);
    EXPECT_EQ(screen_.count("close_celebration"), c.closes);
    EXPECT_FALSE(screen_.celebration);
    EXPECT_EQ(screen_.focus, "start");
    const int wait_polls = c.opens ? kCelebrationMs / 10 : 0;
    EXPECT_EQ(screen_.events, 1 + wait_polls);
    if (c.opens) {
        // The controls are raised before the celebration opens, and the Start button gets focus
        // right after it opens.
        EXPECT_LT(screen_.find("raise_selector_and_buttons"), screen_.find("open_celebration"));
        EXPECT_EQ(screen_.find("focus_start_button"), screen_.find("open_celebration") + 1);
        // The first pause belongs to the frame; all later pauses are the wait's 10 ms polls.
        EXPECT_THAT(std::vector<int>(screen_.pauses.begin() + 1, screen_.pauses.end()), Each(10));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CelebrationTest,
                         ::testing::Values(CelebrationCase{"effects_on", false, false, 1, 1},
                                           CelebrationCase{"effects_disabled", true, false, 0, 0},
                                           CelebrationCase{"window_closed_meanwhile", false, true, 1, 1}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace tirabel::draw
