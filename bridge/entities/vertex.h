// Polyline vertices: the common vertex view and the VERTEX entities of the heavy polylines.
#pragma once

#include "entities/entity.h"
#include "math/vector.h"

#include <cstdint>

namespace ostrel::entities {

enum class VertexFlags : int32_t {
    Default = 0,
    CurveFittingExtraVertex = 1,
    CurveFitTangent = 2,
    NotUsed = 4,
    SplineVertexFromSplineFitting = 8,
    SplineFrameControlPoint = 16,
    PolylineVertex3D = 32,
    PolygonMesh3D = 64,
    PolyFaceMeshVertex = 128,
};

// The view of a vertex the polyline routines work on: a location (two or three components) and
// the bulge of the segment that starts there.
class IVertex {
public:
    virtual ~IVertex() = default;
    // The location with three components (a 2D location has Z 0).
    virtual math::XYZ VertexLocation() const = 0;
    // Stores the location converted to the vertex's own dimension (a 2D vertex drops Z).
    virtual void SetVertexLocation(const math::XYZ &location) = 0;
    // Whether the location has two components.
    virtual bool HasPlanarLocation() const = 0;
    virtual double Bulge() const = 0;
};

// A VERTEX entity (the empty marker AcDbVertex, then the kind's own marker).
class Vertex : public Entity, public IVertex {
public:
    math::XYZ Location() const { return location_; }
    void SetLocation(const math::XYZ &location) { location_ = location; }
    double StartWidth() const { return startWidth_; }
    void SetStartWidth(double w) { startWidth_ = w; }
    double EndWidth() const { return endWidth_; }
    void SetEndWidth(double w) { endWidth_ = w; }
    double Bulge() const override { return bulge_; }
    void SetBulge(double b) { bulge_ = b; }
    // Radians.
    double CurveTangent() const { return curveTangent_; }
    void SetCurveTangent(double a) { curveTangent_ = a; }
    int32_t Id() const { return id_; }
    void SetId(int32_t id) { id_ = id; }
    // The stored flags; kinds add their own bit on reading.
    virtual VertexFlags Flags() const { return flags_; }
    virtual void SetFlags(VertexFlags flags) { flags_ = flags; }

    math::XYZ VertexLocation() const override { return location_; }
    void SetVertexLocation(const math::XYZ &location) override { location_ = location; }
    bool HasPlanarLocation() const override { return false; }

    std::string ObjectName() const override { return "VERTEX"; }
    // The object name, "|" and the location.
    std::string ToString() const override;

    // The location through the whole transform, snapped within 1e-12 of zero.
    void ApplyTransform(const math::Transform &transform) override;
    math::BoundingBox GetBoundingBox() const override { return math::BoundingBox(location_); }

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Vertex() = default;
    explicit Vertex(const math::XYZ &location) : location_(location) {}
    explicit Vertex(const math::XY &location) : location_(location) {}
    Vertex(const Vertex &) = default;

    VertexFlags storedFlags() const { return flags_; }

private:
    math::XYZ location_{0, 0, 0};
    double startWidth_ = 0;
    double endWidth_ = 0;
    double bulge_ = 0;
    VertexFlags flags_ = VertexFlags::Default;
    double curveTangent_ = 0;
    int32_t id_ = 0;
};

namespace detail {
inline VertexFlags WithBits(VertexFlags flags, int32_t bits)
{
    return static_cast<VertexFlags>(static_cast<int32_t>(flags) | bits);
}
} // namespace detail

// A vertex of a 2D polyline (marker AcDb2dVertex).
class Vertex2D : public Vertex {
public:
    Vertex2D() = default;
    explicit Vertex2D(const math::XYZ &location) : Vertex(location) {}
    explicit Vertex2D(const math::XY &location) : Vertex(location) {}

