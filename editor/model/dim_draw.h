// Drawing of dimensions into a render sink: lines, arcs, arrowheads and the
// dimension text handed over as a TEXT entity.
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "model/entity.h"
#include "model/geometry.h"
#include "model/render_sink.h"

// Draws a non-linear dimension (kinds 3, 4, 5, 6, 8); nothing when its geometry fails.
void dim_draw(const Drawing *drawing, const EntityRecord *entity, RenderSink *sink, int32_t colour, uint8_t selected,
              uint64_t index, const Xform *xform);
// One arrowhead with its tip at `tip` and its body toward `toward`.
void dim_draw_arrow(RenderSink *sink, int32_t colour, uint8_t selected, uint64_t index, int32_t kind, double size,
                    const Xform *xform, Vec3 tip, Vec3 toward, Vec3 normal);
// Transforms both points and hands the segment to the sink's on_segment, when it has one.
void dim_emit_segment(RenderSink *sink, int32_t colour, uint8_t selected, uint64_t index, const Xform *xform, Vec3 a,
                      Vec3 b);
// The text a non-linear dimension shows (measurement or angle, prefix, override).
void dim_draw_text(const Drawing *drawing, const EntityRecord *entity, const StyleRecord *style, double measurement,
                   char *out, size_t size);
