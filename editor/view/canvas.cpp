// The screen view's drawing layer over SDL's 2D renderer, with an optional recorder.
#include "view/canvas.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "model/linetypes.h"
#include "model/memory.h"

namespace {

// Sends each drawing operation to the SDL renderer and to the recorder, either of which may be
// absent. Points collect in a batch that canvas_flush sends; the other drawing calls and the
// colour, blend and clip changes flush it first, so operations keep their order and points keep
// the state they were queued under. The current colour lives in screen.rgba, from which recorded
// operations take theirs. Calls that may not give exact pixels set raster_inexact while
// exact_raster is on.
void record(Application *app, CanvasOpKind kind, float x0, float y0, float x1, float y1, float x2, float y2,
            int32_t w, int32_t h)
{
    CanvasRecorder *rec = app->screen.recorder;
    if (!rec)
        return;
    if (rec->count == rec->capacity) {
        size_t cap = rec->capacity ? rec->capacity * 2 : 256;
        rec->ops = (CanvasOp *)mem_realloc_checked(rec->ops, cap * sizeof(CanvasOp));
        rec->capacity = cap;
    }
    const uint8_t *c = app->screen.rgba;
    rec->ops[rec->count++] = CanvasOp{kind, c[0], c[1], c[2], c[3], x0, y0, x1, y1, x2, y2, w, h};
}

void apply_colour(Application *app)
{
    if (app->renderer) {
        const uint8_t *c = app->screen.rgba;
        // Repeated before drawing, so a colour set on the renderer elsewhere does not carry over.
        SDL_SetRenderDrawColor(app->renderer, c[0], c[1], c[2], c[3]);
    }
}

void canvas_pixel_batch(Application *app, float x, float y)
{
    ScreenViewState *s = &app->screen;
    // Empties a full batch before the write below would run past its end.
    if (s->point_count == kCanvasPointBatch)
        canvas_flush(app);
    // Once per batch is enough, because canvas_set_colour flushes before it changes the colour.
    if (s->point_count == 0)
        apply_colour(app);
    // Coordinates are stored in pairs: point 3 takes floats 6 and 7.
    s->point_batch[2 * s->point_count] = x;
    s->point_batch[2 * s->point_count + 1] = y;
    ++s->point_count;
}

}  // namespace

void canvas_recorder_free(CanvasRecorder *rec)
{
    free(rec->ops);
    // Only the operations are freed, not the recorder itself; zeroed, it can record again from
    // empty.
    memset(rec, 0, sizeof *rec);
}

void canvas_flush(Application *app)
{
    ScreenViewState *s = &app->screen;
    if (s->point_count == 0)
        return;
    // The cast relies on SDL_FPoint being two consecutive floats, x then y.
    if (app->renderer)
        SDL_RenderDrawPointsF(app->renderer, (const SDL_FPoint *)s->point_batch, (int)s->point_count);
    if (s->recorder) {
        // Points are recorded here and not when queued, so they fall in the same order as the
        // renderer's calls.
        for (size_t i = 0; i < s->point_count; ++i)
            record(app, CANVAS_POINT, s->point_batch[2 * i], s->point_batch[2 * i + 1], 0, 0, 0, 0, 0, 0);
    }
    s->point_count = 0;
}

void canvas_renderer_flush(Application *app)
{
    // Our own batch must reach SDL before SDL is told to flush its queue.
    canvas_flush(app);
    if (app->renderer) SDL_RenderFlush(app->renderer);
    if (app->screen.recorder) ++app->screen.recorder->renderer_flushes;
}

void canvas_set_colour(Application *app, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    uint8_t *c = app->screen.rgba;
    // An unchanged colour returns without a flush, so runs of equal points stay in one batch.
    if (c[0] == r && c[1] == g && c[2] == b && c[3] == a)
        return;
    // Must precede the assignment, or the queued points would be drawn and recorded in the new
    // colour.
    canvas_flush(app);
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
    apply_colour(app);
}

void canvas_set_colour_value(Application *app, int32_t colour)
{
    uint8_t r = 0, g = 0, b = 0;
    aci_to_rgb(colour, &r, &g, &b);
    canvas_set_colour(app, r, g, b, 255);
}

