#include "presentation/effects_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "app/main_window.h"
#include "movie/page.h"
#include "presentation/movie_host.h"
#include "store/file_io.h"

namespace tirabel::presentation {

namespace {

// Sixty frames a second: the movie's own rate is lower, and the stars move smoothly between
// its frames because the player works them out for any moment.
constexpr int kFrameIntervalMs = 16;
// Diameters of the three kinds of dot on the movie's stage, before scaling to the screen.
constexpr double kDotSize[3] = {7.0, 4.5, 4.0};
// Dots fainter than this are not worth drawing.
constexpr float kFaintest = 0.02f;

QImage glow(const movie::Rgb& c, int diameter) {
    QImage image(diameter, diameter, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour(c.r, c.g, c.b);
    const QColor core(std::min(255, c.r / 2 + 128), std::min(255, c.g / 2 + 128),
                      std::min(255, c.b / 2 + 128));
    QRadialGradient g(QPointF(diameter / 2.0, diameter / 2.0), diameter / 2.0);
    g.setColorAt(0.0, core);
    g.setColorAt(0.35, colour);
    QColor edge = colour;
    edge.setAlpha(0);
    g.setColorAt(1.0, edge);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(0, 0, diameter, diameter));
    return image;
}

}  // namespace

QByteArray movie_bytes(int n) {
    QFile file(QStringLiteral(":/movies/movie%1.tbm").arg(n));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

EffectsWindow::EffectsWindow(app::MainWindow& window)
    : EffectsWindow(window, static_cast<int>(window.platform().random.uniform(1, kMovieCount))) {}

EffectsWindow::EffectsWindow(app::MainWindow& window, int movie_number)
    : QWidget(&window), audio_(window.platform().audio), movie_number_(movie_number) {
    setObjectName(QStringLiteral("EffectsWindow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    // The main window covers the screen; so does this, from its top-left corner.
    setGeometry(0, 0, window.width(), window.height());
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kFrameIntervalMs);
    connect(&timer_, &QTimer::timeout, this,
            [this] { show_moment(static_cast<double>(clock_.elapsed()) / 1000.0); });
    // The movie is named after the main window's own id: this overlay must stay a plain child
    // of it (an id of its own would make it a native window that cannot be seen through).
    MovieHost::play_movie(*this, static_cast<std::uint64_t>(window.winId()), movie_bytes(movie_number),
                          size());
}

EffectsWindow::~EffectsWindow() { stop(); }

void EffectsWindow::stop() {
    timer_.stop();
    if (!sound_.isEmpty()) audio_.stop_clip();  // the sound ends with the fireworks
    sound_.clear();
    player_.reset();
}

void EffectsWindow::closeEvent(QCloseEvent* event) {
    // Closed is over, even while the window waits for its deletion.
    stop();
    QWidget::closeEvent(event);
}

void EffectsWindow::play_page(const std::filesystem::path& page_path) {
    stop();
    sparks_.clear();
    update(drawn_);
    drawn_ = QRect();
    const store::FileBytes page_bytes = store::read_file_bytes(page_path);
    const auto page =
        page_bytes.status == store::ReadStatus::ok ? movie::parse_movie_page(page_bytes.bytes) : std::nullopt;
    if (!page) return;
    const store::FileBytes movie_file = store::read_file_bytes(page_path.parent_path() / page->movie_file);
    auto movie = movie_file.status == store::ReadStatus::ok ? movie::decode(movie_file.bytes) : std::nullopt;
    if (!movie) return;

    // The stage fills the size the page gives, keeping its proportions, centred.
    scale_ = std::min(static_cast<double>(page->width) / movie->width,
                      static_cast<double>(page->height) / movie->height);
    left_ = (page->width - movie->width * scale_) / 2;
    top_ = (page->height - movie->height * scale_) / 2;
    sound_ = QByteArray(reinterpret_cast<const char*>(movie->sound.data()),
                        static_cast<qsizetype>(movie->sound.size()));
    player_.emplace(std::move(*movie));
    sparks_.reserve(player_->max_sparks());
    make_sprites();
    round_ = -1;
    clock_.start();
    timer_.start();
    show_moment(0);
}

void EffectsWindow::make_sprites() {
    sprites_.clear();
    for (const movie::Rgb& c : player_->movie().palette) {
        std::array<QImage, 3> dots;
        for (int k = 0; k < 3; ++k)
            dots[k] = glow(c, std::max(3, static_cast<int>(std::lround(kDotSize[k] * scale_))));
        sprites_.push_back(std::move(dots));
    }
}

void EffectsWindow::show_moment(double seconds) {
    if (!player_) return;
    if (!sound_.isEmpty()) {
        // The sound belongs to one round of the movie: it starts again with every round.
        const auto round = static_cast<long long>(std::floor(seconds / player_->round_seconds()));
        if (round != round_) audio_.play_clip(sound_);
        round_ = round;
    }
    player_->sparks_at(seconds, sparks_);
    // Only what the last frame covered and what this one covers is painted again, so the draw
    // screen beneath is redrawn no more than the fireworks need.
    const QRect now = spark_area();
    const QRect dirty = drawn_.united(now);
    drawn_ = now;
    if (!dirty.isEmpty()) update(dirty);
}

QRect EffectsWindow::spark_area() const {
    if (sparks_.empty()) return {};
    float x0 = sparks_.front().x, x1 = x0, y0 = sparks_.front().y, y1 = y0;
    for (const movie::Spark& s : sparks_) {
        x0 = std::min(x0, s.x);
        x1 = std::max(x1, s.x);
        y0 = std::min(y0, s.y);
        y1 = std::max(y1, s.y);
    }
    const int margin = sprites_.empty() ? 0 : sprites_.front()[0].width();
    return QRect(
        QPoint(static_cast<int>(left_ + x0 * scale_) - margin, static_cast<int>(top_ + y0 * scale_) - margin),
        QPoint(static_cast<int>(left_ + x1 * scale_) + margin,
               static_cast<int>(top_ + y1 * scale_) + margin));
}

void EffectsWindow::paintEvent(QPaintEvent* event) {
    if (!player_ || sparks_.empty()) return;
    QPainter p(this);
    const QRect area = event->rect();
    for (const movie::Spark& s : sparks_) {
        if (s.brightness < kFaintest) continue;
        const QImage& dot = sprites_[s.colour][s.size];
        const int x = static_cast<int>(std::lround(left_ + s.x * scale_)) - dot.width() / 2;
        const int y = static_cast<int>(std::lround(top_ + s.y * scale_)) - dot.height() / 2;
        if (!area.intersects(QRect(x, y, dot.width(), dot.height()))) continue;
        p.setOpacity(std::min(1.0f, s.brightness));
        p.drawImage(x, y, dot);
    }
}

}  // namespace tirabel::presentation
