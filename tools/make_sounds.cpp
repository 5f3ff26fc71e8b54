// Writes the two built-in sounds of the draw: the tick started at every rolling frame and the short
// fanfare played once the winners are fixed. Plain C++ on purpose, so the sounds can be regenerated
// on any machine without the desktop toolkit.
//
// Usage: tirabel_make_sounds [output-directory]   (default: current directory)
// Writes tick.wav and result.wav.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace tirabel::tools {
namespace {

constexpr int sample_rate = 44100;
constexpr int channel_count = 2;
constexpr int bits_per_sample = 16;
constexpr int bytes_per_frame = channel_count * bits_per_sample / 8;
constexpr int header_size = 44;

// The program ships sounds of exactly these sizes; the player side may rely on them.
constexpr std::uint32_t tick_data_bytes = 11296;
constexpr std::uint32_t result_data_bytes = 285184;
constexpr std::uintmax_t tick_file_bytes = 11340;
constexpr std::uintmax_t result_file_bytes = 285228;

static_assert(tick_data_bytes % bytes_per_frame == 0);
static_assert(result_data_bytes % bytes_per_frame == 0);
static_assert(header_size + tick_data_bytes == tick_file_bytes);
static_assert(header_size + result_data_bytes == result_file_bytes);

constexpr double two_pi = 2.0 * std::numbers::pi;

// One stereo frame before quantisation, in the range -1..1.
struct Frame {
    double left = 0.0;
    double right = 0.0;
};

using Buffer = std::vector<Frame>;

// Small deterministic noise source, so that regenerating gives byte-identical files everywhere
// (the standard distributions may give other numbers with another standard library).
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}

    double next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state_;
};

void put_u16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xff));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put_u32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>((v >> shift) & 0xff));
}

void put_tag(std::vector<unsigned char>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

std::int16_t quantise(double v) {
    const double scaled = std::round(std::clamp(v, -1.0, 1.0) * 32767.0);
    return static_cast<std::int16_t>(scaled);
}

// Scales the buffer so its loudest sample sits at `peak` (a little below full scale), which keeps the
// sound free of clipping whatever the partials add up to.
void normalise(Buffer& buffer, double peak) {
    double loudest = 0.0;
    for (const Frame& f : buffer) loudest = std::max({loudest, std::abs(f.left), std::abs(f.right)});
    if (loudest <= 0.0) return;
    const double gain = peak / loudest;
    for (Frame& f : buffer) {
        f.left *= gain;
        f.right *= gain;
    }
}

// Raised-cosine fade over the last `seconds` of the buffer, ending in true silence.
void fade_out(Buffer& buffer, double seconds) {
    const auto length = std::min(buffer.size(), static_cast<std::size_t>(seconds * sample_rate));
    const std::size_t start = buffer.size() - length;
    for (std::size_t i = 0; i < length; ++i) {
        const double x = static_cast<double>(i + 1) / static_cast<double>(length);
        const double g = 0.5 * (1.0 + std::cos(std::numbers::pi * x));
        buffer[start + i].left *= g;
        buffer[start + i].right *= g;
    }
}

// Short raised-cosine fade at the start, so the first sample does not jump out of silence.
void fade_in(Buffer& buffer, double seconds) {
    const auto length = std::min(buffer.size(), static_cast<std::size_t>(seconds * sample_rate));
    for (std::size_t i = 0; i < length; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(length);
        const double g = 0.5 * (1.0 - std::cos(std::numbers::pi * x));
        buffer[i].left *= g;
        buffer[i].right *= g;
    }
}

bool write_wave(const std::filesystem::path& path, const Buffer& buffer, std::uint32_t data_bytes,
                std::uintmax_t file_bytes) {
    if (buffer.size() * bytes_per_frame != data_bytes) {
        std::fprintf(stderr, "%s: %zu frames do not fill %u data bytes\n", path.string().c_str(),
                     buffer.size(), data_bytes);
        return false;
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(header_size + data_bytes);
    put_tag(bytes, "RIFF");
    put_u32(bytes, 36 + data_bytes);
    put_tag(bytes, "WAVE");
    put_tag(bytes, "fmt ");
    put_u32(bytes, 16);
    put_u16(bytes, 1);  // PCM
    put_u16(bytes, channel_count);
    put_u32(bytes, sample_rate);
    put_u32(bytes, sample_rate * bytes_per_frame);
    put_u16(bytes, bytes_per_frame);
    put_u16(bytes, bits_per_sample);
    put_tag(bytes, "data");
    put_u32(bytes, data_bytes);
    for (const Frame& f : buffer) {
        put_u16(bytes, static_cast<std::uint16_t>(quantise(f.left)));
        put_u16(bytes, static_cast<std::uint16_t>(quantise(f.right)));
    }

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write\n", path.string().c_str());
        return false;
    }
    const std::uintmax_t written = std::filesystem::file_size(path);
    if (written != file_bytes) {
        std::fprintf(stderr, "%s: %ju bytes written, %ju expected\n", path.string().c_str(), written,
                     file_bytes);
        return false;
    }
    std::printf("%s: %ju bytes\n", path.string().c_str(), written);
    return true;
}

// A wood-block knock: a few inharmonic, quickly damped modes plus a very short noise burst for the
// attack. Kept well below full scale because it repeats at every frame of the roll.
Buffer make_tick() {
    constexpr std::size_t frames = tick_data_bytes / bytes_per_frame;
    struct Mode {
        double frequency;
        double amplitude;
        double decay_seconds;
    };
    constexpr std::array<Mode, 4> modes{{
        {1180.0, 1.00, 0.0120},
        {2630.0, 0.55, 0.0070},
        {4120.0, 0.30, 0.0045},
        {620.0, 0.35, 0.0160},
    }};
    constexpr double burst_seconds = 0.0015;

    Buffer buffer(frames);
    Noise noise(0x7157u);
    double lowpassed = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sample_rate;
        double v = 0.0;
        for (const Mode& m : modes)
            v += m.amplitude * std::exp(-t / m.decay_seconds) * std::sin(two_pi * m.frequency * t);
        // The burst is gently low-passed so the attack clicks rather than hisses.
        lowpassed += 0.45 * (noise.next() - lowpassed);
        if (t < burst_seconds) v += 0.6 * lowpassed * (1.0 - t / burst_seconds);
        // Tiny width: the right side a touch darker than the left.
        buffer[i] = {v, 0.92 * v};
    }
    fade_in(buffer, 0.0003);
    fade_out(buffer, 0.010);
    normalise(buffer, 0.50);
    return buffer;
}

