// Validity and lookup of text and dimension styles.
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "model/geometry.h"
#include "model/render_sink.h"
#include "model/style_record.h"

// True when every field of a dimension style lies in its valid range.
bool style_validate(const StyleRecord *style);
// Index of the style of that name (ASCII case-insensitive) in the dimension
// table when `dimension` is set, else in the text table; -1 when absent.
int32_t style_lookup(const Drawing *drawing, const char *name, bool dimension);
// The text style an entity is drawn with: its own, else the first, else null.
const StyleRecord *text_entity_style(const Drawing *drawing, const EntityRecord *e);
// Lays a text entity out in its style's font (else "Standard.cxf") and hands every stroke,
// placed by the entity's frame and then by xform, to callback with that colour.
void text_entity_emit(const Drawing *drawing, const EntityRecord *e, Xform xform, int32_t colour,
                      SinkSegmentFn callback, void *user);
