#pragma once
// A fireworks movie as the program keeps it: not pictures, but a short description of the
// shells that go up (where, when, what kind, what colours, how many stars) and, for some, the
// sound of their bursts. The player (player.h) works out every star from it.
//
// Bytes, all numbers little-endian:
//   "TBFW"  magic
//   u8      format version (1)
//   u16     stage width, u16 stage height (pixels), u8 frame rate, u16 frame count
//   u32     seed of the stars' scatter
//   u8      palette size, then that many colours (r, g, b)
//   u16     shell count, then that many shells (kShellBytes each, fields in Shell order)
//   u32     sound length, then that many samples (11,025 Hz, 8-bit unsigned, mono)
//   u32     FNV-1a hash of every byte before it
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirabel::movie {

inline constexpr int kSoundRate = 11025;

enum class ShellKind : std::uint8_t {
    peony,    // a sphere of stars that fade where they stop
    rocket,   // rises from the ground with a trail, then bursts as a peony
    willow,   // rises, bursts, and long golden stars droop under gravity
    ring,     // stars evenly round a tilted circle
    crackle,  // a cloud of small stars that flicker and snap
    heart,    // stars shaped into a heart
    star,     // stars shaped into a five-pointed star
    palm,     // rises, then a few heavy stars with long trails, like palm fronds
};
inline constexpr int kShellKinds = 8;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Shell {
    ShellKind kind = ShellKind::peony;
    bool repeats = false;        // a clip that keeps going on its own period, whatever the movie does
    std::uint16_t start = 0;     // movie frame of the burst (a rising shell leaves before it)
    std::uint16_t period = 0;    // frames from one burst to the next (repeating shells)
    std::uint16_t x = 0, y = 0;  // burst centre on the stage
    std::uint16_t launch_x = 0;  // where a rising shell leaves the ground
    std::uint8_t colour = 0;     // palette entries
    std::uint8_t second = 0;
    std::uint16_t radius = 0;  // stage pixels the stars fly out to
    std::uint16_t stars = 0;
    std::uint16_t life = 0;  // frames the stars burn
    bool operator==(const Shell&) const = default;
};
inline constexpr std::size_t kShellBytes = 20;

struct Movie {
    std::uint16_t width = 0, height = 0;
    std::uint8_t fps = 0;
    std::uint16_t frames = 0;
    std::uint32_t seed = 0;
    std::vector<Rgb> palette;
    std::vector<Shell> shells;
    std::vector<std::uint8_t> sound;  // empty: a silent movie

    bool operator==(const Movie&) const = default;
};

// Limits a movie must keep: a stage no screen would mind, and a bound on the work per frame.
inline constexpr int kMaxStage = 4096;
inline constexpr int kMaxStarsPerMovie = 20000;
inline constexpr std::size_t kMaxSoundSamples = kSoundRate * 30;

std::string encode(const Movie& movie);
// The movie, or nothing when the bytes are not a whole, intact movie within the limits above.
std::optional<Movie> decode(std::string_view bytes);

}  // namespace tirabel::movie
