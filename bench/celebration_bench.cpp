// The celebration on a 1920 x 1080 window over a background photo with a batch of 20 names on
// screen: for each of the seven movies, one frame at its busiest moment as the screen shows it
// (the sparks worked out, the area they cover and covered repainted through the real widget
// stack), and the memory after 200 celebrations in a row against that after the first.
// range(0) is the movie number.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <ctime>
#include <fstream>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "bench_support.h"
#include "draw/random.h"
#include "platform/qt_platform.h"
#include "presentation/background_music.h"
#include "presentation/effects_window.h"
#include "qt_bench_support.h"
#include "widgets/text_access.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tirabel;

constexpr QSize kScreen(1920, 1080);

// The window as after a draw of 20: the photo behind, 20 names on the names line.
struct DrawScreen {
    DrawScreen() : platform{dialogs, audio, shell, clock, random}, window(dir.path(), platform, pool) {
        dir.write(store::kPoolFileName, bench::participant_lines(1000, false));
        const QByteArray jpeg = bench::photo_jpeg(kScreen);
        dir.write(presentation::kBackgroundFile,
                  std::string_view(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
        started = app::run_startup(window, kScreen) && window.has_background();
        QWidget* names = window.findChild<QWidget*>(widgets::names::winners);
        std::string text;
        for (int i = 1; i <= 20; ++i) text += "A" + std::to_string(10000 + i) + "\r\n";
        names->resize(names->width(), 20 * 50);
        widgets::set_text_bytes(names, text);
        QCoreApplication::processEvents();
    }

    bench::TempDir dir;
    platform::NullDialogs dialogs;
    platform::NullAudio audio;
    platform::NullShell shell;
    platform::QtClock clock;
    draw::SeededRandom random{1};
    platform::Platform platform;
    draw::ParticipantPool pool;
    app::MainWindow window;
    bool started = false;
};

long resident_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

void BM_CelebrationFrame(benchmark::State& state) {
    bench::ensure_application();
    const int n = static_cast<int>(state.range(0));
    DrawScreen screen;
    if (!screen.started) {
        state.SkipWithError("startup failed");
        return;
    }
    auto* effects = new presentation::EffectsWindow(screen.window, n);
    effects->show();
    // The busiest moment of the first three seconds, at the display's rate.
    double busiest = 0;
    std::size_t most = 0;
    for (double t = 0; t < 3.0; t += 1.0 / 60) {
        effects->show_moment(t);
        if (effects->sparks().size() > most) most = effects->sparks().size(), busiest = t;
    }
    bench::PaintCounter paints;
    screen.window.installEventFilter(&paints);
    std::vector<double> frame_ms;
    double t = busiest - 0.25;
    for (auto _ : state) {
        t += 1.0 / 60;
        if (t > busiest + 0.25) t = busiest - 0.25;
        const Clock::time_point t0 = Clock::now();
        effects->show_moment(t);
        QCoreApplication::processEvents();
        const double ms = bench::ms_since(t0);
        frame_ms.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.SetLabel("1920x1080 over a photo with 20 names; target < 6 ms");
    state.counters["sparks"] = static_cast<double>(most);
    state.counters["frame_ms"] = bench::median(frame_ms);
    state.counters["repainted_Mpx"] = paints.pixels / 1e6 / static_cast<double>(frame_ms.size());
    effects->close();
}
BENCHMARK(BM_CelebrationFrame)
    ->ArgName("movie")
    ->DenseRange(1, presentation::kMovieCount)
    ->Iterations(120)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A celebration plays in real time for four seconds: the share of one core it takes.
void BM_CelebrationCpu(benchmark::State& state) {
    bench::ensure_application();
    DrawScreen screen;
    if (!screen.started) {
        state.SkipWithError("startup failed");
        return;
    }
    double share = 0;
    for (auto _ : state) {
        const std::clock_t c0 = std::clock();
        const Clock::time_point t0 = Clock::now();
        auto* effects = new presentation::EffectsWindow(screen.window, 7);
        effects->show();
        QEventLoop loop;  // idles between the frames, as the program's own loop does
        QTimer::singleShot(4000, &loop, &QEventLoop::quit);
        loop.exec();
        effects->close();
        share =
            100.0 * (static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC) / (bench::ms_since(t0) / 1000);
    }
    state.SetLabel("the finale played for 4 s in real time");
    state.counters["cpu_pct_of_core"] = share;
}
BENCHMARK(BM_CelebrationCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

// 200 celebrations in a row (each played for a moment and closed): memory must not grow.
void BM_CelebrationMemory(benchmark::State& state) {
    bench::ensure_application();
    DrawScreen screen;
    if (!screen.started) {
        state.SkipWithError("startup failed");
        return;
    }
    long after_first = 0, after_all = 0;
    for (auto _ : state) {
        for (int i = 1; i <= 200; ++i) {
            screen.window.open_celebration();
            auto* effects = screen.window.findChild<presentation::EffectsWindow*>();
            for (double t = 0; t < 1.0; t += 0.1) effects->show_moment(t);
            screen.window.close_celebration();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            if (i == 1) after_first = resident_kib();
        }
        after_all = resident_kib();
    }
    state.SetLabel("target: growth within 5 MB");
    state.counters["rss_after_1_MiB"] = after_first / 1024.0;
    state.counters["rss_after_200_MiB"] = after_all / 1024.0;
    state.counters["growth_MiB"] = (after_all - after_first) / 1024.0;
}
BENCHMARK(BM_CelebrationMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
