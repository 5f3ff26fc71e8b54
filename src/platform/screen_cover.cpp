#include "platform/screen_cover.h"

#include <cmath>
#include <cstdlib>

namespace tirabel::platform {

namespace {

// Whether `device` pixels at `scale` round to `logical` ones. A little slack for the
// floating-point division: a size that lies right on a half rounds either way.
bool rounds_to(int device, double scale, int logical) {
    return std::abs(device / scale - logical) <= 0.5 + 1e-9;
}

}  // namespace

std::optional<QRect> device_rect_of_screen(const QRect& logical, double scale,
                                           const std::vector<QRect>& monitors) {
    if (scale <= 0) return std::nullopt;
    for (const QRect& monitor : monitors) {
        if (monitor.topLeft() == logical.topLeft() && rounds_to(monitor.width(), scale, logical.width()) &&
            rounds_to(monitor.height(), scale, logical.height()))
            return monitor;
    }
    return std::nullopt;
}

}  // namespace tirabel::platform
