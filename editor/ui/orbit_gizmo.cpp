// The orbit gizmo in the view's top right corner: drag to orbit, click an axis knob to look
// along it.
#include <SDL.h>

#include <cmath>

#include "app/document.h"
#include "app/message_log.h"
#include "model/views.h"
#include "output/viewport.h"
#include "ui/shell.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"
#include "view/extents.h"
#include "view/view_commands.h"

namespace {

// A knob centre lies at most 43 pixels out and the larger knobs have a radius of 11, so they reach
// 54 and stay inside the disc of 62.
constexpr int32_t kGizmoRadius = 62;
constexpr int32_t kKnobReach = 43;
constexpr int32_t kViewportDisplayLocked = 0x4000;  // VIEWPORT status: display locked
const int32_t kAxisColour[3] = {0x1E65B64, 0x18ACB58, 0x15795ED};

// Knobs are numbered 0 to 5: n / 2 picks the axis and an odd n the negative end, so 3 is minus Y.
Vec3 knob_axis(int32_t n)
{
    Vec3 d{0, 0, 0};
    double s = (n & 1) ? -1 : 1;
    if (n / 2 == 0) d.x = s;
    else if (n / 2 == 1) d.y = s;
    else d.z = s;
    return d;
}

double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// True while working in model space through a layout viewport; a changed view must then also be
// stored in that viewport.
bool in_model_of_viewport(const Application *app)
{
    const Drawing *d = &app->active_document.drawing;
    return d->active_layout > 0 && d->model_space_in_layout;
}

}  // namespace

ScreenPoint orbit_gizmo_centre(const Application *app)
{
    // Puts the disc 14 pixels from the right edge of the view (76 - 62), with its top at 70.
    return ScreenPoint{(float)(app->active_document.view_width - 76), 132.0f};
}

bool orbit_gizmo_near(const Application *app, int32_t x, int32_t y)
{
    ScreenPoint c = orbit_gizmo_centre(app);
    double dx = x - c.x, dy = y - c.y;
    return dx * dx + dy * dy <= (double)kGizmoRadius * kGizmoRadius;
}

bool orbit_gizmo_enabled(const Application *app)
{
    const Document *doc = &app->active_document;
    const MenuState *m = &app->ui.menu;
    if (doc->options.hide_navigation || app->dialog_id || app->ui.file_dialog_open || app->open_menu >= 0 ||
        m->ctx_open || m->dropdown_kind || m->selector_open ||
        (shell_module_shown(app) & kModuleShownForm))
        return false;
    // On a layout sheet the gizmo appears only while model space is active in a viewport.
    if (doc->drawing.active_layout > 0) return doc->drawing.model_space_in_layout != 0;
    return true;
}

ScreenPoint orbit_gizmo_axis_point(const Application *app, int32_t n)
{
    Vec3 p = view_project(app->active_document.view_code, knob_axis(n));
    ScreenPoint c = orbit_gizmo_centre(app);
    // The vertical part is subtracted because screen y grows downwards.
    return ScreenPoint{(float)(c.x + lround(kKnobReach * p.x)), (float)(c.y - lround(kKnobReach * p.y))};
}

