#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tirabel::sound {
namespace {

using testing::read_bytes;
using Samples = std::vector<std::int16_t>;

Pcm pcm(int rate, int channels, Samples samples) { return Pcm{rate, channels, std::move(samples)}; }
// Stereo PCM at the stream's own rate, so that what the mixer plays is the samples themselves.
Pcm stereo(Samples samples) { return pcm(kMixRate, 2, std::move(samples)); }

// The next `frames` frames of the stream.
Samples mixed(Mixer& mixer, std::size_t frames) {
    Samples out(frames * kMixChannels, -7);
    mixer.mix(out.data(), frames);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Formats

TEST(ParseWave, ReadsSixteenBitPcmAndRefusesEverythingElse) {
    // RIFF header, a chunk the reader must step over (odd length, padded), fmt, data.
    auto wave = [](int format, int channels, int bits, std::string data, bool with_format = true) {
        auto u16 = [](int v) {
            return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)};
        };
        auto u32 = [&](std::uint32_t v) {
            return u16(static_cast<int>(v & 0xFFFF)) + u16(static_cast<int>(v >> 16));
        };
        std::string body = "WAVE";
        body += "LIST" + u32(3) + "abc" + std::string(1, '\0');
        if (with_format)
            body += "fmt " + u32(16) + u16(format) + u16(channels) + u32(22050) + u32(22050 * channels * 2) +
                    u16(channels * 2) + u16(bits);
        body += "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
        return "RIFF" + u32(static_cast<std::uint32_t>(body.size())) + body;
    };
    const std::string samples("\x01\x00\xFF\xFF\x00\x80\x34\x12", 8);
    const auto pcm = parse_wave(wave(1, 2, 16, samples));
    ASSERT_TRUE(pcm.has_value());
    EXPECT_EQ(pcm->sample_rate, 22050);
    EXPECT_EQ(pcm->channels, 2);
    EXPECT_EQ(pcm->samples, (Samples{1, -1, -32768, 0x1234}));

    const struct {
        const char* what;
        std::string bytes;
    } refused[] = {
        {"nothing", ""},
        {"not a wave", "RIFF\x04\0\0\0AVI "},
        {"floating point", wave(3, 2, 16, samples)},
        {"8-bit", wave(1, 2, 8, samples)},
        {"no channels", wave(1, 0, 16, samples)},
        {"data before its format", wave(1, 2, 16, samples, false)},
        {"a chunk longer than the file", wave(1, 2, 16, samples).substr(0, 60)},
    };
    for (const auto& c : refused) EXPECT_FALSE(parse_wave(c.bytes).has_value()) << c.what;

    // The built-in sounds, as the program plays them: already in the stream's format.
    for (const char* name : {"tick.wav", "result.wav"}) {
        const std::string bytes = read_bytes(std::string(TIRABEL_ASSET_DIR) + "/" + name);
        const auto built_in = parse_wave(bytes);
        ASSERT_TRUE(built_in.has_value()) << name;
        EXPECT_EQ(built_in->samples.size() * 2, bytes.size() - 44) << name;
        EXPECT_EQ(to_mix_format(*built_in), built_in->samples) << name;
    }
}

