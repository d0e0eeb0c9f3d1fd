// One complete picture of the active document's drawing view.
#pragma once

#include <cstdint>

struct Application;

// Grid capacity: points per axis and points in all.
constexpr int64_t kGridAxisLimit = 200002;
constexpr int64_t kGridPointLimit = 200000;
constexpr int32_t kGripLimit = 64;

// Background, layout sheet, grid, overlay, the drawing (2D, or 3D surfaces with edges and
// texts on top), grips and the UCS icon, inside the view rectangle only.
void view_render(Application *app);
// Records a 2D frame walks before its walk is spread over threads (tests lower it).
extern uint64_t view_parallel_min_entities;
// Level of detail of 2D frames: a curve within a pixel is drawn as its pixel and small curves
// take fewer chords (tests turn it off for the full walk).
extern bool view_level_of_detail;
// The UCS icon over the view (a frame drawn with ScreenViewState::exact_raster leaves it out).
void view_render_ucs_icon(Application *app);

// The grid a frame draws: spacings after the adaptive rule and point counts; false when no
// grid is drawn (grid off, not a plan view, too many or too dense points).
struct GridPlan {
    double spacing_x, spacing_y;
    int64_t nx, ny;
    double x0, y0;
};
bool view_grid_plan(const Application *app, GridPlan *plan);
