// WIPEOUT fills and IMAGE pictures on the screen.
#include "view/screen_images.h"

#include <cmath>
#include <cstdlib>

#include "app/document.h"
#include "dialogs/material_images.h"
#include "model/memory.h"
#include "view/canvas.h"
#include "view/screen_sink.h"
#include "view/view_coords.h"

namespace {

// The view rectangle, cut by the canvas clip when clipping is on.
CanvasRect fill_area(const Application *app)
{
    const Document *doc = &app->active_document;
    CanvasRect r{0, kViewTopRows, doc->view_width, doc->view_height};
    CanvasRect clip;
    // The result may be empty but never has a negative size: a clip beside the view gives w or h
    // of 0, which the callers test before drawing.
    if (canvas_clip_get(app, &clip)) {
        int32_t x0 = std::max(r.x, clip.x), y0 = std::max(r.y, clip.y);
        int32_t x1 = std::min(r.x + r.w, clip.x + clip.w), y1 = std::min(r.y + r.h, clip.y + clip.h);
        r = CanvasRect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    return r;
}

// Limits v before the cast, because converting a double outside the int64_t range is undefined.
// The negated test sends NaN to lo. The cast itself truncates, so callers pass values already put
// through floor or ceil.
int64_t clamp64(double v, int64_t lo, int64_t hi)
{
    if (!(v >= (double)lo)) return lo;
    if (v > (double)hi) return hi;
    return (int64_t)v;
}

}  // namespace

// Compares instead of subtracting: a difference such as 0.25 would become 0 as an int and leave
// two crossings unsorted.
int compare_doubles(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : (y < x ? 1 : 0);
}

// Fills by the even-odd rule, one pixel row at a time, then strokes the frame over the fill. Fewer
// than three corners enclose nothing and draw neither.
void screen_sink_polygon(const EntityRecord *e, int32_t colour, uint8_t selected, uint64_t, void *user, Xform xform)
{
    Application *app = (Application *)user;
    uint64_t n = e->vertex_count;
    if (n < 3 || !e->vertices)
        return;
    // Corners on the anchored plane of a whole-pixel frame (window pixel = value + (ox, oy)),
    // else in window pixels.
    bool anchored = app->screen.exact_raster != 0;
    int64_t ox = anchored ? app->screen.anchor_x : 0, oy = anchored ? app->screen.anchor_y : 0;
    double *pts = (double *)mem_calloc_checked(n * 2, sizeof(double));
    // An edge meets a row at most once, so n entries hold the crossings of any row.
    double *cross = (double *)mem_calloc_checked(n, sizeof(double));
    double ymin = INFINITY, ymax = -INFINITY;
    for (uint64_t i = 0; i < n; ++i) {
        const Vertex4 &v = e->vertices[i];
        Vec3 w = xform_apply(&xform, Vec3{v.x, v.y, v.z});
        if (anchored) {
            view_anchored_point(app, w, &pts[2 * i], &pts[2 * i + 1]);
        } else {
            ScreenPoint p = model_to_screen(app, w);
            pts[2 * i] = p.x;
            pts[2 * i + 1] = p.y;
        }
        ymin = std::fmin(ymin, pts[2 * i + 1]);
        ymax = std::fmax(ymax, pts[2 * i + 1]);
    }
    CanvasRect area = fill_area(app);
    // Moves the fill area onto the plane of the corners, so that rows, crossings and limits share
    // one origin; ox and oy are added back when pixels are written.
    int64_t left = area.x - ox, top = area.y - oy, width = area.w, height = area.h;
    if (width > 0 && height > 0 && std::isfinite(ymin) && std::isfinite(ymax) && std::fabs(ymin) < 1e15 &&
        std::fabs(ymax) < 1e15) {
        // A row is filled when its centre, y + 0.5, lies within the polygon's height: ymin 10.2
        // and ymax 12.4 give rows 10 to 11. The limits reach one past the area at either side, so
        // a polygon wholly above or below it ends with row0 > row1 and the loop does not run.
        int64_t row0 = clamp64(std::ceil(ymin - 0.5), top, top + height);
        int64_t row1 = clamp64(std::floor(ymax - 0.5), top - 1, top + height - 1);
        int32_t bg = screen_background_rgb(app);
        canvas_set_colour(app, (uint8_t)(bg >> 16), (uint8_t)(bg >> 8), (uint8_t)bg, 255);
        for (int64_t y = row0; y <= row1; ++y) {
            double h = (double)y + 0.5;
            uint64_t count = 0;
            for (uint64_t i = 0; i < n; ++i) {
                uint64_t j = (i + 1) % n;
                double xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
                // Each edge holds its lower y but not its upper one, so a corner lying exactly on
                // h counts once where the outline passes through and zero or two times at a peak.
                // Crossings therefore pair up. A horizontal edge fails both tests, which keeps yj
                // - yi from being zero in the division.
                if ((yi <= h && h < yj) || (yj <= h && h < yi))
                    cross[count++] = xi + (xj - xi) * (h - yi) / (yj - yi);
            }
            qsort(cross, count, sizeof(double), compare_doubles);
            for (uint64_t k = 0; k + 1 < count; k += 2) {
                // Both ends are inclusive and chosen by pixel centre: crossings at 3.5 and 6.5
                // fill pixels 3 to 6. A span outside the area comes out with a > b and is skipped.
                int64_t a = clamp64(std::ceil(cross[k] - 0.5), left, left + width);
                int64_t b = clamp64(std::floor(cross[k + 1] - 0.5), left - 1, left + width - 1);
                if (a > b) continue;
                if (anchored) canvas_fill_rect(app, (int32_t)(a + ox), (int32_t)(y + oy), (int32_t)(b - a + 1), 1);
                else canvas_line(app, (float)a, (float)y, (float)b, (float)y);
            }
        }
    }
    const Drawing *d = &app->active_document.drawing;
    // The selection highlight needs an outline to show on, so a selected wipeout gets its frame
    // even when the drawing's wipeout_frame is 0.
    bool frame = selected || d->wipeout_frame != 0;
    if (frame) {
        int32_t c = kHighlightColour;
        if (!selected) {
            if (app->screen.view_render_active && app->screen.plot_style_colours) c = screen_plot_style_colour(app, colour);
            else c = screen_contrast_colour(app, colour);
        }
        canvas_set_colour_value(app, c);
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t j = (i + 1) % n;
            if (anchored) view_anchored_line(app, pts[2 * i], pts[2 * i + 1], pts[2 * j], pts[2 * j + 1]);
            else canvas_line(app, (float)pts[2 * i], (float)pts[2 * i + 1], (float)pts[2 * j], (float)pts[2 * j + 1]);
        }
    }
    free(cross);
    free(pts);
}

