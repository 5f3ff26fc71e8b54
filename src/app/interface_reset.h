#pragma once
// 软件界面初始化: back to the design look with the prize settings kept, then a fresh start.
namespace tirabel::app {

class MainWindow;

// Asks first; on OK rebuilds the configuration file from what the screen shows, sets the
// background picture aside, says so, and restarts the program.
void reset_interface(MainWindow& window);

// Starts the program's own executable again and ends this one without the exit question,
// every winner already shown being on the disk first.
void restart_program(MainWindow& window);

}  // namespace tirabel::app
