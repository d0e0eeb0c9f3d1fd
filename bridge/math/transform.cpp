/*
 * Holds one transformation in two forms, a matrix and its translation, scale and Euler angles, and
 * converts between them. A setter changes one part and rebuilds the matrix from all three;
 * construction from a matrix stores it unchanged and reads the parts out through TryDecompose.
 * ApplyTransform works from the matrix, ApplyRotation and ApplyScale from the parts, so the two
 * forms can disagree when the matrix has shear or cannot be decomposed.
 */
#include "math/transform.h"

#include <cmath>

namespace ostrel::math {

using namespace VectorExtensions;

Transform::Transform(const XYZ &translation, const XYZ &scale, const XYZ &rotation)
{
    SetTranslation(translation);
    SetScale(scale);
    SetEulerRotation(rotation);
}

Transform::Transform(const Matrix4 &m) : matrix_(m)
{
    XYZ t, s;
    Quaternion q;
    // A later setter call rebuilds the matrix from these parts, so shear or a fourth row present
    // in m is lost at that point.
    TryDecompose(t, s, q);
    translation_ = t;
    scale_ = s;
    rotation_ = q.ToEulerAngles();
}

Transform Transform::CreateTranslation(const XYZ &t)
{
    Transform r;
    r.SetTranslation(t);
    return r;
}

Transform Transform::CreateRotation(const XYZ &angles)
{
    return Transform(Matrix4::CreateRotationMatrix(angles));
}

Transform Transform::CreateRotation(const XYZ &axis, double angle)
{
    return Transform(Matrix4::CreateFromAxisAngle(axis, angle));
}

// The parts come from the decomposition, not from s: (-1, 1, 1) reads back as scale (-1, -1, -1)
// with a half turn about X.
Transform Transform::CreateScaling(const XYZ &s) { return Transform(Matrix4::CreateScale(s)); }

Transform Transform::CreateScaling(const XYZ &s, const XYZ &origin)
{
    return Transform(Matrix4::CreateScale(s, origin));
}

void Transform::SetEulerRotation(const XYZ &r)
{
    rotation_ = r;
    updateMatrix();
}

void Transform::SetTranslation(const XYZ &t)
{
    translation_ = t;
    updateMatrix();
}

void Transform::SetScale(const XYZ &s)
{
    if (s.X == 0 || s.Y == 0 || s.Z == 0)
        throw CadException(ErrorKind::InvalidArgument, "Scale value cannot be 0");
    scale_ = s;
    updateMatrix();
}

void Transform::updateMatrix()
{
    const Matrix4 t = Matrix4::CreateTranslation(translation_);
    const Matrix4 r = Matrix4::CreateFromQuaternion(Quaternion::CreateFromYawPitchRoll(rotation_));
    const Matrix4 s = Matrix4::CreateScale(scale_);
    // The rightmost factor acts first. With scale 2, a quarter turn about Z and translation (10,
    // 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0, 2, 0) and then (10, 2, 0).
    matrix_ = t * r * s;
}

XYZ Transform::ApplyTransform(const XYZ &p, bool roundZero) const
{
    const XYZ r = matrix_ * p;
    return roundZero ? RoundZero(r, 1e-12) : r;
}

XYZ Transform::ApplyRotation(const XYZ &p) const
{
    return RoundZero(Matrix4::CreateRotationMatrix(rotation_) * p, 1e-12);
}

XYZ Transform::ApplyScale(const XYZ &p) const
{
    return RoundZero(Matrix4::CreateScale(scale_) * p, 1e-12);
}

bool Transform::TryDecompose(XYZ &translation, XYZ &scale, Quaternion &rotation) const
{
    translation = XYZ::Zero;
    scale = XYZ::Zero;
    rotation = Quaternion(0, 0, 0, 0);
    const Matrix4 &m = matrix_;
    if (m.M33 == 0)
        return false;
    Matrix4 c = m;
    c.M03 = 0;
    c.M13 = 0;
    c.M23 = 0;
    c.M33 = 1;
    // With the fourth row set to (0, 0, 0, 1) this is the determinant of the 3 by 3 part; 0 means
    // dependent axes, which could not all be normalised below.
    if (c.GetDeterminant() == 0)
        return false;
    if (m.M03 != 0 || m.M13 != 0 || m.M23 != 0) {
        Matrix4 inv;
        if (!Matrix4::Inverse(m, inv))
            return false;
    }
    translation = XYZ(m.M30, m.M31, m.M32);
    XYZ a0(m.M00, m.M01, m.M02), a1(m.M10, m.M11, m.M12), a2(m.M20, m.M21, m.M22);
    scale.X = GetLength(a0);
    a0 = Normalize(a0);
    // Gram-Schmidt: removing the share along a0 makes the axes perpendicular, so shear is dropped
    // without being reported.
    a1 = a1 - a0 * Dot(a0, a1);
    scale.Y = GetLength(a1);
    a1 = Normalize(a1);
    a2 = a2 - a0 * Dot(a0, a2);
    a2 = a2 - a1 * Dot(a1, a2);
    scale.Z = GetLength(a2);
    a2 = Normalize(a2);
    // A negative triple product means a left-handed set, which no quaternion can express; negating
    // all three axes and the scale leaves their product unchanged.
    if (Dot(a0, XYZ::Cross(a1, a2)) < 0) {
        scale = -scale;
        a0 = -a0;
        a1 = -a1;
        a2 = -a2;
    }
    const double r00 = a0.X, r01 = a0.Y, r02 = a0.Z;
    const double r10 = a1.X, r11 = a1.Y, r12 = a1.Z;
    const double r20 = a2.X, r21 = a2.Y, r22 = a2.Z;
    const double s0 = r00 + r11 + r22 + 1;
    Quaternion q;
    // s0 is 4 W squared. A quarter turn about Z has s0 = 2 and s = 0.3536, giving Z = 2 * s =
    // 0.7071 and W = 0.25 / s = 0.7071.
    if (s0 > 0) {
        const double s = 0.5 / std::sqrt(s0);
        q.X = (r12 - r21) * s;
        q.Y = (r20 - r02) * s;
        q.Z = (r01 - r10) * s;
        q.W = 0.25 / s;
    } else if (r00 > r11 && r00 > r22) {
        // Reached when W is about 0, a half turn. Choosing the largest diagonal element keeps t
        // away from 0; all signs are flipped here, and -q is the same rotation as q.
        const double t = 2 * std::sqrt(1 + r00 - r11 - r22);
        q.X = -t / 4;
        q.Y = -(r01 + r10) / t;
        q.Z = -(r02 + r20) / t;
        q.W = (r21 - r12) / t;
    } else if (r11 > r22) {
        const double t = 2 * std::sqrt(1 + r11 - r00 - r22);
        q.X = -(r01 + r10) / t;
        q.Y = -t / 4;
        q.Z = -(r12 + r21) / t;
        q.W = (r02 - r20) / t;
    } else {
        const double t = 2 * std::sqrt(1 + r22 - r00 - r11);
        q.X = -(r02 + r20) / t;
        q.Y = -(r12 + r21) / t;
        q.Z = -t / 4;
        q.W = (r10 - r01) / t;
    }
    rotation = q;
    return true;
}

} // namespace ostrel::math
