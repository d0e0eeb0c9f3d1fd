// Screen sinks and view drawing primitives: colour rules, the depth-tested 3D line, the 2D
// line with lineweight width, viewport clipping, lineweights, crosshair and selection box.
#include "view/screen_sink.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "app/document.h"
#include "model/layout_record.h"
#include "model/linetypes.h"
#include "ui/ui_draw.h"
#include "view/canvas.h"
#include "view/gl_surface.h"
#include "view/view_coords.h"

namespace {

double round_half_away(double v)
{
    return std::round(v);
}

// Liang-Barsky clip of p0 + t (dx, dy) against [xmin, xmax] x [ymin, ymax]; false when empty.
bool clip_segment(double x0, double y0, double dx, double dy, double xmin, double xmax, double ymin,
                  double ymax, double *t0, double *t1)
{
    // Each side of the rectangle limits t: a negative p enters across that side and raises start,
    // a positive one leaves and lowers end. With x0 = -10, dx = 20 and x limits 0 to 5, start
    // becomes 0.5 and end 0.75. The outputs are written only on success.
    double start = 0, end = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - xmin, xmax - x0, y0 - ymin, ymax - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side, where dividing would blow up: the segment is either wholly
        // outside or not limited by it. A segment of no length inside the rectangle passes with t
        // from 0 to 1.
        if (std::fabs(p[i]) < 1e-20) {
            if (q[i] < 0)
                return false;
            continue;
        }
        double r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > start) start = r;
        } else if (r < end) {
            end = r;
        }
    }
    if (start > end)
        return false;
    *t0 = start;
    *t1 = end;
    return true;
}

// Walks the line pixel by pixel against the z-buffer. The caller must have checked that the buffer
// exists and has the size of the view, as view_draw_segment does.
void draw_segment_3d(Application *app, int32_t colour, Vec3 a, Vec3 b)
{
    ScreenViewState *s = &app->screen;
    const Document *doc = &app->active_document;
    int32_t W = doc->view_width, H = doc->view_height;
    ScreenPoint p0 = model_to_screen(app, a), p1 = model_to_screen(app, b);
    double x0 = p0.x, y0 = p0.y, dx = (double)p1.x - x0, dy = (double)p1.y - y0;
    double start, end;
    // The limits are the last pixel's coordinates and not the view's size, because the samples
    // index the z-buffer.
    if (!clip_segment(x0, y0, dx, dy, 0, W - 1, kViewTopRows, H + kViewTopRows - 1, &start, &end))
        return;
    Vec3 D = screen_view_direction(doc->view_code);
    double d0 = vec3_dot(a, D), d1 = vec3_dot(b, D);
    canvas_set_colour_value(app, colour);
    // One step for each pixel of the longer screen direction, so neighbouring samples are at most
    // a pixel apart. A visible extent of 10.4 by 3 gives 11 steps and 12 samples.
    double span = std::fmax(std::fabs(dx), std::fabs(dy)) * (end - start);
    int64_t n = std::max<int64_t>(1, (int64_t)std::ceil(span));
    int32_t k = 1;
    if (s->view_render_active) k = (int32_t)std::ceil(std::fmax(s->lineweight_pixels, 1.0));
    double len = std::hypot(dx, dy);
    // A line too short to have a direction keeps this default, so its width is laid out
    // horizontally.
    double nx = 1, ny = 0;
    if (len > 1e-9) {
        nx = -dy / len;
        ny = dx / len;
    }
    // Raises the line towards the viewer by 1.5 pixels in model units, so an edge is not hidden by
    // the face it bounds. The floor of 0.005 takes over at scales above 300: scale 100 gives
    // 0.015, scale 1000 gives 0.005 instead of 0.0015.
    double tolerance = std::fmax(1.5 / doc->view_scale, 0.005);
    const float *z = s->z_buffer;
    // Thin lines: each run of visible pixels goes out as one line from its first to its last pixel.
    bool in_run = false;
    double run_x = 0, run_y = 0, last_x = 0, last_y = 0;
    auto end_run = [&]() {
        if (!in_run) return;
        // A run of a single pixel has no length, so it is sent as a point.
        if (run_x == last_x && run_y == last_y) canvas_point(app, (float)run_x, (float)run_y);
        else canvas_line(app, (float)run_x, (float)run_y, (float)last_x, (float)last_y);
        in_run = false;
    };
    for (int64_t i = 0; i <= n; ++i) {
        double t = start + (double)i * (end - start) / (double)n;
        double x = round_half_away(x0 + dx * t), y = round_half_away(y0 + dy * t);
        // Rounding is checked again before the z-buffer is indexed. Leaving the view closes the
        // run, or the next one would be joined to it across the gap.
        if (x < 0 || x > W - 1 || y < kViewTopRows || y > H + kViewTopRows - 1) {
            end_run();
            continue;
        }
        double depth = d0 + (d1 - d0) * t + tolerance;
        if (k == 1) {
            // Larger depths are nearer, so the pixel shows when the raised line is at or in front
            // of the stored surface.
            if (depth >= z[(size_t)(y - kViewTopRows) * (size_t)W + (size_t)x]) {
                if (!in_run) {
                    run_x = x;
                    run_y = y;
                    in_run = true;
                }
                last_x = x;
                last_y = y;
            } else {
                end_run();
            }
            continue;
        }
        for (int32_t j = 0; j < k; ++j) {
            // Offsets are centred on the line: k = 3 gives -1, 0, 1 and k = 2 gives -0.5, 0.5.
            // Every pixel across the width has its own depth test, since a surface may cover part
            // of a thick line.
            double o = j - (k - 1) / 2.0;
            int64_t px = (int64_t)round_half_away(x + nx * o), py = (int64_t)round_half_away(y + ny * o);
            if (px < 0 || px >= W || py < kViewTopRows || py >= H + kViewTopRows)
                continue;
            if (depth >= z[(size_t)(py - kViewTopRows) * (size_t)W + (size_t)px])
                canvas_point(app, (float)px, (float)py);
        }
    }
    // A run that reaches the last sample is still open here and would otherwise be lost.
    end_run();
}

}  // namespace

