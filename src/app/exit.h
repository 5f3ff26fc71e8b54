#pragma once
// Putting the window out of the way, and the one way out of the program.
#include <QString>

namespace tirabel::app {

class MainWindow;

// The caption of the question asked when winners are not in the results file at the end.
inline const QString kUnwrittenCaption = QStringLiteral("抽奖结果未写入");

// 最小化界面: the window goes to the minimised state; a draw in progress goes on.
void minimise(MainWindow& window);

// The question before the program ends, for the 退出 menu item and for a close request of the
// window. OK ends the program (end_program); Cancel changes nothing. A second request while
// the question is up is ignored. True when the program is ending.
//
// Winners the results file does not hold yet are written first; when they still cannot be,
// the operator is told why and may try again (after closing the program that holds the file),
// stay, or end without them.
bool confirm_exit(MainWindow& window);

// Before the program ends by any way: brings the results file up to date, and when it cannot,
// asks as confirm_exit does. True when the file holds every winner or the operator chose to
// end without them (`without` then says so); false when the operator stays.
bool settle_results(MainWindow& window, bool* without = nullptr);

// Ends the program without asking: whatever runs nested (a rolling draw, the celebration, a
// drag, a modal page) returns without going on, so no winners are fixed for a draw left
// behind; every winner already shown is on the disk first. Nothing else is written.
void end_program(MainWindow& window);

}  // namespace tirabel::app