// A press picks a knob and a pivot and starts a drag; the release ends it and turns the view only
// if the pointer stayed put on a knob. Returning true means the event was used.
bool orbit_gizmo_mouse(Application *app, int32_t x, int32_t y, bool pressed)
{
    OrbitGizmoState *g = &app->ui.gizmo;
    Document *doc = &app->active_document;
    if (!pressed) {
        if (!g->dragging) return false;
        g->dragging = 0;
        SDL_CaptureMouse(SDL_FALSE);
        if (g->moved || g->knob < 0) return true;
        Vec3 d = knob_axis(g->knob);
        // Clicking the knob that already faces the viewer flips to the opposite side, so a second
        // click is not wasted.
        if (dot(d, view_direction(doc->view_code)) >= 0.99999999) d = Vec3{-d.x, -d.y, -d.z};
        double elevation = asin(d.z) * 180 / M_PI;
        // Along Z the azimuth has no meaning, and atan2 with a negative zero could return 180, so
        // it is fixed at 0. The plus X knob gives azimuth 90 and elevation 0.
        double azimuth = std::fabs(d.z) > 0.9 ? 0 : atan2(d.x, -d.y) * 180 / M_PI;
        Vec3 p0 = view_project(doc->view_code, g->pivot);
        doc->view_code = view_code_encode(azimuth, elevation);
        Vec3 p1 = view_project(doc->view_code, g->pivot);
        // Shifts the pan by the pivot's displacement, so the pivot stays at the same place on
        // screen.
        doc->pan_x += (p0.x - p1.x) * doc->view_scale;
        doc->pan_y += (p0.y - p1.y) * doc->view_scale;
        app->view_dirty = 1;
        if (in_model_of_viewport(app)) viewport_view_store(doc);
        return true;
    }
    if (!orbit_gizmo_enabled(app) || app->ui.menu.ctx_open || app->open_menu >= 0 || !orbit_gizmo_near(app, x, y))
        return false;
    if (in_model_of_viewport(app)) {
        const EntityRecord *vp = layout_active_viewport(doc);
        // A locked viewport uses up the press and explains why, but no drag begins.
        if (vp && (vp->side->vp_flags & kViewportDisplayLocked)) {
            log_printf(doc, "Unlock the viewport before changing its view.");
            return true;
        }
    }
    g->dragging = 1;
    g->moved = 0;
    g->knob = -1;
    g->press_x = x;
    g->press_y = y;
    Box2 box = drawing_extents_view(&doc->drawing, false, 0);
    // The pivot is chosen once per press, so the whole drag turns about one point; an empty
    // drawing uses the UCS origin.
    g->pivot = box.has_point ? drawing_extents_center(&doc->drawing) : doc->ucs_origin;
    Vec3 towards = view_direction(doc->view_code);
    // The nearest knob within 13 pixels wins. Seen straight along Z, both Z knobs project onto the
    // centre, and the tie goes to the one facing the viewer.
    double best = 13, best_depth = 0;
    for (int32_t n = 0; n < 6; ++n) {
        ScreenPoint k = orbit_gizmo_axis_point(app, n);
        double dist = std::hypot(k.x - x, k.y - y);
        double depth = dot(knob_axis(n), towards);
        if (dist >= 13) continue;
        bool nearer = g->knob < 0 || dist < best - 0.1;
        bool level_but_in_front = g->knob >= 0 && std::fabs(dist - best) <= 0.1 && depth > best_depth;
        if (nearer || level_but_in_front) {
            g->knob = n;
            best = dist;
            best_depth = depth;
        }
    }
    // Capturing the mouse lets the release arrive even when the pointer has left the window.
    SDL_CaptureMouse(SDL_TRUE);
    return true;
}

// Motion with the button held: orbits half a degree a pixel once the pointer left the press
// by 4 pixels.
void orbit_gizmo_motion(Application *app, int32_t x, int32_t y, int32_t dx, int32_t dy)
{
    OrbitGizmoState *g = &app->ui.gizmo;
    if (!g->dragging) return;
    if (!g->moved) {
        if (std::abs(x - g->press_x) < 4 && std::abs(y - g->press_y) < 4) return;
        g->moved = 1;
        // The first step uses the full distance from the press, so the pixels spent reaching the
        // threshold are not lost.
        dx = x - g->press_x;
        dy = y - g->press_y;
    }
    view_orbit(&app->active_document, -0.5 * dx, 0.5 * dy, g->pivot);
    if (in_model_of_viewport(app)) viewport_view_store(&app->active_document);
    app->view_dirty = 1;
}

void orbit_gizmo_draw(Application *app)
{
    if (!orbit_gizmo_enabled(app)) return;
    ScreenPoint c = orbit_gizmo_centre(app);
    int32_t cx = (int32_t)c.x, cy = (int32_t)c.y;
    bool near = app->mouse_inside && orbit_gizmo_near(app, app->mouse_x, app->mouse_y);
    ui_disc(app, cx, cy, kGizmoRadius, near ? 0x134383E : 0x125282D);
    Vec3 towards = view_direction(app->active_document.view_code);
    int32_t order[6] = {0, 1, 2, 3, 4, 5};
    // Insertion sort by depth, farthest first, so nearer knobs are painted over those behind them.
    for (int32_t i = 1; i < 6; ++i)
        for (int32_t j = i; j > 0 && dot(knob_axis(order[j]), towards) < dot(knob_axis(order[j - 1]), towards); --j) {
            int32_t t = order[j];
            order[j] = order[j - 1];
            order[j - 1] = t;
        }
    static const char *const kLetters[3] = {"X", "Y", "Z"};
    for (int32_t i = 0; i < 6; ++i) {
        int32_t n = order[i];
        ScreenPoint k = orbit_gizmo_axis_point(app, n);
        int32_t colour = kAxisColour[n / 2];
        canvas_set_colour_value(app, colour);
        canvas_line(app, (float)cx, (float)cy, k.x, k.y);
        if (n & 1) {
            ui_disc(app, (int32_t)k.x, (int32_t)k.y, 7, colour);
        } else {
            ui_disc(app, (int32_t)k.x, (int32_t)k.y, 11, colour);
            ui_text(app, (int32_t)k.x - 4, (int32_t)k.y - 7, kLetters[n / 2], 0x1101014);
        }
    }
    if (near) {
        ui_text(app, app->active_document.view_width - 136, 199, "Drag to orbit", 0x1BFC7D3);
    }
}
