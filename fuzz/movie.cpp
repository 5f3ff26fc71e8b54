// The celebration's movie file: any bytes are either refused or give a movie within the limits
// that writes back to bytes of the same length and reads back the same; a single changed byte of
// an accepted file is always refused (its checksum); and the player, given any accepted movie,
// never hands out more sparks than it said, nor a colour outside the palette, nor a place or a
// brightness that is not a plain number.
//
// Mutated bytes nearly never carry a right checksum, so most inputs first have it put right:
// the reader's checks behind it are what is being tried.
#include "movie/movie.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "movie/player.h"
#include "support.h"

using namespace tirabel;

namespace {

std::uint32_t checksum(std::string_view bytes) {  // FNV-1a, as the format says
    std::uint32_t h = 2166136261u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

void check_limits(const movie::Movie& m) {
    FUZZ_CHECK(m.width > 0 && m.width <= movie::kMaxStage && m.height > 0 && m.height <= movie::kMaxStage);
    FUZZ_CHECK(m.fps > 0 && m.frames > 0);
    FUZZ_CHECK(m.sound.size() <= movie::kMaxSoundSamples);
    std::size_t stars = 0;
    for (const movie::Shell& s : m.shells) {
        FUZZ_CHECK(static_cast<int>(s.kind) < movie::kShellKinds);
        FUZZ_CHECK(s.colour < m.palette.size() && s.second < m.palette.size());
        FUZZ_CHECK(s.life > 0 && (!s.repeats || s.period > 0));
        stars += s.stars;
    }
    FUZZ_CHECK(stars <= static_cast<std::size_t>(movie::kMaxStarsPerMovie));
}

void check_player(const movie::Movie& m, const std::uint16_t (&moments)[4]) {
    const movie::Player player(m);
    std::vector<movie::Spark> sparks;
    sparks.reserve(player.max_sparks());
    const double round = player.round_seconds();
    for (int k = 0; k < 4; ++k) {
        // Moments over the first rounds, where rising, bursting, repeating and the next round
        // all happen, and one anywhere in an hour-long celebration.
        const double seconds = moments[k] / 65535.0 * (k == 3 ? 3600.0 : 3 * round);
        player.sparks_at(seconds, sparks);
        FUZZ_CHECK(sparks.size() <= player.max_sparks());
        for (const movie::Spark& s : sparks) {
            FUZZ_CHECK(s.colour < m.palette.size());
            FUZZ_CHECK(std::isfinite(s.x) && std::isfinite(s.y));
            FUZZ_CHECK(s.brightness >= 0 && s.brightness <= 1);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The movie's bytes, then 14 bytes that steer the checks (taken from the end).
    FuzzedDataProvider in(data, size);
    const bool fix_checksum = in.ConsumeIntegralInRange(0, 7) != 0;
    const auto flip_at = in.ConsumeIntegral<std::uint32_t>();
    const auto flip = static_cast<char>(in.ConsumeIntegralInRange(1, 255));
    std::uint16_t moments[4];
    for (std::uint16_t& moment : moments) moment = in.ConsumeIntegral<std::uint16_t>();
    std::string bytes = in.ConsumeRemainingBytesAsString();
    if (fix_checksum && bytes.size() >= 4) {
        const std::uint32_t h = checksum(std::string_view(bytes).substr(0, bytes.size() - 4));
        for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<char>(h >> (8 * i));
    }

    const auto m = movie::decode(bytes);
    if (!m) return 0;
    check_limits(*m);
    const std::string again = movie::encode(*m);
    FUZZ_CHECK(again.size() == bytes.size());
    FUZZ_CHECK(movie::decode(again) == m);

    std::string changed = bytes;
    changed[flip_at % changed.size()] ^= flip;
    FUZZ_CHECK(!movie::decode(changed).has_value());

    check_player(*m, moments);
    return 0;
}
