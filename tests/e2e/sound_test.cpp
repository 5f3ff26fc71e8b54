// What the hall hears, recorded from a sound server of the test's own as a desktop where nothing
// else sounds would play it, on PulseAudio and on PipeWire: the tick and the music through
// every roll, the fanfare after every Stop, a movie's bursts with their movie only, silence
// when nothing happens, nothing after the exit, and sound again after the server crashed and
// came back. And what a chain of quick draws leaves running.
//
// Levels are compared within a run, not with fixed figures: PipeWire starts a new stream at
// 40 % volume, PulseAudio at full volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "movie/movie.h"
#include "program_fixture.h"

namespace tirabel::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Bands of the recording: the music is a 440 Hz tone, the tick rings loudest at 1180 Hz (where
// the fanfare is all but silent), the fanfare is loudest between 500 and 1000 Hz, and a movie's
// bursts thump at 55 Hz.
const std::string kMusicBand = "420-460";
const std::string kTickBand = "1150-1210";
const std::string kFanfareBand = "500-1000";
const std::string kBoomBand = "30-90";
// Digital silence records as 0; anything the program plays, at any volume, well above this.
constexpr double kHeard = 1e-4;

enum class Music { on, off };

// One level, drawn one at a time, with places for a whole evening; the celebrations on, the
// music on or, as it is unless the operator chose it, off.
std::string evening_config(Music music) {
    return text::gbk(std::string("[zbt]\r\n一等奖=一等奖\r\n一等奖人数=500\r\n一等奖一次抽取人数=1\r\n") +
                     (music == Music::on ? "背景音乐=真\r\n" : ""));
}

std::string pool_of(int entries) {
    std::string text;
    for (int n = 1; n <= entries; ++n) text += "A" + std::to_string(1000 + n) + "\r\n";
    return text;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const char* server_name(SoundServer server) {
    return server == SoundServer::pipewire ? "PipeWire" : "PulseAudio";
}

// One draw as the hall heard it, in seconds into the recording.
struct Draw {
    Clock::time_point start_at, stop_at, next_at;
    double start = 0, stop = 0, next = 0;
    bool movie_sound = false;
    // Measured:
    double tick = 0, quietest_tick = 0, music = 0, quietest_music = 0, roll_bursts = 0;
    double tick_heard_after = -1;  // seconds from Start to the first 10 ms with the tick (in the roll)
    double fanfare = 0, music_after = 0, bursts = 0;
};

class SoundFixture : public ProgramFixture {
protected:
    void start_evening(SoundServer server, int pool_entries, Music played = Music::on) {
        ASSERT_NO_THROW(session_.start_sound_server(server));
        // Four seconds of the tone as MP3, in a file of 70 MB: the music file of the run
        // directory, larger than any whole-file read of the program may be.
        const fs::path music = session_.run_directory() / "wav" / "bjyy.mp3";
        fs::create_directories(music.parent_path());
        const CommandResult made = session_.run(
            {"gst-launch-1.0", "-q", "audiotestsrc", "wave=sine", "freq=440", "volume=0.3", "num-buffers=180",
             "!", "audioconvert", "!", "lamemp3enc", "!", "filesink", "location=" + music.string()},
            30);
        ASSERT_EQ(made.exit_code, 0) << "gst-launch-1.0 could not make the music";
        fs::resize_file(music, 70'000'000);
        session_.write_file(kPoolFileName, pool_of(pool_entries));
        session_.write_file(kConfigFileName, evening_config(played));
        session_.start_program();
        ASSERT_TRUE(wait_for_main_window()) << "no full-screen window of the program";
        ASSERT_NO_FATAL_FAILURE(choose_level());
    }

    fs::path recording_file(const std::string& name) const { return session_.temp_root() / (name + ".raw"); }

    // Start, a roll of `roll_ms`, Stop, and `after_ms` of the celebration.
    void draw(Draw& d, int roll_ms, int after_ms) {
        d.start_at = Clock::now();
        ASSERT_TRUE(session_.click(kStartX, kStartY));
        // The roll lasts as long as the hall is to hear it: its time is what is measured.
        Session::sleep_ms(roll_ms);
        d.stop_at = Clock::now();
        ASSERT_TRUE(session_.click(kStartX, kStartY));
        // The celebration's movie is written in its first moments.
        std::optional<bool> sound;
        Session::wait_until([&] { return (sound = movie_has_sound()).has_value(); },
                            std::chrono::milliseconds(std::max(after_ms, 10000)));
        ASSERT_TRUE(sound.has_value()) << "no celebration movie written";
        d.movie_sound = *sound;
        // The celebration plays `after_ms` from Stop before the next Start: the recording is
        // measured over that time.
        std::this_thread::sleep_until(d.stop_at + std::chrono::milliseconds(after_ms));
        d.next_at = Clock::now();
    }

    // Places the draw on the recording and measures it: the roll in slices of 100 ms for the
    // tick and of 250 ms for the music (from half a second in, once the music has been
    // decoded), the fanfare, the music and the bursts from Stop to the next Start.
    static void measure(Draw& d, const HallRecording& hall) {
        d.start = hall.at(d.start_at);
        d.stop = hall.at(d.stop_at);
        d.next = hall.at(d.next_at);
        d.tick = hall.level(d.start + 0.25, d.stop - d.start - 0.25, kTickBand);
        d.quietest_tick = 1;
        for (double t = d.start + 0.25; t + 0.1 <= d.stop; t += 0.1)
            d.quietest_tick = std::min(d.quietest_tick, hall.level(t, 0.1, kTickBand));
        for (double t = d.start; t + 0.01 <= d.stop && d.tick_heard_after < 0; t += 0.01)
            if (hall.level(t, 0.01, kTickBand) > 0.1 * d.tick) d.tick_heard_after = t - d.start;
        d.music = hall.level(d.start + 0.5, d.stop - d.start - 0.5, kMusicBand);
        d.quietest_music = 1;
        for (double t = d.start + 0.5; t + 0.25 <= d.stop; t += 0.25)
            d.quietest_music = std::min(d.quietest_music, hall.level(t, 0.25, kMusicBand));
        d.roll_bursts = hall.level(d.start + 0.25, d.stop - d.start - 0.25, kBoomBand);
        const double after = d.stop + 0.15, until = std::min(d.next, d.stop + 4.0) - 0.05;
        d.fanfare = hall.level(after, std::min(until, d.stop + 1.2) - after, kFanfareBand);
        d.music_after = hall.level(after + 0.15, until - after - 0.15, kMusicBand);
        d.bursts = hall.level(after, until - after, kBoomBand);
    }

    static void print(const char* title, const std::vector<Draw>& draws) {
        std::printf(
            "%s\n%4s %6s | roll, tick: %6s %8s %6s | music: %6s %8s | bursts %6s | after Stop: fanfare "
            "%6s music %6s | movie %5s %6s\n",
            title, "draw", "start", "level", "quietest", "heard", "level", "quietest", "level", "level",
            "level", "sound", "bursts");
        for (std::size_t i = 0; i < draws.size(); ++i) {
            const Draw& d = draws[i];
            // (A movie's bursts ring in the tick's band too: after one, the tick's first moment is
            // not told from them.)
            char heard[16] = "    -";
            if (i == 0 || !draws[i - 1].movie_sound)
                std::snprintf(heard, sizeof heard, "%5.2fs", d.tick_heard_after);
            std::printf(
                "%4zu %6.2f | roll, tick: %6.4f %8.4f %6s | music: %6.4f %8.4f | bursts %6.4f | after "
                "Stop: fanfare %6.4f music %6.4f | movie %5s %6.4f\n",
                i + 1, d.start, d.tick, d.quietest_tick, heard, d.music, d.quietest_music, d.roll_bursts,
                d.fanfare, d.music_after, d.movie_sound ? "sound" : "-", d.bursts);
        }
    }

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
};

class EveningTest : public SoundFixture, public ::testing::WithParamInterface<SoundServer> {};

TEST_P(EveningTest, TwelveDrawsEachStartedDuringTheCelebrationSoundFromStartToFanfare) {
    ASSERT_NO_FATAL_FAILURE(start_evening(GetParam(), 300));
    ASSERT_NO_THROW(session_.start_recording(recording_file("hall")));
    std::vector<Draw> draws(12);
    for (std::size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE("draw " + std::to_string(i + 1));
        // The next Start comes while the fireworks of this draw still play, after the last
        // draw the celebration ends and the hall is quiet.
        ASSERT_NO_FATAL_FAILURE(draw(draws[i], 2000, i + 1 < draws.size() ? 1300 : 5600));
    }
    const Clock::time_point quiet_at = draws.back().stop_at + std::chrono::milliseconds(4500);
    // The exit, from the menu. The recording is measured whatever happens here.
    bool exited = false;
    [&] {
        ASSERT_NO_FATAL_FAILURE(choose_menu_item(kMenuExit));
        ASSERT_FALSE(wait_for_box(kExitCaption).empty());
        ASSERT_TRUE(session_.press_keys({"Return"}));
        ASSERT_TRUE(session_.wait_for_exit(5s).has_value()) << "the program still runs after the exit";
        exited = true;
    }();
    const Clock::time_point exit_at = Clock::now();
    // The hall is recorded on for a while after the exit: it has to stay quiet all that time.
    Session::sleep_ms(1500);
    const HallRecording hall = session_.stop_recording();

    for (Draw& d : draws) measure(d, hall);
    print(server_name(GetParam()), draws);
    std::vector<double> ticks, music, fanfares, bursts;
    for (const Draw& d : draws) {
        ticks.push_back(d.tick);
        music.push_back(d.music);
        fanfares.push_back(d.fanfare);
        if (d.movie_sound) bursts.push_back(d.bursts);
    }
    const double tick = median(ticks), tune = median(music), fanfare = median(fanfares),
                 boom = median(bursts);
    ASSERT_GT(tick, kHeard) << "no tick in most rolls";
    // The music, a tone at 30 % of full scale, rings in its band louder than the tick in its
    // own (which leaks into the music's band a little).
    ASSERT_GT(tune, 0.5 * tick) << "no music in most rolls";
    ASSERT_GT(fanfare, kHeard) << "no fanfare after most draws";
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const Draw& d = draws[i];
        SCOPED_TRACE("draw " + std::to_string(i + 1) + " from " + std::to_string(d.start) + " s");
        // Every 100 ms of the roll from a quarter second after Start: the tick, not silence nor
        // a stutter that drops it to a small part of its level.
        EXPECT_GT(d.quietest_tick, 0.25 * tick) << "the tick fails for 100 ms in the roll";
        EXPECT_GT(d.quietest_music, 0.25 * tune) << "a quarter second without the music in the roll";
        // The fanfare as loud as in the other draws, and, whole, louder than the tick (the two
        // come through the same stream, at one volume; cut by the next Start it is not).
        EXPECT_GT(d.fanfare, 0.5 * fanfare) << "the fanfare is missing or cut after Stop";
        EXPECT_GT(d.fanfare, 0.8 * tick) << "the fanfare is cut after Stop";
        EXPECT_LT(d.music_after, 0.1 * tune) << "the music goes on after Stop";
        if (bursts.empty()) continue;
        EXPECT_LT(d.roll_bursts, 0.1 * boom) << "a movie's bursts sound in the roll";
        if (d.movie_sound)
            EXPECT_GT(d.bursts, 0.3 * boom) << "the movie's bursts are not heard";
        else
            EXPECT_LT(d.bursts, 0.1 * boom) << "bursts sound with a silent movie";
    }
    const double quiet = hall.level(hall.at(quiet_at), 1.0);
    std::printf("quiet after the last celebration: %6.4f\n", quiet);
    EXPECT_LT(quiet, 0.001) << "sound after the celebration";
    if (exited) {
        const double after_exit = hall.level(hall.at(exit_at) + 0.3, 1.0);
        std::printf("after the exit: %6.4f\n", after_exit);
        EXPECT_LT(after_exit, 0.001) << "sound after the exit";
    }
}

// The sound server crashes between two draws (or the desktop restarts it for a new speaker)
// and is back four seconds later: the next draw sounds.
TEST_P(EveningTest, TheDrawAfterTheSoundServerCameBackSounds) {
    ASSERT_NO_FATAL_FAILURE(start_evening(GetParam(), 300));
    ASSERT_NO_THROW(session_.start_recording(recording_file("before")));
    Draw before, after;
    // Long enough for its celebration to end: the restart comes between two draws.
    ASSERT_NO_FATAL_FAILURE(draw(before, 2000, 4500));
    const HallRecording before_restart = session_.stop_recording();
    ASSERT_NO_THROW(session_.restart_sound_server(4s));
    ASSERT_NO_THROW(session_.start_recording(recording_file("after")));
    // The operator draws on a few seconds later.
    Session::sleep_ms(4000);
    ASSERT_NO_FATAL_FAILURE(draw(after, 2000, 1500));
    const HallRecording after_restart = session_.stop_recording();

    measure(before, before_restart);
    measure(after, after_restart);
    print(server_name(GetParam()), {before, after});
    ASSERT_GT(before.tick, kHeard) << "no tick before the restart";
    ASSERT_GT(before.fanfare, kHeard) << "no fanfare before the restart";
    EXPECT_GT(after.quietest_tick, 0.25 * before.tick)
        << "the tick fails for 100 ms in the roll after the restart";
    EXPECT_GT(after.quietest_music, 0.25 * before.music) << "no music in the roll after the restart";
    EXPECT_GT(after.fanfare, 0.5 * before.fanfare) << "no fanfare after the restart";
}

INSTANTIATE_TEST_SUITE_P(Servers, EveningTest,
                         ::testing::Values(SoundServer::pulseaudio, SoundServer::pipewire),
                         [](const auto& info) { return std::string(server_name(info.param)); });

// The hall as it mostly is: quiet for a while (the music off, as it is unless chosen), then a
// draw. The stream stays open through the quiet; what it does meanwhile must not hold back the
// first tick of the next roll, on either server.
class QuietHallTest : public SoundFixture, public ::testing::WithParamInterface<SoundServer> {};

TEST_P(QuietHallTest, RollsAfterTenQuietSecondsTickFromStart) {
    ASSERT_NO_FATAL_FAILURE(start_evening(GetParam(), 300, Music::off));
    ASSERT_NO_THROW(session_.start_recording(recording_file("hall")));
    // Ten quiet seconds (the program's first), a draw; the next started while its celebration
    // plays; then, once that celebration is over, ten quiet seconds since Stop, and a last draw.
    struct Plan {
        int quiet_ms, roll_ms, after_ms;
    };
    const std::vector<Plan> plans = {{10000, 4000, 1300}, {0, 4000, 6000}, {4000, 4000, 1500}};
    std::vector<Draw> draws(plans.size());
    for (std::size_t i = 0; i < plans.size(); ++i) {
        // The hall quiet for that long before the draw (the server's output goes idle then).
        Session::sleep_ms(plans[i].quiet_ms);
        ASSERT_NO_FATAL_FAILURE(draw(draws[i], plans[i].roll_ms, plans[i].after_ms));
    }
    const HallRecording hall = session_.stop_recording();

    for (Draw& d : draws) measure(d, hall);
    print(server_name(GetParam()), draws);
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const Draw& d = draws[i];
        SCOPED_TRACE("draw " + std::to_string(i + 1) + " from " + std::to_string(d.start) + " s");
        ASSERT_GT(d.tick, kHeard) << "no tick in the roll";
        // (A movie's bursts ring in the tick's band: the first moment of the tick is told only
        // after a quiet hall.)
        if (plans[i].quiet_ms > 0) {
            std::printf("draw %zu after a quiet hall: the tick from %.2f s after Start\n", i + 1,
                        d.tick_heard_after);
            EXPECT_GE(d.tick_heard_after, 0) << "the tick is never heard in the roll";
            EXPECT_LT(d.tick_heard_after, 0.25) << "the roll starts silent";
        }
        EXPECT_GT(d.quietest_tick, 0.25 * d.tick) << "the tick fails for 100 ms in the roll";
        EXPECT_GT(d.fanfare, kHeard) << "no fanfare after Stop";
    }
}

