/*
 * Builds, combines and inverts transforms, and converts between quaternions, matrices and angles.
 * In Matrix4 the first index of an element is the column and the second the row, so M30, M31 and
 * M32 hold the translation; the index operators, products and cofactor code depend on this layout.
 * Rotations follow the right-hand rule with angles in radians. Index errors in both matrix types
 * go through one throwing helper, while a singular matrix is reported by a false return.
 */
#include "math/matrix.h"

#include <cmath>
#include <limits>

namespace ostrel::math {

using namespace VectorExtensions;

namespace {

// Being noreturn, it lets the index switches end in a call without returning a reference.
[[noreturn]] void ThrowMatrixIndex()
{
    throw CadException(ErrorKind::IndexOutOfRange, "Index was outside the bounds of the array.");
}

constexpr double kNaNValue = std::numeric_limits<double>::quiet_NaN();

// A double rounded to single precision and widened back. The float is volatile because GCC 12's
// SLP vectoriser drops paired double-float-double round trips at -O2 and above.
double ToSingle(double v)
{
    volatile float f = static_cast<float>(v);
    return f;
}

} // namespace

// ---- Quaternion ----

Quaternion Quaternion::CreateFromYawPitchRoll(double yaw, double pitch, double roll)
{
    // Yaw turns about X, pitch about Y and roll about Z, applied in that order. With yaw alone
    // only X and W are nonzero. ToEulerAngles gives the same three angles back as X, Y and Z.
    const double sy = std::sin(yaw * 0.5), cy = std::cos(yaw * 0.5);
    const double sp = std::sin(pitch * 0.5), cp = std::cos(pitch * 0.5);
    const double sr = std::sin(roll * 0.5), cr = std::cos(roll * 0.5);
    Quaternion q;
    q.W = cr * cp * cy + sy * sp * sr;
    q.X = cp * sy * cr - sp * cy * sr;
    q.Y = sp * cy * cr + cp * sy * sr;
    q.Z = cp * cy * sr - sy * sp * cr;
    return q;
}

Quaternion Quaternion::FromAngleAxis(double angle, const XYZ &axis)
{
    // The axis is used as given, so it must have unit length for the result to be a unit
    // quaternion. A quarter turn about Z gives Z and W of about 0.7071.
    const double s = std::sin(angle / 2);
    return Quaternion(axis.X * s, axis.Y * s, axis.Z * s, std::cos(angle / 2));
}

Quaternion Quaternion::FromRotation(const XYZ &from, const XYZ &to)
{
    // Both vectors must have unit length, since d is taken as the cosine of the angle between
    // them.
    const double d = Dot(from, to);
    // For opposite vectors 1 + d approaches zero and the general formula would divide by it. Any
    // perpendicular axis serves for the half turn; AxisX steps in when from lies along Z and the
    // first cross product vanishes.
    if (d <= -0.999999999999) {
        XYZ axis = XYZ::Cross(XYZ::AxisZ, from);
        if (GetLengthSquared(axis) < 1e-12)
            axis = XYZ::Cross(XYZ::AxisX, from);
        return FromAngleAxis(3.141592653589793, Normalize(axis));
    }
    const XYZ c = XYZ::Cross(from, to);
    // s is twice the cosine of the half angle, so c / s is the axis times the sine of the half
    // angle. From X to Y, d is 0, s is 1.4142, and Z and W are both 0.7071.
    const double s = std::sqrt(2 * (1 + d));
    return Quaternion(c.X / s, c.Y / s, c.Z / s, s / 2);
}

Quaternion Quaternion::CreateFromRotationMatrix(const Matrix4 &m)
{
    Quaternion q;
    // The matrix must be a pure rotation, whose trace is 4 * W * W - 1. Each branch takes its root
    // from a component that is at least one half in size, which keeps s at 1 or more and the
    // divisions accurate. A half turn about X has trace -1, so the second branch gives s = 2, X =
    // 1 and W = 0.
    const double t = m.M00 + m.M11 + m.M22;
    if (t > 0) {
        const double s = std::sqrt(t + 1);
        q.W = s / 2;
        q.X = (m.M12 - m.M21) * 0.5 / s;
        q.Y = (m.M20 - m.M02) * 0.5 / s;
        q.Z = (m.M01 - m.M10) * 0.5 / s;
    } else if (m.M00 >= m.M11 && m.M00 >= m.M22) {
        const double s = std::sqrt(1 + m.M00 - m.M11 - m.M22);
        q.X = s / 2;
        q.Y = (m.M10 + m.M01) * 0.5 / s;
        q.Z = (m.M20 + m.M02) * 0.5 / s;
        q.W = (m.M12 - m.M21) * 0.5 / s;
    } else if (m.M11 > m.M22) {
        const double s = std::sqrt(1 + m.M11 - m.M00 - m.M22);
        q.Y = s / 2;
        q.X = (m.M10 + m.M01) * 0.5 / s;
        q.Z = (m.M21 + m.M12) * 0.5 / s;
        q.W = (m.M20 - m.M02) * 0.5 / s;
    } else {
        const double s = std::sqrt(1 + m.M22 - m.M00 - m.M11);
        q.Z = s / 2;
        q.X = (m.M20 + m.M02) * 0.5 / s;
        q.Y = (m.M21 + m.M12) * 0.5 / s;
        q.W = (m.M01 - m.M10) * 0.5 / s;
    }
    return q;
}

Matrix4 Quaternion::ToMatrix() const { return Matrix4::CreateFromQuaternion(*this); }

XYZ Quaternion::ToEulerAngles() const
{
    // The formulas below hold for a unit quaternion only.
    const Quaternion q = Normalize(*this);
    XYZ e;
    e.X = std::atan2(2 * (q.W * q.X + q.Y * q.Z), 1 - 2 * (q.X * q.X + q.Y * q.Y));
    const double h = 2 * (q.W * q.Y - q.Z * q.X);
    // Rounding can push h just past 1 in size, where asin would return NaN, so the angle is pinned
    // to a quarter turn with the sign of h.
    if (std::fabs(h) >= 1)
        e.Y = std::copysign(1.5707963267948966, h);
    else
        e.Y = std::asin(h);
    e.Z = std::atan2(2 * (q.W * q.Z + q.X * q.Y), 1 - 2 * (q.Y * q.Y + q.Z * q.Z));
    return e;
}

XYZ operator*(const Quaternion &q, const XYZ &v)
{
    // Rotates v by two cross products, without building a matrix; q must have unit length. The
    // quaternion is reduced to single precision while v stays double, so the result can differ
    // from the ToMatrix path at about the seventh digit.
    const XYZ u(ToSingle(q.X), ToSingle(q.Y), ToSingle(q.Z));
    const double w = ToSingle(q.W);
    const XYZ t1 = XYZ::Cross(u, v);
    const XYZ t2 = XYZ::Cross(u, t1);
    return v + 2.0 * (w * t1 + t2);
}

// ---- Matrix4 ----

Matrix4 Matrix4::FromArray(const double *values, size_t count)
{
    // A longer array is accepted and its first sixteen values are used.
    if (values == nullptr || count < 16)
        ThrowMatrixIndex();
    const double *v = values;
    return Matrix4(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                   v[12], v[13], v[14], v[15]);
}

double &Matrix4::operator[](int k)
{
    // The second index runs fastest: k is 4 * first + second, so 6 is M12 and 12 is M30.
    switch (k) {
    case 0: return M00;
    case 1: return M01;
    case 2: return M02;
    case 3: return M03;
    case 4: return M10;
    case 5: return M11;
    case 6: return M12;
    case 7: return M13;
    case 8: return M20;
    case 9: return M21;
    case 10: return M22;
    case 11: return M23;
    case 12: return M30;
    case 13: return M31;
    case 14: return M32;
    case 15: return M33;
    default: ThrowMatrixIndex();
    }
}

double &Matrix4::operator()(int i, int j)
{
    // Each index needs its own check, because (0, 5) would otherwise pass as element 5, which is
    // M11.
    if (i < 0 || i > 3 || j < 0 || j > 3)
        ThrowMatrixIndex();
    return (*this)[4 * i + j];
}

Matrix4 Matrix4::CreateTranslation(double x, double y, double z)
{
    Matrix4 m = Identity;
    m.M30 = x;
    m.M31 = y;
    m.M32 = z;
    return m;
}

Matrix4 Matrix4::CreateScale(const XYZ &s, const XYZ &origin)
{
    Matrix4 m;
    m.M00 = s.X;
    m.M11 = s.Y;
    m.M22 = s.Z;
    // The translation keeps origin fixed. Scaling by 2 about x = 3 gives M30 = -3, and x = 3 maps
    // to 2 * 3 - 3 = 3.
    m.M30 = (1 - s.X) * origin.X;
    m.M31 = (1 - s.Y) * origin.Y;
    m.M32 = (1 - s.Z) * origin.Z;
    m.M33 = 1;
    return m;
}

Matrix4 Matrix4::CreateScalingMatrix(double x, double y, double z)
{
    Matrix4 m;
    m.M00 = x;
    m.M11 = y;
    m.M22 = z;
    m.M33 = 1;
    return m;
}

Matrix4 Matrix4::CreateFromAxisAngle(const XYZ &axis, double angle)
{
    // Normalised here, so the caller's axis may have any nonzero length.
    const XYZ a = Normalize(axis);
    const double x = a.X, y = a.Y, z = a.Z;
    const double c = std::cos(angle), s = std::sin(angle);
    const double xx = x * x, yy = y * y, zz = z * z;
    const double xy = x * y, xz = x * z, yz = y * z;
    Matrix4 m;
    // M00, M01 and M02 are the image of the X axis. For a quarter turn about Z they come to about
    // (0, 1, 0), which is the Y axis.
    m.M00 = xx + (1 - xx) * c;
    m.M01 = xy * (1 - c) + z * s;
    m.M02 = xz * (1 - c) - y * s;
    m.M10 = xy * (1 - c) - z * s;
    m.M11 = yy + (1 - yy) * c;
    m.M12 = yz * (1 - c) + x * s;
    m.M20 = xz * (1 - c) + y * s;
    m.M21 = yz * (1 - c) - x * s;
    m.M22 = zz + (1 - zz) * c;
    m.M33 = 1;
    return m;
}

Matrix4 Matrix4::CreateFromQuaternion(const Quaternion &q)
{
    // q is not normalised, so a quaternion of another length gives a matrix that is no pure
    // rotation. The signs of the W terms match those read back in CreateFromRotationMatrix.
    const double xx = q.X * q.X, yy = q.Y * q.Y, zz = q.Z * q.Z;
    const double xy = q.X * q.Y, wz = q.Z * q.W, zx = q.Z * q.X;
    const double wy = q.Y * q.W, yz = q.Y * q.Z, wx = q.X * q.W;
    Matrix4 m;
    m.M00 = 1 - 2 * (yy + zz);
    m.M01 = 2 * (xy + wz);
    m.M02 = 2 * (zx - wy);
    m.M10 = 2 * (xy - wz);
    m.M11 = 1 - 2 * (zz + xx);
    m.M12 = 2 * (yz + wx);
    m.M20 = 2 * (zx + wy);
    m.M21 = 2 * (yz - wx);
    m.M22 = 1 - 2 * (yy + xx);
    m.M33 = 1;
    return m;
}

Matrix4 Matrix4::CreateRotationMatrix(double x, double y, double z)
{
    const double cx = std::cos(x), sx = std::sin(x);
    const double cy = std::cos(y), sy = std::sin(y);
    const double cz = std::cos(z), sz = std::sin(z);
    // By rows; every sine term turns by the right-hand rule.
    const Matrix4 rx(1, 0, 0, 0, 0, cx, -sx, 0, 0, sx, cx, 0, 0, 0, 0, 1);
    const Matrix4 ry(cy, 0, sy, 0, 0, 1, 0, 0, -sy, 0, cy, 0, 0, 0, 0, 1);
    const Matrix4 rz(cz, -sz, 0, 0, sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // The rightmost factor acts first: the turn about x, then y, then z. Changing the grouping is
    // harmless, but changing the order gives another rotation.
    return rz * (ry * rx);
}

Matrix4 Matrix4::GetArbitraryAxis(const XYZ &axisX, const XYZ &normal)
{
    // Nothing is normalised here: axisX and normal must already be perpendicular unit vectors for
    // the third axis to have unit length.
    const XYZ ay = XYZ::Cross(normal, axisX);
    return Matrix4(axisX.X, ay.X, normal.X, 0, axisX.Y, ay.Y, normal.Y, 0, axisX.Z, ay.Z, normal.Z, 0,
                   0, 0, 0, 1);
}

Matrix4 Matrix4::GetArbitraryAxis(const XYZ &normal)
{
    // The arbitrary axis algorithm of DXF: it derives an x axis from the normal alone, so equal
    // normals always give the same object coordinate system. For a normal along X, the object's x
    // axis is world Y and its y axis is world Z.
    const XYZ n = Normalize(normal);
    if (n == XYZ::AxisZ)
        return Identity;
    XYZ ax;
    // The same axis that AxisY x n would give, written out directly.
    if (n == XYZ(0, 0, -1)) {
        ax = XYZ(-1, 0, 0);
    } else {
        // Near the Z axis the product with AxisZ would be close to zero and its direction
        // unreliable, so AxisY is used. The 1/64 limit belongs to the algorithm; another value
        // would turn the object axes of normals near it.
        if (std::fabs(n.X) < 1.0 / 64 && std::fabs(n.Y) < 1.0 / 64)
            ax = XYZ::Cross(XYZ::AxisY, n);
        else
            ax = XYZ::Cross(XYZ::AxisZ, n);
        ax = Normalize(ax);
    }
    return GetArbitraryAxis(ax, n);
}

Matrix4 Matrix4::Multiply(const Matrix4 &a, const Matrix4 &b)
{
    Matrix4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            // Row row of a times column c of b. For column vectors b therefore acts first: a
            // translation times a scale scales before it moves.
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[4 * k + row] * b[4 * c + k];
            r[4 * c + row] = s;
        }
    return r;
}

std::array<XYZM, 4> Matrix4::GetRows() const
{
    // Each row gathers one second index across the four columns, so the translation ends up in the
    // last place of the first three rows.
    return {XYZM(M00, M10, M20, M30), XYZM(M01, M11, M21, M31), XYZM(M02, M12, M22, M32),
            XYZM(M03, M13, M23, M33)};
}

std::array<XYZM, 4> Matrix4::GetCols() const
{
    return {XYZM(M00, M01, M02, M03), XYZM(M10, M11, M12, M13), XYZM(M20, M21, M22, M23),
            XYZM(M30, M31, M32, M33)};
}

Matrix4 Matrix4::Transpose() const
{
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r(i, j) = (*this)(j, i);
    return r;
}

namespace {

// Row-major a[r][c] = M{c}{r}, and the cofactor matrix C[r][c] with the determinant.
struct Cofactors {
    // Signs are already included, so users of c must not apply the alternating pattern again.
    double c[4][4];
    double det;
};

Cofactors ComputeCofactors(const Matrix4 &m)
{
    // Copied to row-major order so that the formulas below read in the usual row and column
    // notation.
    double a[4][4];
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            a[r][col] = m(col, r);
    // 2 by 2 minors of the lower two rows and of the upper two rows.
    const double b0 = a[2][0] * a[3][1] - a[2][1] * a[3][0];
    const double b1 = a[2][0] * a[3][2] - a[2][2] * a[3][0];
    const double b2 = a[2][0] * a[3][3] - a[2][3] * a[3][0];
    const double b3 = a[2][1] * a[3][2] - a[2][2] * a[3][1];
    const double b4 = a[2][1] * a[3][3] - a[2][3] * a[3][1];
    const double b5 = a[2][2] * a[3][3] - a[2][3] * a[3][2];
    // Both sets of minors follow the column pairs 01, 02, 03, 12, 13 and 23 in that order; the
    // cofactor formulas rely on this numbering.
    const double t0 = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    const double t1 = a[0][0] * a[1][2] - a[0][2] * a[1][0];
    const double t2 = a[0][0] * a[1][3] - a[0][3] * a[1][0];
    const double t3 = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    const double t4 = a[0][1] * a[1][3] - a[0][3] * a[1][1];
    const double t5 = a[0][2] * a[1][3] - a[0][3] * a[1][2];
    Cofactors f;
    // A cofactor in the upper two rows combines the other upper row with the minors of the lower
    // rows, and the reverse holds from c[2][0] on. Sharing the twelve minors avoids working out
    // sixteen separate 3 by 3 determinants.
    f.c[0][0] = a[1][1] * b5 - a[1][2] * b4 + a[1][3] * b3;
    f.c[0][1] = -(a[1][0] * b5 - a[1][2] * b2 + a[1][3] * b1);
    f.c[0][2] = a[1][0] * b4 - a[1][1] * b2 + a[1][3] * b0;
    f.c[0][3] = -(a[1][0] * b3 - a[1][1] * b1 + a[1][2] * b0);
    f.c[1][0] = -(a[0][1] * b5 - a[0][2] * b4 + a[0][3] * b3);
    f.c[1][1] = a[0][0] * b5 - a[0][2] * b2 + a[0][3] * b1;
    f.c[1][2] = -(a[0][0] * b4 - a[0][1] * b2 + a[0][3] * b0);
    f.c[1][3] = a[0][0] * b3 - a[0][1] * b1 + a[0][2] * b0;
    f.c[2][0] = a[3][1] * t5 - a[3][2] * t4 + a[3][3] * t3;
    f.c[2][1] = -(a[3][0] * t5 - a[3][2] * t2 + a[3][3] * t1);
    f.c[2][2] = a[3][0] * t4 - a[3][1] * t2 + a[3][3] * t0;
    f.c[2][3] = -(a[3][0] * t3 - a[3][1] * t1 + a[3][2] * t0);
    f.c[3][0] = -(a[2][1] * t5 - a[2][2] * t4 + a[2][3] * t3);
    f.c[3][1] = a[2][0] * t5 - a[2][2] * t2 + a[2][3] * t1;
    f.c[3][2] = -(a[2][0] * t4 - a[2][1] * t2 + a[2][3] * t0);
    f.c[3][3] = a[2][0] * t3 - a[2][1] * t1 + a[2][2] * t0;
    // Expansion along the first row, reusing its finished cofactors.
    f.det = a[0][0] * f.c[0][0] + a[0][1] * f.c[0][1] + a[0][2] * f.c[0][2] + a[0][3] * f.c[0][3];
    return f;
}

} // namespace

double Matrix4::GetDeterminant() const { return ComputeCofactors(*this).det; }

bool Matrix4::Inverse(const Matrix4 &m, Matrix4 &result)
{
    // Completed before result is written, so m and result may be the same object.
    const Cofactors f = ComputeCofactors(m);
    // The limit is the smallest positive double, so only a determinant of exactly zero counts as
    // singular. The result is then filled with NaN, so that ignoring the return value still shows
    // up in later arithmetic.
    if (std::fabs(f.det) < 4.94065645841247e-324) {
        for (int k = 0; k < 16; ++k)
            result[k] = kNaNValue;
        return false;
    }
    // Scales of 2, 4 and 5 give a determinant of 40 and a first cofactor of 20, so M00 of the
    // inverse is 0.5.
    const double inv = 1.0 / f.det;
    // Row-major inverse[r][c] = C[c][r] / det; element M{c}{r} of the result.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            result(c, r) = f.c[c][r] * inv;
    return true;
}

bool operator==(const Matrix4 &a, const Matrix4 &b)
{
    // Exact comparison without tolerance. A matrix holding NaN, such as the output of a failed
    // Inverse, is not equal even to itself.
    for (int k = 0; k < 16; ++k)
        if (!(a[k] == b[k]))
            return false;
    return true;
}

int32_t Matrix4::GetHashCode() const
{
    // Unsigned, so the sum wraps on overflow without undefined behaviour. A sum ignores position,
    // so a matrix and its transpose share a hash.
    uint32_t h = 0;
    for (int k = 0; k < 16; ++k)
        h += static_cast<uint32_t>(detail::HashDouble((*this)[k]));
    return static_cast<int32_t>(h);
}

std::string Matrix4::ToString(const io::NumberFormat &f) const
{
    std::string s;
    // Each line is a column in the sense of GetCols, so the translation appears in the last line.
    // No newline follows that line.
    for (int r = 0; r < 4; ++r) {
        if (r)
            s.push_back('\n');
        s.push_back('|');
        for (int c = 0; c < 4; ++c) {
            if (c) {
                s.push_back(f.ListSeparator);
                s.push_back(' ');
            }
            // Line r shows Mr0, Mr1, Mr2, Mr3.
            io::AppendDouble(s, (*this)(r, c), f);
        }
        s.push_back('|');
    }
    return s;
}

// ---- Matrix3 ----

double &Matrix3::operator[](int k)
{
    switch (k) {
    case 0: return M00;
    case 1: return M01;
    case 2: return M02;
    case 3: return M10;
    case 4: return M11;
    case 5: return M12;
    case 6: return M20;
    case 7: return M21;
    case 8: return M22;
    default: ThrowMatrixIndex();
    }
}

double &Matrix3::operator()(int i, int j)
{
    // As in Matrix4, (0, 4) would otherwise reach M11 unnoticed.
    if (i < 0 || i > 2 || j < 0 || j > 2)
        ThrowMatrixIndex();
    return (*this)[3 * i + j];
}

Matrix3 Matrix3::Transpose() const
{
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r(i, j) = (*this)(j, i);
    return r;
}

Matrix3 Matrix3::RotationZ(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    Matrix3 m;
    // Same layout as Matrix4: M00 and M01 are the image of the X axis, so a quarter turn takes X
    // to Y.
    m.M00 = c;
    m.M01 = s;
    m.M10 = -s;
    m.M11 = c;
    m.M22 = 1;
    return m;
}

Matrix3 Matrix3::ArbitraryAxis(const XYZ &normal)
{
    const XYZ n = Normalize(normal);
    if (n == XYZ::AxisZ)
        return Identity;
    XYZ ax;
    // The same choice of axis as in Matrix4::GetArbitraryAxis. A normal of (0, 0, -1) needs no
    // case of its own, since AxisY x n gives (-1, 0, 0).
    if (std::fabs(n.X) < 1.0 / 64 && std::fabs(n.Y) < 1.0 / 64)
        ax = XYZ::Cross(XYZ::AxisY, n);
    else
        ax = XYZ::Cross(XYZ::AxisZ, n);
    ax = Normalize(ax);
    const XYZ ay = Normalize(XYZ::Cross(n, ax));
    Matrix3 m;
    // Each axis fills one first index, which makes the axes the columns.
    m.M00 = ax.X;
    m.M01 = ax.Y;
    m.M02 = ax.Z;
    m.M10 = ay.X;
    m.M11 = ay.Y;
    m.M12 = ay.Z;
    m.M20 = n.X;
    m.M21 = n.Y;
    m.M22 = n.Z;
    return m;
}

Matrix3 operator*(const Matrix3 &a, const Matrix3 &b)
{
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k)
                s += a(j, k) * b(k, i);
            r(i, j) = s;
        }
    return r;
}

bool operator==(const Matrix3 &a, const Matrix3 &b)
{
    // Exact comparison, so a NaN element makes the matrices unequal.
    for (int k = 0; k < 9; ++k)
        if (!(a[k] == b[k]))
            return false;
    return true;
}

std::string Matrix3::ToString(const io::NumberFormat &f) const
{
    std::string s;
    // Line i holds Mi0 to Mi2, in the same form as Matrix4::ToString.
    for (int i = 0; i < 3; ++i) {
        if (i)
            s.push_back('\n');
        s.push_back('|');
        for (int j = 0; j < 3; ++j) {
            if (j) {
                s.push_back(f.ListSeparator);
                s.push_back(' ');
            }
            io::AppendDouble(s, (*this)(i, j), f);
        }
        s.push_back('|');
    }
    return s;
}

} // namespace ostrel::math
