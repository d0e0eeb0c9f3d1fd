// Program start-up: command-line options, the headless path, the desktop window and main loop.
#pragma once

#include <cstdint>

constexpr int kMaxStartupModules = 32;
constexpr int kMaxStartupDrawings = 128;

// Options gathered from the command line before anything is set up.
struct StartupOptions {
    uint8_t demo, headless, smoke, modules_report;
    const char *module_paths[kMaxStartupModules];
    int32_t module_count;
    const char *drawing_paths[kMaxStartupDrawings];
    int32_t drawing_count;
    const char *last_drawing;
    const char *script_path;
    const char *export_path;
    const char *screenshot_path;
};

struct Application;
union SDL_Event;

// The workspace shell's entry points into the desktop loop, installed by the program before
// app_main (the shell sits above the application core); without them the loop only draws the
// drawing view.
struct DesktopShell {
    void (*window_resized)(Application *app);
    void (*tick)(Application *app);
    void (*event)(Application *app, const SDL_Event *ev);
    void (*frame)(Application *app);  // draws one frame, not yet presented
    int (*progress)(void *user, const char *label, int64_t elapsed_ms);
    void (*release)(Application *app);  // before the renderer and window go
    // True while the shell wants frames at the full rate (drags, feedback, dialogs, module
    // forms and work); otherwise the loop draws only after input or a change and rests between.
    bool (*busy)(Application *app);
};

// Installs the shell the desktop loop calls (copied).
void desktop_shell_install(const DesktopShell *shell);

// A window event: the pointer leaving or entering, a resize (through resized), else a redraw.
void app_window_event(Application *app, const SDL_Event *ev, void (*resized)(Application *app));

// Wheel zoom at a window position: scale times the wheel factor per notch, the point stays put.
void view_zoom_at_cursor(Application *app, int cursor_x, int cursor_y, double notches);
// The usage line printed by --help.
const char *app_usage_text();
// Parses the command line; -1 to go on, else the exit status (0 after --version or --help).
int startup_parse_options(int argc, char **argv, StartupOptions *options);
// The whole program: returns the process exit status.
int app_main(int argc, char **argv);
