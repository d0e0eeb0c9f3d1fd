// Screen text: places a text-like entity, picks its style and font, and strokes it through
// the view's depth-tested line (CXF fonts, then the interface bitmap font).
#pragma once

#include <cstdint>

#include "model/entity.h"
#include "model/geometry.h"

struct Application;

// on_text of the screen sink (user = Application).
void screen_sink_text(const EntityRecord *entity, int32_t colour, uint8_t selected, uint64_t index, void *user,
                      Xform xform);
// screen_sink_text in ACI 4, not selected (drag ghosts and command previews).
void screen_sink_text_highlight(const EntityRecord *entity, int32_t colour, uint8_t selected, uint64_t index,
                                void *user, Xform xform);
// The scale of a transform: the largest of |m6| and the lengths of (m0, m1) and (m2, m3).
double xform_text_scale(const Xform *x);
