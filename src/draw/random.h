#pragma once
// The program's one random source. Picks are unbiased (uniform_int_distribution over a 64-bit
// engine). The draw reseeds it from the millisecond tick before every rolling frame; the tick
// is mixed with operating-system entropy so the winners cannot be predicted from the clock.
#include <cstdint>
#include <memory>
#include <random>

namespace tirabel::draw {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Reseed from the millisecond tick.
    virtual void reseed(std::uint64_t tick_ms) = 0;
    // Uniform integer in [lo, hi]; lo when hi < lo.
    virtual std::int64_t uniform(std::int64_t lo, std::int64_t hi) = 0;
};

// Production source: the tick mixed with std::random_device.
class SystemRandom final : public RandomSource {
public:
    SystemRandom();
    void reseed(std::uint64_t tick_ms) override;
    std::int64_t uniform(std::int64_t lo, std::int64_t hi) override;

private:
    std::random_device device_;
    std::mt19937_64 engine_;
};

// Deterministic source for tests: reseed() mixes the tick into the fixed seed, so a test that
// drives a manual clock still gets repeatable picks.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed) : seed_(seed), engine_(seed) {}
    void reseed(std::uint64_t tick_ms) override;
    std::int64_t uniform(std::int64_t lo, std::int64_t hi) override;

private:
    std::uint64_t seed_;
    std::mt19937_64 engine_;
};

}  // namespace tirabel::draw
