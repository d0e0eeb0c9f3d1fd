// Hatching: loops and plane-local boundary copies, pattern line generation, the display
// list rebuild (solid pieces or pattern dashes) and hatch creation from selected boundaries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/hatch_data.h"
#include "model/memory.h"
#include "ops/hatch_patterns.h"
#include "ops/plane_curves.h"

struct Drawing;
struct UndoHistory;

// Work limits of pattern line generation.
constexpr uint64_t kHatchDisplayMax = 100000;        // entities of one display list
constexpr double kHatchLineRangeMax = 20000;         // line indexes of one family
constexpr uint64_t kHatchLineWorkMax = 200000;       // lines and dash elements at a line start
constexpr uint64_t kHatchDashWorkMax = 2000000;      // lines and dash elements in all
constexpr double kHatchSpanPeriodsMax = 100000;      // periods of one dashed span
// Chords of an arc piece in a hatch boundary.
constexpr int kHatchArcChords = 1024;
// Line pieces of one flattened hatch boundary, at most (a file with thousands of boundary arcs
// would otherwise exhaust memory).
constexpr uint64_t kHatchBoundaryPiecesMax = 4000000;

// Appends a loop with the flag holding the one entity (fresh handle).
void hatch_add_loop(HatchData *hatch, int32_t flag, EntityRecord entity);
// A copy of a boundary entity in the plane's coordinates (u, v, 0); the caller owns it.
EntityRecord entity_to_plane_local(const EntityRecord *entity, PlaneFrame frame);

// LINE entities of a pattern clipped by the even-odd rule to a flattened boundary.
bool hatch_pattern_lines(const PlaneSegment *pieces, uint64_t piece_count, const HatchPatternLine *lines,
                         uint64_t line_count, EntityList *out, char *msg, size_t msg_size, double angle,
                         double scale, PlaneFrame frame);
// Appends a LINE from B + t0 D to B + t1 D (plane coordinates); false when the list is full.
bool hatch_emit_dash(EntityList *out, double t0, double t1, PlaneFrame frame, Vec3 base, Vec3 dir);
// Pattern lines of a built-in pattern over the 80 x 80 preview square.
bool hatch_pattern_preview(const char *pattern_name, EntityList *out, double angle, double scale);

// hatch_regenerate and hatch_set_pattern are declared with the record in model/hatch_data.h.

// The document steps below on explicit parts of a Document: the drawing, its undo history, the
// change counter and the UCS (origin, X axis, Y axis).
// A new empty HATCH on the layer with the plane given by the UCS.
EntityRecord hatch_new_in_plane(int32_t layer, Vec3 origin, Vec3 x_axis, Vec3 y_axis);
// Adds a copy of a finished hatch on the drawing's current layer with an undo snapshot; the
// change counter grows and becomes the drawing's change stamp.
bool hatch_add_to_drawing(Drawing *drawing, UndoHistory *undo, uint64_t *change_counter, const EntityRecord *hatch,
                          char *msg, size_t msg_size);
// A new hatch (plane = the UCS) whose loops are the selected boundary objects of the drawing.
bool hatch_from_selected(const Drawing *drawing, Vec3 ucs_origin, Vec3 ucs_x_axis, Vec3 ucs_y_axis,
                         EntityRecord *out, char *msg, size_t msg_size);
// hatch_from_selected, hatch_set_pattern and hatch_add_to_drawing in turn.
bool hatch_selected_with_pattern(Drawing *drawing, UndoHistory *undo, uint64_t *change_counter, Vec3 ucs_origin,
                                 Vec3 ucs_x_axis, Vec3 ucs_y_axis, const char *pattern_name, char *msg,
                                 size_t msg_size, double angle, double scale);

// The document forms: any Document with drawing, undo, revision and the UCS fields ucs_origin,
// ucs_x_axis and ucs_y_axis.
// A new empty HATCH in the document's UCS plane on the current layer; the caller owns it.
template <class Doc> EntityRecord hatch_new(Doc *doc) {
  return hatch_new_in_plane(doc->drawing.current_layer, doc->ucs_origin, doc->ucs_x_axis, doc->ucs_y_axis);
}
// Adds a copy of a finished hatch to the drawing on the current layer, with undo.
template <class Doc> bool hatch_add(Doc *doc, const EntityRecord *hatch, char *msg, size_t msg_size) {
  return hatch_add_to_drawing(&doc->drawing, &doc->undo, &doc->revision, hatch, msg, msg_size);
}
// A new hatch whose loops are the selected boundary objects; the caller owns it on success.
template <class Doc> bool hatch_from_boundaries(Doc *doc, EntityRecord *out, char *msg, size_t msg_size) {
  return hatch_from_selected(&doc->drawing, doc->ucs_origin, doc->ucs_x_axis, doc->ucs_y_axis, out, msg, msg_size);
}
// Hatches the selected boundary objects with a built-in pattern (angle in degrees, scale).
template <class Doc>
bool hatch_from_selection(Doc *doc, const char *pattern_name, char *msg, size_t msg_size, double angle, double scale) {
  return hatch_selected_with_pattern(&doc->drawing, &doc->undo, &doc->revision, doc->ucs_origin, doc->ucs_x_axis,
                                     doc->ucs_y_axis, pattern_name, msg, msg_size, angle, scale);
}
