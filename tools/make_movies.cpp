// Writes the seven fireworks movies of the celebration (movie1.tbm .. movie7.tbm): each one the
// description of its shells in the program's own movie format, three of them with the sound of
// their bursts made here. Deterministic: the same source gives byte-identical files.
//
// Usage: tirabel_make_movies [output folder]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "movie/movie.h"
#include "movie/player.h"

namespace {

using namespace tirabel::movie;

// Palette entries, the same order in every movie.
enum Colour : std::uint8_t { red, gold, green, blue, purple, white, orange, pink, cyan, silver };
const std::vector<Rgb> kPalette = {
    {255, 70, 60},   {255, 205, 90}, {90, 255, 130},  {90, 160, 255}, {205, 110, 255},
    {255, 255, 235}, {255, 145, 45}, {255, 120, 200}, {90, 240, 255}, {215, 220, 255},
};

Shell shell(ShellKind kind, int start, int x, int y, Colour colour, Colour second, int radius, int stars,
            int life, int launch_x = -1) {
    Shell s;
    s.kind = kind;
    s.start = static_cast<std::uint16_t>(start);
    s.x = static_cast<std::uint16_t>(x);
    s.y = static_cast<std::uint16_t>(y);
    s.launch_x = static_cast<std::uint16_t>(launch_x < 0 ? x : launch_x);
    s.colour = colour;
    s.second = second;
    s.radius = static_cast<std::uint16_t>(radius);
    s.stars = static_cast<std::uint16_t>(stars);
    s.life = static_cast<std::uint16_t>(life);
    return s;
}

Shell clip(Shell s, int period) {
    s.repeats = true;
    s.period = static_cast<std::uint16_t>(period);
    return s;
}

Movie stage(int width, int height, int fps, int frames, std::uint32_t seed) {
    Movie m;
    m.width = static_cast<std::uint16_t>(width);
    m.height = static_cast<std::uint16_t>(height);
    m.fps = static_cast<std::uint8_t>(fps);
    m.frames = static_cast<std::uint16_t>(frames);
    m.seed = seed;
    m.palette = kPalette;
    return m;
}

// --- sound -----------------------------------------------------------------------------------

class Noise {
public:
    double next() {  // -1 .. 1
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / static_cast<double>(1ULL << 52) - 1.0;
    }

private:
    std::uint64_t state_ = 0x7E57AB1EULL;
};

// A shell bursting: a low thump and a hiss that dies away.
void add_boom(std::vector<double>& mix, double at, double loudness, Noise& noise) {
    const auto first = static_cast<std::size_t>(at * kSoundRate);
    double low = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(0.9 * kSoundRate) && first + i < mix.size(); ++i) {
        const double t = static_cast<double>(i) / kSoundRate;
        low += 0.08 * (noise.next() - low);  // a rumble: noise with the highs taken out
        const double thump = std::sin(2 * std::numbers::pi * 55 * t) * std::exp(-t / 0.11);
        const double hiss = noise.next() * std::exp(-t / 0.3) * 0.35;
        mix[first + i] += loudness * (0.7 * thump + 1.6 * low * std::exp(-t / 0.4) + hiss);
    }
}

// Stars snapping: short clicks scattered over the time they burn.
void add_crackle(std::vector<double>& mix, double from, double seconds, int clicks, Noise& noise) {
    for (int c = 0; c < clicks; ++c) {
        const double at = from + seconds * (0.5 + 0.5 * noise.next()) * (0.3 + 0.7 * c / clicks);
        const auto first = static_cast<std::size_t>(at * kSoundRate);
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.004 * kSoundRate) && first + i < mix.size();
             ++i)
            mix[first + i] += 0.45 * noise.next() * (1.0 - static_cast<double>(i) / (0.004 * kSoundRate));
    }
}

