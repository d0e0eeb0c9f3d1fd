#include "entities/hatch.h"

#include <algorithm>
#include <cmath>

#include "entities/line.h"
#include "math/math_helper.h"
#include "math/matrix.h"

namespace ostrel::entities {

using math::BoundingBox;
using math::XY;
using math::XYZ;

namespace {

constexpr double kEpsilon = 1e-12;
// How far above a point the parity ray runs, clear of vertices on the point's own line.
constexpr double kParityShift = 1e-7;

// Sorted, with runs of values within the tolerance of the last kept one folded into their
// running midpoint.
void mergeParameters(std::vector<double> &values, double tolerance)
{
    std::sort(values.begin(), values.end());
    size_t kept = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        if (kept > 0 && std::fabs(values[i] - values[kept - 1]) <= tolerance)
            values[kept - 1] = (values[kept - 1] + values[i]) / 2;
        else
            values[kept++] = values[i];
    }
    values.resize(kept);
}

using Piece = HatchBoundaryPath::CrossingPiece;

// The pieces sorted into slabs across one direction n: a line whose points p have n . p = c
// can only cross the pieces of the slab of c. Each piece's extent across n is widened by a
// margin far above the rounding of a crossing, so no piece that could report a crossing is
// left out; the crossings found are the same as those of all pieces.
class SlabIndex {
public:
    void Build(const std::vector<Piece> &pieces, const XY &n, double margin)
    {
        n_ = n;
        const size_t count = pieces.size();
        lo_.resize(count);
        hi_.resize(count);
        double lo = INFINITY, hi = -INFINITY;
        for (size_t i = 0; i < count; ++i) {
            const Piece &p = pieces[i];
            if (p.IsArc) {
                const double c = dot(p.Arc.Center);
                lo_[i] = c - std::fabs(p.Arc.Radius) - margin;
                hi_[i] = c + std::fabs(p.Arc.Radius) + margin;
            } else {
                const double a = dot(p.Segment.Origin), b = dot(p.Segment.End);
                lo_[i] = std::min(a, b) - margin;
                hi_[i] = std::max(a, b) + margin;
            }
            // A piece with a non-finite extent is offered to every line.
            if (!std::isfinite(lo_[i]) || !std::isfinite(hi_[i])) {
                lo_[i] = -INFINITY;
                hi_[i] = INFINITY;
                continue;
            }
            lo = std::min(lo, lo_[i]);
            hi = std::max(hi, hi_[i]);
        }
        buckets_.clear();
        open_.clear();
        for (size_t i = 0; i < count; ++i)
            if (lo_[i] == -INFINITY) open_.push_back(static_cast<uint32_t>(i));
        if (count == 0 || !(hi > lo)) {
            whole_ = true;
            return;
        }
        // As many slabs as pieces, fewer while long pieces would fill too many of them.
        size_t slabs = std::min<size_t>(count, 1 << 14);
        while (slabs > 1 && entries(slabs, lo, hi) > 16 * count) slabs /= 2;
        whole_ = slabs <= 1;
        if (whole_) return;
        lo0_ = lo;
        width_ = (hi - lo) / static_cast<double>(slabs);
        buckets_.assign(slabs, {});
        for (size_t i = 0; i < count; ++i) {
            if (lo_[i] == -INFINITY) continue;
            const size_t first = slab(lo_[i]), last = slab(hi_[i]);
            for (size_t b = first; b <= last; ++b) buckets_[b].push_back(static_cast<uint32_t>(i));
        }
    }

    // Every piece whose widened extent holds c is passed to f.
    template <class F> void ForEach(double c, F f) const
    {
        if (whole_) {
            for (size_t i = 0; i < lo_.size(); ++i)
                if (lo_[i] <= c && c <= hi_[i]) f(i);
            return;
        }
        if (!(c >= lo0_ && c <= lo0_ + width_ * static_cast<double>(buckets_.size()))) {
            // Outside every finite extent: only pieces open to all lines remain.
            for (uint32_t i : open_) f(i);
            return;
        }
        for (uint32_t i : buckets_[slab(c)])
            if (lo_[i] <= c && c <= hi_[i]) f(i);
        for (uint32_t i : open_) f(i);
    }

