#pragma once
// Windows that cover a whole screen cover it to the device pixel.
//
// Qt sizes a window in whole logical pixels and gives it round(size * scale) device pixels. At
// a scale such as 1.5 no whole number of logical pixels makes the screen's device size: a
// 2560 x 1600 screen is 1707 x 1067 logical pixels, and a window of that size is 2561 x 1601,
// one pixel wider and higher than the screen, spilling onto a screen beside it. Only the
// window system's own window can be given the screen's exact size.
#include <QRect>
#include <optional>
#include <vector>

class QWidget;

namespace tirabel::platform {

// Of the window system's monitors (device pixels), the one that Qt shows as a screen at
// `logical` with `scale` device pixels to a logical one: Qt keeps a screen's device origin as
// its logical origin and divides its size by the scale, rounded. Nothing when none fits.
std::optional<QRect> device_rect_of_screen(const QRect& logical, double scale,
                                           const std::vector<QRect>& monitors);

// Resizes the top-level `window`, shown and laid out over the whole of its screen, to that
// screen's device rectangle where Qt's rounding left it off. Only on X without a window
// manager (one sizes a full-screen window itself) and at a scale that is not whole: elsewhere,
// and wherever the sizes agree already, nothing changes. Qt learns of the new size from the window system
// and keeps the same logical size, so the layout stays as it is.
void cover_screen_exactly(QWidget& window);

}  // namespace tirabel::platform
