/*
 * Asks `current_` only on the first call, after outputs_changed(), or once kLookMs has passed
 * since the last look; between looks it answers false.
 */
#include "platform/default_output_watch.h"

namespace tirabel::platform {

DefaultOutputWatch::DefaultOutputWatch(std::function<QByteArray()> current) : current_(std::move(current)) {}

bool DefaultOutputWatch::moved_from(const QByteArray& id) {
    if (!look_now_ && looked_.isValid() && looked_.elapsed() < kLookMs) return false;
    look_now_ = false;
    looked_.start();
    const QByteArray now = current_();
    return !now.isEmpty() && now != id;
}

}  // namespace tirabel::platform
