// Start-up, the headless path, the desktop path and shutdown.
#include "app/startup.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <unistd.h>

#include "app/alias.h"
#include "app/command_table.h"
#include "app/demo.h"
#include "app/document.h"
#include "app/document_files.h"
#include "app/message_log.h"
#include "app/script.h"
#include "app/user_dirs.h"
#include "dialogs/material_images.h"
#include "files/file_dispatch.h"
#include "model/file_op_guard.h"
#include "model/cxf_font.h"
#include "model/image.h"
#include "model/memory.h"
#include "model/undo.h"
#include "modules/module_host.h"
#include "output/viewport_undo.h"
#include "view/screen_sink.h"
#include "view/view_render.h"

namespace {

// Takes the program from its command line to its exit status. app_main lets a converter worker run
// first, then parses the options, prepares the Application with its active document and hands over
// to run_headless or run_desktop. Both load drawings, then startup modules, then the script, and
// export last; both free the documents before they return, while app_main frees the Application.
// The desktop loop prefers the hooks held here, which start out null and are set by
// desktop_shell_install, and falls back on this code's own resize, event, frame and progress
// functions.
DesktopShell g_shell;

constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 800;
constexpr int kMinWindowWidth = 900;
constexpr int kMinWindowHeight = 600;
constexpr int kViewTop = 56;
// Window rows the view does not get: the kViewTop rows above it and 96 below.
constexpr int kShellRows = 152;
constexpr Uint32 kRestWakeMs = 100;  // how long a resting loop waits for an event

// Export or save by the extension of the export path; a name without one is saved as DXF.
bool export_or_save(Document *doc, const char *path)
{
    // The dot is looked for after the last slash, so "out.d/plan" counts as having no extension
    // and goes to document_save.
    const char *slash = strrchr(path, '/');
    const char *dot = strrchr(slash ? slash + 1 : path, '.');
    if (dot && (strcasecmp(dot, ".stl") == 0 || strcasecmp(dot, ".svg") == 0)) return document_export(doc, path);
    if (dot && strcasecmp(dot, ".dxf") != 0 && strcasecmp(dot, ".dwg") != 0) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Cannot export: unknown file type %.32s", dot);
        return false;
    }
    return document_save(doc, path);
}

// True when SDL can reach a display: a chosen video driver, an X display or a Wayland one.
bool display_available()
{
    for (const char *name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char *v = getenv(name);
        if (v && v[0]) return true;
    }
    return false;
}

void print_log(const Document *doc)
{
    for (int32_t i = 0; i < doc->log_count; ++i) printf("%s\n", doc->message_log[i]);
    fflush(stdout);
}

void print_last_log_line(const Document *doc)
{
    fprintf(stderr, "%s\n", doc->log_count > 0 ? doc->message_log[doc->log_count - 1] : "");
}

// The documents in the list are separate heap blocks and are freed whole. The active document is a
// member of the Application, so only its contents are released here.
void free_all_documents(Application *app)
{
    for (int32_t i = 0; i < app->document_count; ++i) {
        if (!app->documents || !app->documents[i]) continue;
        document_free(app->documents[i]);
        free(app->documents[i]);
    }
    free(app->documents);
    app->documents = nullptr;
    app->document_count = 0;
    document_free(&app->active_document);
}

// Opens only the last drawing named, and stops with status 1 if the drawing, the modules or the
// script fails. A failed export also gives 1, but the log is still printed. The log belongs to the
// document, so it must be printed before the documents are freed.
int run_headless(Application *app, const StartupOptions *opt, const char *lua_bridge)
{
    Document *doc = &app->active_document;
    if (opt->demo) demo_drawing_build(doc);
    if (opt->last_drawing && !document_open_auto(doc, opt->last_drawing)) {
        print_last_log_line(doc);
        free_all_documents(app);
        return 1;
    }
    if (!modules_load_startup(doc, opt->module_paths, opt->module_count, lua_bridge, app->base_folder)) {
        free_all_documents(app);
        return 1;
    }
    if (opt->script_path && !script_run(doc, opt->script_path)) {
        free_all_documents(app);
        return 1;
    }
    bool ok = true;
    if (opt->export_path) ok = export_or_save(doc, opt->export_path);
    print_log(doc);
    free_all_documents(app);
    return ok ? 0 : 1;
}

