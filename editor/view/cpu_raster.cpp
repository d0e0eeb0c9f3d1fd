// The CPU rasterizer of 3D surfaces.
#include "view/cpu_raster.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "dialogs/material_images.h"
#include "model/linetypes.h"
#include "model/material.h"
#include "view/render_walk.h"
#include "view/screen_sink.h"
#include "view/view_coords.h"

namespace {

// Values of the document's view_mode that the rasterizer treats specially; other modes get the
// fixed light and no materials.
constexpr int32_t kModeHidden = 1;
constexpr int32_t kModeRendered = 4;

// What one triangle needs for texturing. A null image means plain colour. The normal need not have
// unit length, since only the relative size of its components is used.
struct TextureMap {
    const ImageBuffer *image;
    const MaterialRecord *material;
    Vec3 normal;
};

// Bilinear, tiled sample of the texture composed over white; false when the coordinates
// are not finite.
bool texture_sample(const TextureMap *tm, Vec3 p, double out[3])
{
    const MaterialRecord *m = tm->material;
    double u, v;
    Vec3 n = tm->normal;
    int32_t mode = m->mapping_mode;
    // Mode 0 picks the plane the triangle faces most: XY for a mostly z normal, XZ for y and YZ
    // for x. A normal of (1, 0, 0) gives mode 3, which is YZ. Ties go to XY first, then XZ.
    if (mode == 0) {
        double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        if (az >= ax && az >= ay) mode = 1;
        else if (ax <= ay) mode = 2;
        else mode = 3;
    }
    if (mode == 2) { u = p.x; v = p.z; }
    else if (mode == 3) { u = p.y; v = p.z; }
    else { u = p.x; v = p.y; }
    double r = m->rotation * 3.14159265358979323846 / 180.0, cr = std::cos(r), sr = std::sin(r);
    double s = (cr * u + sr * v) / m->scale_u + m->offset_u;
    double t = (cr * v - sr * u) / m->scale_v + m->offset_v;
    // A scale of zero ends up here as infinity or NaN. The caller then keeps the untextured
    // colour.
    if (!std::isfinite(s) || !std::isfinite(t))
        return false;
    int32_t w = tm->image->width, h = tm->image->height;
    // The fractional part tiles the image, and t is flipped because rows count downwards. The half
    // texel puts texel centres on whole numbers: with w = 4, s = 0.125 gives fx = 0, exactly
    // column 0, while s = 0 gives -0.5, an even mix of columns 3 and 0.
    double fx = (s - std::floor(s)) * w - 0.5, fy = (1 - (t - std::floor(t))) * h - 0.5;
    int64_t c0 = (int64_t)std::floor(fx), r0 = (int64_t)std::floor(fy);
    double ax = fx - (double)c0, ay = fy - (double)r0;
    out[0] = out[1] = out[2] = 0;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            // The neighbour left of column 0 or above row 0 has index -1; adding the size before
            // the modulo wraps it to the opposite edge, so tiles join without a seam.
            int64_t col = ((int64_t)w + c0 + i) % w, row = (r0 + h + j) % h;
            if (col < 0) col += w;
            if (row < 0) row += h;
            const uint8_t *px = tm->image->pixels + ((size_t)row * (size_t)w + (size_t)col) * 4;
            double alpha = px[3] / 255.0, wgt = (i ? ax : 1 - ax) * (j ? ay : 1 - ay);
            for (int k = 0; k < 3; ++k) out[k] += ((1 - alpha) * 255 + px[k] * alpha) * wgt;
        }
    }
    return true;
}

}  // namespace

