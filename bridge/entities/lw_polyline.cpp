/*
 * Builds light-weight polylines from point lists, handles the closed bit and carries the polyline
 * through transforms. Vertices are two-dimensional, so ApplyTransform lifts them to the elevation,
 * maps them and drops back to plane coordinates.
 */
#include "entities/lw_polyline.h"

namespace ostrel::entities {

LwPolyline::LwPolyline(const std::vector<math::XY> &points)
{
    vertices_.reserve(points.size());
    for (const math::XY &p : points) vertices_.emplace_back(p);
}

LwPolyline::LwPolyline(const std::vector<math::XYZ> &points)
{
    vertices_.reserve(points.size());
    // The elevation stays 0 whatever Z the points had.
    for (const math::XYZ &p : points) vertices_.emplace_back(math::XY(p));
}

bool LwPolyline::IsClosed() const
{
    return (static_cast<int32_t>(flags_) & static_cast<int32_t>(LwPolylineFlags::Closed)) != 0;
}

void LwPolyline::SetIsClosed(bool closed)
{
    const int32_t f = static_cast<int32_t>(flags_);
    const int32_t bit = static_cast<int32_t>(LwPolylineFlags::Closed);
    // Closing flags of 128 gives 129; opening 129 gives 128 again.
    flags_ = static_cast<LwPolylineFlags>(closed ? (f | bit) : (f & ~bit));
}

std::vector<const IVertex *> LwPolyline::PolylineVertices() const
{
    std::vector<const IVertex *> out;
    out.reserve(vertices_.size());
    // The pointers lead into vertices_ and become invalid once that vector reallocates.
    for (const Vertex &v : vertices_) out.push_back(&v);
    return out;
}

void LwPolyline::ApplyTransform(const math::Transform &transform)
{
    const math::XYZ newNormal = transformNormal(transform, normal_);
    math::Matrix3 toWorld, toPlane;
    getWorldMatrix(transform, normal_, newNormal, toWorld, toPlane);
    const bool mirrors = isMirroring(transform);
    for (Vertex &v : vertices_) {
        const math::XY p = v.Location();
        const math::XYZ r = applyWorldMatrix(math::XYZ(p.X, p.Y, elevation_), transform, toWorld, toPlane);
        v.SetLocation(math::XY(r));
        // A bulge of 0.5 becomes -0.5; the zero test avoids storing a negative zero.
        if (mirrors && v.Bulge() != 0) v.SetBulge(-v.Bulge());
    }
    // The loop needs the old elevation, and the matrices above need the old normal, so both are
    // replaced only after it.
    elevation_ = applyWorldMatrix(math::XYZ(0, 0, elevation_), transform, toWorld, toPlane).Z;
    normal_ = newNormal;
}

} // namespace ostrel::entities
