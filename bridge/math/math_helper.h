// Shared numeric constants, the library's zero tolerance, angle units and normalisation, and
// tiny tests on numbers.
#pragma once

#include "math/vector.h"

#include <cstdint>

namespace ostrel::math {

namespace MathHelper {

inline constexpr double Epsilon = 1e-12;
inline constexpr double PI = 3.141592653589793;
inline constexpr double HalfPI = 1.5707963267948966;
inline constexpr double ThreeHalfPI = 4.71238898038469;
inline constexpr double TwoPI = 6.283185307179586;
inline constexpr double DegToRadFactor = 0.017453292519943295;
inline constexpr double RadToDegFactor = 57.29577951308232;
inline constexpr double DegToGradFactor = 1.1111111111111112;
inline constexpr double GradToDegFactor = 0.9;
inline constexpr double GradToRadFactor = 0.015707963267948967;
inline constexpr double RadToGradFactor = 63.66197723675813;

// Sine and cosine with results within 1e-12 of zero returned as exactly 0.
double Sin(double a);
double Cos(double a);

inline double DegToRad(double d) { return d * DegToRadFactor; }
inline double RadToGrad(double r) { return r * RadToGradFactor; }
inline double DegToGrad(double d) { return d * DegToGradFactor; }
inline double GradToDeg(double g) { return g * GradToDegFactor; }
inline double GradToRad(double g) { return g * GradToRadFactor; }
// Radians to degrees, optionally normalised to a turn.
double RadToDeg(double r, bool normalize = false, bool positiveOnly = false);

// An angle brought into one turn: [0, period] when positiveOnly, else [-period, period] with the
// angle's sign; a whole turn (within 1e-12) stays a whole turn.
double normalizeAngle(double angle, double period, bool positiveOnly);
// Degrees.
inline double NormalizeAngle(double angle, bool positiveOnly = false)
{
    return normalizeAngle(angle, 360, positiveOnly);
}
inline double NormalizeAngleRadians(double angle, bool positiveOnly = false)
{
    return normalizeAngle(angle, TwoPI, positiveOnly);
}
// Whether an angle lies in the range from start to end (radians, counter-clockwise).
bool IsAngleInRange(double angle, double start, double end, double tolerance);

inline double FixZero(double x, double tolerance = Epsilon)
{
    return (x >= -tolerance && x <= tolerance) ? 0.0 : x;
}
template <IVector T> T FixZero(const T &v, double tolerance = Epsilon)
{
    return VectorExtensions::RoundZero(v, tolerance);
}
inline bool IsEqual(double a, double b, double tolerance = Epsilon)
{
    const double d = a - b;
    return d >= -tolerance && d <= tolerance;
}
// round(value / step) * step, the quotient rounded half to even.
double RoundToNearest(double value, double step);

} // namespace MathHelper

namespace DoubleExtensions {
inline bool IsZero(double x, double tolerance = MathHelper::Epsilon)
{
    return x >= -tolerance && x <= tolerance;
}
} // namespace DoubleExtensions

namespace IntExtensions {
inline bool IsEven(int32_t v) { return (v & 1) == 0; }
inline bool IsOdd(int32_t v) { return (v & 1) != 0; }
inline bool IsNegative(int32_t v) { return (static_cast<uint32_t>(v) & 0x80000000u) != 0; }
} // namespace IntExtensions

} // namespace ostrel::math
