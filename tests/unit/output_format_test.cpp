#include "sound/output_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "sound/mixer.h"

namespace tirabel::sound {
namespace {

// Seconds of the mix: 441 Hz at half scale on the left, its negative on the right.
std::vector<std::int16_t> tone(int seconds = 1) {
    std::vector<std::int16_t> mix(static_cast<std::size_t>(kMixRate * 2 * seconds));
    for (std::size_t i = 0; i < mix.size() / 2; ++i) {
        const double v = 16384 * std::sin(static_cast<double>(i) * 2 * std::numbers::pi * 441 / kMixRate);
        mix[2 * i] = static_cast<std::int16_t>(std::lround(v));
        mix[2 * i + 1] = static_cast<std::int16_t>(-std::lround(v));
    }
    return mix;
}

// Sample `n` of the output, on the 16-bit scale.
double sample(const std::vector<char>& out, const OutputFormat& f, std::size_t n) {
    const char* at = out.data() + n * (f.frame_bytes() / static_cast<std::size_t>(f.channels));
    switch (f.sample) {
        case SampleFormat::u8: return (static_cast<std::uint8_t>(*at) - 128) * 256.0;
        case SampleFormat::s16: { std::int16_t s; std::memcpy(&s, at, 2); return s; }
        case SampleFormat::s32: { std::int32_t s; std::memcpy(&s, at, 4); return s / 65536.0; }
        case SampleFormat::f32: { float s; std::memcpy(&s, at, 4); return s * 32768.0; }
    }
    return 0;
}

struct Case {
    const char* name;
    OutputFormat format;
    double tolerance;  // on the 16-bit scale: the sample format's step, and the straight lines'
};

class OutputConverterTest : public ::testing::TestWithParam<Case> {};

// Whatever the output's format, it plays the tone: at its own rate, each channel where it
// belongs, in pieces of any size that join as the whole would.
TEST_P(OutputConverterTest, PlaysTheMixAtTheOutputsFormatInPiecesThatJoin) {
    const OutputFormat f = GetParam().format;
    const std::vector<std::int16_t> mix = tone();
    OutputConverter whole(f), pieces(f);
    std::vector<char> at_once, in_pieces;
    whole.convert(mix.data(), mix.size() / 2, at_once);
    for (std::size_t at = 0, n = 1; at < mix.size() / 2; at += n, n = n * 3 % 997 + 1) {
        // Each piece on its own, followed by a frame that is not the mix: nothing past a piece
        // may be read.
        const std::size_t size = std::min(n, mix.size() / 2 - at);
        std::vector<std::int16_t> piece(mix.begin() + static_cast<std::ptrdiff_t>(2 * at),
                                        mix.begin() + static_cast<std::ptrdiff_t>(2 * (at + size)));
        piece.insert(piece.end(), {32767, 32767});
        pieces.convert(piece.data(), size, in_pieces);
    }
    EXPECT_EQ(in_pieces, at_once) << "pieces do not join";

    const std::size_t frames = at_once.size() / f.frame_bytes();
    EXPECT_NEAR(static_cast<double>(frames), f.rate, 1.0 + f.rate / kMixRate) << "a second of the mix is not a second";
    double worst = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = 16384 * std::sin(static_cast<double>(i) * 2 * std::numbers::pi * 441 / f.rate);
        for (int c = 0; c < f.channels; ++c) {
            const double expected = f.channels == 1 ? 0 : c == 0 ? v : c == 1 ? -v : 0;
            worst = std::max(worst, std::abs(sample(at_once, f, i * static_cast<std::size_t>(f.channels) +
                                                                   static_cast<std::size_t>(c)) - expected));
        }
    }
    EXPECT_LE(worst, GetParam().tolerance);
}

// The loudest samples of the mix, held for a while at the top and at the bottom of the scale:
// each comes out at the top or the bottom of the output's scale, never wrapped round to the
// other end (a click at every loud peak).
TEST_P(OutputConverterTest, TheLoudestSamplesStayAtTheirEndOfTheScale) {
    const OutputFormat f = GetParam().format;
    for (const std::int16_t loudest : {std::int16_t{32767}, std::int16_t{-32768}}) {
        const std::vector<std::int16_t> mix(2 * 1000, loudest);
        OutputConverter converter(f);
        std::vector<char> out;
        converter.convert(mix.data(), mix.size() / 2, out);
        ASSERT_FALSE(out.empty());
        const std::size_t samples = out.size() / (f.frame_bytes() / static_cast<std::size_t>(f.channels));
        for (std::size_t n = 0; n < samples; ++n) {
            const int c = static_cast<int>(n % static_cast<std::size_t>(f.channels));
            const double expected = f.channels == 1 || c < 2 ? loudest : 0;
            ASSERT_NEAR(sample(out, f, n), expected, GetParam().tolerance)
                << "sample " << n << " of " << loudest;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, OutputConverterTest,
    ::testing::Values(Case{"same_as_the_mix", {kMixRate, 2, SampleFormat::s16}, 0.5},
                      Case{"float_at_48000", {48000, 2, SampleFormat::f32}, 60},
                      Case{"int32_at_96000", {96000, 2, SampleFormat::s32}, 20},
                      Case{"bytes_at_22050", {22050, 2, SampleFormat::u8}, 256},
                      Case{"mono_float", {48000, 1, SampleFormat::f32}, 1},
                      Case{"six_channels", {48000, 6, SampleFormat::f32}, 60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputConverter, WhatFitsTheRoomNeverOverflowsIt) {
    const std::vector<std::int16_t> mix = tone(4);  // more than the rooms below take at 8000 Hz
    for (const OutputFormat f : {OutputFormat{48000, 2, SampleFormat::f32}, OutputFormat{kMixRate, 2, SampleFormat::s16},
                                 OutputFormat{8000, 1, SampleFormat::u8}}) {
        OutputConverter converter(f);
        std::size_t at = 0;
        for (std::size_t room : {0, 1, 7, 100, 4096, 4099, 19200, 3}) {
            const std::size_t n = converter.mix_frames_for(room);
            ASSERT_LE(at + n, mix.size() / 2);
            std::vector<char> out;
            converter.convert(mix.data() + 2 * at, n, out);
            at += n;
            EXPECT_LE(out.size(), room) << f.rate << " Hz, room " << room;
            if (room >= 100 * f.frame_bytes()) {
                EXPECT_GE(out.size(), room - 3 * f.frame_bytes()) << f.rate << " Hz, room " << room;
            }
        }
    }
}

}  // namespace
}  // namespace tirabel::sound
