/*
 * Holds hatch loops as 2D edges, converts entities to edges and back, and finds where an infinite
 * line crosses them. Entities enter through UpdateEdges, which picks an edge class for each and
 * passes it through AddEdge to InsertEdge, where the rule about polylines is enforced. For
 * sampling and crossing, the curved edges first rebuild a temporary entity and use its geometry.
 * Crossing runs in two steps: AppendCrossingPieces breaks edges into segments and arcs, then
 * AppendIntersections tests those pieces against a line, so a caller with many lines can gather
 * the pieces once.
 */
#include "entities/hatch_boundary_path.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "entities/arc.h"
#include "entities/circle.h"
#include "entities/ellipse.h"
#include "entities/line.h"
#include "entities/polyline.h"
#include "entities/polyline_extensions.h"
#include "entities/spline.h"
#include "entities/vertex.h"
#include "io/cad_exception.h"
#include "math/math_helper.h"
#include "math/matrix.h"

namespace ostrel::entities {

using math::BoundingBox;
using math::Matrix3;
using math::XY;
using math::XYZ;
using Path = HatchBoundaryPath;

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Samples of a curved edge when it is crossed with a line.
constexpr int kCrossingPrecision = 256;

// The point is lifted to Z 0 for the transform, and only X and Y of the result are kept.
XY asPoint(const math::Transform &transform, const XY &p)
{
    return XY(transform.ApplyTransform(XYZ(p.X, p.Y, 0)));
}

// Only the linear entries of the matrix take part, so a translation never reaches radii, axis
// vectors or angle directions. Using asPoint for these would add the shift to their length.
XY asDirection(const math::Transform &transform, const XY &v)
{
    const math::Matrix4 m = transform.Matrix();
    const XYZ d(m.M00 * v.X + m.M10 * v.Y, m.M01 * v.X + m.M11 * v.Y, m.M02 * v.X + m.M12 * v.Y);
    return XY(math::VectorExtensions::RoundZero(d, 1e-12));
}

// Consecutive samples of a curve as segments; the curve's own end point closes the chain when
// the samples stop short of it (a full turn does not repeat its start). No chord joins the
// first sample to the last.
void appendChain(std::vector<XYZ> samples, const XYZ &end, std::vector<Path::CrossingPiece> &out)
{
    // Without this check, back() below would be called on an empty vector.
    if (samples.empty()) return;
    // A NaN end means there is nothing to close with, and an end within 1e-12 of the last sample
    // would only add a segment of almost no length.
    if (!math::VectorExtensions::IsNaN(end) &&
        math::VectorExtensions::DistanceFrom(samples.back(), end) > 1e-12)
        samples.push_back(end);
    // Writing the bound as i + 1 avoids unsigned wraparound. N samples give N - 1 segments, and a
    // single sample gives none.
    for (size_t i = 0; i + 1 < samples.size(); ++i) {
        Path::CrossingPiece piece;
        piece.Segment = math::Segment2D(XY(samples[i]), XY(samples[i + 1]));
        out.push_back(piece);
    }
}

// The crossing of a segment with a line. A point computed at a shared vertex can land a few
// units in the last place outside both neighbouring segments; the range test therefore
// allows a margin of 1e-12 relative to the coordinates, so a line through a vertex is never
// lost (doubled hits merge later).
XY crossSegment(const math::Segment2D &segment, const math::Line2D &line)
{
    // Both operands are treated as infinite lines here; the range test below cuts the result back
    // to the segment. NaN stands for no usable crossing, and callers must test for it.
    const XY p = math::Line2D(segment.Origin, segment.End - segment.Origin)
                     .intersect(line.Origin, line.Direction);
    if (math::VectorExtensions::IsNaN(p)) return XY::NaN;
    const XY &a = segment.Origin, &b = segment.End;
    // The leading 1 keeps the margin from vanishing near the origin. With a largest coordinate of
    // 999 the scale is 1000 and the margin 1e-9.
    const double scale = 1 + std::max(std::max(std::fabs(a.X), std::fabs(a.Y)),
                                      std::max(std::fabs(b.X), std::fabs(b.Y)));
    const double margin = 1e-12 * scale;
    // The point already lies on the segment's carrier line, so a box test is enough to place it
    // between the ends. Both axes are needed: for a vertical segment the X range is only the
    // margin wide and Y decides, for a horizontal one the reverse.
    if (p.X >= std::min(a.X, b.X) - margin && p.X <= std::max(a.X, b.X) + margin &&
        p.Y >= std::min(a.Y, b.Y) - margin && p.Y <= std::max(a.Y, b.Y) + margin)
        return p;
    return XY::NaN;
}

[[noreturn]] void polylineRuleBroken()
{
    throw CadException(ErrorKind::InvalidOperation,
                       "A polyline edge must be the only edge of its boundary path.");
}

} // namespace

