#include "movie/movie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "movie/page.h"
#include "movie/player.h"
#include "support/temp_dir.h"

namespace tirabel::movie {
namespace {

using testing::read_bytes;

// ---------------------------------------------------------------------------------------------
// The page

TEST(MoviePage, BuiltFromTheTemplateAndReadBack) {
    const struct {
        std::uint64_t n;
        int width, height;
        std::uint32_t colour;
        const char* background;
    } cases[] = {
        {0, 1, 1, 0x000000, "#000000"},
        {12345678, 1920, 1080, 0x0000FF, "#FF0000"},  // red in the lowest byte
        {18446744073709551615ULL, 800, 600, 0x123456, "#563412"},
        {94371854, 3840, 2160, 0xFFFFFF, "#FFFFFF"},
    };
    for (const auto& c : cases) {
        const std::string name = "qavn-" + std::to_string(c.n);
        const std::string page = build_movie_page(c.n, c.width, c.height, c.colour);
        EXPECT_EQ(page, "TIRABEL MOVIE PAGE\r\nmovie=" + name + ".swf\r\nwidth=" + std::to_string(c.width) +
                            "\r\nheight=" + std::to_string(c.height) + "\r\nbackground=" + c.background +
                            "\r\n");
        const auto parsed = parse_movie_page(page);
        ASSERT_TRUE(parsed.has_value()) << page;
        EXPECT_EQ(parsed->movie_file, movie_file_name(c.n));
        EXPECT_EQ(parsed->width, c.width);
        EXPECT_EQ(parsed->height, c.height);
        EXPECT_EQ(parsed->background, c.background);
        EXPECT_EQ(page_file_name(c.n), name + ".qv");
    }
}

TEST(MoviePage, AnythingButAWholePageNamingAFileBesideItIsRefused) {
    const std::string good = build_movie_page(7, 550, 400, 0);
    const std::string bad[] = {
        "",
        good.substr(0, good.size() - 2),  // no line end at the end
        good.substr(0, good.size() / 2),
        "X" + good,
        good + "extra=1\r\n",
        "TIRABEL MOVIE PAGE\r\nmovie=../secret.swf\r\nwidth=1\r\nheight=1\r\nbackground=#000000\r\n",
        "TIRABEL MOVIE PAGE\r\nmovie=/etc/passwd\r\nwidth=1\r\nheight=1\r\nbackground=#000000\r\n",
        "TIRABEL MOVIE PAGE\r\nmovie=a/b.swf\r\nwidth=1\r\nheight=1\r\nbackground=#000000\r\n",
        "TIRABEL MOVIE PAGE\r\nmovie=a.swf\r\nwidth=0\r\nheight=1\r\nbackground=#000000\r\n",
        "TIRABEL MOVIE PAGE\r\nmovie=a.swf\r\nwidth=12x\r\nheight=1\r\nbackground=#000000\r\n",
        "TIRABEL MOVIE PAGE\r\nmovie=a.swf\r\nwidth=1\r\nheight=99999999999\r\nbackground=#000000\r\n",
        "TIRABEL MOVIE PAGE\r\nmovie=a.swf\r\nheight=1\r\nwidth=1\r\nbackground=#000000\r\n",
    };
    for (const std::string& page : bad) EXPECT_FALSE(parse_movie_page(page).has_value()) << page;
}

// ---------------------------------------------------------------------------------------------
// The movie bytes

Movie sample() {
    Movie m;
    m.width = 550;
    m.height = 400;
    m.fps = 12;
    m.frames = 50;
    m.seed = 99;
    m.palette = {{255, 0, 0}, {255, 200, 80}};
    Shell rocket;
    rocket.kind = ShellKind::rocket;
    rocket.start = 20;
    rocket.x = 200;
    rocket.y = 100;
    rocket.launch_x = 275;
    rocket.colour = 0;
    rocket.second = 1;
    rocket.radius = 100;
    rocket.stars = 40;
    rocket.life = 18;
    Shell clip = rocket;
    clip.kind = ShellKind::peony;
    clip.repeats = true;
    clip.period = 30;
    clip.start = 5;
    m.shells = {rocket, clip};
    m.sound = {128, 200, 56, 128};
    return m;
}

TEST(MovieBytes, ReadBackAsWritten) {
    const Movie m = sample();
    const auto back = decode(encode(m));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, m);
}

TEST(MovieBytes, BrokenMoviesAreRefused) {
    const std::string good = encode(sample());
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(decode(good.substr(0, n)).has_value()) << "cut to " << n << " bytes";
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::string flipped = good;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
        EXPECT_FALSE(decode(flipped).has_value()) << "byte " << i << " changed";
    }
    // Well-formed but out of bounds: an unknown kind, a colour not in the palette, too many stars.
    Movie odd = sample();
    odd.shells[0].kind = static_cast<ShellKind>(kShellKinds);
    EXPECT_FALSE(decode(encode(odd)).has_value());
    odd = sample();
    odd.shells[0].colour = 7;
    EXPECT_FALSE(decode(encode(odd)).has_value());
    odd = sample();
    odd.shells[0].stars = kMaxStarsPerMovie;
    EXPECT_FALSE(decode(encode(odd)).has_value());
    EXPECT_FALSE(decode("garbage that is no movie at all").has_value());
}