// The view area follows the window: its width, the height less the shell's rows.
void window_resized(Application *app)
{
    int w = 0, h = 0;
    if (app->window) SDL_GetWindowSize(app->window, &w, &h);
    app->window_width = w;
    app->window_height = h;
    app->active_document.view_width = w;
    // An 800-row window leaves 648 rows for the view; one of 152 rows or fewer leaves 0, never a
    // negative height.
    app->active_document.view_height = h > kShellRows ? h - kShellRows : 0;
    app->view_dirty = 1;
}

// One frame, not yet presented: until the workspace shell exists, the model-space background
// and the drawing view.
void desktop_frame(Application *app)
{
    // The color is packed as 0xRRGGBB: 0x102030 gives red 16, green 32, blue 48.
    int32_t rgb = app->active_document.options.model_background;
    SDL_SetRenderDrawColor(app->renderer, (Uint8)(rgb >> 16), (Uint8)(rgb >> 8), (Uint8)rgb, 255);
    SDL_RenderClear(app->renderer);
    view_render(app);
    app->view_dirty = 0;
}

// Writes the renderer's pixels as BMP through an exclusive temporary name and a rename.
bool save_screenshot(Application *app, const char *path, char *msg, size_t msg_size)
{
    int w = 0, h = 0;
    // The size is asked of the renderer, in pixels, because it can differ from the window size on
    // a high-density display.
    if (SDL_GetRendererOutputSize(app->renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        snprintf(msg, msg_size, "Screenshot: %s", SDL_GetError());
        return false;
    }
    SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        snprintf(msg, msg_size, "Screenshot: %s", SDL_GetError());
        return false;
    }
    bool ok = SDL_RenderReadPixels(app->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, surface->pixels,
                                   surface->pitch) == 0;
    if (!ok) snprintf(msg, msg_size, "Screenshot: %s", SDL_GetError());
    char tmp[kPathSize + 64];
    FILE *f = nullptr;
    static unsigned counter;
    // The counter gives each attempt a new name, so a leftover temporary file costs one attempt
    // and is not overwritten. A name too long for the buffer ends the loop with no file, which is
    // reported below.
    for (int attempt = 0; ok && !f && attempt < 100; ++attempt) {
        if ((size_t)snprintf(tmp, sizeof tmp, "%s.kv-%lu-%u.tmp", path, (unsigned long)getpid(), counter++) >=
            sizeof tmp) {
            break;
        }
        f = create_exclusive(tmp, true);
    }
    if (ok && !f) {
        snprintf(msg, msg_size, "Cannot create screenshot %s.", path);
        ok = false;
    }
    if (ok) {
        // SDL_TRUE makes the stream own the file, and the 1 passed to SDL_SaveBMP_RW closes the
        // stream even on failure, so the file is closed before the rename. Only without a stream
        // must it be closed by hand.
        SDL_RWops *rw = SDL_RWFromFP(f, SDL_TRUE);
        if (!rw) {
            fclose(f);
            ok = false;
        } else {
            ok = SDL_SaveBMP_RW(surface, rw, 1) == 0;
        }
        // The target name is touched only after a complete write; after a failure the temporary
        // file is removed.
        if (ok && !rename_file(tmp, path)) ok = false;
        if (!ok) {
            unlink(tmp);
            snprintf(msg, msg_size, "Cannot write screenshot %s.", path);
        }
    }
    SDL_FreeSurface(surface);
    return ok;
}

