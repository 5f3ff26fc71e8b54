/*
 * Turns sounds into interleaved 16-bit samples at kMixRate with kMixChannels channels and mixes
 * them. parse_wave reads 16-bit PCM from a RIFF/WAVE file, clip_pcm reads unsigned 8-bit samples
 * at 11025 Hz, and to_mix_format resamples either of them by linear interpolation. A Mixer
 * converts the tick and result sounds once, when it is built, and plays both through the one voice
 * sound_; a second voice plays a clip, and a MusicQueue holds music pushed in from outside. Each
 * voice and the queue move their own read position forward, so a call to mix uses up what it adds.
 * All levels are Q15 gains.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>

namespace tirabel::sound {

namespace {

// Reads `bytes` bytes at `at`, lowest byte first: the bytes 0x10 0x27 give 0x2710, which is 10000.
// The caller keeps `at + bytes` inside `b`.
std::uint32_t le(std::string_view b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// A level from 0 to 1 as a factor of 2^15, so that a sample at full level is added unchanged.
std::int32_t q15(double level) {
    // A level of 1 gives 32768, and (s * 32768) >> 15 is s again. A level of 0.5 gives 16384,
    // which halves each sample.
    return static_cast<std::int32_t>(std::lround(std::clamp(level, 0.0, 1.0) * 32768));
}

void add_scaled(std::int32_t* mix, const std::int16_t* samples, std::size_t count, std::int32_t gain) {
    for (std::size_t i = 0; i < count; ++i) mix[i] += (static_cast<std::int32_t>(samples[i]) * gain) >> 15;
}

}  // namespace

std::optional<Pcm> parse_wave(std::string_view b) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return std::nullopt;
    Pcm pcm;
    bool format_seen = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string_view id = b.substr(at, 4);
        const std::size_t size = le(b, at + 4, 4);
        const std::size_t body = at + 8;
        // Written as a subtraction so that `body + size` cannot overflow. The loop condition keeps
        // `body` no greater than `b.size()`.
        if (size > b.size() - body) return std::nullopt;
        if (id == "fmt ") {
            // Format tag 1 is plain PCM, and offset 14 holds the bits per sample. Any other format
            // or sample width is refused.
            if (size < 16 || le(b, body, 2) != 1 || le(b, body + 14, 2) != 16) return std::nullopt;
            pcm.channels = static_cast<int>(le(b, body + 2, 2));
            pcm.sample_rate = static_cast<int>(le(b, body + 4, 4));
            if (pcm.channels < 1 || pcm.channels > 8 || pcm.sample_rate < 1000 || pcm.sample_rate > 384000)
                return std::nullopt;
            format_seen = true;
        } else if (id == "data") {
            if (!format_seen) return std::nullopt;
            // A trailing part of a frame is dropped: 10 bytes of stereo give 2 frames, which is 4
            // samples.
            const std::size_t frames = size / (2 * static_cast<std::size_t>(pcm.channels));
            pcm.samples.resize(frames * static_cast<std::size_t>(pcm.channels));
            for (std::size_t i = 0; i < pcm.samples.size(); ++i)
                pcm.samples[i] = static_cast<std::int16_t>(le(b, body + 2 * i, 2));
            // The first data chunk ends the walk, and any chunks after it are never read.
            return pcm;
        }
        // An odd-sized chunk is followed by one pad byte.
        at = body + size + (size & 1);  // chunks keep an even length
    }
    return std::nullopt;
}

Pcm clip_pcm(std::string_view samples) {
    // Each byte is centred on 128: 0 gives -32768, 128 gives 0 and 255 gives 32512.
    Pcm pcm{11025, 1, std::vector<std::int16_t>(samples.size())};
    for (std::size_t i = 0; i < samples.size(); ++i)
        pcm.samples[i] =
            static_cast<std::int16_t>((static_cast<int>(static_cast<std::uint8_t>(samples[i])) - 128) * 256);
    return pcm;
}

std::vector<std::int16_t> to_mix_format(const Pcm& pcm) {
    if (pcm.sample_rate <= 0 || pcm.channels <= 0) return {};
    const auto channels = static_cast<std::size_t>(pcm.channels);
    const std::size_t in_frames = pcm.samples.size() / channels;
    if (in_frames == 0) return {};
    const auto rate = static_cast<std::uint64_t>(pcm.sample_rate);
    // Rounded up. For example, 100 frames at 11025 Hz give (4410000 + 11024) / 11025 = 400 frames.
    const std::uint64_t out_frames = (in_frames * kMixRate + rate - 1) / rate;
    std::vector<std::int16_t> out(static_cast<std::size_t>(out_frames) * kMixChannels);
    // For a mono sound this is 0, so every output channel after the first copies channel 0.
    const std::size_t right = std::min<std::size_t>(1, channels - 1);  // a mono sound's one channel
    for (std::uint64_t j = 0; j < out_frames; ++j) {
        // Output frame j lies at input frame j * rate / 44100: between frames i and i + 1
        // (the last one held), `part` 44,100ths of the way.
        const std::uint64_t position = j * rate;
        const std::size_t i = static_cast<std::size_t>(position / kMixRate);
        // For example, at 11025 Hz frame j = 3 gives position 33075, so i = 0 and part = 33075:
        // three quarters of the way to frame 1.
        const auto part = static_cast<std::int64_t>(position % kMixRate);
        const std::size_t next = std::min(i + 1, in_frames - 1);
        for (std::size_t c = 0; c < kMixChannels; ++c) {
            const std::size_t from = c == 0 ? 0 : right;
            const std::int64_t a = pcm.samples[i * channels + from], b = pcm.samples[next * channels + from];
            out[static_cast<std::size_t>(j) * kMixChannels + c] =
                static_cast<std::int16_t>(a + (b - a) * part / kMixRate);
        }
    }
    return out;
}

void MusicQueue::push(const std::int16_t* frames, std::size_t count) {
    if (count == 0) return;
    // What has been played goes once it is half of what is held: the buffer stays about
    // twice what waits, and the move is paid for once per buffer's worth of music.
    if (taken_ > 0 && taken_ >= samples_.size() / 2) {
        samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(taken_));
        taken_ = 0;
    }
    samples_.insert(samples_.end(), frames, frames + count * kMixChannels);
    delivered_ = true;
}

// Tells whether any music was pushed since the last call, and clears that flag.
bool MusicQueue::piece_ended() {
    const bool again = delivered_;
    delivered_ = false;
    return again;
}

void MusicQueue::clear() {
    samples_.clear();
    taken_ = 0;
    delivered_ = false;
}

void MusicQueue::add_to(std::int32_t* mix, std::size_t count, std::int32_t gain) {
    // When the queue runs short, the rest of the block gets no music.
    const std::size_t n = std::min(count, samples_.size() - taken_);
    add_scaled(mix, samples_.data() + taken_, n, gain);
    taken_ += n;
}

void Mixer::Voice::add_to(std::int32_t* mix, std::size_t count) {
    if (samples == nullptr) return;
    const std::size_t n = std::min(count, samples->size() - at);
    add_scaled(mix, samples->data() + at, n, gain);
    at += n;
    // A finished voice is dropped, so later blocks skip it.
    if (at == samples->size()) samples = nullptr;
}

Mixer::Mixer(const Pcm& tick, const Pcm& result, const Volumes& volumes)
    : tick_(to_mix_format(tick)),
      result_(to_mix_format(result)),
      tick_gain_(q15(volumes.tick)),
      result_gain_(q15(volumes.result)),
      clip_gain_(q15(volumes.clip)),
      music_gain_(q15(volumes.music)) {}

void Mixer::strike_tick() { sound_.start(tick_, tick_gain_); }

void Mixer::play_result() { sound_.start(result_, result_gain_); }

void Mixer::play_clip(const Pcm& clip) {
    clip_voice_.samples = nullptr;  // it reads clip_, which is replaced now
    clip_ = to_mix_format(clip);
    clip_voice_.start(clip_, clip_gain_);
}

void Mixer::stop_clip() { clip_voice_.samples = nullptr; }

void Mixer::stop_all() {
    sound_.samples = nullptr;
    clip_voice_.samples = nullptr;
    music_.clear();
}

// `out` must have room for `frames * kMixChannels` samples.
void Mixer::mix(std::int16_t* out, std::size_t frames) {
    // In blocks, each summed at full width before it is held to 16 bits.
    constexpr std::size_t kBlock = 512 * kMixChannels;
    std::int32_t sum[kBlock];
    for (std::size_t left = frames * kMixChannels; left > 0;) {
        const std::size_t n = std::min(left, kBlock);
        std::fill_n(sum, n, 0);
        sound_.add_to(sum, n);
        clip_voice_.add_to(sum, n);
        music_.add_to(sum, n, music_gain_);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = static_cast<std::int16_t>(std::clamp(sum[i], -32768, 32767));
        out += n;
        left -= n;
    }
}

}  // namespace tirabel::sound