// ---- Edges ---------------------------------------------------------------------------------

std::vector<XY> Path::Edge::FindIntersections(const math::Line2D &line) const
{
    // Shared route for edge kinds that don't override it. The pieces are built anew on each call
    // and dropped afterwards.
    std::vector<CrossingPiece> pieces;
    AppendCrossingPieces(pieces);
    std::vector<XY> out;
    AppendIntersections(pieces, line, out);
    return out;
}

Path::Line::Line(const entities::Line &line)
    : Start(XY(line.StartPoint())), End(XY(line.EndPoint()))
{
}

void Path::Line::ApplyTransform(const math::Transform &transform)
{
    Start = asPoint(transform, Start);
    End = asPoint(transform, End);
}

BoundingBox Path::Line::GetBoundingBox() const { return BoundingBox(XYZ(Start), XYZ(End)); }

std::shared_ptr<Entity> Path::Line::ToEntity() const
{
    return std::make_shared<entities::Line>(XYZ(Start), XYZ(End));
}

// A straight edge is its own single piece, so the test runs directly, without the piece list of
// the base method. The result holds one point or none.
std::vector<XY> Path::Line::FindIntersections(const math::Line2D &line) const
{
    const XY p = crossSegment(ToSegment2D(), line);
    if (math::VectorExtensions::IsNaN(p)) return {};
    return {p};
}

void Path::Line::AppendCrossingPieces(std::vector<CrossingPiece> &pieces) const
{
    CrossingPiece piece;
    piece.Segment = ToSegment2D();
    pieces.push_back(piece);
}

Path::Arc::Arc(const entities::Circle &circle)
    // Circle and arc centres are stored in object coordinates of their normal already.
    : Center(circle.Center().X, circle.Center().Y), Radius(circle.Radius()), StartAngle(0),
      EndAngle(kTwoPi), CounterClockWise(true)
{
    // A plain circle keeps the full turn set above. The exact type is compared, so the cast is
    // valid and only an Arc itself brings its own angles.
    if (typeid(circle) == typeid(entities::Arc)) {
        const auto &arc = static_cast<const entities::Arc &>(circle);
        StartAngle = arc.StartAngle();
        EndAngle = arc.EndAngle();
    }
}

void Path::Arc::ApplyTransform(const math::Transform &transform)
{
    Center = asPoint(transform, Center);
    // The new radius is the length of the transformed vector (Radius, 0), so the stretch along X
    // decides it.
    Radius = math::VectorExtensions::GetLength(asDirection(transform, XY(Radius, 0)));
    double s = StartAngle, e = EndAngle;
    // Angles of a clockwise arc are stored mirrored. They are negated to get true directions,
    // turned, then negated back. A stored 30 degrees under a quarter turn goes -30, 60, and is
    // stored as -60.
    if (!CounterClockWise) {
        s = -s;
        e = -e;
    }
    const XY ds = asDirection(transform, XY(std::cos(s), std::sin(s)));
    const XY de = asDirection(transform, XY(std::cos(e), std::sin(e)));
    // atan2 returns values from -pi to pi, so angles come back in that range whatever they were
    // before; 270 degrees becomes -90 even under the identity.
    s = std::atan2(ds.Y, ds.X);
    e = std::atan2(de.Y, de.X);
    if (!CounterClockWise) {
        s = -s;
        e = -e;
    }
    StartAngle = s;
    EndAngle = e;
}