const LayoutRecord *screen_active_layout(const Application *app)
{
    const Drawing *d = &app->active_document.drawing;
    // active_layout counts from 1. Any value outside the list gives null, which the callers take
    // as model space. The returned pointer refers into the drawing's own array.
    if (d->active_layout < 1 || d->active_layout > d->layout_count)
        return nullptr;
    return &d->layouts[d->active_layout - 1];
}

int32_t screen_background_rgb(const Application *app)
{
    const Options *o = &app->active_document.options;
    return (screen_active_layout(app) ? o->layout_background : o->model_background) & 0xFFFFFF;
}

bool screen_rgb_is_light(int32_t rgb)
{
    int32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    // The weights add up to 1000, so the limit is a brightness of 128: grey 0x808080 gives exactly
    // 128000 and counts as dark, 0x818181 counts as light.
    return 299 * r + 587 * g + 114 * b > 128000;
}

int32_t screen_contrast_colour(const Application *app, int32_t colour)
{
    // Colour 7 alone depends on the background; the others pass through unchanged.
    if (colour == 7 && screen_rgb_is_light(screen_background_rgb(app)))
        return 0;
    return colour;
}

int32_t screen_plot_style_colour(const Application *app, int32_t colour)
{
    const ScreenViewState *s = &app->screen;
    // The range test also protects the table, since rows is indexed by the colour itself. True
    // colours and 0 fall outside it and are returned as they came.
    if (!s->view_render_active || !s->plot_style_colours || colour < 1 || colour > 255)
        return colour;
    const PlotStyleEntry *row = &s->plot_style_display.rows[colour];
    return kTrueColourFlag + (row->red << 16) + (row->green << 8) + row->blue;
}

// Unit vector towards the viewer: the dot product of a point with it is the depth used for the
// z-buffer, growing as the point comes nearer. Codes 0 to 3 are answered directly and the rest
// from the view's basis.
Vec3 screen_view_direction(int32_t view_code)
{
    switch (view_code) {
    case 0: return Vec3{0, 0, 1};
    case 1: return vec3_scale(1.0 / std::sqrt(3.0), Vec3{-1, -1, 1});
    case 2: return Vec3{0, -1, 0};
    case 3: return Vec3{1, 0, 0};
    default: break;
    }
    Vec3 right, up, dir;
    view_basis(view_code, &right, &up, &dir);
    return dir;
}

void screen_view_free(Application *app)
{
    gl_surface_free(app);
    ScreenViewState *s = &app->screen;
    free(s->z_buffer);
    free(s->color_buffer);
    free(s->transparency_accumulator);
    // The pointers, sizes and live flag are cleared together. A second call then frees nulls, and
    // the depth-tested paths fail their buffer checks and fall back to plain drawing.
    s->z_buffer = nullptr;
    s->color_buffer = nullptr;
    s->transparency_accumulator = nullptr;
    s->buffer_width = s->buffer_height = 0;
    s->accumulator_capacity = 0;
    s->z_buffer_live = 0;
}

namespace {
void anchor_reach(Application *app);
}  // namespace

void view_anchor_frame(Application *app)
{
    const Document *doc = &app->active_document;
    ScreenViewState *s = &app->screen;
    // Window y of the model's zero line; window y is this value less the projected y times the
    // scale.
    double top = (double)(doc->view_height + kViewTopRows) - doc->pan_y;
    // Written as a negated test so that a NaN pan also lands here. The frame then goes without
    // whole-pixel rasterising, and no anchor is set.
    if (!(std::fabs(doc->pan_x) < 1e12 && std::fabs(top) < 1e12 && doc->view_scale > 0)) {
        s->exact_raster = 0;
        s->raster_inexact = 1;
        return;
    }
    // Splits the pan into a whole-pixel anchor and a fraction from 0 up to 1. Floor keeps the
    // fraction positive for negative pans: -3.25 becomes -4 and 0.75.
    double nx = std::floor(doc->pan_x), ny = std::floor(top);
    s->anchor_x = (int64_t)nx;
    s->anchor_y = (int64_t)ny;
    s->frac_x = doc->pan_x - nx;
    s->frac_y = top - ny;
    anchor_reach(app);
}

