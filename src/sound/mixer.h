#pragma once
// Every sound of the program mixed into one stream: the rolling tick, the fanfare after the
// winners, a movie's bursts and the music. A sound server lets a stream wait behind up to two
// seconds of silence when it opens on a quiet output, so the program keeps one stream open for
// its whole life and plays each sound as a voice in it. This is the arithmetic of that mix,
// without any sound device: what plays when, at what level, and in which format.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tirabel::sound {

// The stream: 44,100 frames a second of two interleaved 16-bit channels.
inline constexpr int kMixRate = 44100;
inline constexpr int kMixChannels = 2;
inline constexpr int kMixFrameBytes = 2 * kMixChannels;

// 16-bit PCM as a WAV file holds it: interleaved samples.
struct Pcm {
    int sample_rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
};

// The PCM of a RIFF WAV file of 16-bit integer samples; nothing for anything else.
std::optional<Pcm> parse_wave(std::string_view bytes);

// A movie's sound as the movie file holds it (11,025 Hz, 8-bit unsigned, mono) as PCM.
Pcm clip_pcm(std::string_view samples);

// `pcm` in the stream's format: resampled to 44,100 Hz by straight lines between its samples,
// a mono sound on both channels, channels past the second left out. Empty for PCM without a
// rate or channels.
std::vector<std::int16_t> to_mix_format(const Pcm& pcm);

// The music as its decoder delivers it, in the stream's format, waiting to be played.
class MusicQueue {
public:
    // How many frames to take from the decoder now so that `ahead` frames wait.
    std::size_t wanted(std::size_t ahead) const { return waiting() < ahead ? ahead - waiting() : 0; }
    std::size_t waiting() const { return (samples_.size() - taken_) / kMixChannels; }
    void push(const std::int16_t* frames, std::size_t count);
    // The decoder has come to the end of the piece: true when it should start it again. A
    // file that gave nothing this time round is not started again (it would be at once, for
    // ever); what waits still plays.
    bool piece_ended();
    // Forgets what waits and where the piece stood (a new piece, or none).
    void clear();

private:
    friend class Mixer;
    // Adds up to `count` waiting samples to `mix` at `gain` (Q15); what is added is gone.
    void add_to(std::int32_t* mix, std::size_t count, std::int32_t gain);

    std::vector<std::int16_t> samples_;
    std::size_t taken_ = 0;   // samples already played from the front of samples_
    bool delivered_ = false;  // the decoder gave something since the piece (re)started
};

// The level of each voice, from 0 (silent) to 1 (as recorded).
struct Volumes {
    double tick = 1, result = 1, clip = 1, music = 1;
};

class Mixer {
public:
    Mixer(const Pcm& tick, const Pcm& result, const Volumes& volumes);

    // The rolling tick from its beginning: a strike cuts the tick sounding, as a sample started
    // again would, and the tick replaces the fanfare.
    void strike_tick();
    // The fanfare from its beginning; it replaces the tick.
    void play_result();
    // A movie's bursts, together with whatever else plays; a new clip replaces the one playing.
    void play_clip(const Pcm& clip);
    void stop_clip();
    // Everything ends: the tick or the fanfare, the clip and the music with what waits of it.
    void stop_all();
    MusicQueue& music() { return music_; }

    // The next `frames` frames of the stream: every voice at its volume, added and held to the
    // 16-bit range; silence where nothing plays.
    void mix(std::int16_t* out, std::size_t frames);
    // Nothing plays, nor waits to be played.
    bool silent() const {
        return sound_.samples == nullptr && clip_voice_.samples == nullptr && music_.waiting() == 0;
    }

private:
    struct Voice {
        const std::vector<std::int16_t>* samples = nullptr;  // nothing: the voice is silent
        std::size_t at = 0;                                  // next sample
        std::int32_t gain = 0;                               // Q15
        void start(const std::vector<std::int16_t>& from, std::int32_t level) {
            samples = &from;
            at = 0;
            gain = level;
        }
        void add_to(std::int32_t* mix, std::size_t count);
    };

    std::vector<std::int16_t> tick_, result_, clip_;
    std::int32_t tick_gain_, result_gain_, clip_gain_, music_gain_;
    Voice sound_;  // the tick or the fanfare: one at a time
    Voice clip_voice_;
    MusicQueue music_;
};

}  // namespace tirabel::sound
