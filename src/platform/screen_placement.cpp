#include "platform/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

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

void centre_on(QWidget& window, QScreen& screen) {
    const QRect area = screen.geometry();
    const QSize size = window.frameGeometry().size();
    const QPoint corner(std::max(area.left(), area.left() + (area.width() - size.width()) / 2),
                        std::max(area.top(), area.top() + (area.height() - size.height()) / 2));
    // The screen first, as Qt's own placement of a dialog does: with screens of different
    // scales the window would otherwise be sized for the screen it was on.
    if (QWindow* handle = window.windowHandle())
        handle->setScreen(&screen);
    else
        window.setScreen(&screen);
    window.move(corner);
}

}  // namespace tirabel::platform
