#pragma once
// From process start to an operator-ready window.
#include <QPoint>
#include <QSize>

namespace tirabel::app {

class MainWindow;

// Applies the configuration file and the participant list to the window, in a fixed order,
// and shows the window covering the screen that holds the mouse pointer. False when the
// program must end (the participant list is missing).
bool run_startup(MainWindow& window);

// The same for a screen of the given size whose top-left corner is `origin` on the desktop.
bool run_startup(MainWindow& window, QSize screen, QPoint origin = QPoint());

// Reads the participant list into the pool, honouring the repeat option and the designated
// names already in their fields.
void load_pool_file(MainWindow& window);

}  // namespace tirabel::app
