#include "text/number.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "text/codec.h"

namespace tirabel::text {

namespace {

// Walks GBK text one character at a time, presenting full-width forms as their ASCII
// counterparts. Walking by character keeps the trail byte of a Chinese character (which can
// look like an ASCII digit or letter) from being read on its own.
class FoldedReader {
public:
    static constexpr int kEnd = -1;
    static constexpr int kOther = -2;  // a character that is not ASCII after folding

    explicit FoldedReader(std::string_view s) : s_(s) {}

    int peek() const {
        if (i_ >= s_.size()) return kEnd;
        auto c = static_cast<unsigned char>(s_[i_]);
        if (gbk_char_length(s_, i_) == 2) {
            auto trail = static_cast<unsigned char>(s_[i_ + 1]);
            if (c == 0xA3 && trail >= 0xA1 && trail <= 0xFE) return trail - 0x80;
            if (c == 0xA1 && trail == 0xA1) return ' ';
            return kOther;
        }
        return c;
    }

    void advance() {
        if (i_ < s_.size()) i_ += gbk_char_length(s_, i_);
    }

private:
    std::string_view s_;
    std::size_t i_ = 0;
};

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// from_chars reports a range error without a value; decide from the decimal magnitude whether
// the number overflowed (infinity) or underflowed (zero).
double out_of_range_value(const std::string& int_digits, const std::string& frac_digits,
                          std::int64_t exponent) {
    std::size_t first = int_digits.find_first_not_of('0');
    std::int64_t magnitude;
    if (first != std::string::npos) {
        magnitude = static_cast<std::int64_t>(int_digits.size() - first) - 1 + exponent;
    } else {
        std::size_t z = frac_digits.find_first_not_of('0');
        if (z == std::string::npos) return 0.0;
        magnitude = exponent - static_cast<std::int64_t>(z) - 1;
    }
    return magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

}  // namespace

double text_to_number(std::string_view gbk) {
    FoldedReader in(gbk);
    while (in.peek() == ' ' || in.peek() == '\t') in.advance();

    bool negative = false;
    if (in.peek() == '+' || in.peek() == '-') {
        negative = in.peek() == '-';
        in.advance();
    }

    std::string int_digits;
    while (is_digit(in.peek())) {
        int_digits.push_back(static_cast<char>(in.peek()));
        in.advance();
    }
    std::string frac_digits;
    if (in.peek() == '.') {
        in.advance();
        while (is_digit(in.peek())) {
            frac_digits.push_back(static_cast<char>(in.peek()));
            in.advance();
        }
    }
    if (int_digits.empty() && frac_digits.empty()) return 0.0;

    // The exponent belongs to the number only when at least one digit follows the e.
    std::string exp_text;
    std::int64_t exponent = 0;
    if (in.peek() == 'e' || in.peek() == 'E') {
        FoldedReader look = in;
        look.advance();
        bool exp_negative = false;
        if (look.peek() == '+' || look.peek() == '-') {
            exp_negative = look.peek() == '-';
            look.advance();
        }
        if (is_digit(look.peek())) {
            exp_text = exp_negative ? "e-" : "e";
            while (is_digit(look.peek())) {
                int d = look.peek() - '0';
                exp_text.push_back(static_cast<char>(look.peek()));
                if (exponent < 1'000'000'000'000'000LL) exponent = exponent * 10 + d;
                look.advance();
            }
            if (exp_negative) exponent = -exponent;
        }
    }

    // Always hand from_chars the plain form d+[.d+][e[-]d+]; it never looks at the locale.
    std::string text = int_digits.empty() ? std::string("0") : int_digits;
    if (!frac_digits.empty()) {
        text.push_back('.');
        text += frac_digits;
    }
    text += exp_text;

    double value = 0.0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        value = out_of_range_value(int_digits, frac_digits, exponent);
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

namespace {

std::int32_t saturate(double v) {
    constexpr double kMax = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    constexpr double kMin = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    if (std::isnan(v)) return 0;
    if (v >= kMax) return std::numeric_limits<std::int32_t>::max();
    if (v <= kMin) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);  // in range: the cast truncates toward zero
}

}  // namespace

std::int32_t truncate_to_int(double v) { return saturate(v); }

std::int32_t floor_to_int(double v) { return saturate(std::isnan(v) ? v : std::floor(v)); }

}  // namespace tirabel::text
