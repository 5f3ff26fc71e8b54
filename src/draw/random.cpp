#include "draw/random.h"

namespace tirabel::draw {

namespace {

std::int64_t pick(std::mt19937_64& engine, std::int64_t lo, std::int64_t hi) {
    if (hi < lo) return lo;
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(engine);
}

// splitmix64 finaliser: spreads neighbouring ticks over the whole seed space.
std::uint64_t mix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

}  // namespace

SystemRandom::SystemRandom() {
    std::seed_seq seq{device_(), device_(), device_(), device_(), device_(), device_(), device_(), device_()};
    engine_.seed(seq);
}

void SystemRandom::reseed(std::uint64_t tick_ms) {
    // The tick alone would let anyone who knows the clock replay the draw.
    std::seed_seq seq{static_cast<std::uint32_t>(tick_ms),
                      static_cast<std::uint32_t>(tick_ms >> 32),
                      device_(),
                      device_(),
                      device_(),
                      device_()};
    engine_.seed(seq);
}

std::int64_t SystemRandom::uniform(std::int64_t lo, std::int64_t hi) { return pick(engine_, lo, hi); }

void SeededRandom::reseed(std::uint64_t tick_ms) { engine_.seed(mix64(seed_ ^ mix64(tick_ms))); }

std::int64_t SeededRandom::uniform(std::int64_t lo, std::int64_t hi) { return pick(engine_, lo, hi); }

}  // namespace tirabel::draw
