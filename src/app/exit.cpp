#include "app/exit.h"

#include "app/main_window.h"

namespace tirabel::app {

void minimise(MainWindow& window) { window.setWindowState(window.windowState() | Qt::WindowMinimized); }

bool confirm_exit(MainWindow& window) {
    if (window.quitting()) return true;
    // A second close request (a double press of the close keys) arrives while the question
    // is up: one question is enough.
    static bool asking = false;
    if (asking) return false;
    asking = true;
    const bool ok = window.platform().dialogs.ok_cancel(
        QStringLiteral("程序退出后再运行，将是完全重新抽奖！再次抽奖时，上次抽奖结果将被覆盖，请注意另存！确"
                       "定退出程序吗？"),
        QStringLiteral("确定退出吗？"));
    asking = false;
    if (ok) end_program(window);
    return ok;
}

void end_program(MainWindow& window) {
    window.set_quitting();
    // The last winners of a batch may still wait for their flush to the disk.
    window.results_log().sync();
    window.platform().shell.end_program();
}

}  // namespace tirabel::app
