// What the hall hears of tirabel.exe under Wine over an evening, recorded from the sound server's
// null output as Wine plays through PulseAudio: the background music going round while the
// names roll, and the tick from the first moments of every roll, also after a long quiet.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "windows_fixture.h"

namespace tirabel::e2e {
namespace {

using Clock = std::chrono::steady_clock;

// One level drawn one name at a time, with places for every draw of a test, the celebration
// movie off (its bursts ring in every band); `music` turns the background music on.
std::string one_at_a_time(bool music) {
    std::string text = "[zbt]\r\n一等奖=一等奖\r\n一等奖人数=20\r\n一等奖一次抽取人数=1\r\n禁用特效=真\r\n";
    if (music) text += "背景音乐=真\r\n";
    return text::gbk(text);
}

const std::string kTickBand = "2500-2800";
// Digital silence records as 0; the program's sounds, well above this.
constexpr double kHeard = 0.005;

class WindowsSoundTest : public WindowsProgramTest {
protected:
    // Start, a roll of `roll_ms`, Stop; when Start and Stop were clicked.
    void draw(Clock::time_point& start_at, Clock::time_point& stop_at, int roll_ms) {
        start_at = Clock::now();
        ASSERT_TRUE(session_.click(kStartX, kStartY));
        Session::sleep_ms(roll_ms);
        stop_at = Clock::now();
        ASSERT_TRUE(session_.click(kStartX, kStartY));
    }

    // Seconds from `from` to the first 10 ms at which `band` is louder than `level`; -1 when it
    // is not before `until`.
    static double rises_after(const HallRecording& hall, double from, double until, const std::string& band,
                              double level) {
        for (double t = from; t + 0.01 <= until; t += 0.01)
            if (hall.level(t, 0.01, band) > level) return t - from;
        return -1;
    }
};

// The piece: one second of 440 Hz, then one of 660 Hz, so that where it starts again shows.
constexpr double kPieceSeconds = 2.0;
constexpr double kHalfSeconds = kPieceSeconds / 2;
const std::string kFirstHalfBand = "420-460";
const std::string kSecondHalfBand = "640-680";
// Rounds of the piece measured in one roll.
constexpr int kRounds = 3;

// The music is an MP3 of two seconds; a roll of eight seconds hears it start again at its top,
// twice, each time right after the end of the round before, and the music ends with the roll.
TEST_F(WindowsSoundTest, MusicGoesRoundWhileTheNamesRoll) {
    ASSERT_NO_THROW(session_.start_sound_server());
    ASSERT_NO_FATAL_FAILURE(start_windows(one_at_a_time(true)));
    const fs::path scratch = session_.temp_root() / "piece.wav";
    const fs::path music = session_.run_directory() / "wav" / "bjyy.mp3";  // the music file of the run folder
    fs::create_directories(music.parent_path());
    const CommandResult tones =
        session_.run({"sox",   "-n",  "-r",   "44100", "-c",  "2",   "-b", "16",    scratch.string(),
                      "synth", "1",   "sine", "440",   "vol", "0.3", ":",  "synth", "1",
                      "sine",  "660", "vol",  "0.3"},
                     30);
    ASSERT_EQ(tones.exit_code, 0) << "sox could not make the piece: " << tones.output;
    const CommandResult mp3 =
        session_.run({"gst-launch-1.0", "-q", "filesrc", "location=" + scratch.string(), "!", "wavparse", "!",
                      "audioconvert", "!", "lamemp3enc", "!", "filesink", "location=" + music.string()},
                     30);
    ASSERT_EQ(mp3.exit_code, 0) << "gst-launch-1.0 could not make the MP3: " << mp3.output;
    ASSERT_NO_FATAL_FAILURE(choose_level());

    ASSERT_NO_THROW(session_.start_recording(session_.temp_root() / "hall.raw"));
    Session::sleep_ms(1000);
    Clock::time_point start_at, stop_at;
    ASSERT_NO_FATAL_FAILURE(draw(start_at, stop_at, 8000));
    Session::sleep_ms(2000);
    const Clock::time_point quiet_at = Clock::now();
    const HallRecording hall = session_.stop_recording();
    ASSERT_FALSE(wait_for_results(1).empty());

    const double start = hall.at(start_at), stop = hall.at(stop_at);
    // Each round begins where the first half's tone sets in.
    std::vector<double> begins;
    double from = start;
    for (int round = 0; round < kRounds; ++round) {
        const double after = rises_after(hall, from, stop, kFirstHalfBand, 0.05);
        if (after < 0) break;
        begins.push_back(from + after);
        from = begins.back() + kPieceSeconds - 0.3;
    }
    std::printf("music under Wine: Start at %.2f s, Stop at %.2f s; rounds begin at", start, stop);
    for (double b : begins) std::printf(" %.3f", b);
    std::printf(" s\n");
    ASSERT_FALSE(begins.empty()) << "no music in the roll";
    std::vector<double> first, second;
    for (double b : begins) {
        first.push_back(hall.level(b + 0.1, kHalfSeconds - 0.2, kFirstHalfBand));
        second.push_back(hall.level(b + kHalfSeconds + 0.1, kHalfSeconds - 0.2, kSecondHalfBand));
        std::printf("  round from %.3f s: 440 Hz %.4f, then 660 Hz %.4f; 440 Hz in the second half %.4f\n", b,
                    first.back(), second.back(),
                    hall.level(b + kHalfSeconds + 0.1, kHalfSeconds - 0.2, kFirstHalfBand));
    }
    // (The fanfare rings at 660 Hz, not at 440.)
    const double music_after = hall.level(stop + 0.3, hall.at(quiet_at) - stop - 0.5, kFirstHalfBand);
    std::printf("  after Stop: 440 Hz %.4f\n", music_after);

    EXPECT_LT(begins.front() - start, 1.5) << "the music set in late";
    ASSERT_EQ(begins.size(), static_cast<std::size_t>(kRounds)) << "the piece did not start again at its end";
    ASSERT_GT(first.front(), kHeard);
    ASSERT_GT(second.front(), kHeard);
    for (int round = 1; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round + 1));
        // Right after the round before: MP3 frames pad a piece by a few hundredths of a second.
        EXPECT_NEAR(begins[round] - begins[round - 1], kPieceSeconds, 0.15)
            << "a gap or a cut between rounds";
        EXPECT_GT(first[round], 0.5 * first.front()) << "the first half is not heard again";
        EXPECT_GT(second[round], 0.5 * second.front()) << "the second half is not heard again";
    }
    EXPECT_LT(music_after, 0.1 * first.front()) << "the music goes on after Stop";
}

