/*
 * Turns lengths and angles into text by the settings of a unit style. Plain decimals and the
 * decimal angle forms go through format, which rounds, splits the digits and trims zeros. The feet
 * and inches forms first split off whole feet and turn to zeroInches when no inches remain.
 * Architectural and fractional text also uses fraction to find a reduced binary fraction and
 * stacked to write it. The conversions only read the settings.
 */
#include "document/unit_style_format.h"

#include <charconv>
#include <cmath>

#include "io/cad_exception.h"
#include "io/number_format.h"
#include "math/math_helper.h"

namespace ostrel::document {

namespace {

// Fixed-point digits of a non-negative value, independent of the process locale.
std::string fixed(double value, int places)
{
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, places);
    return std::string(buf, r.ptr);
}

// Above 15 places the value passes through unrounded, and the digits are then settled by the
// conversion in fixed.
double roundTo(double value, int places)
{
    return places <= 15 ? io::RoundToEven(value, places) : value;
}

// Euclid's method with the signs dropped: 12 and 16 give 4. The result is at least 1, so dividing
// by it is valid even for two zeros.
int64_t gcd(int64_t a, int64_t b)
{
    a = a < 0 ? -a : a;
    b = b < 0 ? -b : b;
    while (b != 0) {
        int64_t t = a % b;
        a = b;
        b = t;
    }
    return a < 1 ? 1 : a;
}

// A tolerance is needed because the inches are what is left after a floating-point subtraction,
// which may miss zero by a tiny amount.
bool isZero(double v) { return std::fabs(v) <= math::MathHelper::Epsilon; }

} // namespace

void UnitStyleFormat::SetLinearDecimalPlaces(int16_t value)
{
    // The count is later used as a string length and as a shift width, and neither can take a
    // negative number. Zero is allowed.
    if (value < 0)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The number of decimal places must be equals or greater than zero.",
                           "value");
    linearDecimalPlaces_ = value;
}

void UnitStyleFormat::SetAngularDecimalPlaces(int16_t value)
{
    // ToDegreesMinutesSeconds also picks its units by this count, with zero meaning degrees alone.
    if (value < 0)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The number of decimal places must be equals or greater than zero.",
                           "value");
    angularDecimalPlaces_ = value;
}

void UnitStyleFormat::SetFractionHeightScale(double value)
{
    // Written as a negated test so that NaN, which fails every comparison, is refused along with
    // zero and negative values.
    if (!(value > 0))
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The fraction height scale must be greater than zero.", "value");
    fractionHeightScale_ = value;
}

// LinearZeroHandling holds one value for decimals and for feet and inches alike. A choice that
// suppresses zero feet or inches therefore leaves the decimal zeros in place.
bool UnitStyleFormat::SuppressLinearLeadingZeros() const
{
    return LinearZeroHandling == ZeroHandling::SuppressDecimalLeadingZeroes ||
           LinearZeroHandling == ZeroHandling::SuppressDecimalLeadingAndTrailingZeroes;
}

bool UnitStyleFormat::SuppressLinearTrailingZeros() const
{
    return LinearZeroHandling == ZeroHandling::SuppressDecimalTrailingZeroes ||
           LinearZeroHandling == ZeroHandling::SuppressDecimalLeadingAndTrailingZeroes;
}

bool UnitStyleFormat::SuppressAngularLeadingZeros() const
{
    return AngularZeroHandling == document::AngularZeroHandling::SuppressLeadingZeroes ||
           AngularZeroHandling == document::AngularZeroHandling::SupressAll;
}

bool UnitStyleFormat::SuppressAngularTrailingZeros() const
{
    return AngularZeroHandling == document::AngularZeroHandling::SupressTrailingZeroes ||
           AngularZeroHandling == document::AngularZeroHandling::SupressAll;
}

bool UnitStyleFormat::SuppressZeroFeet() const
{
    // Asks about feet only; whether zero inches are shown is a separate question, and
    // SuppressZeroFeetAndInches answers yes to both.
    return LinearZeroHandling == ZeroHandling::SuppressZeroFeetAndInches ||
           LinearZeroHandling == ZeroHandling::SuppressZeroFeetShowZeroInches;
}

bool UnitStyleFormat::SuppressZeroInches() const
{
    return LinearZeroHandling == ZeroHandling::SuppressZeroFeetAndInches ||
           LinearZeroHandling == ZeroHandling::ShowZeroFeetSuppressZeroInches;
}

std::string UnitStyleFormat::GetZeroHandlingFormat(bool angular) const
{
    int places = angular ? angularDecimalPlaces_ : linearDecimalPlaces_;
    bool leading = angular ? SuppressAngularLeadingZeros() : SuppressLinearLeadingZeros();
    bool trailing = angular ? SuppressAngularTrailingZeros() : SuppressLinearTrailingZeros();
    // With three places, suppressed leading zeros and kept trailing ones, this gives "#.000"; with
    // both suppressed it gives "#.###".
    std::string pattern(leading ? "#" : "0");
    pattern += '.';
    pattern.append(static_cast<size_t>(places), trailing ? '#' : '0');
    return pattern;
}

