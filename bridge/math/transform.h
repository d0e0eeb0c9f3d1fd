// Affine transformation: translation, scale and Euler rotation kept with the Matrix4 built from
// them (translation * rotation * scale), or a matrix decomposed back into those parts.
#pragma once

#include "math/matrix.h"

namespace ostrel::math {

class Transform {
public:
    // The identity.
    Transform() = default;
    // Translation, then scale (checked: no component 0), then Euler rotation (radians).
    Transform(const XYZ &translation, const XYZ &scale, const XYZ &rotation);
    // Keeps the matrix as given and fills the parts from its decomposition; after a failed
    // decomposition translation and scale are zero and the rotation angles NaN.
    explicit Transform(const Matrix4 &m);
    virtual ~Transform() = default;

    static Transform CreateTranslation(const XYZ &t);
    static Transform CreateRotation(const XYZ &angles);
    static Transform CreateRotation(const XYZ &axis, double angle);
    static Transform CreateScaling(const XYZ &s);
    static Transform CreateScaling(const XYZ &s, const XYZ &origin);

    Matrix4 Matrix() const { return matrix_; }
    // The rotation of the Euler angles as a quaternion.
    Quaternion GetQuaternion() const { return Quaternion::CreateFromYawPitchRoll(rotation_); }
    const XYZ &EulerRotation() const { return rotation_; }
    void SetEulerRotation(const XYZ &r);
    const XYZ &Translation() const { return translation_; }
    void SetTranslation(const XYZ &t);
    const XYZ &Scale() const { return scale_; }
    // Invalid argument "Scale value cannot be 0" when a component is 0; the scale is kept.
    void SetScale(const XYZ &s);

    // The matrix applied to a point, components within 1e-12 of zero snapped when asked.
    XYZ ApplyTransform(const XYZ &p, bool roundZero = true) const;
    XYZ ApplyTranslation(const XYZ &p) const { return p + translation_; }
    // The Euler rotation alone.
    XYZ ApplyRotation(const XYZ &p) const;
    // The scale alone.
    XYZ ApplyScale(const XYZ &p) const;

    // Splits the matrix into translation, scale (negated for a mirroring matrix) and rotation.
    bool TryDecompose(XYZ &translation, XYZ &scale, Quaternion &rotation) const;

private:
    void updateMatrix();

    Matrix4 matrix_ = Matrix4::Identity;
    XYZ rotation_{0, 0, 0};
    XYZ scale_{1, 1, 1};
    XYZ translation_{0, 0, 0};
};

} // namespace ostrel::math
