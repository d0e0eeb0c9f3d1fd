// Hatch creation: an empty hatch in the UCS plane, loops from the selected boundary objects,
// and adding a finished hatch to the drawing with undo.
#include <cmath>

#include "model/drawing.h"
#include "model/undo.h"
#include "ops/hatch.h"

namespace {

// Builds a hatch from the drawing's selected closed shapes and stores a copy of it in the drawing.
// The one-call path gathers loops into a private hatch, gives it a pattern, then adds a clone, and
// stops at the first step that fails. Whoever holds a hatch record owns its data, so the failure
// paths destroy the half-built one. A caller that passes a message buffer finds the reason there
// on failure.
const char kUnusableBoundary[] = "Select closed polylines, circles or ellipses in the current plane.";

void set_msg(char *msg, size_t size, const char *text) {
  if (msg != nullptr && size > 0) str_copy_bounded(msg, size, text);
}

// The layer record of an entity or the current layer; an index outside the table counts as layer 0.
const LayerRecord *layer_of(const Drawing *d, int32_t index) {
  if (d->layer_count == 0 || d->layers == nullptr) return nullptr;
  if (index < 0 || static_cast<uint64_t>(index) >= d->layer_count) return &d->layers[0];
  return &d->layers[index];
}

bool usable_boundary(const Drawing *d, const EntityRecord *e) {
  const LayerRecord *layer = layer_of(d, e->layer);
  if (layer == nullptr || !layer->on) return false;
  switch (e->type) {
    case ENTITY_POLYLINE:
      return e->closed != 0;
    case ENTITY_CIRCLE:
      return true;
    case ENTITY_ELLIPSE:
      // A sweep a hair short of a full turn still counts as closed: 6.2831853 passes the limit of
      // about 6.283185297, while 6.28 is an open arc.
      return std::fabs(e->sweep) >= 6.283185307179586 - 1e-8;
    default:
      return false;
  }
}

}  // namespace

EntityRecord hatch_new_in_plane(int32_t layer, Vec3 origin, Vec3 x_axis, Vec3 y_axis) {
  EntityRecord e = entity_init(ENTITY_HATCH, layer);
  // The allocation is zeroed, so the hatch starts with loop_count 0, which hatch_from_selected
  // later tests. The caller must release it with entity_destroy.
  e.hatch = static_cast<HatchData *>(mem_calloc_checked(1, sizeof(HatchData)));
  e.hatch->scale = 1;
  e.hatch->pattern_type = 1;
  e.hatch->origin = origin;
  e.hatch->x_axis = x_axis;
  e.hatch->y_axis = y_axis;
  return e;
}

bool hatch_add_to_drawing(Drawing *drawing, UndoHistory *undo, uint64_t *change_counter, const EntityRecord *hatch,
                          char *msg, size_t msg_size) {
  const LayerRecord *layer = layer_of(drawing, drawing->current_layer);
  if (layer == nullptr || layer->locked || !layer->on) {
    set_msg(msg, msg_size, "Current layer must be visible and unlocked.");
    return false;
  }
  if (hatch == nullptr || hatch->type != ENTITY_HATCH || hatch->hatch == nullptr) {
    set_msg(msg, msg_size, "Invalid hatch.");
    return false;
  }
  // The snapshot comes after every check, so a refused hatch adds no undo step, and before the
  // append, so undo removes the hatch.
  if (undo != nullptr) undo_record(undo, drawing);
  EntityRecord copy = entity_clone(hatch);
  copy.layer = drawing->current_layer;
  copy.selected = 0;
  entity_list_append_new(&drawing->entities, copy);
  // The counter goes up first and the drawing takes the new value: 41 becomes 42 in both.
  if (change_counter != nullptr) drawing->change_stamp = ++*change_counter;
  set_msg(msg, msg_size, "");
  return true;
}

bool hatch_from_selected(const Drawing *drawing, Vec3 ucs_origin, Vec3 ucs_x_axis, Vec3 ucs_y_axis,
                         EntityRecord *out, char *msg, size_t msg_size) {
  EntityRecord h = hatch_new_in_plane(drawing->current_layer, ucs_origin, ucs_x_axis, ucs_y_axis);
  const PlaneFrame frame{ucs_origin, ucs_x_axis, ucs_y_axis, vec3_cross(ucs_x_axis, ucs_y_axis)};
  PlaneSegmentList pieces{};
  for (uint64_t i = 0; i < drawing->entities.count; ++i) {
    const EntityRecord *e = &drawing->entities.items[i];
    if (!e->selected) continue;
    pieces.count = 0;
    // The pieces serve only as a test that the object flattens in this plane; the loop itself is
    // made from the entity. One bad object rejects the whole selection.
    if (!usable_boundary(drawing, e) || !entity_plane_segments(e, &pieces, true, frame)) {
      plane_segment_list_free(&pieces);
      entity_destroy(&h);
      set_msg(msg, msg_size, kUnusableBoundary);
      return false;
    }
    hatch_add_loop(h.hatch, 0, entity_to_plane_local(e, frame));
  }
  plane_segment_list_free(&pieces);
  if (h.hatch->loop_count == 0) {
    entity_destroy(&h);
    set_msg(msg, msg_size, "Select boundary objects or use Pick point.");
    return false;
  }
  *out = h;
  set_msg(msg, msg_size, "");
  return true;
}

bool hatch_selected_with_pattern(Drawing *drawing, UndoHistory *undo, uint64_t *change_counter, Vec3 ucs_origin,
                                 Vec3 ucs_x_axis, Vec3 ucs_y_axis, const char *pattern_name, char *msg,
                                 size_t msg_size, double angle, double scale) {
  EntityRecord h;
  if (!hatch_from_selected(drawing, ucs_origin, ucs_x_axis, ucs_y_axis, &h, msg, msg_size)) return false;
  bool ok = hatch_set_pattern(&h, pattern_name, msg, msg_size, angle, scale) &&
            hatch_add_to_drawing(drawing, undo, change_counter, &h, msg, msg_size);
  // Needed on success too, because the drawing received a clone and this record still owns its own
  // data.
  entity_destroy(&h);
  return ok;
}
