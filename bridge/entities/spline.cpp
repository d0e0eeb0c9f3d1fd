/*
 * Evaluates rational B-spline curves and builds cubic ones from fit points. For evaluation,
 * prepare collects points, weights, knots and the parameter range into a Prepared, which
 * PointOnSpline and PolygonalVertexes hand to evaluate; the bounding box rests on the sampled
 * vertexes. UpdateFromFitPoints works the other way, solving for control points and storing them
 * with their knots and weights only once everything has succeeded.
 */
#include "entities/spline.h"

#include "io/enum_extensions.h"
#include "math/matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ostrel::entities {

using io::EnumExtensions::AddFlag;
using io::EnumExtensions::RemoveFlag;
using math::XYZ;

namespace {

template <class T> bool HasBit(T value, T flag)
{
    return (static_cast<int64_t>(value) & static_cast<int64_t>(flag)) != 0;
}

// Rounds of tangent refinement when the caller sets no bound: the errors must shrink at one
// end at least every round, so this only stops a pair that trades improvements forever.
constexpr uint32_t kMaxRefinementRounds = 10000;

// Scratch for the basis values of one evaluation: on the stack for ordinary knot vectors.
class Scratch {
public:
    // data_ points into the object itself for up to 32 values, so a Scratch must not be copied.
    // Both storages start at zero, which evaluate relies on.
    explicit Scratch(size_t n)
    {
        if (n > kLocal) {
            heap_.assign(n, 0.0);
            data_ = heap_.data();
        }
    }
    double &operator[](size_t i) { return data_[i]; }

private:
    static constexpr size_t kLocal = 32;
    double local_[kLocal] = {};
    std::vector<double> heap_;
    double *data_ = local_;
};

// One level of Cox - de Boor for basis i of degree d from the values of degree d - 1.
inline double RaiseDegree(const std::vector<double> &k, int i, int d, double u, double ni,
                          double ni1)
{
    const int m = static_cast<int>(k.size());
    double r = 0;
    if (i >= 0 && i + d < m) {
        const double den = k[i + d] - k[i];
        // Repeated knots give a zero denominator, and that term counts as 0 instead of 0/0. With
        // knots 0,0,0,0,1,1,1,1 and u = 0.25, basis 3 of degree 1 gets 0.25 from this term and
        // nothing from the next, whose knots are both 1.
        if (den != 0) r += (u - k[i]) / den * ni;
    }
    if (i + 1 >= 0 && i + d + 1 < m) {
        const double den = k[i + d + 1] - k[i + 1];
        if (den != 0) r += (k[i + d + 1] - u) / den * ni1;
    }
    return r;
}

// Spans are half open: a knot value belongs to the span it starts, an empty span holds nothing,
// and the last knot lies in no span. Callers that want the end of the curve must allow for that.
inline double StepBasis(const std::vector<double> &k, int i, double u)
{
    if (i < 0 || i + 1 >= static_cast<int>(k.size())) return 0;
    return (k[i] <= u && u < k[i + 1]) ? 1.0 : 0.0;
}

// The p + 1 non-zero basis values at u of the knot span `span` (triangular evaluation).
void EvaluateBasisFunctions(int p, const std::vector<double> &k, int span, double u, double *n)
{
    // Filled from index 1 to p, so p may be at most 7. The span must not be empty, or the division
    // below is by zero.
    double left[8], right[8];
    n[0] = 1;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - k[span + 1 - j];
        right[j] = k[span + j] - u;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            // The values are raised in place; saved carries the left share of the old n[r] over to
            // the next entry before it is overwritten.
            const double temp = n[r] / (right[r + 1] + left[j - r]);
            n[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        n[j] = saved;
    }
}

bool AllFinite(const std::vector<XYZ> &points)
{
    for (const XYZ &p : points)
        if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z)) return false;
    return true;
}

