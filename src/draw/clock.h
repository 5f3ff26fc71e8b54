#pragma once
// Time and nested event processing. The draw is paced by plain pauses between frames; the
// interface lives in the core so that the draw and the platform's Qt clock share it.
#include <cstdint>

namespace tirabel::draw {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since some fixed point.
    virtual std::uint64_t tick_ms() = 0;
    // Block for `ms` milliseconds; a negative or zero pause returns at once.
    virtual void pause(int ms) = 0;
    // Process the pending window events (commands of the window may run inside).
    virtual void process_events() = 0;
};

}  // namespace tirabel::draw
