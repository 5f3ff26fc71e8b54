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
    const char* what;
    bool empty_selector;
    int winners_before;
    bool answer_ok;
    const char* message;  // nullptr: no message
    int questions;
};
void PrintTo(const ForfeitRefusalCase& c, std::ostream* os) { *os << c.what; }

class ForfeitRefusalTest : public ForfeitTest, public ::testing::WithParamInterface<ForfeitRefusalCase> {};

TEST_P(ForfeitRefusalTest, NothingChangesWhenRefusedOrCancelled) {
    const ForfeitRefusalCase& c = GetParam();
    set_level(kFirstPrize, "5", "1");
    select(kFirstPrize);
    for (int i = 0; i < c.winners_before; ++i) draw(1);
    if (c.empty_selector) screen_.selector.clear();
    screen_.answer_ok = c.answer_ok;
    screen_.set_winner_text("shown");
    const std::string results_before = results_.text();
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

INSTANTIATE_TEST_SUITE_P(
    Cases, ForfeitRefusalTest,
    ::testing::Values(ForfeitRefusalCase{"no_level_chosen", true, 1, true, "没有选择抽奖等级！请选择！", 0},
                      ForfeitRefusalCase{"nobody_drawn_yet", false, 0, true, "当前奖项还没有人抽取！", 0},
                      ForfeitRefusalCase{"cancelled", false, 2, false, nullptr, 1}),
    [](const auto& info) { return std::string(info.param.what); });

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
    EXPECT_EQ(state_.end_number, 6);
    EXPECT_EQ(table_.drawn_count(kFirstPrize), 2);
    EXPECT_EQ(table_.closed_at(kFirstPrize), 2);
    EXPECT_EQ(screen_.progress, gbk("一等奖 已抽取2名"));
    EXPECT_FALSE(screen_.progress_fit);
    // The forfeited winner leaves the screen; the two before stay, congratulated.
    EXPECT_EQ(screen_.winner, drawn[0] + "\r\n" + drawn[1] + "\r\n");
    EXPECT_EQ(screen_.congratulation, gbk("恭喜：一等奖"));
    const auto lines = split_lines(results_.text());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], std::string(24, ' ') + gbk("(上一个中奖人放弃)"));
    EXPECT_EQ(read_bytes(results_.path()), results_.text());
    EXPECT_EQ(*screen_.results, results_.text());
    EXPECT_EQ(pool_.size(), 17u);  // the forfeited entry does not come back
    EXPECT_EQ(winners(), drawn);

    cycle_.forfeit_last_winner();
    EXPECT_EQ(state_.next_winner_number, 2);
    EXPECT_EQ(table_.drawn_count(kFirstPrize), 1);
    EXPECT_EQ(split_lines(results_.text()).size(), 5u);
    EXPECT_EQ(screen_.winner, drawn[0] + "\r\n");
    EXPECT_EQ(screen_.congratulation, gbk("恭喜：一等奖"));

    // With the last winner of the batch gone, so is the congratulation.
    cycle_.forfeit_last_winner();
    EXPECT_EQ(screen_.winner, "");
    EXPECT_EQ(screen_.congratulation, "");
    cycle_.forfeit_last_winner();  // nothing shown: nothing to take away
    EXPECT_EQ(screen_.winner, "");
    EXPECT_EQ(state_.next_winner_number, 1);

    // The next draw continues from the freed numbers: batch 3 fixes winners 1 to 3.
    draw(1);
    EXPECT_EQ(state_.next_winner_number, 4);
    EXPECT_EQ(table_.drawn_count(kFirstPrize), 3);
}

TEST_F(ForfeitTest, ForfeitReopensAClosedLevelAndTheDesignatedNameWinsAgain) {
    set_level(kFirstPrize, "2", "2");
    fields_.designated_names[kFirstPrize - 1][0] = gbk("甲");
    select(kFirstPrize);
    draw(1);
    cycle_.start_draw();
    ASSERT_TRUE(table_.is_level_closed(kFirstPrize));

    cycle_.forfeit_last_winner();
    EXPECT_FALSE(table_.is_level_closed(kFirstPrize));
    screen_.messages.clear();

    draw(1);
    EXPECT_THAT(screen_.messages, IsEmpty());
    EXPECT_EQ(winners().size(), 3u);
    EXPECT_EQ(winners().back(), gbk("甲"));
    EXPECT_EQ(table_.drawn_count(kFirstPrize), 2);

    cycle_.start_draw();
    EXPECT_THAT(screen_.messages, ElementsAre(ShownMessage{"本奖项抽取完毕", "信息提示"}));
}

}  // namespace
}  // namespace tirabel::draw
