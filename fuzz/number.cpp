// Number parsing against its documented form: full-width forms folded to ASCII a character at
// a time, then the longest leading decimal number (blanks, sign, digits, fraction, exponent
// only with a digit after the e), read here by the C library's strtod; and the integer
// conversions' truncation, floor and saturation.
#include "text/number.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "support.h"

using namespace tirabel;

namespace {

// GBK text folded to ASCII: A3A1..A3FE become 0x21..0x7E, A1A1 a space, any other two-byte
// character a byte that no number contains.
std::string folded(std::string_view gbk) {
    std::string out;
    for (std::size_t i = 0; i < gbk.size();) {
        const auto c = static_cast<unsigned char>(gbk[i]);
        if (c >= 0x81 && c <= 0xFE && i + 1 < gbk.size()) {
            const auto trail = static_cast<unsigned char>(gbk[i + 1]);
            if (c == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
                out += static_cast<char>(trail - 0x80);
            } else if (c == 0xA1 && trail == 0xA1) {
                out += ' ';
            } else {
                out += '\x80';
            }
            i += 2;
        } else {
            out += static_cast<char>(c);
            i += 1;
        }
    }
    return out;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The longest leading number of folded text, as text: [blanks][sign]digits[.digits][e[sign]digits]
// with at least one digit before or after the point. Empty when there is none.
std::string leading_number(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    const std::size_t start = i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && digit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && digit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return {};
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && digit(s[j])) {
            while (j < s.size() && digit(s[j])) ++j;
            i = j;
        }
    }
    return std::string(s.substr(start, i - start));
}

std::int32_t saturated(double v, double (*round)(double)) {
    if (std::isnan(v)) return 0;
    const double r = round(v);
    if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view gbk(reinterpret_cast<const char*>(data), size);
    const double value = text::text_to_number(gbk);

    const std::string number = leading_number(folded(gbk));
    const double expected = number.empty() ? 0.0 : std::strtod(number.c_str(), nullptr);
    FUZZ_CHECK(!std::isnan(value));
    FUZZ_CHECK(value == expected);

    FUZZ_CHECK(text::truncate_to_int(value) == saturated(value, std::trunc));
    FUZZ_CHECK(text::floor_to_int(value) == saturated(value, std::floor));
    FUZZ_CHECK(text::text_to_int(gbk) == text::truncate_to_int(value));

    // The same text in full-width forms reads the same, as long as the input was plain ASCII.
    bool ascii = true;
    std::string wide;
    for (char c : gbk) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (c >= 0x21 && c <= 0x7E) {
            wide += '\xA3';
            wide += static_cast<char>(c + 0x80);
        } else if (c == ' ') {
            wide += "\xA1\xA1";
        } else {
            wide += c;
        }
    }
    if (ascii) FUZZ_CHECK(text::text_to_number(wide) == value);
    return 0;
}
