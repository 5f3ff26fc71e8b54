/*
 * Turns a WAVE file's bytes into 16-bit PCM, and plays such a tick from its top each time it is
 * struck, with silence after it. A train starts at the tick's end, so read writes only silence
 * until struck_ is set; the next read then starts the tick again.
 */
#include "platform/tick_train.h"

#include <algorithm>

namespace tirabel::platform {

namespace {

// Little-endian: bytes 0x34 0x12 give 0x1234.
std::uint32_t le(std::string_view b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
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
        // Compared with what is left, not added to `at`, so a huge size cannot wrap round.
        if (size > b.size() - body) return std::nullopt;
        if (id == "fmt ") {
            // Only uncompressed PCM (format 1) of 16 bits a sample is taken.
            if (size < 16 || le(b, body, 2) != 1 || le(b, body + 14, 2) != 16) return std::nullopt;
            pcm.channels = static_cast<int>(le(b, body + 2, 2));
            pcm.sample_rate = static_cast<int>(le(b, body + 4, 4));
            if (pcm.channels < 1 || pcm.channels > 8 || pcm.sample_rate < 1000 || pcm.sample_rate > 384000)
                return std::nullopt;
            format_seen = true;
        } else if (id == "data") {
            if (!format_seen) return std::nullopt;
            // A partial frame at the end is dropped: 10 bytes of stereo give 2 frames.
            const std::size_t frames = size / (2 * static_cast<std::size_t>(pcm.channels));
            pcm.samples.resize(frames * static_cast<std::size_t>(pcm.channels));
            for (std::size_t i = 0; i < pcm.samples.size(); ++i)
                pcm.samples[i] = static_cast<std::int16_t>(le(b, body + 2 * i, 2));
            return pcm;
        }
        at = body + size + (size & 1);  // chunks keep an even length
    }
    return std::nullopt;
}

TickTrain::TickTrain(Pcm tick) : tick_(std::move(tick)), at_(tick_.samples.size()) {}

void TickTrain::read(std::int16_t* out, std::size_t frames) {
    if (struck_) {
        struck_ = false;
        at_ = 0;
    }
    const auto channels = static_cast<std::size_t>(tick_.channels);
    const std::size_t wanted = frames * channels;
    // Past the tick's end nothing is copied and the whole of `out` is zeroed.
    const std::size_t from_tick = std::min(wanted, tick_.samples.size() - at_);
    std::copy_n(tick_.samples.begin() + static_cast<std::ptrdiff_t>(at_), from_tick, out);
    std::fill(out + from_tick, out + wanted, std::int16_t{0});
    at_ += from_tick;
}

}  // namespace tirabel::platform
