#pragma once
// Every window the program opens goes on the screen of the main window: with a projector beside
// the laptop, the audience watches that screen and the operator works there.
#include <QShowEvent>
#include <QWidget>

class QScreen;

namespace tirabel::platform {

// The screen that shows `owner`'s window, or will show it: startup gives the main window its
// screen before the window is first shown. Null without an owner.
QScreen* screen_of(const QWidget* owner);

// Moves the top-level `window` to the middle of `screen` (its top-left corner kept on the
// screen when the window is the larger).
void centre_on(QWidget& window, QScreen& screen);

// A dialog that opens centred on the screen of its parent. Qt's own placement centres a dialog
// on the parent's window less an allowance for a title bar, and takes the parent where it is:
// a message at startup, before the main window is on its screen, would open on another one.
// The position is set once the dialog has its size (a message box only takes it as it is
// shown) and before the window system shows it.
template <typename Dialog>
class OnParentScreen final : public Dialog {
public:
    using Dialog::Dialog;

protected:
    void showEvent(QShowEvent* event) override {
        Dialog::showEvent(event);
        if (event->spontaneous()) return;  // shown again by the window system: it stays put
        if (QScreen* screen = screen_of(this->parentWidget())) centre_on(*this, *screen);
    }
};

}  // namespace tirabel::platform
