#pragma once
#include <QPoint>

class QWidget;

namespace tirabel::widgets {

// Moves `control` with the mouse from a left press at `press_global` until the button is
// released; returns then, with the control at its final place. Window events are processed
// meanwhile, so a rolling draw pauses here until the release.
void interactive_move(QWidget* control, QPoint press_global);

}  // namespace tirabel::widgets
