// The boundary loops of a hatch and their edges (lines, circular and elliptic arcs, splines,
// or one polyline), all in the hatch's object coordinates.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "entities/entity.h"
#include "math/bounding_box.h"
#include "math/geometry.h"
#include "math/transform.h"
#include "math/vector.h"

namespace ostrel::entities {

class Arc;
class Circle;
class Ellipse;
class IPolyline;
class Line;
class Spline;

enum class BoundaryPathFlags : int32_t {
    Default = 0,
    External = 1,
    Polyline = 2,
    Derived = 4,
    Textbox = 8,
    Outermost = 16,
    NotClosed = 32,
    SelfIntersecting = 64,
    TextIsland = 128,
    Duplicate = 256,
    IsAnnotative = 512,
    DoesNotSupportScale = 1024,
    ForceAnnoAllVisible = 2048,
    OrientToPaper = 4096,
    IsAnnotativeBlock = 8192,
};

// One closed loop of a hatch boundary. A polyline edge is only valid as the single edge of
// its path.
class HatchBoundaryPath {
public:
    enum class EdgeType : int32_t {
        Polyline = 0,
        Line = 1,
        CircularArc = 2,
        EllipticArc = 3,
        Spline = 4,
    };

    // A piece of the flattened loop that pattern lines are crossed with: a segment or, for
    // bulged polyline segments, a circular arc.
    struct CrossingPiece {
        bool IsArc = false;
        math::Segment2D Segment;
        math::Arc2D Arc;
    };

    class Edge {
    public:
        virtual ~Edge() = default;
        virtual EdgeType Type() const = 0;
        virtual void ApplyTransform(const math::Transform &transform) = 0;
        virtual std::shared_ptr<Edge> Clone() const = 0;
        virtual math::BoundingBox GetBoundingBox() const = 0;
        virtual std::shared_ptr<entities::Entity> ToEntity() const = 0;
        // The points where the 2D line crosses the edge, in edge order.
        virtual std::vector<math::XY> FindIntersections(const math::Line2D &line) const;

        // The pieces FindIntersections crosses, appended in edge order.
        virtual void AppendCrossingPieces(std::vector<CrossingPiece> &pieces) const = 0;

    protected:
        Edge() = default;
        Edge(const Edge &) = default;
        Edge &operator=(const Edge &) = default;
    };

    class Line : public Edge {
    public:
        Line() = default;
        Line(const math::XY &start, const math::XY &end) : Start(start), End(end) {}
        explicit Line(const entities::Line &line);

        math::XY Start{0, 0};
        math::XY End{0, 0};

        EdgeType Type() const override { return EdgeType::Line; }
        void ApplyTransform(const math::Transform &transform) override;
        std::shared_ptr<Edge> Clone() const override { return std::make_shared<Line>(*this); }
        math::BoundingBox GetBoundingBox() const override;
        std::shared_ptr<entities::Entity> ToEntity() const override;
        std::vector<math::XY> FindIntersections(const math::Line2D &line) const override;
        void AppendCrossingPieces(std::vector<CrossingPiece> &pieces) const override;
        math::Segment2D ToSegment2D() const { return math::Segment2D(Start, End); }
    };

    class Arc : public Edge {
    public:
        Arc() = default;
        // A full circle runs from 0 to 2 pi; both counter-clockwise.
        explicit Arc(const entities::Circle &circle);

        math::XY Center{0, 0};
        double Radius = 0;
        double StartAngle = 0;
        double EndAngle = 0;
        bool CounterClockWise = false;

        EdgeType Type() const override { return EdgeType::CircularArc; }
        void ApplyTransform(const math::Transform &transform) override;
        std::shared_ptr<Edge> Clone() const override { return std::make_shared<Arc>(*this); }
        // The box of the 256 points of the arc.
        math::BoundingBox GetBoundingBox() const override;
        // Clockwise arcs become the counter-clockwise arc from 2 pi - end to 2 pi - start.
        std::shared_ptr<entities::Entity> ToEntity() const override;
        void AppendCrossingPieces(std::vector<CrossingPiece> &pieces) const override;
        std::vector<math::XYZ> PolygonalVertexes(int precision) const;
        // The counter-clockwise arc of ToEntity.
        math::Arc2D ToArc2D() const;

    private:
        std::shared_ptr<entities::Arc> toArc() const;
    };

    class Ellipse : public Edge {
    public:
        Ellipse() = default;
        explicit Ellipse(const entities::Ellipse &ellipse);

        math::XY Center{0, 0};
        // Relative to the centre.
        math::XY MajorAxisEndPoint{0, 0};
        double RadiusRatio = 0;
        double StartAngle = 0;
        double EndAngle = 0;
        bool CounterClockWise = false;

        double MajorAxis() const;
        double MinorAxis() const { return MajorAxis() * RadiusRatio; }
        double Rotation() const { return std::atan2(MajorAxisEndPoint.Y, MajorAxisEndPoint.X); }

        EdgeType Type() const override { return EdgeType::EllipticArc; }
        void ApplyTransform(const math::Transform &transform) override;
        std::shared_ptr<Edge> Clone() const override { return std::make_shared<Ellipse>(*this); }
        math::BoundingBox GetBoundingBox() const override;
        std::shared_ptr<entities::Entity> ToEntity() const override;
        void AppendCrossingPieces(std::vector<CrossingPiece> &pieces) const override;
        std::vector<math::XYZ> PolygonalVertexes(int precision) const;