// The sound of one round of the movie: a boom at every burst, crackle for crackling shells.
void add_sound(Movie& m) {
    const double round = static_cast<double>(m.frames) / m.fps;
    std::vector<double> mix(static_cast<std::size_t>(round * kSoundRate), 0.0);
    Noise noise;
    for (const Shell& s : m.shells) {
        const double at = static_cast<double>(s.start) / m.fps;
        add_boom(mix, at, s.kind == ShellKind::crackle ? 0.5 : 0.8, noise);
        if (s.kind == ShellKind::crackle)
            add_crackle(mix, at + 0.1, static_cast<double>(s.life) / m.fps, 90, noise);
    }
    m.sound.resize(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        m.sound[i] = static_cast<std::uint8_t>(std::clamp(128.0 + 100.0 * std::tanh(mix[i]), 0.0, 255.0));
}

// --- the seven shows -------------------------------------------------------------------------

// 1: a garden of peonies that keeps blooming on its own (the movie itself is one frame long).
Movie peony_garden() {
    Movie m = stage(725, 430, 25, 1, 1001);
    const struct {
        int x, y, period, start;
        Colour a, b;
    } blooms[] = {
        {150, 130, 55, 0, red, gold},     {360, 100, 62, 12, green, white}, {575, 140, 58, 25, blue, silver},
        {250, 230, 66, 35, purple, pink}, {480, 250, 60, 47, orange, gold}, {640, 300, 70, 5, cyan, white},
    };
    for (const auto& b : blooms)
        m.shells.push_back(clip(shell(ShellKind::peony, b.start, b.x, b.y, b.a, b.b, 120, 90, 42), b.period));
    return m;
}

// 2: rockets going up one after another across the sky, each bursting high.
Movie rising_rockets() {
    Movie m = stage(550, 400, 12, 50, 2002);
    const int rise = rise_frames(m);
    const Colour colours[] = {red, green, blue, gold, purple, cyan};
    for (int i = 0; i < 6; ++i)
        m.shells.push_back(shell(ShellKind::rocket, rise + 6 * i, 80 + 78 * i, 90 + (i % 2) * 50, colours[i],
                                 white, 100, 80, 18, 275 + (i - 3) * 30));
    return m;
}

// 3: golden and silver willows drooping slowly.
Movie willows() {
    Movie m = stage(550, 400, 12, 45, 3003);
    const int rise = rise_frames(m);
    const int starts[] = {rise, rise + 6, rise + 14, rise + 22};
    const int xs[] = {170, 380, 275, 120};
    for (int i = 0; i < 4; ++i)
        m.shells.push_back(shell(ShellKind::willow, starts[i], xs[i], 100 + 25 * (i % 2),
                                 i % 2 ? silver : gold, gold, 130, 90, 30));
    return m;
}

// 4: rings around bright centres, with their booms.
Movie rings() {
    Movie m = stage(550, 400, 12, 91, 4004);
    const Colour colours[] = {cyan, pink, green, gold, blue, red, purple, white};
    for (int i = 0; i < 8; ++i) {
        const int x = 110 + (i * 97) % 330, y = 90 + (i * 53) % 140, start = 4 + 10 * i;
        m.shells.push_back(shell(ShellKind::ring, start, x, y, colours[i], white, 110, 60, 20));
        m.shells.push_back(shell(ShellKind::peony, start, x, y, white, colours[i], 35, 24, 14));
    }
    add_sound(m);
    return m;
}

// 5: crackling clouds of sparkles, snapping and flickering.
Movie crackling() {
    Movie m = stage(550, 400, 36, 60, 5005);
    const int starts[] = {0, 10, 22, 34, 46};
    const int xs[] = {150, 400, 275, 180, 380};
    for (int i = 0; i < 5; ++i)
        m.shells.push_back(shell(ShellKind::crackle, starts[i], xs[i], 120 + 40 * (i % 3),
                                 i % 2 ? gold : silver, white, 120, 220, 45));
    add_sound(m);
    return m;
}

// 6: a heart, then two stars.
Movie heart_and_stars() {
    Movie m = stage(400, 400, 20, 35, 6006);
    m.shells.push_back(shell(ShellKind::heart, 2, 200, 170, pink, red, 130, 120, 30));
    m.shells.push_back(shell(ShellKind::star, 10, 110, 120, gold, white, 80, 90, 24));
    m.shells.push_back(shell(ShellKind::star, 17, 290, 130, cyan, white, 80, 90, 24));
    add_sound(m);
    return m;
}

// 7: the finale: bursts all over the sky, palms rising among them.
Movie finale() {
    Movie m = stage(550, 400, 25, 60, 7007);
    const int rise = rise_frames(m);
    const Colour colours[] = {red, gold, green, blue, purple, orange, pink, cyan, white, silver};
    for (int i = 0; i < 10; ++i)
        m.shells.push_back(shell(ShellKind::peony, 2 * i + (i % 3), 60 + (i * 173) % 430, 70 + (i * 89) % 170,
                                 colours[i], colours[(i + 3) % 10], 90 + (i % 3) * 15, 75, 28));
    for (int i = 0; i < 4; ++i)
        m.shells.push_back(shell(ShellKind::palm, rise + 3 * i, 120 + 100 * i, 110 + (i % 2) * 30, gold,
                                 orange, 140, 12, 32, 275));
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : ".";
    const Movie movies[] = {peony_garden(), rising_rockets(),  willows(), rings(),
                            crackling(),    heart_and_stars(), finale()};
    int n = 0;
    for (const Movie& m : movies) {
        const std::string bytes = encode(m);
        if (!decode(bytes)) {
            std::fprintf(stderr, "movie %d does not read back\n", n + 1);
            return 1;
        }
        const std::filesystem::path file = out / ("movie" + std::to_string(++n) + ".tbm");
        std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::printf("%s: %zu bytes, %zu shells, %d frames at %d fps, %zu sound samples\n", file.c_str(),
                    bytes.size(), m.shells.size(), m.frames, m.fps, m.sound.size());
    }
    return 0;
}
