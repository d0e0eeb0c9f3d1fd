// Matrix4 (homogeneous transformations), Matrix3 (world/object coordinates) and Quaternion.
//
// Matrix4 element Mcr: the first digit is the column, the second the row. A point is the column
// (x, y, z, 1): x' = M00 x + M10 y + M20 z + M30. `a * b` applies b first.
// Matrix3 is applied row by vector: x' = M00 x + M01 y + M02 z.
#pragma once

#include "math/vector.h"

#include <array>
#include <string>

namespace ostrel::math {

struct Matrix4;

// A rotation as a unit quaternion (X, Y, Z, W).
struct Quaternion {
    static constexpr unsigned Dimension = 4;
    static const Quaternion Identity;

    double X = 0;
    double Y = 0;
    double Z = 0;
    double W = 0;

    constexpr Quaternion() = default;
    constexpr Quaternion(double x, double y, double z, double w) : X(x), Y(y), Z(z), W(w) {}
    constexpr Quaternion(const XYZ &v, double w) : X(v.X), Y(v.Y), Z(v.Z), W(w) {}

    double &operator[](int i)
    {
        switch (i) {
        case 0: return X;
        case 1: return Y;
        case 2: return Z;
        case 3: return W;
        default: detail::ThrowIndex(Dimension);
        }
    }
    double operator[](int i) const { return const_cast<Quaternion &>(*this)[i]; }

    // The rotation that turns first by yaw about X, then by pitch about Y, then by roll about Z,
    // each right-handed: the inverse of ToEulerAngles.
    static Quaternion CreateFromYawPitchRoll(double yaw, double pitch, double roll);
    static Quaternion CreateFromYawPitchRoll(const XYZ &angles)
    {
        return CreateFromYawPitchRoll(angles.X, angles.Y, angles.Z);
    }
    // W = cos(angle/2), (X, Y, Z) = sin(angle/2) * axis (the axis is not normalised).
    static Quaternion FromAngleAxis(double angle, const XYZ &axis);
    // The shortest rotation from one unit vector to another.
    static Quaternion FromRotation(const XYZ &from, const XYZ &to);
    static Quaternion CreateFromRotationMatrix(const Matrix4 &m);

    Matrix4 ToMatrix() const;
    // Angles about X, Y and Z (radians) of the normalised quaternion.
    XYZ ToEulerAngles() const;

    bool Equals(const Quaternion &q) const { return *this == q; }
    bool Equals(const Quaternion &q, int digits) const
    {
        return VectorExtensions::IsEqual(*this, q, digits);
    }
    std::string ToString(const io::NumberFormat &f = io::NumberFormat::Invariant()) const
    {
        return detail::JoinComponents(*this, f);
    }

    // Rotates v; the quaternion's components are taken in single precision.
    friend XYZ operator*(const Quaternion &q, const XYZ &v);
    friend constexpr bool operator==(const Quaternion &a, const Quaternion &b)
    {
        return a.X == b.X && a.Y == b.Y && a.Z == b.Z && a.W == b.W;
    }
};

inline constexpr Quaternion Quaternion::Identity{0, 0, 0, 1};

// A 4 by 4 homogeneous transformation.
struct Matrix4 {
    static const Matrix4 Identity, Zero;

    // Members in linear index order k = 4 c + r.
    double M00 = 0, M01 = 0, M02 = 0, M03 = 0;
    double M10 = 0, M11 = 0, M12 = 0, M13 = 0;
    double M20 = 0, M21 = 0, M22 = 0, M23 = 0;
    double M30 = 0, M31 = 0, M32 = 0, M33 = 0;

    constexpr Matrix4() = default;
    // Sixteen values taken row by row: M00, M10, M20, M30, M01, ... M33.
    constexpr Matrix4(double m00, double m10, double m20, double m30, double m01, double m11,
                      double m21, double m31, double m02, double m12, double m22, double m32,
                      double m03, double m13, double m23, double m33)
        : M00(m00), M01(m01), M02(m02), M03(m03), M10(m10), M11(m11), M12(m12), M13(m13),
          M20(m20), M21(m21), M22(m22), M23(m23), M30(m30), M31(m31), M32(m32), M33(m33)
    {
    }
    // The first sixteen values of an array, in the same order; fewer fail with index out of range.
    static Matrix4 FromArray(const double *values, size_t count);

    // [k] addresses M{k/4}{k%4}; [i, j] addresses Mij.
    double &operator[](int k);
    double operator[](int k) const { return const_cast<Matrix4 &>(*this)[k]; }
    double &operator()(int i, int j);
    double operator()(int i, int j) const { return const_cast<Matrix4 &>(*this)(i, j); }

