#pragma once
// Works out every star of a fireworks movie at any moment. Time is continuous, so the stars
// move smoothly at any drawing rate; a movie that ends starts again, and the stars of a burst
// near its end burn on into the next round. Everything a frame needs is worked out once when
// the player is made: asking for a moment allocates nothing (given an output of max_sparks()
// capacity).
#include <cstdint>
#include <vector>

#include "movie/movie.h"

namespace tirabel::movie {

// One glowing dot at a moment: its place on the stage, its palette colour, how bright it is
// (0 to 1) and its kind of dot: the head of a star, the streak it leaves, a small ember, a glint
// of a glittering star, or the flash of a shell bursting.
struct Spark {
    enum Size : std::uint8_t { star, trail, ember, glint, flash };
    float x = 0, y = 0;
    std::uint8_t colour = 0;
    Size size = star;
    float brightness = 0;
};
inline constexpr int kSparkSizes = 5;

class Player {
public:
    explicit Player(Movie movie);

    const Movie& movie() const { return movie_; }
    // Length of one round of the movie.
    double round_seconds() const { return static_cast<double>(movie_.frames) / movie_.fps; }
    // The most sparks any moment can have.
    std::size_t max_sparks() const { return max_sparks_; }

    // Replaces `out` with the sparks `seconds` after the movie began.
    void sparks_at(double seconds, std::vector<Spark>& out) const;

private:
    // One star of a shell as it leaves the burst: its direction scaled to the share of the
    // radius it reaches, its colour, and a number for its own flicker.
    struct Star {
        float dx = 0, dy = 0;
        std::uint8_t colour = 0;
        std::uint32_t flicker = 0;
    };

    void add_burst(const Shell& shell, std::size_t first_star, double frames_since_burst,
                   std::vector<Spark>& out) const;
    void add_flash(const Shell& shell, double frames_since_burst, std::vector<Spark>& out) const;
    void add_rise(const Shell& shell, double share, std::vector<Spark>& out) const;

    Movie movie_;
    std::vector<Star> stars_;              // every shell's stars, one run per shell
    std::vector<std::size_t> first_star_;  // where each shell's run begins
    std::size_t max_sparks_ = 0;
};

// How long a rising shell takes from the ground to its burst, in movie frames.
int rise_frames(const Movie& movie);

}  // namespace tirabel::movie