bool cpu_raster_prepare(Application *app)
{
    ScreenViewState *s = &app->screen;
    const Document *doc = &app->active_document;
    int32_t W = doc->view_width, H = doc->view_height;
    // Cleared first and set again only at the end, so after a failure the triangle calls return
    // without touching the buffers.
    s->z_buffer_live = 0;
    if (W <= 0 || H <= 0)
        return false;
    size_t pixels = (size_t)W * (size_t)H;
    // Buffers of the right size are kept from frame to frame and only cleared.
    if (s->buffer_width != W || s->buffer_height != H || !s->z_buffer || !s->color_buffer) {
        free(s->z_buffer);
        free(s->color_buffer);
        s->z_buffer = (float *)malloc(pixels * sizeof(float));
        s->color_buffer = (uint8_t *)malloc(pixels * 4);
        if (!s->z_buffer || !s->color_buffer) {
            free(s->z_buffer);
            free(s->color_buffer);
            s->z_buffer = nullptr;
            s->color_buffer = nullptr;
            // With the size at zero and both pointers null, the next call tries the allocation
            // again.
            s->buffer_width = s->buffer_height = 0;
            return false;
        }
        s->buffer_width = W;
        s->buffer_height = H;
    }
    // Larger depths are nearer, so minus infinity lets the first triangle through at every pixel.
    // The zeroed alpha marks a pixel as not drawn, which the transparency pass relies on.
    for (size_t i = 0; i < pixels; ++i) s->z_buffer[i] = -INFINITY;
    memset(s->color_buffer, 0, pixels * 4);
    s->z_buffer_live = 1;
    return true;
}

