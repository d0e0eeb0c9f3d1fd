// Planar curve toolkit: curves of one plane as line and circular-arc pieces in plane
// coordinates, shared by hatching, boundary search, OFFSET, TRIM/EXTEND and LENGTHEN.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"
#include "model/geometry.h"
#include "model/memory.h"

// A plane: world origin of (0, 0), the u and v axes and the normal (used for the on-plane
// test and the w coordinate). Passed by value.
struct PlaneFrame {
  Vec3 origin;
  Vec3 x_axis;
  Vec3 y_axis;
  Vec3 normal;
};

// One line or circular-arc piece of a planar curve, in plane coordinates.
struct PlaneSegment {
  Vec3 start;
  Vec3 end;
  Vec3 centre;
  double radius;
  double start_angle;
  double sweep;
  uint8_t is_arc;
};

// A growable list of pieces (16 at the first push, then doubling); the owner frees items.
struct PlaneSegmentList {
  PlaneSegment *items;
  uint64_t count;
  uint64_t capacity;
};

constexpr uint64_t kPlaneSegmentFirstCapacity = 16;
// Ellipse tessellation bounds: pieces per full turn and at most.
constexpr int kEllipsePiecesPerTurn = 1024;
constexpr int kEllipsePiecesMax = 2048;

// (u, v, w) of a world point.
Vec3 plane_coords(PlaneFrame frame, Vec3 p);
// True when the world point lies on the plane (relative tolerance 1e-7, floor 1).
bool plane_contains_point(PlaneFrame frame, Vec3 p);
// World point of plane coordinates (u, v).
Vec3 plane_to_world(PlaneFrame frame, double u, double v);

// Appends a piece, growing the list.
void plane_segment_push(PlaneSegmentList *list, PlaneSegment seg);
// Frees the list's items and zeroes it.
void plane_segment_list_free(PlaneSegmentList *list);
// A line piece from a to b.
PlaneSegment plane_segment_line(Vec3 a, Vec3 b);
// An arc piece; its start and end are the points at parameters 0 and 1.
PlaneSegment plane_segment_arc(double radius, double start_angle, double sweep, Vec3 centre);
// Point of the piece at parameter t (not clamped).
Vec3 plane_segment_point_at(const PlaneSegment *seg, double t);
// Parameter of a point on the piece (arc points outside the arc give values above 1).
double plane_segment_param(const PlaneSegment *seg, Vec3 p);
// Intersections of the full circles / infinite lines of two pieces; returns 0, 1 or 2.
int plane_segment_intersect(const PlaneSegment *a, const PlaneSegment *b, Vec3 out[2]);

// Appends the pieces of a LINE, POLYLINE, CIRCLE, ARC or ELLIPSE lying in the plane.
bool entity_plane_segments(const EntityRecord *entity, PlaneSegmentList *list, bool tessellate_ellipses,
                           PlaneFrame frame);
// Signed area enclosed by a closed entity in the plane (counter-clockwise positive).
double entity_plane_area(const EntityRecord *entity, PlaneFrame frame);
// The plane an entity lies in.
bool entity_plane_frame(const EntityRecord *entity, PlaneFrame *out);

// Even-odd containment of (x, y) in a polygon of Vertex4 (x and y used).
bool point_in_polygon(const Vertex4 *vertices, uint64_t count, double x, double y);
// Arc length of an ELLIPSE between parameters start and start + sweep (>= 0).
double ellipse_arc_length(const EntityRecord *ellipse, double start, double sweep);
// World point of a CIRCLE, ARC or ELLIPSE at a parameter angle.
Vec3 conic_point_at(const EntityRecord *entity, double angle);
// Segment i to i + 1 of a POLYLINE as an ARC entity; false when it is straight.
bool polyline_segment_arc(const EntityRecord *polyline, uint64_t i, EntityRecord *out_arc);
// Ascending comparator of doubles for qsort.
int double_compare(const void *a, const void *b);