namespace {

// Resamples the picture over the parallelogram s0, s1, s3 into one texture. The corners are
// window pixels less (ox, oy): the anchored plane's of a whole-pixel frame, else the window's.
void draw_picture(Application *app, const ImageBuffer *img, const Vec3 c[4], const double sx[4], const double sy[4],
                  int64_t ox, int64_t oy)
{
    const Document *doc = &app->active_document;
    ScreenViewState *st = &app->screen;
    double ax = sx[1] - sx[0], ay = sy[1] - sy[0];
    double bx = sx[3] - sx[0], by = sy[3] - sy[0];
    // Twice the signed area of the triangle s0, s1, s3, and the divisor when pixels are mapped
    // back to the picture. Near zero the picture is seen edge-on, so there is nothing to resample.
    double det = ax * by - ay * bx;
    if (!std::isfinite(det) || std::fabs(det) <= 1e-10)
        return;
    double xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        xmin = std::fmin(xmin, sx[i]);
        xmax = std::fmax(xmax, sx[i]);
        ymin = std::fmin(ymin, sy[i]);
        ymax = std::fmax(ymax, sy[i]);
    }
    CanvasRect area = fill_area(app);
    if (area.w <= 0 || area.h <= 0 || !std::isfinite(xmin + xmax + ymin + ymax) ||
        !(std::fabs(xmin) + std::fabs(xmax) + std::fabs(ymin) + std::fabs(ymax) < 1e15))
        return;
    double fx0 = (double)ox, fy0 = (double)oy;
    // Columns and rows from here on are window pixels, with both ends inclusive. A picture wholly
    // outside the area gives col0 > col1 or row0 > row1.
    int64_t col0 = clamp64(std::floor(xmin) + fx0, area.x, INT32_MAX), col1 = std::min<int64_t>(clamp64(std::ceil(xmax) + fx0, INT32_MIN, INT32_MAX), area.x + area.w - 1);
    int64_t row0 = clamp64(std::floor(ymin) + fy0, area.y, INT32_MAX), row1 = std::min<int64_t>(clamp64(std::ceil(ymax) + fy0, INT32_MIN, INT32_MAX), area.y + area.h - 1);
    if (col0 > col1 || row0 > row1)
        return;
    int64_t bw = col1 - col0 + 1, bh = row1 - row0 + 1;
    // The buffer covers the visible part of the bounding box, so its size is bounded by the view
    // however far the picture is zoomed. Zeroed bytes leave pixels outside the parallelogram
    // transparent.
    uint8_t *buf = (uint8_t *)calloc((size_t)(bw * bh), 4);
    if (!buf)
        return;
    // The z-buffer is indexed with the present view width, so one built for another view size must
    // not be read.
    bool depth_test = doc->view_mode != 0 && st->z_buffer && st->z_buffer_live &&
                      st->buffer_width == doc->view_width && st->buffer_height == doc->view_height;
    Vec3 D = screen_view_direction(doc->view_code);
    // Depth is linear over the parallelogram, so three corners give it everywhere: d0 + u (d1 -
    // d0) + t (d3 - d0).
    double d0 = vec3_dot(c[0], D), d1 = vec3_dot(c[1], D), d3 = vec3_dot(c[3], D);
    int32_t w = img->width, h = img->height;
    const uint8_t *px = img->pixels;
    for (int64_t y = row0; y <= row1; ++y) {
        for (int64_t x = col0; x <= col1; ++x) {
            double dx = (double)(x - ox) + 0.5 - sx[0], dy = (double)(y - oy) + 0.5 - sy[0];
            // Solves d = u a + t b for the pixel centre by Cramer's rule. With a = (4, 0), b = (0,
            // -2) and d = (1, -0.5), det is -8 and both u and t are 0.25. Values outside 0 to 1
            // lie off the picture.
            double u = (by * dx - bx * dy) / det, t = (ax * dy - ay * dx) / det;
            if (u < 0 || u > 1 || t < 0 || t > 1)
                continue;
            float *zp = nullptr;
            double depth = 0;
            if (depth_test) {
                depth = d0 + u * (d1 - d0) + t * (d3 - d0);
                zp = &st->z_buffer[(size_t)(y - kViewTopRows) * (size_t)doc->view_width + (size_t)x];
                // A larger depth is nearer the viewer, so a greater stored value hides this pixel.
                // The small allowance lets a picture lying on a drawn surface show.
                if (*zp > depth + 1e-5)
                    continue;
            }
            // Texel centres sit at half units, hence the - 0.5: u = 0.5 on a picture 4 wide gives
            // 1.5, an even blend of columns 1 and 2. Rows run against t, so row 0 lies along the
            // s3 edge.
            double fx = u * w - 0.5, fy = (1 - t) * h - 0.5;
            int64_t c0 = (int64_t)std::floor(fx), r0 = (int64_t)std::floor(fy);
            double wx = fx - (double)c0, wy = fy - (double)r0;
            double sum = 0, acc[3] = {0, 0, 0};
            for (int j = 0; j < 2; ++j) {
                for (int i = 0; i < 2; ++i) {
                    // At the border the missing neighbours repeat the edge texel.
                    int64_t cc = std::min<int64_t>(std::max<int64_t>(c0 + i, 0), w - 1);
                    int64_t rr = std::min<int64_t>(std::max<int64_t>(r0 + j, 0), h - 1);
                    const uint8_t *p = px + ((size_t)rr * (size_t)w + (size_t)cc) * 4;
                    // Weighting by alpha keeps the colour of transparent texels out of the blend.
                    // The sum is then the filtered alpha, and dividing by it below restores the
                    // full colour.
                    double wgt = (i ? wx : 1 - wx) * (j ? wy : 1 - wy) * (p[3] / 255.0);
                    sum += wgt;
                    acc[0] += wgt * p[0];
                    acc[1] += wgt * p[1];
                    acc[2] += wgt * p[2];
                }
            }
            if (sum <= 0)
                continue;
            uint8_t *o = buf + ((size_t)(y - row0) * (size_t)bw + (size_t)(x - col0)) * 4;
            for (int k = 0; k < 3; ++k) o[k] = (uint8_t)std::fmin(std::fmax(acc[k] / sum, 0), 255);
            o[3] = (uint8_t)std::fmin(std::round(255 * sum), 255);
            // Only practically opaque pixels enter the z-buffer, so geometry behind a translucent
            // one can still pass the depth test later.
            if (zp && sum > 0.999) *zp = (float)depth;
        }
    }
    if (st->exact_raster)
        canvas_image_anchored(app, buf, (int32_t)bw, (int32_t)bh, (int32_t)col0, (int32_t)row0);
    else
        canvas_image(app, buf, (int32_t)bw, (int32_t)bh, (int32_t)col0, (int32_t)row0);
    free(buf);
}

}  // namespace

