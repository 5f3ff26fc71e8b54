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
// Shells that burst together (a ring round its centre) give one boom.
void add_sound(Movie& m) {
    const double round = static_cast<double>(m.frames) / m.fps;
    std::vector<double> mix(static_cast<std::size_t>(round * kSoundRate), 0.0);
    Noise noise;
    std::vector<int> boomed;
    for (const Shell& s : m.shells) {
        const double at = static_cast<double>(s.start) / m.fps;
        if (std::find(boomed.begin(), boomed.end(), s.start) == boomed.end())
            add_boom(mix, at, s.kind == ShellKind::crackle ? 0.5 : 0.8, noise);
        boomed.push_back(s.start);
        if (s.kind == ShellKind::crackle)
            add_crackle(mix, at + 0.1, static_cast<double>(s.life) / m.fps, 90, noise);
    }
    m.sound.resize(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        m.sound[i] = static_cast<std::uint8_t>(std::clamp(128.0 + 100.0 * std::tanh(mix[i]), 0.0, 255.0));
}

// --- the seven shows -------------------------------------------------------------------------
// Each opens with a burst within its first half second and keeps the sky full to its end: the
// celebration lasts four seconds, and a movie shorter than that starts again, its last bursts
// burning on into the next round.

// 1: a garden of peonies that keeps blooming on its own (the movie itself is one frame long):
// four clips open within the first half second, three more follow, each on its own period.
Movie peony_garden() {
    Movie m = stage(725, 430, 25, 1, 1001);
    const struct {
        int x, y, start, period, radius;
        Colour a, b;
    } blooms[] = {
        {200, 150, 0, 50, 165, red, gold},     {520, 130, 3, 56, 160, cyan, white},
        {360, 230, 6, 62, 150, gold, orange},  {110, 290, 10, 47, 140, green, white},
        {620, 290, 16, 66, 150, purple, pink}, {300, 90, 24, 53, 145, blue, silver},
        {470, 330, 32, 59, 145, pink, gold},
    };
    for (const auto& b : blooms)
        m.shells.push_back(
            clip(shell(ShellKind::peony, b.start, b.x, b.y, b.a, b.b, b.radius, 110, 44), b.period));
    return m;
}

// 2: rockets going up one after another across the sky, each bursting high: two are already
// climbing when the movie begins.
Movie rising_rockets() {
    Movie m = stage(550, 400, 12, 50, 2002);
    const Colour colours[] = {red, green, blue, gold, purple, cyan, orange, pink};
    const int starts[] = {3, 5, 9, 12, 15, 18, 21, 24, 27, 31, 35, 39, 43, 47};
    for (int i = 0; i < static_cast<int>(std::size(starts)); ++i) {
        const int x = 80 + (i * 151) % 390, y = 80 + (i * 47) % 110;
        m.shells.push_back(shell(ShellKind::rocket, starts[i], x, y, colours[i % 8], white,
                                 125 + (i % 3) * 12, 100, 20, 275 + ((i * 97) % 300 - 150)));
    }
    return m;
}

// 3: golden and silver willows drooping slowly, with a few coloured peonies among them.
Movie willows() {
    Movie m = stage(550, 400, 12, 45, 3003);
    const struct {
        int start, x, y;
        Colour a;
    } trees[] = {
        {2, 180, 110, gold},  {5, 390, 95, silver}, {9, 280, 130, gold},    {14, 110, 90, silver},
        {19, 450, 120, gold}, {24, 230, 85, gold},  {30, 360, 115, silver}, {36, 150, 125, gold},
    };
    for (const auto& t : trees)
        m.shells.push_back(shell(ShellKind::willow, t.start, t.x, t.y, t.a, gold, 150, 85, 32, 275));
    m.shells.push_back(shell(ShellKind::peony, 4, 300, 170, red, gold, 95, 70, 18));
    m.shells.push_back(shell(ShellKind::peony, 17, 200, 180, green, white, 95, 70, 18));
    m.shells.push_back(shell(ShellKind::peony, 28, 420, 175, purple, pink, 95, 70, 18));
    return m;
}

// 4: rings around bright centres, one after another, with their booms.
Movie rings() {
    Movie m = stage(550, 400, 12, 91, 4004);
    const Colour colours[] = {cyan, pink, green, gold, blue, red, purple, orange};
    const int starts[] = {1, 4, 8, 12, 17, 22, 27, 32, 37, 43, 49, 55, 61, 67, 73, 79};
    for (int i = 0; i < static_cast<int>(std::size(starts)); ++i) {
        const int x = 110 + (i * 97) % 330, y = 100 + (i * 53) % 130, start = starts[i];
        const Colour c = colours[i % 8];
        m.shells.push_back(shell(ShellKind::ring, start, x, y, c, c, 145, 90, 22));
        m.shells.push_back(shell(ShellKind::peony, start, x, y, white, c, 70, 45, 16));
        if (i % 3 == 1) {
            const Colour inner = colours[(i + 3) % 8];
            m.shells.push_back(shell(ShellKind::ring, start, x, y, inner, inner, 100, 70, 20));
        }
    }
    add_sound(m);
    return m;
}

// 5: crackling clouds of sparkles, snapping and flickering, round golden bursts.
Movie crackling() {
    Movie m = stage(550, 400, 36, 60, 5005);
    const int starts[] = {0, 8, 18, 28, 38, 48};
    const int xs[] = {160, 390, 270, 130, 420, 260};
    for (int i = 0; i < 6; ++i)
        m.shells.push_back(shell(ShellKind::crackle, starts[i], xs[i], 120 + 45 * (i % 3),
                                 i % 2 ? gold : silver, white, 150, 420, 50));
    m.shells.push_back(shell(ShellKind::peony, 2, 300, 150, gold, orange, 160, 100, 54));
    m.shells.push_back(shell(ShellKind::peony, 32, 220, 190, orange, gold, 150, 90, 54));
    add_sound(m);
    return m;
}

// 6: a heart full of pink, then two stars, then golden bursts in the corners.
Movie heart_and_stars() {
    Movie m = stage(400, 400, 20, 35, 6006);
    m.shells.push_back(shell(ShellKind::heart, 1, 200, 190, pink, red, 170, 220, 30));
    m.shells.push_back(shell(ShellKind::peony, 1, 200, 200, red, pink, 100, 80, 24));
    m.shells.push_back(shell(ShellKind::star, 8, 105, 120, gold, white, 95, 120, 24));
    m.shells.push_back(shell(ShellKind::star, 13, 295, 125, cyan, white, 95, 120, 24));
    m.shells.push_back(shell(ShellKind::peony, 18, 90, 290, gold, orange, 110, 90, 22));
    m.shells.push_back(shell(ShellKind::peony, 23, 310, 280, green, gold, 110, 90, 22));
    add_sound(m);
    return m;
}

// 7: the finale: bursts all over the sky from first to last, palms rising among them.
Movie finale() {
    Movie m = stage(550, 400, 25, 60, 7007);
    const Colour colours[] = {red, gold, green, blue, purple, orange, pink, cyan, white, silver};
    for (int i = 0; i < 16; ++i)
        m.shells.push_back(shell(ShellKind::peony, (i * 7) / 2 + (i % 3), 60 + (i * 173) % 430,
                                 70 + (i * 89) % 180, colours[i % 10], colours[(i + 3) % 10],
                                 105 + (i % 3) * 20, 90, 30));
    for (int i = 0; i < 4; ++i)
        m.shells.push_back(shell(ShellKind::palm, 8 + 12 * i, 120 + 100 * i, 110 + (i % 2) * 30, gold, orange,
                                 160, 14, 34, 275));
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
        std::ofstream stream(file, std::ios::binary);
        if (!stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush()) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return 1;
        }
        std::printf("%s: %zu bytes, %zu shells, %d frames at %d fps, %zu sound samples\n", file.c_str(),
                    bytes.size(), m.shells.size(), m.frames, m.fps, m.sound.size());
    }
    return 0;
}
