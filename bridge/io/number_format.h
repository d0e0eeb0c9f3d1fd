// Invariant number formatting and parsing, and rounding to digits half to even.
//
// Texts use "." as decimal point and "," as list separator whatever the process locale.
// Doubles print in their shortest round-trip form: plain notation for decimal exponents from
// -4 to 14, otherwise scientific with "E+15" / "E-05" style exponents; NaN and the infinities
// print as "NaN", "Infinity" and "-Infinity".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::io {

// The separators a text uses for numbers and lists.
struct NumberFormat {
    char DecimalSeparator = '.';
    char ListSeparator = ',';

    // The invariant format: "." and ",".
    static const NumberFormat &Invariant();
};

// The shortest text that reads back as exactly the same double.
std::string FormatDouble(double value, const NumberFormat &format = NumberFormat::Invariant());

// Appends the shortest round-trip text of a double.
void AppendDouble(std::string &out, double value,
                  const NumberFormat &format = NumberFormat::Invariant());

// The value with a fixed number of decimals (rounded half to even on the exact binary value).
std::string FormatFixed(double value, int decimals,
                        const NumberFormat &format = NumberFormat::Invariant());

// Decimal text of an integer.
std::string FormatInt(int64_t value);
std::string FormatUInt(uint64_t value);

// Parses a whole text as a double: leading and trailing white space, a sign, a decimal point
// and an exponent are allowed, and group separators (",") in the integer part when asked.
// None when the text is not a number.
std::optional<double> ParseDouble(std::string_view text, bool allowThousands = false,
                                  const NumberFormat &format = NumberFormat::Invariant());

// Parses a whole text (white space allowed around it) as a signed or unsigned integer.
std::optional<int64_t> ParseInt(std::string_view text);
std::optional<uint64_t> ParseUInt(std::string_view text);

// Rounds to the nearest integer, ties to the even neighbour.
double RoundToEven(double value);

// Rounds to `digits` decimals (0 to 15), ties to even: the value is scaled by 10^digits,
// rounded to an integer and scaled back; values of magnitude 1e16 or more are returned as they
// are. Digits outside 0..15 raise argument out of range.
double RoundToEven(double value, int digits);

} // namespace ostrel::io
