#include "store/text_scrambler.h"

namespace tirabel::store {

std::string TextScrambler::scramble(std::string_view plain, const std::function<int()>& draw_r,
                                    std::string_view alphabet) {
    std::string out;
    if (plain.empty() || alphabet.empty()) return out;
    const auto length = static_cast<int>(alphabet.size());
    out.reserve(plain.size() * 2);
    for (char ch : plain) {
        int b = static_cast<unsigned char>(ch);
        int r = draw_r();
        if (r < 0 || r > 5) r = ((r % 6) + 6) % 6;  // keep a misbehaving source inside 0..5
        int v = b ^ r;
        // With the default alphabet the second index is at most 37; a short custom alphabet
        // could not hold it, so wrap rather than read past its end.
        out.push_back(alphabet[static_cast<std::size_t>(v % length)]);
        out.push_back(alphabet[static_cast<std::size_t>(((v / length) * 8 + r) % length)]);
    }
    return out;
}

std::string TextScrambler::unscramble(std::string_view scrambled, std::string_view alphabet) {
    const auto length = static_cast<int>(alphabet.size());
    auto index_of = [&](char c) {
        std::size_t p = alphabet.find(c);
        return p == std::string_view::npos ? -2 : static_cast<int>(p);
    };
    std::string out;
    out.reserve(scrambled.size() / 2 + 1);
    for (std::size_t i = 0; i < scrambled.size(); i += 2) {
        int p1 = index_of(scrambled[i]);
        int p2 = i + 1 < scrambled.size() ? index_of(scrambled[i + 1]) : 0;
        int q = p2 / 8;  // C++ division truncates toward zero, as the stored form expects
        int r = p2 - 8 * q;
        auto byte = static_cast<unsigned char>(((q * length + p1) ^ r) & 0xFF);
        if (byte == 0) break;  // a zero byte ends the text
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

}  // namespace tirabel::store
