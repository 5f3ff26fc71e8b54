/*
 * Tests ParticipantPool against a plain vector model. Each append and remove is applied to both,
 * and expect_matches_model compares size, emptiness and every entry by 1-based position. Positions
 * outside 1..size read as an empty string and removing them changes nothing, so the model erases
 * only in range.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "draw/participant_pool.h"

namespace tirabel::draw {
namespace {

class ParticipantPoolTest : public ::testing::Test {
protected:
    // Appends e1 to en in order to both the pool and the model.
    void fill(int n) {
        for (int i = 1; i <= n; ++i) {
            std::string entry = "e" + std::to_string(i);
            pool_.append(entry);
            model_.push_back(entry);
        }
    }

    void remove(std::size_t pos) {
        pool_.remove(pos);
        // Mirrors the pool's rule that positions outside 1..size are ignored. pos - 1 turns a
        // position into a vector index.
        if (pos >= 1 && pos <= model_.size()) model_.erase(model_.begin() + static_cast<long>(pos - 1));
    }

    void expect_matches_model() {
        ASSERT_EQ(pool_.size(), model_.size());
        EXPECT_EQ(pool_.empty(), model_.empty());
        for (std::size_t i = 1; i <= model_.size(); ++i)
            ASSERT_EQ(pool_.at(i), model_[i - 1]) << "position " << i;
    }

    ParticipantPool pool_;
    std::vector<std::string> model_;
};

TEST_F(ParticipantPoolTest, EmptyPool) {
    EXPECT_TRUE(pool_.empty());
    EXPECT_EQ(pool_.size(), 0u);
    EXPECT_EQ(pool_.at(1), "");
    pool_.remove(1);
    EXPECT_EQ(pool_.size(), 0u);
}

TEST_F(ParticipantPoolTest, KeepsEntriesAsAppended) {
    pool_.append("  spaced  ");
    pool_.append("");
    pool_.append(std::string("a\0b", 3));
    pool_.append("same");
    pool_.append("same");
    ASSERT_EQ(pool_.size(), 5u);
    EXPECT_EQ(pool_.at(1), "  spaced  ");
    EXPECT_EQ(pool_.at(2), "");
    EXPECT_EQ(pool_.at(3), std::string_view("a\0b", 3));
    EXPECT_EQ(pool_.at(5), "same");
}

TEST_F(ParticipantPoolTest, OutOfRangePositionsAreHarmless) {
    fill(3);
    EXPECT_EQ(pool_.at(0), "");
    EXPECT_EQ(pool_.at(4), "");
    remove(0);
    remove(4);
    expect_matches_model();
    remove(1);
    // Removing position 1 of three shifts the rest down, so position 3 is now past the end.
    EXPECT_EQ(pool_.at(3), "");  // was valid before the removal
    expect_matches_model();
}

TEST_F(ParticipantPoolTest, RemovesFirstLastAndMiddle) {
    // Each sequence starts again from ten fresh entries. {1,1,1,1} removes the head four times and
    // {10,9,8,7} removes the tail each time.
    const std::size_t sequences[][4] = {{1, 1, 1, 1}, {10, 9, 8, 7}, {5, 5, 1, 7}, {2, 8, 4, 3}};
    for (const auto& sequence : sequences) {
        pool_.clear();
        model_.clear();
        fill(10);
        for (std::size_t pos : sequence) {
            remove(pos);
            expect_matches_model();
        }
    }
}

TEST_F(ParticipantPoolTest, ManyRandomRemovalsFollowTheModel) {
    // Sizes around powers of two exercise the edges of the tree descent.
    for (int n : {1, 2, 7, 8, 9, 1000, 1024, 1025}) {
        pool_.clear();
        model_.clear();
        fill(n);
        // Seeding with n makes each run repeatable.
        std::mt19937 engine(static_cast<unsigned>(n));
        while (!model_.empty()) {
            std::uniform_int_distribution<std::size_t> pick(1, model_.size());
            remove(pick(engine));
            // Checking at each multiple of 97 and through the last ten entries keeps the
            // 1025-entry run short while still covering the smallest pools.
            if (model_.size() % 97 == 0 || model_.size() < 10) expect_matches_model();
        }
        EXPECT_TRUE(pool_.empty());
    }
}

TEST_F(ParticipantPoolTest, AppendAfterRemovalKeepsOrder) {
    fill(5);
    remove(2);
    // An append lands at the end. The pool becomes e1, e3, e4, e5, late, so remove(5) takes
    // "late".
    pool_.append("late");
    model_.push_back("late");
    expect_matches_model();
    remove(5);
    remove(1);
    expect_matches_model();
}

TEST_F(ParticipantPoolTest, ClearEmptiesEverything) {
    fill(4);
    remove(2);
    pool_.clear();
    model_.clear();
    expect_matches_model();
    fill(3);
    // After clear, a refill starts again at e1, and no earlier removal lingers.
    remove(3);
    expect_matches_model();
}

}  // namespace
}  // namespace tirabel::draw
