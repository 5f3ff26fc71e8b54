// What the hall hears over an evening, recorded from a sound server of the test's own: the
// music and the rolling tick through every roll, the fanfare after Stop, a movie's bursts with
// their movie only, silence when nothing happens, and nothing after the exit. And what a chain
// of quick draws leaves running.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "movie/movie.h"
#include "program_fixture.h"

namespace tirabel::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Bands of the recording: the music is a 440 Hz tone, the tick rings at 1180, 2630 and
// 4120 Hz, and a movie's bursts thump at 55 Hz.
const std::string kMusicBand = "420-460";
const std::string kTickBand = "2500-2800";
const std::string kBoomBand = "30-90";

// One level, drawn one at a time, with places for a whole evening; the music on, the
// celebrations on.
std::string evening_config() {
    return text::gbk("[zbt]\r\n一等奖=一等奖\r\n一等奖人数=500\r\n一等奖一次抽取人数=1\r\n背景音乐=真\r\n");
}

std::string pool_of(int entries) {
    std::string text;
    for (int n = 1; n <= entries; ++n) text += "A" + std::to_string(1000 + n) + "\r\n";
    return text;
}

class SoundTest : public ProgramFixture {
protected:
    void SetUp() override {
        ASSERT_NO_THROW(session_.start_sound_server());
        // Four seconds of the tone as MP3, the music file of the run directory.
        const fs::path music = session_.run_directory() / "wav" / "bjyy.mp3";
        fs::create_directories(music.parent_path());
        const CommandResult made = session_.run(
            {"gst-launch-1.0", "-q", "audiotestsrc", "wave=sine", "freq=440", "volume=0.3", "num-buffers=180", "!",
             "audioconvert", "!", "lamemp3enc", "!", "filesink", "location=" + music.string()},
            30);
        ASSERT_EQ(made.exit_code, 0) << "gst-launch-1.0 could not make the music";
        session_.write_file(kPoolFileName, pool_of(pool_entries()));
        session_.write_file(kConfigFileName, evening_config());
        session_.start_program();
        ASSERT_TRUE(wait_for_main_window()) << "no full-screen window of the program";
        ASSERT_NO_FATAL_FAILURE(choose_level());
    }

    virtual int pool_entries() const { return 300; }

    // Seconds from the recording's first sample to `t`.
    double at(Clock::time_point t) const { return std::chrono::duration<double>(t - recording_).count(); }
    double level(double start, double length, const std::string& band = {}) {
        return session_.sound_level(recording_file(), start, length, band);
    }
    fs::path recording_file() const { return session_.temp_root() / "hall.raw"; }
    void start_recording() { recording_ = session_.start_recording(recording_file()); }

    // Whether the movie of the celebration playing now has a sound: the movie file it wrote
    // into its folder, read as the program reads it.
    std::optional<bool> movie_has_sound() {
        const fs::path folder = session_.home_directory() / ".cache" / "tirabel";
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (entry.path().extension() != ".swf") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), {});
            if (auto m = movie::decode(bytes)) return !m->sound.empty();
        }
        return std::nullopt;
    }

    Clock::time_point recording_;
};

struct Draw {
    double start = 0, stop = 0, next = 0;  // seconds into the recording
    bool movie_sound = false;
};

