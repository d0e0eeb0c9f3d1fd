// The shortest decimal form of a double that reads back as the same double.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ostrel::dxf {

// |value| = Digits * 10^Exponent, Digits without trailing zeros.
struct DecimalDigits {
    uint64_t Digits;
    int Exponent;
};

// The fewest significant digits that round back to the finite, nonzero `value` (its sign
// ignored); of several such, the closest to it, the even one of two equally close.
DecimalDigits ShortestDigits(double value);

// The shortest digits of the finite, nonzero `value` as text: in plain notation when their
// decimal exponent is -4 to 14, or -5 to 15 with `plain`, else as "d.dddE+xx". Writes up to 48
// bytes into `buffer`; returns the length of the text.
size_t FormatShortestDouble(double value, bool plain, char *buffer);

} // namespace ostrel::dxf