// An evening with the music off: the hall quiet for ten seconds before the first draw and again
// before the third, the other draws started soon after a fanfare. Every roll is heard from a
// quarter second after Start, without a break: a stream the sound server let run dry while
// nothing played must not make the first ticks wait.
TEST_F(WindowsSoundTest, TickFromTheFirstQuarterSecondOfEveryRollAlsoAfterAQuietPause) {
    ASSERT_NO_THROW(session_.start_sound_server());
    ASSERT_NO_FATAL_FAILURE(start_windows(one_at_a_time(false)));
    ASSERT_NO_FATAL_FAILURE(choose_level());
    ASSERT_NO_THROW(session_.start_recording(session_.temp_root() / "hall.raw"));
    const Clock::time_point began = Clock::now();
    struct Draw {
        int pause_ms = 0;  // quiet before Start
        Clock::time_point start_at, stop_at;
        double start = 0, tick = 0, quietest = 0, heard_after = -1;
    };
    std::vector<Draw> draws;
    for (int pause_ms : {10000, 2000, 10000, 2000}) {
        draws.emplace_back();
        draws.back().pause_ms = pause_ms;
    }
    for (std::size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE("draw " + std::to_string(i + 1));
        Session::sleep_ms(draws[i].pause_ms);
        ASSERT_NO_FATAL_FAILURE(draw(draws[i].start_at, draws[i].stop_at, 1600));
    }
    Session::sleep_ms(1500);
    const HallRecording hall = session_.stop_recording();
    ASSERT_FALSE(wait_for_results(draws.size()).empty());

    const double quiet_from = hall.at(began) + 0.2;
    std::printf("tick under Wine, band %s Hz, from Start + 0.25 s for 1 s:\n", kTickBand.c_str());
    std::vector<double> ticks;
    for (Draw& d : draws) {
        d.start = hall.at(d.start_at);
        d.tick = hall.level(d.start + 0.25, 1.0, kTickBand);
        d.quietest = 1;
        for (double t = d.start + 0.25; t + 0.1 <= d.start + 1.25; t += 0.1)
            d.quietest = std::min(d.quietest, hall.level(t, 0.1, kTickBand));
        ticks.push_back(d.tick);
    }
    std::sort(ticks.begin(), ticks.end());
    const double typical = ticks[ticks.size() / 2];
    for (std::size_t i = 0; i < draws.size(); ++i) {
        Draw& d = draws[i];
        d.heard_after = rises_after(hall, d.start, d.start + 1.25, kTickBand, 0.1 * typical);
        std::printf(
            "  draw %zu after %5.1f s of quiet, Start at %6.2f s: level %.4f, quietest 100 ms %.4f, "
            "heard %.2f s after Start\n",
            i + 1, d.pause_ms / 1000.0, d.start, d.tick, d.quietest, d.heard_after);
    }
    const double before = hall.level(quiet_from, draws.front().start - 0.3 - quiet_from);
    std::printf("  before the first Start (%.1f s): %.4f\n", draws.front().start - 0.3 - quiet_from, before);

    EXPECT_LT(before, 0.002) << "sound before the first draw";
    for (std::size_t i = 0; i < draws.size(); ++i) {
        const Draw& d = draws[i];
        SCOPED_TRACE("draw " + std::to_string(i + 1) + " from " + std::to_string(d.start) + " s");
        EXPECT_GT(d.tick, kHeard) << "no tick in the first second of the roll";
        // Every 100 ms from a quarter second after Start: the tick, not silence, nor a stutter.
        EXPECT_GT(d.quietest, 0.25 * typical) << "the tick fails for 100 ms early in the roll";
        EXPECT_GE(d.heard_after, 0) << "the tick is not heard in the first 1.25 s";
        EXPECT_LE(d.heard_after, 0.25) << "the tick sets in late";
    }
}

}  // namespace
}  // namespace tirabel::e2e