bool AllFinite(const std::vector<double> &values)
{
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// The parameter values of the fit points; false for a parametrization without a rule.
bool GenerateKnotValues(KnotParametrization kind, const std::vector<XYZ> &q, std::vector<double> &u)
{
    u.clear();
    u.reserve(q.size());
    switch (kind) {
    case KnotParametrization::Chord:
    case KnotParametrization::SquareRoot: {
        double sum = 0;
        u.push_back(0);
        for (size_t i = 1; i < q.size(); ++i) {
            const double d = math::VectorExtensions::DistanceFrom(q[i], q[i - 1]);
            // Points 4 and then 9 apart give 0, 4, 13 for Chord and 0, 2, 5 for SquareRoot.
            // Coincident neighbours give equal parameters.
            sum += kind == KnotParametrization::Chord ? d : std::sqrt(d);
            u.push_back(sum);
        }
        return true;
    }
    case KnotParametrization::Uniform:
        for (size_t i = 0; i < q.size(); ++i) u.push_back(static_cast<double>(i));
        return true;
    default: return false;
    }
}

// Repeats each end value p more times, so the curve starts and ends on its outer control points.
// For p = 3, u = 0,1,2 becomes 0,0,0,0,1,2,2,2,2, which fits five control points. u must not be
// empty.
std::vector<double> AddSideKnots(int p, const std::vector<double> &u)
{
    std::vector<double> k;
    k.reserve(u.size() + 2 * static_cast<size_t>(p));
    k.insert(k.end(), static_cast<size_t>(p), u.front());
    k.insert(k.end(), u.begin(), u.end());
    k.insert(k.end(), static_cast<size_t>(p), u.back());
    return k;
}

// Cubic interpolation of q[0..m] (m >= 2) at the parameters u with end derivatives t0, t1: the
// tridiagonal collocation system of the interior points solved by forward elimination and back
// substitution.
std::vector<XYZ> ComputeControlPoints(const std::vector<double> &k, const std::vector<double> &u,
                                      const std::vector<XYZ> &q, const XYZ &t0, const XYZ &t1)
{
    const int m = static_cast<int>(q.size()) - 1;
    std::vector<XYZ> p(static_cast<size_t>(m) + 3);
    p[0] = q[0];
    // The end derivative of such a cubic is 3 (P[1] - P[0]) / (u[1] - u[0]), so a given tangent
    // fixes the second control point directly. The far end works the same way.
    p[1] = q[0] + t0 * ((u[1] - u[0]) / 3);
    p[m + 2] = q[m];
    p[m + 1] = q[m] - t1 * ((u[m] - u[m - 1]) / 3);

    // Row r (1 .. m-1): a P[r] + b P[r+1] + c P[r+2] = Q[r], unknowns P[2] .. P[m].
    std::vector<double> sup(static_cast<size_t>(m));
    // Rows count from 1, so entry 0 of sup and rhs stays unused.
    std::vector<XYZ> rhs(static_cast<size_t>(m));
    for (int r = 1; r <= m - 1; ++r) {
        double n[4];
        // Span 3 + r starts exactly at u[r], where the fourth basis value is zero. That leaves
        // three unknowns in a row and makes the system tridiagonal.
        EvaluateBasisFunctions(3, k, 3 + r, u[r], n);
        const double a = n[0], b = n[1], c = n[2];
        XYZ d = q[r];
        double sub = a, up = c;
        // P[1] and P[m+1] are already known, so their terms move to the right-hand side. With m =
        // 2 the single row is both first and last and takes both corrections.
        if (r == 1) {
            d = d - p[1] * a;
            sub = 0;
        }
        if (r == m - 1) {
            d = d - p[m + 1] * c;
            up = 0;
        }
        if (r == 1) {
            sup[r] = up / b;
            rhs[r] = d / b;
        } else {
            const double den = b - sub * sup[r - 1];
            sup[r] = up / den;
            rhs[r] = (d - rhs[r - 1] * sub) / den;
        }
    }
    // Row r solves for P[r+1], so the last row gives P[m] and the loop works back to P[2]. For m =
    // 2 the loop does not run.
    p[m] = rhs[m - 1];
    for (int r = m - 2; r >= 1; --r) p[r + 1] = rhs[r] - p[r + 2] * sup[r];
    return p;
}

// Applies the matrix without its translation, as a tangent has no position. The first index of
// each element follows the vector's component.
XYZ LinearPart(const math::Matrix4 &m, const XYZ &v)
{
    return XYZ(m.M00 * v.X + m.M10 * v.Y + m.M20 * v.Z, m.M01 * v.X + m.M11 * v.Y + m.M21 * v.Z,
               m.M02 * v.X + m.M12 * v.Y + m.M22 * v.Z);
}

// The rational point at u over n points: the spans holding u (one for a non-decreasing knot
// vector, found by bisection), the basis values of those spans raised level by level, and the
// weighted sum.
XYZ evaluate(const XYZ *points, const double *weights, size_t count, const std::vector<double> &knots,
             bool sorted, int p, double u)
{
    const int spans = static_cast<int>(knots.size()) - 1;
    int lo = -1, hi = -1;
    if (sorted) {
        // The last span starting at or below u; it holds u unless u lies outside the knots or
        // on the last knot.
        const auto it = std::upper_bound(knots.begin(), knots.end(), u);
        // A u below the first knot gives -1 and a u on the last knot gives spans, so both fail the
        // test and lo stays -1.
        const int s = static_cast<int>(it - knots.begin()) - 1;
        if (s >= 0 && s < spans && knots[s] <= u && u < knots[s + 1]) lo = hi = s;
    } else {
        // Unsorted knots can hold u in several spans. lo and hi enclose them all, and StepBasis
        // gives 0 for those between that do not hold it.
        for (int i = 0; i < spans; ++i)
            if (knots[i] <= u && u < knots[i + 1]) {
                if (lo < 0) lo = i;
                hi = i;
            }
    }
    // A parameter outside every span yields the origin, not an error.
    if (lo < 0) return XYZ(0, 0, 0);

    // Basis i of degree d is non-zero only for i in [lo - d, hi].
    const int first = lo - p > 0 ? lo - p : 0;
    // The extra slot past hi stays zero, so raising basis hi can read its right neighbour.
    Scratch n(static_cast<size_t>(hi - first) + 2);
    for (int i = lo; i <= hi; ++i) n[i - first] = StepBasis(knots, i, u);
    for (int d = 1; d <= p; ++d) {
        const int from = lo - d > first ? lo - d : first;
        // Runs upward so that the neighbour at i + 1 still has its value of degree d - 1 when it
        // is read.
        for (int i = from; i <= hi; ++i)
            n[i - first] = RaiseDegree(knots, i, d, u, n[i - first], n[i - first + 1]);
    }

    XYZ sum(0, 0, 0);
    double wsum = 0;
    // The span index can pass the last control point, so the sum is cut to the points there are.
    const int last = hi < static_cast<int>(count) - 1 ? hi : static_cast<int>(count) - 1;
    for (int i = first; i <= last; ++i) {
        const double nw = n[i - first] * weights[i];
        sum = sum + points[i] * nw;
        wsum += nw;
    }
    if (wsum == 0) return XYZ(0, 0, 0);
    return sum / wsum;
}

} // namespace

