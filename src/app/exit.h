#pragma once
// Putting the window out of the way, and the one way out of the program.
namespace tirabel::app {

class MainWindow;

// 最小化界面: the window goes to the minimised state; a draw in progress goes on.
void minimise(MainWindow& window);

// The question before the program ends, for the 退出 menu item and for a close request of the
// window. OK ends the program (end_program); Cancel changes nothing. A second request while
// the question is up is ignored. True when the program is ending.
bool confirm_exit(MainWindow& window);

// Ends the program without asking: whatever runs nested (a rolling draw, the celebration, a
// drag, a modal page) returns without going on, so no winners are fixed for a draw left
// behind; every winner already shown is on the disk first. Nothing else is written.
void end_program(MainWindow& window);

}  // namespace tirabel::app
