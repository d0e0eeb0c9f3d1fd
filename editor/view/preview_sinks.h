// Thumbnail and preview sinks: triangles and texts of a drawing or block fitted into a
// rectangle of the render target (library thumbnails, Block Manager, Dimension Styles and
// the file dialog's preview).
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/drawing.h"
#include "model/render_sink.h"

struct Application;
struct SDL_Texture;

// Triangles between two renderer flushes of a long preview.
constexpr int32_t kPreviewFlushTriangles = 512;
constexpr size_t kPreviewPathSize = 2048;
constexpr size_t kPreviewMessageSize = 256;

// The user record of the preview sinks.
struct PreviewTarget {
    Application *application;
    Box2 box;                    // projected drawing box to show
    double scale;                // pixels per drawing unit
    int32_t target_x, target_y, target_w, target_h;
    Xform text_xform;            // text being laid out (written by preview_sink_text)
    const EntityRecord *text_entity;
    const Drawing *drawing;      // styles; null = the active document's drawing
    int32_t text_colour;
    int32_t view_code;
    uint8_t project;             // put points through view_project first
    uint8_t skip_tiny_texts;     // texts under 4 pixels are not laid out
    int32_t triangle_count;
    uint8_t skip_tiny;           // segments under half a pixel are not drawn
    double line_width;           // pixels; above 1 a segment is that many parallel lines
    int32_t line_count;          // segments drawn (a renderer flush every 512)
    uint8_t extents_only;        // the isometric pass only grows box
    uint8_t box_started;
};

// The file dialog's cached preview.
struct FilePreviewCache {
    SDL_Texture *texture;
    uint8_t valid;
    int32_t width, height;
    Drawing *drawing;
    char path[kPreviewPathSize];
    char message[kPreviewMessageSize];
};

// Window position of a drawing point in the preview rectangle.
void preview_map_point(const PreviewTarget *t, Vec3 p, float *x, float *y);
// on_triangle and on_fill_triangle of thumbnails (user = PreviewTarget).
void preview_sink_triangle(int32_t colour, uint8_t selected, void *user, Vec3 a, Vec3 b, Vec3 c);
// on_text of previews; false when the text was skipped or its font is missing.
bool preview_sink_text(const EntityRecord *entity, int32_t colour, uint8_t selected, uint64_t index, void *user,
                       Xform xform);
// preview_sink_text with ACI 7 turned for the view or the interface theme.
bool preview_sink_text_themed(const EntityRecord *entity, int32_t colour, uint8_t selected, uint64_t index,
                              void *user, Xform xform);
// on_text slot shapes of the two text callbacks.
void preview_sink_text_slot(const EntityRecord *entity, int32_t colour, uint8_t selected, uint64_t index, void *user,
                            Xform xform);
void preview_sink_text_themed_slot(const EntityRecord *entity, int32_t colour, uint8_t selected, uint64_t index,
                                   void *user, Xform xform);
// Releases the cached preview: texture, drawing, and clears the record's flags and path.
void preview_slot_free(FilePreviewCache *cache);