// Progress of a guarded file operation: a window-close request or Escape cancels it. Until the
// workspace shell draws its progress box, nothing is drawn.
int desktop_progress_callback(void *user, const char *, int64_t)
{
    Application *app = (Application *)user;
    if (!app || !app->window) return 1;
    // SDL_PeepEvents does not collect new input by itself, so the queue must be pumped first. The
    // quit event found below is taken off the queue: it cancels the operation and does not also
    // reach the main loop as a close request.
    SDL_PumpEvents();
    SDL_Event ev;
    if (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) return 0;
    SDL_Event keys[64];
    int n = SDL_PeepEvents(keys, 64, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
    bool cancel = false;
    for (int i = 0; i < n; ++i) {
        // Other keys taken out in the search for Escape are queued again for the main loop.
        // Returning 0 cancels the operation and 1 lets it go on.
        if (keys[i].key.keysym.sym == SDLK_ESCAPE) cancel = true;
        else SDL_PushEvent(&keys[i]);
    }
    return cancel ? 0 : 1;
}

// The window icon from mirelkan.png in the base folder; any failure is silent.
void set_window_icon(Application *app)
{
    const char *base = app->base_folder;
    size_t n = strlen(base);
    const char *sep = (n == 0 || base[n - 1] == '/' || base[n - 1] == '\\') ? "" : "/";
    char path[kPathSize];
    if ((size_t)snprintf(path, sizeof path, "%s%smirelkan.png", base, sep) >= sizeof path) return;
    ImageBuffer *image = (ImageBuffer *)mem_calloc_checked(1, sizeof(ImageBuffer));
    if (load_image(image, path)) {
        // The surface borrows the image's pixels instead of copying them, so it must be freed
        // before the image.
        SDL_Surface *icon = SDL_CreateRGBSurfaceWithFormatFrom(image->pixels, image->width, image->height, 32,
                                                               image->width * 4, SDL_PIXELFORMAT_RGBA32);
        if (icon) {
            SDL_SetWindowIcon(app->window, icon);
            SDL_FreeSurface(icon);
        }
        image_free(image);
    }
    free(image);
}

bool over_view(const Application *app, int x, int y)
{
    const Document *doc = &app->active_document;
    // The bottom and right edges are exclusive: with 648 view rows, y runs from 56 to 703.
    return x >= 0 && x < doc->view_width && y >= kViewTop && y < kViewTop + doc->view_height;
}

void handle_event(Application *app, const SDL_Event *ev)
{
    switch (ev->type) {
    case SDL_QUIT:
        // While a question is still open, a further close request is dropped.
        if (confirm_pending(app) || app->save_prompt_pending) break;
        document_tab_close(app, true);
        break;
    case SDL_WINDOWEVENT:
        app_window_event(app, ev, window_resized);
        break;
    case SDL_MOUSEMOTION:
        app->mouse_x = ev->motion.x;
        app->mouse_y = ev->motion.y;
        app->mouse_inside = 1;
        if (app->pan_active) {
            app->active_document.pan_x += ev->motion.xrel;
            // Screen y grows downward and pan_y upward, hence the opposite sign.
            app->active_document.pan_y -= ev->motion.yrel;
            app->view_dirty = 1;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (ev->button.button == SDL_BUTTON_MIDDLE && over_view(app, ev->button.x, ev->button.y)) {
            app->pan_active = 1;
            // With the mouse captured, a drag that leaves the window still delivers its motion and
            // its button release.
            SDL_CaptureMouse(SDL_TRUE);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (ev->button.button == SDL_BUTTON_MIDDLE) {
            if (app->pan_active) app->view_dirty = 1;
            app->pan_active = app->orbit_active = 0;
            SDL_CaptureMouse(SDL_FALSE);
        }
        break;
    case SDL_KEYDOWN:
        app->view_dirty = 1;
        break;
    case SDL_MOUSEWHEEL:
        // The position comes from the last recorded mouse motion, not from the wheel event.
        if (over_view(app, app->mouse_x, app->mouse_y) && ev->wheel.y != 0)
            view_zoom_at_cursor(app, app->mouse_x, app->mouse_y, ev->wheel.y);
        break;
    case SDL_DROPFILE:
        if (ev->drop.file && !app->save_prompt_pending) document_open_file(app, ev->drop.file, 0, 0);
        // SDL hands over ownership of the dropped name, so it is freed even when the file is not
        // opened.
        SDL_free(ev->drop.file);
        break;
    default:
        break;
    }
}

// Builds the window and renderer, loads the startup files, runs the event loop and takes
// everything down again. Each early failure undoes what has been set up so far and returns 1.
int run_desktop(Application *app, const StartupOptions *opt, const char *lua_bridge)
{
    Document *doc = &app->active_document;
    if (!display_available()) {
        fprintf(stderr, "No display available: set DISPLAY or run with --headless.\n");
        free_all_documents(app);
        return 1;
    }
    // Needed before SDL_Init when a program does not start through SDL's own main wrapper.
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "SDL: %s\n", SDL_GetError());
        free_all_documents(app);
        return 1;
    }
    app->window = SDL_CreateWindow("MIRELKAN 27-RC2 : Untitled", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kWindowWidth, kWindowHeight, SDL_WINDOW_RESIZABLE);
    if (!app->window) {
        fprintf(stderr, "Window: %s\n", SDL_GetError());
        free_all_documents(app);
        SDL_Quit();
        return 1;
    }
    set_window_icon(app);
    SDL_SetWindowMinimumSize(app->window, kMinWindowWidth, kMinWindowHeight);
    app->graphics_mode = doc->options.graphics_mode;
    SDL_Renderer *renderer = nullptr;
    // Mode 2 goes straight to software. Other modes try acceleration with vertical sync, then
    // without it, and fall back on software last; each attempt asks for render-target support.
    if (app->graphics_mode != 2) {
        renderer = SDL_CreateRenderer(app->window, -1,
                                      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer) renderer = SDL_CreateRenderer(app->window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer) log_printf(doc, "Accelerated graphics unavailable; using software rendering.");
    }
    if (!renderer) renderer = SDL_CreateRenderer(app->window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer) {
        fprintf(stderr, "Renderer: %s\n", SDL_GetError());
        SDL_DestroyWindow(app->window);
        app->window = nullptr;
        SDL_Quit();
        free_all_documents(app);
        return 1;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0)
        log_printf(doc, "Display renderer: %s (%s).", info.name ? info.name : "unknown",
                   (info.flags & SDL_RENDERER_ACCELERATED) ? "accelerated" : "software CPU");
    app->renderer = renderer;
    if (g_shell.window_resized) g_shell.window_resized(app);
    else window_resized(app);
    // Set before the startup drawings are opened, so that loading them can already be cancelled.
    file_op_set_progress_callback(g_shell.progress ? g_shell.progress : desktop_progress_callback, app);
    if (doc->config_folder[0]) recent_files_load(doc, doc->config_folder);
    if (opt->demo) demo_drawing_build(doc);
    for (int32_t i = 0; i < opt->drawing_count; ++i) {
        // A drawing that fails to open prints its last log line and the next one is tried; the
        // exit status is unaffected.
        if (!document_open_file(app, opt->drawing_paths[i], 0, 0)) print_last_log_line(&app->active_document);
    }
    int status = 0;
    if (!modules_load_startup(&app->active_document, opt->module_paths, opt->module_count, lua_bridge,
                              app->base_folder)) {
        file_op_set_progress_callback(nullptr, nullptr);
        if (g_shell.release) g_shell.release(app);
        SDL_DestroyRenderer(app->renderer);
        SDL_DestroyWindow(app->window);
        app->renderer = nullptr;
        app->window = nullptr;
        free_all_documents(app);
        SDL_Quit();
        return 1;
    }
    // Unlike the headless path, a script that cannot be read does not end the session or change
    // the status.
    if (opt->script_path) script_run(&app->active_document, opt->script_path);
    SDL_StartTextInput();
    // Frames follow input and changes; with nothing to show the loop waits for the next event,
    // waking now and then for the module pump and the shell's tick.
    bool draw = true;
    for (;;) {
        if (app->active_document.quit_requested) break;
        module_pump();
        if (g_shell.tick && !app->save_prompt_pending) g_shell.tick(app);
        bool busy = !g_shell.busy || g_shell.busy(app);
        SDL_Event ev;
        // On the first pass draw is still true, so the loop polls and the first frame needs no
        // input. Later it waits only when the shell reports that it is idle; without a busy hook
        // it counts as busy and keeps polling.
        bool got = draw || busy ? SDL_PollEvent(&ev) != 0 : SDL_WaitEventTimeout(&ev, kRestWakeMs) != 0;
        // Empties the queue before drawing, so a burst of input costs one frame.
        for (; got; got = SDL_PollEvent(&ev) != 0) {
            draw = true;
            if (g_shell.event) {
                if (g_shell.tick && !app->save_prompt_pending) g_shell.tick(app);
                g_shell.event(app, &ev);
            } else {
                handle_event(app, &ev);
            }
        }
        // The hook is asked again because the wait may have lasted up to kRestWakeMs and the shell
        // may have become busy meanwhile.
        if (!draw && !busy && !(g_shell.busy && g_shell.busy(app))) continue;
        draw = false;
        if (g_shell.frame) g_shell.frame(app);
        else desktop_frame(app);
        if (opt->screenshot_path) {
            char msg[512];
            // The pixels are read before presenting, since the back buffer's contents are
            // undefined afterwards. A screenshot run ends after this one frame.
            if (!save_screenshot(app, opt->screenshot_path, msg, sizeof msg)) {
                fprintf(stderr, "%s\n", msg);
                status = 1;
            }
            SDL_RenderPresent(app->renderer);
            break;
        }
        SDL_RenderPresent(app->renderer);
        if (opt->smoke) break;
        // Limits the rate to about 60 frames a second even without vertical sync.
        SDL_Delay(16);
    }
    // Runs after the loop and before the documents are freed, so the export includes changes made
    // during the session.
    if (opt->export_path && !export_or_save(&app->active_document, opt->export_path)) status = 1;
    SDL_ShowCursor(SDL_ENABLE);
    SDL_StopTextInput();
    alias_table_free(&app->alias_editor_table);
    alias_table_free(&app->menu_alias_table);
    file_op_set_progress_callback(nullptr, nullptr);
    // The shell, the screen view and the image cache are released while the renderer and window
    // still exist.
    if (g_shell.release) g_shell.release(app);
    screen_view_free(app);
    material_image_cache_free();
    SDL_DestroyRenderer(app->renderer);
    SDL_DestroyWindow(app->window);
    app->renderer = nullptr;
    app->window = nullptr;
    free_all_documents(app);
    SDL_Quit();
    return status;
}

}  // namespace

