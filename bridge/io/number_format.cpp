/*
 * Converts doubles and integers to text and back on top of std::to_chars and std::from_chars, and
 * rounds doubles. Formatting takes the library's digits and lays them out again with the
 * separators of the given NumberFormat; parsing goes the other way, rebuilding a text with "."
 * before converting it. Parsers report bad input as an empty optional, while rounding to digits
 * throws on a bad digit count. No state is shared apart from constants.
 */
#include "io/number_format.h"

#include "io/cad_exception.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ostrel::io {

const NumberFormat &NumberFormat::Invariant()
{
    // Built on the first call and alive until the program ends, so the default arguments can bind
    // to it.
    static const NumberFormat invariant;
    return invariant;
}

void AppendDouble(std::string &out, double value, const NumberFormat &format)
{
    // NaN and the infinities have no digits or exponent, so they must leave before the text is
    // taken apart.
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "Infinity" : "-Infinity";
        return;
    }
    // Shortest round-trip digits in scientific form: [-]d[.ddd]e[+-]xx.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
    bool negative = false;
    if (!sci.empty() && sci[0] == '-') {
        negative = true;
        sci.remove_prefix(1);
    }
    // Splits the text into bare digits and a decimal exponent: 1234.5 arrives as "1.2345e+03" and
    // gives digits "12345" and exp 3.
    const size_t epos = sci.find('e');
    std::string digits;
    for (size_t i = 0; i < epos; ++i)
        if (sci[i] != '.')
            digits.push_back(sci[i]);
    int exp = 0;
    // from_chars accepts no leading plus, so it is stepped over; a minus is left for it to read.
    std::from_chars(sci.data() + epos + 1 + (sci[epos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exp);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (negative)
        out.push_back('-');
    // The sign is already written here, so negative zero comes out as "-0".
    if (digits == "0") {
        out.push_back('0');
        return;
    }
    const int n = static_cast<int>(digits.size());
    if (exp >= -4 && exp < 15) {
        // For 0.00012, digits are "12" and exp is -4: "0.", then three zeros, then "12".
        if (exp < 0) {
            out.push_back('0');
            out.push_back(format.DecimalSeparator);
            out.append(static_cast<size_t>(-exp - 1), '0');
            out += digits;
        } else if (exp + 1 >= n) {
            // The digits end before the decimal point: 1200 has digits "12" and exp 3, so two
            // zeros are added.
            out += digits;
            out.append(static_cast<size_t>(exp + 1 - n), '0');
        } else {
            // The point falls inside the digits: with "12345" and exp 3, four go before it and "5"
            // after.
            out.append(digits, 0, static_cast<size_t>(exp + 1));
            out.push_back(format.DecimalSeparator);
            out.append(digits, static_cast<size_t>(exp + 1), std::string::npos);
        }
        return;
    }
    out.push_back(digits[0]);
    if (n > 1) {
        out.push_back(format.DecimalSeparator);
        out.append(digits, 1, std::string::npos);
    }
    out.push_back('E');
    out.push_back(exp < 0 ? '-' : '+');
    const int a = std::abs(exp);
    // The exponent has at least two digits: 1.5e-7 gives "1.5E-07", 1e100 gives "1E+100".
    if (a < 10)
        out.push_back('0');
    out += std::to_string(a);
}

std::string FormatDouble(double value, const NumberFormat &format)
{
    std::string s;
    AppendDouble(s, value, format);
    return s;
}

std::string FormatFixed(double value, int decimals, const NumberFormat &format)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // A negative count acts as zero, so 2.5 gives "2".
    if (decimals < 0)
        decimals = 0;
    char buf[512];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string s(buf, res.ptr);
    if (format.DecimalSeparator != '.')
        for (char &c : s)
            if (c == '.')
                c = format.DecimalSeparator;
    return s;
}

std::string FormatInt(int64_t value) { return std::to_string(value); }

std::string FormatUInt(uint64_t value) { return std::to_string(value); }

namespace {

// Returns a view into the caller's characters. The casts matter because std::isspace is undefined
// for negative char values.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<double> ParseDouble(std::string_view text, bool allowThousands, const NumberFormat &format)
{
    std::string_view s = Trim(text);
    if (s.empty())
        return std::nullopt;
    if (s == "NaN")
        return std::nan("");
    if (s == "Infinity" || s == "+Infinity")
        return HUGE_VAL;
    if (s == "-Infinity")
        return -HUGE_VAL;
    // Rebuild a plain C-locale text: sign, integer digits (group separators dropped), fraction,
    // exponent; anything else rejects the text.
    std::string clean;
    size_t i = 0;
    // A plus is dropped because from_chars would refuse it; a minus is kept.
    if (s[i] == '+' || s[i] == '-') {
        if (s[i] == '-')
            clean.push_back('-');
        ++i;
    }
    bool digitsSeen = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            clean.push_back(c);
            // A group separator counts only after a digit, and group sizes are not checked:
            // "1,234" and "12,34" both give 1234, but ",5" is rejected. When both separators are
            // the same character, it is taken as the decimal point.
            digitsSeen = true;
        } else if (allowThousands && c == format.ListSeparator &&
                   format.ListSeparator != format.DecimalSeparator && digitsSeen) {
            continue;
        } else {
            break;
        }
    }
    if (i < s.size() && s[i] == format.DecimalSeparator) {
        clean.push_back('.');
        ++i;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            clean.push_back(s[i]);
            digitsSeen = true;
        }
    }
    // One digit on either side of the point is enough, so "5." and ".5" pass while "-" and "."
    // fail.
    if (!digitsSeen)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        clean.push_back('e');
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            clean.push_back(s[i++]);
        bool expDigits = false;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
            clean.push_back(s[i]);
            expDigits = true;
        }
        // An exponent mark needs digits after it: "1e" and "1e+" are rejected.
        if (!expDigits)
            return std::nullopt;
    }
    // Leftover characters reject the whole text, as in "12abc".
    if (i != s.size())
        return std::nullopt;
    double v = 0;
    auto res = std::from_chars(clean.data(), clean.data() + clean.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow to infinity and underflow to zero, as a reader of a double expects.
        v = std::strtod(clean.c_str(), nullptr);
        return v;
    }
    if (res.ec != std::errc() || res.ptr != clean.data() + clean.size())
        return std::nullopt;
    return v;
}

std::optional<int64_t> ParseInt(std::string_view text)
{
    // from_chars takes no plus sign, so one is removed first.
    std::string_view s = Trim(text);
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    int64_t v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // Empty text, overflow and trailing characters, as in "12.5", all give none.
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

std::optional<uint64_t> ParseUInt(std::string_view text)
{
    std::string_view s = Trim(text);
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    uint64_t v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // The unsigned from_chars takes no minus, so "-1" gives none too.
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

double RoundToEven(double value)
{
    // nearbyint rounds ties to even under the default rounding mode; the library never changes it.
    return std::nearbyint(value);
}

double RoundToEven(double value, int digits)
{
    static const double kPower10[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Checked before digits is used as an index into the table.
    if (digits < 0 || digits > 15)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "Rounding digits must be between 0 and 15, inclusive.", "digits");
    // Doubles this large have no fractional part, so there is nothing to round; NaN fails the
    // comparison and is returned as well. Below the limit, 0.125 to 2 digits scales to 12.5,
    // rounds to 12 and gives 0.12.
    if (std::fabs(value) < 1e16) {
        const double p = kPower10[digits];
        value = std::nearbyint(value * p) / p;
    }
    return value;
}

} // namespace ostrel::io