TEST(MixFormat, EverySoundBecomesStereoAt44100) {
    const struct {
        const char* what;
        Pcm in;
        Samples out;
    } cases[] = {
        {"the stream's own format stays as it is", stereo({1, -1, 300, -300}), {1, -1, 300, -300}},
        {"mono goes to both channels", pcm(kMixRate, 1, {5, -6}), {5, 5, -6, -6}},
        {"a third channel is left out", pcm(kMixRate, 3, {1, 2, 3, 4, 5, 6}), {1, 2, 4, 5}},
        // A quarter of the rate: four frames for each, on straight lines between the samples,
        // the last one held.
        {"11,025 Hz", pcm(11025, 1, {0, 400, -400}), {0,    0,    100,  100,  200,  200,  300,  300,
                                                      400,  400,  200,  200,  0,    0,    -200, -200,
                                                      -400, -400, -400, -400, -400, -400, -400, -400}},
        {"22,050 Hz stereo", pcm(22050, 2, {0, 10, 100, -10}), {0, 10, 50, 0, 100, -10, 100, -10}},
        {"no samples", stereo({}), {}},
        {"no rate", pcm(0, 2, {1, 2}), {}},
        {"no channels", pcm(kMixRate, 0, {1, 2}), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(to_mix_format(c.in), c.out) << c.what;

    // A movie's bytes: unsigned around 128, eight bits made sixteen.
    const Pcm clip = clip_pcm(std::string("\x80\xFF\x00\x81", 4));
    EXPECT_EQ(clip.sample_rate, 11025);
    EXPECT_EQ(clip.channels, 1);
    EXPECT_EQ(clip.samples, (Samples{0, 127 * 256, -32768, 256}));
}

// ---------------------------------------------------------------------------------------------
// The mix

TEST(Mixer, TheTickStartsAgainAtEveryStrikeAndSilenceFollowsIt) {
    Mixer mixer(stereo({1, -1, 2, -2, 3, -3}), stereo({50, 50}), Volumes{});
    EXPECT_EQ(mixed(mixer, 2), (Samples{0, 0, 0, 0})) << "silent before the first strike";
    mixer.strike_tick();
    EXPECT_EQ(mixed(mixer, 2), (Samples{1, -1, 2, -2}));
    EXPECT_EQ(mixed(mixer, 2), (Samples{3, -3, 0, 0})) << "the tick runs on across reads, then silence";
    mixer.strike_tick();
    EXPECT_EQ(mixed(mixer, 1), (Samples{1, -1}));
    mixer.strike_tick();  // the next frame comes before the tick is over: it cuts it
    EXPECT_EQ(mixed(mixer, 4), (Samples{1, -1, 2, -2, 3, -3, 0, 0}));
}

TEST(Mixer, TheTickAndTheFanfareReplaceEachOtherAndTheClipAndMusicPlayAlong) {
    Mixer mixer(stereo({1, 1, 1, 1, 1, 1}), stereo({100, 100, 100, 100, 100, 100}), Volumes{});
    mixer.strike_tick();
    EXPECT_EQ(mixed(mixer, 1), (Samples{1, 1}));
    mixer.play_result();  // after Stop: the fanfare, no more tick
    EXPECT_EQ(mixed(mixer, 1), (Samples{100, 100}));
    mixer.play_clip(stereo({1000, 2000, 1000, 2000, 1000, 2000}));
    const Samples music{10000, 20000, 10000, 20000};
    mixer.music().push(music.data(), 2);
    EXPECT_EQ(mixed(mixer, 1), (Samples{11100, 22100})) << "fanfare, clip and music together";
    mixer.strike_tick();  // the next draw: the tick cuts the fanfare, the clip plays on
    EXPECT_EQ(mixed(mixer, 1), (Samples{11001, 22001}));
    mixer.play_clip(stereo({-5, -5}));  // a new clip replaces the one playing
    EXPECT_EQ(mixed(mixer, 1), (Samples{-4, -4})) << "music used up, the tick and the new clip";
    mixer.stop_clip();
    mixer.strike_tick();
    EXPECT_EQ(mixed(mixer, 1), (Samples{1, 1}));

    mixer.play_clip(stereo({7, 7, 7, 7}));
    mixer.music().push(music.data(), 2);
    mixer.stop_all();  // Stop: the tick, the clip and the music that waited
    EXPECT_EQ(mixed(mixer, 2), (Samples{0, 0, 0, 0}));
    EXPECT_EQ(mixer.music().waiting(), 0u);
}

TEST(Mixer, EachVoiceAtItsVolumeAndTheSumHeldToSixteenBits) {
    Mixer mixer(stereo({16000, -16000}), stereo({20000, 20000}), Volumes{0.5, 1, 0.25, 0});
    mixer.strike_tick();
    EXPECT_EQ(mixed(mixer, 1), (Samples{8000, -8000}));
    mixer.play_clip(stereo({-32768, 32767}));
    const Samples music{32767, 32767};
    mixer.music().push(music.data(), 1);
    mixer.play_result();
    EXPECT_EQ(mixed(mixer, 1), (Samples{20000 - 8192, 20000 + 8191})) << "music at 0, clip at a quarter";

    // Out of range volumes count as the nearest end; loud voices together are held at the ends
    // of the range instead of wrapping round.
    Mixer loud(stereo({30000, -30000}), stereo({}), Volumes{7, 1, 1, 1});
    loud.strike_tick();
    loud.play_clip(stereo({30000, -30000}));
    EXPECT_EQ(mixed(loud, 1), (Samples{32767, -32768}));
}

TEST(MusicQueue, HoldsWhatTheDecoderGaveUntilPlayedAndSaysWhenToGoRound) {
    Mixer mixer(stereo({}), stereo({}), Volumes{});
    MusicQueue& music = mixer.music();
    EXPECT_EQ(music.wanted(3), 3u);
    const Samples piece{1, 1, 2, 2, 3, 3, 4, 4};
    music.push(piece.data(), 2);
    EXPECT_EQ(music.waiting(), 2u);
    EXPECT_EQ(music.wanted(3), 1u);
    EXPECT_EQ(music.wanted(1), 0u);
    EXPECT_EQ(mixed(mixer, 1), (Samples{1, 1}));
    music.push(piece.data() + 4, 2);  // more arrives while some waits: it goes behind
    EXPECT_EQ(mixed(mixer, 4), (Samples{2, 2, 3, 3, 4, 4, 0, 0})) << "silence once nothing waits";
    EXPECT_TRUE(music.piece_ended()) << "the piece gave music: again from the top";

    // Round after round, four frames in and three out: every frame plays once, in order.
    auto frame = [](int n) { return static_cast<std::int16_t>(n % 4 + 1); };
    for (int round = 0; round < 1000; ++round) {
        music.push(piece.data(), 4);
        Samples expected;
        for (int n = 3 * round; n < 3 * round + 3; ++n) expected.insert(expected.end(), {frame(n), frame(n)});
        ASSERT_EQ(mixed(mixer, 3), expected) << "round " << round;
    }
    EXPECT_EQ(music.waiting(), 1000u);

    // The end of a piece that gave nothing this time round (an undecodable file): no start
    // again, but what waits still plays.
    EXPECT_TRUE(music.piece_ended());
    EXPECT_FALSE(music.piece_ended());
    EXPECT_EQ(mixed(mixer, 1), (Samples{frame(3000), frame(3000)}));

    music.clear();
    EXPECT_EQ(music.waiting(), 0u);
    EXPECT_EQ(mixed(mixer, 1), (Samples{0, 0}));
    music.push(piece.data(), 1);
    music.clear();  // a new piece: what came before is forgotten, and whether it gave music
    EXPECT_FALSE(music.piece_ended());
}

}  // namespace
}  // namespace tirabel::sound
