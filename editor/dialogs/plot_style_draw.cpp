// Drawing of the Plot Style Manager (its entry list, output fields, presets and pattern file
// drop-down) and of the Unsaved plot pattern prompt over it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/document.h"
#include "dialogs/plot_style_dialog.h"
#include "model/linetypes.h"
#include "ui/dialog_geometry.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"

namespace {

// Paints the manager from state kept elsewhere, then lays the prompt over it when that dialog is
// current. plotstyledlg_draw takes its frame from plotstyledlg_rect and derives the list on the
// left and the column on the right from the frame's width, so both follow a change of size. It
// reads the draft rows, the selection and the shared dialog fields, and clamps the list scroll
// before using it. Painting order matters: the drop-down and the prompt come last because they
// cover earlier parts.
constexpr int32_t kRgb = 0x1000000;

// Bit 24 marks the value as packed RGB; the small colour numbers passed elsewhere here, such as 5
// or 7, leave it clear. Red 255, green 128, blue 0 arrives as 0xFF8000 and goes out as 0x1FF8000.
void swatch(Application *app, int32_t x, int32_t y, int32_t rgb)
{
    ui_rect_fill(app, x, y, 50, 16, kRgb | rgb);
    ui_rect_outline(app, x, y, 50, 16, 0);
}

void draw_prompt(Application *app)
{
    const auto &o = app->ui.dialog.drag_offset[kDialogPlotStylePrompt];
    const int32_t x = (app->window_width - 580) / 2 + o.dx, y = (app->window_height - 190) / 2 + o.dy;
    ui_dialog_frame(app, x, y, 580, 190, "Unsaved plot pattern");
    ui_text(app, x + 24, y + 58, "Save changes to the plot pattern?", 0);
    ui_text(app, x + 24, y + 84, "Output fields must be applied to indices first.", 0);
    // The order must follow the answer numbers of plotstyledlg_unsaved_answer, since prompt_focus
    // counts the buttons the same way.
    static const char *const kAnswers[3] = {"Save", "Discard", "Cancel"};
    for (int32_t i = 0; i < 3; ++i) ui_button(app, x + 30 + i * 180, y + 140, 160, kAnswers[i]);
    // The outline sits one pixel outside its button: for 1 it starts at x + 209 around the button
    // at x + 210. A value outside 0 to 2 draws none.
    const int32_t lit = app->ui.plot_style_dialog.prompt_focus;
    if (lit >= 0 && lit < 3) ui_rect_outline(app, x + 29 + lit * 180, y + 139, 162, 32, 5);
}

}  // namespace

