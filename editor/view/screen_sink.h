// The screen sinks of the render walk and the view's drawing primitives (depth-tested
// line, dashed tracking line, crosshair, selection rectangle), with the colour rules.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "model/geometry.h"
#include "model/render_sink.h"

struct Application;
struct LayoutRecord;

constexpr int32_t kHighlightColour = 4;        // ACI of selected and previewed primitives
constexpr int32_t kLayoutBackgroundRgb = 0x707070;  // (112, 112, 112) around a layout sheet
constexpr int32_t kMaxLineweightPixels = 128;

// The active layout, or null in model space.
const LayoutRecord *screen_active_layout(const Application *app);
// The current background: layout_background in a layout, else model_background (0xRRGGBB).
int32_t screen_background_rgb(const Application *app);
// True when 299 R + 587 G + 114 B > 128000.
bool screen_rgb_is_light(int32_t rgb);
// ACI 7 becomes ACI 0 on a light background.
int32_t screen_contrast_colour(const Application *app, int32_t colour);
// While a view rendering shows plot-style colours, ACI 1..255 becomes its table colour.
int32_t screen_plot_style_colour(const Application *app, int32_t colour);
// The unit direction toward the viewer of a view code (depths are p . D).
Vec3 screen_view_direction(int32_t view_code);
// Frees the 3D buffers of the screen state.
void screen_view_free(Application *app);

// Primitives.
void view_draw_segment(Application *app, int32_t colour, Vec3 a, Vec3 b);
// Sets the anchors of a whole-pixel 2D frame (ScreenViewState::exact_raster) from the active
// view; a pan too far out for them turns whole-pixel drawing off and marks the frame inexact.
void view_anchor_frame(Application *app);
// Anchors the active view on the plane of an earlier whole-pixel frame with these fractions
// (ScreenViewState::anchor_kept); false unless the view moved from it by whole pixels.
bool view_anchor_keep(Application *app, double frac_x, double frac_y);
// A world point on the anchored plane of a whole-pixel frame (window pixel = value + anchor).
void view_anchored_point(const Application *app, Vec3 p, double *x, double *y);
// The whole pixel of an anchored-plane coordinate: the pixel whose centre is nearest, as the
// window's renderers place line ends (floor of v + 0.5, by truncation where that is exact).
inline int64_t view_anchored_pixel(double v)
{
    const double x = v + 0.5;
    if (!(x > -4e15 && x < 4e15)) return (int64_t)std::floor(x);
    const int64_t t = (int64_t)x;
    return t - (x < (double)t ? 1 : 0);
}
// Steps the line between two anchored-plane points (ends taken to the pixels they fall in) into the
// pixels of the view and clip it reaches, whatever the view's position.
void view_anchored_line(Application *app, double ax, double ay, double bx, double by);
// A filled triangle of anchored-plane corners in the current colour, in whole pixels of the
// anchored plane within the view and the clip.
// What a frame's 1-pixel 2D stroke draws (no lineweight, plan view, not depth-tested), as
// screen_sink_segment would: its shown colour (false when it is left out), and, in whole-pixel
// drawing, its ends on the anchored plane (drawn by view_anchored_line), else its window ends
// clipped to the view (a dot when it has no length; false when nothing is left). Both read the
// application only.
struct ViewSegmentEnds {
    double x0, y0, x1, y1;
    bool dot;
};
bool view_segment_colour(const Application *app, int32_t colour, uint8_t selected, Vec3 a, Vec3 b, uint32_t *rgb);
bool view_segment_ends(const Application *app, Vec3 a, Vec3 b, ViewSegmentEnds *ends);
// The anchored-plane pixels that whole-pixel lines may reach now (the view within the clip).
struct AnchoredRange {
    int64_t x0, y0, x1, y1;
};
bool view_anchored_range(const Application *app, AnchoredRange *range);
// The window pixels view_anchored_line would draw within the range, appended in order to out as
// (x, y) pairs instead of drawn, each equal to the one before left out (last_x and last_y hold the
// last one, last_x UINT32_MAX for none); reads the application only.
void view_anchored_line_append(const Application *app, const AnchoredRange &range, double ax, double ay, double bx,
                               double by, std::vector<uint32_t> *out, uint32_t *last_x, uint32_t *last_y);
void view_anchored_triangle(Application *app, const double x[3], const double y[3]);
void view_draw_dashed_line(Application *app, Vec3 a, Vec3 b);
void view_draw_crosshair(Application *app, bool gap, float cx, float cy);
void view_draw_selection_box(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, bool crossing);

// Sink callbacks (user = Application).
void screen_sink_segment(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
void screen_sink_segment_highlight(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
void screen_sink_triangle(int32_t colour, uint8_t selected, void *user, Vec3 a, Vec3 b, Vec3 c);
void screen_sink_viewport_clip(const EntityRecord *viewport, void *user, Xform x);
void screen_sink_clip_restore(void *user);
void screen_sink_lineweight(int32_t colour, void *user, double millimetres);
