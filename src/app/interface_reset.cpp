#include "app/interface_reset.h"

#include <QCheckBox>

#include "app/exit.h"
#include "app/main_window.h"
#include "app/text_access.h"
#include "store/interface_reset.h"

namespace tirabel::app {

namespace {

// Everything is taken as shown on screen, saved or not.
store::ResetFields fields_on_screen(MainWindow& window) {
    auto text = [&window](const QString& name) { return text_bytes(window.control(name)); };
    auto ticked = [&window](const QString& name) { return window.control<QCheckBox>(name)->isChecked(); };
    store::ResetFields f;
    for (int k = 1; k <= 8; ++k) {
        f.quotas[k - 1] = text(QStringLiteral("编辑框_奖项人数%1").arg(k));
        f.names[k - 1] = text(QStringLiteral("编辑框_奖项%1").arg(k));
        f.batches[k - 1] = text(QStringLiteral("编辑框_一次抽%1").arg(k));
    }
    f.main_title = text(QStringLiteral("透明标签_主标题"));
    f.subtitle = text(QStringLiteral("透明标签_副标题"));
    f.frame_delay = text(QStringLiteral("编辑框_滚动速度"));
    f.repeats = ticked(QStringLiteral("选择框_是否允许重复抽奖"));
    f.picture_width = text(QStringLiteral("编辑框_奖品图片宽"));
    f.picture_height = text(QStringLiteral("编辑框_奖品图片高"));
    f.hide_buttons = ticked(QStringLiteral("选择框_不显示按钮"));
    return f;
}

}  // namespace

void reset_interface(MainWindow& window) {
    platform::Dialogs& dialogs = window.platform().dialogs;
    if (!dialogs.ok_cancel(QStringLiteral("初始化以后界面布局及背景图将需要重新设置！"),
                           QStringLiteral("确定初始化？")))
        return;
    if (!store::reset_run_directory(window.run_directory(), fields_on_screen(window))) {
        dialogs.message(kResetFailed);
        return;
    }
    dialogs.message(QStringLiteral("初始化完毕，抽奖系统将重新启动！"));
    restart_program(window);
}

void restart_program(MainWindow& window) {
    // Results first: neither a new program that fails to start nor one that starts may cost a
    // winner already on the screen. The new program replaces the results file at its first
    // winner, so one still behind is settled with the operator now.
    if (!settle_results(window)) return;
    window.platform().shell.start_self();
    end_program(window);
}

}  // namespace tirabel::app