bool view_anchor_keep(Application *app, double frac_x, double frac_y)
{
    const Document *doc = &app->active_document;
    ScreenViewState *s = &app->screen;
    double top = (double)(doc->view_height + kViewTopRows) - doc->pan_y;
    double nx = std::round(doc->pan_x - frac_x), ny = std::round(top - frac_y);
    // A pan by whole pixels, give or take the rounding of adding them to the pan.
    if (!(std::fabs(nx) < 1e12 && std::fabs(ny) < 1e12 && std::fabs(doc->pan_x - frac_x - nx) < 1e-6 &&
          std::fabs(top - frac_y - ny) < 1e-6))
        return false;
    s->anchor_x = (int64_t)nx;
    s->anchor_y = (int64_t)ny;
    s->frac_x = frac_x;
    s->frac_y = frac_y;
    anchor_reach(app);
    return true;
}

namespace {

// Must run after the anchor is set, since it works from the centre of the view on the anchored
// plane.
void anchor_reach(Application *app)
{
    const Document *doc = &app->active_document;
    ScreenViewState *s = &app->screen;
    double nx = (double)s->anchor_x, ny = (double)s->anchor_y;
    // Lines are clipped to a square of the anchored plane that only moves in steps of 2^22
    // pixels, so a pan within it leaves every line's ends (and so its pixels) as they were.
    constexpr double kCell = 4194304.0;
    // Rounds the centre down to a cell corner. For a view 1000 wide, anchor 0 gives 0, and anchor
    // 5000000 puts the centre at -4999500, in the cell starting at -8388608.
    s->reach_x = std::floor((doc->view_width / 2.0 - nx) / kCell) * kCell;
    s->reach_y = std::floor((kViewTopRows + doc->view_height / 2.0 - ny) / kCell) * kCell;
}

}  // namespace

void view_anchored_point(const Application *app, Vec3 p, double *x, double *y)
{
    const Document *doc = &app->active_document;
    // In view code 0 the model's x and y are the projected ones, so the projection is skipped. The
    // result is in window pixels less the anchor, with y turned to grow downwards.
    Vec3 q = doc->view_code == 0 ? Vec3{p.x, p.y, 0} : view_project(doc->view_code, p);
    *x = q.x * doc->view_scale + app->screen.frac_x;
    *y = app->screen.frac_y - q.y * doc->view_scale;
}

