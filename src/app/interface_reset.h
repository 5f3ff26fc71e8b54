#pragma once
// 软件界面初始化: back to the design look with the prize settings kept, then a fresh start.
#include <QString>

namespace tirabel::app {

class MainWindow;

// Said when the configuration file cannot be rebuilt (a read-only folder or file, a full disk):
// nothing was changed and the program goes on as it was.
inline const QString kResetFailed = QStringLiteral(
    "界面初始化没有完成：设置文件 peizhi.a 无法写入（只读或磁盘已满）。\n设置和背景图都没有改动。");

// Asks first; on OK rebuilds the configuration file from what the screen shows, sets the
// background picture aside, says so, and restarts the program. When the configuration cannot
// be written it says so instead and changes nothing.
void reset_interface(MainWindow& window);

// Starts the program's own executable again and ends this one without the exit question,
// every winner already shown being on the disk first.
void restart_program(MainWindow& window);

}  // namespace tirabel::app
