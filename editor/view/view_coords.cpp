// Drawing coordinates to pixels and back; the view rectangle starts below the shell's band.
#include "view/view_coords.h"

#include <cmath>

#include "app/document.h"

// Maps world points to window pixels and back by way of the view plane, whose axes are the
// projected x and y. The functions on a ViewFrame do the arithmetic; those taking an Application
// build a fresh frame from the active document on each call and pass it on, so they follow every
// view change. Both directions divide or multiply by the same scale and pans, so a change to one
// formula needs its inverse changed too.
ScreenPoint view_model_to_screen(const ViewFrame *v, Vec3 p)
{
    Vec3 q = view_project(v->view_code, p);
    double x = q.x * v->scale + v->pan_x;
    // Window y grows downwards from above the band, while pan_y counts up from the view's bottom
    // edge: height 600, q.y 10, scale 5 and pan_y 70 give 656 - 50 - 70 = 536.
    double y = (double)(v->height + kViewTopRows) - q.y * v->scale - v->pan_y;
    return ScreenPoint{(float)x, (float)y};
}

Vec3 view_screen_to_model(const ViewFrame *v, int32_t x, int32_t y)
{
    double u = ((double)x - v->pan_x) / v->scale;
    double w = ((double)v->height + kViewTopRows - (double)y - v->pan_y) / v->scale;
    // Depth 0 is chosen because a pixel fixes only two coordinates.
    return view_unproject(v->view_code, Vec3{u, w, 0});
}

Vec3 view_screen_to_workplane(const ViewFrame *v, int32_t x, int32_t y)
{
    Vec3 p = view_screen_to_model(v, x, y);
    Vec3 right, up, dir;
    view_basis(v->view_code, &right, &up, &dir);
    // Codes 0 to 3 take fixed sight directions; other codes keep the one from view_basis.
    switch (v->view_code) {
    case 0: dir = Vec3{0, 0, 1}; break;
    case 1: dir = vec3_scale(1.0 / std::sqrt(3.0), Vec3{-1, -1, 1}); break;
    case 2: dir = Vec3{0, -1, 0}; break;
    case 3: dir = Vec3{1, 0, 0}; break;
    default: break;
    }
    Vec3 n = vec3_cross(v->ucs_x_axis, v->ucs_y_axis);
    double d = vec3_dot(n, dir);
    // Slides p along the line of sight onto the UCS plane. The sign and length of dir cancel out
    // in the division. A plane seen edge-on has no usable crossing, so p is returned as it is.
    if (std::fabs(d) > 1e-10)
        return vec3_add(p, vec3_scale(vec3_dot(n, vec3_sub(v->ucs_origin, p)) / d, dir));
    return p;
}

void view_fill_render_sink(const ViewFrame *v, RenderSink *sink)
{
    sink->cull = 1;
    sink->view_box_test = 1;
    sink->view_code = v->view_code;
    // The view's edges in projected units, as min x, min y, max x, max y. They count from the
    // view's bottom left, so the band's rows play no part.
    sink->view_box[0] = -v->pan_x / v->scale;
    sink->view_box[1] = -v->pan_y / v->scale;
    sink->view_box[2] = (v->width - v->pan_x) / v->scale;
    sink->view_box[3] = (v->height - v->pan_y) / v->scale;
    sink->shaded = v->view_mode > 2 ? 1 : 0;
    // Without fast draw both fields keep what the caller set.
    if (v->fast_draw) {
        sink->min_pixel_size = 0.75;
        sink->reduce_pixel_tolerance = 2;
    }
}

ViewFrame view_frame_of_document(const Document *doc)
{
    ViewFrame v{};
    v.scale = doc->view_scale;
    v.pan_x = doc->pan_x;
    v.pan_y = doc->pan_y;
    v.width = doc->view_width;
    v.height = doc->view_height;
    v.view_code = doc->view_code;
    v.view_mode = doc->view_mode;
    v.ucs_origin = doc->ucs_origin;
    v.ucs_x_axis = doc->ucs_x_axis;
    v.ucs_y_axis = doc->ucs_y_axis;
    return v;
}

ViewFrame view_frame_of_application(const Application *app)
{
    ViewFrame v = view_frame_of_document(&app->active_document);
    v.fast_draw = (app->pan_active || app->orbit_active) ? 1 : 0;
    return v;
}

ScreenPoint model_to_screen(const Application *app, Vec3 p)
{
    ViewFrame v = view_frame_of_application(app);
    return view_model_to_screen(&v, p);
}

Vec3 screen_to_model(const Application *app, int32_t x, int32_t y)
{
    ViewFrame v = view_frame_of_application(app);
    return view_screen_to_model(&v, x, y);
}

Vec3 screen_to_workplane(const Application *app, int32_t x, int32_t y)
{
    ViewFrame v = view_frame_of_application(app);
    return view_screen_to_workplane(&v, x, y);
}

void render_sink_from_view(const Application *app, RenderSink *sink)
{
    ViewFrame v = view_frame_of_application(app);
    view_fill_render_sink(&v, sink);
}