// Handles window events with the resize function as a parameter, so a caller can supply its own
// layout. Focus loss ends the drags, and events without a case of their own just ask for a redraw.
void app_window_event(Application *app, const SDL_Event *ev, void (*resized)(Application *app))
{
    switch (ev->window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // No release will come: the dialog's frame drag and the text selection drags end here.
        if (app->ui.dialog.drag_active || app->ui.text_window.dragging || app->ui.text_view.selecting)
            SDL_CaptureMouse(SDL_FALSE);
        app->ui.dialog.drag_active = 0;
        app->ui.text_window.dragging = 0;
        app->ui.text_view.selecting = 0;
        app->mouse_inside = 0;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        app->mouse_inside = 0;
        break;
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The pointer may have moved while the window received no motion events, so its position
        // is read afresh.
        app->mouse_inside = SDL_GetMouseFocus() == app->window;
        SDL_GetMouseState(&app->mouse_x, &app->mouse_y);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        resized(app);
        break;
    default:
        app->view_dirty = 1;
        break;
    }
}

// Copies the hooks, so the caller's record need not outlive the call. run_desktop tests each hook
// for null separately, so a shell may fill in only some of them.
void desktop_shell_install(const DesktopShell *shell)
{
    g_shell = *shell;
}

// Zoom at the cursor by the wheel factor per notch, keeping the point under the cursor in place.
void view_zoom_at_cursor(Application *app, int cursor_x, int cursor_y, double notches)
{
    Document *doc = &app->active_document;
    // Turns the cursor row into a height above the view's bottom edge, the direction pan_y uses:
    // with 648 view rows, y = 156 gives 548.
    double screen_v = doc->view_height - (cursor_y - kViewTop);
    double u = (cursor_x - doc->pan_x) / doc->view_scale;
    double v = (screen_v - doc->pan_y) / doc->view_scale;
    double scale = doc->view_scale * pow(doc->options.wheel_factor, notches);
    // The limits apply before the pan is worked out, so the point under the cursor stays put even
    // when the scale is cut off.
    if (scale < 1e-8) scale = 1e-8;
    if (scale > 1e8) scale = 1e8;
    doc->view_scale = scale;
    // Solves the u formula above for the pan: with pan 100, scale 2 and cursor 300, u is 100; at
    // scale 4 the pan becomes -100, and (300 + 100) / 4 is 100 again.
    doc->pan_x = cursor_x - u * scale;
    doc->pan_y = screen_v - v * scale;
    app->view_dirty = 1;
}

