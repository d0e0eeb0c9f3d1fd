// The polyline view the polyline routines work on, and the heavy polylines (POLYLINE) whose
// vertices are VERTEX entities closed by a SEQEND: 2D and 3D polylines, polyface and polygon
// meshes.
#pragma once

#include "document/cad_document.h"
#include "document/cad_object_collection.h"
#include "entities/entity.h"
#include "entities/seqend.h"
#include "entities/vertex.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel::entities {

enum class PolylineFlags : int32_t {
    Default = 0,
    ClosedPolylineOrClosedPolygonMeshInM = 1,
    CurveFit = 2,
    SplineFit = 4,
    Polyline3D = 8,
    PolygonMesh = 16,
    ClosedPolygonMeshInN = 32,
    PolyfaceMesh = 64,
    ContinuousLinetypePattern = 128,
};

enum class SmoothSurfaceType : int16_t {
    NoSmooth = 0,
    Quadratic = 5,
    Cubic = 6,
    BezierSurface = 8,
};

// Any polyline: vertices in order, closed or open, in the plane of its normal at its elevation.
class IPolyline {
public:
    virtual ~IPolyline() = default;
    virtual bool IsClosed() const = 0;
    virtual double Elevation() const = 0;
    virtual double Thickness() const = 0;
    virtual math::XYZ Normal() const = 0;
    // The vertices in order; valid while the polyline is not changed.
    virtual std::vector<const IVertex *> PolylineVertices() const = 0;
    // Whether the vertex locations are object coordinates of the normal's plane (false: world
    // coordinates, as in 3D polylines and meshes).
    virtual bool HasPlaneCoordinates() const = 0;
};

// The values every heavy polyline kind shares. Its properties are written under the marker of
// the kind.
class PolylineBase : public Entity, public IPolyline {
public:
    // The stored flags; the kinds add their own bit on reading, never on storing.
    virtual PolylineFlags Flags() const { return flags_; }
    virtual void SetFlags(PolylineFlags flags) { flags_ = flags; }
    double Elevation() const override { return elevation_; }
    void SetElevation(double e) { elevation_ = e; }
    double Thickness() const override { return thickness_; }
    void SetThickness(double t) { thickness_ = t; }
    double StartWidth() const { return startWidth_; }
    void SetStartWidth(double w) { startWidth_ = w; }
    double EndWidth() const { return endWidth_; }
    void SetEndWidth(double w) { endWidth_ = w; }
    SmoothSurfaceType SmoothSurface() const { return smoothSurface_; }
    void SetSmoothSurface(SmoothSurfaceType s) { smoothSurface_ = s; }
    math::XYZ Normal() const override { return normal_; }
    void SetNormal(const math::XYZ &n) { normal_ = n; }
    // Whether added vertices take the polyline's display properties and follow its layer and
    // line type.
    bool MatchVerticesEntityProperties() const { return matchVertices_; }
    void SetMatchVerticesEntityProperties(bool match) { matchVertices_ = match; }

    // Bit 1 or bit 32 of the flags; setting stores or clears both.
    bool IsClosed() const override;
    void SetIsClosed(bool closed);

    std::string ObjectName() const override { return "POLYLINE"; }

    // One line or arc per segment (see PolylineExtensions::Explode).
    static std::vector<std::shared_ptr<Entity>> Explode(const IPolyline &polyline);

    static const document::ClassDescriptor &DxfDescriptor();

protected:
    PolylineBase() = default;
    PolylineBase(const PolylineBase &) = default;
    bool HasZeroNormal() const override;

    PolylineFlags withBits(int32_t bits) const
    {
        return static_cast<PolylineFlags>(static_cast<int32_t>(flags_) | bits);
    }

    // The plane transform of the polyline's own values: returns the new normal and gives the
    // plane matrices; the elevation moves with its plane.
    struct PlaneTransform {
        math::Matrix3 PlaneToWorld;
        math::Matrix3 WorldToPlane;
        math::XYZ NewNormal;
        bool Mirrors = false;
    };
    PlaneTransform beginPlaneTransform(const math::Transform &transform) const;
    void endPlaneTransform(const math::Transform &transform, const PlaneTransform &plane);

private:
    PolylineFlags flags_ = PolylineFlags::Default;
    double elevation_ = 0;
    double thickness_ = 0;
    double startWidth_ = 0;
    double endWidth_ = 0;
    SmoothSurfaceType smoothSurface_ = SmoothSurfaceType::NoSmooth;
    math::XYZ normal_{0, 0, 1};
    bool matchVertices_ = true;
};

