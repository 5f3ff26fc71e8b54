/*
 * Tests PrizeTable over a fake LevelFields whose per-level strings the tests change freely. The
 * results show that quotas, batches, names and designated names are read at the time of each call,
 * so edits made after construction take effect. The tests cover name lookup, closed levels,
 * per-level counters, and the next and end winner numbers from level_start.
 */
#include "draw/prize_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "draw/level_rules.h"
#include "text/codec.h"

namespace tirabel::draw {
namespace {

using text::gbk;

// Levels and designated slots are 1-based in the interface and mapped here to 0-based arrays. Only
// three designated slots per level are stored.
class FakeLevelFields : public LevelFields {
public:
    std::array<std::string, kLevelCount> names, quotas, batches;
    std::array<std::array<std::string, 3>, kLevelCount> designated_names;

    std::string level_name(int k) const override { return names[k - 1]; }
    std::string level_quota(int k) const override { return quotas[k - 1]; }
    std::string level_batch(int k) const override { return batches[k - 1]; }
    std::string designated(int k, int slot) const override { return designated_names[k - 1][slot - 1]; }
};

class PrizeTableTest : public ::testing::Test {
protected:
    // Every level gets its default name, a quota of "3" and a batch of "1".
    PrizeTableTest() {
        const char* defaults[] = {"特等奖", "一等奖", "二等奖", "三等奖",
                                  "四等奖", "五等奖", "六等奖", "七等奖"};
        for (int k = 0; k < kLevelCount; ++k) {
            fields_.names[k] = gbk(defaults[k]);
            fields_.quotas[k] = "3";
            fields_.batches[k] = "1";
        }
    }

