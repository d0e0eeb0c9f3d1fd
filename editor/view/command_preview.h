// Command previews: what the next pick of the active command would produce, drawn each frame
// in the highlight colour from scratch entities and copies (the drawing is never changed).
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "model/geometry.h"
#include "model/render_sink.h"

struct Application;
struct Document;

// The preview of the active command's step; true when the step was handled (the frame then
// draws no generic rubber band of its own).
bool view_draw_command_preview(Application *app, Vec3 cursor);
// A rubber band segment in ACI 4; UCS points of commands that draw in the UCS are converted first.
void preview_draw_segment(Application *app, Vec3 a, Vec3 b);
// The linear-family dimension preview (DIMLINEAR, DIMALIGNED, DIMHORIZONTAL, DIMVERTICAL at
// step 2; DIMBASELINE and DIMCONTINUE at every step).
void preview_dimension(Application *app, Vec3 cursor);
// The scratch DIMENSION that preview_dimension draws; false for other commands and steps.
bool preview_dimension_build(const Document *doc, Vec3 cursor, EntityRecord *out);
// A circle, arc or ellipse rubber band; centre and axis vectors in UCS coordinates.
void preview_ellipse(Application *app, double start, double sweep, Vec3 centre, Vec3 axis1, Vec3 axis2);

// Shared by the preview files.
namespace preview_detail {

// The highlight sink: every primitive in ACI 4, layers that are off included.
RenderSink highlight_sink(Application *app);
// Draws an entity of the document's drawing through the highlight sink with the identity transform.
void draw_highlight(Application *app, const EntityRecord *e);
// A preview segment: screen_sink_segment in ACI 4, not selected.
void segment(Application *app, Vec3 a, Vec3 b);
// Draws one scratch entity through a sink in a drawing that shares the document's tables.
void draw_alone(Application *app, const EntityRecord *e, RenderSink *sink);

// Branches of view_draw_command_preview in the dimension and solid preview files; true when
// the command is theirs.
bool dimension_branch(Application *app, Vec3 cursor);
bool solid_branch(Application *app, Vec3 cursor);

}  // namespace preview_detail
