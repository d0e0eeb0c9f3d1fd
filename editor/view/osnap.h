// Object snap: modes, the search and its pieces, snap geometry, the cursor-to-point pipeline
// and the references of the running command's step.
#pragma once

#include <cstdint>

#include "model/geometry.h"

struct Application;
struct Document;
struct Drawing;
struct EntityList;
struct EntityRecord;

constexpr uint32_t OSNAP_END = 1, OSNAP_MID = 2, OSNAP_CEN = 4, OSNAP_QUAD = 8, OSNAP_INS = 16,
                   OSNAP_INT = 32, OSNAP_PERP = 64, OSNAP_TAN = 128, OSNAP_NEAR = 256;
// Snap kinds: the bit numbers of the modes.
constexpr int32_t kSnapEnd = 0, kSnapMid = 1, kSnapCen = 2, kSnapQuad = 3, kSnapIns = 4, kSnapInt = 5,
                  kSnapPerp = 6, kSnapTan = 7, kSnapNear = 8;
constexpr int32_t kSnapKinds = 9;
// Tie priority of each snap kind; the larger wins.
extern const int32_t OsnapPriority[kSnapKinds];
// Deepest block nesting searched.
constexpr int32_t kSnapDepthLimit = 25;

// The answer of a snap search.
struct OsnapResult {
    Vec3 point;  // world
    int32_t kind;
    uint8_t found;
};

// One straight piece or elliptical arc of geometry, in world coordinates.
struct OsnapPiece {
    Vec3 p0, p1;     // ends of a straight piece
    Vec3 centre;     // arc centre
    Vec3 U, V;       // arc axes: centre + U cos a + V sin a
    double start;    // start parameter (radians)
    double sweep;    // signed parameter sweep
    uint8_t is_arc;
    int32_t line_kind;  // 0 segment, 1 ray from p0 through p1, 2 infinite line
};

// The working record of one search.
struct OsnapSearch {
    const Drawing *drawing;
    Vec3 cursor;  // view coordinates, z = 0
    double aperture;
    double best_distance;
    int32_t view_code;
    uint32_t modes;
    uint8_t has_reference;
    Vec3 reference;  // world
    OsnapResult result;
    OsnapPiece *pieces;
    uint64_t piece_count, piece_capacity;
    Xform transform;  // block to world while a dimension is sampled
};

// Searches the drawing around the cursor (view coordinates); the result is always written.
bool osnap_find(const Drawing *d, int32_t view_code, const Vec3 *reference, uint32_t modes, OsnapResult *out,
                double aperture, Vec3 cursor);
// Judges one candidate of kind k at world point p.
void osnap_consider(OsnapSearch *s, int32_t kind, Vec3 p);
// An object-snap keyword list (ALL 511, NONE 0) as a mode mask; false (mask untouched) when a
// word is not a snap mode.
bool osnap_parse_modes(const char *text, uint32_t *mask);
// Snap with modes 255 and no reference; the cursor on the view plane when nothing is found.
bool osnap_find_view(const Drawing *d, Vec3 *out, int32_t view_code, double aperture, Vec3 cursor);
// osnap_find_view in plan view around a world point.
bool osnap_find_plan(const Drawing *d, Vec3 *out, double aperture, Vec3 world);

// Candidates and pieces near the cursor of one record, through the block transform.
void osnap_entity_candidate(OsnapSearch *s, const EntityRecord *e, int32_t depth, Xform X);
// Entity candidates and pieces near the cursor of a list, through the block transform.
void osnap_entity_candidates(OsnapSearch *s, const EntityList *list, int32_t depth, Xform x);
// Direct candidates of a piece; registers it when it passes near the cursor.
void osnap_add_piece(OsnapSearch *s, const OsnapPiece *piece);
// A straight piece from two transformed points.
void osnap_add_segment(OsnapSearch *s, Vec3 a, Vec3 b, const Xform *x);
// An arc piece of a CIRCLE, ARC or ELLIPSE.
void osnap_add_arc_entity(OsnapSearch *s, const EntityRecord *e, const Xform *x);
// Render-sink segment callback feeding the search in user.
void osnap_sink_segment(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);

// Point of an arc at parameter a.
Vec3 arc_point(double a, Vec3 centre, Vec3 U, Vec3 V);
// Coordinates (s, t) of a point in the arc's plane frame; false when off the plane or degenerate.
bool arc_frame_coordinates(Vec3 centre, Vec3 U, Vec3 V, Vec3 p, double *s, double *t);
// True when parameter a lies within the piece's sweep.
bool osnap_sweep_contains(const OsnapPiece *piece, double a);
// True when the point lies on the piece.
bool osnap_piece_contains(const OsnapPiece *piece, Vec3 p);
// Real roots (ascending, at most 4) of c0 + c1 x + .. + cn x^n, n <= 4.
int32_t polynomial_real_roots(const double *c, int32_t n, double roots[4]);
// Adds a root unless it is not finite, repeats an entry or the list is full.
void root_list_add(double roots[4], int32_t *count, double x);
// qsort order of two doubles.
int root_compare(const void *a, const void *b);
// NEAR candidates of a piece.
void osnap_nearest_on_piece(OsnapSearch *s, const OsnapPiece *piece);

// Arc quartic roots: mode 0 intersections of A with B, mode 1 perpendicular feet from P onto A.
void osnap_arc_roots(OsnapSearch *s, int32_t kind, const OsnapPiece *A, const OsnapPiece *B, Vec3 P, int32_t mode);
// INT where the segment (or infinite line) P0-P1 meets arc A and, when given, lies on Q.
void osnap_line_arc_intersect(OsnapSearch *s, bool infinite, const OsnapPiece *Q, Vec3 P0, Vec3 P1,
                              const OsnapPiece *A);
// PERP feet from the reference onto a piece.
void osnap_perpendicular(OsnapSearch *s, const OsnapPiece *piece);
// TAN points from the reference onto an arc piece.
void osnap_tangent(OsnapSearch *s, const OsnapPiece *piece);
// INT of two pieces.
void osnap_pair_intersections(OsnapSearch *s, const OsnapPiece *a, const OsnapPiece *b);

// The angle reference of a step that asks for an angle about a base point.
struct CommandReference {
    Vec3 base;    // world
    Vec3 x_axis;  // direction of angle 0
    Vec3 y_axis;  // direction of angle 90
    double angle_offset;  // degrees subtracted from the measured angle
};

// True when the current step asks for an angle about a base point.
bool command_reference(const Document *doc, CommandReference *out);
// Angle in degrees of the point about the step's reference; false when it is not defined.
bool command_cursor_angle(const Document *doc, double *angle, Vec3 point);
// The point snapping and ortho measure from; false when the step has none.
bool command_base_point(const Document *doc, Vec3 *out);
// True when the current input picks an object rather than a point.
bool command_step_picks_object(const Application *app);

// The drawing point of window pixel (x, y): object pick, work plane, snap, grid, ortho.
void cursor_resolve_point(Vec3 *out, Application *app, int32_t x, int32_t y);
// The second click of a window or crossing selection.
void command_selection_click(Application *app, Vec3 q);