namespace {

int64_t floor_div(int64_t n, int64_t d)
{
    // C++ division truncates towards zero, so a negative inexact quotient is lowered by one: -7 /
    // 2 gives -3 and becomes -4. The divisor must be positive.
    int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

// The pixels that may change: the view, narrowed by the clip, on the anchored plane (ends out).
// False when nothing of the view is left.
bool anchored_view_range(const Application *app, int64_t *vx0, int64_t *vy0, int64_t *vx1, int64_t *vy1)
{
    const ScreenViewState *s = &app->screen;
    const Document *doc = &app->active_document;
    int64_t x0 = 0, y0 = kViewTopRows, x1 = doc->view_width, y1 = kViewTopRows + doc->view_height;
    // The sums are made in 64 bits, so a clip position plus its size cannot overflow. Ends are
    // exclusive, and an empty overlap shows as a start not below its end.
    if (s->clip_on) {
        x0 = std::max<int64_t>(x0, s->clip.x);
        y0 = std::max<int64_t>(y0, s->clip.y);
        x1 = std::min<int64_t>(x1, (int64_t)s->clip.x + s->clip.w);
        y1 = std::min<int64_t>(y1, (int64_t)s->clip.y + s->clip.h);
    }
    *vx0 = x0 - s->anchor_x;
    *vx1 = x1 - s->anchor_x;
    *vy0 = y0 - s->anchor_y;
    *vy1 = y1 - s->anchor_y;
    return *vx0 < *vx1 && *vy0 < *vy1;
}

}  // namespace

namespace {

// The pixels of a line between two anchored-plane points within [vx0, vx1) x [vy0, vy1) of the
// anchored plane, handed to emit in window pixels.
template <class Emit>
void anchored_line_steps(const ScreenViewState *s, int64_t vx0, int64_t vy0, int64_t vx1, int64_t vy1, double ax,
                         double ay, double bx, double by, Emit emit)
{
    // The clip square reaches 2^24 pixels each way from the cell corner, far beyond the 2^22 cell
    // that holds the view's centre. It also bounds the integer products below: ends at most about
    // 2^25 apart give products near 2^51, well within int64_t.
    constexpr double kReach = 16777216.0;
    double dx = bx - ax, dy = by - ay, t0 = 0, t1 = 1;
    if (!std::isfinite(dx) || !std::isfinite(dy) ||
        !clip_segment(ax, ay, dx, dy, s->reach_x - kReach, s->reach_x + kReach, s->reach_y - kReach,
                      s->reach_y + kReach, &t0, &t1))
        return;
    // An end that was not cut keeps its given value, because recomputing it as ax + dx could round
    // differently and shift a pixel between lines that share the end.
    double x0 = t0 > 0 ? ax + dx * t0 : ax, y0 = t0 > 0 ? ay + dy * t0 : ay;
    double x1 = t1 < 1 ? ax + dx * t1 : bx, y1 = t1 < 1 ? ay + dy * t1 : by;
    int64_t X0 = view_anchored_pixel(x0), Y0 = view_anchored_pixel(y0);
    int64_t X1 = view_anchored_pixel(x1), Y1 = view_anchored_pixel(y1);
    int64_t ox = s->anchor_x, oy = s->anchor_y;
    int64_t ddx = X1 - X0, ddy = Y1 - Y0;
    // Both ends fall in one pixel. The stepping below would divide by zero, so the pixel is sent
    // on its own.
    if (ddx == 0 && ddy == 0) {
        if (X0 >= vx0 && X0 < vx1 && Y0 >= vy0 && Y0 < vy1) emit((int32_t)(X0 + ox), (int32_t)(Y0 + oy));
        return;
    }
    // Each step along the major axis takes the minor coordinate nearest the ideal line (halves
    // up), counted from the line's first end: the same pixels whichever part is visible.
    bool x_major = std::llabs(ddx) >= std::llabs(ddy);
    // Puts the major axis in increasing order, which the loops and floor_div's positive divisor
    // need. A line and its reverse with the same rounded ends then light the same pixels.
    if (x_major ? ddx < 0 : ddy < 0) {
        std::swap(X0, X1);
        std::swap(Y0, Y1);
        ddx = -ddx;
        ddy = -ddy;
    }
    if (x_major) {
        // Goes straight to the visible columns. Each y is worked out from x alone, with no running
        // error term, so starting part way changes nothing.
        int64_t from = std::max(X0, vx0), to = std::min(X1, vx1 - 1);
        for (int64_t x = from; x <= to; ++x) {
            // This is floor((x - X0) ddy / ddx + 1/2) in whole numbers. From (0, 0) to (4, 1), x =
            // 1 gives 6 / 8, so y = 0, and x = 2 gives 8 / 8, so y = 1.
            int64_t y = Y0 + floor_div(2 * (x - X0) * ddy + ddx, 2 * ddx);
            if (y >= vy0 && y < vy1) emit((int32_t)(x + ox), (int32_t)(y + oy));
        }
    } else {
        int64_t from = std::max(Y0, vy0), to = std::min(Y1, vy1 - 1);
        for (int64_t y = from; y <= to; ++y) {
            int64_t x = X0 + floor_div(2 * (y - Y0) * ddx + ddy, 2 * ddy);
            if (x >= vx0 && x < vx1) emit((int32_t)(x + ox), (int32_t)(y + oy));
        }
    }
}

}  // namespace

void view_anchored_line(Application *app, double ax, double ay, double bx, double by)
{
    int64_t vx0, vy0, vx1, vy1;
    // Uses the canvas colour already set; the caller chooses it first.
    if (!anchored_view_range(app, &vx0, &vy0, &vx1, &vy1)) return;
    anchored_line_steps(&app->screen, vx0, vy0, vx1, vy1, ax, ay, bx, by,
                        [app](int32_t x, int32_t y) { canvas_pixel(app, x, y); });
}

bool view_segment_colour(const Application *app, int32_t colour, uint8_t selected, Vec3 a, Vec3 b, uint32_t *rgb)
{
    const Document *doc = &app->active_document;
    // As screen_sink_segment and view_draw_segment decide, for a frame's 1-pixel 2D strokes.
    if (selected) {
        colour = kHighlightColour;
    } else {
        // While the view is panned or orbited, strokes shorter than half a pixel are left out. On
        // false rgb is not written.
        if (app->pan_active || app->orbit_active) {
            int32_t code = doc->view_code;
            Vec3 pa = view_project(code, a), pb = view_project(code, b);
            if (std::hypot(pb.x - pa.x, pb.y - pa.y) * doc->view_scale < 0.5) return false;
        }
        colour = screen_plot_style_colour(app, colour);
    }
    // The contrast rule comes after the plot style, because the style can replace colour 7 by a
    // true colour that should stay as it is.
    if (app->screen.view_render_active) colour = screen_contrast_colour(app, colour);
    uint8_t r = 0, g = 0, bl = 0;
    aci_to_rgb(colour, &r, &g, &bl);
    *rgb = ((uint32_t)r << 16) | ((uint32_t)g << 8) | bl;
    return true;
}

bool view_segment_ends(const Application *app, Vec3 a, Vec3 b, ViewSegmentEnds *ends)
{
    const Document *doc = &app->active_document;
    if (app->screen.exact_raster) {
        // Anchored ends are handed out unclipped, since the line stepping clips them itself.
        // Cutting them at the view here would change the rounded ends, and so the pixels, as the
        // view moves.
        view_anchored_point(app, a, &ends->x0, &ends->y0);
        view_anchored_point(app, b, &ends->x1, &ends->y1);
        ends->dot = false;
        return true;
    }
    int32_t W = doc->view_width, H = doc->view_height;
    ScreenPoint p0 = model_to_screen(app, a), p1 = model_to_screen(app, b);
    double x0 = p0.x, y0 = p0.y, dx = (double)p1.x - x0, dy = (double)p1.y - y0;
    double start, end;
    // Window ends are cut to the view, and a stroke wholly outside gives false with ends
    // untouched.
    if (!clip_segment(x0, y0, dx, dy, 0, W, kViewTopRows, H + kViewTopRows, &start, &end)) return false;
    ends->x0 = x0 + dx * start;
    ends->y0 = y0 + dy * start;
    ends->x1 = x0 + dx * end;
    ends->y1 = y0 + dy * end;
    // Compares the model points and not the screen ones, so a short stroke that merely projects to
    // one place still goes out as a line. This is the test view_draw_segment makes for its point
    // case.
    ends->dot = app->screen.view_render_active && a.x == b.x && a.y == b.y && a.z == b.z;
    return true;
}

bool view_anchored_range(const Application *app, AnchoredRange *range)
{
    // Lets a caller work out the range once and pass it to view_anchored_line_append for many
    // lines.
    return anchored_view_range(app, &range->x0, &range->y0, &range->x1, &range->y1);
}

void view_anchored_line_append(const Application *app, const AnchoredRange &range, double ax, double ay, double bx,
                               double by, std::vector<uint32_t> *out, uint32_t *last_x, uint32_t *last_y)
{
    // Appends x, y pairs and drops a pixel equal to the one just before it, as where one stroke of
    // a curve starts on the last pixel of the previous one. The caller carries last_x and last_y
    // from call to call; repeats further apart are kept.
    anchored_line_steps(&app->screen, range.x0, range.y0, range.x1, range.y1, ax, ay, bx, by,
                        [out, last_x, last_y](int32_t x, int32_t y) {
                            if ((uint32_t)x == *last_x && (uint32_t)y == *last_y) return;
                            *last_x = (uint32_t)x;
                            *last_y = (uint32_t)y;
                            out->push_back((uint32_t)x);
                            out->push_back((uint32_t)y);
                        });
}

void view_anchored_triangle(Application *app, const double x[3], const double y[3])
{
    ScreenViewState *s = &app->screen;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(x[k]) || !std::isfinite(y[k])) return;
    int64_t vx0, vy0, vx1, vy1;
    if (!anchored_view_range(app, &vx0, &vy0, &vx1, &vy1)) return;
    int64_t ox = s->anchor_x, oy = s->anchor_y;
    // Pixels whose centres lie within, row by row on the anchored plane (left ends in, right
    // ends out): the same pixels wherever the view lies.
    double ylo = std::fmin(y[0], std::fmin(y[1], y[2])), yhi = std::fmax(y[0], std::fmax(y[1], y[2]));
    // A centre exactly on the upper limit is left out: ylo 2.5 and yhi 5.5 give rows 2 to 4. Row 5
    // falls to the triangle that starts there, so neighbours neither overlap nor leave a gap.
    double first = std::fmax((double)vy0, std::ceil(ylo - 0.5)), last = std::fmin((double)(vy1 - 1), std::ceil(yhi - 0.5) - 1);
    for (int64_t Y = (int64_t)first; Y <= (int64_t)last && first <= last; ++Y) {
        double yc = (double)Y + 0.5, xl = INFINITY, xr = -INFINITY;
        for (int k = 0; k < 3; ++k) {
            int m = (k + 1) % 3;
            // Skips edges with both ends on the same side of the row centre. Horizontal edges are
            // among them, so the division below has a nonzero divisor.
            if ((y[k] <= yc) == (y[m] <= yc)) continue;
            double xi = x[k] + (yc - y[k]) / (y[m] - y[k]) * (x[m] - x[k]);
            xl = std::fmin(xl, xi);
            xr = std::fmax(xr, xi);
        }
        // With no crossing, xl is still above xr and the row is empty.
        if (!(xl <= xr)) continue;
        // The same half-open rule across the row: crossings at 3.5 and 6.5 fill pixels 3 to 5.
        double from = std::fmax((double)vx0, std::ceil(xl - 0.5)), to = std::fmin((double)(vx1 - 1), std::ceil(xr - 0.5) - 1);
        if (from <= to)
            canvas_fill_rect(app, (int32_t)((int64_t)from + ox), (int32_t)(Y + oy), (int32_t)(to - from + 1), 1);
    }
}