    double dot(const XY &p) const { return n_.X * p.X + n_.Y * p.Y; }

private:
    size_t slab(double v) const
    {
        const double k = std::floor((v - lo0_) / width_);
        if (!(k > 0)) return 0;
        return std::min(static_cast<size_t>(k), buckets_.size() - 1);
    }
    size_t entries(size_t slabs, double lo, double hi) const
    {
        const double width = (hi - lo) / static_cast<double>(slabs);
        size_t total = 0;
        for (size_t i = 0; i < lo_.size(); ++i) {
            if (!std::isfinite(lo_[i])) continue;
            total += static_cast<size_t>(std::floor((hi_[i] - lo) / width) -
                                         std::floor((lo_[i] - lo) / width)) +
                     1;
        }
        return total;
    }

    XY n_;
    std::vector<double> lo_, hi_;
    bool whole_ = true;
    double lo0_ = 0, width_ = 1;
    std::vector<std::vector<uint32_t>> buckets_;
    std::vector<uint32_t> open_;
};

// Builds the lines of one explosion.
class PatternCutter {
public:
    PatternCutter(const Hatch &hatch, std::vector<Piece> pieces)
        : hatch_(hatch), pieces_(std::move(pieces))
    {
        double size = 0;
        for (const Piece &p : pieces_) {
            const XY &a = p.IsArc ? p.Arc.Center : p.Segment.Origin;
            const XY &b = p.IsArc ? p.Arc.Center : p.Segment.End;
            const double r = p.IsArc ? std::fabs(p.Arc.Radius) : 0;
            for (double v : {a.X, a.Y, b.X, b.Y}) size = std::max(size, std::fabs(v) + r);
        }
        margin_ = 1e-9 * (1 + size);
        rows_.Build(pieces_, XY(0, 1), margin_);
    }

    // Sorts the pieces across the lines of one family.
    void beginFamily(const XY &d)
    {
        family_.Build(pieces_, XY(-d.Y, d.X), margin_);
    }

    // Whether P lies inside the boundary by the even-odd count of crossings to its right.
    bool inside(const XY &p)
    {
        crossings_.clear();
        const math::Line2D ray(XY(p.X, p.Y + kParityShift), XY(1, 0));
        rows_.ForEach(ray.Origin.Y, [&](size_t i) {
            HatchBoundaryPath::AppendIntersections(pieces_[i], ray, crossings_);
        });
        xs_.clear();
        for (const XY &c : crossings_)
            if (c.X >= p.X - kEpsilon) xs_.push_back(c.X);
        mergeParameters(xs_, kEpsilon);
        return xs_.size() % 2 == 1;
    }

    // The parameters where the line through O along d crosses the boundary, merged.
    const std::vector<double> &parameters(const XY &origin, const XY &d)
    {
        crossings_.clear();
        const math::Line2D line(origin, d);
        family_.ForEach(family_.dot(origin), [&](size_t i) {
            HatchBoundaryPath::AppendIntersections(pieces_[i], line, crossings_);
        });
        ts_.clear();
        for (const XY &c : crossings_) ts_.push_back((c.X - origin.X) * d.X + (c.Y - origin.Y) * d.Y);
        mergeParameters(ts_, kEpsilon);
        return ts_;
    }

    void emit(const XY &origin, const XY &d, double t0, double t1, bool dot,
              std::vector<std::shared_ptr<Line>> &out) const
    {
        const XY a = origin + d * t0, b = origin + d * t1;
        auto line = std::make_shared<Line>(XYZ(a.X, a.Y, 0), XYZ(b.X, b.Y, 0));
        line->MatchProperties(&hatch_);
        if (!dot) line->SetLineType(document::LineType::Continuous());
        out.push_back(std::move(line));
    }

