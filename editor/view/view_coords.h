// Conversions between drawing coordinates and pixels of the drawing view, and the view
// fields of a RenderSink.
#pragma once

#include <cstdint>

#include "model/geometry.h"
#include "model/render_sink.h"

struct Application;
struct Document;

// Rows of the shell's band above the drawing view.
constexpr int32_t kViewTopRows = 56;

// The view state the conversions read (the active document's view fields).
struct ViewFrame {
    double scale;       // pixels per drawing unit
    double pan_x;       // pixels from the view's left edge to the projected origin
    double pan_y;       // pixels from the view's bottom edge to the projected origin
    int32_t width;      // view width W in pixels
    int32_t height;     // view height H in pixels
    int32_t view_code;
    int32_t view_mode;  // 0 WIREFRAME .. 4 RENDERED
    Vec3 ucs_origin;
    Vec3 ucs_x_axis;
    Vec3 ucs_y_axis;
    uint8_t fast_draw;  // a pan or orbit drag is running
};

// A window position in pixels, not clipped to the view.
struct ScreenPoint {
    float x;
    float y;
};

// Window pixel of a world point.
ScreenPoint view_model_to_screen(const ViewFrame *v, Vec3 p);
// Point on the view plane through the world origin under a window pixel.
Vec3 view_screen_to_model(const ViewFrame *v, int32_t x, int32_t y);
// Point where the line of sight through a window pixel meets the UCS plane.
Vec3 view_screen_to_workplane(const ViewFrame *v, int32_t x, int32_t y);
// Fills culling, view box, shading and fast-draw fields of a sink from the view.
void view_fill_render_sink(const ViewFrame *v, RenderSink *sink);

// The view of a document; fast_draw is left clear (documents know no drags).
ViewFrame view_frame_of_document(const Document *doc);
// The active document's view, with fast_draw set while a middle-button pan or orbit runs.
ViewFrame view_frame_of_application(const Application *app);
// Window pixel of a world point in the active document's view.
ScreenPoint model_to_screen(const Application *app, Vec3 p);
// Point on the view plane under a window pixel of the active document's view.
Vec3 screen_to_model(const Application *app, int32_t x, int32_t y);
// Point on the active document's UCS plane under a window pixel.
Vec3 screen_to_workplane(const Application *app, int32_t x, int32_t y);
// Fills the view fields of a sink from the active document's view.
void render_sink_from_view(const Application *app, RenderSink *sink);