TEST_F(SoundTest, EveryDrawOfAnEveningSoundsAsTheHallExpects) {
    ASSERT_NO_THROW(start_recording());
    constexpr int kDraws = 20;
    constexpr int kRollMs = 2000;
    std::vector<Draw> draws(kDraws);
    for (int i = 0; i < kDraws; ++i) {
        Draw& d = draws[static_cast<std::size_t>(i)];
        d.start = at(Clock::now());
        ASSERT_TRUE(session_.click(kStartX, kStartY));
        Session::sleep_ms(kRollMs);
        d.stop = at(Clock::now());
        ASSERT_TRUE(session_.click(kStartX, kStartY));
        Session::sleep_ms(700);
        const auto sound = movie_has_sound();
        ASSERT_TRUE(sound.has_value()) << "draw " << i + 1 << ": no celebration movie written";
        d.movie_sound = *sound;
        // Every other draw starts while the celebration of the one before plays; the others
        // after it has ended, with a moment of quiet between.
        if (i + 1 < kDraws) Session::sleep_ms(i % 2 == 0 ? 600 : 4400);
        d.next = at(Clock::now());
    }
    // The exit, from the menu, while the last celebration plays. The recording is measured
    // whatever happens here.
    bool exited = false;
    [&] {
        ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuExit));
        ASSERT_FALSE(wait_for_box(kExitCaption).empty());
        ASSERT_TRUE(session_.press_keys({"Return"}));
        ASSERT_TRUE(session_.wait_for_exit(5s).has_value()) << "the program still runs after the exit";
        exited = true;
    }();
    const double exit_at = at(Clock::now());
    Session::sleep_ms(1500);
    session_.stop_recording();

    std::printf("%4s %5s | roll: %6s %6s %6s %6s %6s %6s | after Stop: %6s %6s | bursts: %5s %6s | quiet %6s\n",
                "draw", "start", "min", "all", "music", "tick", "mintck", "burst", "all", "music", "movie", "level",
                "level");
    int movies_with_sound = 0;
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const Draw& d = draws[i];
        SCOPED_TRACE("draw " + std::to_string(i + 1) + " from " + std::to_string(d.start) + " s");
        // The roll, from the moment a new stream has surely begun to Stop: no quarter second
        // without sound, the music and the tick throughout, no bursts of a movie.
        const double from = d.start + 0.3, length = d.stop - from;
        double quietest = 1, fewest_ticks = 1;
        for (double t = from; t + 0.25 <= d.stop; t += 0.25) {
            quietest = std::min(quietest, level(t, 0.25));
            fewest_ticks = std::min(fewest_ticks, level(t, 0.25, kTickBand));
        }
        const double roll = level(from, length), music = level(from, length, kMusicBand),
                     tick = level(from, length, kTickBand), roll_bursts = level(from, length, kBoomBand);
        // After Stop: the fanfare, the music gone.
        const double fanfare = level(d.stop + 0.3, 1.0), music_after = level(d.stop + 0.3, 1.0, kMusicBand);
        // The celebration up to the next Start, or to its end after four seconds.
        const double celebration_end = std::min(d.next, d.stop + 4.0) - 0.1;
        const double bursts = level(d.stop + 0.2, celebration_end - d.stop - 0.2, kBoomBand);
        // Between the end of a celebration and the next Start, nothing.
        const double quiet = d.next - d.stop > 4.6 ? level(d.stop + 4.4, d.next - d.stop - 4.5) : 0;
        std::printf("%4zu %5.1f | roll: %6.4f %6.4f %6.4f %6.4f %6.4f %6.4f | after Stop: %6.4f %6.4f | bursts: %5s %6.4f | quiet %6.4f\n",
                    i + 1, d.start, quietest, roll, music, tick, fewest_ticks, roll_bursts, fanfare, music_after,
                    d.movie_sound ? "sound" : "-", bursts, quiet);
        EXPECT_GT(quietest, 0.01) << "a quarter second without sound in the roll";
        EXPECT_GT(music, 0.01) << "no music in the roll";
        EXPECT_GT(fewest_ticks, 0.004) << "a quarter second without the tick in the roll";
        EXPECT_LT(roll_bursts, 0.01) << "a movie's bursts sound in the roll";
        EXPECT_GT(fanfare, 0.05) << "no fanfare after Stop";
        // (A movie's bursts are heard in every band, a little.)
        EXPECT_LT(music_after, 0.03) << "the music goes on after Stop";
        if (d.movie_sound) {
            ++movies_with_sound;
            EXPECT_GT(bursts, 0.01) << "the movie's bursts are not heard";
        } else {
            EXPECT_LT(bursts, 0.01) << "bursts sound with a silent movie";
        }
        EXPECT_LT(quiet, 0.001) << "sound after the celebration";
    }
    if (exited) {
        const double after_exit = level(exit_at + 0.3, 1.0);
        std::printf("after the exit: %6.4f\n", after_exit);
        EXPECT_LT(after_exit, 0.001) << "sound after the exit";
    }
    EXPECT_GT(movies_with_sound, 0) << "no movie with sound in " << kDraws << " draws";
}

