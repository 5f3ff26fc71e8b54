/*
 * Pauses move the time forward at once instead of sleeping, and each event pass can first run a
 * test's callback.
 */
#include "support/manual_clock.h"

#include <QCoreApplication>

namespace tirabel::testing {

void ManualClock::pause(int ms) {
    pauses_.push_back(ms);
    // Only positive pauses move the time, since casting a negative one to the unsigned count would
    // wrap it.
    if (ms > 0) now_ms_ += static_cast<std::uint64_t>(ms);
}

void ManualClock::process_events() {
    const int index = process_events_calls_++;
    if (callback_) {
        const auto callback = callback_;  // the callback may replace itself
        callback(index);
    }
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace tirabel::testing
