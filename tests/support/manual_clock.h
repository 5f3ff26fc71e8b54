#pragma once
// A clock that moves only when told: pauses advance it instantly, and each "process pending
// events" can run a test's callback, so a test can press Stop at an exact frame of the draw.
#include <cstdint>
#include <functional>
#include <vector>

#include "draw/clock.h"

namespace tirabel::testing {

class ManualClock final : public draw::Clock {
public:
    explicit ManualClock(std::uint64_t start_ms = 0) : now_ms_(start_ms) {}

    // Called from process_events() with the number of earlier process_events() calls (0 first).
    void on_process_events(std::function<void(int call_index)> callback) { callback_ = std::move(callback); }
    void advance(std::uint64_t ms) { now_ms_ += ms; }

    int process_events_calls() const { return process_events_calls_; }
    // Every pause asked for, negative and zero ones included.
    const std::vector<int>& pauses() const { return pauses_; }

    std::uint64_t tick_ms() override { return now_ms_; }
    void pause(int ms) override;
    // Runs the callback, then lets Qt deliver what the callback (or anything else) posted.
    void process_events() override;

private:
    std::uint64_t now_ms_;
    int process_events_calls_ = 0;
    std::vector<int> pauses_;
    std::function<void(int)> callback_;
};

}  // namespace tirabel::testing