// The seven movies built into the program: their stages, frame rates, lengths and which of them
// have sound are fixed. How much of the stage their light covers is checked below: some within
// the first half second, so that a burst is on the screen right after Stop, and much at their
// fullest (the celebration lasts four seconds).
struct BuiltIn {
    int width, height, fps, frames;
    bool sound;
};
constexpr BuiltIn kBuiltIn[] = {
    {725, 430, 25, 1, false}, {550, 400, 12, 50, false}, {550, 400, 12, 45, false}, {550, 400, 12, 91, true},
    {550, 400, 36, 60, true}, {400, 400, 20, 35, true},  {550, 400, 25, 60, false},
};

Movie built_in(int n) {
    const auto m =
        decode(read_bytes(std::string(TIRABEL_ASSET_DIR) + "/movies/movie" + std::to_string(n) + ".tbm"));
    return m.value_or(Movie{});
}

TEST(MovieBytes, TheSevenBuiltInMovies) {
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE("movie " + std::to_string(n));
        const Movie m = built_in(n);
        ASSERT_GT(m.width, 0) << "does not read";
        const BuiltIn& row = kBuiltIn[n - 1];
        EXPECT_EQ(m.width, row.width);
        EXPECT_EQ(m.height, row.height);
        EXPECT_EQ(m.fps, row.fps);
        EXPECT_EQ(m.frames, row.frames);
        EXPECT_EQ(!m.sound.empty(), row.sound);
        // A round of sound as long as a round of the movie.
        if (row.sound) {
            EXPECT_EQ(m.sound.size(), static_cast<std::size_t>(kSoundRate * row.frames / row.fps));
        }
        EXPECT_FALSE(m.shells.empty());
    }
}

// Share of the stage (0 to 1) lit at a moment: the stage cut into cells of 4 x 4 pixels, about
// the bright middle of one dot, and a cell lit when a spark of at least a quarter of full
// brightness is in it. Drawn at 1920 x 1080, a movie lights about half to two thirds of this
// share of the screen brightly enough to read over a photo (tools/preview_movies measures that).
double lit_share(const Player& player, double seconds, std::vector<Spark>& sparks) {
    constexpr int kCell = 4;
    const int columns = player.movie().width / kCell, rows = player.movie().height / kCell;
    std::vector<bool> lit(static_cast<std::size_t>(columns * rows));
    player.sparks_at(seconds, sparks);
    for (const Spark& s : sparks) {
        const int c = static_cast<int>(std::floor(s.x / kCell)),
                  r = static_cast<int>(std::floor(s.y / kCell));
        if (s.brightness >= 0.25f && c >= 0 && c < columns && r >= 0 && r < rows)
            lit[static_cast<std::size_t>(r * columns + c)] = true;
    }
    return static_cast<double>(std::count(lit.begin(), lit.end(), true)) / static_cast<double>(lit.size());
}

TEST(MovieBytes, EveryBuiltInMovieBurstsWithinHalfASecondAndFillsTheSky) {
    std::vector<double> fullest;
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE("movie " + std::to_string(n));
        const Movie m = built_in(n);
        ASSERT_GT(m.width, 0) << "does not read";
        const Player player(m);
        std::vector<Spark> sparks;
        double early = 0, most = 0;
        for (int k = 0; k <= 40; ++k) {  // every 0.1 s of the four seconds
            const double share = lit_share(player, k / 10.0, sparks);
            if (k <= 5) early = std::max(early, share);
            most = std::max(most, share);
        }
        // A burst on the screen right after Stop: 1 % of the screen within half a second.
        EXPECT_GT(early, 0.02);
        // No movie stays a few specks at its fullest.
        EXPECT_GT(most, 0.06);
        fullest.push_back(most);
    }
    // At their fullest, half of the movies light 5 % of the screen or more.
    std::sort(fullest.begin(), fullest.end());
    EXPECT_GT(fullest[fullest.size() / 2], 0.09) << "the movies fill the sky at their fullest";
}

