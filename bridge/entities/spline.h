// The NURBS curve entity: stored data, evaluation, approximation and interpolation of fit points.
#pragma once

#include "entities/entity.h"
#include "math/bounding_box.h"
#include "math/transform.h"
#include "math/vector.h"

#include <cstdint>
#include <vector>

namespace ostrel::entities {

enum class SplineFlags : int16_t {
    None = 0,
    Closed = 1,
    Periodic = 2,
    Rational = 4,
    Planar = 8,
    Linear = 16,
};

enum class SplineFlags1 : int16_t {
    None = 0,
    MethodFitPoints = 1,
    CVFrameShow = 2,
    Closed = 4,
    UseKnotParameter = 8,
};

enum class KnotParametrization : int16_t {
    Chord = 0,
    SquareRoot = 1,
    Uniform = 2,
    Custom = 15,
};

// A NURBS curve (SPLINE, marker AcDbSpline).
class Spline : public Entity {
public:
    static constexpr int32_t MaxDegree = 10;

    Spline() = default;

    KnotParametrization GetKnotParametrization() const { return knotParametrization_; }
    void SetKnotParametrization(KnotParametrization k) { knotParametrization_ = k; }
    int32_t Degree() const { return degree_; }
    void SetDegree(int32_t d) { degree_ = d; }

    std::vector<math::XYZ> &ControlPoints() { return controlPoints_; }
    const std::vector<math::XYZ> &ControlPoints() const { return controlPoints_; }
    std::vector<math::XYZ> &FitPoints() { return fitPoints_; }
    const std::vector<math::XYZ> &FitPoints() const { return fitPoints_; }
    std::vector<double> &Knots() { return knots_; }
    const std::vector<double> &Knots() const { return knots_; }
    std::vector<double> &Weights() { return weights_; }
    const std::vector<double> &Weights() const { return weights_; }

    double ControlPointTolerance() const { return controlPointTolerance_; }
    void SetControlPointTolerance(double v) { controlPointTolerance_ = v; }
    double FitTolerance() const { return fitTolerance_; }
    void SetFitTolerance(double v) { fitTolerance_ = v; }
    double KnotTolerance() const { return knotTolerance_; }
    void SetKnotTolerance(double v) { knotTolerance_ = v; }
    SplineFlags Flags() const { return flags_; }
    void SetFlags(SplineFlags f) { flags_ = f; }
    SplineFlags1 Flags1() const { return flags1_; }
    void SetFlags1(SplineFlags1 f) { flags1_ = f; }
    math::XYZ EndTangent() const { return endTangent_; }
    void SetEndTangent(const math::XYZ &v) { endTangent_ = v; }
    math::XYZ Normal() const { return normal_; }
    void SetNormal(const math::XYZ &v) { normal_ = v; }
    math::XYZ StartTangent() const { return startTangent_; }
    void SetStartTangent(const math::XYZ &v) { startTangent_ = v; }

    // Closed of SplineFlags; setting it sets or clears Closed of both flag words.
    bool IsClosed() const;
    void SetIsClosed(bool closed);
    // Follows Flags1 when the spline was made from fit points, Flags otherwise.
    bool IsPeriodic() const;
    void SetIsPeriodic(bool periodic);
    bool HasValidKnotCount() const;

    // The curve point at the normalised position t in [0, 1].
    math::XYZ PointOnSpline(double t) const;
    bool TryPointOnSpline(double t, math::XYZ &point) const;
    // Points along the curve: an open spline ends exactly at its last control point, a closed
    // or periodic one does not repeat its start.
    std::vector<math::XYZ> PolygonalVertexes(int precision) const;
    bool TryPolygonalVertexes(int precision, std::vector<math::XYZ> &points) const;

    // Rebuilds knots, control points and weights of a cubic spline from its fit points; `n`
    // bounds the refinement rounds of estimated end tangents (0: no bound of the caller's).
    // False leaves the spline as it was.
    bool UpdateFromFitPoints(uint32_t n = 0);

    void ApplyTransform(const math::Transform &transform) override;
    math::BoundingBox GetBoundingBox() const override;

    std::string ObjectName() const override { return "SPLINE"; }
    document::ObjectType GetObjectType() const override { return document::ObjectType::SPLINE; }
    std::string SubclassMarker() const override { return "AcDbSpline"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Spline"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Spline>(new Spline(*this));
    }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Spline(const Spline &) = default;

private:
    // Evaluation input: points, weights and knots as the curve is evaluated, borrowed from the
    // spline where it can evaluate its own lists.
    struct Prepared {
        const math::XYZ *Points = nullptr;
        const double *Weights = nullptr;
        size_t Count = 0;
        const std::vector<double> *Knots = nullptr;
        bool Sorted = true;
        double Start = 0;
        double End = 0;
        std::vector<math::XYZ> OwnPoints;
        std::vector<double> OwnWeights;
        std::vector<double> OwnKnots;
    };
    void prepare(Prepared &r) const;

    KnotParametrization knotParametrization_ = KnotParametrization::Chord;
    int32_t degree_ = 3;
    std::vector<math::XYZ> controlPoints_;
    std::vector<math::XYZ> fitPoints_;
    std::vector<double> knots_;
    std::vector<double> weights_;
    double controlPointTolerance_ = 1e-7;
    double fitTolerance_ = 1e-10;
    double knotTolerance_ = 1e-7;
    SplineFlags flags_ = SplineFlags::None;
    SplineFlags1 flags1_ = SplineFlags1::None;
    math::XYZ endTangent_{0, 0, 0};
    math::XYZ normal_{0, 0, 1};
    math::XYZ startTangent_{0, 0, 0};
};

namespace SplineMath {

// Clamped uniform knots over [0, n - p], or the periodic vector of n + 2p + 1 knots.
std::vector<double> CreateKnotVector(int n, int p, bool periodic);
// The value at u of the basis function i of degree p (Cox - de Boor; a zero denominator counts
// as 0), computed level by level in time proportional to p squared.
double ComputeNurb(const std::vector<double> &knots, int i, int p, double u);
// The rational curve point at u; (0, 0, 0) where every weighted basis value is 0.
math::XYZ EvaluateRational(const std::vector<math::XYZ> &points, const std::vector<double> &weights,
                           const std::vector<double> &knots, int p, double u);

} // namespace SplineMath

} // namespace ostrel::entities
