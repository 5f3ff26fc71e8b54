#include "platform/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

namespace tirabel::platform {

QScreen* screen_of(const QWidget* owner) {
    if (!owner) return nullptr;
    const QWidget* window = owner->window();
    // Until Qt has made the window system's window, it may report the primary screen for a
    // window that startup has given another one; where the window stands is then the truth.
    if (!window->testAttribute(Qt::WA_WState_Created)) {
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
