// What the operator does to the show while the audience watches, on a 1920 x 1080 window over
// a background photo:
// - one step of dragging the main title: the label moves and the window repaints what it
//   uncovered and what it now covers (one round of event processing, as the drag loop does);
// - changing the background to a 6000 x 4000 photo: the copy into the run directory, the
//   decoding, and the window repainted with it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPaintEvent>
#include <chrono>
#include <optional>

#include "app/main_window.h"
#include "app/startup.h"
#include "bench_support.h"
#include "draw/random.h"
#include "platform/qt_platform.h"
#include "presentation/background_music.h"
#include "qt_bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tirabel;

constexpr QSize kScreen(1920, 1080);

// Open-file dialog that always picks one file.
class PickFile final : public platform::Dialogs {
public:
    explicit PickFile(QString file) : file_(std::move(file)) {}
    void message(const QString&, const QString&) override {}
    bool ok_cancel(const QString&, const QString&) override { return false; }
    std::optional<QString> input_text(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> open_file(const QString&) override { return file_; }
    std::optional<platform::FontChoice> choose_font(const platform::FontChoice&) override { return {}; }

private:
    QString file_;
};

// A started window over a 1920 x 1080 background photo in its own run directory.
struct Show {
    explicit Show(platform::Dialogs& dialogs)
        : platform{dialogs, audio, shell, clock, random}, window(dir.path(), platform, pool) {
        dir.write(store::kPoolFileName, bench::participant_lines(1000, false));
        const QByteArray jpeg = bench::photo_jpeg(kScreen);
        dir.write(presentation::kBackgroundFile,
                  std::string_view(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
        started = app::run_startup(window, kScreen) && window.has_background();
        QCoreApplication::processEvents();
    }

    bench::TempDir dir;
    platform::NullAudio audio;
    platform::NullShell shell;
    platform::QtClock clock;
    draw::SystemRandom random;
    platform::Platform platform;
    draw::ParticipantPool pool;
    app::MainWindow window;
    bool started = false;
};

void BM_DragStep(benchmark::State& state) {
    bench::ensure_application();
    platform::NullDialogs dialogs;
    Show show(dialogs);
    if (!show.started) {
        state.SkipWithError("startup failed");
        return;
    }
    QWidget* title = show.window.findChild<QWidget*>(widgets::names::main_title);
    bench::PaintCounter window_paints;
    show.window.installEventFilter(&window_paints);
    std::vector<double> step_ms;
    int step = 0;
    for (auto _ : state) {
        // Back and forth across the screen, as a hand does.
        const QPoint delta = (step++ / 100) % 2 == 0 ? QPoint(3, 2) : QPoint(-3, -2);
        const Clock::time_point t0 = Clock::now();
        title->move(title->pos() + delta);
        QCoreApplication::processEvents();
        const double ms = bench::ms_since(t0);
        step_ms.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.SetLabel("main title over a 1920x1080 photo; target < 4 ms");
    state.counters["window_paints_per_step"] =
        static_cast<double>(window_paints.paints) / static_cast<double>(step_ms.size());
    state.counters["repainted_Mpx_per_step"] =
        window_paints.pixels / 1e6 / static_cast<double>(step_ms.size());
    state.counters["step_ms"] = bench::median(step_ms);
    state.counters["step_p95_ms"] = [&] {
        std::vector<double> sorted = step_ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() * 95 / 100];
    }();
}
BENCHMARK(BM_DragStep)->Iterations(400)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BackgroundChange(benchmark::State& state) {
    bench::ensure_application();
    bench::TempDir source;
    const QByteArray jpeg = bench::photo_jpeg(QSize(6000, 4000), true);
    source.write("photo.jpg", std::string_view(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
    PickFile dialogs(QString::fromStdString(source.file("photo.jpg").string()));
    Show show(dialogs);
    if (!show.started) {
        state.SkipWithError("startup failed");
        return;
    }
    std::vector<double> change_ms;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        show.window.run_menu_command(app::MenuCommand::ChangeBackground);
        QCoreApplication::processEvents();  // the window repainted with it
        const double ms = bench::ms_since(t0);
        change_ms.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    if (!show.window.has_background()) state.SkipWithError("no background after the change");
    state.SetLabel("6000x4000 JPEG onto a 1920x1080 window; target < 400 ms");
    state.counters["file_MiB"] = static_cast<double>(jpeg.size()) / (1 << 20);
    state.counters["change_ms"] = bench::median(change_ms);
}
BENCHMARK(BM_BackgroundChange)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
