#pragma once
// The celebration laid over the main window after a draw: one of seven fireworks movies, drawn
// with the painter over the draw screen. The movie's black is never painted, so the names,
// titles and background show through wherever the fireworks are not; the window is transparent
// for the mouse, so Start stays clickable through it.
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <array>
#include <filesystem>
#include <optional>
#include <vector>

#include "movie/player.h"
#include "presentation/light_layer.h"

namespace tirabel::widgets {
struct Controls;
struct WindowParts;
}  // namespace tirabel::widgets
namespace tirabel::platform {
class Audio;
}

namespace tirabel::presentation {

inline constexpr int kMovieCount = 7;

class EffectsWindow : public QWidget {
    Q_OBJECT
public:
    // Covers the main window and plays a movie drawn at random from the program's random source
    // (show_celebration).
    explicit EffectsWindow(const widgets::WindowParts& window);
    // Covers the main window and plays the given movie (1 to 7).
    EffectsWindow(const widgets::WindowParts& window, int movie_number);
    ~EffectsWindow() override;

    int movie_number() const { return movie_number_; }
    // Plays the page in the movie folder and the movie it names; shows nothing when either is
    // missing or broken.
    void play_page(const std::filesystem::path& page);
    bool playing() const { return player_.has_value(); }
    // Ends the movie: its timer and its sound stop, and nothing more is drawn.
    void stop();

    // Draws the movie as it is `seconds` after it began (the window's timer calls this with
    // the time that has passed; tests and benchmarks call it with times of their own).
    void show_moment(double seconds);
    const std::vector<movie::Spark>& sparks() const { return sparks_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void make_sprites();
    // Lays the light of the sparks of this moment onto the layer.
    void compose();
    // What the light of this moment covers, in the window's own coordinates.
    QRect spark_area() const;
    // Where the winners' names and the congratulation line stand, and how much of the light
    // behind a point of the screen is kept there.
    void find_quiet_places();
    float light_kept_at(float x, float y) const;

    platform::Audio& audio_;  // outlives the window (the main window's own outlives it)
    // The main window's controls: the names and the congratulation are kept clear of light.
    const widgets::Controls& controls_;
    int movie_number_ = 0;
    QByteArray sound_;
    std::optional<movie::Player> player_;
    std::vector<movie::Spark> sparks_;
    // One glowing dot per palette colour and kind of spark, made once per movie at the
    // screen's own pixels, and the layer their light is added up on.
    std::vector<std::array<Glow, movie::kSparkSizes>> sprites_;
    LightLayer light_;
    double scale_ = 1, left_ = 0, top_ = 0;
    double pixel_ratio_ = 1;  // screen pixels per unit of the window's coordinates
    // The text of the names and of the congratulation line, in screen pixels, widened by the
    // reach of a star's glow; empty where there is none.
    std::array<QRectF, 2> quiet_;
    float feather_ = 1;  // screen pixels over which the light comes back round them
    QRect drawn_;        // what the last frame covered: repainted with the next one
    long long round_ = -1;
    QTimer timer_;
    QElapsedTimer clock_;
};

// The bytes of built-in movie n (1 to 7).
QByteArray movie_bytes(int n);

}  // namespace tirabel::presentation
