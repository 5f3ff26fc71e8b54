#pragma once
// The mix as an output takes it. A sound output mixes its streams at a format of its own, and
// not every one converts what it is given: under some systems a stream opens only at the
// output's own rate, channels and sample format. The stream is then opened at those, and the
// mix (sound/mixer.h) converted on its way into it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tirabel::sound {

enum class SampleFormat { u8, s16, s32, f32 };

struct OutputFormat {
    int rate = 0;
    int channels = 0;
    SampleFormat sample = SampleFormat::s16;
    std::size_t frame_bytes() const;
};

// Turns the mix, frame after frame, into an output's format: resampled by straight lines
// between its frames (carried over from one piece to the next, so that pieces join without a
// click), both channels on a stereo output, their mean on a mono one, silence on any further
// channel.
class OutputConverter {
public:
    // `format` needs a rate and at least one channel.
    explicit OutputConverter(const OutputFormat& format);

    // How many frames of the mix fill at most `bytes` of the output once converted.
    std::size_t mix_frames_for(std::size_t bytes) const;
    // Appends `frames` frames of the mix, converted, to `out`.
    void convert(const std::int16_t* mix, std::size_t frames, std::vector<char>& out);

private:
    void put(double left, double right, std::vector<char>& out) const;

    OutputFormat format_;
    std::uint64_t rate_;           // of the output, at least 1
    std::uint64_t converted_ = 0;  // frames of the mix converted so far
    std::uint64_t made_ = 0;       // frames of the output made so far
    double held_[2] = {0, 0};      // the last frame of the mix converted
};

}  // namespace tirabel::sound
