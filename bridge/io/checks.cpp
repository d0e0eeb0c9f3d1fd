/*
 * Checks numbers against a range and throws ArgumentOutOfRange with the parameter's name when they
 * fall outside. The double and integer tests share one failure path, and InRange adds a fixed
 * message to the double test.
 */
#include "io/checks.h"

#include "io/number_format.h"

#include <cmath>

namespace ostrel::io::ObjectExtensions {

namespace {

[[noreturn]] void Fail(const std::string &message, const std::string &name)
{
    throw CadException(ErrorKind::ArgumentOutOfRange, message, name);
}

} // namespace

void InRangeDouble(double value, double min, double max, const std::string &message, bool inclusive,
                   const std::string &name)
{
    // NaN compares below every number, so it never lies in a range.
    if (std::isnan(value) || value < min || value > max)
        Fail(message, name);
    // With bounds 0 and 10, the value 10 passes the first test and fails here unless inclusive is
    // set.
    if (!inclusive && (value == min || value == max))
        Fail(message, name);
}

void InRangeInt(int32_t value, int32_t min, int32_t max, const std::string &message, bool inclusive,
                const std::string &name)
{
    if (value < min || value > max)
        Fail(message, name);
    if (!inclusive && (value == min || value == max))
        Fail(message, name);
}

void InRange(double value, double min, double max, bool inclusive, const std::string &name)
{
    // The text is built before the test, so passing values pay for it too.
    const std::string message =
        name + " valid values are from " + FormatDouble(min) + " to " + FormatDouble(max) + ".";
    InRangeDouble(value, min, max, message, inclusive, name);
}

} // namespace ostrel::io::ObjectExtensions
