#include "app/exit.h"

#include "app/main_window.h"
#include "draw/results_log.h"

namespace tirabel::app {

void minimise(MainWindow& window) { window.setWindowState(window.windowState() | Qt::WindowMinimized); }

bool settle_results(MainWindow& window, bool* without) {
    if (without) *without = false;
    draw::ResultsLog& log = window.results_log();
    if (!log.behind()) {
        log.sync();
        return true;
    }
    log.write_results_file();
    log.sync();
    platform::Dialogs& dialogs = window.platform().dialogs;
    while (log.behind()) {
        const QString question =
            QString::fromUtf8(draw::not_written_message(log.fault())) +
            QStringLiteral(
                "\n\n还有 %1 行中奖记录没有写入抽奖结果文件。\n按“确定”再试一次写入；按“取消”不写入。")
                .arg(log.lines_behind());
        if (dialogs.ok_cancel(question, kUnwrittenCaption)) {
            log.write_results_file();
            log.sync();
            continue;
        }
        const bool end = dialogs.ok_cancel(
            QStringLiteral("不写入就退出，没有写入文件的中奖名单将会丢失！请确认已经记下屏幕上的中奖名单。\n"
                           "确定不写入就退出吗？"),
            kUnwrittenCaption);
        if (end && without) *without = true;
        return end;
    }
    return true;
}

bool confirm_exit(MainWindow& window) {
    if (window.quitting()) return true;
    // A second close request (a double press of the close keys) arrives while the question
    // is up: one question is enough.
    static bool asking = false;
    if (asking) return false;
    asking = true;
    bool without = false;
    bool ok = settle_results(window, &without);
    // Ending without the missing winners was a question of its own: not asked twice.
    if (ok && !without)
        ok = window.platform().dialogs.ok_cancel(
            QStringLiteral(
                "程序退出后再运行，将是完全重新抽奖！再次抽奖时，上次抽奖结果将被覆盖，请注意另存！确"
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
