// Paper-space viewports as the render walk draws them: the view mapping and the clip sink that
// sits between the walk of model space and the caller's sink.
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "model/render_sink.h"

struct Document;

// The user data of the clip sink of one viewport, built on the stack by viewport_draw.
struct ViewportClip {
    RenderSink *outer;             // the caller's sink
    Xform outer_xform;             // the walk's transform at the viewport (paper space to output)
    const EntityRecord *viewport;  // the VIEWPORT entity
    const Drawing *drawing;        // model space as drawn
    Vec3 axis_x, axis_y;           // view-plane axes of the view direction
    double scale;                  // paper units per model unit
    double cos_t, sin_t;           // of -twist
    uint8_t selected;              // passed on with every output
    uint64_t index;
    double xmin, ymin, xmax, ymax; // the frame in paper space
    double map[8];                 // the mapping as paper x = m0 X + m1 Y + m2 Z + m3, y = m4.. m7
};

// Draws a VIEWPORT's frame and, when it is on, its view of model space clipped to it.
void viewport_draw(const Drawing *d, const EntityRecord *viewport, RenderSink *sink, int32_t colour,
                   uint8_t selected, uint64_t index, Xform x);
// Maps a model point into the paper space of the clip's viewport.
Vec3 viewport_project(const ViewportClip *clip, Vec3 p);

// Clip sink callbacks.
void viewport_clip_segment(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
void viewport_clip_text(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index, void *user,
                        Xform xform);
void viewport_clip_triangle(int32_t colour, uint8_t selected, void *user, Vec3 a, Vec3 b, Vec3 c);
void viewport_clip_polygon(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index, void *user,
                           Xform xform);
void viewport_clip_image(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t index, void *user,
                         Xform xform);
void viewport_clip_lineweight(int32_t colour, void *user, double mm);

// Stores the live view into the layout viewport through which model space is edited.
void viewport_view_store(Document *doc);
// Sets the live view from that viewport.
void viewport_view_apply(Document *doc);
// The VIEWPORT of the active layout whose model space is being edited, or null.
const EntityRecord *layout_active_viewport(const Document *doc);
