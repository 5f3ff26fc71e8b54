// The results page on a 1920 x 1080 screen, for a results file of 100 and of 100,000 winner
// lines (about 3 MB): the time from the menu choice to the page on screen (reading the file,
// converting it, laying out and painting the first screen), and one 500 ms scroll step with
// its repaint. range(0) is the number of lines.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <chrono>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "bench_support.h"
#include "console/results_window.h"
#include "draw/random.h"
#include "draw/results_log.h"
#include "platform/qt_platform.h"
#include "qt_bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tirabel;

constexpr QSize kScreen(1920, 1080);
// Each iteration scrolls this many times, so the five iterations give 300 step timings in all.
constexpr int kScrollSteps = 60;

void BM_ResultsPage(benchmark::State& state) {
    bench::ensure_application();
    const auto lines = static_cast<int>(state.range(0));
    bench::TempDir dir;
    // Startup needs a participant list in the run directory, or it first shows its message; 1000
    // entries are enough here.
    dir.write(store::kPoolFileName, bench::participant_lines(1000, false));
    std::string results;
    const std::string level = text::gbk("  ------  一等奖\r\n");
    // Each line is GBK text, e.g. for i = 1 "A100001 张伟  ------  一等奖\r\n"; the number stays six
    // digits up to i = 100000 (200000).
    for (int i = 1; i <= lines; ++i)
        results += text::gbk("A") + std::to_string(100000 + i) + text::gbk(" 张伟") + level;
    dir.write(draw::kResultsFileName, results);

    platform::NullDialogs dialogs;
    platform::NullAudio audio;
    platform::NullShell shell;
    platform::QtClock clock;
    draw::SystemRandom random;
    // The null services keep dialogs, sound and the shell from showing, playing or starting
    // anything.
    platform::Platform platform{dialogs, audio, shell, clock, random};
    draw::ParticipantPool pool;
    app::MainWindow window(dir.path(), platform, pool);
    if (!app::run_startup(window, kScreen)) {
        state.SkipWithError("startup failed");
        return;
    }
    // Lets the startup paint finish before timing starts, so it is not charged to the first open.
    QCoreApplication::processEvents();

    std::vector<double> open_ms, step_ms;
    int steps_painted = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        console::ResultsWindow page(window, kScreen);
        page.show();
        QCoreApplication::processEvents();  // the first screen painted
        const double opened = bench::ms_since(t0);
        open_ms.push_back(opened);
        // Only opening the page counts as the iteration's time; the scroll steps are reported
        // through counters.
        state.SetIterationTime(opened / 1000.0);

        auto* text_box = page.findChild<QPlainTextEdit*>(QStringLiteral("编辑框1"));
        bench::PaintCounter counter;
        // Counting paints on the viewport shows whether a scroll step actually repainted the text.
        text_box->viewport()->installEventFilter(&counter);
        for (int i = 0; i < kScrollSteps; ++i) {
            const int before = counter.paints;
            const Clock::time_point s0 = Clock::now();
            page.scroll_results();
            QCoreApplication::processEvents();
            step_ms.push_back(bench::ms_since(s0));
            // Adds one when the step caused at least one paint, however many there were.
            steps_painted += counter.paints > before;
        }
        page.close();
        // Lets the close take effect before the next iteration builds a new page.
        QCoreApplication::processEvents();
    }
    state.SetLabel("1920x1080; targets: open < 500 ms, step < 5 ms");
    state.counters["file_MiB"] = static_cast<double>(results.size()) / (1 << 20);
    state.counters["open_ms"] = bench::median(open_ms);
    state.counters["step_ms"] = bench::median(step_ms);
    state.counters["step_max_ms"] = *std::max_element(step_ms.begin(), step_ms.end());
    // The share of scroll steps that repainted, over all iterations: 1.0 means every step did.
    state.counters["steps_painted"] =
        static_cast<double>(steps_painted) / static_cast<double>(step_ms.size());
}
BENCHMARK(BM_ResultsPage)
    ->ArgName("lines")
    ->Arg(100)
    ->Arg(100000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