void plotstyledlg_draw(Application *app)
{
    PlotStyleDialogState *st = &app->ui.plot_style_dialog;
    DialogState *ds = &app->ui.dialog;
    const bool prompt = app->dialog_id == kDialogPlotStylePrompt;
    const UiRect f = plotstyledlg_rect(app);
    // With W = 900 the list width G is 540, the right column starts at x + 574 and its full-width
    // controls are 306 wide, ending 20 pixels before the frame's edge.
    const int32_t x = f.x, y = f.y, W = f.w, H = f.h, G = W * 3 / 5, o = x + G + 34, bw = W - G - 54;
    const int32_t half = (W - G - 46) / 2;
    // While the prompt is up no field is drawn as active, even if typing is still set underneath.
    auto typed = [&](int32_t field) { return !prompt && ds->typing && ds->focused_field == field; };
    ui_dialog_frame(app, x, y, W, H, "Plot Style Manager - ACI colors and lineweights");

    ui_text(app, x + 20, y + 48, "Pattern filename:", 0);
    ui_field_box(app, x + 160, y + 42, std::max(0, W - 210), 28, ds->fields[0], typed(0));
    ui_button(app, x + W - 42, y + 42, 24, "v");

    // the entry list
    ui_text(app, x + 24, y + 82, "ACI   Object color    Plot color    Width mm", 0);
    ui_panel(app, x + 16, y + 104, G, std::max(0, H - 188), false);
    ui_rect_fill(app, x + 18, y + 106, std::max(0, G - 4), std::max(0, H - 192), 7);
    const int32_t rows = plotstyledlg_visible_rows(app);
    const int32_t top = std::max(0, 255 - rows);
    // The visible row count follows the frame's height, so a scroll that was valid before a resize
    // may now be too large. With 20 rows the limit is 235, and the last row then shows entry 235 +
    // 19 + 1 = 255.
    st->scroll = std::clamp(st->scroll, 0, top);
    for (int32_t k = 0; k < rows; ++k) {
        const int32_t n = st->scroll + k + 1;
        if (n > 255) break;
        const int32_t ry = y + 113 + 24 * k;
        const bool sel = st->selected[n] != 0;
        if (sel) ui_rect_fill(app, x + 20, ry - 2, G - 24, 24, 5);
        // Active and selected are separate states. On a selected row the fill already has colour
        // 5, so the outline switches to 7 to stay visible.
        if (n == st->active_index) ui_rect_outline(app, x + 20, ry - 2, G - 24, 24, sel ? 7 : 5);
        char text[32];
        std::snprintf(text, sizeof text, "%3d", n);
        ui_text(app, x + 26, ry + 3, text, sel ? 7 : 0);
        uint8_t r, g, b;
        aci_to_rgb(n, &r, &g, &b);
        swatch(app, x + 86, ry + 2, (r << 16) | (g << 8) | b);
        // Rows are indexed by the ACI number itself, 1 to 255, so no offset is applied here.
        const PlotStyleEntry &e = st->draft.rows[n];
        swatch(app, x + 232, ry + 2, (e.red << 16) | (e.green << 8) | e.blue);
        std::snprintf(text, sizeof text, "%.3g", e.width_mm);
        ui_text(app, x + 344, ry + 3, text, sel ? 7 : 0);
    }
    ui_scrollbar(app, x + G - 3, y + 108, 18, std::max(0, H - 196), &st->scroll, 255, rows);

    // output properties, presets and files
    int32_t count = 0;
    for (int32_t i = 1; i <= 255; ++i) count += st->selected[i] ? 1 : 0;
    char text[160];
    std::snprintf(text, sizeof text, "%d indices selected", count);
    ui_text(app, o, y + 90, text, 0);
    ui_group_box(app, x + G + 26, y + 115, W - G - 38, 172, "Output properties");
    ui_group_box(app, x + G + 26, y + 286, W - G - 38, 134, "Presets / selection");
    ui_text(app, o, y + 128, "Plot color R,G,B:", 0);
    ui_field_box(app, o, y + 145, bw, 28, ds->fields[1], typed(1));
    ui_text(app, o, y + 187, "Lineweight (mm):", 0);
    ui_field_box(app, o, y + 210, bw, 28, ds->fields[2], typed(2));
    ui_button(app, o, y + 252, bw, "Apply to selected");
    ui_button(app, o, y + 298, bw, "Black except grays");
    ui_button(app, o, y + 338, bw, "Use index colors");
    ui_button(app, o, y + 384, half, "Select all");
    ui_button(app, o + half, y + 384, half, "Clear");
    // Text is budgeted at 8 pixels a character; a 306 pixel column gives 38. The lower bound of 0
    // covers a frame too narrow for the column.
    const int32_t chars = std::max(0, (W - G - 54) / 8);
    ui_text_clip(app, o, y + 432, "Pattern folder:", 0, chars);
    ui_text_clip(app, o, y + 452, app->active_document.plotstyles_folder, 8, chars);
    ui_button(app, o, y + 482, half, "Import...");
    ui_button(app, o + half, y + 482, half, "Export...");

    const int32_t line = std::max(0, (W - 300) / 8);
    ui_text_clip(app, x + 20, y + H - 78,
                 plotstyledlg_changed(app) ? "Draft modified; Save pattern writes the file."
                                           : "Ctrl: toggle; Shift: range. Pattern matches the saved file.",
                 0, line);
    ui_text_clip(app, x + 20, y + H - 54, ds->status, 1, line);
    ui_button(app, x + W - 252, y + H - 48, 110, "Save pattern");
    ui_button(app, x + W - 130, y + H - 48, 110, "Close");

    if (st->list_open && !prompt) {
        // Only the first ten files get a row, however many were found. Three files give a 72 pixel
        // fill inside a 76 pixel panel.
        const int32_t shown = std::min(st->file_count, kPlotStyleDropdownRows);
        ui_panel(app, x + 158, y + 71, W - 181, shown * 24 + 4, false);
        ui_rect_fill(app, x + 160, y + 73, W - 185, shown * 24, 7);
        for (int32_t i = 0; i < shown; ++i)
            ui_text_clip(app, x + 166, y + 78 + i * 24, st->files[i], 0, std::max(0, (W - 197) / 8));
    }
    if (prompt) draw_prompt(app);
}
