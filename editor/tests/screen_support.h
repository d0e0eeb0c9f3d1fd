// Helpers of the screen view tests: an Application with a software renderer over a
// surface, a canvas recorder, and pixel reads.
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "dialogs/material_images.h"
#include "view/canvas.h"
#include "view/screen_sink.h"
#include "view/view_coords.h"

struct ScreenFixture {
    Application *app = nullptr;
    SDL_Surface *surface = nullptr;
    CanvasRecorder rec{};

    // A W x H view under the 56-row band; with_renderer draws into a surface as well.
    ScreenFixture(int32_t w, int32_t h, bool with_renderer = true)
    {
        app = (Application *)calloc(1, sizeof(Application));
        document_init(&app->active_document);
        Document *doc = &app->active_document;
        doc->view_width = w;
        doc->view_height = h;
        doc->view_scale = 1;
        doc->pan_x = doc->pan_y = 0;
        doc->axes_on = 0;
        doc->grid_on = 0;
        doc->options.model_background = 0;
        if (with_renderer) {
            surface = SDL_CreateRGBSurfaceWithFormat(0, w, h + kViewTopRows, 32, SDL_PIXELFORMAT_ARGB8888);
            app->renderer = SDL_CreateSoftwareRenderer(surface);
        }
        app->screen.recorder = &rec;
    }
    ~ScreenFixture()
    {
        canvas_flush(app);
        if (app->renderer) SDL_DestroyRenderer(app->renderer);
        if (surface) SDL_FreeSurface(surface);
        screen_view_free(app);
        material_image_cache_free();
        canvas_recorder_free(&rec);
        document_free(&app->active_document);
        free(app);
    }
    Document *doc() { return &app->active_document; }
    Drawing *drawing() { return &app->active_document.drawing; }
    // 0xRRGGBB of a surface pixel.
    int32_t pixel(int32_t x, int32_t y)
    {
        canvas_flush(app);
        if (app->renderer) SDL_RenderFlush(app->renderer);
        const uint32_t *row = (const uint32_t *)((const uint8_t *)surface->pixels + (size_t)y * surface->pitch);
        return (int32_t)(row[x] & 0xFFFFFF);
    }
    // Recorded calls of one kind.
    size_t count(CanvasOpKind kind) const
    {
        size_t n = 0;
        for (size_t i = 0; i < rec.count; ++i) n += rec.ops[i].kind == kind;
        return n;
    }
    void clear() { rec.count = 0; }
};

inline int32_t op_rgb(const CanvasOp &op)
{
    return (op.r << 16) | (op.g << 8) | op.b;
}
