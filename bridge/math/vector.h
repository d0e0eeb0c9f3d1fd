// Vector value records (XY, XYZ, XYZM) and the generic vector operations.
//
// The records are plain values copied everywhere; none allocates. The component interface that
// the generic operations are written against is the concept `IVector`: a static `Dimension` and
// an indexer by component index.
#pragma once

#include "io/cad_exception.h"
#include "io/number_format.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace ostrel::math {

// Any vector-like value record: a component count and components by index.
template <class T>
concept IVector = requires(T v, const T cv, int i) {
    { T::Dimension } -> std::convertible_to<unsigned>;
    { v[i] } -> std::same_as<double &>;
    { cv[i] } -> std::convertible_to<double>;
};

namespace detail {

// Being noreturn lets the indexers end in a default case that returns no value.
[[noreturn]] void ThrowIndex(unsigned dimension);

// The 32-bit hash of a double: +0 and -0 alike, every NaN alike.
int32_t HashDouble(double d);

// Components joined by the list separator "," with no spaces.
template <class T>
std::string JoinComponents(const T &v, const io::NumberFormat &f)
{
    std::string s;
    for (unsigned i = 0; i < T::Dimension; ++i) {
        // The separator goes before each component except the first, so none trails.
        if (i)
            s.push_back(f.ListSeparator);
        io::AppendDouble(s, v[static_cast<int>(i)], f);
    }
    return s;
}

} // namespace detail

// Declared ahead because XY has a constructor taking an XYZ, while XYZ in turn holds a conversion
// from XY.
struct XYZ;

// A 2D point or direction.
struct XY {
    // Read by the IVector concept and by the loops of the generic operations, so it must match the
    // number of cases in the indexer.
    static constexpr unsigned Dimension = 2;
    static const XY Zero, AxisX, AxisY, NaN;

    double X = 0;
    double Y = 0;

    constexpr XY() = default;
    constexpr XY(double x, double y) : X(x), Y(y) {}
    // Explicit, so that a bare number is not silently turned into a vector with equal components.
    constexpr explicit XY(double v) : X(v), Y(v) {}
    constexpr explicit XY(const XYZ &v);

    double &operator[](int i)
    {
        switch (i) {
        case 0: return X;
        case 1: return Y;
        default: detail::ThrowIndex(Dimension);
        }
    }
    // Shares the switch of the mutable indexer. The const_cast does no harm, because the component
    // is only read and returned by value.
    double operator[](int i) const { return const_cast<XY &>(*this)[i]; }

    // The scalar a.X*b.Y - a.Y*b.X.
    static constexpr double Cross(const XY &a, const XY &b) { return a.X * b.Y - a.Y * b.X; }
    // origin + (cos angle, sin angle) * distance.
    static XY Polar(const XY &origin, double distance, double angle)
    {
        return XY(origin.X + std::cos(angle) * distance, origin.Y + std::sin(angle) * distance);
    }
    XY Polar(double distance, double angle) const { return Polar(*this, distance, angle); }
    static XY Rotate(const XY &v, double angle)
    {
        // A counterclockwise turn about the origin, in radians: (1, 0) turned by pi/2 becomes (0,
        // 1) up to rounding.
        const double c = std::cos(angle), s = std::sin(angle);
        return XY(v.X * c - v.Y * s, v.X * s + v.Y * c);
    }
    // A counterclockwise quarter turn without trigonometry: (3, 4) becomes (-4, 3), of the same
    // length.
    constexpr XY Perpendicular() const { return XY(-Y, X); }
    // The angle from the X axis in [-pi, pi]; (0, -1) gives -pi/2, not 3pi/2.
    double GetAngle() const { return std::atan2(Y, X); }
    // The direction from this point to the other.
    double GetAngle(const XY &other) const { return std::atan2(other.Y - Y, other.X - X); }

    bool Equals(const XY &o) const { return *this == o; }
    bool Equals(const XY &o, int digits) const;
    // XOR ignores order, so (1, 2) and (2, 1) collide and a vector with X == Y hashes to 0.
    // Vectors that compare equal still hash alike, because HashDouble merges the two zeros.
    int32_t GetHashCode() const { return detail::HashDouble(X) ^ detail::HashDouble(Y); }
    std::string ToString(const io::NumberFormat &f = io::NumberFormat::Invariant()) const
    {
        return detail::JoinComponents(*this, f);
    }