const char *app_usage_text()
{
    return "MIRELKAN 27-RC2 [drawing.dxf ...] [--demo] [--script file.scr] [--headless] "
           "[--export out.dxf|out.dwg|out.stl|out.svg] [--smoke] [--screenshot out.bmp] [--version] [--modules] "
           "[--module path]";
}

// Returns -1 to go on with the start, 0 after printing the version or help, and 2 for a bad
// command line. The options keep pointers into argv, so argv must outlive them.
int startup_parse_options(int argc, char **argv, StartupOptions *opt)
{
    memset(opt, 0, sizeof *opt);
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        bool has_value = i + 1 < argc;
        if (strcmp(a, "--version") == 0) {
            printf("%s\n", app_version_text());
            return 0;
        }
        if (strcmp(a, "--help") == 0) {
            printf("%s\n%s\n", app_usage_text(), command_help_text());
            return 0;
        }
        if (strcmp(a, "--demo") == 0) { opt->demo = 1; continue; }
        if (strcmp(a, "--headless") == 0) { opt->headless = 1; continue; }
        if (strcmp(a, "--smoke") == 0) { opt->smoke = 1; continue; }
        if (strcmp(a, "--modules") == 0) { opt->modules_report = 1; continue; }
        if (has_value && strcmp(a, "--module") == 0) {
            if (opt->module_count >= kMaxStartupModules) {
                fprintf(stderr, "At most 32 startup modules.\n");
                return 2;
            }
            opt->module_paths[opt->module_count++] = argv[++i];
            continue;
        }
        if (has_value && strcmp(a, "--script") == 0) { opt->script_path = argv[++i]; continue; }
        if (has_value && strcmp(a, "--export") == 0) { opt->export_path = argv[++i]; continue; }
        if (has_value && strcmp(a, "--screenshot") == 0) { opt->screenshot_path = argv[++i]; continue; }
        // An option that needs a value but stands last on the line matches none of the tests above
        // and is reported here as unknown.
        if (a[0] == '-') {
            fprintf(stderr, "Unknown option: %s\n", a);
            return 2;
        }
        if (opt->drawing_count >= kMaxStartupDrawings) {
            fprintf(stderr, "At most 128 drawings can be opened at startup.\n");
            return 2;
        }
        opt->drawing_paths[opt->drawing_count++] = a;
        // Overwritten by each drawing name, so it ends as the last one, which the headless path
        // opens.
        opt->last_drawing = a;
    }
    return -1;
}

