#include "sound/output_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "sound/mixer.h"

namespace tirabel::sound {

std::size_t OutputFormat::frame_bytes() const {
    const std::size_t sample_bytes = sample == SampleFormat::u8 ? 1 : sample == SampleFormat::s16 ? 2 : 4;
    return sample_bytes * static_cast<std::size_t>(std::max(channels, 0));
}

// Output frame n lies at frame n * kMixRate / rate of the mix: worked out whole each time, so
// that no error builds up, and pieces of any size make what the whole would.
OutputConverter::OutputConverter(const OutputFormat& format)
    : format_(format), rate_(static_cast<std::uint64_t>(std::max(format.rate, 1))) {}

std::size_t OutputConverter::mix_frames_for(std::size_t bytes) const {
    const std::size_t room = bytes / std::max<std::size_t>(format_.frame_bytes(), 1);
    if (room == 0) return 0;
    // The last output frame that fits, and the last frame of the mix it may reach.
    const std::uint64_t last = (made_ + room - 1) * kMixRate / rate_;
    return last + 1 > converted_ ? static_cast<std::size_t>(last + 1 - converted_) : 0;
}

void OutputConverter::put(double left, double right, std::vector<char>& out) const {
    for (int c = 0; c < format_.channels; ++c) {
        // On the 16-bit scale, -32768 to 32767.
        const double v = format_.channels == 1 ? (left + right) / 2 : c == 0 ? left : c == 1 ? right : 0;
        char bytes[4];
        std::size_t size = 4;
        switch (format_.sample) {
            // Each held to its format's range: the loudest sample of the mix rounds to one step
            // past the top of a coarser scale (32767 / 256 is 128 steps above the middle of 8
            // bits, where 127 is the most), and a step past the top wraps round to the bottom, a
            // click at every loud peak.
            case SampleFormat::u8: {
                bytes[0] = static_cast<char>(
                    static_cast<std::uint8_t>(std::clamp<long>(std::lround(v / 256) + 128, 0, 255)));
                size = 1;
                break;
            }
            case SampleFormat::s16: {
                const auto s = static_cast<std::int16_t>(std::clamp<long>(std::lround(v), -32768, 32767));
                std::memcpy(bytes, &s, 2);
                size = 2;
                break;
            }
            case SampleFormat::s32: {
                const auto s = static_cast<std::int32_t>(
                    std::clamp<long long>(std::llround(v * 65536), std::numeric_limits<std::int32_t>::min(),
                                          std::numeric_limits<std::int32_t>::max()));
                std::memcpy(bytes, &s, 4);
                break;
            }
            case SampleFormat::f32: {
                const auto s = static_cast<float>(std::clamp(v / 32768, -1.0, 1.0));
                std::memcpy(bytes, &s, 4);
                break;
            }
        }
        out.insert(out.end(), bytes, bytes + size);
    }
}

void OutputConverter::convert(const std::int16_t* mix, std::size_t frames, std::vector<char>& out) {
    if (frames == 0) return;
    // Frame g of the whole mix: the one held from the piece before, or one of this piece.
    const std::uint64_t first = converted_, last = converted_ + frames - 1;
    const auto frame = [&](std::uint64_t g, int channel) {
        return g < first ? held_[channel] : static_cast<double>(mix[(g - first) * 2 + static_cast<std::size_t>(channel)]);
    };
    for (;; ++made_) {
        const std::uint64_t at = made_ * kMixRate;
        const std::uint64_t g = at / rate_;
        // An output frame between the last frame of this piece and the first of the next one
        // waits for the next piece.
        if (g > last || (g == last && at % rate_ != 0)) break;
        const double t = static_cast<double>(at % rate_) / static_cast<double>(rate_);
        double l = frame(g, 0), r = frame(g, 1);
        if (t > 0) {  // then g < last
            l += (frame(g + 1, 0) - l) * t;
            r += (frame(g + 1, 1) - r) * t;
        }
        put(l, r, out);
    }
    held_[0] = mix[(frames - 1) * 2];
    held_[1] = mix[(frames - 1) * 2 + 1];
    converted_ += frames;
}

}  // namespace tirabel::sound