void cpu_raster_triangle(int32_t colour, uint8_t selected, const MaterialRecord *material, void *user, Vec3 a, Vec3 b,
                         Vec3 c)
{
    Application *app = (Application *)user;
    ScreenViewState *st = &app->screen;
    const Document *doc = &app->active_document;
    int32_t W = doc->view_width, H = doc->view_height;
    // The row and column arithmetic below uses the view's size, so a buffer made for another size
    // would be indexed out of range.
    if (!st->z_buffer_live || !st->z_buffer || st->buffer_width != W || st->buffer_height != H)
        return;
    int32_t mode = doc->view_mode;
    bool rendered = mode == kModeRendered;
    bool applies = rendered && material && material->present && material_validate(material);
    double opacity = applies ? material->opacity : 1;
    // Splits the triangles between two walks. Pass 1 takes materials with an opacity strictly
    // between 0 and 1, the other pass takes those of 1 or more and everything without an
    // applicable material. An opacity of 0 or less is drawn in neither.
    if (st->raster_pass == 1) {
        if (!applies || opacity >= 1 || opacity <= 0) return;
    } else if (applies && opacity < 1) {
        return;
    }
    ScreenPoint p0 = model_to_screen(app, a), p1 = model_to_screen(app, b), p2 = model_to_screen(app, c);
    double x0 = p0.x, y0 = p0.y, x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) ||
        !std::isfinite(y2))
        return;
    // Twice the signed area on screen. Its sign is ignored, so both windings are drawn; a
    // near-zero value is rejected because the weights below divide by the same quantity.
    double area = (x2 - x0) * (y1 - y0) - (y2 - y0) * (x1 - x0);
    if (!std::isfinite(area) || std::fabs(area) < 1e-9)
        return;
    double minx = std::fmin(x0, std::fmin(x1, x2)), maxx = std::fmax(x0, std::fmax(x1, x2));
    double miny = std::fmin(y0, std::fmin(y1, y2)), maxy = std::fmax(y0, std::fmax(y1, y2));
    if (minx >= W || maxx < 0 || miny >= H + kViewTopRows || maxy < kViewTopRows)
        return;
    // Screen rows of the view start at kViewTopRows, while buffer rows start at 0. The range is
    // clamped in screen rows, and kViewTopRows is subtracted when the buffers are addressed.
    int64_t col0 = std::max<int64_t>((int64_t)std::floor(minx), 0), col1 = std::min<int64_t>((int64_t)std::ceil(maxx), W - 1);
    int64_t row0 = std::max<int64_t>((int64_t)std::floor(miny), kViewTopRows);
    int64_t row1 = std::min<int64_t>((int64_t)std::ceil(maxy), H + kViewTopRows - 1);
    Vec3 D = screen_view_direction(doc->view_code);
    // Depth is the distance along the view direction, taken at the corners and interpolated across
    // the triangle.
    double d0 = vec3_dot(a, D), d1 = vec3_dot(b, D), d2 = vec3_dot(c, D);
    Vec3 n = vec3_cross(vec3_sub(b, a), vec3_sub(c, a));
    double l;
    if (!rendered) {
        const Vec3 L0{0.267, -0.535, 0.802};
        // The absolute value lights both sides alike. Brightness runs from 0.3 for a face edge-on
        // to the light up to about 1 for one facing it.
        l = 0.3 + 0.7 * std::fabs(vec3_dot(n, L0)) / std::fmax(vec3_length(n), 1e-20);
    } else {
        const Drawing *d = &doc->drawing;
        // A light direction of practically no length is replaced by the default one, and the sum
        // of ambient and diffuse is capped at 1.
        Vec3 L = vec3_length(d->light_direction) > 1e-10 ? d->light_direction : Vec3{0.267, -0.535, 0.802};
        l = std::fmin(d->ambient + d->diffuse * std::fabs(vec3_dot(n, L)) / std::fmax(vec3_length(n) * vec3_length(L), 1e-20), 1);
    }
    int32_t shown = selected ? kHighlightColour : (st->view_render_active ? screen_contrast_colour(app, colour) : colour);
    uint8_t base[3];
    aci_to_rgb(shown, &base[0], &base[1], &base[2]);
    double colour_rgb[3] = {(double)base[0], (double)base[1], (double)base[2]};
    // Selection replaces the material's colour and texture with the highlight, but its opacity
    // still applies, so a selected transparent face stays in the transparency pass.
    bool use_material = applies && !selected;
    TextureMap tm{nullptr, material, n};
    if (use_material) {
        colour_rgb[0] = (material->colour >> 16) & 0xFF;
        colour_rgb[1] = (material->colour >> 8) & 0xFF;
        colour_rgb[2] = material->colour & 0xFF;
        if (material->texture_path[0]) {
            const ImageBuffer *img = material_image_get(app, material->texture_path);
            if (img && img->pixels && img->width > 0 && img->height > 0) tm.image = img;
        }
    }
    // Barycentric weights as linear functions of the pixel centre.
    double inv = 1.0 / ((y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2));
    // Each weight is 1 at its own corner and 0 at the other two. For corners (4, 0), (0, 4) and
    // (0, 0), inv is 1/16 and the centre of pixel (0, 0) gets weights 0.125, 0.125 and 0.75.
    double a0x = (y1 - y2) * inv, a0y = (x2 - x1) * inv;
    double a1x = (y2 - y0) * inv, a1y = (x0 - x2) * inv;
    bool hidden = mode == kModeHidden;
    for (int64_t y = row0; y <= row1; ++y) {
        double cy = (double)y + 0.5 - y2;
        float *zrow = st->z_buffer + (size_t)(y - kViewTopRows) * (size_t)W;
        uint8_t *crow = st->color_buffer + (size_t)(y - kViewTopRows) * (size_t)W * 4;
        for (int64_t x = col0; x <= col1; ++x) {
            double cx = (double)x + 0.5 - x2;
            double w0 = a0x * cx + a0y * cy, w1 = a1x * cx + a1y * cy, w2 = 1 - w0 - w1;
            // The small tolerance keeps pixel centres that lie on an edge, so rounding does not
            // open gaps between neighbouring triangles.
            if (w0 < -1e-8 || w1 < -1e-8 || w2 < -1e-8)
                continue;
            double depth = w0 * d0 + w1 * d1 + w2 * d2;
            // Only a strictly nearer stored depth rejects the pixel; at equal depth the later
            // triangle replaces the earlier one.
            if (zrow[x] > depth)
                continue;
            double px[3] = {colour_rgb[0], colour_rgb[1], colour_rgb[2]};
            if (tm.image) {
                Vec3 P = vec3_add(vec3_add(vec3_scale(w0, a), vec3_scale(w1, b)), vec3_scale(w2, c));
                double sample[3];
                if (texture_sample(&tm, P, sample))
                    for (int k = 0; k < 3; ++k) px[k] = (double)(int32_t)(px[k] * sample[k] / 255.0);
            }
            // Transparent faces are tested against the opaque depths but write none, so they do
            // not hide each other. Five floats per pixel collect the colour weighted by opacity,
            // the sum of opacities and the product of (1 - opacity); sums and products make the
            // result independent of drawing order, apart from rounding.
            if (st->raster_pass == 1) {
                float *acc = st->transparency_accumulator + ((size_t)(y - kViewTopRows) * (size_t)W + (size_t)x) * 5;
                for (int k = 0; k < 3; ++k) acc[k] += (float)(px[k] * l * opacity);
                acc[3] += (float)opacity;
                acc[4] *= (float)(1 - opacity);
                continue;
            }
            zrow[x] = (float)depth;
            uint8_t *o = crow + x * 4;
            // HIDDEN mode writes black but still stores depth and alpha, so the surface covers
            // what lies behind it.
            for (int k = 0; k < 3; ++k) o[k] = hidden ? 0 : (uint8_t)std::fmin(px[k] * l, 255);
            o[3] = 255;
        }
    }
}