// Takes one of three ways: the depth-tested walk when a live z-buffer fits the view, the anchored
// plane in a whole-pixel frame, else a clipped canvas line in window pixels. The order matters, as
// a 3D view must be depth tested even when exact_raster is set.
void view_draw_segment(Application *app, int32_t colour, Vec3 a, Vec3 b)
{
    ScreenViewState *s = &app->screen;
    const Document *doc = &app->active_document;
    if (s->view_render_active) colour = screen_contrast_colour(app, colour);
    if (doc->view_mode != 0 && s->z_buffer && s->z_buffer_live && s->buffer_width == doc->view_width &&
        s->buffer_height == doc->view_height) {
        draw_segment_3d(app, colour, a, b);
        return;
    }
    if (s->exact_raster) {
        double ax, ay, bx, by;
        view_anchored_point(app, a, &ax, &ay);
        view_anchored_point(app, b, &bx, &by);
        canvas_set_colour_value(app, colour);
        // The number of parallel strokes, set side by side to make the width: 2.3 pixels gives 3.
        // The margin above 1 keeps a weight of one pixel, give or take rounding, from doubling the
        // line.
        int32_t k = s->view_render_active && s->lineweight_pixels > 1.01 ? (int32_t)std::ceil(s->lineweight_pixels) : 1;
        double len = std::hypot(bx - ax, by - ay), nx = 1, ny = 0;
        if (len > 1e-9) {
            nx = -(by - ay) / len;
            ny = (bx - ax) / len;
        }
        for (int32_t j = 0; j < k; ++j) {
            double o = j - (k - 1) / 2.0;
            // A single stroke keeps its exact ends, free of the arithmetic of the normal.
            if (k == 1) view_anchored_line(app, ax, ay, bx, by);
            else view_anchored_line(app, ax + nx * o, ay + ny * o, bx + nx * o, by + ny * o);
        }
        return;
    }
    int32_t W = doc->view_width, H = doc->view_height;
    ScreenPoint p0 = model_to_screen(app, a), p1 = model_to_screen(app, b);
    double x0 = p0.x, y0 = p0.y, dx = (double)p1.x - x0, dy = (double)p1.y - y0;
    double start, end;
    // Clipping is done in doubles before the ends are narrowed to float, so a far-off end does not
    // cost the visible part its precision.
    if (!clip_segment(x0, y0, dx, dy, 0, W, kViewTopRows, H + kViewTopRows, &start, &end))
        return;
    canvas_set_colour_value(app, colour);
    double ax = x0 + dx * start, ay = y0 + dy * start, bx = x0 + dx * end, by = y0 + dy * end;
    if (s->view_render_active && s->lineweight_pixels > 1.01) {
        int32_t k = (int32_t)std::ceil(s->lineweight_pixels);
        double len = std::hypot(bx - ax, by - ay);
        double nx = 1, ny = 0;
        if (len > 1e-9) {
            nx = -(by - ay) / len;
            ny = (bx - ax) / len;
        }
        // Neighbouring strokes lie one pixel apart along the normal, centred on the line.
        for (int32_t j = 0; j < k; ++j) {
            double o = j - (k - 1) / 2.0;
            canvas_line(app, (float)(ax + nx * o), (float)(ay + ny * o), (float)(bx + nx * o), (float)(by + ny * o));
        }
        return;
    }
    // In a frame a stroke of no length (a curve below a pixel) goes out with the batched points.
    if (s->view_render_active && a.x == b.x && a.y == b.y && a.z == b.z) canvas_point(app, (float)ax, (float)ay);
    else canvas_line(app, (float)ax, (float)ay, (float)bx, (float)by);
}