// The value with the number pattern and DecimalSeparator; a negative value that rounds to
// zero is written without a sign (rounding gives -0, which is not below zero).
std::string UnitStyleFormat::format(double value, bool angular) const
{
    int places = angular ? angularDecimalPlaces_ : linearDecimalPlaces_;
    bool leading = angular ? SuppressAngularLeadingZeros() : SuppressLinearLeadingZeros();
    bool trailing = angular ? SuppressAngularTrailingZeros() : SuppressLinearTrailingZeros();
    // The sign is taken from the rounded value, so the rounding has to come before the test.
    double rounded = roundTo(value, places);
    bool negative = rounded < 0;
    std::string digits = fixed(std::fabs(rounded), places);
    std::string whole = digits, decimals;
    if (size_t dot = digits.find('.'); dot != std::string::npos) {
        whole = digits.substr(0, dot);
        decimals = digits.substr(dot + 1);
    }
    // With three places and both suppressions, 0.5 starts as "0.500", the decimals shrink to "5",
    // the whole part is cleared and the result is ".5" with a point as separator.
    if (trailing)
        while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
    // Only a whole part that is exactly "0" goes; the zero in "10" is a significant digit.
    if (leading && whole == "0") whole.clear();
    // A zero with every digit optional is still written as "0".
    if (whole.empty() && decimals.empty()) whole.push_back('0');
    std::string out;
    if (negative) out += '-';
    out += whole;
    if (!decimals.empty()) {
        out += DecimalSeparator;
        out += decimals;
    }
    return out;
}

std::string UnitStyleFormat::ToDecimal(double value, bool angular) const
{
    return format(value, angular);
}

std::string UnitStyleFormat::ToScientific(double value) const
{
    int places = linearDecimalPlaces_;
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                           places);
    // The text looks like "1.5000e+03" for 1500 with four places. It is cut at the "e" so that
    // mantissa and exponent can be reshaped apart, giving "1.5E+03" when trailing zeros are
    // suppressed.
    std::string text(buf, r.ptr);
    size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    int exponent = std::stoi(text.substr(e + 1));
    // The point must be present before trimming: it stops the loop, and without it zeros of the
    // whole part would be eaten.
    if (SuppressLinearTrailingZeros() && mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
    }
    std::string exp = std::to_string(exponent < 0 ? -exponent : exponent);
    // The exponent keeps at least two digits, so 3 is written as "03".
    if (exp.size() < 2) exp = "0" + exp;
    return mantissa + "E" + (exponent < 0 ? "-" : "+") + exp;
}

std::string UnitStyleFormat::zeroInches(int64_t feet) const
{
    const std::string &s = FeetInchesSeparator;
    // A zero length must still show something, so one part stays even when both are suppressed.
    // The result is zero inches if zero feet are suppressed, zero feet if only zero inches are,
    // and both parts otherwise.
    if (feet == 0) {
        if (SuppressZeroFeet()) return "0" + InchesSymbol;
        if (!SuppressZeroInches()) return "0" + FeetSymbol + s + "0" + InchesSymbol;
        return "0" + FeetSymbol;
    }
    std::string feetText = std::to_string(feet) + FeetSymbol;
    if (SuppressZeroInches()) return feetText;
    return feetText + s + "0" + InchesSymbol;
}

std::string UnitStyleFormat::ToEngineering(double value) const
{
    // For 30.5 this gives 2 feet, and 30.5 - 24 leaves 6.5 inches.
    int64_t feet = static_cast<int64_t>(std::trunc(value / 12));
    double inches = value - 12.0 * static_cast<double>(feet);
    if (isZero(inches)) return zeroInches(feet);
    std::string inchesText = format(inches, false) + InchesSymbol;
    if (feet != 0) return std::to_string(feet) + FeetSymbol + FeetInchesSeparator + inchesText;
    if (SuppressZeroFeet()) return inchesText;
    return "0" + FeetSymbol + FeetInchesSeparator + inchesText;
}

void UnitStyleFormat::fraction(double value, int64_t &numerator, int64_t &denominator) const
{
    // The decimal places act as a power of two, so 4 places mean sixteenths. The cap of 62 keeps
    // the shifted bit within the positive range of int64_t.
    denominator = int64_t(1) << std::min<int>(linearDecimalPlaces_, 62);
    double part = value - std::trunc(value);
    // For 2.75 in sixteenths, 0.75 * 16 gives 12, and dividing by the common divisor 4 leaves 3/4.
    // A zero numerator reduces to 0/1.
    numerator = static_cast<int64_t>(std::nearbyint(part * static_cast<double>(denominator)));
    int64_t g = gcd(numerator, denominator);
    numerator /= g;
    denominator /= g;
}

