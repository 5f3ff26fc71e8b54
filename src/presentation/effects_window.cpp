#include "presentation/effects_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "movie/page.h"
#include "platform/painting.h"
#include "presentation/movie_host.h"
#include "store/file_io.h"
#include "widgets/transparent_label.h"
#include "widgets/window_parts.h"

namespace tirabel::presentation {

namespace {

// Sixty frames a second: the movie's own rate is lower, and the stars move smoothly between
// its frames because the player works them out for any moment.
constexpr int kFrameIntervalMs = 16;
// Diameters of the kinds of dot on the movie's stage, before scaling to the screen: the head of
// a star, its streak, an ember, a glint and the flash of a burst.
constexpr double kDotSize[movie::kSparkSizes] = {11.0, 8.0, 6.0, 16.0, 36.0};
// Dots fainter than this are not worth drawing.
constexpr float kFaintest = 0.02f;
// A dot whose centre lies further off the window than this could not be seen anyway.
constexpr float kFarthest = 1e6f;
// Share of the light kept right behind the winners' names, so that their letters read against
// the fireworks; it comes back over a star's diameter and a half round them.
constexpr float kQuietLight = 0.3f;
constexpr double kFeather = 1.5;

}  // namespace

QByteArray movie_bytes(int n) {
    QFile file(QStringLiteral(":/movies/movie%1.tbm").arg(n));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

EffectsWindow::EffectsWindow(const widgets::WindowParts& window)
    : EffectsWindow(window, static_cast<int>(window.platform.random.uniform(1, kMovieCount))) {}

EffectsWindow::EffectsWindow(const widgets::WindowParts& window, int movie_number)
    : QWidget(&window.widget),
      audio_(window.platform.audio),
      controls_(window.controls),
      movie_number_(movie_number) {
    setObjectName(QStringLiteral("EffectsWindow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    // The main window covers the screen; so does this, from its top-left corner.
    setGeometry(0, 0, window.widget.width(), window.widget.height());
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kFrameIntervalMs);
    connect(&timer_, &QTimer::timeout, this,
            [this] { show_moment(static_cast<double>(clock_.elapsed()) / 1000.0); });
    // The movie is named after the main window's own id: this overlay must stay a plain child
    // of it (an id of its own would make it a native window that cannot be seen through).
    MovieHost::play_movie(*this, static_cast<std::uint64_t>(window.widget.winId()), movie_bytes(movie_number),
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
    const store::FileBytes page_bytes = store::read_file_bytes(page_path, store::kSettingsLimit);
    const auto page =
        page_bytes.status == store::ReadStatus::ok ? movie::parse_movie_page(page_bytes.bytes) : std::nullopt;
    if (!page) return;
    const store::FileBytes movie_file =
        store::read_file_bytes(page_path.parent_path() / page->movie_file, store::kPictureLimit);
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
    pixel_ratio_ = devicePixelRatioF();
    int largest = 1;
    for (const movie::Rgb& c : player_->movie().palette) {
        std::array<Glow, movie::kSparkSizes> dots;
        for (int k = 0; k < movie::kSparkSizes; ++k) {
            const int diameter =
                std::max(3, static_cast<int>(std::lround(kDotSize[k] * scale_ * pixel_ratio_)));
            dots[k] = make_glow(c, static_cast<movie::Spark::Size>(k), diameter);
            largest = std::max(largest, diameter);
        }
        sprites_.push_back(std::move(dots));
    }
    light_.resize((QSizeF(size()) * pixel_ratio_).toSize(), largest);
    find_quiet_places();
}

void EffectsWindow::find_quiet_places() {
    quiet_.fill(QRectF());
    QWidget* window = parentWidget();
    if (!window || sprites_.empty()) return;
    const double star = sprites_.front()[movie::Spark::star].size;
    feather_ = static_cast<float>(kFeather * star);
    const widgets::TransparentLabel* const labels[] = {controls_.winners, controls_.congratulation};
    for (std::size_t i = 0; i < quiet_.size(); ++i) {
        const widgets::TransparentLabel* label = labels[i];
        if (!label || !label->isVisibleTo(window)) continue;
        const QRect text = label->text_bounds();
        if (text.isEmpty()) continue;
        const QRectF place(QPointF(label->mapTo(window, text.topLeft()) - pos()) * pixel_ratio_,
                           QSizeF(text.size()) * pixel_ratio_);
        quiet_[i] = place.adjusted(-star / 2, -star / 2, star / 2, star / 2);
    }
}

float EffectsWindow::light_kept_at(float x, float y) const {
    float kept = 1;
    for (const QRectF& r : quiet_) {
        if (r.isEmpty()) continue;
        const float dx =
            std::max({static_cast<float>(r.left()) - x, 0.0f, x - static_cast<float>(r.right())});
        const float dy =
            std::max({static_cast<float>(r.top()) - y, 0.0f, y - static_cast<float>(r.bottom())});
        if (dx >= feather_ || dy >= feather_) continue;
        const float d = std::sqrt(dx * dx + dy * dy) / feather_;
        if (d >= 1) continue;
        kept = std::min(kept, kQuietLight + (1 - kQuietLight) * d * d * (3 - 2 * d));
    }
    return kept;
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
    compose();
    // Only what the last frame covered and what this one covers is painted again, so the draw
    // screen beneath is redrawn no more than the fireworks need.
    const QRect now = spark_area();
    const QRect dirty = drawn_.united(now);
    drawn_ = now;
    if (!dirty.isEmpty()) update(dirty);
}

void EffectsWindow::compose() {
    light_.clear();
    for (const movie::Spark& s : sparks_) {
        if (s.brightness < kFaintest) continue;
        const float x = static_cast<float>((left_ + s.x * scale_) * pixel_ratio_);
        const float y = static_cast<float>((top_ + s.y * scale_) * pixel_ratio_);
        if (!(std::abs(x) < kFarthest && std::abs(y) < kFarthest)) continue;
        light_.add(sprites_[s.colour][s.size], static_cast<int>(std::lround(x)),
                   static_cast<int>(std::lround(y)), s.brightness * light_kept_at(x, y));
    }
}

QRect EffectsWindow::spark_area() const {
    const QRect lit = light_.lit();
    if (lit.isEmpty()) return {};
    return QRectF(lit.x() / pixel_ratio_, lit.y() / pixel_ratio_, lit.width() / pixel_ratio_,
                  lit.height() / pixel_ratio_)
        .toAlignedRect();
}

void EffectsWindow::paintEvent(QPaintEvent* event) {
    if (!player_ || drawn_.isEmpty()) return;
    // The light is added onto the draw screen beneath: it brightens what is there and never
    // darkens it, so it reads over any picture, and the movie's black adds nothing.
    QPainter p(this);
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    const double m = light_.margin();
    for (const QRect& r : event->region())
        platform::in_bands(r & drawn_, [&](const QRect& band) {
            const QRectF source(band.x() * pixel_ratio_ + m, band.y() * pixel_ratio_ + m,
                                band.width() * pixel_ratio_, band.height() * pixel_ratio_);
            p.drawImage(QRectF(band), light_.image(), source);
        });
}

}  // namespace tirabel::presentation
