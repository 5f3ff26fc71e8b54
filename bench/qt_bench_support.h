#pragma once
// The Qt side of the benchmarks: one offscreen application set up as the program sets up its
// own, and platform services that show, play and start nothing.
#include <QApplication>
#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "bench_support.h"
#include "platform/fonts.h"
#include "platform/null_platform.h"

namespace tirabel::bench {

// Counts paint events, and the pixels they cover, of the widgets it is installed on.
class PaintCounter final : public QObject {
public:
    int paints = 0;
    double pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                pixels += double(r.width()) * r.height();
        }
        return false;
    }
};

// One QApplication for the whole benchmark run, set up as the program sets up its own.
inline void ensure_application() {
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");  // the figure must not depend on the desktop it runs on
    // Celebrations write their movie files under the cache folder: not the user's own.
    static TempDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().c_str());
    static int argc = 1;
    static char name[] = "tirabel_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the process ends
    QApplication::setApplicationName(QStringLiteral("Tirabel"));
    platform::register_font_substitutes();
    QFont base(QStringLiteral("Noto Sans CJK SC"));
    base.setPointSize(9);
    QApplication::setFont(base);
}

// A photo-like picture of the given size, so the JPEG decodes and scales like a real one. Fine
// grain over the whole picture makes the file as large as a camera's.
inline QByteArray photo_jpeg(QSize size, bool grain = false) {
    const int w = size.width(), h = size.height();
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(120, 0, 20));
    g.setColorAt(0.5, QColor(200, 40, 30));
    g.setColorAt(1, QColor(60, 0, 90));
    p.fillRect(image.rect(), g);
    for (int i = 0; i < 400; ++i)
        p.fillRect((i * 7919) % w, (i * 104729) % h, w / 48, w / 48,
                   QColor((i * 37) % 256, (i * 91) % 256, 80, 160));
    p.end();
    if (grain) {
        std::uint32_t state = 12345;
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x) {
                state = state * 1664525u + 1013904223u;
                const int d = static_cast<int>(state >> 27) - 16;
                const QRgb c = line[x];
                line[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                               std::clamp(qBlue(c) + d, 0, 255));
            }
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

}  // namespace tirabel::bench