// The box of a polyline: of its points with bulge arcs when a vertex bulges, else of its
// vertex locations.
math::BoundingBox PolylineBoundingBox(const IPolyline &polyline);

// A heavy polyline over its vertex kind T, owning its vertices and their SEQEND.
template <class T>
class Polyline : public PolylineBase {
public:
    using VertexType = T;

    document::SeqendCollection<T> &Vertices() { return *vertices_; }
    const document::SeqendCollection<T> &Vertices() const { return *vertices_; }

    std::vector<const IVertex *> PolylineVertices() const override
    {
        std::vector<const IVertex *> out;
        out.reserve(vertices_->Count());
        for (const auto &v : vertices_->Elements()) out.push_back(v.get());
        return out;
    }

    // The entity setter, then every vertex follows when vertices match the polyline.
    void SetLayer(std::shared_ptr<document::Layer> layer) override
    {
        Entity::SetLayer(std::move(layer));
        if (MatchVerticesEntityProperties())
            for (const auto &v : vertices_->Elements()) v->SetLayer(GetLayer());
    }
    void SetLineType(std::shared_ptr<document::LineType> lineType) override
    {
        Entity::SetLineType(std::move(lineType));
        if (MatchVerticesEntityProperties())
            for (const auto &v : vertices_->Elements()) v->SetLineType(GetLineType());
    }

    void AssignDocument(document::CadDocument &document) override
    {
        Entity::AssignDocument(document);
        document.RegisterCollection(*vertices_);
    }
    void UnassignDocument() override
    {
        if (document::CadDocument *d = Document()) d->UnregisterCollection(*vertices_);
        Entity::UnassignDocument();
    }

    // Plane kinds carry their vertices through the plane transform; world-coordinate kinds
    // transform each vertex as it is.
    void ApplyTransform(const math::Transform &transform) override
    {
        if (!HasPlaneCoordinates()) {
            for (const auto &v : vertices_->Elements()) v->ApplyTransform(transform);
            return;
        }
        const PlaneTransform plane = beginPlaneTransform(transform);
        for (const auto &v : vertices_->Elements()) {
            v->SetLocation(applyWorldMatrix(v->Location(), transform, plane.PlaneToWorld,
                                            plane.WorldToPlane));
            if (plane.Mirrors && v->Bulge() != 0) v->SetBulge(-v->Bulge());
        }
        endPlaneTransform(transform, plane);
    }
    math::BoundingBox GetBoundingBox() const override { return PolylineBoundingBox(*this); }

protected:
    Polyline() { initVertices(); }
    Polyline(const std::vector<std::shared_ptr<T>> &vertices, bool closed) : Polyline()
    {
        for (const auto &v : vertices) vertices_->Add(v);
        SetIsClosed(closed);
    }
    // The copy of Clone: fresh collections and SEQEND, then a clone of every vertex.
    Polyline(const Polyline &other) : PolylineBase(other)
    {
        initVertices();
        for (const auto &v : other.vertices_->Elements())
            vertices_->Add(std::static_pointer_cast<T>(v->Clone()));
    }

private:
    void initVertices()
    {
        vertices_ = std::make_unique<document::SeqendCollection<T>>(this);
        vertices_->OnAdd.Subscribe([this](document::CollectionChangedEventArgs &e) {
            if (!MatchVerticesEntityProperties()) return;
            if (auto *entity = dynamic_cast<Entity *>(e.Item.get())) entity->MatchProperties(this);
        });
    }

    std::unique_ptr<document::SeqendCollection<T>> vertices_;
};

// A 2D polyline (marker AcDb2dPolyline): vertices in the plane of the normal.
class Polyline2D : public Polyline<Vertex2D> {
public:
    Polyline2D() = default;
    Polyline2D(const std::vector<std::shared_ptr<Vertex2D>> &vertices, bool closed)
        : Polyline(vertices, closed)
    {
    }

    bool HasPlaneCoordinates() const override { return true; }
    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::POLYLINE_2D;
    }
    std::string SubclassMarker() const override { return "AcDb2dPolyline"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Polyline2D"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Polyline2D>(new Polyline2D(*this));
    }
    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Polyline2D(const Polyline2D &) = default;
};

