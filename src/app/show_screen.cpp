/*
 * Picks the show's screen: the one under the pointer, or on Wayland the compositor's choice, else
 * the primary screen.
 */
#include "app/show_screen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace tirabel::app {

QScreen* show_screen() {
    QScreen* s = nullptr;
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        s = QGuiApplication::screenAt(QCursor::pos());
    else
        s = compositor_screen();
    return s ? s : QGuiApplication::primaryScreen();
}

}  // namespace tirabel::app
