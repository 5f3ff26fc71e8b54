#include "app/interface_reset.h"

#include <QCheckBox>
#include <QLineEdit>

#include "app/exit.h"
#include "app/main_window.h"
#include "store/interface_reset.h"
#include "widgets/text_access.h"
#include "widgets/transparent_label.h"

namespace tirabel::app {

namespace {

// Everything is taken as shown on screen, saved or not.
store::ResetFields fields_on_screen(const MainWindow& window) {
    const widgets::Controls& c = window.controls();
    store::ResetFields f;
    for (int k = 1; k <= 8; ++k) {
        f.quotas[k - 1] = widgets::text_bytes(c.panel.level(k).quota);
        f.names[k - 1] = widgets::text_bytes(c.panel.level(k).name);
        f.batches[k - 1] = widgets::text_bytes(c.panel.level(k).batch);
    }
    f.main_title = widgets::text_bytes(c.main_title);
    f.subtitle = widgets::text_bytes(c.subtitle);
    f.frame_delay = widgets::text_bytes(c.panel.frame_delay);
    f.repeats = c.panel.repeats->isChecked();
    f.picture_width = widgets::text_bytes(c.panel.picture_width);
    f.picture_height = widgets::text_bytes(c.panel.picture_height);
    f.hide_buttons = c.panel.hide_buttons->isChecked();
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
