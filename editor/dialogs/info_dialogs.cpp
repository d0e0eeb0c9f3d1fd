// Section Properties, Drawing Properties, About and the Text Window: drawn from the active
// document every frame, with their buttons and keys.
#include "dialogs/info_dialogs.h"

#include <SDL.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/command_line.h"
#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "dialogs/dialogs.h"
#include "files/bridge_client.h"
#include "model/memory.h"
#include "ops/command_ops.h"
#include "output/section_properties.h"
#include "ui/shell.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"

#ifndef MIRELKAN_WEBSITE
// Shows four information windows, one at a time through app->dialog_id, and closes them by setting
// it to 0. Each draw function lays its window out anew, and the click function tests the same
// offsets relative to the window corner, so a moved button needs both changed. Drawing and section
// data are turned into plain text and given to a text view, which handles selection and scrolling.
// The Text Window instead draws the log line by line and keeps its own scroll position, selection
// and drag state in app->ui.text_window, brought back into range by textwin_clamp.
#define MIRELKAN_WEBSITE ""
#endif

namespace {

// Called with the path of a saved HTML report. While it is null, the report is still saved and
// announced, but nothing opens it.
void (*g_report_opener)(Application *app, const char *path) = nullptr;

constexpr size_t kPropertiesTextSize = 8192;
constexpr size_t kReportTextSize = 4096;
constexpr size_t kReportMessageSize = 2128;

// Centres a window of the given size and adds the drag offset kept for its dialog number. A window
// 780 wide in an application 1000 wide starts at 110; dragged 15 to the right, it starts at 125.
UiRect centred(const Application *app, int32_t slot, int32_t w, int32_t h)
{
    const auto &o = app->ui.dialog.drag_offset[slot];
    return UiRect{(app->window_width - w) / 2 + o.dx, (app->window_height - h) / 2 + o.dy, w, h};
}

// Leaves 16 pixels on each side when the application window is narrow: at 800 the dialog is 768
// wide, and from 892 upwards it stays at 860. Controls at the right edge must therefore be placed
// from the width.
UiRect section_rect(const Application *app)
{
    return centred(app, kDialogSectionProperties, std::min(app->window_width - 32, 860), 450);
}

UiRect drawprops_rect(const Application *app)
{
    return centred(app, kDialogDrawingProperties, std::min(app->window_width - 60, 800), 450);
}

UiRect about_rect(const Application *app) { return centred(app, kDialogAbout, 780, 550); }

// Hides the window without touching a running command; Section Properties goes through
// section_close, which cancels it as well.
void close(Application *app)
{
    app->dialog_id = 0;
    ui_registries_reset(app);
    app->view_dirty = 1;
}

// Appends one line while at least two bytes are free.
void add_line(char *out, size_t size, size_t *n, const char *format, ...) __attribute__((format(printf, 4, 5)));
// *n is the length of the text so far and is advanced here, so successive calls build up one
// string. The text of a single line is cut at 1023 characters before its newline is added. When
// the buffer fills, output is shortened and the result stays terminated.
void add_line(char *out, size_t size, size_t *n, const char *format, ...)
{
    if (*n + 2 > size) return;
    char line[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    int k = snprintf(out + *n, size - *n, "%s\n", line);
    // snprintf returns the length it wanted, not what fitted, so the sum is capped. With size 10
    // and *n at 6, a line needing 7 bytes writes 3 and *n becomes 9; the next call then finds 9 +
    // 2 > 10 and adds nothing.
    if (k > 0) *n = std::min(size - 1, *n + (size_t)k);
}

// Falls back to a word when the time cannot be converted or the result does not fit. The format
// needs 20 bytes including the terminator.
void local_time(time_t t, char *out, size_t size)
{
    struct tm tm;
    if (!localtime_r(&t, &tm) || strftime(out, size, "%Y-%m-%d %H:%M:%S", &tm) == 0)
        str_copy_bounded(out, size, "Unavailable");
}

// The window belongs to a command, so leaving it also cancels what is active in the document.
void section_close(Application *app)
{
    close(app);
    command_cancel(&app->active_document);
}

// The Text Window's rows in view.
int32_t textwin_rows(const Application *app) { return std::max(0, (textwin_rect(app).h - 138) / 18); }

// Must run after anything that moves the view, and before drawing, because the log length and the
// window height can change in between. With 100 lines and 20 rows the last allowed first line is
// 80; a log shorter than the window always starts at 0.
void textwin_clamp(Application *app)
{
    TextWindowState *tw = &app->ui.text_window;
    const int32_t last = std::max(0, app->active_document.log_count - textwin_rows(app));
    tw->first_line = std::clamp(tw->first_line, 0, last);
    tw->column_offset = std::clamp(tw->column_offset, 0, 480);
}

}  // namespace

void info_dialogs_set_report_opener(void (*open)(Application *app, const char *path)) { g_report_opener = open; }

// ---- Drawing Properties ----

void drawprops_text(Application *app, char *out, size_t size)
{
    const Document *doc = &app->active_document;
    const Drawing *d = &doc->drawing;
    size_t n = 0;
    out[0] = 0;
    const char *path = doc->file_path;
    const char *slash = strrchr(path, '/'), *back = strrchr(path, '\\');
    // The later of the two separators wins, so paths in either style work: "/plans/house.dxf"
    // gives "house.dxf". A path without a separator is shown whole.
    const char *cut = slash > back ? slash : back;
    add_line(out, size, &n, "Name: %s", path[0] ? (cut ? cut + 1 : path) : "Untitled");
    char real[PATH_MAX];
    if (!path[0]) add_line(out, size, &n, "Path: Not saved");
    else add_line(out, size, &n, "Path: %s", realpath(path, real) ? real : path);
    struct stat st;
    char when[64];
    if (path[0] && stat(path, &st) == 0) {
        local_time(st.st_mtime, when, sizeof when);
        add_line(out, size, &n, "Size: %llu bytes", (unsigned long long)st.st_size);
        add_line(out, size, &n, "Modified on disk: %s", when);
    } else {
        add_line(out, size, &n, "Size: Not saved");
        add_line(out, size, &n, "Modified on disk: Unavailable");
    }
    struct statx sx;
    // statx can succeed on a filesystem that keeps no creation time, so the returned mask is
    // checked as well before stx_btime is read.
    if (path[0] && statx(AT_FDCWD, path, 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        local_time((time_t)sx.stx_btime.tv_sec, when, sizeof when);
        add_line(out, size, &n, "Created: %s", when);
    } else {
        add_line(out, size, &n, "Created: Unavailable on this filesystem");
    }
    const DrawingStatistics s = drawing_statistics(d);
    // Modification is judged by comparing stamps, not by a flag: the drawing counts as saved while
    // its stamp equals the one recorded in saved_stamp.
    const bool modified = d->change_stamp != doc->saved_stamp;
    add_line(out, size, &n, "Objects: %zu   Blocks: %zu   Definitions: %zu%s", (size_t)s.entity_count,
             (size_t)s.insert_count, (size_t)s.named_block_count, modified ? "   Modified" : "");
    add_line(out, size, &n, "Block instances: %zu   Definitions: %zu", (size_t)s.insert_count,
             (size_t)s.named_block_count);
    add_line(out, size, &n, "Layers: %zu   Text styles: %d   Dimension styles: %d", (size_t)d->layer_count,
             d->text_style_count, d->dim_style_count);
    add_line(out, size, &n, "Status: %s", modified ? "Modified" : "Saved");
    add_line(out, size, &n, "Writer version: 2018 (AC1032)   DWG bridge: %s", bridge_available() ? "Available" : "Unavailable");
}

// Only switches the window on. The text is gathered in drawprops_draw, so no data has to be
// prepared or freed here.
void drawprops_open(Application *app)
{
    ui_registries_reset(app);
    app->dialog_id = kDialogDrawingProperties;
    app->ui.dialog.typing = 0;
    app->ui.dialog.status[0] = 0;
    app->view_dirty = 1;
}

void drawprops_draw(Application *app)
{
    const UiRect f = drawprops_rect(app);
    const int32_t x = f.x, y = f.y, W = f.w, H = f.h;
    ui_dialog_frame(app, x, y, W, H, "Drawing Properties");
    ui_panel(app, x + 14, y + 42, W - 28, 286, false);
    ui_rect_fill(app, x + 18, y + 46, W - 36, 278, 7);
    // Static to keep 8 KB off the stack. It is refilled on each draw, which also queries the file
    // again, so a change on disk shows up without reopening the window.
    static char text[kPropertiesTextSize];
    drawprops_text(app, text, sizeof text);
    ui_text_view(app, x + 20, y + 48, W - 40, 272, text);
    ui_text_clip(app, x + 20, y + 350, "Drag to select; Ctrl+A: select all; Ctrl+C: copy; wheel: scroll.", 0,
                 std::max(0, (W - 40) / 8));
    ui_button(app, x + W - 116, y + 402, 96, "Close");
}

void drawprops_click(Application *app, int32_t x, int32_t y)
{
    const UiRect f = drawprops_rect(app);
    const int32_t rx = x - f.x, ry = y - f.y, W = f.w;
    // The Close button hangs on the right edge, so its test uses W: at a width of 800 it covers
    // 684 to 779, the 96 pixels drawn.
    if (rx >= W - 116 && rx < W - 20 && ry > 401 && ry <= 431) return close(app);
    if (rx >= W - 40 && rx < W && ry >= 0 && ry <= 34) return close(app);
}

void drawprops_key(Application *app, int32_t key, uint16_t)
{
    if (key == SDLK_ESCAPE || key == SDLK_RETURN || key == SDLK_KP_ENTER) close(app);
}

// ---- Section Properties ----

void sectionprops_draw(Application *app)
{
    const Document *doc = &app->active_document;
    DialogState *ds = &app->ui.dialog;
    const UiRect f = section_rect(app);
    const int32_t x = f.x, y = f.y, W = f.w, H = f.h;
    ui_dialog_frame(app, x, y, W, H, "Section Properties - current UCS");
    char report[kReportTextSize];
    section_report_text(&doc->inquiry_section, true, report, sizeof report);
    ui_text_view(app, x + 20, y + 52, W - 40, 280, report);
    const int32_t chars = std::max(0, (W - 40) / 8);
    ui_text_clip(app, x + 20, y + 344, "Drag to select; Ctrl+A: all; Ctrl+C: copy; wheel/PgUp/PgDn: scroll.", 0, chars);
    // The status has no separate success flag, so its colour is chosen by how the text begins; 21
    // and 14 are the lengths of these beginnings. Rewording a success message in
    // sectionprops_click without changing it here would show it in the colour of a failure.
    const bool fine = strncmp(ds->status, "Centroidal axes added", 21) == 0 || strncmp(ds->status, "Saved report: ", 14) == 0;
    ui_text_clip(app, x + 20, y + 368, ds->status, fine ? 0 : 1, chars);
    ui_button(app, x + 20, y + 400, 170, "Insert Text...");
    ui_button(app, x + 202, y + 400, 160, "Draw Axes");
    ui_button(app, x + 374, y + 400, 160, "HTML Report");
    ui_button(app, x + W - 130, y + 400, 110, "Close");
}

void sectionprops_click(Application *app, int32_t x, int32_t y)
{
    Document *doc = &app->active_document;
    DialogState *ds = &app->ui.dialog;
    const UiRect f = section_rect(app);
    const int32_t rx = x - f.x, ry = y - f.y, W = f.w;
    if (rx >= W - 32 && rx < W - 12 && ry > 9 && ry <= 29) return section_close(app);
    // All four buttons share one row, 400 to 429, so a click above or below it is dropped here and
    // the tests that follow compare only x.
    if (ry <= 399 || ry > 429) return;
    if (rx > 19 && rx <= 189) {
        // Uses the plain close because a new command follows at once. The dialog goes first so
        // that Text starts with the drawing in view.
        close(app);
        command_line_execute(doc, "Text");
    } else if (rx > 201 && rx <= 361) {
        // The axes are drawn while the argument is evaluated, and the result picks the message.
        // The window stays open so that the user can read it.
        str_copy_bounded(ds->status, sizeof ds->status,
                         section_axes_draw(doc) ? "Centroidal axes added. Use UNDO to remove them."
                                                : "Unable to draw axes for this section.");
        app->view_dirty = 1;
    } else if (rx > 373 && rx <= 533) {
        char msg[kReportMessageSize] = "";
        const bool saved = section_report_save_html(doc, msg, sizeof msg);
        // The status line may hold less than msg, so a long path can be cut there. The opener and
        // the log below therefore take their text from msg.
        str_copy_bounded(ds->status, sizeof ds->status, msg);
        static const char kSaved[] = "Saved report: ";
        // The path is whatever follows the fixed beginning. sizeof counts the terminator, so
        // sizeof kSaved - 1 is 14, and "Saved report: /tmp/a.html" passes "/tmp/a.html" on. A
        // message with another beginning is only displayed and logged.
        if (saved && strncmp(msg, kSaved, sizeof kSaved - 1) == 0 && g_report_opener)
            g_report_opener(app, msg + sizeof kSaved - 1);
        log_printf(doc, "%s", msg);
        app->view_dirty = 1;
    } else if (rx >= W - 130 && rx < W - 20) {
        section_close(app);
    }
}

void sectionprops_key(Application *app, int32_t key, uint16_t)
{
    if (key == SDLK_ESCAPE || key == SDLK_RETURN) section_close(app);
}

// ---- About ----

void about_open(Application *app)
{
    ui_registries_reset(app);
    app->dialog_id = kDialogAbout;
    app->ui.dialog.typing = 0;
    app->view_dirty = 1;
}

void about_draw(Application *app)
{
    const UiRect f = about_rect(app);
    const int32_t x = f.x, y = f.y;
    ui_dialog_frame(app, x, y, 780, 550, "About MIRELKAN");
    const char *site = MIRELKAN_WEBSITE;
    char version[96];
    // __DATE__ is the day this source file was compiled, so an incremental build that skips it
    // keeps the older date.
    snprintf(version, sizeof version, "Version: %s, built %s", app_version_text(), __DATE__);
    // The position of the website row, index 3, is fixed in several places: its colour in the
    // loop, the underline and hot rectangle below, and the link test in about_click. Adding a row
    // above it means changing all of them, and the loop bound must match the array size.
    const char *lines[18] = {
        "MIRELKAN 27-RC2 - Native CAD editor",
        "2D and 3D drafting driven by typed commands, menus and a toolbar.",
        "",
        site[0] ? site : "(this build names no website)",
        "",
        version,
        "Own format: ASCII DXF R12 to 2018, read and written natively.",
        "DWG R13 to 2018 and binary DXF through the kv_ostrel conversion library.",
        "Exports: vector PDF of layouts, SVG, STL, PNG renderings, BMP screenshots.",
        "Imports: STL and SVG.",
        "",
        "Modules extend the editor through the versioned C module interface.",
        "",
        "Interface font: DejaVu Sans Mono. Drawing text: CXF stroke fonts.",
        "Libraries: SDL2, FreeType, libpng, libjpeg, zlib.",
        "",
        "F1: command reference   F2: Text Window   F11: full screen",
        "Esc or Enter closes this window.",
    };
    for (int32_t i = 0; i < 18; ++i) {
        // An empty string draws nothing but still takes up its 23 pixels, which separates the
        // groups of text.
        if (!lines[i][0]) continue;
        ui_text_clip(app, x + 24, y + 54 + 23 * i, lines[i], i == 3 ? 5 : 0, 91);
    }
    // Underlines the website row like a link. Row 3 starts at 54 + 23 * 3 = 123, so the line at
    // 139 runs 16 pixels below its top, and the hot rectangle starts at the same 123.
    canvas_set_colour_value(app, 5);
    canvas_line(app, (float)(x + 24), (float)(y + 139), (float)(x + 200), (float)(y + 139));
    hot_rect_register(app, x + 24, y + 123, 176, 20);
    ui_button(app, x + 634, y + 502, 120, "Close");
}

void about_click(Application *app, int32_t x, int32_t y)
{
    const UiRect f = about_rect(app);
    const int32_t rx = x - f.x, ry = y - f.y;
    if (rx > 23 && rx <= 199 && ry > 122 && ry <= 143) return website_open(app);
    if (rx > 735 && rx <= 769 && ry > 4 && ry <= 34) return close(app);
    if (rx > 633 && rx <= 753 && ry > 501 && ry <= 531) return close(app);
}

void about_key(Application *app, int32_t key, uint16_t)
{
    if (key == SDLK_ESCAPE || key == SDLK_RETURN || key == SDLK_KP_ENTER) close(app);
}

// ---- Text Window ----

void textwin_draw(Application *app)
{
    const Document *doc = &app->active_document;
    TextWindowState *tw = &app->ui.text_window;
    const UiRect f = textwin_rect(app);
    const int32_t x = f.x, y = f.y, W = f.w, H = f.h;
    const int32_t R = textwin_rows(app);
    // Comes before the loop because the log may have grown or been shortened since the last frame,
    // which would leave first_line outside it.
    textwin_clamp(app);
    ui_dialog_frame(app, x, y, W, H, "Text Window");
    ui_text(app, x + 18, y + 44, "Click a line; Shift+click selects a range. Ctrl+A / Ctrl+C.", 0);
    ui_rect_fill(app, x + 16, y + 68, W - 54, 18 * R, 7);
    // Converts the pixel width into a number of characters at 8 pixels each: a window 865 wide
    // shows (865 - 65) / 8 = 100.
    const int32_t chars = std::max(0, (W - 65) / 8);
    for (int32_t i = 0; i < R; ++i) {
        const int32_t line = tw->first_line + i;
        if (line >= doc->log_count) break;
        const bool sel = line >= tw->select_first && line <= tw->select_last;
        if (sel) ui_rect_fill(app, x + 16, y + 68 + 18 * i, W - 54, 18, 5);
        const char *t = doc->message_log[line];
        // The horizontal offset counts decoded characters, not bytes, so a multibyte UTF-8
        // character is never cut in half. The loop stops at the end of the text, so a short line
        // simply appears empty.
        for (int32_t k = 0; k < tw->column_offset && *t; ++k) utf8_decode_next(&t);
        ui_text_clip(app, x + 21, y + 70 + 18 * i, t, sel ? 7 : 0, chars);
    }
    // The scrollbar receives a pointer to first_line; whatever it leaves there is clamped at the
    // start of the next draw.
    ui_scrollbar(app, x + W - 34, y + 68, 18, 18 * R, &tw->first_line, doc->log_count, R);
    ui_text_clip(app, x + 18, y + H - 63, app->ui.dialog.status, 0, std::max(0, (W - 36) / 8));
    ui_button(app, x + 18, y + H - 42, 180, "Copy Selection");
    ui_button(app, x + 210, y + H - 42, 150, "Copy All");
    ui_button(app, x + W - 150, y + H - 42, 132, "Close / F2");
}

void textwin_click(Application *app, int32_t x, int32_t y, bool shift)
{
    TextWindowState *tw = &app->ui.text_window;
    const UiRect f = textwin_rect(app);
    const int32_t rx = x - f.x, ry = y - f.y, W = f.w, H = f.h;
    const int32_t R = textwin_rows(app);
    if (rx >= W - 36 && ry <= 34) return close(app);
    if (ry >= H - 42 && ry < H - 12) {
        if (rx > 17 && rx <= 197) textwin_copy(app, false);
        else if (rx > 209 && rx <= 359) textwin_copy(app, true);
        else if (rx >= W - 150 && rx < W - 18) close(app);
        return;
    }
    if (rx > 15 && rx < W - 38 && ry > 67 && ry < 68 + 18 * R) {
        const int32_t row = (ry - 68) / 18 + tw->first_line;
        if (row < 0 || row >= app->active_document.log_count) return;
        if (!shift) tw->anchor = row;
        tw->select_first = std::min(tw->anchor, row);
        tw->select_last = std::max(tw->anchor, row);
        tw->dragging = 1;
        // Capturing the mouse keeps motion events coming after the pointer leaves the window,
        // which the scrolling in textwin_drag relies on. textwin_drag_end must follow to release
        // it.
        SDL_CaptureMouse(SDL_TRUE);
    }
}

void textwin_drag(Application *app, int32_t y)
{
    TextWindowState *tw = &app->ui.text_window;
    const int32_t count = app->active_document.log_count;
    if (!tw->dragging || count <= 0) return;
    const UiRect f = textwin_rect(app);
    const int32_t ry = y - f.y, R = textwin_rows(app);
    // Above or below the list the view scrolls one line per motion and the selection follows.
    if (ry < 68) tw->first_line -= 1;
    else if (ry >= 68 + 18 * R) tw->first_line += 1;
    // Clamped before the row is worked out, so the selection is based on the lines that will
    // really be in view.
    textwin_clamp(app);
    // Limits the pointer to a visible row. With 20 rows, ry = 500 gives 24, which becomes 19, the
    // bottom row. The next line also limits the result to the log, for a log shorter than the
    // window.
    const int32_t visible = std::clamp((ry - 68) / 18, 0, std::max(0, R - 1));
    const int32_t row = std::clamp(ry < 68 ? tw->first_line : tw->first_line + visible, 0, count - 1);
    tw->select_first = std::min(tw->anchor, row);
    tw->select_last = std::max(tw->anchor, row);
}

// The check makes a button release that ends no drag harmless: without it, a capture held for
// another purpose would be released.
void textwin_drag_end(Application *app)
{
    if (!app->ui.text_window.dragging) return;
    app->ui.text_window.dragging = 0;
    SDL_CaptureMouse(SDL_FALSE);
}

void textwin_key(Application *app, int32_t key, uint16_t modifiers)
{
    TextWindowState *tw = &app->ui.text_window;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const int32_t R = textwin_rows(app), count = app->active_document.log_count;
    if (key == SDLK_ESCAPE || key == SDLK_F2 || key == SDLK_RETURN) return close(app);
    if (ctrl && key == SDLK_c) return textwin_copy(app, false);
    // Selects the entire log and moves the anchor to the top, so a later Shift+click selects from
    // the first line. For an empty log both ends are 0, not -1.
    if (ctrl && key == SDLK_a) {
        tw->select_first = 0;
        tw->select_last = std::max(0, count - 1);
        tw->anchor = 0;
        return;
    }
    // The moves ignore the limits, and the clamp at the end corrects them. End in a log of 5 lines
    // with 20 rows asks for -15 and gets 0. Other keys return early, leaving the view alone.
    switch (key) {
    case SDLK_UP: tw->first_line -= 1; break;
    case SDLK_DOWN: tw->first_line += 1; break;
    case SDLK_PAGEUP: tw->first_line -= R; break;
    case SDLK_PAGEDOWN: tw->first_line += R; break;
    case SDLK_HOME: tw->first_line = 0; break;
    case SDLK_END: tw->first_line = count - R; break;
    case SDLK_LEFT: tw->column_offset -= 8; break;
    case SDLK_RIGHT: tw->column_offset += 8; break;
    default: return;
    }
    textwin_clamp(app);
}
