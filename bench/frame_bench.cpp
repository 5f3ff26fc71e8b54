// One rolling frame of a batch of 20 on a 1920 x 1080 window with a background picture: what
// the draw adds to the frame delay. Per frame, as the draw does it: reseed, 20 picks joined by
// CR LF, the text onto 透明标签_中奖人, and one round of event processing. That round is where
// the screen paints: the label's update is a posted update request, so processEvents repaints
// the dirty rectangle (the background beneath the transparent label, then the label) and
// flushes it. A paint counter on the label checks that exactly this happens once per frame;
// forcing another repaint() afterwards would only paint the same pixels twice.
//
// range(0): 0 = only the label is dirty, as on screen; 1 = the whole window is marked dirty as
// well before the event processing, the upper bound of one frame's paint.
// range(1): entries in the list: 1,000, which come round again within a minute of rolling, or
// 100,000 distinct ones, as a big company's list: nearly every name that rolls is new.
// range(2): what an entry holds: 0, a number and a name ("A0000001 张伟"); 1, a department after
// them, a space between ("A0000001 张伟 市场部", one field); 3, the same three fields with tabs
// between, as a spreadsheet's columns come. 1 and 3 draw the same letters.
// As the draw does at Start, the names' label is told what the lines can be before the first
// frame, so it lays them out once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <chrono>
#include <optional>

#include "app/draw_screen.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "bench_support.h"
#include "draw/random.h"
#include "platform/fonts.h"
#include "platform/platform.h"
#include "platform/qt_platform.h"
#include "presentation/background_music.h"
#include "qt_bench_support.h"
#include "widgets/text_access.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tirabel;

constexpr int kBatch = 20;
constexpr int kFrameDelayMs = 30;  // the default 滚动速度
constexpr int kWarmUpFrames = 50;

void BM_RollingFrame(benchmark::State& state) {
    bench::ensure_application();
    bench::TempDir dir;
    const auto entries = static_cast<std::size_t>(state.range(1));
    std::string list = bench::participant_lines(entries, false);
    if (state.range(2) > 0) {
        // A department follows the name; with three fields, tabs stand between them.
        static const char* const kDepartments[] = {"市场部", "销售部", "研发部", "人力资源部", "客服中心"};
        const char between = state.range(2) == 3 ? '\t' : ' ';
        std::string fields;
        std::size_t n = 0;
        for (std::size_t begin = 0; begin < list.size(); ++n) {
            const std::size_t end = list.find("\r\n", begin);
            std::string line = list.substr(begin, end - begin);
            line[line.find(' ')] = between;
            fields += line + between + text::gbk(kDepartments[n % 5]) + "\r\n";
            begin = end + 2;
        }
        list = std::move(fields);
    }
    dir.write(store::kPoolFileName, list);
    const QByteArray jpeg = bench::photo_jpeg(QSize(1920, 1080));
    dir.write(presentation::kBackgroundFile,
              std::string_view(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));

    platform::NullDialogs dialogs;
    platform::NullAudio audio;
    platform::NullShell shell;
    platform::QtClock clock;
    draw::SystemRandom random;  // the program's own source: its reseed is part of every frame
    platform::Platform platform{dialogs, audio, shell, clock, random};
    draw::ParticipantPool pool;
    app::MainWindow window(dir.path(), platform, pool);
    if (!app::run_startup(window, QSize(1920, 1080)) || pool.size() != entries || !window.has_background()) {
        state.SkipWithError("startup failed");
        return;
    }
    QCoreApplication::processEvents();

    auto* label = window.findChild<QLabel*>(widgets::names::winners);
    // As the draw sizes it for a batch: 1.8 x the font's points per line.
    const int line = static_cast<int>(platform::font_points(label->font()) * 1.8);
    label->resize(label->width(), line * kBatch);
    app::WindowDrawScreen screen(window);
    screen.plan_winner_lines(kBatch, {});
    bench::PaintCounter counter, background;
    label->installEventFilter(&counter);
    window.installEventFilter(&background);

    const bool whole_window = state.range(0) == 1;
    std::vector<double> frame_ms, compose_ms, set_text_ms, events_ms;
    std::string text;
    int paints = 0;
    double background_pixels = 0;
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    const auto frame = [&](bool timed) {
        const Clock::time_point t0 = Clock::now();
        random.reseed(clock.tick_ms());
        text.clear();
        for (int i = 0; i < kBatch; ++i) {
            if (i > 0) text += "\r\n";
            text +=
                pool.at(static_cast<std::size_t>(random.uniform(1, static_cast<std::int64_t>(pool.size()))));
        }
        const Clock::time_point t1 = Clock::now();
        widgets::set_text_bytes(label, text);
        label->setVisible(true);
        if (whole_window) window.update();
        const Clock::time_point t2 = Clock::now();
        const int before = counter.paints;
        const double pixels_before = background.pixels;
        QCoreApplication::processEvents();
        const Clock::time_point t3 = Clock::now();
        if (!timed) return;
        paints += counter.paints - before;
        background_pixels += background.pixels - pixels_before;
        compose_ms.push_back(ms(t0, t1));
        set_text_ms.push_back(ms(t1, t2));
        events_ms.push_back(ms(t2, t3));
        frame_ms.push_back(ms(t0, t3));
        state.SetIterationTime(ms(t0, t3) / 1000.0);
    };
    // The first frames fill the glyph caches; a show's first seconds of rolling do the same.
    for (int i = 0; i < kWarmUpFrames; ++i) frame(false);
    for (auto _ : state) frame(true);
    const double overhead = bench::median(frame_ms);
    state.SetLabel(whole_window ? "whole window dirty (upper bound)"
                                : "winner label dirty (as on screen); target < 10% of 30 ms");
    state.counters["window_w"] = window.width();
    state.counters["window_h"] = window.height();
    state.counters["label_h"] = label->height();
    state.counters["bg_Mpx_per_frame"] = background_pixels / 1e6 / static_cast<double>(frame_ms.size());
    state.counters["paints_per_frame"] = static_cast<double>(paints) / static_cast<double>(frame_ms.size());
    state.counters["compose_us"] = 1000 * bench::median(compose_ms);
    state.counters["set_text_us"] = 1000 * bench::median(set_text_ms);
    state.counters["events_paint_ms"] = bench::median(events_ms);
    state.counters["overhead_ms"] = overhead;
    state.counters["pct_of_30ms"] = 100.0 * overhead / kFrameDelayMs;
    state.counters["fps_at_30ms"] = 1000.0 / (kFrameDelayMs + overhead);
}
BENCHMARK(BM_RollingFrame)
    ->ArgNames({"whole_window", "entries", "fields"})
    ->Args({0, 1000, 0})
    ->Args({1, 1000, 0})
    ->Args({0, 100000, 0})
    ->Args({0, 100000, 1})
    ->Args({0, 100000, 3})
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