    document::ObjectType GetObjectType() const override { return document::ObjectType::VERTEX_2D; }
    std::string SubclassMarker() const override { return "AcDb2dVertex"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Vertex2D"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Vertex2D>(new Vertex2D(*this));
    }
    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Vertex2D(const Vertex2D &) = default;
};

// A vertex of a 3D polyline (marker AcDb3dPolylineVertex); reports PolylineVertex3D.
class Vertex3D : public Vertex {
public:
    Vertex3D() = default;
    explicit Vertex3D(const math::XYZ &location) : Vertex(location) {}
    explicit Vertex3D(const math::XY &location) : Vertex(location) {}

    VertexFlags Flags() const override
    {
        return detail::WithBits(storedFlags(), static_cast<int32_t>(VertexFlags::PolylineVertex3D));
    }
    document::ObjectType GetObjectType() const override { return document::ObjectType::VERTEX_3D; }
    std::string SubclassMarker() const override { return "AcDb3dPolylineVertex"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Vertex3D"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Vertex3D>(new Vertex3D(*this));
    }
    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Vertex3D(const Vertex3D &) = default;
};

// A vertex of a polygon mesh (marker AcDbPolygonMeshVertex).
class PolygonMeshVertex : public Vertex {
public:
    PolygonMeshVertex() = default;
    explicit PolygonMeshVertex(const math::XYZ &location) : Vertex(location) {}
    explicit PolygonMeshVertex(const math::XY &location) : Vertex(location) {}

    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::VERTEX_MESH;
    }
    std::string SubclassMarker() const override { return "AcDbPolygonMeshVertex"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.PolygonMeshVertex"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<PolygonMeshVertex>(new PolygonMeshVertex(*this));
    }
    static const document::ClassDescriptor &DxfDescriptor();

protected:
    PolygonMeshVertex(const PolygonMeshVertex &) = default;
};

// A vertex of a polyface mesh (marker AcDbPolyFaceMeshVertex); reports PolygonMesh3D and
// PolyFaceMeshVertex.
class VertexFaceMesh : public Vertex {
public:
    VertexFaceMesh() = default;
    explicit VertexFaceMesh(const math::XYZ &location) : Vertex(location) {}
    explicit VertexFaceMesh(const math::XY &location) : Vertex(location) {}

    VertexFlags Flags() const override { return detail::WithBits(storedFlags(), 192); }
    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::VERTEX_PFACE;
    }
    std::string SubclassMarker() const override { return "AcDbPolyFaceMeshVertex"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.VertexFaceMesh"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<VertexFaceMesh>(new VertexFaceMesh(*this));
    }
    static const document::ClassDescriptor &DxfDescriptor();

protected:
    VertexFaceMesh(const VertexFaceMesh &) = default;
};

// A face of a polyface mesh: up to four vertex numbers (marker AcDbFaceRecord); reports
// PolyFaceMeshVertex.
class VertexFaceRecord : public Vertex {
public:
    VertexFaceRecord() = default;
    explicit VertexFaceRecord(const math::XYZ &location) : Vertex(location) {}
    explicit VertexFaceRecord(const math::XY &location) : Vertex(location) {}

    int16_t Index1() const { return index1_; }
    void SetIndex1(int16_t i) { index1_ = i; }
    int16_t Index2() const { return index2_; }
    void SetIndex2(int16_t i) { index2_ = i; }
    int16_t Index3() const { return index3_; }
    void SetIndex3(int16_t i) { index3_ = i; }
    int16_t Index4() const { return index4_; }
    void SetIndex4(int16_t i) { index4_ = i; }

    VertexFlags Flags() const override
    {
        return detail::WithBits(storedFlags(), static_cast<int32_t>(VertexFlags::PolyFaceMeshVertex));
    }
    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::VERTEX_PFACE_FACE;
    }
    std::string SubclassMarker() const override { return "AcDbFaceRecord"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.VertexFaceRecord"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<VertexFaceRecord>(new VertexFaceRecord(*this));
    }
    static const document::ClassDescriptor &DxfDescriptor();

protected:
    VertexFaceRecord(const VertexFaceRecord &) = default;

private:
    int16_t index1_ = 0;
    int16_t index2_ = 0;
    int16_t index3_ = 0;
    int16_t index4_ = 0;
};

} // namespace ostrel::entities