// What the process holds right now: its threads, the memory of its own that it holds (KiB,
// not counting the files it reads, such as the fonts, whose pages come and go) and the
// processor time it has used (clock ticks).
struct ProcessUse {
    long threads = -1, own_kib = -1, cpu_ticks = -1;
};

ProcessUse process_use(pid_t pid) {
    ProcessUse use;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) use.threads = std::stol(line.substr(8));
        if (line.rfind("RssAnon:", 0) == 0) use.own_kib = std::stol(line.substr(8));
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // utime and stime are the 14th and 15th fields; the 2nd (the name) may hold spaces.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int n = 3; n <= 15 && rest >> field; ++n) {
        if (n == 14) utime = std::stol(field);
        if (n == 15) stime = std::stol(field);
    }
    use.cpu_ticks = utime + stime;
    return use;
}

// Share of one core the process used over the next `ms` milliseconds.
double cpu_share(pid_t pid, int ms) {
    const long before = process_use(pid).cpu_ticks;
    Session::sleep_ms(ms);
    return static_cast<double>(process_use(pid).cpu_ticks - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) /
           (ms / 1000.0);
}

// A list just long enough for every draw of the test: the first draw's long roll shows each
// name on it, so the names the program keeps as pictures are all there after it.
class QuickDrawsTest : public SoundTest {
protected:
    int pool_entries() const override { return 62; }
};

TEST_F(QuickDrawsTest, LeaveTheIdleProgramAsOneDrawDoes) {
    const pid_t pid = session_.program_pid();
    auto cycle = [&](int pause_ms, int roll_ms = 250) {
        ASSERT_TRUE(session_.click(kStartX, kStartY));
        Session::sleep_ms(roll_ms);
        ASSERT_TRUE(session_.click(kStartX, kStartY));
        Session::sleep_ms(pause_ms);
    };
    // Thirty draws, each started while the celebration of the one before plays, and the program
    // idle after the last celebration.
    auto thirty_quick_draws = [&] {
        for (int i = 0; i < 30; ++i) ASSERT_NO_FATAL_FAILURE(cycle(350));
        Session::sleep_ms(5000);
    };
    // One draw, its celebration over.
    ASSERT_NO_FATAL_FAILURE(cycle(5000, 4000));
    const ProcessUse one = process_use(pid);
    const double one_cpu = cpu_share(pid, 2000);
    ASSERT_NO_FATAL_FAILURE(thirty_quick_draws());
    const ProcessUse thirty = process_use(pid);
    const double thirty_cpu = cpu_share(pid, 2000);
    ASSERT_NO_FATAL_FAILURE(thirty_quick_draws());
    const ProcessUse sixty = process_use(pid);
    std::printf("idle after one draw: %ld threads, %ld KiB, %.1f%% of a core; after 31: %ld threads, %ld KiB, "
                "%.1f%%; after 61: %ld threads, %ld KiB\n",
                one.threads, one.own_kib, 100 * one_cpu, thirty.threads, thirty.own_kib, 100 * thirty_cpu,
                sixty.threads, sixty.own_kib);
    EXPECT_LE(thirty.threads, one.threads);
    EXPECT_LE(sixty.threads, one.threads);
    EXPECT_LE(thirty_cpu, one_cpu + 0.02);
    // What the allocator keeps for later after a chain of nested draws varies by up to ten
    // megabytes, and does not grow from one chain to the next; a celebration left behind would
    // hold a screen's worth of light and its movie, each time: thirty of them, ninety megabytes.
    EXPECT_LE(thirty.own_kib, one.own_kib + 16 * 1024);
    EXPECT_LE(sixty.own_kib, thirty.own_kib + 8 * 1024);
    const auto results = session_.read_file(kResultsFileName);
    ASSERT_TRUE(results.has_value());
    EXPECT_EQ(crlf_lines(*results).size(), 61u) << "a winner of the chain is missing";
}

}  // namespace
}  // namespace tirabel::e2e
