#pragma once
// The one conversion from a field's text to a number, and the integer conversions the
// program uses on its result.
#include <cstdint>
#include <string_view>

namespace tirabel::text {

// Folds GBK full-width forms to ASCII (A3A1..A3FE -> 0x21..0x7E, A1A1 -> space), then reads the
// longest leading decimal number: leading blanks skipped, optional sign, digits, optional
// fraction and exponent. 0 when there is none. Independent of the C locale.
double text_to_number(std::string_view gbk);

// Truncation toward zero into 32 bits. Values beyond the range saturate at its ends, NaN is 0.
std::int32_t truncate_to_int(double v);

// Floor into 32 bits, saturating like truncate_to_int.
std::int32_t floor_to_int(double v);

// text_to_number followed by truncate_to_int.
inline std::int32_t text_to_int(std::string_view gbk) { return truncate_to_int(text_to_number(gbk)); }

// Two numbers count as equal when they differ by at most 1e-7.
inline bool nearly_equal(double a, double b) { return (a > b ? a - b : b - a) <= 1e-7; }

}  // namespace tirabel::text