std::string UnitStyleFormat::stacked(const std::string &prefix, int64_t whole,
                                     int64_t numerator, int64_t denominator) const
{
    std::string n = std::to_string(numerator), d = std::to_string(denominator);
    std::string w = std::to_string(whole);
    switch (FractionType) {
    case FractionFormat::Horizontal:
    case FractionFormat::Diagonal: {
        // The character after \S selects the stack: "/" draws a horizontal bar and "#" a diagonal
        // one.
        const char *bar = FractionType == FractionFormat::Horizontal ? "/" : "#";
        // The braces limit the height change to the fraction, so the whole number keeps the full
        // text height.
        return "\\A1;" + prefix + w + "{\\H" + io::FormatDouble(fractionHeightScale_) + "x;\\S" +
               n + bar + d + ";}";
    }
    case FractionFormat::None:
        return prefix + w + " " + n + "/" + d;
    }
    // Reached only for a FractionType outside the cases above; ToArchitectural passes the empty
    // text on without an inch symbol.
    return {};
}

std::string UnitStyleFormat::ToArchitectural(double value) const
{
    int64_t feet = static_cast<int64_t>(std::trunc(value / 12));
    double inches = value - 12.0 * static_cast<double>(feet);
    if (isZero(inches)) return zeroInches(feet);
    int64_t whole = static_cast<int64_t>(std::trunc(inches));
    int64_t numerator, denominator;
    // Only the part of the inches after the point is used here, so whole has to be carried
    // separately.
    fraction(inches, numerator, denominator);
    std::string feetText = std::to_string(feet) + FeetSymbol;
    const std::string &s = FeetInchesSeparator;
    // Inches may pass the zero test above and still vanish in rounding: 0.01 in sixteenths is
    // 0.16, which becomes 0. With no whole inches either, the text is the same as for exact feet.
    if (numerator == 0) {
        if (whole == 0) return zeroInches(feet);
        if (feet != 0) return feetText + s + std::to_string(whole) + InchesSymbol;
        if (SuppressZeroFeet()) return std::to_string(whole) + InchesSymbol;
        return "0" + FeetSymbol + s + std::to_string(whole) + InchesSymbol;
    }
    // For 30.75 with sixteenths the prefix holds 2 feet, whole is 6 and the fraction 3/4. Zero
    // feet stay in the prefix unless they are suppressed.
    std::string prefix = (feet == 0 && SuppressZeroFeet()) ? std::string() : feetText + s;
    std::string text = stacked(prefix, whole, numerator, denominator);
    return text.empty() ? text : text + InchesSymbol;
}

std::string UnitStyleFormat::ToFractional(double value) const
{
    int64_t whole = static_cast<int64_t>(std::trunc(value));
    int64_t numerator, denominator;
    fraction(value, numerator, denominator);
    if (numerator == 0) return std::to_string(whole);
    if (FractionType == FractionFormat::None) {
        std::string n = std::to_string(numerator) + "/" + std::to_string(denominator);
        // A zero whole part is left out, so 0.75 is "3/4" while 2.75 is "2 3/4".
        return whole == 0 ? n : std::to_string(whole) + " " + n;
    }
    return stacked(std::string(), whole, numerator, denominator);
}

std::string UnitStyleFormat::ToDegrees(double radians) const
{
    double degrees = math::MathHelper::NormalizeAngle(radians * 180.0 / math::MathHelper::PI, true);
    return format(degrees, true) + DegreesSymbol;
}

std::string UnitStyleFormat::ToDegreesMinutesSeconds(double radians) const
{
    double d = math::MathHelper::NormalizeAngle(radians * 180.0 / math::MathHelper::PI, true);
    // For 12.5125 degrees D is 12, m is 30.75, M is 30 and s is 45.
    double D = std::trunc(d);
    double m = (d - D) * 60;
    double M = std::trunc(m);
    double s = (m - M) * 60;
    auto whole = [](double v) { return std::to_string(static_cast<int64_t>(std::nearbyint(v))); };
    int places = angularDecimalPlaces_;
    if (places == 0) return whole(d) + DegreesSymbol;
    // The last unit shown is rounded and those before it are cut off. One or two places give 12
    // degrees 31 minutes for the value above, three or four give 12 degrees 30 minutes 45 seconds.
    if (places <= 2) return whole(D) + DegreesSymbol + whole(m) + MinutesSymbol;
    std::string seconds;
    if (places <= 4) {
        seconds = whole(s);
    } else {
        // The first four places are spent on minutes and seconds, so 6 places leave 2 decimals for
        // the seconds.
        seconds = fixed(std::fabs(roundTo(s, places - 4)), places - 4);
        if (size_t dot = seconds.find('.'); dot != std::string::npos)
            seconds.replace(dot, 1, DecimalSeparator);
    }
    return whole(D) + DegreesSymbol + whole(M) + MinutesSymbol + seconds + SecondsSymbol;
}

std::string UnitStyleFormat::ToGradians(double radians) const
{
    // Half a turn is 200 gradians. The angle isn't normalised as in ToDegrees, so two full turns
    // stay 800.
    return format(radians * 200.0 / math::MathHelper::PI, true) + GradiansSymbol;
}

std::string UnitStyleFormat::ToRadians(double radians) const
{
    // The value is already in radians and needs only rounding and the symbol.
    return format(radians, true) + RadiansSymbol;
}

} // namespace ostrel::document
