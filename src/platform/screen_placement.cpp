#include "platform/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

namespace tirabel::platform {

QScreen* screen_of(const QWidget* owner) {
    if (!owner) return nullptr;
    const QWidget* window = owner->window();
    // Until the window is shown, Qt may report the screen it was made on (the primary one, or
    // the one its design place lies on) for a window that startup has given another one; where
    // the window stands is then the truth.
    if (!window->isVisible()) {
        if (QScreen* screen = QGuiApplication::screenAt(window->geometry().center())) return screen;
    }
    return window->screen();
}

namespace {

// The area of `parts` (rectangles that do not overlap, as a region's are) within `box`.
qint64 covered(const std::vector<QRect>& parts, const QRect& box) {
    qint64 area = 0;
    for (const QRect& part : parts) {
        const QRect both = part & box;
        area += qint64{both.width()} * both.height();
    }
    return area;
}

// At most `most` of the sorted `places`, evenly apart, the first and the last among them.
void thin_out(std::vector<int>& places, std::size_t most) {
    if (places.size() <= most) return;
    std::vector<int> kept;
    for (std::size_t i = 0; i < most; ++i) kept.push_back(places[i * (places.size() - 1) / (most - 1)]);
    places = std::move(kept);
}

}  // namespace

QPoint clear_corner(const QRect& screen, const QSize& size, const QRegion& keep_clear) {
    // The corners a window on the screen may take, each way: from the screen's edge to where
    // its far side meets the other edge (only the edge itself when it is the larger).
    const int last_x = screen.left() + std::max(0, screen.width() - size.width());
    const int last_y = screen.top() + std::max(0, screen.height() - size.height());
    const auto on_screen = [&](int x, int y) {
        return QPoint(std::clamp(x, screen.left(), last_x), std::clamp(y, screen.top(), last_y));
    };
    const QPoint middle = on_screen(screen.left() + (screen.width() - size.width()) / 2,
                                    screen.top() + (screen.height() - size.height()) / 2);
    const QRegion avoid = keep_clear & screen;
    const std::vector<QRect> parts(avoid.begin(), avoid.end());
    if (covered(parts, QRect(middle, size)) == 0) return middle;

    // First the middle of each room beside what is kept clear: above, below, left and right.
    const QRect kept = avoid.boundingRect();
    const std::vector<QPoint> rooms = {
        on_screen(middle.x(), (screen.top() + kept.top() - size.height()) / 2),
        on_screen(middle.x(), (kept.bottom() + 1 + screen.bottom() + 1 - size.height()) / 2),
        on_screen((screen.left() + kept.left() - size.width()) / 2, middle.y()),
        on_screen((kept.right() + 1 + screen.right() + 1 - size.width()) / 2, middle.y()),
    };
    // Then every place where an edge of the window meets an edge of the area, for when no room
    // is large enough or the area has a gap the window fits in: how much a window covers
    // changes evenly between such places, so the least is found at one of them.
    std::vector<int> xs = {screen.left(), middle.x(), last_x}, ys = {screen.top(), middle.y(), last_y};
    for (const QRect& part : parts) {
        for (int x :
             {part.left() - size.width(), part.left(), part.right() + 1 - size.width(), part.right() + 1})
            xs.push_back(std::clamp(x, screen.left(), last_x));
        for (int y :
             {part.top() - size.height(), part.top(), part.bottom() + 1 - size.height(), part.bottom() + 1})
            ys.push_back(std::clamp(y, screen.top(), last_y));
    }
    for (std::vector<int>* places : {&xs, &ys}) {
        std::sort(places->begin(), places->end());
        places->erase(std::unique(places->begin(), places->end()), places->end());
        // A board of hundreds of lines: a sample of them is near enough, and stays quick.
        thin_out(*places, 200);
    }

    // The least covered; among equals the one that stays out of the area's bounds (a box in a
    // gap between lines looks as if it hid one), a room's middle, then the place nearest the
    // screen's middle, where the operator looks for it.
    QPoint best = middle;
    std::tuple<qint64, qint64, bool, qint64> best_score{std::numeric_limits<qint64>::max(), 0, true, 0};
    const auto consider = [&](QPoint corner, bool in_a_room) {
        const QPoint d = corner - middle;
        const QRect box(corner, size);
        const QRect in_bounds = box & kept;
        const std::tuple<qint64, qint64, bool, qint64> score{
            covered(parts, box), qint64{in_bounds.width()} * in_bounds.height(), !in_a_room,
            qint64{d.x()} * d.x() + qint64{d.y()} * d.y()};
        if (score < best_score) {
            best_score = score;
            best = corner;
        }
    };
    for (const QPoint corner : rooms) consider(corner, true);
    for (int x : xs)
        for (int y : ys) consider(QPoint(x, y), false);
    return best;
}

void centre_on(QWidget& window, QScreen& screen) { place_on(window, screen, QRegion()); }

void place_on(QWidget& window, QScreen& screen, const QRegion& keep_clear) {
    // The screen first, as Qt's own placement of a dialog does: with screens of different
    // scales the window would otherwise be sized for the screen it was on.
    if (QWindow* handle = window.windowHandle())
        handle->setScreen(&screen);
    else
        window.setScreen(&screen);
    window.move(clear_corner(screen.geometry(), window.frameGeometry().size(), keep_clear));
}

}  // namespace tirabel::platform
