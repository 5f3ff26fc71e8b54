#pragma once
// Every window the program opens goes on the screen of the main window: with a projector beside
// the laptop, the audience watches that screen and the operator works there.
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QShowEvent>
#include <QSize>
#include <QWidget>

class QScreen;

namespace tirabel::platform {

// The screen that shows `owner`'s window, or will show it: startup gives the main window its
// screen before the window is first shown. Null without an owner.
QScreen* screen_of(const QWidget* owner);

// Moves the top-level `window` to the middle of `screen` (its top-left corner kept on the
// screen when the window is the larger).
void centre_on(QWidget& window, QScreen& screen);

// Where a window of `size` goes within `screen` (global coordinates) so that it covers as little
// of `keep_clear` as it can: in the middle when that covers none of it; else out of its bounds,
// in the middle of the room above, below, left or right of it that is nearest the screen's
// middle; else in a gap of it, or wherever it covers the least (nearest the middle among
// equals). The window stays on the screen; one larger than the screen keeps its top-left
// corner on it.
QPoint clear_corner(const QRect& screen, const QSize& size, const QRegion& keep_clear);

// Moves the top-level `window` onto `screen`, to clear_corner's place.
void place_on(QWidget& window, QScreen& screen, const QRegion& keep_clear);

// A dialog that opens centred on the screen of its parent. Qt's own placement centres a dialog
// on the parent's window less an allowance for a title bar, and takes the parent where it is:
// a message at startup, before the main window is on its screen, would open on another one.
// The position is set once the dialog has its size (a message box only takes it as it is
// shown) and before the window system shows it.
// Given an area to keep clear, it opens where it covers the least of it instead.
template <typename Dialog>
class OnParentScreen final : public Dialog {
public:
    using Dialog::Dialog;
    void keep_clear_of(const QRegion& area) { keep_clear_ = area; }

protected:
    void showEvent(QShowEvent* event) override {
        Dialog::showEvent(event);
        if (event->spontaneous()) return;  // shown again by the window system: it stays put
        if (QScreen* screen = screen_of(this->parentWidget())) place_on(*this, *screen, keep_clear_);
    }

private:
    QRegion keep_clear_;
};

}  // namespace tirabel::platform