std::shared_ptr<entities::Arc> Path::Arc::toArc() const
{
    // The entity runs counterclockwise, so a clockwise edge is mirrored and its ends are swapped,
    // which keeps the sweep. Stored 30 to 90 degrees becomes 270 to 330, still 60 degrees wide.
    const double start = CounterClockWise ? StartAngle : kTwoPi - EndAngle;
    const double end = CounterClockWise ? EndAngle : kTwoPi - StartAngle;
    return std::make_shared<entities::Arc>(XYZ(Center.X, Center.Y, 0), Radius, start, end);
}

std::shared_ptr<Entity> Path::Arc::ToEntity() const { return toArc(); }

std::vector<XYZ> Path::Arc::PolygonalVertexes(int precision) const
{
    return toArc()->PolygonalVertexes(precision);
}

math::Arc2D Path::Arc::ToArc2D() const { return toArc()->ToArc2D(); }

BoundingBox Path::Arc::GetBoundingBox() const
{
    // The box encloses the sampled points rather than computed extremes of the arc, so its
    // accuracy depends on kCrossingPrecision.
    return BoundingBox::FromPoints(PolygonalVertexes(kCrossingPrecision));
}

void Path::Arc::AppendCrossingPieces(std::vector<CrossingPiece> &pieces) const
{
    // The arc is crossed as chords, not as an exact arc piece; only bulged polyline segments
    // produce those. The end vertex is passed along so that the chain reaches the arc's true end.
    const auto arc = toArc();
    XYZ start, end;
    arc->GetEndVertices(start, end);
    appendChain(arc->PolygonalVertexes(kCrossingPrecision), end, pieces);
}

Path::Ellipse::Ellipse(const entities::Ellipse &ellipse)
    : RadiusRatio(ellipse.RadiusRatio()), CounterClockWise(true)
{
    // World coordinates into the object coordinates of the ellipse's normal.
    const Matrix3 toPlane = Matrix3::ArbitraryAxis(ellipse.Normal());
    Center = XY(toPlane * ellipse.Center());
    MajorAxisEndPoint = XY(toPlane * ellipse.MajorAxisEndPoint());
    // A full ellipse gets exactly 0 to two pi, whatever parameters the entity carries.
    if (ellipse.IsFullEllipse()) {
        StartAngle = 0;
        EndAngle = kTwoPi;
    } else {
        StartAngle = ellipse.StartParameter();
        EndAngle = ellipse.EndParameter();
    }
}

double Path::Ellipse::MajorAxis() const
{
    // The stored end point is an offset from the centre, so its length is half the axis: (3, 4)
    // gives 10.
    return 2 * math::VectorExtensions::GetLength(MajorAxisEndPoint);
}

void Path::Ellipse::ApplyTransform(const math::Transform &transform)
{
    Center = asPoint(transform, Center);
    // Being an offset from the centre, the axis end must go through asDirection, or a plain move
    // would change the ellipse's size. The ratio and the angles stay as they are, since they are
    // relative to the major axis and a rotation or uniform scale leaves them alone.
    MajorAxisEndPoint = asDirection(transform, MajorAxisEndPoint);
}

std::shared_ptr<entities::Ellipse> Path::Ellipse::toEllipse() const
{
    auto e = std::make_shared<entities::Ellipse>();
    e->SetCenter(XYZ(Center.X, Center.Y, 0));
    e->SetMajorAxisEndPoint(XYZ(MajorAxisEndPoint.X, MajorAxisEndPoint.Y, 0));
    e->SetRadiusRatio(RadiusRatio);
    // Same mirror and swap as in Arc::toArc, applied to the ellipse parameters.
    e->SetStartParameter(CounterClockWise ? StartAngle : kTwoPi - EndAngle);
    e->SetEndParameter(CounterClockWise ? EndAngle : kTwoPi - StartAngle);
    return e;
}

std::shared_ptr<Entity> Path::Ellipse::ToEntity() const { return toEllipse(); }

std::vector<XYZ> Path::Ellipse::PolygonalVertexes(int precision) const
{
    return toEllipse()->PolygonalVertexes(precision);
}

BoundingBox Path::Ellipse::GetBoundingBox() const { return toEllipse()->GetBoundingBox(); }

