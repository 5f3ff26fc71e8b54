#pragma once
// Reversible scrambling of stored secrets (designated winners, settings password): each byte
// becomes two characters of a 62-character alphabet with a small random number mixed in.
#include <functional>
#include <string>
#include <string_view>

namespace tirabel::store {

inline constexpr std::string_view DEFAULT_ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";

class TextScrambler {
public:
    // `draw_r` returns the random r (0..5) for the next byte.
    static std::string scramble(std::string_view plain, const std::function<int()>& draw_r,
                                std::string_view alphabet = DEFAULT_ALPHABET);
    // Never fails: characters outside the alphabet count as index -2, an odd last character
    // stands alone, a zero byte ends the text.
    static std::string unscramble(std::string_view scrambled, std::string_view alphabet = DEFAULT_ALPHABET);
};

}  // namespace tirabel::store
