#pragma once
// From process start to an operator-ready window.
#include <QSize>

namespace tirabel::app {

class MainWindow;

// Applies the configuration file and the participant list to the window, in a fixed order,
// and shows the window covering the screen. False when the program must end (the participant
// list is missing).
bool run_startup(MainWindow& window);

// The same with a given screen size (tests).
bool run_startup(MainWindow& window, QSize screen);

// Reads the participant list into the pool, honouring the repeat option and the designated
// names already in their fields.
void load_pool_file(MainWindow& window);

}  // namespace tirabel::app
