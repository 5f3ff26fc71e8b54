// Which of the window system's monitors a screen of Qt is: the rectangle a full-screen window
// is given in device pixels where Qt's own rounding leaves it off.
#include "platform/screen_cover.h"

#include <gtest/gtest.h>

#include <QRect>
#include <optional>
#include <vector>

#include "support/qt_printers.h"

namespace tirabel {
namespace {

TEST(DeviceRectOfScreen, FindsTheMonitorWhoseScaledSizeRoundsToTheScreen) {
    const QRect laptop(0, 0, 2560, 1600);
    const QRect projector(2560, 0, 1920, 1080);
    const struct {
        const char* what;
        QRect logical;  // the screen as Qt has it
        double scale;
        std::vector<QRect> monitors;
        std::optional<QRect> expected;
    } cases[] = {
        // 2560 / 1.5 = 1706.67: Qt's window of 1707 would be 2561 pixels.
        {"150 %, one screen", {0, 0, 1707, 1067}, 1.5, {laptop}, laptop},
        {"150 %, the projector beside the laptop", {2560, 0, 1280, 720}, 1.5, {laptop, projector}, projector},
        {"125 %", {0, 0, 1093, 614}, 1.25, {{0, 0, 1366, 768}}, QRect(0, 0, 1366, 768)},
        {"100 %, the second of two",
         {1280, 0, 1024, 768},
         1.0,
         {{0, 0, 1280, 800}, {1280, 0, 1024, 768}},
         QRect(1280, 0, 1024, 768)},
        {"mirrored monitors of two sizes share an origin",
         {0, 0, 1280, 720},
         1.0,
         {{0, 0, 1920, 1080}, {0, 0, 1280, 720}},
         QRect(0, 0, 1280, 720)},
        {"no monitor at the screen's origin", {100, 0, 1707, 1067}, 1.5, {laptop}, std::nullopt},
        {"the monitor there is of another size", {0, 0, 1707, 1067}, 1.5, {{0, 0, 1920, 1080}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::device_rect_of_screen(c.logical, c.scale, c.monitors), c.expected);
    }
}

}  // namespace
}  // namespace tirabel
