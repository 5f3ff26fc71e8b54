#pragma once
// The whole program: platform services, the empty pool, the main window, startup and the event
// loop. main() is only a call to this; the startup benchmark runs the same path.
#include <filesystem>
#include <functional>

namespace tirabel::app {

class MainWindow;

struct ProgramOptions {
    // Empty: the folder of the executable, as in production.
    std::filesystem::path run_directory;
    // Called once startup has shown the window; returning false ends the program there.
    std::function<bool(MainWindow&)> on_ready;
};

int run_program(int& argc, char** argv, const ProgramOptions& options = {});

// Makes Qt's own dialogs and buttons (file and font dialogs, the input box, OK and Cancel) speak
// Chinese like the rest of the program, whatever the system's language. The translations are
// children of the application; false when Qt's Chinese translations are not installed.
bool install_qt_translations();

}  // namespace tirabel::app
