#include <QCoreApplication>
#include <QThread>

#include "platform/qt_platform.h"

namespace tirabel::platform {

std::uint64_t QtClock::tick_ms() { return static_cast<std::uint64_t>(timer_.elapsed()); }

void QtClock::pause(int ms) {
    // msleep takes an unsigned count: a negative pause would become a very long one.
    if (ms <= 0) return;
    QThread::msleep(static_cast<unsigned long>(ms));
}

void QtClock::process_events() {
    if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace tirabel::platform
