// Paper-space viewports as the render walk draws them.
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "model/render_sink.h"

// Draws a VIEWPORT's frame and, when it is on, its view of model space clipped to it.
void viewport_draw(const Drawing *d, const EntityRecord *viewport, RenderSink *sink, int32_t colour,
                   uint8_t selected, uint64_t index, Xform x);
// Stores the live view into the layout viewport through which model space is edited.
struct Document;
void viewport_view_store(Document *doc);

struct Document;
// The VIEWPORT of the active layout whose model space is being edited, or null.
const EntityRecord *layout_active_viewport(const Document *doc);
