// The text scrambler: whatever the random source hands out, scrambling then unscrambling gives
// the text back (up to a zero byte, which ends it), two characters of the alphabet per byte;
// and unscrambling any text at all gives an answer without a zero byte in it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/text_scrambler.h"
#include "support.h"

using namespace tirabel;
using store::TextScrambler;

namespace {

// `length` distinct bytes, in an order the input chooses.
std::string alphabet_of(std::size_t length, std::uint8_t start, std::uint8_t step) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i)
        out += static_cast<char>(start + (static_cast<unsigned>(step) | 1u) * i);
    return out;
}

void check_round_trip(std::string_view plain, std::string_view alphabet, FuzzedDataProvider& in) {
    const std::string scrambled = TextScrambler::scramble(
        plain, [&in] { return in.ConsumeIntegral<int>(); }, alphabet);
    FUZZ_CHECK(scrambled.size() == (alphabet.empty() ? 0 : 2 * plain.size()));
    for (char c : scrambled) FUZZ_CHECK(alphabet.find(c) != std::string_view::npos);
    // Each byte's second character holds (byte / length) * 8 + r: it must fit the alphabet for
    // the text to come back. The program's own alphabet of 62 always fits.
    const std::size_t length = alphabet.size();
    if (length > 0 && (255 / length) * 8 + 5 < length)
        FUZZ_CHECK(TextScrambler::unscramble(scrambled, alphabet) == plain.substr(0, plain.find('\0')));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto choice = in.ConsumeIntegral<std::uint8_t>();
    const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 256);
    const auto start = in.ConsumeIntegral<std::uint8_t>();
    const auto step = in.ConsumeIntegral<std::uint8_t>();
    const std::string text =
        in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, in.remaining_bytes()));

    const std::string unscrambled = TextScrambler::unscramble(text);
    FUZZ_CHECK(unscrambled.find('\0') == std::string::npos);
    FUZZ_CHECK(unscrambled.size() <= (text.size() + 1) / 2);

    if (choice % 2 == 0) {
        check_round_trip(text, store::DEFAULT_ALPHABET, in);
    } else {
        const std::string alphabet = alphabet_of(length, start, step);
        check_round_trip(text, alphabet, in);
        const std::string other = TextScrambler::unscramble(text, alphabet);
        FUZZ_CHECK(other.find('\0') == std::string::npos && other.size() <= (text.size() + 1) / 2);
    }
    return 0;
}
