// Routines over any polyline: its vertex points, its points with bulge arcs approximated, and
// its explosion into lines and arcs.
#pragma once

#include "entities/entity.h"
#include "entities/polyline.h"
#include "math/vector.h"

#include <memory>
#include <type_traits>
#include <vector>

namespace ostrel::entities::PolylineExtensions {

// The bulge arcs' points with three components; see GetPoints.
std::vector<math::XYZ> getPoints(const IPolyline &polyline, int precision);

// The vertex locations in order (bulges ignored, a closed polyline not repeating its start);
// T is XY or XYZ.
template <class T> std::vector<T> GetPoints(const IPolyline &polyline)
{
    std::vector<T> out;
    for (const IVertex *v : polyline.PolylineVertices())
        out.push_back(math::VectorExtensions::Convert<T>(v->VertexLocation()));
    return out;
}

// The polyline as points, every bulged segment replaced by `precision` points along its arc (a
// closed polyline ends at its first vertex again). The arc is laid in the XY plane between the
// two vertices; its points take the Z of the vertices, running from one to the other. Below
// two fails with argument out of range; a bulged segment whose ends coincide fails with the
// radius error.
template <class T> std::vector<T> GetPoints(const IPolyline &polyline, int precision)
{
    std::vector<math::XYZ> points = getPoints(polyline, precision);
    if constexpr (std::is_same_v<T, math::XYZ>) {
        return points;
    } else {
        std::vector<T> out;
        out.reserve(points.size());
        for (const math::XYZ &p : points) out.push_back(math::VectorExtensions::Convert<T>(p));
        return out;
    }
}

// One Line or Arc per segment, carrying the polyline's normal, thickness and display
// properties, detached. Arcs lie at the elevation; lines of a plane polyline lie there too and
// are given in world coordinates, lines of a world-coordinate polyline join its vertices.
std::vector<std::shared_ptr<Entity>> Explode(const IPolyline &polyline);

} // namespace ostrel::entities::PolylineExtensions
