// The Unsaved changes dialog: Save, Discard or Cancel for the drawing being closed.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "app/document.h"
#include "ui/shell.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"

namespace {

constexpr int32_t kWidth = 540, kHeight = 190;

// Centres the dialog in the window and adds the distance it has been dragged: with a 1280 x 720
// window and no drag, x is (1280 - 540) / 2 = 370 and y is 265. Drawing and clicking both start
// from this rect, so the hit areas follow a dragged dialog.
UiRect frame(const Application *app)
{
    const auto &o = app->ui.dialog.drag_offset[kDialogUnsaved];
    return UiRect{(app->window_width - kWidth) / 2 + o.dx, (app->window_height - kHeight) / 2 + o.dy, kWidth, kHeight};
}

}  // namespace

UiRect unsaved_dialog_button(const Application *app, int32_t answer)
{
    // The answer is 0, 1 or 2 as in unsaved_answer. Buttons are 140 px wide at a step of 160, so
    // Discard (1) starts 200 px from the left edge of the frame.
    UiRect f = frame(app);
    return UiRect{f.x + 40 + 160 * answer, f.y + 130, 140, 30};
}

void unsaved_dialog_draw(Application *app)
{
    UiRect f = frame(app);
    ui_dialog_frame(app, f.x, f.y, f.w, f.h, "Unsaved changes");
    const char *path = app->active_document.file_path, *name = path;
    // Both separators count, so name ends up behind the last slash or backslash of the path.
    for (const char *c = path; *c; ++c)
        if (*c == '/' || *c == '\\') name = c + 1;
    if (!path[0]) name = "Untitled";
    char question[128];
    // The precision caps the name at 90 bytes, so the question takes at most 107 characters of the
    // buffer.
    snprintf(question, sizeof question, "Save changes to %.90s?", name);
    ui_text_clip(app, f.x + 22, f.y + 55, question, 0, 61);
    ui_text(app, f.x + 22, f.y + 82, "Choose Cancel to keep editing the drawing.", 0);
    static const char *const kLabels[3] = {"Save", "Discard", "Cancel"};
    for (int32_t k = 0; k < 3; ++k) {
        UiRect b = unsaved_dialog_button(app, k);
        ui_button(app, b.x, b.y, b.w, kLabels[k]);
    }
    int32_t focus = app->ui.shell.unsaved_focus;
    canvas_set_colour_value(app, ui_color(app, 0, true));
    // The focus outline lies 2 px outside the 140 x 30 button on each side, hence 144 x 34.
    canvas_rect_outline(app, f.x + 38 + 160 * focus, f.y + 128, 144, 34);
}

void unsaved_dialog_key(Application *app, int32_t key, uint16_t modifiers)
{
    int32_t &focus = app->ui.shell.unsaved_focus;
    switch (key) {
    case SDLK_TAB:
        // Adding 2 modulo 3 steps back by one without going negative: from 0 Shift+Tab goes to 2.
        focus = (focus + ((modifiers & KMOD_SHIFT) ? 2 : 1)) % 3;
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        unsaved_answer(app, focus);
        break;
    case SDLK_s:
        unsaved_answer(app, 0);
        break;
    case SDLK_d:
        unsaved_answer(app, 1);
        break;
    case SDLK_ESCAPE:
    case SDLK_c:
        unsaved_answer(app, 2);
        break;
    default:
        break;
    }
}

bool unsaved_dialog_click(Application *app, int32_t x, int32_t y)
{
    UiRect f = frame(app);
    int32_t rx = x - f.x, ry = y - f.y;
    // The corner with the close box answers Cancel; the area is larger than the drawn 20 px box,
    // which spans 508 to 527 across and 10 to 29 down.
    if (rx >= 500 && rx <= 539 && ry >= 0 && ry <= 32) {
        unsaved_answer(app, 2);
        return true;
    }
    for (int32_t k = 0; k < 3; ++k) {
        if (ry > 129 - 1 && ry <= 159 && rx >= 40 + 160 * k && rx < 180 + 160 * k) {
            unsaved_answer(app, k);
            return true;
        }
    }
    return false;
}
