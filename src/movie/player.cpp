#include "movie/player.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tirabel::movie {

namespace {

// How each kind of shell looks once it bursts.
struct Look {
    int trails;       // dots of the streak behind each star
    float trail_gap;  // seconds between them
    float gravity;    // stage pixels per second squared, on a 400-pixel stage
    float drag;       // how quickly the stars slow down (higher: sooner)
    float fade;       // how the light goes: higher keeps it bright longer, then drops
    bool rises;       // goes up from the ground first
    bool flickers;    // stars blink out and back, crackling
    bool glitters;    // stars glint white now and then as they burn out
    Spark::Size size;
};

constexpr Look kLooks[kShellKinds] = {
    {7, 0.022f, 40, 3.2f, 2.2f, false, false, true, Spark::star},   // peony
    {7, 0.022f, 40, 3.2f, 2.2f, true, false, true, Spark::star},    // rocket
    {12, 0.045f, 75, 2.2f, 0.9f, true, false, true, Spark::star},   // willow
    {4, 0.022f, 28, 3.6f, 2.2f, false, false, false, Spark::star},  // ring
    {0, 0.000f, 45, 3.0f, 1.5f, false, true, false, Spark::ember},  // crackle
    {3, 0.022f, 10, 3.8f, 2.5f, false, false, true, Spark::star},   // heart
    {3, 0.022f, 10, 3.8f, 2.5f, false, false, true, Spark::star},   // star
    {12, 0.030f, 70, 2.5f, 1.0f, true, false, false, Spark::star},  // palm
};

// Stage pixels from one dot of a streak to the next at most: they run together into a line.
constexpr float kTrailSpacing = 3.0f;
constexpr int kRiseTrail = 8;
constexpr double kRiseSeconds = 0.9;
// A burst lights the sky round it for a moment.
constexpr float kFlashSeconds = 0.3f;
// Share of its life after which a glittering star starts to glint, and how many glints a
// second it gives.
constexpr float kGlitterFrom = 0.35f;
constexpr float kGlintsPerSecond = 20;
constexpr float kPi = std::numbers::pi_v<float>;

const Look& look(ShellKind kind) { return kLooks[static_cast<int>(kind)]; }

// A small, fast, well-mixed generator: the same seed gives the same stars on every machine.
class SplitMix {
public:
    explicit SplitMix(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    float unit() { return static_cast<float>(next() >> 40) / static_cast<float>(1 << 24); }  // [0, 1)

private:
    std::uint64_t state_;
};

std::uint32_t mix(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    return v ^ (v >> 16);
}

// A point on the outline of a heart (t in [0, 1)), about one unit across, point down.
void heart_point(float t, float& x, float& y) {
    const float a = 2 * kPi * t;
    const float s = std::sin(a);
    x = 16 * s * s * s / 17;
    y = -(13 * std::cos(a) - 5 * std::cos(2 * a) - 2 * std::cos(3 * a) - std::cos(4 * a)) / 17;
}

// A point on the outline of a five-pointed star (t in [0, 1)), point up.
void star_point(float t, float& x, float& y) {
    const float pos = t * 10;  // ten edges between the five tips and the five inner corners
    const int edge = static_cast<int>(pos) % 10;
    const float f = pos - std::floor(pos);
    auto corner = [](int k, float& cx, float& cy) {
        const float r = k % 2 == 0 ? 1.0f : 0.42f;
        const float a = -kPi / 2 + static_cast<float>(k) * kPi / 5;
        cx = r * std::cos(a);
        cy = r * std::sin(a);
    };
    float x0, y0, x1, y1;
    corner(edge, x0, y0);
    corner(edge + 1, x1, y1);
    x = x0 + (x1 - x0) * f;
    y = y0 + (y1 - y0) * f;
}

}  // namespace

int rise_frames(const Movie& movie) { return static_cast<int>(std::lround(kRiseSeconds * movie.fps)); }

Player::Player(Movie movie) : movie_(std::move(movie)) {
    std::size_t total = 0;
    for (const Shell& s : movie_.shells) total += s.stars;
    stars_.reserve(total);
    first_star_.reserve(movie_.shells.size() + 1);
    for (std::size_t k = 0; k < movie_.shells.size(); ++k) {
        const Shell& shell = movie_.shells[k];
        first_star_.push_back(stars_.size());
        SplitMix random(movie_.seed ^ (0x51ED2701ULL * (k + 1)));
        const float tilt = random.unit() * kPi;
        for (int i = 0; i < shell.stars; ++i) {
            Star star;
            const float t = (static_cast<float>(i) + random.unit() * 0.3f) / std::max<int>(1, shell.stars);
            switch (shell.kind) {
                case ShellKind::ring: {
                    const float a = 2 * kPi * static_cast<float>(i) / std::max<int>(1, shell.stars);
                    const float rx = std::cos(a), ry = std::sin(a) * 0.45f;
                    star.dx = rx * std::cos(tilt) - ry * std::sin(tilt);
                    star.dy = rx * std::sin(tilt) + ry * std::cos(tilt);
                    break;
                }
                case ShellKind::crackle: {
                    const float a = 2 * kPi * random.unit();
                    const float r = std::sqrt(random.unit());
                    star.dx = r * std::cos(a);
                    star.dy = r * std::sin(a);
                    break;
                }
                case ShellKind::heart:
                    heart_point(t, star.dx, star.dy);
                    break;
                case ShellKind::star:
                    star_point(t, star.dx, star.dy);
                    break;
                default: {
                    // A sphere of stars seen from the side: denser towards the rim.
                    const float z = 2 * random.unit() - 1;
                    const float a = 2 * kPi * random.unit();
                    const float r = std::sqrt(1 - z * z) * (0.9f + 0.1f * random.unit());
                    star.dx = r * std::cos(a);
                    star.dy = r * std::sin(a);
                    break;
                }
            }
            const bool second =
                shell.kind == ShellKind::crackle ? random.unit() < 0.7f : random.unit() < 0.3f;
            star.colour = second ? shell.second : shell.colour;
            star.flicker = static_cast<std::uint32_t>(random.next());
            stars_.push_back(star);
        }
        // Two bursts of a shell can burn at once (a repeat, or the next round of the movie),
        // each with its flash.
        max_sparks_ +=
            2 * (shell.stars * (1 + static_cast<std::size_t>(look(shell.kind).trails)) + 1 + kRiseTrail + 1);
    }
    first_star_.push_back(stars_.size());
}

void Player::add_rise(const Shell& shell, double share, std::vector<Spark>& out) const {
    // Fast at first, slowing towards the top, as a shell does; a tail of embers behind it.
    for (int j = 0; j <= kRiseTrail; ++j) {
        const double s = share - 0.03 * j;
        if (s < 0) break;
        const double eased = 1 - (1 - s) * (1 - s);
        Spark spark;
        spark.x =
            static_cast<float>(shell.launch_x + (shell.x - static_cast<double>(shell.launch_x)) * eased);
        spark.y = static_cast<float>(movie_.height + (shell.y - static_cast<double>(movie_.height)) * eased);
        spark.colour = shell.second;
        spark.size = j == 0 ? Spark::star : Spark::ember;
        spark.brightness = static_cast<float>(1.0 - 0.1 * j);
        out.push_back(spark);
    }
}

void Player::add_flash(const Shell& shell, double frames_since_burst, std::vector<Spark>& out) const {
    const float t = static_cast<float>(frames_since_burst / movie_.fps);
    if (t > kFlashSeconds) return;
    const float left = 1 - t / kFlashSeconds;
    Spark spark;
    spark.x = shell.x;
    spark.y = shell.y;
    spark.colour = shell.colour;
    spark.size = Spark::flash;
    spark.brightness = left * left;
    out.push_back(spark);
}

void Player::add_burst(const Shell& shell, std::size_t first_star, double frames_since_burst,
                       std::vector<Spark>& out) const {
    const Look& l = look(shell.kind);
    const float life = static_cast<float>(shell.life) / movie_.fps;
    const float gravity = l.gravity * static_cast<float>(movie_.height) / 400.0f;
    const float norm = 1 - std::exp(-l.drag);
    const float t_now = static_cast<float>(frames_since_burst / movie_.fps);
    // Everything but the direction is the same for every star of the shell at one moment: the
    // head (j = 0) and each dot of the streak behind it, where the star was a little earlier.
    float t = t_now;
    for (int j = 0; j <= l.trails; ++j) {
        if (j > 0) {
            // A gap back in time, or less while the stars fly so fast that the dots would part:
            // the streak is shorter then, but stays one line.
            const float speed =
                shell.radius * l.drag * std::exp(-l.drag * std::min(1.0f, t / life)) / (norm * life) +
                2 * gravity * t;
            t -= speed * l.trail_gap > kTrailSpacing ? kTrailSpacing / speed : l.trail_gap;
        }
        if (t < 0) break;
        const float age = t / life;
        if (age > 1) continue;
        const float reach = shell.radius * (1 - std::exp(-l.drag * age)) / norm;
        const float drop = gravity * t * t;
        // The streak dims towards its end, so the dots run together into a tapering line.
        const float bright = (1 - std::pow(age, l.fade)) *
                             (1.0f - 0.85f * static_cast<float>(j) / static_cast<float>(l.trails + 1));
        const auto tick = static_cast<std::uint32_t>(t * kGlintsPerSecond);
        const bool glitter = j == 0 && l.glitters && age > kGlitterFrom;
        for (std::size_t i = 0; i < shell.stars; ++i) {
            const Star& star = stars_[first_star + i];
            Spark spark;
            spark.x = shell.x + star.dx * reach;
            spark.y = shell.y + star.dy * reach + drop;
            spark.colour = star.colour;
            spark.size = j == 0 ? l.size : Spark::trail;
            spark.brightness = bright;
            if (l.flickers && (mix(star.flicker + static_cast<std::uint32_t>(t * 18)) & 3) == 0)
                spark.brightness *= 0.15f;
            if (glitter && mix(star.flicker ^ tick) % 5 == 0) {
                spark.size = Spark::glint;
                spark.brightness = std::min(1.0f, 0.35f + bright);
            }
            out.push_back(spark);
        }
    }
}

void Player::sparks_at(double seconds, std::vector<Spark>& out) const {
    out.clear();
    if (seconds < 0) return;
    const double f = seconds * movie_.fps;  // movie frames since the start, with fractions
    const double frames = movie_.frames;
    const double rise = rise_frames(movie_);
    for (std::size_t k = 0; k < movie_.shells.size(); ++k) {
        const Shell& shell = movie_.shells[k];
        const bool rises = look(shell.kind).rises;
        // The bursts that may burn now, as frames since each one: this round's and the one
        // before (a repeat, or the previous round of the movie).
        double since[2];
        double next_in = -1;  // frames until the coming burst (for the rise)
        if (shell.repeats) {
            const double u = f - shell.start;
            if (u < 0) {
                since[0] = since[1] = -1;
                next_in = -u;
            } else {
                const double in_period = std::fmod(u, shell.period);
                since[0] = in_period;
                since[1] = u >= shell.period ? in_period + shell.period : -1;
                next_in = shell.period - in_period;
            }
        } else {
            const double in_round = std::fmod(f, frames);
            const double u = in_round - shell.start;
            since[0] = u;
            since[1] = f >= frames ? u + frames : -1;
            next_in = -u;
        }
        for (double s : since) {
            if (s < 0 || s > shell.life) continue;
            add_flash(shell, s, out);
            add_burst(shell, first_star_[k], s, out);
        }
        if (rises && next_in > 0 && next_in <= rise) add_rise(shell, 1 - next_in / rise, out);
    }
}

}  // namespace tirabel::movie