    friend constexpr XY operator+(const XY &a, const XY &b) { return XY(a.X + b.X, a.Y + b.Y); }
    friend constexpr XY operator-(const XY &a, const XY &b) { return XY(a.X - b.X, a.Y - b.Y); }
    // Subtracting from 0 instead of using unary minus turns a zero component into +0, never -0,
    // which keeps a minus sign out of later results.
    friend constexpr XY operator-(const XY &a) { return XY(0 - a.X, 0 - a.Y); }
    // Componentwise, not a dot product; that is VectorExtensions::Dot.
    friend constexpr XY operator*(const XY &a, const XY &b) { return XY(a.X * b.X, a.Y * b.Y); }
    friend constexpr XY operator*(const XY &a, double d) { return XY(a.X * d, a.Y * d); }
    friend constexpr XY operator*(double d, const XY &a) { return XY(a.X * d, a.Y * d); }
    friend constexpr XY operator/(const XY &a, const XY &b) { return XY(a.X / b.X, a.Y / b.Y); }
    friend constexpr XY operator/(const XY &a, double d)
    {
        // One division and then multiplications by the reciprocal, so the last bit can differ from
        // VectorExtensions::Divide, which divides each component.
        const double r = 1.0 / d;
        return XY(a.X * r, a.Y * r);
    }
    friend constexpr XY operator/(const XY &a, float d)
    {
        // The reciprocal is rounded to single precision before it is widened: 3 / 3.0f gives about
        // 1.00000003, where a double divisor gives 1.
        const double r = static_cast<double>(1.0f / d);
        return XY(a.X * r, a.Y * r);
    }
    // An integer divisor divides as a double.
    friend constexpr XY operator/(const XY &a, int d) { return a / static_cast<double>(d); }
    // Exact comparison: +0 equals -0, and a vector with a NaN component is not equal even to
    // itself. Use Equals with digits for computed values.
    friend constexpr bool operator==(const XY &a, const XY &b) { return a.X == b.X && a.Y == b.Y; }
};

// A 3D point, direction or normal.
struct XYZ {
    static constexpr unsigned Dimension = 3;
    static const XYZ Zero, AxisX, AxisY, AxisZ, NaN;

    double X = 0;
    double Y = 0;
    double Z = 0;

    constexpr XYZ() = default;
    constexpr XYZ(double x, double y, double z) : X(x), Y(y), Z(z) {}
    constexpr explicit XYZ(double v) : X(v), Y(v), Z(v) {}
    // From a 2D vector, Z = 0.
    constexpr explicit XYZ(const XY &v) : X(v.X), Y(v.Y), Z(0) {}

    double &operator[](int i)
    {
        switch (i) {
        case 0: return X;
        case 1: return Y;
        case 2: return Z;
        default: detail::ThrowIndex(Dimension);
        }
    }
    // Delegates to the mutable indexer, so both reject the same indices.
    double operator[](int i) const { return const_cast<XYZ &>(*this)[i]; }

    static constexpr XYZ Cross(const XYZ &a, const XYZ &b)
    {
        // Follows the right-hand rule: AxisX x AxisY = AxisZ, and swapping the operands flips the
        // sign. Parallel inputs give the zero vector, which is why collinear points have no
        // normal.
        return XYZ(a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X);
    }
    // The normalised (p2 - p1) x (p3 - p1); collinear points give NaN.
    static XYZ FindNormal(const XYZ &p1, const XYZ &p2, const XYZ &p3);
    // The unsigned angle in [0, pi] between the two directions.
    double GetAngle(const XYZ &other) const;
    // The angle from this direction to the other in [0, 2pi), signed by a reference normal.
    double GetAngle(const XYZ &other, const XYZ &referenceNormal) const;

    bool Equals(const XYZ &o) const { return *this == o; }
    bool Equals(const XYZ &o, int digits) const;
    int32_t GetHashCode() const
    {
        // Two equal components cancel out: (1, 1, 5) hashes like 5 alone.
        return detail::HashDouble(X) ^ detail::HashDouble(Y) ^ detail::HashDouble(Z);
    }
    std::string ToString(const io::NumberFormat &f = io::NumberFormat::Invariant()) const
    {
        return detail::JoinComponents(*this, f);
    }

