/*
 * Holds the shared polyline behaviour: the closed state, the change of plane under a transform,
 * and the bounding box. A transform is split into beginPlaneTransform, which only computes, and
 * endPlaneTransform, which stores the result, so vertices can be mapped between the two with the
 * same matrices.
 */
#include "entities/polyline.h"

#include "entities/polyline_extensions.h"

namespace ostrel::entities {

namespace {
constexpr int32_t kClosedBits = static_cast<int32_t>(PolylineFlags::ClosedPolylineOrClosedPolygonMeshInM) |
                                static_cast<int32_t>(PolylineFlags::ClosedPolygonMeshInN);
}

// Either bit is enough to count as closed, whereas SetIsClosed sets or clears both and leaves the
// other flags alone.
bool PolylineBase::IsClosed() const { return (static_cast<int32_t>(Flags()) & kClosedBits) != 0; }

void PolylineBase::SetIsClosed(bool closed)
{
    const int32_t f = static_cast<int32_t>(flags_);
    flags_ = static_cast<PolylineFlags>(closed ? (f | kClosedBits) : (f & ~kClosedBits));
}

bool PolylineBase::HasZeroNormal() const { return math::VectorExtensions::IsZero(normal_); }

std::vector<std::shared_ptr<Entity>> PolylineBase::Explode(const IPolyline &polyline)
{
    return PolylineExtensions::Explode(polyline);
}

PolylineBase::PlaneTransform PolylineBase::beginPlaneTransform(const math::Transform &transform) const
{
    PlaneTransform plane;
    plane.NewNormal = transformNormal(transform, normal_);
    // Needs the old and the new normal together, so normal_ must not change before
    // endPlaneTransform.
    getWorldMatrix(transform, normal_, plane.NewNormal, plane.PlaneToWorld, plane.WorldToPlane);
    plane.Mirrors = isMirroring(transform);
    return plane;
}

void PolylineBase::endPlaneTransform(const math::Transform &transform, const PlaneTransform &plane)
{
    // The plane moves as its point at the elevation does.
    elevation_ = applyWorldMatrix(math::XYZ(0, 0, elevation_), transform, plane.PlaneToWorld,
                                  plane.WorldToPlane)
                     .Z;
    normal_ = plane.NewNormal;
}

math::BoundingBox PolylineBoundingBox(const IPolyline &polyline)
{
    bool bulges = false;
    std::vector<math::XYZ> points;
    for (const IVertex *v : polyline.PolylineVertices()) {
        if (v->Bulge() != 0) bulges = true;
        points.push_back(v->VertexLocation());
    }
    // Vertices alone miss the bulge of an arc. With bulge 1 between (0,0) and (2,0) they span no
    // height, though the half circle reaches 1 away from the chord, so sampled points replace
    // them.
    if (bulges) points = PolylineExtensions::GetPoints<math::XYZ>(polyline, 255);
    return math::BoundingBox::FromPoints(points);
}

Polyline3D::Polyline3D(const std::vector<math::XYZ> &points, bool closed)
{
    for (const math::XYZ &p : points) Vertices().Add(std::make_shared<Vertex3D>(p));
    SetIsClosed(closed);
}

void PolyfaceMesh::initFaces()
{
    faces_ = std::make_unique<document::CadObjectCollection<VertexFaceRecord>>(this);
    // The handler captures this, so the collection must stay with the mesh that created it.
    // Properties are matched only at the moment a face is added; this handler does not pass on
    // later changes to the mesh.
    faces_->OnAdd.Subscribe([this](document::CollectionChangedEventArgs &e) {
        if (!MatchVerticesEntityProperties()) return;
        if (auto *entity = dynamic_cast<Entity *>(e.Item.get())) entity->MatchProperties(this);
    });
}

} // namespace ostrel::entities