void view_draw_dashed_line(Application *app, Vec3 a, Vec3 b)
{
    const Document *doc = &app->active_document;
    ScreenPoint p0 = model_to_screen(app, a), p1 = model_to_screen(app, b);
    double x0 = p0.x, y0 = p0.y, dx = (double)p1.x - x0, dy = (double)p1.y - y0;
    double start, end;
    if (!clip_segment(x0, y0, dx, dy, 0, doc->view_width, kViewTopRows, doc->view_height + kViewTopRows, &start,
                      &end))
        return;
    double full = std::hypot(dx, dy);
    double L = (end - start) * full;
    // Besides skipping dashes too small to see, this keeps full from being zero in the division
    // below.
    if (L < 1)
        return;
    canvas_set_colour_value(app, 8);
    double ux = dx / full, uy = dy / full;
    double sx = x0 + dx * start, sy = y0 + dy * start;
    // Two pixels drawn and four left blank, with the last dash cut at the end: a length of 13
    // gives 0-2, 6-8 and 12-13. The pattern starts at the visible end, so it shifts when that end
    // is clipped elsewhere.
    for (double d = 0; d < L; d += 6) {
        double e = std::fmin(d + 2, L);
        canvas_line(app, (float)(sx + ux * d), (float)(sy + uy * d), (float)(sx + ux * e), (float)(sy + uy * e));
    }
}