void Path::Ellipse::AppendCrossingPieces(std::vector<CrossingPiece> &pieces) const
{
    const auto e = toEllipse();
    XYZ start, end;
    e->GetEndVertices(start, end);
    appendChain(e->PolygonalVertexes(kCrossingPrecision), end, pieces);
}

// Each entry of Vertices packs X, Y and, in Z, the bulge of the segment that starts there. The
// vertex's own height is dropped, so these entries must not be handled as 3D points.
Path::Polyline::Polyline(const IPolyline &polyline) : IsClosed(polyline.IsClosed())
{
    for (const IVertex *v : polyline.PolylineVertices()) {
        const XYZ p = v->VertexLocation();
        Vertices.emplace_back(p.X, p.Y, v->Bulge());
    }
}

std::vector<double> Path::Polyline::Bulges() const
{
    std::vector<double> out;
    out.reserve(Vertices.size());
    for (const XYZ &v : Vertices) out.push_back(v.Z);
    return out;
}

bool Path::Polyline::HasBulge() const
{
    for (const XYZ &v : Vertices)
        if (v.Z != 0) return true;
    return false;
}

void Path::Polyline::ApplyTransform(const math::Transform &transform)
{
    for (XYZ &v : Vertices) {
        const XY p = asPoint(transform, XY(v.X, v.Y));
        // Z is a bulge and not a height, so it is carried over untouched.
        v = XYZ(p.X, p.Y, v.Z);
    }
}

BoundingBox Path::Polyline::GetBoundingBox() const
{
    std::vector<XYZ> points;
    points.reserve(Vertices.size());
    for (const XYZ &v : Vertices) points.emplace_back(v.X, v.Y, 0);
    BoundingBox box = BoundingBox::FromPoints(points);
    // Bulged segments bulge out of the vertices' box.
    const size_t n = Vertices.size();
    for (size_t i = 0; i < n; ++i) {
        // The last vertex starts a segment only when the polyline is closed; the modulo below then
        // leads back to vertex 0.
        if (i + 1 == n && !IsClosed) break;
        const XYZ &v = Vertices[i];
        const XYZ &w = Vertices[(i + 1) % n];
        // Straight segments are already inside the vertices' box, and coinciding ends leave no
        // chord to build an arc on. A bulge of 1 from (0, 0) to (2, 0) is a half circle reaching Y
        // -1, which the two vertices alone would miss.
        if (v.Z == 0 || (v.X == w.X && v.Y == w.Y)) continue;
        box = box.Merge(entities::Arc::CreateFromBulge(XY(v.X, v.Y), XY(w.X, w.Y), v.Z)
                            ->GetBoundingBox());
    }
    return box;
}

std::shared_ptr<Entity> Path::Polyline::ToEntity() const
{
    std::vector<std::shared_ptr<Vertex2D>> vertices;
    vertices.reserve(Vertices.size());
    for (const XYZ &v : Vertices) {
        auto vertex = std::make_shared<Vertex2D>(XY(v.X, v.Y));
        vertex->SetBulge(v.Z);
        vertices.push_back(std::move(vertex));
    }
    // GetPoints casts this result to Polyline2D without a check, so the returned type must stay in
    // step with it.
    return std::make_shared<Polyline2D>(vertices, IsClosed);
}

void Path::Polyline::AppendCrossingPieces(std::vector<CrossingPiece> &pieces) const
{
    // The lines and arcs the polyline explodes into, in the same order.
    const size_t n = Vertices.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 1 == n && !IsClosed) break;
        const XYZ &v = Vertices[i];
        const XYZ &w = Vertices[(i + 1) % n];
        // Repeated vertices give no piece. This also covers a closed polyline of one vertex, whose
        // only segment would lead back to itself.
        if (v.X == w.X && v.Y == w.Y) continue;
        CrossingPiece piece;
        if (v.Z != 0) {
            // Bulged segments stay exact arcs, so their crossings don't depend on a sampling
            // precision.
            piece.IsArc = true;
            piece.Arc = entities::Arc::CreateFromBulge(XY(v.X, v.Y), XY(w.X, w.Y), v.Z)->ToArc2D();
        } else {
            piece.Segment = math::Segment2D(XY(v.X, v.Y), XY(w.X, w.Y));
        }
        pieces.push_back(piece);
    }
}