namespace SplineMath {

// Builds knots for n control points of degree p. With n = 5 and p = 3 the open form is
// 0,0,0,0,1,2,2,2,2. The periodic form is evenly spaced, here 12 knots from -1.5 to 4 in steps of
// 0.5, enough for the 3 points that prepare repeats.
std::vector<double> CreateKnotVector(int n, int p, bool periodic)
{
    const double d = n - p;
    std::vector<double> k;
    if (periodic) {
        const int count = n + 2 * p + 1;
        k.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) k.push_back((i - p) / d);
    } else {
        const int count = n + p + 1;
        k.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            if (i <= p) k.push_back(0);
            else if (i < n) k.push_back(i - p);
            else k.push_back(d);
        }
    }
    return k;
}

// Computes a single basis function from the p + 1 step values it depends on. Each level leaves one
// value fewer, until n[0] is the result. Indexes outside the knot vector count as 0.
double ComputeNurb(const std::vector<double> &knots, int i, int p, double u)
{
    Scratch n(static_cast<size_t>(p) + 2);
    for (int j = 0; j <= p; ++j) n[j] = StepBasis(knots, i + j, u);
    for (int d = 1; d <= p; ++d)
        for (int j = 0; j <= p - d; ++j) n[j] = RaiseDegree(knots, i + j, d, u, n[j], n[j + 1]);
    return n[0];
}