void view_draw_crosshair(Application *app, bool gap, float cx, float cy)
{
    const Document *doc = &app->active_document;
    double W = doc->view_width, H = doc->view_height;
    // L is the length of one arm. Setting 100 takes the view's diagonal, which reaches the edges
    // from any place within it. Other settings are a percentage of the longer side for both arms
    // together: 5 in a view 1000 wide gives arms of 25.
    double L = doc->options.crosshair == 100 ? std::hypot(W, H) : doc->options.crosshair * std::fmax(W, H) / 200.0;
    canvas_set_colour_value(app, screen_rgb_is_light(screen_background_rgb(app)) ? 0 : 7);
    const Vec3 axes[2] = {doc->ucs_x_axis, doc->ucs_y_axis};
    for (const Vec3 &axis : axes) {
        Vec3 q = view_project(doc->view_code, axis);
        double vx = q.x, vy = -q.y, len = std::hypot(vx, vy);
        // An axis pointing straight at the viewer has no direction on the screen.
        if (len < 1e-9)
            continue;
        double ux = vx / len, uy = vy / len;
        if (!gap) {
            canvas_line(app, (float)(cx - L * ux), (float)(cy - L * uy), (float)(cx + L * ux), (float)(cy + L * uy));
            continue;
        }
        // The distance along the axis at which it leaves a square of half-size pickbox around the
        // centre. For pickbox 5 that is 5 on a level axis and about 7.07 at 45 degrees.
        double g = doc->options.pickbox / std::fmax(std::fabs(ux), std::fabs(uy));
        canvas_line(app, (float)(cx - L * ux), (float)(cy - L * uy), (float)(cx - g * ux), (float)(cy - g * uy));
        canvas_line(app, (float)(cx + g * ux), (float)(cy + g * uy), (float)(cx + L * ux), (float)(cy + L * uy));
    }
}

void view_draw_selection_box(Application *app, int32_t x, int32_t y, int32_t w, int32_t h, bool crossing)
{
    // Blending is on just for the translucent fill and is turned off in both branches before the
    // outline, which would otherwise be drawn blended as well.
    canvas_set_blend(app, true);
    if (!crossing) {
        canvas_set_colour(app, 0, 80, 255, 77);
        canvas_fill_rect(app, x, y, w, h);
        canvas_set_blend(app, false);
        ui_rect_outline(app, x, y, w, h, 5);
        return;
    }
    canvas_set_colour(app, 0, 255, 0, 77);
    canvas_fill_rect(app, x, y, w, h);
    canvas_set_blend(app, false);
    canvas_set_colour_value(app, 3);
    // Dashes of four pixels with gaps of four, the last cut at the corner: a width of 10 gives 0-4
    // and 8-10.
    for (int32_t off = 0; off < w; off += 8) {
        float a = (float)(x + off), b = (float)(x + std::min(off + 4, w));
        canvas_line(app, a, (float)y, b, (float)y);
        canvas_line(app, a, (float)(y + h), b, (float)(y + h));
    }
    for (int32_t off = 0; off < h; off += 8) {
        float a = (float)(y + off), b = (float)(y + std::min(off + 4, h));
        canvas_line(app, (float)x, a, (float)x, b);
        canvas_line(app, (float)(x + w), a, (float)(x + w), b);
    }
}

void screen_sink_segment(int32_t colour, uint8_t selected, uint64_t, void *user, Vec3 a, Vec3 b)
{
    Application *app = (Application *)user;
    // Selected strokes skip the length test below, so the highlight stays whole while the view
    // moves.
    if (selected) {
        view_draw_segment(app, kHighlightColour, a, b);
        return;
    }
    if (app->pan_active || app->orbit_active) {
        int32_t code = app->active_document.view_code;
        Vec3 pa = view_project(code, a), pb = view_project(code, b);
        if (std::hypot(pb.x - pa.x, pb.y - pa.y) * app->active_document.view_scale < 0.5)
            return;
    }
    view_draw_segment(app, screen_plot_style_colour(app, colour), a, b);
}

void screen_sink_segment_highlight(int32_t, uint8_t, uint64_t index, void *user, Vec3 a, Vec3 b)
{
    // Passes selected as 0, so in a pan or orbit these strokes are still subject to the half-pixel
    // test, unlike those of a selected entity.
    screen_sink_segment(kHighlightColour, 0, index, user, a, b);
}

void screen_sink_triangle(int32_t colour, uint8_t selected, void *user, Vec3 a, Vec3 b, Vec3 c)
{
    Application *app = (Application *)user;
    ScreenPoint p[3] = {model_to_screen(app, a), model_to_screen(app, b), model_to_screen(app, c)};
    int32_t shown;
    if (selected) shown = kHighlightColour;
    else if (app->screen.view_render_active && app->screen.plot_style_colours) shown = screen_plot_style_colour(app, colour);
    else shown = screen_contrast_colour(app, colour);
    uint8_t rgba[4] = {0, 0, 0, 255};
    aci_to_rgb(shown, &rgba[0], &rgba[1], &rgba[2]);
    // In a whole-pixel frame the fill is placed on the anchored plane like the lines, so the two
    // keep their positions relative to each other when the view is panned.
    if (app->screen.exact_raster) {
        double x[3], y[3];
        const Vec3 corner[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) view_anchored_point(app, corner[k], &x[k], &y[k]);
        canvas_set_colour(app, rgba[0], rgba[1], rgba[2], 255);
        view_anchored_triangle(app, x, y);
        return;
    }
    const float xy[6] = {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y};
    canvas_triangle(app, xy, rgba);
}

