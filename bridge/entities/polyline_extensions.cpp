/*
 * Turns a polyline, seen only through IPolyline, into a run of points or into separate lines and
 * arcs. Both routines walk the vertices in pairs, the bulge of a segment's first vertex deciding
 * whether it is straight or an arc. An open polyline stops before its last vertex, which starts no
 * segment. The polyline itself is only read.
 */
#include "entities/polyline_extensions.h"

#include "entities/arc.h"
#include "entities/line.h"
#include "io/cad_exception.h"
#include "math/matrix.h"

#include <algorithm>

namespace ostrel::entities::PolylineExtensions {

using math::XY;
using math::XYZ;

namespace {

bool SamePlace(const XYZ &a, const XYZ &b)
{
    return math::VectorExtensions::IsEqual(XY(a), XY(b), 8);
}

} // namespace

std::vector<XYZ> getPoints(const IPolyline &polyline, int precision)
{
    // At least two points per arc keep the divisor of the height step below from being zero.
    if (precision < 2)
        throw CadException(ErrorKind::ArgumentOutOfRange,
                           "The arc precision must be equal or greater than two.", "precision");
    const std::vector<const IVertex *> vertices = polyline.PolylineVertices();
    const size_t n = vertices.size();
    std::vector<XYZ> out;
    for (size_t i = 0; i < n; ++i) {
        if (i + 1 == n && !polyline.IsClosed()) break;
        const IVertex &v = *vertices[i];
        // The modulo closes the loop: with four vertices, segment 3 runs from vertex 3 back to
        // vertex 0.
        const IVertex &w = *vertices[(i + 1) % n];
        const XYZ from = v.VertexLocation(), to = w.VertexLocation();
        if (v.Bulge() == 0) {
            // Only the first segment adds its start, since later ones begin where the previous
            // ended: a closed straight triangle gives A, B, C, A.
            if (i == 0) out.push_back(from);
            out.push_back(to);
            continue;
        }
        const auto arc = Arc::CreateFromBulge(XY(from), XY(to), v.Bulge());
        std::vector<XYZ> pts = arc->PolygonalVertexes(precision);
        // The arc's points can run against the polyline's direction, so they are put in order
        // before heights are assigned.
        if (SamePlace(pts.front(), from)) {
        } else if (SamePlace(pts.back(), from)) {
            std::reverse(pts.begin(), pts.end());
        } else {
            continue;
        }
        // The arc runs from the height of one vertex to the height of the next.
        const size_t last = pts.size() - 1;
        // With three points between heights 0 and 10, the points get 0, 5 and 10.
        for (size_t k = 0; k <= last; ++k)
            pts[k].Z = from.Z + (to.Z - from.Z) * (static_cast<double>(k) / static_cast<double>(last));
        out.insert(out.end(), pts.begin() + (i == 0 ? 0 : 1), pts.end());
    }
    return out;
}

std::vector<std::shared_ptr<Entity>> Explode(const IPolyline &polyline)
{
    const std::vector<const IVertex *> vertices = polyline.PolylineVertices();
    const size_t n = vertices.size();
    // Null when the polyline is not an Entity; the pieces then keep their own display properties.
    const auto *source = dynamic_cast<const Entity *>(&polyline);
    const bool plane = polyline.HasPlaneCoordinates();
    const XYZ normal = polyline.Normal();
    const math::Matrix4 toWorld = math::Matrix4::GetArbitraryAxis(normal);
    std::vector<std::shared_ptr<Entity>> out;
    for (size_t i = 0; i < n; ++i) {
        if (i + 1 == n && !polyline.IsClosed()) break;
        const IVertex &v = *vertices[i];
        const IVertex &w = *vertices[(i + 1) % n];
        std::shared_ptr<Entity> piece;
        if (v.Bulge() != 0) {
            auto arc = Arc::CreateFromBulge(XY(v.VertexLocation()), XY(w.VertexLocation()), v.Bulge());
            // The centre stays in object coordinates, paired with the normal, whereas line ends
            // are converted to world coordinates.
            XYZ c = arc->Center();
            c.Z = polyline.Elevation();
            arc->SetCenter(c);
            arc->SetNormal(normal);
            arc->SetThickness(polyline.Thickness());
            piece = arc;
        } else {
            XYZ a = v.VertexLocation(), b = w.VertexLocation();
            if (plane) {
                // Object coordinates at the elevation, given in world coordinates.
                a = toWorld * XYZ(a.X, a.Y, polyline.Elevation());
                b = toWorld * XYZ(b.X, b.Y, polyline.Elevation());
            }
            auto line = std::make_shared<Line>(a, b);
            line->SetNormal(normal);
            line->SetThickness(polyline.Thickness());
            piece = line;
        }
        if (source) piece->MatchProperties(source);
        out.push_back(std::move(piece));
    }
    return out;
}

} // namespace ostrel::entities::PolylineExtensions