void screen_sink_image(const EntityRecord *e, int32_t, uint8_t selected, uint64_t, void *user, Xform xform)
{
    Application *app = (Application *)user;
    Vec3 origin = e->p0, u = e->p1, v = e->p2;
    // Corners run around the outline, so c[1] and c[3] are the neighbours of c[0] that
    // draw_picture takes as its axes. They are summed before the transform, so its translation
    // applies once to each.
    Vec3 c[4] = {origin, vec3_add(origin, u), vec3_add(vec3_add(origin, u), v), vec3_add(origin, v)};
    double sx[4], sy[4];
    bool anchored = app->screen.exact_raster != 0;
    for (int i = 0; i < 4; ++i) {
        c[i] = xform_apply(&xform, c[i]);
        if (anchored) {
            view_anchored_point(app, c[i], &sx[i], &sy[i]);
        } else {
            ScreenPoint s = model_to_screen(app, c[i]);
            sx[i] = s.x;
            sy[i] = s.y;
        }
    }
    const ImageBuffer *img = e->side->image_path ? material_image_get(app, e->side->image_path) : nullptr;
    if (img && img->pixels && img->width > 0 && img->height > 0) {
        // A picture that was found but is edge-on or out of view draws nothing; the crossed frame
        // is kept for a picture that could not be had.
        draw_picture(app, img, c, sx, sy, anchored ? app->screen.anchor_x : 0, anchored ? app->screen.anchor_y : 0);
        if (selected) {
            for (int i = 0; i < 4; ++i) view_draw_segment(app, kHighlightColour, c[i], c[(i + 1) % 4]);
        }
        return;
    }
    for (int i = 0; i < 4; ++i) view_draw_segment(app, selected ? kHighlightColour : 1, c[i], c[(i + 1) % 4]);
    // The diagonals keep colour 1 even when the frame is highlighted.
    view_draw_segment(app, 1, c[0], c[2]);
    view_draw_segment(app, 1, c[1], c[3]);
}