void screen_sink_viewport_clip(const EntityRecord *vp, void *user, Xform x)
{
    Application *app = (Application *)user;
    const Document *doc = &app->active_document;
    ScreenViewState *s = &app->screen;
    // There is one place to save the clip, so screen_sink_clip_restore has to be called before the
    // next viewport; a nested call would overwrite the outer clip.
    s->saved_clip_enabled = canvas_clip_get(app, &s->saved_clip) ? 1 : 0;
    double hw = vp->side->vp_width / 2, hh = vp->side->vp_height / 2;
    const double corner[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    double xmin = INFINITY, ymin = INFINITY, xmax = -INFINITY, ymax = -INFINITY;
    // The clip is an upright rectangle, so a frame turned by the transform is clipped to the box
    // around its four corners.
    for (const auto &c : corner) {
        Vec3 w = xform_apply(&x, Vec3{vp->p0.x + c[0], vp->p0.y + c[1], vp->p0.z});
        double px, py;
        if (s->exact_raster) {
            view_anchored_point(app, w, &px, &py);
        } else {
            ScreenPoint p = model_to_screen(app, w);
            px = p.x;
            py = p.y;
        }
        xmin = std::fmin(xmin, px);
        xmax = std::fmax(xmax, px);
        ymin = std::fmin(ymin, py);
        ymax = std::fmax(ymax, py);
    }
    int32_t W = doc->view_width, H = doc->view_height;
    CanvasRect r{0, 0, 0, 0};
    if (s->exact_raster) {
        // The whole pixels of the anchored plane the frame spans, then within the view.
        if (std::fabs(xmin) < 1e15 && std::fabs(xmax) < 1e15 && std::fabs(ymin) < 1e15 && std::fabs(ymax) < 1e15) {
            // Rounds outwards to whole pixels before cutting to the view: with anchor 100, 10.3 to
            // 20.2 becomes 110 to 121. Out-of-range or unusable values leave r empty.
            int64_t X0 = std::max<int64_t>((int64_t)std::floor(xmin) + s->anchor_x, 0);
            int64_t X1 = std::min<int64_t>((int64_t)std::ceil(xmax) + s->anchor_x, W);
            int64_t Y0 = std::max<int64_t>((int64_t)std::floor(ymin) + s->anchor_y, kViewTopRows);
            int64_t Y1 = std::min<int64_t>((int64_t)std::ceil(ymax) + s->anchor_y, H + kViewTopRows);
            if (X1 > X0 && Y1 > Y0) r = CanvasRect{(int32_t)X0, (int32_t)Y0, (int32_t)(X1 - X0), (int32_t)(Y1 - Y0)};
        }
    } else {
        double x0 = std::fmax(xmin, 0), x1 = std::fmin(W, xmax);
        if (x1 > x0) {
            double y0 = std::fmax(ymin, kViewTopRows), y1 = std::fmin(H + kViewTopRows, ymax);
            if (y1 > y0)
                r = CanvasRect{(int32_t)x0, (int32_t)y0, (int32_t)std::ceil(x1 - x0), (int32_t)std::ceil(y1 - y0)};
        }
    }
    // The viewport can narrow a clip already in force but not widen it.
    CanvasRect base = s->saved_clip_enabled ? s->saved_clip : CanvasRect{0, kViewTopRows, W, H};
    int32_t ix0 = std::max(r.x, base.x), iy0 = std::max(r.y, base.y);
    int32_t ix1 = std::min(r.x + r.w, base.x + base.w), iy1 = std::min(r.y + r.h, base.y + base.h);
    CanvasRect out{ix0, iy0, std::max(0, ix1 - ix0), std::max(0, iy1 - iy0)};
    // A frame with nothing in view sets a rectangle of no size. Null would not do here, as it is
    // what screen_sink_clip_restore passes when no clip was on.
    if (r.w <= 0 || r.h <= 0) out = CanvasRect{0, 0, 0, 0};
    canvas_clip_set(app, &out);
}

void screen_sink_clip_restore(void *user)
{
    Application *app = (Application *)user;
    if (app->screen.saved_clip_enabled) canvas_clip_set(app, &app->screen.saved_clip);
    else canvas_clip_set(app, nullptr);
}

void screen_sink_lineweight(int32_t colour, void *user, double millimetres)
{
    Application *app = (Application *)user;
    ScreenViewState *s = &app->screen;
    // Cleared first, so that without a layout, or with lineweights hidden, a weight left by an
    // earlier entity does not carry over and lines are one pixel wide.
    s->lineweight_pixels = 0;
    const LayoutRecord *layout = screen_active_layout(app);
    if (!layout || !layout->display_lineweights)
        return;
    // The plot style's width replaces the entity's for colours that have a row in the table.
    if (s->plot_style_loaded && (layout->plot_flags & 0x20) && colour >= 1 && colour <= 255)
        millimetres = s->plot_style_display.rows[colour].width_mm;
    // Paper millimetres to pixels: 0.5 mm at factor 1 and 4 pixels per millimetre gives 2.
    double px = millimetres * layout->display_lineweight_factor * s->pixels_per_paper_mm;
    // The negated test also turns NaN and negative widths into one pixel. The upper limit bounds
    // the parallel strokes that each line costs.
    if (!(px >= 1)) px = 1;
    if (px > kMaxLineweightPixels) px = kMaxLineweightPixels;
    s->lineweight_pixels = px;
}
