// The light-weight polyline (LWPOLYLINE): a planar polyline whose vertices are plain records.
#pragma once

#include "entities/entity.h"
#include "entities/polyline.h"
#include "entities/vertex.h"

#include <cstdint>
#include <vector>

namespace ostrel::entities {

// Bit values that can be combined: 129 is a closed polyline with Plinegen set. An enum class has
// no built-in bit operators, so IsClosed and SetIsClosed go through int32_t.
enum class LwPolylineFlags : int32_t {
    Default = 0,
    Closed = 1,
    Plinegen = 128,
};

// A polyline in the plane of its normal at its elevation (LWPOLYLINE, marker AcDbPolyline).
class LwPolyline : public Entity, public IPolyline {
public:
    // A vertex record: no handle, no owner.
    class Vertex : public IVertex {
    public:
        Vertex() = default;
        explicit Vertex(const math::XY &location) : location_(location) {}
        Vertex(double x, double y) : location_(x, y) {}

        math::XY Location() const { return location_; }
        void SetLocation(const math::XY &location) { location_ = location; }
        double StartWidth() const { return startWidth_; }
        void SetStartWidth(double w) { startWidth_ = w; }
        double EndWidth() const { return endWidth_; }
        void SetEndWidth(double w) { endWidth_ = w; }
        double Bulge() const override { return bulge_; }
        void SetBulge(double b) { bulge_ = b; }
        double CurveTangent() const { return curveTangent_; }
        void SetCurveTangent(double a) { curveTangent_ = a; }
        VertexFlags Flags() const { return flags_; }
        void SetFlags(VertexFlags f) { flags_ = f; }
        int32_t Id() const { return id_; }
        void SetId(int32_t id) { id_ = id; }

        // The elevation is not included, because a vertex does not know its polyline.
        math::XYZ VertexLocation() const override { return math::XYZ(location_); }
        // Z is dropped, so a location with a height does not survive a round trip.
        void SetVertexLocation(const math::XYZ &location) override { location_ = math::XY(location); }
        bool HasPlanarLocation() const override { return true; }

        // The text of the location.
        std::string ToString() const { return location_.ToString(); }

    private:
        math::XY location_{0, 0};
        double startWidth_ = 0;
        double endWidth_ = 0;
        // 0 means a straight segment and 1 a half circle; the sign gives the side to which the arc
        // bends, which is why a mirror flips it.
        double bulge_ = 0;
        double curveTangent_ = 0;
        VertexFlags flags_ = VertexFlags::Default;
        int32_t id_ = 0;
    };

    LwPolyline() = default;
    // The records are copied, so the caller's vector stays independent of the polyline.
    explicit LwPolyline(const std::vector<Vertex> &vertices) : vertices_(vertices) {}
    // A vertex at each point (Z dropped).
    explicit LwPolyline(const std::vector<math::XY> &points);
    explicit LwPolyline(const std::vector<math::XYZ> &points);

    LwPolylineFlags Flags() const { return flags_; }
    // Replaces the whole set of bits, Closed included; SetIsClosed changes that one bit only.
    void SetFlags(LwPolylineFlags f) { flags_ = f; }
    double ConstantWidth() const { return constantWidth_; }
    void SetConstantWidth(double w) { constantWidth_ = w; }
    double Elevation() const override { return elevation_; }
    // Shifts the whole polyline along its normal, since the vertices store no height of their own.
    void SetElevation(double e) { elevation_ = e; }
    double Thickness() const override { return thickness_; }
    void SetThickness(double t) { thickness_ = t; }
    math::XYZ Normal() const override { return normal_; }
    // Stored as given, without normalising. Vertices and elevation are not recomputed, so a new
    // normal places the same plane coordinates elsewhere in space.
    void SetNormal(const math::XYZ &n) { normal_ = n; }
    // Adding or removing vertices through this reference can invalidate pointers obtained earlier
    // from PolylineVertices.
    std::vector<Vertex> &Vertices() { return vertices_; }
    const std::vector<Vertex> &Vertices() const { return vertices_; }

    // Bit Closed of the flags, the others untouched.
    bool IsClosed() const override;
    void SetIsClosed(bool closed);

    std::vector<const IVertex *> PolylineVertices() const override;
    bool HasPlaneCoordinates() const override { return true; }

    // The vertices through the plane transform at the elevation; the elevation moves with the
    // plane and a mirroring transform reverses the bulges.
    void ApplyTransform(const math::Transform &transform) override;
    // Hands itself over as an IPolyline, the interface through which elevation, normal and
    // vertices can be read.
    math::BoundingBox GetBoundingBox() const override { return PolylineBoundingBox(*this); }

    std::string ObjectName() const override { return "LWPOLYLINE"; }
    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::LWPOLYLINE;
    }
    std::string SubclassMarker() const override { return "AcDbPolyline"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.LwPolyline"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        // The vertices are records held by value, so the copy shares none of them with the
        // original.
        return std::shared_ptr<LwPolyline>(new LwPolyline(*this));
    }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    // Protected, so outside code copies a polyline through Clone and cannot slice or duplicate it
    // by accident.
    LwPolyline(const LwPolyline &) = default;
    // The members declared here are numbers, flags and vertex records, with no pointer to another
    // object.
    bool holdsValuesOnly() const override { return true; }
    bool HasZeroNormal() const override { return math::VectorExtensions::IsZero(normal_); }

private:
    // A new polyline is open, because Default has no bits set.
    LwPolylineFlags flags_ = LwPolylineFlags::Default;
    double constantWidth_ = 0;
    double elevation_ = 0;
    double thickness_ = 0;
    math::XYZ normal_{0, 0, 1};
    std::vector<Vertex> vertices_;
};

} // namespace ostrel::entities