// The edge always counts as rational because a weight is stored with every control point. Only
// control points, weights, knots and degree are taken over, which is why a spline described by fit
// points alone is refused.
Path::Spline::Spline(const entities::Spline &spline)
    : Degree(spline.Degree()), IsRational(true), IsPeriodic(spline.IsClosed()),
      Knots(spline.Knots())
{
    if (spline.ControlPoints().empty())
        throw CadException(
            ErrorKind::InvalidArgument,
            "The HatchBoundaryPath spline edge requires a spline entity with control points.",
            "spline");
    // Control points are turned into the object coordinates of the spline's normal before their Z
    // is dropped; the freed Z then holds the weight.
    const Matrix3 toPlane = Matrix3::ArbitraryAxis(spline.Normal());
    const std::vector<double> &weights = spline.Weights();
    const std::vector<XYZ> &points = spline.ControlPoints();
    for (size_t i = 0; i < points.size(); ++i) {
        const XYZ p = toPlane * points[i];
        // A missing weight is 1.
        ControlPoints.emplace_back(p.X, p.Y, i < weights.size() ? weights[i] : 1.0);
    }
}

std::vector<double> Path::Spline::Weights() const
{
    std::vector<double> out;
    out.reserve(ControlPoints.size());
    for (const XYZ &p : ControlPoints) out.push_back(p.Z);
    return out;
}

void Path::Spline::ApplyTransform(const math::Transform &transform)
{
    for (XYZ &c : ControlPoints) {
        const XY p = asPoint(transform, XY(c.X, c.Y));
        // The weight in Z must survive unchanged. Knots need no update, since an affine map of the
        // control points maps the whole curve.
        c = XYZ(p.X, p.Y, c.Z);
    }
    for (XY &f : FitPoints) f = asPoint(transform, f);
}

// With positive weights the curve stays within the hull of its control points, so this box may be
// larger than the curve but doesn't cut it.
BoundingBox Path::Spline::GetBoundingBox() const
{
    std::vector<XYZ> points;
    points.reserve(ControlPoints.size());
    for (const XYZ &c : ControlPoints) points.emplace_back(c.X, c.Y, 0);
    return BoundingBox::FromPoints(points);
}

std::shared_ptr<entities::Spline> Path::Spline::toSpline() const
{
    auto s = std::make_shared<entities::Spline>();
    int16_t flags = static_cast<int16_t>(SplineFlags::Closed);
    if (IsPeriodic) flags |= static_cast<int16_t>(SplineFlags::Periodic);
    if (IsRational) flags |= static_cast<int16_t>(SplineFlags::Rational);
    s->SetFlags(static_cast<SplineFlags>(flags));
    s->SetFlags1(SplineFlags1::Closed);
    s->SetDegree(Degree);
    // Splits each packed entry into a position at Z 0 and a weight, pushed together so that both
    // lists stay the same length and in the same order.
    for (const XYZ &c : ControlPoints) {
        s->ControlPoints().emplace_back(c.X, c.Y, 0);
        s->Weights().push_back(c.Z);
    }
    for (const XY &f : FitPoints) s->FitPoints().emplace_back(f.X, f.Y, 0);
    s->Knots() = Knots;
    s->SetStartTangent(XYZ(StartTangent.X, StartTangent.Y, 0));
    s->SetEndTangent(XYZ(EndTangent.X, EndTangent.Y, 0));
    return s;
}

std::shared_ptr<Entity> Path::Spline::ToEntity() const { return toSpline(); }

std::vector<XYZ> Path::Spline::PolygonalVertexes(int precision) const
{
    return toSpline()->PolygonalVertexes(precision);
}

void Path::Spline::AppendCrossingPieces(std::vector<CrossingPiece> &pieces) const
{
    const auto s = toSpline();
    // The point at parameter 1 serves as the chain's end. Should it be NaN, appendChain keeps the
    // samples alone.
    appendChain(s->PolygonalVertexes(kCrossingPrecision), s->PointOnSpline(1.0), pieces);
}

// ---- Paths ---------------------------------------------------------------------------------

Path::HatchBoundaryPath(const std::vector<std::shared_ptr<Edge>> &edges)
{
    // Going through AddEdge means a null edge, or a polyline next to another edge, makes the
    // constructor throw.
    for (const auto &e : edges) AddEdge(e);
}

