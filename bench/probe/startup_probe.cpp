// Starts the program through the same run_program() that main() calls, with the run directory
// taken from the command line instead of the executable's folder. Once startup has shown the
// window and the first events are processed it prints how long that took and leaves at once:
// what comes after (the event loop, and tearing everything down) is not part of starting up.
//
//   tirabel_startup_probe RUN_DIRECTORY
//   -> shown_ms=.. since_exec_ms=.. startup_ms=.. peak_kib=.. entries=..
//
// shown_ms counts from the top of main to the window shown and painted; startup_ms to the end
// of run_startup; since_exec_ms from the process's start as the kernel records it (clock ticks,
// so 10 ms steps), which adds the dynamic loader and static initialisation.
// peak_kib is this process's resident high-water mark (VmHWM). The parent's wait4 cannot give
// it: ru_maxrss of a spawned child starts at the spawner's own peak, carried over at exec.
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/main_window.h"
#include "app/program.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Field 22 of /proc/self/stat is the start time in clock ticks after boot; -1 when unreadable.
double ms_since_exec() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos) return -1;
    std::istringstream fields(stat.substr(paren + 2));  // field 3 onwards
    std::string field;
    for (int i = 3; i < 22 && fields >> field;) ++i;
    unsigned long long start_ticks = 0;
    if (!(fields >> start_ticks)) return -1;
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const double now_ms = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return now_ms - static_cast<double>(start_ticks) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Peak resident memory of this process so far, in KiB; -1 when unreadable.
long peak_kib() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    const Clock::time_point t0 = Clock::now();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s RUN_DIRECTORY\n", argv[0]);
        return 2;
    }
    tirabel::app::ProgramOptions options;
    options.run_directory = argv[1];
    options.on_ready = [t0](tirabel::app::MainWindow& window) {
        const double startup_ms = ms_since(t0);
        QCoreApplication::processEvents();
        const double shown_ms = ms_since(t0);
        if (!window.isVisible()) {
            std::fprintf(stderr, "the window is not shown\n");
            std::fflush(stderr);
            std::_Exit(1);
        }
        std::printf("shown_ms=%.3f since_exec_ms=%.0f startup_ms=%.3f peak_kib=%ld entries=%zu\n", shown_ms,
                    ms_since_exec(), startup_ms, peak_kib(), window.pool().size());
        std::fflush(stdout);
        std::_Exit(0);
        return false;  // not reached; gives the callback the type run_program asks for
    };
    // Without a participant list the program first shows its modal message, which nobody answers
    // here: the caller must hand over a run directory that holds the list.
    tirabel::app::run_program(argc, argv, options);
    std::fprintf(stderr, "startup ended the program\n");
    return 1;
}