namespace {

// app_main sets both variables before it installs the memory hook, and removes the hook before it
// clears this pointer and frees the Application.
Application *g_memory_app;
std::thread::id g_memory_thread;

// An allocation failed: the active drawing's undo history gives back its oldest step. Only the
// main thread, which alone changes the drawing and its history, takes memory back this way.
bool release_undo_memory()
{
    if (!g_memory_app || std::this_thread::get_id() != g_memory_thread)
        return false;
    return undo_release_oldest(&g_memory_app->active_document.undo);
}

}  // namespace

int app_main(int argc, char **argv)
{
    // A result of 0 or more is the exit status of a worker run, returned before any program state
    // exists; a negative one means a normal start.
    int worker = converter_worker_main(argc, argv);
    if (worker >= 0) return worker;
    StartupOptions *opt = (StartupOptions *)mem_calloc_checked(1, sizeof(StartupOptions));
    int parsed = startup_parse_options(argc, argv, opt);
    if (parsed >= 0) {
        free(opt);
        return parsed;
    }
    Application *app = (Application *)mem_calloc_checked(1, sizeof(Application));
    app->view_dirty = 1;
    app->open_menu = -1;
    document_init(&app->active_document);
    Document *doc = &app->active_document;
    g_memory_app = app;
    g_memory_thread = std::this_thread::get_id();
    mem_release_hook_set(release_undo_memory);
    char *base = SDL_GetBasePath();
    // SDL may fail to find the folder; base_folder then stays the empty string left by the zeroed
    // allocation.
    if (base) {
        str_copy_bounded(app->base_folder, sizeof app->base_folder, base);
        SDL_free(base);
    }
    font_dir_set(app->base_folder);
    viewport_undo_hooks.transaction_open = document_transaction_open;
    viewport_undo_hooks.post_event = module_event_post_document;
    LuaPackageProbe *probe = (LuaPackageProbe *)mem_calloc_checked(1, sizeof(LuaPackageProbe));
    lua_package_probe(app->base_folder, probe);
    int status;
    // The report needs only the probe, so this path skips the user folders, the font check and
    // both run modes.
    if (opt->modules_report) {
        lua_package_report(stdout, probe);
        free_all_documents(app);
        status = 0;
    } else {
        log_printf(doc, "Lua module: %s (%s)", lua_package_state_name(probe->state), probe->detail);
        // The path points into the probe record, which is therefore freed only after the run has
        // ended. In any state but 3 the modules get no bridge.
        const char *lua_bridge = probe->state == 3 ? probe->bridge_path : nullptr;
        char msg[512];
        // Failed user folders or a failed font check are only logged, and the start goes on.
        if (!user_environment_setup(doc, app->base_folder, msg, sizeof msg)) log_printf(doc, "%s", msg);
        if (!cxf_font_check("Standard.cxf", msg, sizeof msg)) log_printf(doc, "%s", msg);
        status = opt->headless ? run_headless(app, opt, lua_bridge) : run_desktop(app, opt, lua_bridge);
    }
    free(probe);
    mem_release_hook_set(nullptr);
    g_memory_app = nullptr;
    free(app);
    free(opt);
    return status;
}