    FakeLevelFields fields_;
    // Declared after fields_, so fields_ already exists when the table is built from it.
    PrizeTable table_{fields_};
};

// find_level returns the 1-based level whose name matches byte for byte, with no case folding or
// trimming. An empty name matches an empty query.
TEST_F(PrizeTableTest, FindLevelComparesBytesExactly) {
    fields_.names[4] = "Gold";
    fields_.names[6] = "";
    EXPECT_EQ(table_.find_level(gbk("特等奖")), 1);
    EXPECT_EQ(table_.find_level(gbk("七等奖")), 8);
    EXPECT_EQ(table_.find_level("Gold"), 5);
    EXPECT_EQ(table_.find_level("gold"), std::nullopt);
    EXPECT_EQ(table_.find_level("Gold "), std::nullopt);
    EXPECT_EQ(table_.find_level(""), 7);
    EXPECT_EQ(table_.find_level(gbk("八等奖")), std::nullopt);
}

// When two levels share a name, the lower level number is returned.
TEST_F(PrizeTableTest, DuplicateNameFindsTheLowerLevel) {
    fields_.names[5] = gbk("一等奖");
    EXPECT_EQ(table_.find_level(gbk("一等奖")), 2);
}

// The quota is read as a number, so full-width digits give 10. The batch is truncated toward zero:
// 2.9 gives 2, -1.5 gives -1, and non-numeric text gives 0.
TEST_F(PrizeTableTest, FieldsAreReadWhenNeeded) {
    fields_.quotas[0] = gbk("１０");
    fields_.batches[0] = "2.9";
    fields_.designated_names[0][2] = gbk("张三");
    EXPECT_DOUBLE_EQ(table_.quota(1), 10);
    EXPECT_EQ(table_.batch(1), 2);
    EXPECT_EQ(table_.designated(1, 3), gbk("张三"));
    fields_.batches[0] = "abc";
    EXPECT_EQ(table_.batch(1), 0);
    fields_.batches[0] = "-1.5";
    EXPECT_EQ(table_.batch(1), -1);
}

struct ClosedCase {
    const char* quota;
    std::int32_t closed_at;
    bool closed;
};

// A level is closed when its quota, read as a number, nearly equals closed_at. Empty or
// non-numeric quotas read 0, so they are closed at 0. 3.00000005 is within tolerance of 3, but
// 3.001 is not.
TEST_F(PrizeTableTest, LevelIsClosedWhenQuotaEqualsClosedAt) {
    const ClosedCase cases[] = {
        {"", 0, true},           {"0", 0, true},      {"abc", 0, true},  {"3", 0, false},  {"3", 3, true},
        {"3.00000005", 3, true}, {"3.001", 3, false}, {"2.5", 2, false}, {"-1", -1, true},
    };
    for (const auto& c : cases) {
        fields_.quotas[2] = c.quota;
        table_.set_closed_at(3, c.closed_at);
        EXPECT_EQ(table_.is_level_closed(3), c.closed) << c.quota << " / " << c.closed_at;
    }
}

// A name is unavailable when any level carrying that name is closed. A name that no level has
// counts as available.
TEST_F(PrizeTableTest, AnyClosedLevelOfTheNameBlocksIt) {
    fields_.names[5] = gbk("一等奖");  // level 6 shares level 2's name
    EXPECT_TRUE(table_.is_available(gbk("一等奖")));
    table_.set_closed_at(6, 3);
    EXPECT_FALSE(table_.is_available(gbk("一等奖")));
    table_.set_closed_at(6, 0);
    table_.set_closed_at(2, 3);
    EXPECT_FALSE(table_.is_available(gbk("一等奖")));
    EXPECT_TRUE(table_.is_available(gbk("特等奖")));
    EXPECT_TRUE(table_.is_available(gbk("没有这个奖")));
}

TEST_F(PrizeTableTest, CountersStartAtZeroPerLevel) {
    for (int k = 1; k <= kLevelCount; ++k) {
        EXPECT_EQ(table_.drawn_count(k), 0);
        EXPECT_EQ(table_.closed_at(k), 0);
    }
    table_.set_drawn_count(4, 2);
    EXPECT_EQ(table_.drawn_count(4), 2);
    EXPECT_EQ(table_.drawn_count(3), 0);
}

// next is one past the drawn count, or 1 when the count is negative. end is quota + 1 truncated
// with clamping. For example, "2.5" gives 3.5 and then 3, "-1.5" gives -0.5 and then 0, and
// "2147483646" gives kMax.
TEST_F(PrizeTableTest, ChoosingALevelResumesAfterItsWinnersAndEndsAfterItsQuota) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        const char* what;
        std::string quota;
        std::int32_t drawn;
        std::int32_t next;
        std::int32_t end;
    } cases[] = {
        {"fresh level", "3", 0, 1, 4},
        {"one winner to draw", "1", 0, 1, 2},
        {"three winners so far", "3", 3, 4, 4},
        {"one forfeited of five", "5", 4, 5, 6},
        {"a negative count resumes at 1", "3", -1, 1, 4},
        {"empty quota", "", 0, 1, 1},
        {"quota that is no number", "abc", 0, 1, 1},
        {"blanks around", " 7 ", 0, 1, 8},
        {"a word after the number", "3人", 0, 1, 4},
        {"full-width digits", gbk("１０"), 0, 1, 11},
        {"fraction truncated after adding one", "2.5", 0, 1, 3},
        {"just below a whole number", "2.9999", 0, 1, 3},
        {"negative quota", "-5", 0, 1, -4},
        {"small negative fraction toward zero", "-1.5", 0, 1, 0},
        {"largest quota that fits", "2147483646", 0, 1, kMax},
        {"one beyond saturates", "2147483647", 0, 1, kMax},
        {"huge quota saturates", "1e300", 0, 1, kMax},
        {"huge negative quota saturates", "-1e300", 0, 1, kMin},
        {"the last number there is", "2147483646", kMax - 1, kMax, kMax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fields_.quotas[3] = c.quota;
        table_.set_drawn_count(4, c.drawn);
        const LevelStart start = level_start(table_, 4);
        EXPECT_EQ(start.next_winner_number, c.next);
        EXPECT_EQ(start.end_number, c.end);
    }
}

}  // namespace
}  // namespace tirabel::draw
