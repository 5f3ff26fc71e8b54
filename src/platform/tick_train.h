#pragma once
// The rolling sound as one steady stream. The draw asks for its tick at every frame, and on a
// sound server a sample started afresh every 30 ms (a new stream each time) may never be heard:
// the stream is stopped again before the server has played any of it. Here the tick is struck
// into one stream that keeps running: each strike starts the tick again where the stream is,
// cutting the one sounding, as restarting the sample would; after the tick comes silence.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tirabel::platform {

// 16-bit PCM sound as a WAV file holds it: interleaved samples.
struct Pcm {
    int sample_rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
};

// The PCM of a RIFF WAV file of 16-bit integer samples; nothing for anything else.
std::optional<Pcm> parse_wave(std::string_view bytes);

class TickTrain {
public:
    explicit TickTrain(Pcm tick);

    const Pcm& tick() const { return tick_; }
    int bytes_per_frame() const { return 2 * tick_.channels; }
    // The next frame read starts the tick from its beginning.
    void strike() { struck_ = true; }
    // Fills `frames` frames of the stream.
    void read(std::int16_t* out, std::size_t frames);

private:
    Pcm tick_;
    std::size_t at_ = 0;  // next sample of the tick; its end once the tick has sounded
    bool struck_ = false;
};

}  // namespace tirabel::platform