    // The dashed segment from t0 to t1; the dash phase is the parameter modulo the pattern
    // length, so neighbouring segments of one line continue one rhythm.
    void dashed(const XY &origin, const XY &d, double t0, double t1,
                const std::vector<double> &dashes, std::vector<std::shared_ptr<Line>> &out) const
    {
        if (dashes.empty()) {
            emit(origin, d, t0, t1, false, out);
            return;
        }
        const size_t n = dashes.size();
        double total = 0;
        for (double l : dashes) total += std::fabs(l);
        if (total <= kEpsilon) return;
        double p = std::fmod(t0, total);
        if (p < 0) p += total;
        size_t current = 0;
        double c = 0;
        while (current < n && p + kEpsilon >= c + std::fabs(dashes[current])) {
            c += std::fabs(dashes[current]);
            ++current;
        }
        double left;
        if (current == n) {
            current = 0;
            left = std::fabs(dashes[0]);
        } else {
            left = std::fabs(dashes[current]) - (p - c);
        }
        double a = t0;
        while (t1 - kEpsilon > a) {
            for (size_t guard = 0; left <= kEpsilon && guard <= n; ++guard) {
                if (dashes[current] == 0) emit(origin, d, a, a + kEpsilon, true, out);
                current = (current + 1) % n;
                left = std::fabs(dashes[current]);
            }
            if (left <= kEpsilon) break;
            const double h = std::min(left, t1 - a);
            if (dashes[current] > kEpsilon && h > kEpsilon) emit(origin, d, a, a + h, false, out);
            left -= h;
            if (left <= kEpsilon) {
                current = (current + 1) % n;
                left = std::fabs(dashes[current]);
            }
            a += h;
        }
    }

private:
    const Hatch &hatch_;
    std::vector<Piece> pieces_;
    double margin_ = 0;
    SlabIndex rows_, family_;
    std::vector<XY> crossings_;
    std::vector<double> xs_;
    std::vector<double> ts_;
};

} // namespace

Hatch::Hatch()
    : pattern_(std::make_shared<HatchPattern>(HatchPattern::Solid())),
      gradient_(std::make_shared<HatchGradientPattern>())
{
}

Hatch::Hatch(const Hatch &other) : Entity(other)
{
    elevation_ = other.elevation_;
    normal_ = other.normal_;
    if (other.pattern_) pattern_ = std::make_shared<HatchPattern>(other.pattern_->Clone());
    isSolid_ = other.isSolid_;
    isAssociative_ = other.isAssociative_;
    for (const auto &path : other.paths_) paths_.push_back(path->Clone());
    style_ = other.style_;
    patternType_ = other.patternType_;
    patternAngle_ = other.patternAngle_;
    patternScale_ = other.patternScale_;
    isDouble_ = other.isDouble_;
    seedPoints_ = other.seedPoints_;
    pixelSize_ = other.pixelSize_;
    if (other.gradient_)
        gradient_ = std::make_shared<HatchGradientPattern>(other.gradient_->Clone());
}

std::shared_ptr<document::CadObject> Hatch::Clone() const
{
    return std::shared_ptr<Hatch>(new Hatch(*this));
}

void Hatch::SetPatternAngle(double angle)
{
    patternAngle_ = angle;
    if (pattern_) pattern_->Update(XY(0, 0), angle, 1);
}

void Hatch::SetPatternScale(double scale)
{
    patternScale_ = scale;
    if (pattern_) pattern_->Update(XY(0, 0), 0, scale);
}

std::vector<std::shared_ptr<Entity>> Hatch::Explode() const
{
    std::vector<std::shared_ptr<Entity>> out;
    for (const auto &path : paths_)
        for (const auto &edge : path->Edges()) out.push_back(edge->ToEntity());
    return out;
}

