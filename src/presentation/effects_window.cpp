#include "presentation/effects_window.h"

namespace tirabel::presentation {

EffectsWindow::EffectsWindow(QWidget* main_window) : QWidget(main_window) {
    setObjectName(QStringLiteral("EffectsWindow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, main_window->width(), main_window->height());
}

void EffectsWindow::paintEvent(QPaintEvent*) {
    // Transparent: the movies that play here come later.
}

}  // namespace tirabel::presentation