// weights needs at least one value per point, as the lengths are not compared. The knots are
// tested for order on each call, whereas prepare does that once for a whole series of points.
XYZ EvaluateRational(const std::vector<XYZ> &points, const std::vector<double> &weights,
                     const std::vector<double> &knots, int p, double u)
{
    const bool sorted = std::is_sorted(knots.begin(), knots.end());
    return evaluate(points.data(), weights.data(), points.size(), knots, sorted, p, u);
}

} // namespace SplineMath

bool Spline::IsClosed() const { return HasBit(flags_, SplineFlags::Closed); }

// Both flag words change together because IsClosed reads flags_, while IsPeriodic reads the closed
// bit of flags1_ for splines made from fit points.
void Spline::SetIsClosed(bool closed)
{
    if (closed) {
        AddFlag(flags_, SplineFlags::Closed);
        AddFlag(flags1_, SplineFlags1::Closed);
    } else {
        RemoveFlag(flags_, SplineFlags::Closed);
        RemoveFlag(flags1_, SplineFlags1::Closed);
    }
}

bool Spline::IsPeriodic() const
{
    // For the fit point method, closed means periodic. SetIsPeriodic touches only flags_, so it
    // does not change the answer in that case.
    if (HasBit(flags1_, SplineFlags1::MethodFitPoints)) return HasBit(flags1_, SplineFlags1::Closed);
    return HasBit(flags_, SplineFlags::Periodic);
}

void Spline::SetIsPeriodic(bool periodic)
{
    if (periodic) AddFlag(flags_, SplineFlags::Periodic);
    else RemoveFlag(flags_, SplineFlags::Periodic);
}

bool Spline::HasValidKnotCount() const
{
    // Five control points of degree 3 need 9 knots when open and 12 when closed, where the degree
    // counts twice.
    const int64_t expected = static_cast<int64_t>(controlPoints_.size()) +
                             static_cast<int64_t>(degree_) * (IsClosed() ? 2 : 1) + 1;
    return static_cast<int64_t>(knots_.size()) == expected;
}

void Spline::prepare(Prepared &r) const
{
    if (controlPoints_.empty())
        throw CadException(ErrorKind::InvalidArgument,
                           "A spline entity with control points is required.", "c");
    if (degree_ < 0 || degree_ > MaxDegree)
        throw CadException(ErrorKind::InvalidArgument,
                           "The spline degree must be between 0 and 10.", "Degree");
    const int n = static_cast<int>(controlPoints_.size());
    const int p = degree_;
    const bool periodic = IsPeriodic();

    r.Points = controlPoints_.data();
    r.Count = controlPoints_.size();
    // A weight list of the wrong length is ignored as a whole, and every point then weighs 1.
    if (weights_.size() == controlPoints_.size()) {
        r.Weights = weights_.data();
    } else {
        r.OwnWeights.assign(controlPoints_.size(), 1.0);
        r.Weights = r.OwnWeights.data();
    }

    if (periodic) {
        // The last Degree points (and weights) come first once more.
        const size_t extra = static_cast<size_t>(p < n ? p : n);
        // Built in a separate vector because r.Weights may point into OwnWeights, which is
        // replaced two lines on; both pointers are set again below. Points A B C D E of degree 3
        // become C D E A B C D E.
        std::vector<double> w(r.Weights + r.Count - extra, r.Weights + r.Count);
        w.insert(w.end(), r.Weights, r.Weights + r.Count);
        r.OwnWeights = std::move(w);
        r.OwnPoints.assign(controlPoints_.end() - static_cast<std::ptrdiff_t>(extra),
                           controlPoints_.end());
        r.OwnPoints.insert(r.OwnPoints.end(), controlPoints_.begin(), controlPoints_.end());
        r.Points = r.OwnPoints.data();
        r.Weights = r.OwnWeights.data();
        r.Count = r.OwnPoints.size();
    }

    // Stored knots must also cover the evaluation points (a periodic spline adds Degree).
    if (!knots_.empty() && HasValidKnotCount() && knots_.size() >= r.Count + p + 1) {
        // Refers to the spline's own vector without copying, so the spline must not change while
        // the Prepared is in use.
        r.Knots = &knots_;
    } else {
        r.OwnKnots = SplineMath::CreateKnotVector(n, p, periodic);
        r.Knots = &r.OwnKnots;
    }
    const std::vector<double> &k = *r.Knots;
    r.Sorted = std::is_sorted(k.begin(), k.end());

    // A periodic spline that is not closed leaves out Degree knots at each end, where fewer basis
    // functions overlap. The 12 generated knots for five points of degree 3 give a range from 0 to
    // 2.5.
    if (IsClosed() || !periodic) {
        r.Start = k.front();
        r.End = k.back();
    } else {
        r.Start = k[static_cast<size_t>(p)];
        r.End = k[k.size() - static_cast<size_t>(p) - 1];
    }
}

