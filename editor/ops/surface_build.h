// Surface build: picked curves sampled through the render walk, handed to the surface
// operations (extrude, tabulate, revolve, sweep, ruled and lofted, planar, boundary), checked
// and oriented into one new MESH.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/drawing.h"

constexpr uint64_t SURFACE_MAX_CURVES = 32;
constexpr uint64_t kSampledCurveMaxPoints = 512;  // 511 segments

// One picked curve as sample points in world coordinates.
struct SampledCurve {
    Vec3 *points;            // owned, room for 513 points once the first segment arrives
    uint64_t count;          // at most 512
    uint8_t closed;          // first and last samples coincided (the repeat dropped)
    uint8_t broken;          // not one chain, or too many points
    Vec3 normal;             // unit plane normal (point order for closed curves, else the entity's)
    Vec3 reference_normal;   // default extrusion direction
};

// What one surface operation works on.
struct SurfaceInput {
    SampledCurve *curves;
    const EntityRecord *const *entities;  // the picked entities, same order
    uint64_t count;
    double first;    // height, or start angle in degrees
    double second;   // revolution angle in degrees
    Vec3 axis_start, axis_end, direction;
};

// Builds the named surface ("EXTRUDE", "TABSURF", "REVOLVE", "REVSURF", "SWEEP", "RULESURF",
// "LOFT", "PLANESURF", "SURFPATCH", "EDGESURF") from the curves at the given entity indices.
// True with the MESH in out (its name field holds the operation), else false with a message and
// out untouched. The drawing is not changed.
bool surface_build(const Drawing *d, const char *operation, const uint64_t *curves, uint64_t curve_count,
                   EntityRecord *out, char *msg, double first, double second, Vec3 axis_start, Vec3 axis_end,
                   Vec3 direction, size_t msg_size);
// on_segment of the sampling sink; user is the SampledCurve.
void curve_sample_segment(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
// The point at fraction t (0..1) of the curve's length, the closing segment of a closed curve included.
Vec3 sampled_curve_point_at(const SampledCurve *c, double t);

// The operations (appending to mesh; false with a message).
bool surface_extrude(EntityRecord *mesh, const SurfaceInput *in, bool tabsurf, char *msg, size_t msg_size);
bool surface_revolve(EntityRecord *mesh, const SurfaceInput *in, bool revsurf, char *msg, size_t msg_size);
bool surface_sweep(EntityRecord *mesh, const SurfaceInput *in, char *msg, size_t msg_size);
bool surface_ruled(EntityRecord *mesh, const SurfaceInput *in, char *msg, size_t msg_size);
bool surface_planar(EntityRecord *mesh, const SurfaceInput *in, char *msg, size_t msg_size);
bool surface_edge(EntityRecord *mesh, const SurfaceInput *in, char *msg, size_t msg_size);
