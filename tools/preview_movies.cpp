// The seven celebration movies as the audience sees them: the draw screen at 1920 x 1080 with
// three winners, and each movie laid over it. For judging the movies after changing them or the
// player. It prints how much of the screen each movie covers, moment by moment, and writes a
// contact sheet: movie<N>-<ms>.png for each movie at 0.3, 1, 2 and 3 s, and all of them side by
// side in contact-sheet.png.
//
// A pixel counts as covered when one of its channels differs by more than 64 (a quarter of full
// scale) from the same screen without the fireworks: what still reads from the back of a hall.
//
// Usage: QT_QPA_PLATFORM=offscreen tirabel_preview_movies [output folder] [background.jpg] [winners]
//   winners: how many names the draw screen shows (default 3)
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/startup.h"
#include "draw/random.h"
#include "platform/fonts.h"
#include "platform/null_platform.h"
#include "platform/qt_platform.h"
#include "presentation/effects_window.h"
#include "text/codec.h"
#include "widgets/controls.h"
#include "widgets/text_access.h"
#include "widgets/transparent_label.h"

using namespace tirabel;

namespace {

constexpr QSize kScreen(1920, 1080);
constexpr int kCovered = 64;   // a channel must change by more than this
constexpr int kStepMs = 100;   // moments measured
constexpr int kLastMs = 4000;  // the celebration's length
constexpr int kEarlyMs = 500;  // the first burst must be on screen by then
constexpr int kSheetMs[] = {300, 1000, 2000, 3000};
constexpr int kTileWidth = 480;  // one picture of the contact sheet
constexpr int kLabelHeight = 22;

// Share of the pixels of `shown` (in percent) that differ from `bare` by more than kCovered in
// some channel.
double coverage(const QImage& bare, const QImage& shown) {
    long covered = 0;
    for (int y = 0; y < bare.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(bare.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        for (int x = 0; x < bare.width(); ++x) {
            if (a[x] == b[x]) continue;
            const int d = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                    std::abs(qBlue(a[x]) - qBlue(b[x]))});
            if (d > kCovered) ++covered;
        }
    }
    return 100.0 * static_cast<double>(covered) / (static_cast<double>(bare.width()) * bare.height());
}