// The entities are shared with the caller, not cloned. The edges are derived from them once here;
// later changes to an entity reach the edges only through another UpdateEdges.
Path::HatchBoundaryPath(const std::vector<std::shared_ptr<Entity>> &entities)
    : flags_(static_cast<BoundaryPathFlags>(5)), entities_(entities)
{
    UpdateEdges();
}

// The polyline bit is derived from the edges at each read and written back, so the stored flags
// may be out of date between calls. Other code in the class should read it through here or
// IsPolyline.
BoundaryPathFlags Path::Flags() const
{
    int32_t f = static_cast<int32_t>(flags_);
    const int32_t bit = static_cast<int32_t>(BoundaryPathFlags::Polyline);
    f = IsPolyline() ? (f | bit) : (f & ~bit);
    flags_ = static_cast<BoundaryPathFlags>(f);
    return flags_;
}

void Path::AddEdge(std::shared_ptr<Edge> edge) { InsertEdge(edges_.size(), std::move(edge)); }

// All checks come before the insertion, so a throw leaves the path as it was. An index equal to
// the size is valid and appends.
void Path::InsertEdge(size_t index, std::shared_ptr<Edge> edge)
{
    if (!edge) throw CadException(ErrorKind::NullArgument, "Value cannot be null.", "edge");
    if (index > edges_.size())
        throw CadException(ErrorKind::IndexOutOfRange, "Index was out of range.", "index");
    // The rule works both ways: a polyline can't join existing edges, and nothing can join a
    // polyline. An empty path accepts either kind.
    if (!edges_.empty() && (edge->Type() == EdgeType::Polyline || IsPolyline()))
        polylineRuleBroken();
    edges_.insert(edges_.begin() + static_cast<std::ptrdiff_t>(index), std::move(edge));
}

void Path::RemoveEdgeAt(size_t index)
{
    // Unlike InsertEdge, an index equal to the size is refused, since no edge is there to remove.
    if (index >= edges_.size())
        throw CadException(ErrorKind::IndexOutOfRange, "Index was out of range.", "index");
    edges_.erase(edges_.begin() + static_cast<std::ptrdiff_t>(index));
}

