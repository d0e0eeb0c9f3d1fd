// The widget tests' harness: an Application drawing into a software renderer on a surface
// (dummy video driver), pixel probes, and a pump that routes pushed events to the text fields.
#pragma once

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "ui/dialog_hooks.h"
#include "ui/file_dialog.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"

struct UiFixture {
    Application *app = nullptr;
    SDL_Surface *surface = nullptr;

    UiFixture(int32_t w = 900, int32_t h = 600, int32_t theme = 2)
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        app = (Application *)calloc(1, sizeof(Application));
        document_init(&app->active_document);
        app->active_document.options.interface_theme = theme;
        app->window_width = w;
        app->window_height = h;
        app->open_menu = -1;
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        app->renderer = SDL_CreateSoftwareRenderer(surface);
        clear(0);
    }
    ~UiFixture()
    {
        filedlg_release(app);  // a listing left by a file dialog the test opened
        alias_table_free(&app->menu_alias_table);  // the aliases a menu read from alias.conf
        canvas_flush(app);
        ui_text_release(app);
        if (app->renderer) SDL_DestroyRenderer(app->renderer);
        if (surface) SDL_FreeSurface(surface);
        for (int32_t i = 0; i < app->document_count; ++i) {
            if (!app->documents || !app->documents[i]) continue;
            document_free(app->documents[i]);
            free(app->documents[i]);
        }
        free(app->documents);
        document_free(&app->active_document);
        free(app);
        dialog_hooks_install(nullptr);  // a dialog fixture's hooks must not reach later tests
    }
    void clear(uint32_t rgb)
    {
        SDL_SetRenderDrawColor(app->renderer, (Uint8)(rgb >> 16), (Uint8)(rgb >> 8), (Uint8)rgb, 255);
        SDL_RenderClear(app->renderer);
    }
    // The RGB of a pixel after everything queued is drawn.
    uint32_t pixel(int32_t x, int32_t y)
    {
        canvas_flush(app);
        SDL_RenderFlush(app->renderer);
        const uint8_t *row = (const uint8_t *)surface->pixels + (size_t)y * (size_t)surface->pitch;
        uint32_t v;
        memcpy(&v, row + 4 * (size_t)x, 4);
        return v & 0xFFFFFF;
    }
    // Rows that hold any pixel different from the background in [x0, x1).
    bool row_has_ink(int32_t y, int32_t x0, int32_t x1, uint32_t background)
    {
        for (int32_t x = x0; x < x1; ++x)
            if (pixel(x, y) != background) return true;
        return false;
    }
    // Routes the pushed events as the main loop does: typed text and the editing keys.
    void pump()
    {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_TEXTINPUT) text_input(app, ev.text.text);
            else if (ev.type == SDL_KEYDOWN) field_edit_key(app, ev.key.keysym.sym, ev.key.keysym.mod);
        }
    }
    void push_text(const char *text)
    {
        SDL_Event ev{};
        ev.type = SDL_TEXTINPUT;
        strncpy(ev.text.text, text, sizeof ev.text.text - 1);
        SDL_PushEvent(&ev);
    }
    void push_key(SDL_Keycode key, uint16_t mod = 0)
    {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.sym = key;
        ev.key.keysym.mod = mod;
        SDL_PushEvent(&ev);
    }
};
