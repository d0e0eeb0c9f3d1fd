// Views of a document: orbit, zoom to extents, saved views, the extents centre and the pick
// tolerance.
#include "view/view_commands.h"

#include <cmath>

#include "app/document.h"
#include "model/drawing.h"
#include "model/views.h"
#include "view/extents.h"
#include "view/render_walk.h"

// Keeps a document's view_code, view_scale and pans consistent with each other, a screen position
// being the projected point times the scale plus the pan. A pan only holds for the code and scale
// it was worked out with, so orbit, zoom and restore settle those first and derive the pans last.
// Saving runs the same relation backwards to get a target in drawing units. The extents centre
// leaves the view alone and collects points from a render walk.
void view_orbit(Document *doc, double d_azimuth, double d_elevation, Vec3 pivot)
{
    if (!std::isfinite(d_azimuth) || !std::isfinite(d_elevation)) return;
    Vec3 p0 = view_project(doc->view_code, pivot);
    double a, e;
    view_code_decode(doc->view_code, &a, &e);
    doc->view_code = view_code_encode(a + d_azimuth, e + d_elevation);
    // Projected again with the stored code, not the requested angles, so any rounding in the
    // encoding is compensated too.
    Vec3 p1 = view_project(doc->view_code, pivot);
    doc->pan_x += (p0.x - p1.x) * doc->view_scale;
    doc->pan_y += (p0.y - p1.y) * doc->view_scale;
}

void view_zoom_extents(Document *doc)
{
    Box2 box = drawing_extents_view(&doc->drawing, false, doc->view_code);
    if (!box.has_point) {
        doc->view_scale = 5;
        doc->pan_x = 70;
        doc->pan_y = 70;
        return;
    }
    // At least one unit each way, so a single point or a straight line does not divide by zero.
    double du = std::fmax(box.xmax - box.xmin, 1), dv = std::fmax(box.ymax - box.ymin, 1);
    // Leaves 40 pixels free on each side; the smaller ratio fits both directions. A 100 x 50 box
    // in a 1080 x 880 view gives min(10, 16) = 10.
    double scale = std::fmin((doc->view_width - 80) / du, (doc->view_height - 80) / dv);
    // Written negated so that NaN is caught as well as the negative scale of a view under 80
    // pixels.
    if (!(scale >= 1e-8)) scale = 1e-8;
    if (scale > 1e8) scale = 1e8;
    doc->view_scale = scale;
    doc->pan_x = (doc->view_width - du * scale) / 2 - box.xmin * scale;
    doc->pan_y = (doc->view_height - dv * scale) / 2 - box.ymin * scale;
}

void view_save(Document *doc)
{
    if (doc->view_width <= 0 || doc->view_height <= 0) return;
    if (!std::isfinite(doc->view_scale) || doc->view_scale <= 0) return;
    Vec3 r, u, d;
    view_basis(doc->view_code, &r, &u, &d);
    double s = doc->view_scale;
    SavedView *v = &doc->drawing.saved_view;
    // The point at the view's middle, on the plane through the world origin: width 800, pan_x 100
    // and scale 10 give 30 units along r.
    v->target = vec3_add(vec3_scale((doc->view_width / 2.0 - doc->pan_x) / s, r),
                         vec3_scale((doc->view_height / 2.0 - doc->pan_y) / s, u));
    v->right = r;
    v->up = u;
    v->height = doc->view_height / s;
    v->aspect = (double)doc->view_width / doc->view_height;
    v->valid = 1;
}

bool view_restore(Document *doc)
{
    const SavedView *v = &doc->drawing.saved_view;
    if (!v->valid || doc->view_width <= 0 || doc->view_height <= 0) return false;
    // A saved view without a positive finite size would give an unusable scale.
    if (!std::isfinite(v->height) || !std::isfinite(v->aspect) || v->height <= 0 || v->aspect <= 0) return false;
    // Nor can a target off the number line or axes without length be shown.
    if (!std::isfinite(v->target.x) || !std::isfinite(v->target.y) || !std::isfinite(v->target.z)) return false;
    if (!(vec3_length(v->right) > 1e-12) || !(vec3_length(v->up) > 1e-12)) return false;
    // The smaller ratio shows the whole saved rectangle when the view's shape differs: height 100
    // and aspect 2 in 800 x 600 give min(4, 6) = 4.
    double scale = std::fmin(doc->view_width / (v->aspect * v->height), doc->view_height / v->height);
    if (!std::isfinite(scale) || scale <= 0) return false;
    // The view fields are written only from here on, so a refused restore leaves them as they
    // were.
    doc->view_code = view_code_of_saved(&doc->drawing);
    Vec3 p = view_project(doc->view_code, v->target);
    doc->view_scale = scale;
    doc->pan_x = doc->view_width / 2.0 - p.x * scale;
    doc->pan_y = doc->view_height / 2.0 - p.y * scale;
    return true;
}

namespace {

struct CentreBox {
    Vec3 min, max;
    bool valid;
};

void centre_add(CentreBox *b, Vec3 p)
{
    // The first point seeds both corners; otherwise the zeroed box would pull the origin in.
    if (!b->valid) {
        b->min = b->max = p;
        b->valid = true;
        return;
    }
    b->min = Vec3{std::fmin(b->min.x, p.x), std::fmin(b->min.y, p.y), std::fmin(b->min.z, p.z)};
    b->max = Vec3{std::fmax(b->max.x, p.x), std::fmax(b->max.y, p.y), std::fmax(b->max.z, p.z)};
}

void centre_segment(int32_t, uint8_t, uint64_t, void *user, Vec3 a, Vec3 b)
{
    centre_add((CentreBox *)user, a);
    centre_add((CentreBox *)user, b);
}

// A text counts only by its transformed p0, not by the room its letters take.
void centre_text(const EntityRecord *e, int32_t, uint8_t, uint64_t, void *user, Xform x)
{
    centre_add((CentreBox *)user, xform_apply(&x, e->p0));
}

}  // namespace

Vec3 drawing_extents_center(const Drawing *d)
{
    CentreBox box{};
    // Zeroed, so culling stays off and the result does not depend on the current view.
    RenderSink sink{};
    sink.on_segment = centre_segment;
    sink.on_text = centre_text;
    sink.user = &box;
    sink.pixels_per_unit = 10;
    sink.include_hidden_layers = 0;
    render_drawing(d, &sink);
    if (!box.valid) return Vec3{0, 0, 0};
    return vec3_scale(0.5, vec3_add(box.min, box.max));
}

double view_pick_tolerance(const Document *doc)
{
    // Constant on screen, so it shrinks in drawing units when zooming in: a pickbox of 3 at scale
    // 10 gives 0.5. The scale must not be zero.
    return (doc->options.pickbox + 2) / doc->view_scale;
}