    friend constexpr XYZ operator+(const XYZ &a, const XYZ &b)
    {
        return XYZ(a.X + b.X, a.Y + b.Y, a.Z + b.Z);
    }
    friend constexpr XYZ operator-(const XYZ &a, const XYZ &b)
    {
        return XYZ(a.X - b.X, a.Y - b.Y, a.Z - b.Z);
    }
    // As in XY, a zero component comes out as +0.
    friend constexpr XYZ operator-(const XYZ &a) { return XYZ(0 - a.X, 0 - a.Y, 0 - a.Z); }
    friend constexpr XYZ operator*(const XYZ &a, const XYZ &b)
    {
        // Componentwise, as used for scaling per axis.
        return XYZ(a.X * b.X, a.Y * b.Y, a.Z * b.Z);
    }
    friend constexpr XYZ operator*(const XYZ &a, double d) { return XYZ(a.X * d, a.Y * d, a.Z * d); }
    friend constexpr XYZ operator*(double d, const XYZ &a) { return XYZ(a.X * d, a.Y * d, a.Z * d); }
    friend constexpr XYZ operator/(const XYZ &a, const XYZ &b)
    {
        return XYZ(a.X / b.X, a.Y / b.Y, a.Z / b.Z);
    }
    friend constexpr XYZ operator/(const XYZ &a, double d)
    {
        // Multiplies by the reciprocal as XY does, with the same possible difference in the last
        // bit.
        const double r = 1.0 / d;
        return XYZ(a.X * r, a.Y * r, a.Z * r);
    }
    friend constexpr XYZ operator/(const XYZ &a, float d)
    {
        // Single-precision reciprocal, as in XY; cast the divisor to double where full precision
        // matters.
        const double r = static_cast<double>(1.0f / d);
        return XYZ(a.X * r, a.Y * r, a.Z * r);
    }
    // Without this overload an int divisor would be ambiguous, since it converts equally well to
    // double and to float.
    friend constexpr XYZ operator/(const XYZ &a, int d) { return a / static_cast<double>(d); }
    friend constexpr bool operator==(const XYZ &a, const XYZ &b)
    {
        return a.X == b.X && a.Y == b.Y && a.Z == b.Z;
    }
};

// Defined here because XYZ has to be a complete type before its members can be read. Z is dropped.
constexpr XY::XY(const XYZ &v) : X(v.X), Y(v.Y) {}

// A 4D vector: homogeneous rows and products of matrices.
struct XYZM {
    static constexpr unsigned Dimension = 4;
    static const XYZM Zero, AxisX, AxisY, AxisZ, AxisM, NaN;

    double X = 0;
    double Y = 0;
    double Z = 0;
    double M = 0;

    constexpr XYZM() = default;
    constexpr XYZM(double x, double y, double z, double m) : X(x), Y(y), Z(z), M(m) {}
    constexpr explicit XYZM(double v) : X(v), Y(v), Z(v), M(v) {}

    // M is index 3, after the spatial components, which matches the order of the constructor.
    double &operator[](int i)
    {
        switch (i) {
        case 0: return X;
        case 1: return Y;
        case 2: return Z;
        case 3: return M;
        default: detail::ThrowIndex(Dimension);
        }
    }
    double operator[](int i) const { return const_cast<XYZM &>(*this)[i]; }

    bool Equals(const XYZM &o) const { return *this == o; }
    bool Equals(const XYZM &o, int digits) const;
    int32_t GetHashCode() const
    {
        return detail::HashDouble(X) ^ detail::HashDouble(Y) ^ detail::HashDouble(Z) ^
               detail::HashDouble(M);
    }
    std::string ToString(const io::NumberFormat &f = io::NumberFormat::Invariant()) const
    {
        return detail::JoinComponents(*this, f);
    }