// The server stops answering for ten seconds in a roll (a hung server the desktop does not
// restart), three times: each time the program gives up its stream for a new one, and every
// stream it gave up is gone from the server once the server answers again.
TEST_P(QuietHallTest, AServerThatHangsInRollsKeepsOneStreamOfOurs) {
    ASSERT_NO_FATAL_FAILURE(start_evening(GetParam(), 300, Music::off));
    const pid_t pid = session_.program_pid();
    ASSERT_TRUE(Session::wait_until([&] { return session_.sound_streams_of(pid) == 1; }, 10s))
        << "the program has " << session_.sound_streams_of(pid) << " streams before any stall";
    for (int stall = 1; stall <= 3; ++stall) {
        SCOPED_TRACE("stall " + std::to_string(stall));
        // The times are the scenario: a second of roll, the ten seconds' hang (over when
        // freeze_sound_server returns), two more seconds of roll, and the celebration after Stop.
        ASSERT_TRUE(session_.click(kStartX, kStartY));
        Session::sleep_ms(1000);
        ASSERT_NO_THROW(session_.freeze_sound_server(10s));
        Session::sleep_ms(2000);
        ASSERT_TRUE(session_.click(kStartX, kStartY));
        Session::sleep_ms(5000);
    }
    // What the server still has to do of the program's requests, it does within a moment.
    Session::wait_until([&] { return session_.sound_streams_of(pid) == 1; }, 5s);
    EXPECT_EQ(session_.sound_streams_of(pid), 1) << "streams of the program left on the server";
}

INSTANTIATE_TEST_SUITE_P(Servers, QuietHallTest,
                         ::testing::Values(SoundServer::pulseaudio, SoundServer::pipewire),
                         [](const auto& info) { return std::string(server_name(info.param)); });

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
    return static_cast<double>(process_use(pid).cpu_ticks - before) /
           static_cast<double>(sysconf(_SC_CLK_TCK)) / (ms / 1000.0);
}

// A list just long enough for every draw of the test: the first draw's long roll shows each
// name on it, so the names the program keeps as pictures are all there after it.
class QuickDrawsTest : public SoundFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start_evening(SoundServer::pulseaudio, 62)); }
};

TEST_F(QuickDrawsTest, LeaveTheIdleProgramAsOneDrawDoes) {
    const pid_t pid = session_.program_pid();
    // A roll and a pause after it of the lengths given: quick draws are what is tested.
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
    std::printf(
        "idle after one draw: %ld threads, %ld KiB, %.1f%% of a core; after 31: %ld threads, %ld KiB, "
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