// Edges are matched by identity, not by shape, and only the first match goes. If the path held the
// last reference, the edge is destroyed and the caller's pointer dangles. The source entities
// stay, so UpdateEdges would create an edge for them again.
bool Path::RemoveEdge(const Edge *edge)
{
    for (size_t i = 0; i < edges_.size(); ++i)
        if (edges_[i].get() == edge) {
            edges_.erase(edges_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

bool Path::IsPolyline() const
{
    for (const auto &e : edges_)
        if (e->Type() == EdgeType::Polyline) return true;
    return false;
}

void Path::UpdateEdges()
{
    // A path built from edges alone has no entities; returning here keeps clearing from wiping
    // those edges.
    if (entities_.empty()) return;
    // The old edges go first, so if an entity is refused halfway, the path is left with the edges
    // converted up to that point.
    edges_.clear();
    for (const auto &entity : entities_) {
        const Entity &e = *entity;
        const std::type_info &type = typeid(e);
        std::shared_ptr<Edge> edge;
        // This cast also accepts arcs, which derive from Circle; the Arc constructor tells the two
        // apart. Ellipse, Line and Spline are compared by exact type instead, so classes derived
        // from them don't match those branches.
        if (const auto *circle = dynamic_cast<const Circle *>(&e)) {
            edge = std::make_shared<Arc>(*circle);
        } else if (type == typeid(entities::Ellipse)) {
            edge = std::make_shared<Ellipse>(static_cast<const entities::Ellipse &>(e));
        } else if (type == typeid(entities::Line)) {
            edge = std::make_shared<Line>(static_cast<const entities::Line &>(e));
        } else if (const auto *polyline = dynamic_cast<const IPolyline *>(&e)) {
            edge = std::make_shared<Polyline>(*polyline);
        } else if (type == typeid(entities::Spline)) {
            edge = std::make_shared<Spline>(static_cast<const entities::Spline &>(e));
        } else {
            throw CadException(ErrorKind::InvalidArgument,
                               "The entity type " + e.ObjectName() +
                                   " cannot be part of a hatch boundary. Only Arc, Circle, "
                                   "Ellipse, Line, Polyline2D, Polyline3D, and Spline entities "
                                   "are allowed.");
        }
        // A polyline among several entities throws here, whichever order they come in.
        AddEdge(std::move(edge));
    }
}

void Path::ApplyTransform(const math::Transform &transform)
{
    for (const auto &e : edges_) e->ApplyTransform(transform);
}

std::shared_ptr<Path> Path::Clone() const
{
    auto copy = std::make_shared<Path>();
    copy->flags_ = flags_;
    // Edges are pushed directly, without the checks of InsertEdge, because the source list has
    // already passed them. Flags are copied as stored, and the next Flags call corrects the
    // polyline bit.
    for (const auto &e : edges_) copy->edges_.push_back(e->Clone());
    for (const auto &e : entities_)
        copy->entities_.push_back(std::static_pointer_cast<Entity>(e->Clone()));
    return copy;
}

BoundingBox Path::GetBoundingBox() const
{
    // A path without edges and entities returns Null, and Hatch::ExplodePattern gives up when the
    // merged box is still Null.
    BoundingBox box = BoundingBox::Null;
    for (const auto &e : edges_) box = box.Merge(e->GetBoundingBox());
    for (const auto &e : entities_) box = box.Merge(e->GetBoundingBox());
    return box;
}

// Points are joined in edge order without removing repeats, so a vertex shared by two line edges
// appears twice. The precision has no effect on line edges. The casts rely on Type() matching the
// edge's class.
std::vector<XYZ> Path::GetPoints(int precision) const
{
    std::vector<XYZ> out;
    for (const auto &edge : edges_) {
        std::vector<XYZ> points;
        switch (edge->Type()) {
        case EdgeType::CircularArc:
            points = static_cast<const Arc &>(*edge).PolygonalVertexes(precision);
            break;
        case EdgeType::EllipticArc:
            points = static_cast<const Ellipse &>(*edge).PolygonalVertexes(precision);
            break;
        case EdgeType::Spline:
            points = static_cast<const Spline &>(*edge).PolygonalVertexes(precision);
            break;
        case EdgeType::Line: {
            const auto &line = static_cast<const Line &>(*edge);
            points = {XYZ(line.Start), XYZ(line.End)};
            break;
        }
        case EdgeType::Polyline: {
            const auto polyline = std::static_pointer_cast<Polyline2D>(edge->ToEntity());
            points = PolylineExtensions::GetPoints<XYZ>(*polyline, precision);
            break;
        }
        }
        out.insert(out.end(), points.begin(), points.end());
    }
    return out;
}

std::vector<Path::CrossingPiece> Path::CrossingPieces() const
{
    std::vector<CrossingPiece> pieces;
    for (const auto &e : edges_) e->AppendCrossingPieces(pieces);
    return pieces;
}

std::vector<XY> Path::FindIntersections(const math::Line2D &line) const
{
    std::vector<XY> out;
    // The pieces are rebuilt for each line. To test many lines, call CrossingPieces once and reuse
    // the result with AppendIntersections.
    AppendIntersections(CrossingPieces(), line, out);
    return out;
}

void Path::AppendIntersections(const std::vector<CrossingPiece> &pieces,
                               const math::Line2D &line, std::vector<XY> &out)
{
    for (const CrossingPiece &piece : pieces) AppendIntersections(piece, line, out);
}

// Results are added to out, which is never cleared here; PatternCutter empties its own buffer
// before each line. A line through a shared vertex can report it once per neighbouring piece, so
// callers that count crossings must merge them first.
void Path::AppendIntersections(const CrossingPiece &piece, const math::Line2D &line,
                               std::vector<XY> &out)
{
    if (piece.IsArc) {
        for (const XY &p : piece.Arc.FindIntersections(line)) out.push_back(p);
    } else {
        const XY p = crossSegment(piece.Segment, line);
        // A NaN let through would reach the sort in mergeParameters, whose ordering doesn't hold
        // with NaN values.
        if (!math::VectorExtensions::IsNaN(p)) out.push_back(p);
    }
}

} // namespace ostrel::entities