    friend constexpr XYZM operator+(const XYZM &a, const XYZM &b)
    {
        return XYZM(a.X + b.X, a.Y + b.Y, a.Z + b.Z, a.M + b.M);
    }
    friend constexpr XYZM operator-(const XYZM &a, const XYZM &b)
    {
        return XYZM(a.X - b.X, a.Y - b.Y, a.Z - b.Z, a.M - b.M);
    }
    friend constexpr XYZM operator-(const XYZM &a) { return XYZM(0 - a.X, 0 - a.Y, 0 - a.Z, 0 - a.M); }
    friend constexpr XYZM operator*(const XYZM &a, const XYZM &b)
    {
        return XYZM(a.X * b.X, a.Y * b.Y, a.Z * b.Z, a.M * b.M);
    }
    friend constexpr XYZM operator*(const XYZM &a, double d)
    {
        return XYZM(a.X * d, a.Y * d, a.Z * d, a.M * d);
    }
    friend constexpr XYZM operator*(double d, const XYZM &a) { return a * d; }
    friend constexpr XYZM operator/(const XYZM &a, const XYZM &b)
    {
        return XYZM(a.X / b.X, a.Y / b.Y, a.Z / b.Z, a.M / b.M);
    }
    friend constexpr XYZM operator/(const XYZM &a, double d)
    {
        // Divides each component directly, unlike the reciprocal used by XY and XYZ. There is no
        // float or int overload, so such divisors widen to double first.
        return XYZM(a.X / d, a.Y / d, a.Z / d, a.M / d);
    }
    friend constexpr bool operator==(const XYZM &a, const XYZM &b)
    {
        return a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.M == b.M;
    }
};

// NaN compares unequal to everything, so comparing with a NaN constant by == is always false; test
// with VectorExtensions::IsNaN.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The constants are defined outside the structs because a type is incomplete inside its own body
// and cannot be constructed there; inline allows the header in many source files.
inline constexpr XY XY::Zero{0, 0};
inline constexpr XY XY::AxisX{1, 0};
inline constexpr XY XY::AxisY{0, 1};
inline constexpr XY XY::NaN{kNaN, kNaN};
inline constexpr XYZ XYZ::Zero{0, 0, 0};
inline constexpr XYZ XYZ::AxisX{1, 0, 0};
inline constexpr XYZ XYZ::AxisY{0, 1, 0};
inline constexpr XYZ XYZ::AxisZ{0, 0, 1};
inline constexpr XYZ XYZ::NaN{kNaN, kNaN, kNaN};
inline constexpr XYZM XYZM::Zero{0, 0, 0, 0};
inline constexpr XYZM XYZM::AxisX{1, 0, 0, 0};
inline constexpr XYZM XYZM::AxisY{0, 1, 0, 0};
inline constexpr XYZM XYZM::AxisZ{0, 0, 1, 0};
inline constexpr XYZM XYZM::AxisM{0, 0, 0, 1};
inline constexpr XYZM XYZM::NaN{kNaN, kNaN, kNaN, kNaN};