// ---------------------------------------------------------------------------------------------
// The player

TEST(MoviePlayer, TheSameMomentAlwaysGivesTheSameSparks) {
    const Player a(sample()), b(sample());
    Movie other_seed = sample();
    other_seed.seed = 100;
    const Player c(other_seed);
    std::vector<Spark> sa, sb, sc;
    for (int k : {0, 7, 21, 25, 33, 49, 60, 75}) {
        const double t = k / 12.0;
        a.sparks_at(t, sa);
        b.sparks_at(t, sb);
        c.sparks_at(t, sc);
        ASSERT_EQ(sa.size(), sb.size()) << k;
        for (std::size_t i = 0; i < sa.size(); ++i) {
            EXPECT_EQ(sa[i].x, sb[i].x);
            EXPECT_EQ(sa[i].y, sb[i].y);
            EXPECT_EQ(sa[i].brightness, sb[i].brightness);
        }
        if (k == 25) {
            ASSERT_EQ(sc.size(), sa.size());
            bool differs = false;
            for (std::size_t i = 0; i < sa.size(); ++i) differs = differs || sa[i].x != sc[i].x;
            EXPECT_TRUE(differs) << "another seed scatters the stars elsewhere";
        }
    }
}

TEST(MoviePlayer, RiseBurstRepeatAndTheNextRound) {
    const Player player(sample());
    const int rise = rise_frames(player.movie());  // 11 frames at 12 fps
    std::vector<Spark> sparks;
    auto count_at = [&](double frame) {
        player.sparks_at(frame / 12.0, sparks);
        return sparks.size();
    };
    EXPECT_EQ(count_at(0), 0u) << "nothing before the first shell leaves";
    // 5 frames in the clip bursts: 40 stars and the flash of the burst (no streaks yet at the
    // very moment).
    EXPECT_EQ(count_at(5), 41u);
    // The rocket rises during the 11 frames before frame 20: a head and its trail.
    EXPECT_GT(count_at(20 - rise + 3), 40u);
    player.sparks_at((20 - rise + 3) / 12.0, sparks);
    EXPECT_GT(sparks.back().y, 100.0f) << "still below the burst";
    // Both burst and burning at frame 21.
    EXPECT_GE(count_at(21), 80u);
    // At frame 24 the clip's first burst has burned out (18 frames) and the rocket's flash is
    // over: the rocket's stars alone, each with the seven dots of its streak.
    EXPECT_EQ(count_at(24), 40u * 8);
    // Round two (frame 50 + 21): the rocket bursts again.
    EXPECT_GE(count_at(71), 40u);
    // Never more than the player says, so a reserved buffer is never outgrown.
    for (double f = 0; f < 200; f += 0.37) EXPECT_LE(count_at(f), player.max_sparks());
}

TEST(MoviePlayer, AStreakStaysOneLineWhileItsStarFliesFast) {
    // One star flying out fast: its head and the dots behind it come one after another.
    Movie m = sample();
    Shell shell = m.shells[1];
    shell.repeats = false;
    shell.start = 0;
    shell.stars = 1;
    shell.radius = 300;
    shell.life = 24;
    m.shells = {shell};
    const Player player(m);
    std::vector<Spark> sparks;
    for (double t : {0.05, 0.1, 0.2, 0.4, 0.8, 1.5}) {
        SCOPED_TRACE(t);
        player.sparks_at(t, sparks);
        std::vector<Spark> dots;
        for (const Spark& s : sparks)
            if (s.size != Spark::flash) dots.push_back(s);
        ASSERT_GE(dots.size(), 2u);
        // Dots of a streak a few pixels apart at most, so that they run together.
        for (std::size_t i = 1; i < dots.size(); ++i)
            EXPECT_LT(std::hypot(dots[i].x - dots[i - 1].x, dots[i].y - dots[i - 1].y), 4.0f) << i;
        // And the streak dims from the head backwards.
        for (std::size_t i = 1; i < dots.size(); ++i) EXPECT_LE(dots[i].brightness, dots[0].brightness);
    }
}

}  // namespace
}  // namespace tirabel::movie