// A 3D polyline (marker AcDb3dPolyline): vertices in world coordinates; reports Polyline3D.
class Polyline3D : public Polyline<Vertex3D> {
public:
    Polyline3D() = default;
    Polyline3D(const std::vector<std::shared_ptr<Vertex3D>> &vertices, bool closed)
        : Polyline(vertices, closed)
    {
    }
    // A new vertex at each point.
    explicit Polyline3D(const std::vector<math::XYZ> &points, bool closed = false);

    PolylineFlags Flags() const override
    {
        return withBits(static_cast<int32_t>(PolylineFlags::Polyline3D));
    }
    bool HasPlaneCoordinates() const override { return false; }
    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::POLYLINE_3D;
    }
    std::string SubclassMarker() const override { return "AcDb3dPolyline"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.Polyline3D"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<Polyline3D>(new Polyline3D(*this));
    }
    static const document::ClassDescriptor &DxfDescriptor();

protected:
    Polyline3D(const Polyline3D &) = default;
};

// A polyface mesh (marker AcDbPolyFaceMesh): world vertices and face records; reports
// PolyfaceMesh.
class PolyfaceMesh : public Polyline<VertexFaceMesh> {
public:
    PolyfaceMesh() { initFaces(); }

    document::CadObjectCollection<VertexFaceRecord> &Faces() { return *faces_; }
    const document::CadObjectCollection<VertexFaceRecord> &Faces() const { return *faces_; }

    PolylineFlags Flags() const override
    {
        return withBits(static_cast<int32_t>(PolylineFlags::PolyfaceMesh));
    }
    bool HasPlaneCoordinates() const override { return false; }
    void AssignDocument(document::CadDocument &document) override
    {
        Polyline::AssignDocument(document);
        document.RegisterCollection(*faces_);
    }
    void UnassignDocument() override
    {
        if (document::CadDocument *d = Document()) d->UnregisterCollection(*faces_);
        Polyline::UnassignDocument();
    }

    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::POLYLINE_PFACE;
    }
    std::string SubclassMarker() const override { return "AcDbPolyFaceMesh"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.PolyfaceMesh"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<PolyfaceMesh>(new PolyfaceMesh(*this));
    }
    static const document::ClassDescriptor &DxfDescriptor();

protected:
    PolyfaceMesh(const PolyfaceMesh &other) : Polyline(other)
    {
        initFaces();
        for (const auto &f : other.faces_->Elements())
            faces_->Add(std::static_pointer_cast<VertexFaceRecord>(f->Clone()));
    }

private:
    void initFaces();
    std::unique_ptr<document::CadObjectCollection<VertexFaceRecord>> faces_;
};

// A polygon mesh of M by N world vertices (marker AcDbPolygonMesh); reports PolygonMesh.
class PolygonMesh : public Polyline<PolygonMeshVertex> {
public:
    PolygonMesh() = default;

    int16_t MVertexCount() const { return mVertexCount_; }
    void SetMVertexCount(int16_t n) { mVertexCount_ = n; }
    int16_t NVertexCount() const { return nVertexCount_; }
    void SetNVertexCount(int16_t n) { nVertexCount_ = n; }
    int16_t MSmoothSurfaceDensity() const { return mSmoothSurfaceDensity_; }
    void SetMSmoothSurfaceDensity(int16_t n) { mSmoothSurfaceDensity_ = n; }
    int16_t NSmoothSurfaceDensity() const { return nSmoothSurfaceDensity_; }
    void SetNSmoothSurfaceDensity(int16_t n) { nSmoothSurfaceDensity_ = n; }

    PolylineFlags Flags() const override
    {
        return withBits(static_cast<int32_t>(PolylineFlags::PolygonMesh));
    }
    bool HasPlaneCoordinates() const override { return false; }
    document::ObjectType GetObjectType() const override
    {
        return document::ObjectType::POLYLINE_MESH;
    }
    std::string SubclassMarker() const override { return "AcDbPolygonMesh"; }
    std::string QualifiedName() const override { return "Ostrel.Entities.PolygonMesh"; }
    std::shared_ptr<document::CadObject> Clone() const override
    {
        return std::shared_ptr<PolygonMesh>(new PolygonMesh(*this));
    }
    static const document::ClassDescriptor &DxfDescriptor();

protected:
    PolygonMesh(const PolygonMesh &) = default;

private:
    int16_t mVertexCount_ = 0;
    int16_t nVertexCount_ = 0;
    int16_t mSmoothSurfaceDensity_ = 0;
    int16_t nSmoothSurfaceDensity_ = 0;
};

} // namespace ostrel::entities