// The generic vector operations, over any IVector. Results are built as a zero T whose
// components are set by index; sums accumulate from index 0 upward.
namespace VectorExtensions {

// An absolute limit, not scaled to the size of the operands; IsZero applies it to a length and
// IsPerpendicular to a dot product.
inline constexpr double kZeroTolerance = 1e-12;

template <IVector T, class F>
T applyFunctionByComponentIndex(const T &a, const T &b, F f)
{
    // T must be default constructible, which the concept does not check. The arguments reach f in
    // the order a, b, which matters to Subtract and Divide.
    T r{};
    for (int i = 0; i < static_cast<int>(T::Dimension); ++i)
        r[i] = f(a[i], b[i]);
    return r;
}

template <IVector T, class F>
T applyFunctionByScalar(const T &v, double d, F f)
{
    // The scalar is the second argument of f, so Divide computes component / d.
    T r{};
    for (int i = 0; i < static_cast<int>(T::Dimension); ++i)
        r[i] = f(v[i], d);
    return r;
}

template <IVector T> T Add(const T &a, const T &b)
{
    return applyFunctionByComponentIndex(a, b, [](double x, double y) { return x + y; });
}
template <IVector T> T Subtract(const T &a, const T &b)
{
    return applyFunctionByComponentIndex(a, b, [](double x, double y) { return x - y; });
}
template <IVector T> T Multiply(const T &a, const T &b)
{
    return applyFunctionByComponentIndex(a, b, [](double x, double y) { return x * y; });
}
template <IVector T> T Divide(const T &a, const T &b)
{
    return applyFunctionByComponentIndex(a, b, [](double x, double y) { return x / y; });
}
template <IVector T> T Multiply(const T &v, double d)
{
    // A plain double cannot match the two-vector overload, as T would be deduced in two ways, so
    // Multiply(v, 2.0) selects this one.
    return applyFunctionByScalar(v, d, [](double x, double y) { return x * y; });
}
template <IVector T> T Divide(const T &v, double d)
{
    // A zero d raises no error: components become infinite, or NaN where they were 0.
    return applyFunctionByScalar(v, d, [](double x, double y) { return x / y; });
}

template <IVector T> double Dot(const T &a, const T &b)
{
    // (1, 2, 3) and (4, 5, 6) give 4 + 10 + 18 = 32. For an XYZM the M components take part as
    // well.
    double s = 0;
    for (int i = 0; i < static_cast<int>(T::Dimension); ++i)
        s += a[i] * b[i];
    return s;
}

template <IVector T> double GetLengthSquared(const T &v)
{
    // Squares overflow long before the components do: a component of 1e200 gives infinity, and
    // GetLength then returns infinity too.
    double s = 0;
    for (int i = 0; i < static_cast<int>(T::Dimension); ++i)
        s += v[i] * v[i];
    return s;
}

template <IVector T> double GetLength(const T &v) { return std::sqrt(GetLengthSquared(v)); }

template <IVector T> double DistanceFrom(const T &a, const T &b) { return GetLength(Subtract(a, b)); }

// Each component divided by the length; a zero vector yields NaN components.
template <IVector T> T Normalize(const T &v)
{
    // The length is taken once, before any component changes: (3, 4) has length 5 and becomes
    // (0.6, 0.8).
    const double len = GetLength(v);
    return applyFunctionByScalar(v, len, [](double x, double l) { return x / l; });
}

// An exact test without tolerance; rounding can leave the result of Normalize a hair off 1, and
// then this is false.
template <IVector T> bool IsNormalized(const T &v) { return GetLength(v) == 1.0; }

template <IVector T> bool IsZero(const T &v)
{
    const double len = GetLength(v);
    // A length is not negative, so the upper bound decides. A NaN length fails both comparisons,
    // so a vector with NaN does not count as zero.
    return len >= -kZeroTolerance && len <= kZeroTolerance;
}

template <IVector T> bool IsNaN(const T &v)
{
    // One NaN component is enough.
    for (int i = 0; i < static_cast<int>(T::Dimension); ++i)
        if (std::isnan(v[i]))
            return true;
    return false;
}

template <IVector T> bool IsEqual(const T &a, const T &b)
{
    for (int i = 0; i < static_cast<int>(T::Dimension); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// Equal after rounding both to `digits` decimals, half to even.
template <IVector T> bool IsEqual(const T &a, const T &b, int digits)
{
    // Compares rounded values, not distance: with 2 digits 1.001 and 1.004 are equal (both 1.00),
    // while 1.004 and 1.006 are not (1.00 and 1.01).
    for (int i = 0; i < static_cast<int>(T::Dimension); ++i)
        if (!(io::RoundToEven(a[i], digits) == io::RoundToEven(b[i], digits)))
            return false;
    return true;
}

template <IVector T> bool IsPerpendicular(const T &a, const T &b)
{
    // The vectors are not normalised, so the test grows stricter with their lengths, and a zero
    // vector counts as perpendicular to any finite one.
    const double d = Dot(a, b);
    return d >= -kZeroTolerance && d <= kZeroTolerance;
}

// Exact ratio test: every b[i]/a[i] equal, two NaN ratios (0/0) counting as equal.
template <IVector T> bool IsParallel(const T &a, const T &b)
{
    if (IsZero(a) || IsZero(b))
        return false;
    // The first ratio is the one the others must match: (1, 2, 3) and (2, 4, 6) give 2 throughout.
    // Opposite directions also pass, with a negative ratio; a rounding difference in one component
    // is enough to fail.
    const double r0 = b[0] / a[0];
    for (int i = 1; i < static_cast<int>(T::Dimension); ++i) {
        const double ri = b[i] / a[i];
        if (std::isnan(ri) && std::isnan(r0))
            continue;
        if (ri != r0)
            return false;
    }
    return true;
}

// arccos(a.b / (|a||b|)), unclamped.
template <IVector T> double AngleBetweenVectors(const T &a, const T &b)
{
    // Rejects lengths up to kZeroTolerance before the division, so a zero vector raises an error
    // here, whereas XYZ::GetAngle returns NaN for it.
    if (IsZero(a) || IsZero(b))
        throw CadException(ErrorKind::InvalidOperation,
                           "Cannot calculate the angle between two vectors, if one is zero.");
    return std::acos(Dot(a, b) / (GetLength(a) * GetLength(b)));
}

template <IVector T> T Mid(const T &a, const T &b)
{
    // The midpoint of (0, 0) and (4, 6) is (2, 3). The sum is formed before halving, so two huge
    // components of the same sign can overflow.
    return applyFunctionByComponentIndex(a, b, [](double x, double y) { return (x + y) * 0.5; });
}

template <IVector T> T Round(const T &v)
{
    // The 0 is a placeholder that the lambda ignores; applyFunctionByScalar requires a scalar.
    return applyFunctionByScalar(v, 0, [](double x, double) { return io::RoundToEven(x); });
}

template <IVector T> T Round(const T &v, int digits)
{
    // Loops by itself because digits is an int, while applyFunctionByScalar hands its scalar on as
    // a double.
    T r{};
    for (int i = 0; i < static_cast<int>(T::Dimension); ++i)
        r[i] = io::RoundToEven(v[i], digits);
    return r;
}

// Components within [-tolerance, tolerance] become exactly 0.
template <IVector T> T RoundZero(const T &v, double tolerance)
{
    return applyFunctionByScalar(v, tolerance, [](double x, double t) {
        // Clears residues such as cos(pi/2), about 6e-17, and turns -0 into +0. NaN fails both
        // comparisons and passes through unchanged.
        return (x >= -t && x <= t) ? 0.0 : x;
    });
}

// A TTarget whose first min(dimensions) components are copied; the rest stay 0.
template <IVector TTarget, IVector TSource> TTarget Convert(const TSource &v)
{
    TTarget r{};
    // The smaller dimension bounds the loop, so neither indexer is asked for a component it lacks
    // and throws. XYZ to XY drops Z; XY to XYZM leaves Z and M at 0.
    constexpr unsigned n = TTarget::Dimension < TSource::Dimension ? TTarget::Dimension
                                                                  : TSource::Dimension;
    for (int i = 0; i < static_cast<int>(n); ++i)
        r[i] = v[i];
    return r;
}

template <IVector TTarget, IVector TSource> TTarget &CopyValues(TTarget &target, const TSource &source)
{
    constexpr unsigned n = TTarget::Dimension < TSource::Dimension ? TTarget::Dimension
                                                                  : TSource::Dimension;
    // Unlike Convert, components beyond the source keep their values: copying (9, 8) into (1, 2,
    // 3, 4) gives (9, 8, 3, 4). The caller's own target is changed and returned by reference.
    for (int i = 0; i < static_cast<int>(n); ++i)
        target[i] = source[i];
    return target;
}

// The components in index order.
template <IVector T> std::vector<double> ToEnumerable(const T &v)
{
    std::vector<double> r;
    // The size is known, so one allocation is enough.
    r.reserve(T::Dimension);
    for (int i = 0; i < static_cast<int>(T::Dimension); ++i)
        r.push_back(v[i]);
    return r;
}

} // namespace VectorExtensions

// These three are defined last because they call the IsEqual template, which is declared after the
// structs; inline prevents duplicate definitions across source files.
inline bool XY::Equals(const XY &o, int digits) const { return VectorExtensions::IsEqual(*this, o, digits); }
inline bool XYZ::Equals(const XYZ &o, int digits) const { return VectorExtensions::IsEqual(*this, o, digits); }
inline bool XYZM::Equals(const XYZM &o, int digits) const { return VectorExtensions::IsEqual(*this, o, digits); }

} // namespace ostrel::math
