/*
 * Tests how the draw cycle's forfeit_last_winner gives back the last winner's place. The cases
 * cover refusing and cancelling without any change, the counters, board and results file after a
 * forfeit, the line the forfeit note goes on, and reopening a level that was closed. Every test
 * drives the cycle through the fixture's helpers set_level, select and draw. It reads the outcome
 * from the fakes: screen_ records messages, questions, the winner board and the answer to give,
 * while state_, table_, results_ and pool_ hold the draw state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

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

using ForfeitTest = fakes::DrawCycleFixture;

// ---------------------------------------------------------------------------------------------
// Forfeiting the last winner

struct ForfeitRefusalCase {
    // empty_selector clears screen_.selector so that no level is chosen; answer_ok is the answer
    // the fake gives to the confirmation question.
    const char* what;
    bool empty_selector;
    int winners_before;
    bool answer_ok;
    const char* message;  // nullptr: no message
    // How many questions are expected: the refusals ask none, because their message comes before
    // any question; the cancelled case asks one.
    int questions;
};
// Makes gtest print a case by its what text.
void PrintTo(const ForfeitRefusalCase& c, std::ostream* os) { *os << c.what; }

class ForfeitRefusalTest : public ForfeitTest, public ::testing::WithParamInterface<ForfeitRefusalCase> {};

TEST_P(ForfeitRefusalTest, NothingChangesWhenRefusedOrCancelled) {
    const ForfeitRefusalCase& c = GetParam();
    set_level(kFirstPrize, "5", "1");
    select(kFirstPrize);
    for (int i = 0; i < c.winners_before; ++i) draw(1);
    if (c.empty_selector) screen_.selector.clear();
    screen_.answer_ok = c.answer_ok;
    // A marker on the board, so the last check shows the board was left alone.
    screen_.set_winner_text("shown");
    const std::string results_before = results_.text();
    // Taken before the call, so the checks below can require the counters and results to be
    // unchanged.
    const std::int32_t next_before = state_.next_winner_number;

    cycle_.forfeit_last_winner();

    if (c.message) {
        EXPECT_THAT(screen_.messages, ElementsAre(ShownMessage{c.message, ""}));
    } else {
        EXPECT_THAT(screen_.messages, IsEmpty());
    }
    EXPECT_EQ(screen_.questions.size(), static_cast<std::size_t>(c.questions));
    EXPECT_EQ(state_.next_winner_number, next_before);
    EXPECT_EQ(table_.drawn_count(kFirstPrize), c.winners_before);
    EXPECT_EQ(results_.text(), results_before);
    EXPECT_EQ(screen_.winner, "shown");
}

// The name generator uses what, so each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForfeitRefusalTest,
    ::testing::Values(ForfeitRefusalCase{"no_level_chosen", true, 1, true, "没有选择抽奖等级！请选择！", 0},
                      ForfeitRefusalCase{"nobody_drawn_yet", false, 0, true, "当前奖项还没有人抽取！", 0},
                      ForfeitRefusalCase{"cancelled", false, 2, false, nullptr, 1}),
    [](const auto& info) { return std::string(info.param.what); });

// With 5 places and "3" as the third argument, draw(1) makes three winners; each forfeit lowers
// next_winner_number by one (4 to 3 to 2 to 1), and the drawn count goes with it.
TEST_F(ForfeitTest, ForfeitGivesBackOnePlaceAndNotesIt) {
    set_level(kFirstPrize, "5", "3");
    select(kFirstPrize);
    draw(1);
    const auto drawn = winners();

    cycle_.forfeit_last_winner();

    EXPECT_THAT(screen_.questions,
                ElementsAre(ShownMessage{"确定放弃当前中奖人的奖项吗？放弃后自动增加一个抽奖名额！",
                                         "确定放弃当前中奖人？"}));
    EXPECT_EQ(state_.next_winner_number, 3);
    // end_number ends at 6, one more than the 5 given to set_level, for the place given back.
    EXPECT_EQ(state_.end_number, 6);
    EXPECT_EQ(table_.drawn_count(kFirstPrize), 2);
    EXPECT_EQ(table_.closed_at(kFirstPrize), 2);
    EXPECT_EQ(screen_.progress, gbk("一等奖 已抽取2名"));
    EXPECT_FALSE(screen_.progress_fit);
    // The forfeited winner leaves the screen; the two before stay, congratulated.
    EXPECT_EQ(screen_.winner, drawn[0] + "\r\n" + drawn[1] + "\r\n");
    EXPECT_EQ(screen_.congratulation, gbk("恭喜：一等奖"));
    const auto lines = split_lines(results_.text());
    // Three winner lines and the note.
    ASSERT_EQ(lines.size(), 4u);
    // The note is indented by 24 spaces and written in GBK.
    EXPECT_EQ(lines[3], std::string(24, ' ') + gbk("(上一个中奖人放弃)"));
    EXPECT_EQ(read_bytes(results_.path()), results_.text());
    EXPECT_EQ(*screen_.results, results_.text());
    EXPECT_EQ(pool_.size(), 17u);  // the forfeited entry does not come back
    // winners() still lists all three drawn, while the board above shows only two.
    EXPECT_EQ(winners(), drawn);

    cycle_.forfeit_last_winner();
    EXPECT_EQ(state_.next_winner_number, 2);
    EXPECT_EQ(table_.drawn_count(kFirstPrize), 1);
    // The second note is added as a fifth line.
    EXPECT_EQ(split_lines(results_.text()).size(), 5u);
    EXPECT_EQ(screen_.winner, drawn[0] + "\r\n");
    EXPECT_EQ(screen_.congratulation, gbk("恭喜：一等奖"));

    // With the last winner of the batch gone, so is the congratulation.
    cycle_.forfeit_last_winner();
    EXPECT_EQ(screen_.winner, "");
    EXPECT_EQ(screen_.congratulation, "");
    // A fourth forfeit, with no one left on the board, leaves next_winner_number at 1.
    cycle_.forfeit_last_winner();  // nothing shown: nothing to take away
    EXPECT_EQ(screen_.winner, "");
    EXPECT_EQ(state_.next_winner_number, 1);

    // The next draw continues from the freed numbers: batch 3 fixes winners 1 to 3.
    draw(1);
    // The new batch fills numbers 1 to 3 again, so the next number is 4 and three are counted as
    // drawn.
    EXPECT_EQ(state_.next_winner_number, 4);
    EXPECT_EQ(table_.drawn_count(kFirstPrize), 3);
}

// Where the note of a forfeit goes: right after the line of the winner whose place is given
// back, the last winner of the level chosen when the operator forfeits, whatever was drawn
// since. Where that winner is the last line, the note is appended, as it always was.
constexpr int kSpecialPrize = 1;  // 特等奖

// One scripted action: draw a batch of a level, choose a level only, forfeit, or forfeit while a
// level's draw is rolling.
struct ForfeitStep {
    enum Kind { draw, choose, forfeit, forfeit_while_rolling } kind;
    int level;       // the level drawn or chosen; for forfeit_while_rolling, the level rolling
    int chosen = 0;  // forfeit_while_rolling: the level chosen during the roll (0: none)
};

struct ForfeitPlaceCase {
    const char* what;
    std::vector<ForfeitStep> steps;
    std::vector<const char*> lines;  // each line's level, or "N" for the note
    // Checked against whether each forfeit's results text began with the text from before it.
    bool appended;                   // every note went at the end: the bytes of an append
    std::size_t shown;               // winners the board shows at the end
};
void PrintTo(const ForfeitPlaceCase& c, std::ostream* os) { *os << c.what; }

class ForfeitPlaceTest : public ForfeitTest, public ::testing::WithParamInterface<ForfeitPlaceCase> {
protected:
    // Confirms the forfeit, then counts it as appended when the earlier results are an unchanged
    // prefix of the new ones.
    void forfeit_noting_where() {
        const std::string before = results_.text();
        screen_.answer_ok = true;
        cycle_.forfeit_last_winner();
        if (results_.text().starts_with(before)) ++appended_;
    }
    int appended_ = 0;
};

TEST_P(ForfeitPlaceTest, TheNoteFollowsTheForfeitedWinner) {
    const ForfeitPlaceCase& c = GetParam();
    // The special prize has 1 place in batches of 1; the first prize has 5 places in batches of 2.
    set_level(kSpecialPrize, "1", "1");
    set_level(kFirstPrize, "5", "2");
    int forfeits = 0;
    for (const ForfeitStep& step : c.steps) {
        switch (step.kind) {
            case ForfeitStep::draw:
                select(step.level);
                draw(1);
                break;
            case ForfeitStep::choose:
                select(step.level);
                break;
            case ForfeitStep::forfeit:
                forfeit_noting_where();
                ++forfeits;
                break;
            case ForfeitStep::forfeit_while_rolling: {
                select(step.level);
                // The event count before the roll starts; the callback below acts when the count
                // is two past it.
                const int base = screen_.events;
                // During the roll this may choose another level, then forfeits and stops the draw,
                // so the forfeit falls between the start and the stop.
                screen_.on_events = [&, base](int call) {
                    if (call - base != 2) return;
                    if (step.chosen) select(step.chosen);
                    forfeit_noting_where();
                    cycle_.stop_draw();
                };
                cycle_.start_draw();
                ++forfeits;
                break;
            }
        }
    }

    const std::string note = std::string(24, ' ') + gbk("(上一个中奖人放弃)");
    const auto lines = split_lines(results_.text());
    // Line counts are compared first; on a mismatch the results are printed as UTF-8 to show where
    // they went wrong.
    ASSERT_EQ(lines.size(), c.lines.size()) << text::to_utf8(results_.text());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (std::string(c.lines[i]) == "N")
            EXPECT_EQ(lines[i], note) << "line " << i + 1 << "\n" << text::to_utf8(results_.text());
        else
            EXPECT_TRUE(lines[i].ends_with("  ------  " + gbk(c.lines[i]))) << "line " << i + 1 << "\n"
                                                                            << text::to_utf8(results_.text());
    }
    // appended_ equals forfeits only when every note went at the end.
    EXPECT_EQ(appended_ == forfeits, c.appended);
    EXPECT_EQ(split_lines(screen_.winner).size(), c.shown) << "winners on the board";
    EXPECT_EQ(read_bytes(results_.path()), results_.text());
    EXPECT_EQ(*screen_.results, results_.text());
}

using S = ForfeitStep;
INSTANTIATE_TEST_SUITE_P(
    Cases, ForfeitPlaceTest,
    ::testing::Values(
        ForfeitPlaceCase{"last_winner_of_the_last_draw",
                         {{S::draw, kFirstPrize}, {S::forfeit, 0}},
                         {"一等奖", "一等奖", "N"},
                         true,
                         1},
        ForfeitPlaceCase{
            "level_chosen_again_after_another_was_drawn",
            {{S::draw, kSpecialPrize}, {S::draw, kFirstPrize}, {S::choose, kSpecialPrize}, {S::forfeit, 0}},
            {"特等奖", "N", "一等奖", "一等奖"},
            false,
            2},
        ForfeitPlaceCase{"level_chosen_again_then_drawn_again",
                         {{S::draw, kSpecialPrize},
                          {S::draw, kFirstPrize},
                          {S::choose, kSpecialPrize},
                          {S::forfeit, 0},
                          {S::draw, kSpecialPrize}},
                         {"特等奖", "N", "一等奖", "一等奖", "特等奖"},
                         false,
                         1},
        ForfeitPlaceCase{"twice_in_a_row",
                         {{S::draw, kFirstPrize}, {S::forfeit, 0}, {S::forfeit, 0}},
                         {"一等奖", "N", "一等奖", "N"},
                         false,
                         0},
        ForfeitPlaceCase{"forfeit_drawn_again_forfeit",
                         {{S::draw, kFirstPrize}, {S::forfeit, 0}, {S::draw, kFirstPrize}, {S::forfeit, 0}},
                         {"一等奖", "一等奖", "N", "一等奖", "一等奖", "N"},
                         true,
                         1},
        ForfeitPlaceCase{"while_the_same_level_rolls",
                         {{S::draw, kFirstPrize}, {S::forfeit_while_rolling, kFirstPrize}},
                         {"一等奖", "一等奖", "N", "一等奖", "一等奖"},
                         true,
                         2},
        ForfeitPlaceCase{"while_another_level_rolls",
                         {{S::draw, kSpecialPrize},
                          {S::draw, kFirstPrize},
                          {S::forfeit_while_rolling, kFirstPrize, kSpecialPrize}},
                         {"特等奖", "N", "一等奖", "一等奖", "特等奖"},
                         false,
                         1}),
    [](const auto& info) { return std::string(info.param.what); });

// Two places in batches of 2: one draw fills the level and the start that follows must find it
// closed.
TEST_F(ForfeitTest, ForfeitReopensAClosedLevelAndTheDesignatedNameWinsAgain) {
    set_level(kFirstPrize, "2", "2");
    // The designated names are indexed by level minus one; this puts 甲 in the first slot of the
    // first prize.
    fields_.designated_names[kFirstPrize - 1][0] = gbk("甲");
    select(kFirstPrize);
    draw(1);
    cycle_.start_draw();
    ASSERT_TRUE(table_.is_level_closed(kFirstPrize));

    cycle_.forfeit_last_winner();
    EXPECT_FALSE(table_.is_level_closed(kFirstPrize));
    // Cleared so the check after the next draw sees only that draw's messages.
    screen_.messages.clear();

    draw(1);
    EXPECT_THAT(screen_.messages, IsEmpty());
    // The one freed place is filled by 甲 alone, for three winners drawn in all and the level's
    // count back at 2.
    EXPECT_EQ(winners().size(), 3u);
    EXPECT_EQ(winners().back(), gbk("甲"));
    EXPECT_EQ(table_.drawn_count(kFirstPrize), 2);

    cycle_.start_draw();
    EXPECT_THAT(screen_.messages, ElementsAre(ShownMessage{"本奖项抽取完毕", "信息提示"}));
}

}  // namespace
}  // namespace tirabel::draw
