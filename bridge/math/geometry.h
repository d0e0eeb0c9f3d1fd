// Lines, segments, circles and arcs with their intersections, and the polygonal approximation
// of circular and elliptic arcs.
#pragma once

#include "math/math_helper.h"
#include "math/matrix.h"

#include <vector>

namespace ostrel::math {

// A line or segment over a vector type: an origin, a direction (a segment's End - Origin).
template <class L>
concept ILine = requires(const L l) {
    typename L::Vector;
    { l.Origin } -> std::convertible_to<typename L::Vector>;
    { l.GetDirection() } -> std::convertible_to<typename L::Vector>;
};

struct Line2D {
    using Vector = XY;
    XY Origin;
    XY Direction;

    Line2D() = default;
    Line2D(const XY &origin, const XY &direction) : Origin(origin), Direction(direction) {}
    static Line2D FromPoints(const XY &p1, const XY &p2) { return Line2D(p1, p2 - p1); }
    static Line2D FromSegment2D(const struct Segment2D &s);

    XY GetDirection() const { return Direction; }
    double Slope() const { return Direction.Y / Direction.X; }
    double Offset() const { return Origin.Y - Slope() * Origin.X; }
    XY PointInLine(double t) const { return Origin + Direction * t; }

    // XY::NaN when the lines are parallel.
    template <ILine O> XY FindIntersection(const O &other) const
    {
        return intersect(other.Origin, other.GetDirection());
    }
    bool Equals(const Line2D &other) const;
    int32_t GetHashCode() const { return Origin.GetHashCode() ^ Direction.GetHashCode(); }

    XY intersect(const XY &origin, const XY &direction) const;
};

struct Line3D {
    using Vector = XYZ;
    XYZ Origin;
    XYZ Direction;

    Line3D() = default;
    // The direction is normalised; a zero direction is an invalid argument.
    Line3D(const XYZ &origin, const XYZ &direction);
    static Line3D FromPoints(const XYZ &p1, const XYZ &p2) { return Line3D(p1, p2 - p1); }
    static Line3D FromSegment3D(const struct Segment3D &s);

    XYZ GetDirection() const { return Direction; }
    // The common point of two lines when their closest points agree exactly, else XYZ::NaN.
    template <ILine O> XYZ FindIntersection(const O &other) const
    {
        return intersect(other.Origin, other.GetDirection());
    }
    bool Equals(const Line3D &other) const;
    int32_t GetHashCode() const { return Origin.GetHashCode() ^ Direction.GetHashCode(); }

    XYZ intersect(const XYZ &origin, const XYZ &direction) const;
};

struct Segment2D {
    using Vector = XY;
    XY Origin;
    XY End;

    Segment2D() = default;
    Segment2D(const XY &origin, const XY &end) : Origin(origin), End(end) {}
    XY GetDirection() const { return End - Origin; }
    // The intersection of the segment's line with the other, kept only inside the segment's
    // X and Y ranges.
    template <ILine O> XY FindIntersection(const O &other) const
    {
        return clip(Line2D(Origin, End - Origin).FindIntersection(other));
    }
    bool Equals(const Segment2D &o) const { return Origin == o.Origin && End == o.End; }
    int32_t GetHashCode() const { return Origin.GetHashCode() ^ End.GetHashCode(); }

    XY clip(const XY &p) const;
};

struct Segment3D {
    using Vector = XYZ;
    XYZ Origin;
    XYZ End;

    Segment3D() = default;
    Segment3D(const XYZ &origin, const XYZ &end) : Origin(origin), End(end) {}
    XYZ GetDirection() const { return End - Origin; }
    // Kept only inside the segment's X and Y ranges (Z is not tested).
    template <ILine O> XYZ FindIntersection(const O &other) const
    {
        return clip(Line3D(Origin, End - Origin).FindIntersection(other));
    }
    bool Equals(const Segment3D &o) const { return Origin == o.Origin && End == o.End; }
    int32_t GetHashCode() const { return Origin.GetHashCode() ^ End.GetHashCode(); }