    static Matrix4 CreateTranslation(double x, double y, double z);
    static Matrix4 CreateTranslation(const XYZ &t) { return CreateTranslation(t.X, t.Y, t.Z); }
    // Scaling about a point.
    static Matrix4 CreateScale(const XYZ &s, const XYZ &origin);
    static Matrix4 CreateScale(const XYZ &s) { return CreateScale(s, XYZ::Zero); }
    static Matrix4 CreateScale(double s) { return CreateScale(XYZ(s), XYZ::Zero); }
    static Matrix4 CreateScale(double s, const XYZ &origin) { return CreateScale(XYZ(s), origin); }
    static Matrix4 CreateScalingMatrix(double x, double y, double z);
    // A right-handed rotation by the angle about the (normalised) axis.
    static Matrix4 CreateFromAxisAngle(const XYZ &axis, double angle);
    static Matrix4 CreateFromQuaternion(const Quaternion &q);
    // Right-handed rotations about X by x, then about Y by y, then about Z by z: Rz * Ry * Rx,
    // the same rotation as the quaternion of these Euler angles.
    static Matrix4 CreateRotationMatrix(double x, double y, double z);
    static Matrix4 CreateRotationMatrix(const XYZ &angles)
    {
        return CreateRotationMatrix(angles.X, angles.Y, angles.Z);
    }
    // The object-to-world matrix of an extrusion normal (arbitrary-axis rule).
    static Matrix4 GetArbitraryAxis(const XYZ &normal);
    // Columns axisX, normal x axisX (not normalised), normal.
    static Matrix4 GetArbitraryAxis(const XYZ &axisX, const XYZ &normal);

    static Matrix4 Multiply(const Matrix4 &a, const Matrix4 &b);
    // Row r = (M0r, M1r, M2r, M3r).
    std::array<XYZM, 4> GetRows() const;
    // Column c = (Mc0, Mc1, Mc2, Mc3).
    std::array<XYZM, 4> GetCols() const;
    Matrix4 Transpose() const;
    double GetDeterminant() const;
    // The inverse; false with sixteen NaNs when the determinant is exactly 0.
    static bool Inverse(const Matrix4 &m, Matrix4 &result);

    bool Equals(const Matrix4 &o) const { return *this == o; }
    int32_t GetHashCode() const;
    std::string ToString(const io::NumberFormat &f = io::NumberFormat::Invariant()) const;

    friend Matrix4 operator*(const Matrix4 &a, const Matrix4 &b) { return Multiply(a, b); }
    // The point form: the fourth row is ignored.
    friend XYZ operator*(const Matrix4 &m, const XYZ &p)
    {
        return XYZ(m.M00 * p.X + m.M10 * p.Y + m.M20 * p.Z + m.M30,
                   m.M01 * p.X + m.M11 * p.Y + m.M21 * p.Z + m.M31,
                   m.M02 * p.X + m.M12 * p.Y + m.M22 * p.Z + m.M32);
    }
    friend XYZM operator*(const Matrix4 &m, const XYZM &v)
    {
        return XYZM(m.M00 * v.X + m.M10 * v.Y + m.M20 * v.Z + m.M30 * v.M,
                    m.M01 * v.X + m.M11 * v.Y + m.M21 * v.Z + m.M31 * v.M,
                    m.M02 * v.X + m.M12 * v.Y + m.M22 * v.Z + m.M32 * v.M,
                    m.M03 * v.X + m.M13 * v.Y + m.M23 * v.Z + m.M33 * v.M);
    }
    friend bool operator==(const Matrix4 &a, const Matrix4 &b);
};

inline constexpr Matrix4 Matrix4::Identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
inline constexpr Matrix4 Matrix4::Zero{};

// A 3 by 3 matrix between world and object coordinates.
struct Matrix3 {
    static const Matrix3 Identity, Zero;

    double M00 = 0, M01 = 0, M02 = 0;
    double M10 = 0, M11 = 0, M12 = 0;
    double M20 = 0, M21 = 0, M22 = 0;

    constexpr Matrix3() = default;
    // a1..a9 are M00, M10, M20, M01, M11, M21, M02, M12, M22.
    constexpr Matrix3(double a1, double a2, double a3, double a4, double a5, double a6, double a7,
                      double a8, double a9)
        : M00(a1), M01(a4), M02(a7), M10(a2), M11(a5), M12(a8), M20(a3), M21(a6), M22(a9)
    {
    }
    // The elements of the same names (the fourth row and column dropped).
    constexpr explicit Matrix3(const Matrix4 &m)
        : M00(m.M00), M01(m.M01), M02(m.M02), M10(m.M10), M11(m.M11), M12(m.M12), M20(m.M20),
          M21(m.M21), M22(m.M22)
    {
    }

    // [k] addresses M{k/3}{k%3}; [i, j] addresses Mij.
    double &operator[](int k);
    double operator[](int k) const { return const_cast<Matrix3 &>(*this)[k]; }
    double &operator()(int i, int j);
    double operator()(int i, int j) const { return const_cast<Matrix3 &>(*this)(i, j); }

    Matrix3 Transpose() const;
    static Matrix3 RotationZ(double angle);
    // The world-to-object matrix of an extrusion normal: rows Ax, Ay, N.
    static Matrix3 ArbitraryAxis(const XYZ &normal);
    std::string ToString(const io::NumberFormat &f = io::NumberFormat::Invariant()) const;

    friend XYZ operator*(const Matrix3 &m, const XYZ &p)
    {
        return XYZ(m.M00 * p.X + m.M01 * p.Y + m.M02 * p.Z, m.M10 * p.X + m.M11 * p.Y + m.M12 * p.Z,
                   m.M20 * p.X + m.M21 * p.Y + m.M22 * p.Z);
    }
    // Element Mij = sum over k of a.Mjk * b.Mki.
    friend Matrix3 operator*(const Matrix3 &a, const Matrix3 &b);
    friend bool operator==(const Matrix3 &a, const Matrix3 &b);
};

inline constexpr Matrix3 Matrix3::Identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
inline constexpr Matrix3 Matrix3::Zero{};

} // namespace ostrel::math