// With no material the opacity counts as 1, so these triangles drop out of the transparency pass.
void cpu_raster_triangle_flat(int32_t colour, uint8_t selected, void *user, Vec3 a, Vec3 b, Vec3 c)
{
    cpu_raster_triangle(colour, selected, nullptr, user, a, b, c);
}

// Must run after cpu_raster_prepare and the opaque triangles, whose depths and colours it reads.
void cpu_raster_transparency_pass(Application *app)
{
    ScreenViewState *st = &app->screen;
    const Document *doc = &app->active_document;
    int32_t W = doc->view_width, H = doc->view_height;
    if (!st->z_buffer_live || W <= 0 || H <= 0)
        return;
    size_t pixels = (size_t)W * (size_t)H;
    // The accumulator only grows. If realloc fails the old block stays valid and owned by the view
    // state, and the opaque image is left as it was.
    if (st->accumulator_capacity < pixels) {
        float *grown = (float *)realloc(st->transparency_accumulator, pixels * 5 * sizeof(float));
        if (!grown)
            return;
        st->transparency_accumulator = grown;
        st->accumulator_capacity = pixels;
    }
    float *acc = st->transparency_accumulator;
    memset(acc, 0, pixels * 5 * sizeof(float));
    // The fifth float is a product, so it has to start at 1 rather than 0.
    for (size_t i = 0; i < pixels; ++i) acc[i * 5 + 4] = 1;
    RenderSink sink{};
    sink.on_triangle = cpu_raster_triangle_flat;
    sink.on_lit_triangle = cpu_raster_triangle;
    sink.pixels_per_unit = doc->view_scale;
    sink.user = app;
    render_sink_from_view(app, &sink);
    // Set just for this walk; left at 1, it would make later opaque triangles be skipped.
    st->raster_pass = 1;
    render_drawing(&doc->drawing, &sink);
    st->raster_pass = 0;
    int32_t bg = screen_background_rgb(app);
    const double under_bg[3] = {(double)((bg >> 16) & 0xFF), (double)((bg >> 8) & 0xFF), (double)(bg & 0xFF)};
    for (size_t i = 0; i < pixels; ++i) {
        const float *a = acc + i * 5;
        // Pixels no transparent face reached keep their value, and the division by a[3] below is
        // spared a zero.
        if (!(a[3] > 0))
            continue;
        // The share of the pixel the faces cover together. Two faces of opacity 0.5 with lit
        // values 200 and 100 give an average of 150 and k = 0.75; over 40 the result is 122.5,
        // stored as 122.
        double k = 1 - a[4];
        uint8_t *o = st->color_buffer + i * 4;
        for (int ch = 0; ch < 3; ++ch) {
            // Where no opaque surface was drawn the buffer holds zeros, so the view's background
            // colour is blended in instead.
            double u = o[3] ? o[ch] : under_bg[ch];
            double v = a[ch] / a[3] * k + (1 - k) * u;
            o[ch] = (uint8_t)std::fmin(std::fmax(v, 0), 255);
        }
        o[3] = 255;
    }
}
