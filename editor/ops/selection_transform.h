// Transforming and copying the selection, the internal clipboard and the drag ghost.
#pragma once

#include <cstdint>

#include "model/geometry.h"

struct Document;
struct Drawing;
struct PreservedRecord;
struct RenderSink;

// True for an ATTRIB, or a kept "SEQEND" PROXY, whose group 330 names the owner DXF handle.
bool entity_owned_by(int32_t type, const PreservedRecord *preserved, uint64_t owner_handle);
// Transforms the selected entities on unlocked layers in place, or appends transformed copies
// (copies selected, sources deselected); owned attributes follow their INSERT. Answers the
// number of entities transformed or copied.
uint64_t selection_transform(Drawing *d, bool copy, Xform t);
// Command end of MOVE, COPY, ROTATE, SCALE, MIRROR and ROTATE3D: one undo step and the commit
// when something was transformed; COPY in multiple mode stays at its second-point prompt.
void selection_apply_transform(Document *doc, bool copy, Xform t);
// The uniform 3D scaling by the factor about the base point.
void transform_scale_about(Xform *out, double factor, Vec3 base);
// COPYCLIP and COPYBASE: the selection, moved by minus the base point, becomes the clipboard.
void clipboard_copy_selection(Document *doc, Vec3 base);
// Draws the selection as the transform would leave it (the drag ghost).
void selection_draw_preview(const Drawing *d, RenderSink *sink, Xform t);
// A pure translation by the vector.
Xform xform_translation(Vec3 v);