QImage screen_of(QWidget& window) { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::register_font_substitutes();
    const std::filesystem::path out = argc > 1 ? argv[1] : ".";
    std::filesystem::create_directories(out);
    const std::filesystem::path run = std::filesystem::temp_directory_path() / "tirabel-preview";
    std::filesystem::create_directories(run);
    // The movie files go with the run folder, not into the user's own cache.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(QString::fromStdString((run / "cache").string())));
    std::ofstream(run / "抽奖号码库.txt", std::ios::binary) << text::gbk("A0001 张伟\r\n");
    std::filesystem::remove(run / "底图.jpg");
    if (argc > 2)
        std::filesystem::copy_file(argv[2], run / "底图.jpg",
                                   std::filesystem::copy_options::overwrite_existing);

    platform::NullDialogs dialogs;
    platform::NullAudio audio;
    platform::NullShell shell;
    platform::QtClock clock;
    draw::SeededRandom random(1);
    platform::Platform platform{dialogs, audio, shell, clock, random};
    draw::ParticipantPool pool;
    app::MainWindow window(run, platform, pool);
    if (!app::run_startup(window, kScreen)) return 1;
    if (argc > 2 && !window.has_background()) {
        std::fprintf(stderr, "%s: not a picture the program can show\n", argv[2]);
        return 1;
    }
    const int winners = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    const char* const kNames[] = {"王芳", "李娜", "张伟", "刘洋", "陈静",
                                  "杨军", "赵敏", "黄磊", "周杰", "吴霞"};
    std::string lines;
    for (int i = 0; i < winners; ++i)
        lines += QStringLiteral("A%1 ").arg(42 + 65 * i, 4, 10, QLatin1Char('0')).toStdString() +
                 kNames[i % std::size(kNames)] + "\r\n";
    QWidget* names = window.controls().winners;
    names->resize(names->width(), 100 * winners);
    widgets::set_text_bytes(names, text::gbk(lines));
    QWidget* congratulation = window.controls().congratulation;
    widgets::set_text_bytes(congratulation, text::gbk("恭喜：一等奖"));
    congratulation->show();
    const QImage bare = screen_of(window);

    constexpr int kMoments = kLastMs / kStepMs + 1;
    std::array<std::array<double, kMoments>, presentation::kMovieCount> cover{};
    const int tile_height = kTileWidth * kScreen.height() / kScreen.width();
    QImage sheet(kTileWidth * static_cast<int>(std::size(kSheetMs)),
                 (tile_height + kLabelHeight) * presentation::kMovieCount, QImage::Format_RGB32);
    sheet.fill(Qt::black);
    QPainter sheet_painter(&sheet);
    sheet_painter.setRenderHint(QPainter::SmoothPixmapTransform);
    sheet_painter.setPen(Qt::white);

    for (int n = 1; n <= presentation::kMovieCount; ++n) {
        // Moments are set by hand: the window's own timer never runs, as no events are handled.
        auto* effects = new presentation::EffectsWindow(window, n);
        effects->show();
        // Stacked as the main window stacks a celebration: under the winners' names and the
        // congratulation line, over everything else.
        const QObjectList& order = window.children();
        effects->stackUnder(order.indexOf(names) < order.indexOf(congratulation) ? names : congratulation);
        for (int k = 0; k < kMoments; ++k) {
            const int ms = k * kStepMs;
            effects->show_moment(ms / 1000.0);
            const QImage shown = screen_of(window);
            cover[n - 1][k] = coverage(bare, shown);
            const auto* at = std::find(std::begin(kSheetMs), std::end(kSheetMs), ms);
            if (at == std::end(kSheetMs)) continue;
            const std::filesystem::path file =
                out / ("movie" + std::to_string(n) + "-" + std::to_string(ms) + ".png");
            shown.save(QString::fromStdString(file.string()));
            const QRect tile(kTileWidth * static_cast<int>(at - std::begin(kSheetMs)),
                             (tile_height + kLabelHeight) * (n - 1), kTileWidth, tile_height + kLabelHeight);
            sheet_painter.drawText(tile.adjusted(6, 0, 0, 0).topLeft() + QPoint(0, kLabelHeight - 6),
                                   QStringLiteral("movie %1 at %2 s, %3 % covered")
                                       .arg(n)
                                       .arg(ms / 1000.0)
                                       .arg(cover[n - 1][k], 0, 'f', 1));
            sheet_painter.drawImage(QRect(tile.left(), tile.top() + kLabelHeight, kTileWidth, tile_height),
                                    shown);
        }
        effects->close();
        QCoreApplication::processEvents();
    }
    sheet_painter.end();
    const std::filesystem::path sheet_file = out / "contact-sheet.png";
    sheet.save(QString::fromStdString(sheet_file.string()));

    std::printf("Screen covered, %% of %dx%d pixels (a channel changed by more than %d)\n", kScreen.width(),
                kScreen.height(), kCovered);
    std::printf("%-6s %10s %8s %8s %8s %8s %8s %8s\n", "movie", "max<0.5s", "fullest", "at(s)", "0.3s", "1s",
                "2s", "3s");
    std::vector<double> fullest;
    for (int n = 1; n <= presentation::kMovieCount; ++n) {
        const auto& c = cover[n - 1];
        const double early = *std::max_element(c.begin(), c.begin() + kEarlyMs / kStepMs + 1);
        const auto most = std::max_element(c.begin(), c.end());
        fullest.push_back(*most);
        std::printf("%-6d %10.2f %8.2f %8.1f %8.2f %8.2f %8.2f %8.2f\n", n, early, *most,
                    static_cast<double>(most - c.begin()) * kStepMs / 1000, c[300 / kStepMs],
                    c[1000 / kStepMs], c[2000 / kStepMs], c[3000 / kStepMs]);
    }
    std::printf("median of the fullest: %.2f %%\n\n", median(fullest));

    std::printf("%-6s", "t(s)");
    for (int n = 1; n <= presentation::kMovieCount; ++n) std::printf(" %7s%d", "movie", n);
    std::printf("\n");
    for (int k = 0; k < kMoments; ++k) {
        std::printf("%-6.1f", k * kStepMs / 1000.0);
        for (int n = 1; n <= presentation::kMovieCount; ++n) std::printf(" %8.2f", cover[n - 1][k]);
        std::printf("\n");
    }
    std::printf("\ncontact sheet: %s\n", sheet_file.c_str());
    return 0;
}
