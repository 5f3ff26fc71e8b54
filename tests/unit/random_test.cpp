/*
 * Tests the draw's random sources. SeededRandom must repeat its values after the same reseed and
 * differ after another. SystemRandom must not repeat even after the same reseed. Both sources must
 * stay inside an inclusive range and reach every value in it.
 */
#include "draw/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace tirabel::draw {
namespace {

std::vector<std::int64_t> picks(RandomSource& source, int n) {
    std::vector<std::int64_t> out;
    // Values are drawn from 1..1000000, so two sequences of 20 are very unlikely to match by
    // chance.
    for (int i = 0; i < n; ++i) out.push_back(source.uniform(1, 1000000));
    return out;
}

TEST(SeededRandom, SameSeedAndTickRepeat) {
    SeededRandom a(7), b(7);
    a.reseed(123);
    b.reseed(123);
    EXPECT_EQ(picks(a, 20), picks(b, 20));
    a.reseed(124);
    b.reseed(123);
    EXPECT_NE(picks(a, 20), picks(b, 20));
}

TEST(RandomSource, StaysInRangeAndReachesEveryValue) {
    SeededRandom seeded(1);
    SystemRandom system;
    for (RandomSource* source : std::initializer_list<RandomSource*>{&seeded, &system}) {
        std::set<std::int64_t> seen;
        for (int i = 0; i < 600; ++i) {
            // Reseeding every 50 draws (twelve times in 600) checks that a fresh seed still covers
            // all six values and never leaves the range.
            if (i % 50 == 0) source->reseed(static_cast<std::uint64_t>(i));
            std::int64_t v = source->uniform(0, 5);
            ASSERT_GE(v, 0);
            ASSERT_LE(v, 5);
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), 6u);
        EXPECT_EQ(source->uniform(4, 4), 4);
        EXPECT_EQ(source->uniform(9, 3), 9);  // an empty range gives its lower end
    }
}

TEST(SystemRandom, SameTickDoesNotRepeat) {
    SystemRandom a, b;
    a.reseed(1000);
    b.reseed(1000);
    EXPECT_NE(picks(a, 20), picks(b, 20));
}

}  // namespace
}  // namespace tirabel::draw