void canvas_set_blend(Application *app, bool on)
{
    // Queued points still belong to the old blend mode.
    canvas_flush(app);
    app->screen.blend = on ? 1 : 0;
    if (app->renderer) SDL_SetRenderDrawBlendMode(app->renderer, on ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
}

void canvas_line(Application *app, float x0, float y0, float x1, float y1)
{
    // The mark is only ever set here, not cleared, so one such call is enough to keep it.
    app->screen.raster_inexact |= app->screen.exact_raster;
    canvas_flush(app);
    apply_colour(app);
    if (app->renderer) SDL_RenderDrawLineF(app->renderer, x0, y0, x1, y1);
    record(app, CANVAS_LINE, x0, y0, x1, y1, 0, 0, 0, 0);
}

void canvas_lines(Application *app, const float *xy, int32_t count)
{
    if (count < 2)
        return;
    app->screen.raster_inexact |= app->screen.exact_raster;
    canvas_flush(app);
    apply_colour(app);
    if (app->renderer) {
        SDL_FPoint points[128];
        for (int32_t done = 0; done + 1 < count;) {
            // In pieces that share their end points, which the renderer draws once.
            const int32_t n = count - done < 128 ? count - done : 128;
            for (int32_t i = 0; i < n; ++i) points[i] = SDL_FPoint{xy[2 * (done + i)], xy[2 * (done + i) + 1]};
            SDL_RenderDrawLinesF(app->renderer, points, n);
            // Steps back one point so that the pieces join: 300 points go out as 0 to 127, 127 to
            // 254 and 254 to 299.
            done += n - 1;
        }
    }
    // The recorder gets one line per segment whatever the pieces, so 300 points give 299 records.
    for (int32_t i = 1; i < count; ++i)
        record(app, CANVAS_LINE, xy[2 * i - 2], xy[2 * i - 1], xy[2 * i], xy[2 * i + 1], 0, 0, 0, 0);
}

void canvas_point(Application *app, float x, float y)
{
    app->screen.raster_inexact |= app->screen.exact_raster;
    canvas_pixel_batch(app, x, y);
}

void canvas_pixel(Application *app, int32_t x, int32_t y)
{
    // Whole pixel positions leave raster_inexact alone, unlike canvas_point.
    canvas_pixel_batch(app, (float)x, (float)y);
}


void canvas_triangle(Application *app, const float xy[6], const uint8_t rgba[4])
{
    app->screen.raster_inexact |= app->screen.exact_raster;
    canvas_flush(app);
    if (app->renderer) {
        SDL_Vertex v[3];
        for (int i = 0; i < 3; ++i) {
            v[i].position = SDL_FPoint{xy[2 * i], xy[2 * i + 1]};
            // The colour travels with the vertices, so the renderer's draw colour is neither used
            // nor changed.
            v[i].color = SDL_Color{rgba[0], rgba[1], rgba[2], rgba[3]};
            v[i].tex_coord = SDL_FPoint{0, 0};
        }
        SDL_RenderGeometry(app->renderer, nullptr, v, 3, nullptr, 0);
    }
    if (app->screen.recorder) {
        uint8_t keep[4];
        memcpy(keep, app->screen.rgba, 4);
        // record takes its colour from screen.rgba, so the triangle's colour is lent to it for the
        // one call and the current colour restored after.
        memcpy(app->screen.rgba, rgba, 4);
        record(app, CANVAS_TRIANGLE, xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], 0, 0);
        memcpy(app->screen.rgba, keep, 4);
    }
}

void canvas_fill_rect(Application *app, int32_t x, int32_t y, int32_t w, int32_t h)
{
    canvas_flush(app);
    apply_colour(app);
    SDL_Rect r{x, y, w, h};
    if (app->renderer) SDL_RenderFillRect(app->renderer, &r);
    record(app, CANVAS_FILL_RECT, (float)x, (float)y, 0, 0, 0, 0, w, h);
}

void canvas_rect_outline(Application *app, int32_t x, int32_t y, int32_t w, int32_t h)
{
    canvas_flush(app);
    apply_colour(app);
    SDL_Rect r{x, y, w, h};
    if (app->renderer) SDL_RenderDrawRect(app->renderer, &r);
    record(app, CANVAS_RECT_OUTLINE, (float)x, (float)y, 0, 0, 0, 0, w, h);
}

bool canvas_image(Application *app, const uint8_t *rgba, int32_t w, int32_t h, int32_t x, int32_t y)
{
    app->screen.raster_inexact |= app->screen.exact_raster;
    return canvas_image_anchored(app, rgba, w, h, x, y);
}