// One brass-like voice: harmonics with falling strength, a quick attack, a decay to a sustain level
// and a gentle vibrato that sets in after the attack.
struct Note {
    double frequency;
    double start_seconds;
    double length_seconds;  // until the release begins
    double loudness;
    double pan;  // -1 left .. +1 right
};

void add_note(Buffer& buffer, const Note& note) {
    constexpr double attack = 0.012;
    constexpr double decay = 0.090;
    constexpr double sustain = 0.62;
    constexpr double release = 0.180;
    constexpr std::array<double, 7> harmonics{1.00, 0.55, 0.38, 0.24, 0.15, 0.09, 0.05};

    const auto first = static_cast<std::size_t>(note.start_seconds * sample_rate);
    const double total = note.length_seconds + release;
    const double left_gain = std::cos((note.pan + 1.0) * std::numbers::pi / 4.0);
    const double right_gain = std::sin((note.pan + 1.0) * std::numbers::pi / 4.0);
    double phase = 0.0;
    for (std::size_t i = first; i < buffer.size(); ++i) {
        const double t = static_cast<double>(i - first) / sample_rate;
        if (t >= total) break;

        double envelope;
        if (t < attack)
            envelope = t / attack;
        else if (t < attack + decay)
            envelope = 1.0 - (1.0 - sustain) * (t - attack) / decay;
        else
            envelope = sustain;
        if (t > note.length_seconds) envelope *= 1.0 - (t - note.length_seconds) / release;

        const double vibrato_depth = t < 0.15 ? 0.0 : std::min(1.0, (t - 0.15) / 0.25) * 0.004;
        const double frequency = note.frequency * (1.0 + vibrato_depth * std::sin(two_pi * 5.5 * t));
        phase += two_pi * frequency / sample_rate;

        // Upper harmonics fade faster than the fundamental, as in a real horn after the attack.
        double v = 0.0;
        for (std::size_t h = 0; h < harmonics.size(); ++h) {
            const double n = static_cast<double>(h + 1);
            if (note.frequency * n > 16000.0) break;
            const double brightness = std::exp(-t * 0.9 * (n - 1.0));
            v += harmonics[h] * (0.55 + 0.45 * brightness) * std::sin(n * phase);
        }
        v *= envelope * note.loudness;
        buffer[i].left += v * left_gain;
        buffer[i].right += v * right_gain;
    }
}

// A rising C major arpeggio (C5 E5 G5 C6) and a held final chord over a low C, faded out at the end.
Buffer make_fanfare() {
    constexpr std::size_t frames = result_data_bytes / bytes_per_frame;
    constexpr double c4 = 261.63, c5 = 523.25, e5 = 659.26, g5 = 783.99, c6 = 1046.50;
    constexpr double step = 0.105;
    constexpr double chord_at = 4 * step + 0.02;
    const double chord_length = static_cast<double>(frames) / sample_rate - chord_at;

    Buffer buffer(frames);
    const std::array<Note, 4> arpeggio{{
        {c5, 0 * step, 0.085, 0.80, -0.35},
        {e5, 1 * step, 0.085, 0.75, -0.10},
        {g5, 2 * step, 0.085, 0.72, 0.10},
        {c6, 3 * step, 0.085, 0.70, 0.35},
    }};
    for (const Note& n : arpeggio) add_note(buffer, n);

    const std::array<Note, 5> chord{{
        {c4, chord_at, chord_length, 0.55, 0.0},
        {c5, chord_at, chord_length, 0.60, -0.30},
        {e5, chord_at, chord_length, 0.50, -0.10},
        {g5, chord_at, chord_length, 0.50, 0.15},
        {c6, chord_at + 0.01, chord_length, 0.55, 0.30},
    }};
    for (const Note& n : chord) add_note(buffer, n);

    fade_in(buffer, 0.002);
    fade_out(buffer, 0.55);
    normalise(buffer, 0.80);
    return buffer;
}

}  // namespace
}  // namespace tirabel::tools

int main(int argc, char** argv) {
    using namespace tirabel::tools;
    const std::filesystem::path directory = argc > 1 ? argv[1] : ".";
    std::error_code error;
    std::filesystem::create_directories(directory, error);

    const bool ok =
        write_wave(directory / "tick.wav", make_tick(), tick_data_bytes, tick_file_bytes) &&
        write_wave(directory / "result.wav", make_fanfare(), result_data_bytes, result_file_bytes);
    return ok ? 0 : 1;
}