    private:
        std::shared_ptr<entities::Ellipse> toEllipse() const;
    };

    class Polyline : public Edge {
    public:
        Polyline() = default;
        // X, Y the vertex, Z the bulge of the segment that starts there.
        Polyline(const std::vector<math::XYZ> &vertices, bool isClosed)
            : Vertices(vertices), IsClosed(isClosed)
        {
        }
        explicit Polyline(const IPolyline &polyline);

        std::vector<math::XYZ> Vertices;
        bool IsClosed = false;

        std::vector<double> Bulges() const;
        bool HasBulge() const;

        EdgeType Type() const override { return EdgeType::Polyline; }
        void ApplyTransform(const math::Transform &transform) override;
        std::shared_ptr<Edge> Clone() const override { return std::make_shared<Polyline>(*this); }
        // The box of the vertices and of the bulge arcs.
        math::BoundingBox GetBoundingBox() const override;
        // A Polyline2D with one vertex per vertex.
        std::shared_ptr<entities::Entity> ToEntity() const override;
        void AppendCrossingPieces(std::vector<CrossingPiece> &pieces) const override;
    };

    class Spline : public Edge {
    public:
        Spline() = default;
        // Raises invalid argument (parameter "spline") without control points.
        explicit Spline(const entities::Spline &spline);

        int32_t Degree = 0;
        bool IsRational = false;
        bool IsPeriodic = false;
        std::vector<double> Knots;
        // X, Y the control point, Z its weight.
        std::vector<math::XYZ> ControlPoints;
        std::vector<math::XY> FitPoints;
        math::XY StartTangent{0, 0};
        math::XY EndTangent{0, 0};

        std::vector<double> Weights() const;

        EdgeType Type() const override { return EdgeType::Spline; }
        void ApplyTransform(const math::Transform &transform) override;
        std::shared_ptr<Edge> Clone() const override { return std::make_shared<Spline>(*this); }
        // The box of the control points.
        math::BoundingBox GetBoundingBox() const override;
        std::shared_ptr<entities::Entity> ToEntity() const override;
        void AppendCrossingPieces(std::vector<CrossingPiece> &pieces) const override;
        std::vector<math::XYZ> PolygonalVertexes(int precision) const;

    private:
        std::shared_ptr<entities::Spline> toSpline() const;
    };

    HatchBoundaryPath() = default;
    // Each edge added in order under the polyline rule.
    explicit HatchBoundaryPath(const std::vector<std::shared_ptr<Edge>> &edges);
    // Flags External and Derived, the entities as sources, then UpdateEdges.
    explicit HatchBoundaryPath(const std::vector<std::shared_ptr<entities::Entity>> &entities);

    // The stored flags with bit Polyline set exactly when the path has a polyline edge.
    BoundaryPathFlags Flags() const;
    void SetFlags(BoundaryPathFlags flags) { flags_ = flags; }

    const std::vector<std::shared_ptr<Edge>> &Edges() const { return edges_; }
    // Invalid operation when the path would hold a polyline edge beside other edges; the
    // path is then left as it was. A null edge is a null argument.
    void AddEdge(std::shared_ptr<Edge> edge);
    void InsertEdge(size_t index, std::shared_ptr<Edge> edge);
    // Index out of range past the end.
    void RemoveEdgeAt(size_t index);
    bool RemoveEdge(const Edge *edge);
    void ClearEdges() { edges_.clear(); }

    // The associated source entities (not owned, not transformed).
    std::vector<std::shared_ptr<entities::Entity>> &Entities() { return entities_; }
    const std::vector<std::shared_ptr<entities::Entity>> &Entities() const { return entities_; }

    bool IsPolyline() const;

    // Rebuilds the edges from the entities, one per entity; nothing without entities. An
    // entity of another kind raises invalid argument, the edges made before it stay.
    void UpdateEdges();

    void ApplyTransform(const math::Transform &transform);
    // Clones of the edges and of the entities.
    std::shared_ptr<HatchBoundaryPath> Clone() const;
    math::BoundingBox GetBoundingBox() const;
    // The edges as points (Z 0): curves by `precision` points, polylines with `precision`
    // points per bulge arc.
    std::vector<math::XYZ> GetPoints(int precision) const;
    // The crossings of the line with every edge, in edge order.
    std::vector<math::XY> FindIntersections(const math::Line2D &line) const;
    // The flattened loop FindIntersections crosses.
    std::vector<CrossingPiece> CrossingPieces() const;

    // The crossings of a line with pieces, appended to `out` in piece order.
    static void AppendIntersections(const std::vector<CrossingPiece> &pieces,
                                    const math::Line2D &line, std::vector<math::XY> &out);
    static void AppendIntersections(const CrossingPiece &piece, const math::Line2D &line,
                                    std::vector<math::XY> &out);

private:
    // The polyline bit is brought up to date on every read.
    mutable BoundaryPathFlags flags_ = BoundaryPathFlags::Default;
    std::vector<std::shared_ptr<Edge>> edges_;
    std::vector<std::shared_ptr<entities::Entity>> entities_;
};

} // namespace ostrel::entities