namespace {

// Puts a pixel block at (x, y) through a texture of that format and blend mode, and records it.
bool canvas_put_pixels(Application *app, const void *pixels, uint32_t format, SDL_BlendMode blend, int32_t w,
                       int32_t h, int32_t x, int32_t y)
{
    canvas_flush(app);
    if (w <= 0 || h <= 0)
        return false;
    if (app->renderer) {
        SDL_Texture *tex = SDL_CreateTexture(app->renderer, format, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!tex)
            return false;
        // The pitch of w * 4 bytes means the rows must be packed without padding.
        bool ok = SDL_UpdateTexture(tex, nullptr, pixels, w * 4) == 0;
        SDL_SetTextureBlendMode(tex, blend);
        SDL_Rect dst{x, y, w, h};
        if (ok) ok = SDL_RenderCopy(app->renderer, tex, nullptr, &dst) == 0;
        SDL_DestroyTexture(tex);
        // A failed upload or copy is not recorded; without a renderer the image is recorded and
        // counts as a success.
        if (!ok)
            return false;
    }
    record(app, CANVAS_IMAGE, (float)x, (float)y, 0, 0, 0, 0, w, h);
    return true;
}

} // namespace

bool canvas_image_anchored(Application *app, const uint8_t *rgba, int32_t w, int32_t h, int32_t x, int32_t y)
{
    // RGBA32 means the bytes r, g, b, a in that order on any platform. This path does not set
    // raster_inexact; canvas_image does so before coming here.
    return canvas_put_pixels(app, rgba, SDL_PIXELFORMAT_RGBA32, SDL_BLENDMODE_BLEND, w, h, x, y);
}

bool canvas_pixels_copy(Application *app, const uint32_t *argb, int32_t w, int32_t h, int32_t x, int32_t y)
{
    // Without blending the pixels replace what is there, alpha included.
    return canvas_put_pixels(app, argb, SDL_PIXELFORMAT_ARGB8888, SDL_BLENDMODE_NONE, w, h, x, y);
}

// The current colour is baked into the mask, so another colour needs another mask. The caller
// frees it with canvas_mask_free, and must do so before the renderer is destroyed, which takes its
// textures along.
void *canvas_mask_create(Application *app, const uint8_t *coverage, int32_t w, int32_t h)
{
    if (!app->renderer || w <= 0 || h <= 0) return nullptr;
    // ARGB8888, the software renderer's own surface format, keeps its blits on the fast path.
    SDL_Texture *tex = SDL_CreateTexture(app->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!tex) return nullptr;
    uint32_t *argb = (uint32_t *)mem_alloc_checked((size_t)w * (size_t)h * 4);
    const uint8_t *c = app->screen.rgba;
    uint32_t rgb = ((uint32_t)c[0] << 16) | ((uint32_t)c[1] << 8) | c[2];
    // Coverage becomes alpha: 128 with pure red gives 0x80FF0000.
    for (size_t i = 0; i < (size_t)w * (size_t)h; ++i) argb[i] = ((uint32_t)coverage[i] << 24) | rgb;
    bool ok = SDL_UpdateTexture(tex, nullptr, argb, w * 4) == 0;
    free(argb);
    if (!ok) {
        SDL_DestroyTexture(tex);
        return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    return tex;
}

void canvas_mask_free(void *mask)
{
    if (mask) SDL_DestroyTexture((SDL_Texture *)mask);
}

void canvas_mask_draw(Application *app, void *mask, int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t x,
                      int32_t y)
{
    app->screen.raster_inexact |= app->screen.exact_raster;
    canvas_flush(app);
    if (app->renderer && mask) {
        SDL_Rect src{sx, sy, w, h}, dst{x, y, w, h};
        SDL_RenderCopy(app->renderer, (SDL_Texture *)mask, &src, &dst);
    }
    // Recorded even when there is no renderer or the mask is null.
    record(app, CANVAS_MASK, (float)x, (float)y, 0, 0, 0, 0, w, h);
}

bool canvas_clip_get(const Application *app, CanvasRect *rect)
{
    *rect = app->screen.clip;
    return app->screen.clip_on != 0;
}

void canvas_clip_set(Application *app, const CanvasRect *rect)
{
    // Points queued so far must be cut by the old clip, not the new one.
    canvas_flush(app);
    if (!rect) {
        app->screen.clip_on = 0;
        app->screen.clip = CanvasRect{0, 0, 0, 0};
        if (app->renderer) SDL_RenderSetClipRect(app->renderer, nullptr);
        return;
    }
    // Kept as given, even when empty, so canvas_clip_get returns the caller's rectangle and not
    // the substitute handed to SDL.
    app->screen.clip = *rect;
    app->screen.clip_on = 1;
    if (app->renderer) {
        // SDL treats an empty rectangle as "clipping off"; a 1x1 rectangle outside the
        // output stands for "everything clipped away".
        SDL_Rect r{rect->x, rect->y, rect->w, rect->h};
        if (r.w <= 0 || r.h <= 0) r = SDL_Rect{-2, -2, 1, 1};
        SDL_RenderSetClipRect(app->renderer, &r);
    }
}
