// The screen view renderer: background, sheet, grid, overlay, 2D or 3D passes, grips, UCS icon.
#include "view/view_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "app/document.h"
#include "dialogs/plot_style_display.h"
#include "model/hatch_data.h"
#include "model/layout_record.h"
#include "model/linetypes.h"
#include "modules/module_host.h"
#include "ops/grips.h"
#include "output/viewport.h"
#include "ui/ui_draw.h"
#include "view/canvas.h"
#include "view/cpu_raster.h"
#include "view/gl_surface.h"
#include "view/qora_overlay.h"
#include "view/render_walk.h"
#include "view/screen_images.h"
#include "view/screen_sink.h"
#include "view/screen_text.h"
#include "view/selection_count.h"
#include "view/spatial_index.h"
#include "view/view_coords.h"
#include "files/parallel_run.h"

#include <SDL.h>
#include "model/file_op_guard.h"

namespace {

constexpr double kInchPerMm = 0.03937007874015748;
constexpr int32_t kModeRendered = 4;
constexpr int32_t kGripFillSlot = 150;
constexpr int32_t kGripOutlineSlot = 4;
constexpr size_t kGripComposeMin = 512;  // grips drawn at once from the read-back view

RenderSink screen_sink(Application *app, const LayoutRecord *layout)
{
    RenderSink s{};
    s.on_segment = screen_sink_segment;
    s.on_text = screen_sink_text;
    s.user = app;
    s.pixels_per_unit = app->active_document.view_scale;
    s.apply_linetypes = 1;
    s.on_fill_triangle = screen_sink_triangle;
    s.on_viewport_begin = screen_sink_viewport_clip;
    s.on_viewport_end = screen_sink_clip_restore;
    s.on_image = screen_sink_image;
    s.on_polygon = screen_sink_polygon;
    s.on_lineweight = layout && layout->display_lineweights ? screen_sink_lineweight : nullptr;
    render_sink_from_view(app, &s);
    return s;
}

void draw_sheet(Application *app, const LayoutRecord *layout)
{
    double f = layout->paper_units == 0 ? kInchPerMm : 1;
    double w = layout->paper_width * f, h = layout->paper_height * f;
    Vec3 corner[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    ScreenPoint p[4];
    for (int i = 0; i < 4; ++i) p[i] = model_to_screen(app, corner[i]);
    int32_t bg = app->active_document.options.layout_background;
    const uint8_t rgba[4] = {(uint8_t)(bg >> 16), (uint8_t)(bg >> 8), (uint8_t)bg, 255};
    if (app->screen.exact_raster) {
        double x[4], y[4];
        for (int i = 0; i < 4; ++i) view_anchored_point(app, corner[i], &x[i], &y[i]);
        const double x0[3] = {x[0], x[1], x[2]}, y0[3] = {y[0], y[1], y[2]};
        const double x1[3] = {x[0], x[2], x[3]}, y1[3] = {y[0], y[2], y[3]};
        canvas_set_colour(app, rgba[0], rgba[1], rgba[2], 255);
        view_anchored_triangle(app, x0, y0);
        view_anchored_triangle(app, x1, y1);
    } else {
        const float t0[6] = {p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y};
        const float t1[6] = {p[0].x, p[0].y, p[2].x, p[2].y, p[3].x, p[3].y};
        canvas_triangle(app, t0, rgba);
        canvas_triangle(app, t1, rgba);
    }
    for (int i = 0; i < 4; ++i) view_draw_segment(app, 8, corner[i], corner[(i + 1) % 4]);
    double L = layout->margin_left * f, B = layout->margin_bottom * f;
    double R = w - layout->margin_right * f, T = h - layout->margin_top * f;
    Vec3 pa[4] = {{L, B, 0}, {R, B, 0}, {R, T, 0}, {L, T, 0}};
    for (int i = 0; i < 4; ++i) {
        Vec3 a = pa[i], b = pa[(i + 1) % 4];
        for (int k = 0; k < 32; k += 2) {
            Vec3 s = vec3_add(a, vec3_scale(k / 32.0, vec3_sub(b, a)));
            Vec3 e = vec3_add(a, vec3_scale((k + 1) / 32.0, vec3_sub(b, a)));
            view_draw_segment(app, 8, s, e);
        }
    }
}

void adapt_spacing(double *spacing, double scale)
{
    if (!(*spacing > 0) || !(scale > 0)) return;
    while (*spacing * scale < 12) *spacing *= 10;
    while (*spacing * scale > 120) *spacing /= 10;
}

void draw_grid(Application *app)
{
    GridPlan g;
    if (!view_grid_plan(app, &g)) return;
    canvas_set_colour_value(app, 8);
    if (app->screen.exact_raster) {
        // Grid points by their whole multiples of the spacing, anchored like the lines.
        int64_t kx = (int64_t)std::llround(g.x0 / g.spacing_x), ky = (int64_t)std::llround(g.y0 / g.spacing_y);
        for (int64_t j = 0; j < g.ny; ++j) {
            for (int64_t i = 0; i < g.nx; ++i) {
                double x, y;
                view_anchored_point(app, Vec3{(double)(kx + i) * g.spacing_x, (double)(ky + j) * g.spacing_y, 0}, &x, &y);
                canvas_pixel(app, (int32_t)(view_anchored_pixel(x) + app->screen.anchor_x),
                             (int32_t)(view_anchored_pixel(y) + app->screen.anchor_y));
            }
        }
        canvas_flush(app);
        return;
    }
    for (int64_t j = 0; j < g.ny; ++j) {
        for (int64_t i = 0; i < g.nx; ++i) {
            ScreenPoint p = model_to_screen(app, Vec3{g.x0 + (double)i * g.spacing_x, g.y0 + (double)j * g.spacing_y, 0});
            canvas_point(app, p.x, p.y);
        }
    }
    canvas_flush(app);
}

void draw_overlay(Application *app, const RenderSink *base, bool screen_texts)
{
    const Document *doc = &app->active_document;
    const EntityList *overlay = document_overlay_current(doc);
    if (!overlay) return;
    RenderSink s = *base;
    s.query_only = 1;
    Xform id;
    xform_identity(&id);
    int32_t mode = app->active_document.view_mode;
    if (screen_texts) app->active_document.view_mode = 0;
    for (uint64_t i = 0; i < overlay->count; ++i) {
        const EntityRecord *e = &overlay->items[i];
        bool is_text = std::strcmp(e->name, "$SCREEN_TEXT") == 0;
        if (is_text == screen_texts) render_entity(&doc->drawing, e, &s, id);
    }
    app->active_document.view_mode = mode;
}

// A 2D frame's walk spread over threads: each walks a range of the records into a list of what
// the screen would draw (pixels of whole-pixel lines, or window lines and dots), and the records
// whose drawing needs more than strokes are left to the calling thread, which then puts all of it
// out in the records' order. Only strokes of the kinds below are drawn off the calling thread.
bool parallel_kind(int32_t type)
{
    return type == ENTITY_LINE || type == ENTITY_CIRCLE || type == ENTITY_ARC || type == ENTITY_ELLIPSE ||
           type == ENTITY_POLYLINE || type == ENTITY_POINT || type == ENTITY_SPLINE || type == ENTITY_RAY ||
           type == ENTITY_XLINE;
}

enum FrameOp : uint32_t {
    kOpPixels = 1,  // rgb, n, then n (x, y) window pixels
    kOpLine = 2,    // rgb, x0, y0, x1, y1 (floats)
    kOpDot = 3,     // rgb, x, y (floats)
    kOpWalk = 4,    // the candidate's position (two words): drawn by the calling thread
    kOpChain = 5,   // rgb, n, then n (x, y) window points (floats) of lines from point to point
};

// One thread's share, on a cache line of its own.
struct alignas(64) FramePart {
    std::vector<uint32_t> ops;
    uint64_t culled = 0;
};

struct FrameJob {
    const Application *app;
    const Drawing *d;
    const RenderSink *base;
    const QoraNodalLoads *nodal_loads;
    const uint64_t *indices;  // null: every record
    uint64_t count;
    unsigned parts;
    bool exact;
    bool fixed_colours;  // a stroke's shown colour depends on its colour and selection alone
    AnchoredRange range;
    FramePart part[kParallelMaxParts];
    // Putting out: the pixels before the first record left to the calling thread, composed by
    // bands of rows into the view's pixels read back.
    unsigned cut_part;
    size_t cut_op;
    uint32_t *pixels;
    bool rgba_pixels;  // 0xRRGGBBAA (else 0xAARRGGBB)
    unsigned bands;
    int32_t px0, py0, pw, ph;  // window rectangle of pixels
};

// What the frames of the calling thread keep for the next one: the parts' lists and the pixels
// read back, so that a frame maps and clears no fresh memory.
struct FrameKeep {
    std::vector<uint32_t> ops[kParallelMaxParts];
    std::vector<uint32_t> pixels;
    std::vector<int64_t> grip_cells[kParallelMaxParts];
    std::vector<uint8_t> grip_seen[kParallelMaxParts];
    std::vector<int64_t> grip_picks[kParallelMaxParts];
};
thread_local FrameKeep frame_keep;

// Pixels a run of one colour already holds, for the dots of records within a pixel: a slot keeps
// the pixel and the run it was set in.
constexpr uint32_t kDotSlots = 4096;  // indexed by the top 12 bits of a hash
static_assert(kDotSlots == 1u << 12);

struct FrameSinkUser {
    FrameJob *job;
    std::vector<uint32_t> *ops;
    size_t run;  // header of the last op when it is a pixel run
    uint64_t run_serial;  // counts the runs begun
    struct {
        uint64_t pixel, run;
    } dots[kDotSlots];
    bool refused;  // the record walked asked for more than strokes
    int32_t last_colour;
    uint8_t last_selected;
    uint32_t last_rgb;
    uint32_t last_x, last_y;  // the run's last pixel; last_x = UINT32_MAX when none
};

uint32_t float_bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float bits_float(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Begins a pixel run of the colour unless the last op already is one.
void frame_pixel_run(FrameSinkUser *u, std::vector<uint32_t> &ops, uint32_t rgb)
{
    if (u->run == SIZE_MAX || ops[u->run + 1] != rgb) {
        u->run = ops.size();
        ops.push_back(kOpPixels);
        ops.push_back(rgb);
        ops.push_back(0);
        u->last_x = UINT32_MAX;
        ++u->run_serial;
    }
}

void frame_segment(int32_t colour, uint8_t selected, uint64_t, void *user, Vec3 a, Vec3 b)
{
    FrameSinkUser *u = static_cast<FrameSinkUser *>(user);
    if (u->refused) return;
    const FrameJob *job = u->job;
    uint32_t rgb;
    if (job->fixed_colours && colour == u->last_colour && selected == u->last_selected) {
        rgb = u->last_rgb;
    } else {
        if (!view_segment_colour(job->app, colour, selected, a, b, &rgb)) return;
        u->last_colour = colour;
        u->last_selected = selected;
        u->last_rgb = rgb;
    }
    ViewSegmentEnds ends;
    if (!view_segment_ends(job->app, a, b, &ends)) return;
    std::vector<uint32_t> &ops = *u->ops;
    if (!job->exact) {
        ops.push_back(ends.dot ? kOpDot : kOpLine);
        ops.push_back(rgb);
        ops.push_back(float_bits((float)ends.x0));
        ops.push_back(float_bits((float)ends.y0));
        if (!ends.dot) {
            ops.push_back(float_bits((float)ends.x1));
            ops.push_back(float_bits((float)ends.y1));
        }
        return;
    }
    frame_pixel_run(u, ops, rgb);
    if (a.x == b.x && a.y == b.y && a.z == b.z) {
        // A dot on a pixel this run already set (the same colour, nothing between) adds nothing.
        const int64_t px = view_anchored_pixel(ends.x0), py = view_anchored_pixel(ends.y0);
        const uint64_t key = (uint64_t)(uint32_t)px << 32 | (uint32_t)py;
        auto &slot = u->dots[(key * 0x9E3779B97F4A7C15ull) >> 52];
        if (slot.pixel == key && slot.run == u->run_serial) return;
        slot.pixel = key;
        slot.run = u->run_serial;
    }
    size_t before = ops.size();
    view_anchored_line_append(job->app, job->range, ends.x0, ends.y0, ends.x1, ends.y1, &ops, &u->last_x, &u->last_y);
    ops[u->run + 2] += (uint32_t)((ops.size() - before) / 2);
}

// Pushes one window pixel onto the run, leaving out a repeat of the last one.
inline void frame_pixel(FrameSinkUser *u, std::vector<uint32_t> &ops, int64_t x, int64_t y)
{
    if ((uint32_t)x == u->last_x && (uint32_t)y == u->last_y) return;
    u->last_x = (uint32_t)x;
    u->last_y = (uint32_t)y;
    ops.push_back((uint32_t)x);
    ops.push_back((uint32_t)y);
    ops[u->run + 2] += 1;
}

// The chords of a curve: in whole pixels each point is put on the anchored plane once, and a
// chord between neighbouring pixels is its two ends, in the order view_anchored_line steps them.
void frame_chain(int32_t colour, uint8_t selected, uint64_t index, void *user, const Vec3 *p, int32_t count)
{
    FrameSinkUser *u = static_cast<FrameSinkUser *>(user);
    const FrameJob *job = u->job;
    constexpr int32_t kChainMax = 128;
    if (u->refused || count < 2) return;
    if (!job->fixed_colours || count > kChainMax) {
        for (int32_t i = 1; i < count; ++i) frame_segment(colour, selected, index, user, p[i - 1], p[i]);
        return;
    }
    float window[2 * kChainMax];
    if (!job->exact) {
        // Window lines: one piece when no chord is clipped by the view or has no length.
        const Document *doc = &job->app->active_document;
        const float W = (float)doc->view_width, top = (float)kViewTopRows, bottom = (float)(doc->view_height + kViewTopRows);
        bool whole = true;
        for (int32_t i = 0; i < count && whole; ++i) {
            const ScreenPoint q = model_to_screen(job->app, p[i]);
            whole = q.x >= 0 && q.x <= W && q.y >= top && q.y <= bottom &&
                    !(i > 0 && p[i].x == p[i - 1].x && p[i].y == p[i - 1].y && p[i].z == p[i - 1].z);
            window[2 * i] = q.x;
            window[2 * i + 1] = q.y;
        }
        if (!whole) {
            for (int32_t i = 1; i < count; ++i) frame_segment(colour, selected, index, user, p[i - 1], p[i]);
            return;
        }
    }
    uint32_t rgb;
    if (colour == u->last_colour && selected == u->last_selected) {
        rgb = u->last_rgb;
    } else {
        if (!view_segment_colour(job->app, colour, selected, p[0], p[1], &rgb)) return;
        u->last_colour = colour;
        u->last_selected = selected;
        u->last_rgb = rgb;
    }
    std::vector<uint32_t> &ops = *u->ops;
    if (!job->exact) {
        ops.push_back(kOpChain);
        ops.push_back(rgb);
        ops.push_back((uint32_t)count);
        for (int32_t i = 0; i < 2 * count; ++i) ops.push_back(float_bits(window[i]));
        return;
    }
    frame_pixel_run(u, ops, rgb);
    const AnchoredRange &r = job->range;
    const int64_t ox = job->app->screen.anchor_x, oy = job->app->screen.anchor_y;
    double ax[kChainMax], ay[kChainMax];
    int64_t px[kChainMax], py[kChainMax];
    for (int32_t i = 0; i < count; ++i) {
        view_anchored_point(job->app, p[i], &ax[i], &ay[i]);
        px[i] = std::isfinite(ax[i]) && std::fabs(ax[i]) < 1e15 ? view_anchored_pixel(ax[i]) : INT64_MIN;
        py[i] = std::isfinite(ay[i]) && std::fabs(ay[i]) < 1e15 ? view_anchored_pixel(ay[i]) : INT64_MIN;
    }
    auto inside = [&](int32_t i) { return px[i] >= r.x0 && px[i] < r.x1 && py[i] >= r.y0 && py[i] < r.y1; };
    for (int32_t i = 1; i < count; ++i) {
        const int64_t dx = px[i] - px[i - 1], dy = py[i] - py[i - 1];
        if (inside(i - 1) && inside(i) && dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
            // Stepped from the end lower along the major axis.
            const bool swap = std::llabs(dx) >= std::llabs(dy) ? dx < 0 : dy < 0;
            const int32_t first = swap ? i : i - 1, second = swap ? i - 1 : i;
            frame_pixel(u, ops, px[first] + ox, py[first] + oy);
            if (dx || dy) frame_pixel(u, ops, px[second] + ox, py[second] + oy);
            continue;
        }
        size_t before = ops.size();
        view_anchored_line_append(job->app, r, ax[i - 1], ay[i - 1], ax[i], ay[i], &ops, &u->last_x, &u->last_y);
        ops[u->run + 2] += (uint32_t)((ops.size() - before) / 2);
    }
}

void frame_refuse_text(const EntityRecord *, int32_t, uint8_t, uint64_t, void *user, Xform)
{
    static_cast<FrameSinkUser *>(user)->refused = true;
}
void frame_refuse_triangle(int32_t, uint8_t, void *user, Vec3, Vec3, Vec3)
{
    static_cast<FrameSinkUser *>(user)->refused = true;
}
void frame_refuse_viewport(const EntityRecord *, void *user, Xform)
{
    static_cast<FrameSinkUser *>(user)->refused = true;
}
void frame_refuse_end(void *user)
{
    static_cast<FrameSinkUser *>(user)->refused = true;
}

void frame_walk_op(FrameSinkUser *u, uint64_t k)
{
    u->ops->push_back(kOpWalk);
    u->ops->push_back((uint32_t)k);
    u->ops->push_back((uint32_t)(k >> 32));
    u->run = SIZE_MAX;
    u->last_x = UINT32_MAX;
}

void frame_part_walk(void *ctx, unsigned p)
{
    FrameJob *job = static_cast<FrameJob *>(ctx);
    const uint64_t first = job->count / job->parts * p;
    const uint64_t end = p + 1 == job->parts ? job->count : job->count / job->parts * (p + 1);
    std::vector<uint32_t> ops = std::move(job->part[p].ops);
    ops.clear();
    ops.reserve((size_t)(end - first) * 16);
    FrameSinkUser *held = new FrameSinkUser{};
    FrameSinkUser &user = *held;
    user.job = job;
    user.ops = &ops;
    user.run = SIZE_MAX;
    user.last_colour = INT32_MIN;
    user.last_x = user.last_y = UINT32_MAX;
    RenderSink sink = *job->base;
    sink.user = &user;
    sink.on_segment = frame_segment;
    sink.on_chain = frame_chain;
    sink.on_text = frame_refuse_text;
    sink.on_triangle = frame_refuse_triangle;
    sink.on_fill_triangle = frame_refuse_triangle;
    sink.on_lit_triangle = nullptr;
    sink.on_image = frame_refuse_text;
    sink.on_polygon = frame_refuse_text;
    sink.on_viewport_begin = frame_refuse_viewport;
    sink.on_viewport_end = frame_refuse_end;
    sink.qora_nodal_loads = job->nodal_loads;
    sink.culled_count = 0;
    RenderWalk walk;
    render_walk_begin(&walk, job->d, &sink);
    Xform id;
    xform_identity(&id);
    for (uint64_t k = first; k < end; ++k) {
        const EntityRecord *e = &job->d->entities.items[job->indices ? job->indices[k] : k];
        if (k + 4 < end) {
            // A few records ahead: the walk reads their first lines and their kept-record slot.
            const char *next = (const char *)&job->d->entities.items[job->indices ? job->indices[k + 4] : k + 4];
            __builtin_prefetch(next);
            __builtin_prefetch(next + 128);
            __builtin_prefetch(next + 256);
        }
        if (!parallel_kind(e->type)) {
            frame_walk_op(&user, k);
            continue;
        }
        const size_t mark = ops.size(), run = user.run;
        const uint32_t run_pixels = run != SIZE_MAX ? ops[run + 2] : 0;
        const uint64_t culled = sink.culled_count;
        EntityListOfOne holder;
        render_walk_list(&walk, entity_list_of_one(&holder, e), 0, 0, 0, id, 0);
        if (user.refused) {
            ops.resize(mark);
            user.run = run;
            if (run != SIZE_MAX) ops[run + 2] = run_pixels;
            user.refused = false;
            user.last_x = UINT32_MAX;
            sink.culled_count = culled;
            frame_walk_op(&user, k);
        }
    }
    render_walk_end(&walk);
    delete held;
    job->part[p].ops = std::move(ops);
    job->part[p].culled = sink.culled_count;
}

// One band of rows of the read-back pixels: every pixel run before the cut, in order, that
// falls in it.
void frame_compose_band(void *ctx, unsigned band)
{
    FrameJob *job = static_cast<FrameJob *>(ctx);
    const int32_t rows = (job->ph + (int32_t)job->bands - 1) / (int32_t)job->bands;
    const int32_t y0 = job->py0 + rows * (int32_t)band, y1 = std::min(job->py0 + job->ph, y0 + rows);
    if (y0 >= y1) return;
    for (unsigned p = 0; p <= job->cut_part && p < job->parts; ++p) {
        const std::vector<uint32_t> &ops = job->part[p].ops;
        const size_t end = p == job->cut_part ? job->cut_op : ops.size();
        for (size_t i = 0; i < end;) {
            const uint32_t v = job->rgba_pixels ? ops[i + 1] << 8 | 0xFFu : 0xFF000000u | ops[i + 1], n = ops[i + 2];
            const uint32_t *xy = &ops[i + 3];
            i += 3 + 2 * (size_t)n;
            for (uint32_t k = 0; k < n; ++k) {
                const int32_t y = (int32_t)xy[2 * k + 1];
                if (y < y0 || y >= y1) continue;
                job->pixels[(size_t)(y - job->py0) * (size_t)job->pw + (size_t)((int32_t)xy[2 * k] - job->px0)] = v;
            }
        }
    }
}

// The pixel runs before the first record left to the calling thread, put over the view at once
// from the view's own pixels read back; false (nothing drawn) when they cannot be read.
bool frame_compose(Application *app, FrameJob *job)
{
    if (!app->renderer) return false;
    job->cut_part = job->parts;
    job->cut_op = 0;
    for (unsigned p = 0; p < job->parts && job->cut_part == job->parts; ++p) {
        const std::vector<uint32_t> &ops = job->part[p].ops;
        for (size_t i = 0; i < ops.size(); i += 3 + 2 * (size_t)ops[i + 2]) {
            if (ops[i] != kOpPixels) {
                job->cut_part = p;
                job->cut_op = i;
                break;
            }
        }
    }
    const AnchoredRange &r = job->range;
    job->px0 = (int32_t)(r.x0 + app->screen.anchor_x);
    job->py0 = (int32_t)(r.y0 + app->screen.anchor_y);
    job->pw = (int32_t)(r.x1 - r.x0);
    job->ph = (int32_t)(r.y1 - r.y0);
    if (job->pw <= 0 || job->ph <= 0) return true;
    std::vector<uint32_t> &pixels = frame_keep.pixels;
    if (pixels.size() < (size_t)job->pw * (size_t)job->ph) pixels.resize((size_t)job->pw * (size_t)job->ph);
    canvas_flush(app);
    // A target texture of 32-bit pixels (the shell's kept view) takes the pixels back in its own
    // format, with no texture between.
    SDL_Texture *target = SDL_GetRenderTarget(app->renderer);
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    if (target && (SDL_QueryTexture(target, &format, nullptr, nullptr, nullptr) != 0 ||
                   (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGBA8888))) {
        target = nullptr;
        format = SDL_PIXELFORMAT_ARGB8888;
    }
    job->rgba_pixels = format == SDL_PIXELFORMAT_RGBA8888;
    SDL_Rect rect{job->px0, job->py0, job->pw, job->ph};
    if (SDL_RenderReadPixels(app->renderer, &rect, format, pixels.data(), job->pw * 4) != 0)
        return false;
    job->pixels = pixels.data();
    // Every band reads all the runs: a few bands share the writes.
    job->bands = std::min(job->parts, 4u);
    parallel_run(job->bands, frame_compose_band, job);
    job->pixels = nullptr;
    if (target) return SDL_UpdateTexture(target, &rect, pixels.data(), job->pw * 4) == 0;
    return canvas_pixels_copy(app, pixels.data(), job->pw, job->ph, job->px0, job->py0);
}

bool draw_2d_parallel(Application *app, RenderSink *sink, const Drawing *d, const uint64_t *indices, uint64_t count,
                      RenderWalk *walk, RenderWalk *fill_walk, unsigned parts)
{
    FrameJob *job = new FrameJob();
    job->app = app;
    job->d = d;
    job->base = sink;
    job->indices = indices;
    job->count = count;
    job->parts = parts;
    job->exact = app->screen.exact_raster != 0;
    job->fixed_colours = !app->pan_active && !app->orbit_active;
    if (job->exact && !view_anchored_range(app, &job->range)) job->range = AnchoredRange{0, 0, 0, 0};
    // The analysis loads are read here once, as the walk would on its first LINE.
    QoraNodalLoads *loads = sink->query_only ? nullptr : qora_nodal_loads_read(d);
    job->nodal_loads = loads;
    for (unsigned p = 0; p < parts; ++p) job->part[p].ops = std::move(frame_keep.ops[p]);
    parallel_run(parts, frame_part_walk, job);
    qora_nodal_loads_free(loads);

    unsigned from_part = 0;
    size_t from_op = 0;
    if (job->exact && frame_compose(app, job)) {
        from_part = job->cut_part;
        from_op = job->cut_op;
    }
    Xform id;
    xform_identity(&id);
    uint32_t last_rgb = UINT32_MAX;
    bool going = true;
    for (unsigned p = 0; p < parts; ++p) sink->culled_count += job->part[p].culled;
    for (unsigned p = from_part; p < parts && going; ++p) {
        const std::vector<uint32_t> &ops = job->part[p].ops;
        for (size_t i = p == from_part ? from_op : 0; i < ops.size() && going;) {
            const uint32_t op = ops[i];
            if (op == kOpWalk) {
                uint64_t k = (uint64_t)ops[i + 1] | (uint64_t)ops[i + 2] << 32;
                i += 3;
                const EntityRecord *e = &std::as_const(d->entities).items[indices ? indices[k] : k];
                EntityListOfOne holder;
                const EntityList *one = entity_list_of_one(&holder, e);
                bool solid = (e->type == ENTITY_3DFACE && std::strcmp(e->name, "SOLID") == 0) ||
                             (e->type == ENTITY_HATCH && e->hatch && e->hatch->solid);
                if (solid) render_walk_list(fill_walk, one, 0, 0, 0, id, 0);
                going = render_walk_list(walk, one, 0, 0, 0, id, 0);
                last_rgb = UINT32_MAX;
                continue;
            }
            const uint32_t rgb = ops[i + 1];
            last_rgb = rgb;
            canvas_set_colour(app, (uint8_t)(rgb >> 16), (uint8_t)(rgb >> 8), (uint8_t)rgb, 255);
            if (op == kOpPixels) {
                const uint32_t n = ops[i + 2];
                const uint32_t *xy = &ops[i + 3];
                i += 3 + 2 * (size_t)n;
                for (uint32_t k = 0; k < n; ++k) canvas_pixel(app, (int32_t)xy[2 * k], (int32_t)xy[2 * k + 1]);
            } else if (op == kOpChain) {
                const uint32_t n = ops[i + 2];
                float xy[256];
                for (uint32_t k = 0; k < 2 * n; ++k) xy[k] = bits_float(ops[i + 3 + k]);
                canvas_lines(app, xy, (int32_t)n);
                i += 3 + 2 * (size_t)n;
            } else if (op == kOpLine) {
                canvas_line(app, bits_float(ops[i + 2]), bits_float(ops[i + 3]), bits_float(ops[i + 4]),
                            bits_float(ops[i + 5]));
                i += 6;
            } else {
                canvas_point(app, bits_float(ops[i + 2]), bits_float(ops[i + 3]));
                i += 4;
            }
        }
    }
    // The canvas colour the last stroke left, as drawing them one by one would.
    if (last_rgb == UINT32_MAX && from_part > 0) {
        for (unsigned p = std::min(from_part, parts); p-- > 0 && last_rgb == UINT32_MAX;) {
            const std::vector<uint32_t> &ops = job->part[p].ops;
            const size_t end = p == from_part ? from_op : ops.size();
            for (size_t i = 0; i < end; i += 3 + 2 * (size_t)ops[i + 2]) last_rgb = ops[i + 1];
        }
    }
    if (last_rgb != UINT32_MAX)
        canvas_set_colour(app, (uint8_t)(last_rgb >> 16), (uint8_t)(last_rgb >> 8), (uint8_t)last_rgb, 255);
    for (unsigned p = 0; p < parts; ++p) {
        // A list far larger than this frame needed (a view zoomed in after the whole drawing)
        // gives its memory back.
        std::vector<uint32_t> &ops = job->part[p].ops;
        if (ops.capacity() > 4 * ops.size() + (1u << 20)) std::vector<uint32_t>().swap(ops);
        frame_keep.ops[p] = std::move(ops);
    }
    delete job;
    return going;
}

void draw_2d(Application *app, RenderSink *sink)
{
    Document *doc = &app->active_document;
    Drawing *d = &doc->drawing;
    RenderSink fill{};
    fill.on_triangle = screen_sink_triangle;
    fill.pixels_per_unit = doc->view_scale;
    fill.user = app;
    render_sink_from_view(app, &fill);
    Xform id;
    xform_identity(&id);
    // Entity by entity, as render_entity draws them (index 0, depth 0), with the walks' lookups
    // built once for the frame.
    RenderWalk fill_walk, walk;
    render_walk_begin(&fill_walk, d, &fill);
    render_walk_begin(&walk, d, sink);
    // Only the records whose boxes reach the view, when the spatial index serves the drawing
    // (analysis overlays draw from the whole drawing, so they walk everything).
    SpatialCandidates near{};
    bool indexed = false;
    const bool analysis = spatial_index_has_analysis(d) || qora_nodal_loads_present(d);
    if (sink->cull && sink->view_box_test && sink->view_code == 0 && !analysis) {
        double margin = 32.0 / std::fmax(sink->pixels_per_unit, 1e-12);
        const double *v = sink->view_box;
        indexed = spatial_index_query(d, v[0], v[1], v[2], v[3], margin, &near);
    }
    uint64_t count = indexed ? near.count : d->entities.count;
    // Threads draw strokes only where the screen state stays as the frame began: no lineweights,
    // no recorder, no file operation that may stop the walk, no analysis overlay.
    const ScreenViewState *st = &app->screen;
    unsigned parts = 1;
    if (count >= view_parallel_min_entities && !analysis && !sink->on_lineweight && !(st->lineweight_pixels > 1.01) &&
        !st->recorder && file_op_guard.depth <= 0 && sink->view_code == 0 && doc->view_mode == 0)
        parts = parallel_threads(kParallelMaxParts);
    if (parts > 1) {
        draw_2d_parallel(app, sink, d, indexed ? near.items : nullptr, count, &walk, &fill_walk, parts);
    } else {
        for (uint64_t k = 0; k < count; ++k) {
            const EntityRecord *e = &std::as_const(d->entities).items[indexed ? near.items[k] : k];
            EntityListOfOne holder;
            const EntityList *one = entity_list_of_one(&holder, e);
            bool solid = (e->type == ENTITY_3DFACE && std::strcmp(e->name, "SOLID") == 0) ||
                         (e->type == ENTITY_HATCH && e->hatch && e->hatch->solid);
            if (solid) render_walk_list(&fill_walk, one, 0, 0, 0, id, 0);
            if (!render_walk_list(&walk, one, 0, 0, 0, id, 0)) break;
        }
    }
    render_walk_end(&walk);
    render_walk_end(&fill_walk);
    spatial_candidates_free(&near);
}

void draw_3d(Application *app, RenderSink *sink, const LayoutRecord *layout)
{
    Document *doc = &app->active_document;
    if (!cpu_raster_prepare(app)) {
        render_drawing(&doc->drawing, sink);
        return;
    }
    int32_t gpu = kGlPassFallback;
    if (doc->options.gpu_surfaces && app->graphics_mode != 2 && !layout) gpu = gl_surface_pass(app);
    if (gpu == kGlPassSuccess || gpu == kGlPassDeferred) {
        if (doc->view_mode == kModeRendered && gpu == kGlPassDeferred) cpu_raster_transparency_pass(app);
    } else {
        RenderSink cpu{};
        cpu.on_triangle = cpu_raster_triangle_flat;
        cpu.on_lit_triangle = cpu_raster_triangle;
        cpu.pixels_per_unit = doc->view_scale;
        cpu.user = app;
        render_sink_from_view(app, &cpu);
        app->screen.raster_pass = 0;
        render_drawing(&doc->drawing, &cpu);
        if (doc->view_mode == kModeRendered) cpu_raster_transparency_pass(app);
    }
    canvas_image(app, app->screen.color_buffer, doc->view_width, doc->view_height, 0, kViewTopRows);
    render_drawing(&doc->drawing, sink);
}

// The window pixel a grip is centred on.
void grip_pixel(Application *app, const ViewFrame &frame, Vec3 w, int32_t *x, int32_t *y)
{
    if (app->screen.exact_raster) {
        double ax, ay;
        view_anchored_point(app, w, &ax, &ay);
        *x = (int32_t)(view_anchored_pixel(ax) + app->screen.anchor_x);
        *y = (int32_t)(view_anchored_pixel(ay) + app->screen.anchor_y);
    } else {
        ScreenPoint p = view_model_to_screen(&frame, w);
        *x = (int32_t)p.x;
        *y = (int32_t)p.y;
    }
}

// The grips of a range of the entities as cells of the grip area, in order, for one part.
struct GripCells {
    Application *app;
    ViewFrame frame;
    int64_t x0, y0, cols, rows;
    uint64_t count;
    unsigned parts;
    std::vector<int64_t> cells[kParallelMaxParts];
};

void grip_cells_part(void *ctx, unsigned part)
{
    GripCells *g = static_cast<GripCells *>(ctx);
    const Drawing *d = &g->app->active_document.drawing;
    const uint64_t first = g->count / g->parts * part, end = part + 1 == g->parts ? g->count : g->count / g->parts * (part + 1);
    std::vector<int64_t> &out = g->cells[part];
    Vec3 pts[kGripLimit];
    const ScreenViewState &st = g->app->screen;
    const bool plan_pixels = st.exact_raster && g->app->active_document.view_code == 0;
    const double scale = g->app->active_document.view_scale, frac_x = st.frac_x, frac_y = st.frac_y;
    const int64_t anchor_x = st.anchor_x, anchor_y = st.anchor_y;
    for (uint64_t i = first; i < end; ++i) {
        const EntityRecord *e = &std::as_const(d->entities).items[i];
        if (!e->selected) continue;
        if (e->layer >= 0 && (uint64_t)e->layer < d->layer_count &&
            (!d->layers[e->layer].on || d->layers[e->layer].locked))
            continue;
        uint64_t n = entity_grip_points(d, e, pts, kGripLimit);
        for (uint64_t k = 0; k < n && k < (uint64_t)kGripLimit; ++k) {
            int32_t x, y;
            if (plan_pixels) {
                // As grip_pixel places it on the anchored plane of a plan view.
                x = (int32_t)(view_anchored_pixel(pts[k].x * scale + frac_x) + anchor_x);
                y = (int32_t)(view_anchored_pixel(frac_y - pts[k].y * scale) + anchor_y);
            } else {
                grip_pixel(g->app, g->frame, pts[k], &x, &y);
            }
            const int64_t cx = (int64_t)x - g->x0, cy = (int64_t)y - g->y0;
            if (cx >= 0 && cx < g->cols && cy >= 0 && cy < g->rows) out.push_back(cy * g->cols + cx);
        }
    }
}

// Many grips are put in the view's pixels read back, by bands of rows on several threads. A
// band takes, of the grips on one pixel whose squares reach it, only the last (its square covers
// every pixel of the earlier ones), and fills and then outlines them in the order drawn.
struct GripCompose {
    const GripCells *cells;
    uint32_t fill, outline;   // 0xAARRGGBB
    int32_t g;
    uint32_t *pixels;
    int32_t px0, py0, pw, ph;
    unsigned bands;
    std::vector<uint8_t> *seen;   // a band's own, kept by the calling thread
    std::vector<int64_t> *picks;
};

void grip_compose_band(void *ctx, unsigned band)
{
    GripCompose *c = static_cast<GripCompose *>(ctx);
    const GripCells &cells = *c->cells;
    const int32_t rows = (c->ph + (int32_t)c->bands - 1) / (int32_t)c->bands;
    const int32_t y0 = c->py0 + rows * (int32_t)band, y1 = std::min(c->py0 + c->ph, y0 + rows);
    if (y0 >= y1) return;
    const int32_t x0 = c->px0, x1 = c->px0 + c->pw, g = c->g;
    // Rows of cells whose squares reach the band.
    const int64_t r0 = std::max<int64_t>(0, (int64_t)y0 - g - 1 - cells.y0);
    const int64_t r1 = std::min<int64_t>(cells.rows, (int64_t)y1 + g + 1 - cells.y0);
    if (r0 >= r1) return;
    const int64_t first = r0 * cells.cols, end = r1 * cells.cols;
    std::vector<uint8_t> &seen = c->seen[band];
    std::vector<int64_t> &picks = c->picks[band];
    seen.assign((size_t)(end - first), 0);
    picks.clear();
    for (unsigned p = cells.parts; p-- > 0;) {
        const std::vector<int64_t> &list = cells.cells[p];
        for (size_t k = list.size(); k-- > 0;) {
            const int64_t cell = list[k];
            if (cell < first || cell >= end) continue;
            uint8_t &s = seen[(size_t)(cell - first)];
            if (s) continue;
            s = 1;
            picks.push_back(cell);
        }
    }
    auto span = [&](int32_t y, int32_t from, int32_t to, uint32_t v) {
        if (y < y0 || y >= y1) return;
        from = std::max(from, x0);
        to = std::min(to, x1 - 1);
        uint32_t *row = c->pixels + (size_t)(y - c->py0) * (size_t)c->pw - x0;
        for (int32_t x = from; x <= to; ++x) row[x] = v;
    };
    for (size_t k = picks.size(); k-- > 0;) {
        const int32_t x = (int32_t)(picks[k] % cells.cols + cells.x0), y = (int32_t)(picks[k] / cells.cols + cells.y0);
        for (int32_t r = y - g; r <= y + g; ++r) span(r, x - g, x + g, c->fill);
        span(y - g - 1, x - g - 1, x + g + 1, c->outline);
        span(y + g + 1, x - g - 1, x + g + 1, c->outline);
        for (int32_t r = y - g; r <= y + g; ++r) {
            span(r, x - g - 1, x - g - 1, c->outline);
            span(r, x + g + 1, x + g + 1, c->outline);
        }
    }
}

bool grips_compose(Application *app, const GripCells &cells, int32_t g)
{
    GripCompose c;
    c.cells = &cells;
    // The colours ui_rect_fill and ui_rect_outline set for the slots (an empty rectangle draws nothing).
    ui_rect_fill(app, 0, 0, 0, 0, kGripFillSlot);
    const uint8_t *rgba = app->screen.rgba;
    c.fill = 0xFF000000u | (uint32_t)rgba[0] << 16 | (uint32_t)rgba[1] << 8 | rgba[2];
    ui_rect_fill(app, 0, 0, 0, 0, kGripOutlineSlot);
    c.outline = 0xFF000000u | (uint32_t)rgba[0] << 16 | (uint32_t)rgba[1] << 8 | rgba[2];
    c.g = g;
    int32_t ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(app->renderer, &ow, &oh) != 0) return false;
    CanvasRect clip{0, 0, ow, oh};
    if (app->screen.clip_on) {
        const CanvasRect &r = app->screen.clip;
        const int32_t cx0 = std::max(0, r.x), cy0 = std::max(0, r.y);
        clip = CanvasRect{cx0, cy0, std::min(ow, r.x + r.w) - cx0, std::min(oh, r.y + r.h) - cy0};
    }
    if (clip.w <= 0 || clip.h <= 0) return true;
    c.px0 = clip.x;
    c.py0 = clip.y;
    c.pw = clip.w;
    c.ph = clip.h;
    std::vector<uint32_t> &pixels = frame_keep.pixels;
    if (pixels.size() < (size_t)c.pw * (size_t)c.ph) pixels.resize((size_t)c.pw * (size_t)c.ph);
    canvas_flush(app);
    SDL_Rect rect{c.px0, c.py0, c.pw, c.ph};
    if (SDL_RenderReadPixels(app->renderer, &rect, SDL_PIXELFORMAT_ARGB8888, pixels.data(), c.pw * 4) != 0)
        return false;
    c.pixels = pixels.data();
    c.bands = std::min(parallel_threads(8), 4u);
    c.seen = frame_keep.grip_seen;
    c.picks = frame_keep.grip_picks;
    parallel_run(c.bands, grip_compose_band, &c);
    if (!canvas_pixels_copy(app, pixels.data(), c.pw, c.ph, c.px0, c.py0)) return false;
    // The colour the last outline left, as drawing them one by one would.
    ui_rect_fill(app, 0, 0, 0, 0, kGripOutlineSlot);
    return true;
}

void draw_grips(Application *app)
{
    const Document *doc = &app->active_document;
    const int32_t g = doc->options.grip_size;
    // A grip square covers every pixel of any earlier one on the same pixel, so of the grips on
    // one pixel only the last is drawn: the same picture when thousands of grips share pixels.
    // Squares wholly outside the view draw nothing and are left out.
    const int32_t reach = std::max(g, 0) + 2;
    GripCells cells;
    cells.app = app;
    cells.frame = view_frame_of_application(app);
    cells.x0 = -reach;
    cells.y0 = kViewTopRows - reach;
    cells.cols = (int64_t)doc->view_width + 2 * reach;
    cells.rows = (int64_t)doc->view_height + 2 * reach;
    if (cells.cols <= 0 || cells.rows <= 0) return;
    cells.count = doc->drawing.entities.count;
    // With nothing selected there is no grip (the count is kept by chunk between frames).
    if (cells.count >= 20000 && view_selected_count(&doc->drawing.entities) == 0) return;
    // The entities' grips are found on several threads, a range each, and kept in order.
    cells.parts = cells.count >= 20000 ? parallel_threads(kParallelMaxParts) : 1;
    for (unsigned p = 0; p < cells.parts; ++p) {
        cells.cells[p] = std::move(frame_keep.grip_cells[p]);
        cells.cells[p].clear();
    }
    parallel_run(cells.parts, grip_cells_part, &cells);
    size_t found = 0;
    for (unsigned p = 0; p < cells.parts; ++p) found += cells.cells[p].size();
    auto keep = [&]() {
        for (unsigned p = 0; p < cells.parts; ++p) {
            std::vector<int64_t> &c = cells.cells[p];
            if (c.capacity() > 4 * c.size() + (1u << 20)) std::vector<int64_t>().swap(c);
            frame_keep.grip_cells[p] = std::move(c);
        }
    };
    if (found == 0) {
        keep();
        return;
    }
    if (found >= kGripComposeMin && g >= 0 && app->renderer && !app->screen.recorder && grips_compose(app, cells, g)) {
        keep();
        return;
    }
    std::vector<uint8_t> seen((size_t)(cells.cols * cells.rows), 0);
    std::vector<uint8_t> last[kParallelMaxParts];
    for (unsigned p = cells.parts; p-- > 0;) {
        const std::vector<int64_t> &c = cells.cells[p];
        last[p].assign(c.size(), 0);
        for (size_t k = c.size(); k-- > 0;) {
            uint8_t &s = seen[(size_t)c[k]];
            if (!s) last[p][k] = s = 1;
        }
    }
    for (unsigned p = 0; p < cells.parts; ++p)
        for (size_t k = 0; k < cells.cells[p].size(); ++k) {
            if (!last[p][k]) continue;
            const int64_t cell = cells.cells[p][k];
            const int32_t x = (int32_t)(cell % cells.cols + cells.x0), y = (int32_t)(cell / cells.cols + cells.y0);
            ui_rect_fill(app, x - g, y - g, 2 * g + 1, 2 * g + 1, kGripFillSlot);
            ui_rect_outline(app, x - g - 1, y - g - 1, 2 * g + 3, 2 * g + 3, kGripOutlineSlot);
        }
    keep();
}

void draw_ucs_icon(Application *app)
{
    const Document *doc = &app->active_document;
    int32_t W = doc->view_width, H = doc->view_height;
    ScreenPoint o = model_to_screen(app, doc->ucs_origin);
    float ix, iy;
    int32_t caption;
    if (o.x >= 80 && o.x <= W - 80 && o.y >= 136 && o.y <= H - 24) {
        ix = (float)(int32_t)o.x;
        iy = (float)(int32_t)o.y;
        caption = (int32_t)o.x - 12;
    } else {
        ix = 70;
        iy = (float)(H - 9);
        caption = 58;
    }
    const Vec3 axes[3] = {doc->ucs_x_axis, doc->ucs_y_axis, vec3_cross(doc->ucs_x_axis, doc->ucs_y_axis)};
    const int32_t colours[3] = {1, 3, 4};
    const char *const letters[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        Vec3 q = view_project(doc->view_code, axes[i]);
        double vx = q.x, vy = -q.y, len = std::hypot(vx, vy);
        if (len < 1e-9) {
            ui_rect_outline(app, (int32_t)ix - 3, (int32_t)iy - 3, 7, 7, colours[i]);
            ui_text(app, (int32_t)ix + 7, (int32_t)iy + 5, letters[i], colours[i]);
            continue;
        }
        double ux = vx / len, uy = vy / len;
        double ex = ix + 50 * vx, ey = iy + 50 * vy;
        canvas_set_colour_value(app, colours[i]);
        canvas_line(app, ix, iy, (float)ex, (float)ey);
        double bx = ex - 6 * ux, by = ey - 6 * uy;
        canvas_line(app, (float)ex, (float)ey, (float)(bx + 3 * uy), (float)(by - 3 * ux));
        canvas_line(app, (float)ex, (float)ey, (float)(bx - 3 * uy), (float)(by + 3 * ux));
        ui_text(app, (int32_t)(ex + 9 * ux) - 4, (int32_t)(ey + 9 * uy) - 7, letters[i], colours[i]);
    }
    ui_text(app, caption, (int32_t)iy + 24, "UCS", 8);
}

}  // namespace

uint64_t view_parallel_min_entities = 20000;
bool view_level_of_detail = true;

void view_render_ucs_icon(Application *app)
{
    const Document *doc = &app->active_document;
    if (!doc->axes_on) return;
    CanvasRect view{0, kViewTopRows, doc->view_width, doc->view_height};
    canvas_clip_set(app, &view);
    app->screen.view_render_active = 1;
    draw_ucs_icon(app);
    canvas_flush(app);
    app->screen.view_render_active = 0;
    canvas_clip_set(app, nullptr);
}

bool view_grid_plan(const Application *app, GridPlan *plan)
{
    const Document *doc = &app->active_document;
    if (!doc->grid_on || doc->view_code != 0) return false;
    double scale = doc->view_scale;
    double sx = doc->grid_spacing, sy = doc->options.grid_y;
    if (doc->options.adaptive_grid) {
        adapt_spacing(&sx, scale);
        adapt_spacing(&sy, scale);
    }
    if (!(scale * sx >= 2) || !(scale * sy >= 2)) return false;
    double fx = std::ceil(doc->view_width / (scale * sx)) + 2, fy = std::ceil(doc->view_height / (scale * sy)) + 2;
    int64_t nx = (int64_t)std::fmin(fx, (double)kGridAxisLimit), ny = (int64_t)std::fmin(fy, (double)kGridAxisLimit);
    if (nx <= 0 || ny <= 0 || nx * ny > kGridPointLimit) return false;
    Vec3 c = screen_to_workplane(app, 0, doc->view_height + kViewTopRows);
    plan->spacing_x = sx;
    plan->spacing_y = sy;
    plan->nx = nx;
    plan->ny = ny;
    plan->x0 = std::ceil(c.x / sx) * sx;
    plan->y0 = std::ceil(c.y / sy) * sy;
    return true;
}

void view_render(Application *app)
{
    Document *doc = &app->active_document;
    ScreenViewState *st = &app->screen;
    layout_plotstyle_load(app);
    const LayoutRecord *layout = screen_active_layout(app);
    st->lineweight_pixels = 0;
    st->pixels_per_paper_mm = doc->view_scale;
    if (layout && layout->paper_units == 0) st->pixels_per_paper_mm = doc->view_scale / 25.4;
    st->view_render_active = 1;
    // Depth-tested drawing before this frame's buffers are ready must not read an older frame's.
    st->z_buffer_live = 0;
    // Model space through a viewport needs the layouts' paper view; until a viewport is found the
    // layout is drawn as in paper space.
    if (layout && doc->drawing.model_space_in_layout) (void)layout_active_viewport(doc);

    int32_t W = doc->view_width, H = doc->view_height;
    if (st->exact_raster && !st->anchor_kept) view_anchor_frame(app);
    CanvasRect view{0, kViewTopRows, W, H};
    if (st->strip_on) {
        int32_t x0 = std::max(view.x, st->strip.x), y0 = std::max(view.y, st->strip.y);
        int32_t x1 = std::min(view.x + view.w, st->strip.x + st->strip.w);
        int32_t y1 = std::min(view.y + view.h, st->strip.y + st->strip.h);
        view = CanvasRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    canvas_clip_set(app, &view);
    int32_t bg = layout ? kLayoutBackgroundRgb : doc->options.model_background;
    canvas_set_colour(app, (uint8_t)(bg >> 16), (uint8_t)(bg >> 8), (uint8_t)bg, 255);
    canvas_fill_rect(app, view.x, view.y, view.w, view.h);
    if (layout) draw_sheet(app, layout);
    draw_grid(app);
    RenderSink sink = screen_sink(app, layout);
    if (st->strip_on && doc->view_scale > 0) {
        // Only what reaches the strip (with room for line widths), within what the whole view
        // would draw: the same records, in the same order, as the full frame has there.
        double m = 32;
        double s = doc->view_scale;
        double sx0 = (view.x - m - doc->pan_x) / s, sx1 = (view.x + view.w + m - doc->pan_x) / s;
        double bottom = (double)(H + kViewTopRows);
        double sy0 = (bottom - (view.y + view.h) - m - doc->pan_y) / s, sy1 = (bottom - view.y + m - doc->pan_y) / s;
        sink.view_box[0] = std::fmax(sink.view_box[0], sx0);
        sink.view_box[1] = std::fmax(sink.view_box[1], sy0);
        sink.view_box[2] = std::fmin(sink.view_box[2], sx1);
        sink.view_box[3] = std::fmin(sink.view_box[3], sy1);
    }
    draw_overlay(app, &sink, false);
    if (doc->view_mode == 0) {
        sink.sub_pixel_dots = view_level_of_detail ? 1 : 0;
        draw_2d(app, &sink);
        sink.sub_pixel_dots = 0;
    }
    else draw_3d(app, &sink, layout);
    canvas_flush(app);
    st->z_buffer_live = 0;
    draw_overlay(app, &sink, true);
    if (doc->options.grips) draw_grips(app);
    // A kept whole-pixel view leaves the icon out: it stays put when the drawing pans.
    if (doc->axes_on && !st->exact_raster) draw_ucs_icon(app);
    canvas_flush(app);
    canvas_clip_set(app, nullptr);
    st->view_render_active = 0;
    st->lineweight_pixels = 0;
}