void Hatch::ApplyTransform(const math::Transform &transform)
{
    const XYZ newNormal = transformNormal(transform, normal_);
    math::Matrix3 planeToWorld, worldToPlane;
    const math::Matrix3 linear =
        getWorldMatrix(transform, normal_, newNormal, planeToWorld, worldToPlane);

    for (const auto &path : paths_) path->ApplyTransform(transform);

    // The pattern direction scaled by the pattern scale, carried into the new plane. A hatch
    // whose scale is zero carries the unit direction instead, so the turn and the stretch
    // still reach its lines without a division by zero.
    const double oldAngle = patternAngle_, oldScale = patternScale_;
    const bool noScale = std::fabs(oldScale) <= kEpsilon;
    const double length = noScale ? 1.0 : oldScale;
    const XYZ v(std::cos(oldAngle) * length, std::sin(oldAngle) * length, 0);
    const XYZ w = worldToPlane * (linear * (planeToWorld * v));
    const double stretch = std::hypot(w.X, w.Y);
    patternAngle_ = std::atan2(w.Y, w.X);
    patternScale_ = noScale ? oldScale * stretch : stretch;
    if (std::fabs(patternScale_) <= kEpsilon) patternScale_ = kEpsilon;

    if (pattern_) {
        const math::Matrix4 m = transform.Matrix();
        const double ratio = noScale ? stretch : patternScale_ / oldScale;
        pattern_->Update(XY(m.M30, m.M31), patternAngle_ - oldAngle, ratio);
    }
    normal_ = newNormal;
}

BoundingBox Hatch::GetBoundingBox() const
{
    BoundingBox box = BoundingBox::Null;
    for (const auto &path : paths_) box = box.Merge(path->GetBoundingBox());
    return box;
}

std::vector<std::shared_ptr<Line>> Hatch::ExplodePattern() const
{
    std::vector<std::shared_ptr<Line>> out;
    if (!pattern_ || pattern_->Lines().empty() || paths_.empty()) return out;
    const BoundingBox box = GetBoundingBox();
    const XYZ &lo = box.Min(), &hi = box.Max();
    if (box.Extent() == math::BoundingBoxExtent::Null || !std::isfinite(lo.X) ||
        !std::isfinite(lo.Y) || !std::isfinite(hi.X) || !std::isfinite(hi.Y))
        return out;
    const XY corners[4] = {XY(lo.X, lo.Y), XY(hi.X, lo.Y), XY(hi.X, hi.Y), XY(lo.X, hi.Y)};

    std::vector<Piece> pieces;
    for (const auto &path : paths_)
        for (const auto &edge : path->Edges()) edge->AppendCrossingPieces(pieces);
    PatternCutter cutter(*this, std::move(pieces));

    for (const HatchPattern::Line &line : pattern_->Lines()) {
        const XY d = line.Direction();
        if (std::hypot(d.X, d.Y) <= kEpsilon) continue;
        const XY n(-d.Y, d.X);
        cutter.beginFamily(d);
        double pmin = INFINITY, pmax = -INFINITY;
        for (const XY &c : corners) {
            const double p = n.X * c.X + n.Y * c.Y;
            pmin = std::min(pmin, p);
            pmax = std::max(pmax, p);
        }
        const XY base = line.BasePoint();
        const double b = n.X * base.X + n.Y * base.Y;
        const double o = line.LineOffset();
        double kFirst = 0, kLast = 0;
        if (std::fabs(o) > kEpsilon) {
            const double u = (pmin - b) / o, v = (pmax - b) / o;
            kFirst = std::floor(std::min(u, v)) - 1;
            kLast = std::ceil(std::max(u, v)) + 1;
        }
        // Past 2^53 a step of one no longer moves the family index.
        if (!(std::fabs(kFirst) < 9e15) || !(std::fabs(kLast) < 9e15)) continue;
        const XY offset = line.Offset();
        for (double k = kFirst; k <= kLast; k += 1) {
            const XY origin = base + offset * k;
            const std::vector<double> &ts = cutter.parameters(origin, d);
            for (size_t i = 0; i + 1 < ts.size(); ++i) {
                const double t0 = ts[i], t1 = ts[i + 1];
                if (!(t1 - t0 > kEpsilon)) continue;
                if (!cutter.inside(origin + d * ((t0 + t1) / 2))) continue;
                cutter.dashed(origin, d, t0, t1, line.DashLengths(), out);
            }
        }
    }
    return out;
}

} // namespace ostrel::entities