XYZ Spline::PointOnSpline(double t) const
{
    // Written as a negation so that NaN is refused too.
    if (!(t >= 0 && t <= 1))
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The parametric position must be a value between 0 and 1.", "t");
    Prepared s;
    prepare(s);
    double u = s.Start + (s.End - s.Start) * t;
    // The end knot belongs to no half-open span and would evaluate to the origin, so the nearest
    // smaller double is used.
    if (t == 1) u = std::nextafter(s.End, -std::numeric_limits<double>::infinity());
    return evaluate(s.Points, s.Weights, s.Count, *s.Knots, s.Sorted, degree_, u);
}

bool Spline::TryPointOnSpline(double t, XYZ &point) const
{
    // Set first, so a failed evaluation leaves NaN in point and not the caller's old value.
    point = XYZ::NaN;
    try {
        point = PointOnSpline(t);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

std::vector<XYZ> Spline::PolygonalVertexes(int precision) const
{
    if (precision < 2)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The precision must be equal or greater than two.", "precision");
    Prepared s;
    prepare(s);
    const bool open = !IsClosed() && !IsPeriodic();
    // An open curve spends one of its points on the exact end, a closed or periodic one does not
    // repeat its start. Over a range from 0 to 2 with precision 5, the open curve is sampled at 0,
    // 0.5, 1 and 1.5 and then gets its last control point; the other steps by 0.4 and stops at
    // 1.6.
    const int k = open ? precision - 1 : precision;
    const double step = (s.End - s.Start) / k;
    std::vector<XYZ> out;
    out.reserve(static_cast<size_t>(precision));
    for (int i = 0; i < k; ++i)
        out.push_back(
            evaluate(s.Points, s.Weights, s.Count, *s.Knots, s.Sorted, degree_, s.Start + i * step));
    if (open) out.push_back(s.Points[s.Count - 1]);
    return out;
}

bool Spline::TryPolygonalVertexes(int precision, std::vector<XYZ> &points) const
{
    points.clear();
    try {
        points = PolygonalVertexes(precision);
        return true;
    } catch (const std::exception &) {
        points.clear();
        return false;
    }
}

math::BoundingBox Spline::GetBoundingBox() const
{
    std::vector<XYZ> pts;
    // The box is taken from 256 points on the curve, not from the control points. If the curve
    // cannot be evaluated, for instance without control points, the fit points stand in.
    if (TryPolygonalVertexes(256, pts)) return math::BoundingBox::FromPoints(pts);
    return math::BoundingBox::FromPoints(std::vector<XYZ>(fitPoints_));
}

void Spline::ApplyTransform(const math::Transform &transform)
{
    using math::VectorExtensions::RoundZero;
    const math::Matrix4 m = transform.Matrix();
    normal_ = transformNormal(transform, normal_);
    startTangent_ = RoundZero(LinearPart(m, startTangent_), 1e-12);
    endTangent_ = RoundZero(LinearPart(m, endTangent_), 1e-12);
    // Knots and weights stay as they are, since an affine map of the control points maps the whole
    // curve.
    for (XYZ &p : controlPoints_) p = transform.ApplyTransform(p);
    for (XYZ &p : fitPoints_) p = transform.ApplyTransform(p);
}

bool Spline::UpdateFromFitPoints(uint32_t n)
{
    using namespace math::VectorExtensions;
    // Each return of false leaves the spline as it was. n limits the refinement rounds, with 0
    // standing for the built-in bound.
    if (degree_ != 3) return false;
    if (fitPoints_.size() < 2 || knotParametrization_ == KnotParametrization::Custom) return false;

    const std::vector<XYZ> &q = fitPoints_;
    std::vector<double> u;
    if (!GenerateKnotValues(knotParametrization_, q, u)) return false;
    std::vector<double> knots = AddSideKnots(3, u);
    std::vector<XYZ> points;

    if (q.size() == 2) {
        // Two points make a straight segment with its inner control points at the thirds: from 0
        // to 3 they lie at 1 and 2. Tangents that are set play no part here.
        const XYZ third = (q[1] - q[0]) / 3.0;
        points = {q[0], q[0] + third, q[1] - third, q[1]};
    } else if (!IsZero(startTangent_) && !IsZero(endTangent_)) {
        points = ComputeControlPoints(knots, u, q, startTangent_, endTangent_);
    } else {
        // Estimated end tangents, refined until they agree with the curve they produce.
        const size_t m = q.size() - 1;
        const double h0 = u[1] - u[0], a0 = 3 / h0;
        const double v0 = u[m], v1 = u[m - 1], v2 = u[m - 2];
        const double h1 = v0 - v1, a1 = 3 / h1;
        XYZ t0 = ((q[1] - q[0]) - (q[2] - q[1]) / 2.0) * a0;
        XYZ t1 = ((q[m] - q[m - 1]) - (q[m - 1] - q[m - 2]) / 2.0) * a1;
        // Scaling by the first estimate makes the errors below relative to the tangent's length. A
        // zero estimate gives infinity and ends the attempt.
        const double s0 = 1 / GetLengthSquared(t0), s1 = 1 / GetLengthSquared(t1);
        if (std::isinf(s0) || std::isinf(s1)) return false;
        // Equals ((u[1] - u[0]) + (u[2] - u[0])) / h0, which is 3 for uniform parameters. When
        // P[2] - P[0] is f0 times P[1] - P[0], the second derivative at the start vanishes, and
        // the rounds work towards that condition; f1 does the same at the far end.
        const double f0 = (u[1] + u[2] - 2 * u[0]) / h0;
        const double f1 = (2 * v0 - v1 - v2) / h1;
        double prev0 = std::numeric_limits<double>::max(), prev1 = prev0;
        uint32_t left = n == 0 ? kMaxRefinementRounds : n;
        for (;;) {
            std::vector<XYZ> p = ComputeControlPoints(knots, u, q, t0, t1);
            const size_t l = p.size() - 1;
            // Averages the tangent just used, which is what the first term gives back, with the
            // one that the third control point suggests.
            const XYZ n0 = ((p[1] - p[0]) + (p[2] - p[0]) / f0) * a0 / 2.0;
            const XYZ n1 = ((p[l] - p[l - 1]) + (p[l] - p[l - 2]) / f1) * a1 / 2.0;
            const double e0 = GetLengthSquared(n0 - t0) * s0;
            const double e1 = GetLengthSquared(n1 - t1) * s1;
            // Coincident fit points can lead to 0/0. NaN fails every comparison below, so it needs
            // a test of its own.
            if (std::isnan(e0) || std::isnan(e1)) return false;
            // A round that meets the tolerance succeeds, the last allowed one included.
            if (e0 + e1 <= 1e-12) {
                points = std::move(p);
                break;
            }
            // Gives up only when neither end has improved since the last round, or when no round
            // is left.
            if ((e0 >= prev0 && e1 >= prev1) || left == 1) return false;
            --left;
            prev0 = e0;
            prev1 = e1;
            t0 = n0;
            t1 = n1;
        }
    }

    // The last check before the members change, so values that are not finite never reach the
    // spline.
    if (!AllFinite(points) || !AllFinite(knots)) return false;
    knots_ = std::move(knots);
    controlPoints_ = std::move(points);
    // The interpolation is not rational, so any earlier weights are replaced by 1.
    weights_.assign(controlPoints_.size(), 1.0);
    return true;
}

} // namespace ostrel::entities
