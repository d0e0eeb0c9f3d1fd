/*
 * Normalises angles and tests them against ranges, snapping results near zero to exactly 0.
 */
#include "math/math_helper.h"

#include "io/number_format.h"

#include <cmath>

namespace ostrel::math::MathHelper {

double Sin(double a) { return FixZero(std::sin(a)); }

double Cos(double a) { return FixZero(std::cos(a)); }

double RadToDeg(double r, bool normalize, bool positiveOnly)
{
    const double d = r * RadToDegFactor;
    return normalize ? normalizeAngle(d, 360, positiveOnly) : d;
}

double normalizeAngle(double angle, double period, bool positiveOnly)
{
    // Checked before fmod, which would turn a whole turn into 0. With period 360, 540 gives 180,
    // 720 gives 0, and -90 gives 270 when positiveOnly.
    const double d = std::fabs(angle) - period;
    if (d >= -Epsilon && d <= Epsilon)
        return (angle < 0 && !positiveOnly) ? -period : period;
    const double r = std::fmod(angle, period);
    if (r >= -Epsilon && r <= Epsilon)
        return 0;
    if (r < 0 && positiveOnly)
        return r + period;
    return r;
}

bool IsAngleInRange(double angle, double start, double end, double tolerance)
{
    const double a = normalizeAngle(angle, TwoPI, true);
    const double s = normalizeAngle(start, TwoPI, true);
    const double e = normalizeAngle(end, TwoPI, true);
    // A start above the end means the range passes through zero: 350 to 10 degrees accepts 355 and
    // 5 but not 180.
    if (s <= e)
        return s - tolerance <= a && a <= e + tolerance;
    return a <= e + tolerance || a >= s - tolerance;
}

double RoundToNearest(double value, double step) { return io::RoundToEven(value / step) * step; }

} // namespace ostrel::math::MathHelper