    XYZ clip(const XYZ &p) const;
};

inline Line2D Line2D::FromSegment2D(const Segment2D &s) { return Line2D(s.Origin, s.GetDirection()); }
inline Line3D Line3D::FromSegment3D(const Segment3D &s) { return Line3D(s.Origin, s.GetDirection()); }

struct Circle2D {
    XY Center;
    double Radius = 0;

    Circle2D() = default;
    Circle2D(const XY &center, double radius) : Center(center), Radius(radius) {}
    Circle2D(double x, double y, double radius) : Center(x, y), Radius(radius) {}

    // 0, 1 (tangent within 1e-12) or 2 points.
    template <ILine O> std::vector<XY> FindIntersections(const O &line) const
    {
        return intersections(line.Origin, line.GetDirection(), true);
    }
    std::vector<XY> intersections(const XY &origin, const XY &direction, bool tolerant) const;
};

struct Arc2D {
    XY Center;
    double Radius = 0;
    double StartAngle = 0;
    double EndAngle = 0;

    Arc2D() = default;
    Arc2D(const XY &center, double radius, double start, double end)
        : Center(center), Radius(radius), StartAngle(start), EndAngle(end)
    {
    }

    // The circle intersections inside the angular range; the tolerance is not used.
    template <ILine O> std::vector<XY> FindIntersections(const O &line, double tolerance = 0) const
    {
        (void)tolerance;
        return filter(Circle2D(Center, Radius).intersections(line.Origin, line.GetDirection(), false));
    }
    bool InAngularRange(const XY &point) const;
    std::vector<XY> filter(std::vector<XY> points) const;
};

// The common view of circles, arcs and ellipses.
class ICurve {
public:
    virtual ~ICurve() = default;
    virtual XYZ Center() const = 0;
    // Minor over major radius (1 for circles and arcs).
    virtual double RadiusRatio() const = 0;
    // The point of the curve at a parameter angle, relative to the center.
    virtual XYZ PolarCoordinateRelativeToCenter(double angle) const = 0;
    virtual std::vector<XYZ> PolygonalVertexes(int precision) const = 0;
};

namespace LineExtensions {

template <ILine L> L CreateFromPoints(const typename L::Vector &p1, const typename L::Vector &p2)
{
    return L(p1, p2 - p1);
}

// Equal parameters (point - origin) / direction in every component.
template <ILine L> bool IsPointOnLine(const L &line, const typename L::Vector &point)
{
    using V = typename L::Vector;
    const V d = line.GetDirection();
    double prev = 0;
    for (int i = 0; i < static_cast<int>(V::Dimension); ++i) {
        const double t = (point[i] - line.Origin[i]) / d[i];
        if (i > 0 && !(t == prev))
            return false;
        prev = t;
    }
    return true;
}

template <ILine A, ILine B> bool TryFindIntersection(const A &a, const B &b, typename A::Vector &point)
{
    point = a.FindIntersection(b);
    return !VectorExtensions::IsNaN(point);
}

} // namespace LineExtensions

namespace CurveExtensions {

// center + majorAxis cos(angle) + (normal x majorAxis) radiusRatio sin(angle).
XYZ PolarCoordinate(double angle, const XYZ &center, const XYZ &normal, const XYZ &majorAxis,
                    double radiusRatio);

// A circular arc: the center in object coordinates of the normal, the points in world
// coordinates. A full turn does not repeat its first point; otherwise both ends are produced.
std::vector<XYZ> PolygonalVertexes(int precision, const XYZ &center, double startAngle,
                                   double endAngle, double radius, const XYZ &normal);

// The same with the point count from a segment length (at least 3 when it gives fewer than 2).
std::vector<XYZ> PolygonalVertexes(double segmentLength, const XYZ &center, double startAngle,
                                   double endAngle, double radius, const XYZ &normal);

// An elliptic arc in world coordinates; majorAxisEnd is the absolute end point of the major axis.
std::vector<XYZ> PolygonalVertexes(int precision, const XYZ &center, double startAngle,
                                   double endAngle, const XYZ &normal, const XYZ &majorAxisEnd,
                                   double radiusRatio);

} // namespace CurveExtensions

} // namespace ostrel::math
