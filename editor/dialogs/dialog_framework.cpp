// The dialog framework: the working copies' owner, opening by command word, draw, key and
// click routing, and title-bar drags of the open dialog's frame.
#include "dialogs/dialogs.h"

#include <SDL.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/document.h"
#include "dialogs/array_dialog.h"
#include "dialogs/block_dialog.h"
#include "dialogs/hatch_dialog.h"
#include "dialogs/info_dialogs.h"
#include "dialogs/library_dialog.h"
#include "dialogs/materials_dialog.h"
#include "dialogs/page_setup.h"
#include "dialogs/plot_style_dialog.h"
#include "dialogs/primitives_dialog.h"
#include "dialogs/text_edit_dialog.h"
#include "model/memory.h"
#include "ui/dialog_hooks.h"
#include "ui/text_field.h"
#include "ui/widgets.h"

namespace {

// Invalidates the working copies that depend on a drawing but keeps the DialogCopies block, unlike
// dialogs_release. Clearing a valid flag is enough to force a reload: dimdlg_draw, for one, calls
// dimdlg_open again when it finds valid at 0, and so reads the rows afresh.
void drop_copies(Application *app)
{
    // The pointer is tested directly because dialog_copies() would allocate the block just to
    // empty it.
    if (!app->dialog_copies) return;
    layerdlg_free(app);
    dimdlg_free(app);
    hatchdlg_free(app);
    app->dialog_copies->styles.valid = 0;
}

bool hook_open(Application *app, const char *word) { return dialog_open_named(app, word); }

bool hook_text_edit_open(Application *app, int64_t entity, bool dimension_mode)
{
    return textdlg_open(app, entity, dimension_mode);
}

// The file dialog closed over Page Setup or the Plot Style Manager.
void hook_reopen(Application *app, int32_t id)
{
    // Page Setup goes through its full open. The Plot Style Manager only gets its id back, with
    // typing and its drop-down off and the file list read again, so this function does not reset
    // its other state. Any other id is ignored.
    if (id == kDialogPageSetup) {
        pagesetup_open(app);
    } else if (id == kDialogPlotStyle) {
        app->dialog_id = kDialogPlotStyle;
        app->ui.dialog.typing = 0;
        app->ui.plot_style_dialog.list_open = 0;
        plotstyle_list_files(app);
    }
}

// The library's tile textures are made again, one a frame, for the new window size.
void hook_resized(Application *app)
{
    if (app->dialog_copies) library_reset_tiles(&app->dialog_copies->library);
}

// Hatch is asked first, and the array dialog sees the point only when hatch did not take it. One
// click therefore cannot feed both.
bool hook_view_pick(Application *app, int32_t x, int32_t y)
{
    return hatchdlg_view_pick(app, x, y) || arraydlg_view_pick(app, x, y);
}

// A hatch pick is ended by any call; an array pick only when the call comes from Esc. With escape
// false, the array side is not even asked.
bool hook_pick_return(Application *app, bool escape)
{
    return hatchdlg_pick_return(app) || (escape && arraydlg_pick_return(app));
}

// The copy is refreshed only while Options is the open dialog.
void hook_aids_changed(Application *app)
{
    if (app->dialog_id == kDialogOptions) optionsdlg_refresh_aids(app);
}

// Editing the arrow size, text ratio or text height in Dimension Styles must update the field
// coupled to it. dimdlg_sync_text_height ignores other fields, so the focused field is passed on
// unfiltered.
void hook_field_changed(Application *app)
{
    if (app->dialog_id == kDialogDimStyles) dimdlg_sync_text_height(app, app->ui.dialog.focused_field);
}

}  // namespace

// The block is zeroed, so every valid flag starts at 0 and every pointer null. The members set to
// -1 are those where 0 would already mean a real row, control, hue or category. The same pointer
// is returned until dialogs_release frees the block.
DialogCopies *dialog_copies(Application *app)
{
    if (!app->dialog_copies) {
        app->dialog_copies = (DialogCopies *)mem_calloc_checked(1, sizeof(DialogCopies));
        app->dialog_copies->layers.draft_row = -1;
        app->dialog_copies->layers.control_focus = -1;
        app->dialog_copies->truecolor.square_hue = -1;
        app->dialog_copies->library.current_category = -1;
        app->dialog_copies->library.selected = -1;
        // The drop callback is installed together with the block, and dialogs_release clears both.
        app->dialog_copies_drop = drop_copies;
    }
    return app->dialog_copies;
}

// The owned parts go first because their release functions reach them through app->dialog_copies;
// freeing the block earlier would leave them nothing valid to read. The page setup preview is
// released before the null test, so that happens even if no working copy was ever made. Nulling
// both pointers lets dialog_copies() start again later.
void dialogs_release(Application *app)
{
    pagesetup_preview_release(app);
    if (!app->dialog_copies) return;
    layerdlg_free(app);
    dimdlg_free(app);
    hatchdlg_free(app);
    truecolor_release(app);
    materialdlg_release(app);
    library_free(&app->dialog_copies->library);
    free(app->dialog_copies);
    app->dialog_copies = nullptr;
    app->dialog_copies_drop = nullptr;
}

void dialogs_install_hooks()
{
    // Value-initialised, so a hook that is added to DialogHooks but not assigned here stays null.
    DialogHooks h{};
    h.open = hook_open;
    h.draw = dialog_draw;
    h.key = dialog_key;
    h.press = dialog_press;
    h.motion = dialog_drag_motion;
    h.release = dialog_drag_release;
    h.reopen = hook_reopen;
    h.resized = hook_resized;
    h.field_changed = hook_field_changed;
    h.view_pick = hook_view_pick;
    h.pick_return = hook_pick_return;
    h.text_edit_open = hook_text_edit_open;
    h.aids_changed = hook_aids_changed;
    dialog_hooks_install(&h);
}

// The characters are checked by hand because strtol alone would accept leading blanks and stop
// quietly at trailing text. "+12" gives 12 and "-7" gives -7, while "12 ", " 5", "-" and an empty
// or null text are refused. On failure *value is left untouched.
bool dialog_parse_int(const char *text, long *value)
{
    if (!text || !*text) return false;
    const char *p = text;
    if (*p == '+' || *p == '-') ++p;
    if (*p < '0' || *p > '9') return false;
    for (const char *q = p; *q; ++q)
        if (*q < '0' || *q > '9') return false;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    long v = strtol(text, nullptr, 10);
    if (errno == ERANGE) return false;
    *value = v;
    return true;
}

// True means that the word was recognised, not that a dialog is now showing. Words compared with
// strcmp must arrive in upper case, while those compared with strcasecmp match in any case: "la"
// is not taken here, "pagesetup" is. The word must not be null.
bool dialog_open_named(Application *app, const char *word)
{
    if (strcmp(word, "LA") == 0 || strcmp(word, "LAYER") == 0 || strcmp(word, "@LAYERMAN") == 0) {
        layerdlg_open(app);
        return true;
    }
    if (strcmp(word, "ST") == 0 || strcmp(word, "STYLE") == 0 || strcmp(word, "@STYLEMAN") == 0) {
        styledlg_open(app);
        return true;
    }
    if (strcmp(word, "BM") == 0 || strcmp(word, "BLOCKMAN") == 0 || strcmp(word, "@BLOCKMAN") == 0) {
        blockmgr_open(app);
        return true;
    }
    if (strcmp(word, "LIBRARY") == 0 || strcmp(word, "LIB") == 0) {
        library_command(app);
        return true;
    }
    if (strcasecmp(word, "MATERIALS") == 0) {
        materialdlg_open(app);
        return true;
    }
    if (strcasecmp(word, "PAGESETUP") == 0 || strcmp(word, "@LAYOUTPROPS") == 0) {
        pagesetup_open(app);
        return true;
    }
    if (strcmp(word, "@LAYOUTNEW") == 0) {
        newlayout_open(app);
        return true;
    }
    if (strcasecmp(word, "PLOTSTYLE") == 0) {
        plotstyledlg_open(app, 0);
        return true;
    }
    if (strcmp(word, "D") == 0 || strcmp(word, "DIMSTYLE") == 0 || strcmp(word, "@DIMMAN") == 0) {
        dimdlg_open(app);
        return true;
    }
    if (strcasecmp(word, "OPTIONS") == 0 || strcasecmp(word, "@OPTIONS") == 0) {
        optionsdlg_open(app);
        return true;
    }
    if (strcmp(word, "HATCH") == 0 || strcmp(word, "BHATCH") == 0) {
        hatchdlg_open(app);
        return true;
    }
    if (strcmp(word, "ARRAY") == 0 || strcmp(word, "@ARRAY") == 0) {
        arraydlg_open(app);
        return true;
    }
    if (strcasecmp(word, "ALIASEDIT") == 0 || strcasecmp(word, "@ALIASEDIT") == 0) {
        aliasdlg_open(app);
        return true;
    }
    if (strcmp(word, "DDEDIT") == 0) {
        textdlg_command(app);
        return true;
    }
    if (strcasecmp(word, "PRIMITIVES") == 0) {
        primdlg_open(app);
        return true;
    }
    if (strcasecmp(word, "PROPERTIES") == 0) {
        drawprops_open(app);
        return true;
    }
    if (strcmp(word, "ABOUT") == 0 || strcmp(word, "CREDITS") == 0 || strcmp(word, "@ABOUT") == 0) {
        about_open(app);
        return true;
    }
    return false;
}

// Routes by dialog_id alone. A prompt that belongs to a dialog shares its draw function, as the
// alias prompt does with Command aliases, and that function tells the two apart itself. A new
// dialog needs a case here, in dialog_key and in dialog_press.
void dialog_draw(Application *app)
{
    switch (app->dialog_id) {
    case kDialogLayers: layerdlg_draw(app); break;
    case kDialogAci: acidlg_draw(app); break;
    case kDialogTextStyles: styledlg_draw(app); break;
    case kDialogDimStyles: dimdlg_draw(app); break;
    case kDialogOptions: optionsdlg_draw(app); break;
    case kDialogAliases:
    case kDialogAliasPrompt: aliasdlg_draw(app); break;
    case kDialogFonts: fontdlg_draw(app); break;
    case kDialogArray: arraydlg_draw(app); break;
    case kDialogHatch: hatchdlg_draw(app); break;
    case kDialogTrueColor: truecolor_draw(app); break;
    case kDialogBlocks: blockmgr_draw(app); break;
    case kDialogLinetypes: linetypedlg_draw(app); break;
    case kDialogMaterials: materialdlg_draw(app); break;
    case kDialogLibrary: library_draw(app); break;
    case kDialogPageSetup:
    case kDialogNewLayout: pagesetup_draw(app); break;
    case kDialogPlotStyle:
    case kDialogPlotStylePrompt: plotstyledlg_draw(app); break;
    case kDialogEditText: textdlg_draw(app); break;
    case kDialogPrimitives: primdlg_draw(app); break;
    case kDialogDrawingProperties: drawprops_draw(app); break;
    case kDialogSectionProperties: sectionprops_draw(app); break;
    case kDialogAbout: about_draw(app); break;
    case kDialogTextWindow: textwin_draw(app); break;
    default: break;
    }
}

void dialog_key(Application *app, int32_t key, uint16_t modifiers)
{
    DialogState *ds = &app->ui.dialog;
    switch (app->dialog_id) {
    case kDialogLayers: layerdlg_key(app, key, modifiers); return;
    case kDialogTextStyles: styledlg_key(app, key, modifiers); return;
    case kDialogDimStyles: dimdlg_key(app, key, modifiers); return;
    case kDialogOptions: optionsdlg_key(app, key, modifiers); return;
    case kDialogAliases:
    case kDialogAliasPrompt: aliasdlg_key(app, key, modifiers); return;
    case kDialogFonts: fontdlg_key(app, key, modifiers); return;
    case kDialogArray: arraydlg_key(app, key, modifiers); return;
    case kDialogHatch: hatchdlg_key(app, key, modifiers); return;
    case kDialogTrueColor: truecolor_key(app, key, modifiers); return;
    case kDialogBlocks: blockmgr_key(app, key, modifiers); return;
    case kDialogLinetypes: linetypedlg_key(app, key, modifiers); return;
    case kDialogMaterials: materialdlg_key(app, key, modifiers); return;
    case kDialogLibrary: library_key(app, key, modifiers); return;
    case kDialogPageSetup:
    case kDialogNewLayout: pagesetup_key(app, key, modifiers); return;
    case kDialogPlotStyle:
    case kDialogPlotStylePrompt: plotstyledlg_key(app, key, modifiers); return;
    case kDialogEditText: textdlg_key(app, key, modifiers); return;
    case kDialogPrimitives: primdlg_key(app, key, modifiers); return;
    case kDialogDrawingProperties: drawprops_key(app, key, modifiers); return;
    case kDialogSectionProperties: sectionprops_key(app, key, modifiers); return;
    case kDialogAbout: about_key(app, key, modifiers); return;
    case kDialogTextWindow: textwin_key(app, key, modifiers); return;
    case kDialogAci: {
        // Ctrl+A turns typing on before the field editor is asked, so the shortcut also works when
        // the index field does not have the keyboard yet.
        if (key == SDLK_a && (modifiers & KMOD_CTRL)) ds->typing = 1;
        if (field_edit_key(app, key, modifiers)) {
            int32_t index;
            // While the typed index cannot be parsed, for instance halfway through an edit, the
            // last good colour stays current. The old message is cleared in both cases, since it
            // spoke of the previous text.
            if (acidlg_parse_index(app, &index)) dialog_copies(app)->aci.current = index;
            dialog_copies(app)->aci.message[0] = 0;
            return;
        }
        acidlg_key(app, key, modifiers);
        return;
    }
    default:
        // Dialogs not built yet close on Esc.
        if (key == SDLK_ESCAPE) {
            app->dialog_id = 0;
            ui_registries_reset(app);
        }
        return;
    }
}

void dialog_press(Application *app, int32_t x, int32_t y)
{
    DialogState *ds = &app->ui.dialog;
    // The file dialog lies over another dialog and has a drag slot of its own, so while it is open
    // it is the one whose frame can be dragged.
    int32_t open = app->ui.file_dialog_open ? kFileDialogSlot : app->dialog_id;
    const UiRect f = ds->frame_rect;
    // frame_slot must match, or the rectangle could be the one left by a different dialog. The
    // strip stops 44 pixels short of the right edge to leave the close box clickable: with a frame
    // at x 100 and 900 wide, a drag starts from 106 to 955, while the close box of Dimension
    // Styles begins at 966.
    if (ds->frame_slot == open && open > 0 && x > f.x + 5 && x < f.x + f.w - 44 && y > f.y + 5 && y <= f.y + 33) {
        ds->drag_active = 1;
        ds->drag_slot = open;
        // Remembering where in the frame the pointer took hold keeps that spot under the pointer
        // during the drag; otherwise the frame's corner would jump to it.
        ds->drag_grab_x = x - f.x;
        ds->drag_grab_y = y - f.y;
        // Capture keeps motion events coming when the pointer leaves the window.
        // dialog_drag_release gives it back.
        SDL_CaptureMouse(SDL_TRUE);
        return;
    }
    switch (app->dialog_id) {
    case kDialogLayers: layerdlg_click(app, x, y); break;
    case kDialogAci: acidlg_click(app, x, y); break;
    case kDialogTextStyles: styledlg_click(app, x, y); break;
    case kDialogDimStyles: dimdlg_click(app, x, y); break;
    case kDialogOptions: optionsdlg_click(app, x, y); break;
    case kDialogAliases:
    case kDialogAliasPrompt: aliasdlg_click(app, x, y); break;
    case kDialogFonts: fontdlg_click(app, x, y); break;
    case kDialogArray: arraydlg_click(app, x, y); break;
    case kDialogHatch: hatchdlg_click(app, x, y); break;
    case kDialogTrueColor: truecolor_click(app, x, y); break;
    case kDialogBlocks: blockmgr_click(app, x, y); break;
    case kDialogLinetypes: linetypedlg_click(app, x, y); break;
    case kDialogMaterials: materialdlg_click(app, x, y); break;
    case kDialogLibrary: library_click(app, x, y); break;
    case kDialogPageSetup:
    case kDialogNewLayout: pagesetup_click(app, x, y); break;
    case kDialogPlotStyle:
    // A press carries no modifiers, so the click handlers that depend on them read the keyboard
    // state at this moment.
    case kDialogPlotStylePrompt: plotstyledlg_click(app, x, y, (uint16_t)SDL_GetModState()); break;
    case kDialogEditText: textdlg_click(app, x, y); break;
    case kDialogPrimitives:
    case kDialogDrawingProperties: primdlg_click(app, x, y); break;
    case kDialogSectionProperties: sectionprops_click(app, x, y); break;
    case kDialogAbout: about_click(app, x, y); break;
    case kDialogTextWindow: textwin_click(app, x, y, (SDL_GetModState() & KMOD_SHIFT) != 0); break;
    default: break;
    }
}

// Serves three kinds of drag, tried in order: a drag in the text window, a drag in the True Color
// picker, and the title bar, which wins over the other two when it is active. Each one ends here
// if the button is no longer held, which covers a release that never arrived.
bool dialog_drag_motion(Application *app, int32_t x, int32_t y, bool left_held)
{
    DialogState *ds = &app->ui.dialog;
    if (!ds->drag_active && app->ui.text_window.dragging) {
        if (!left_held || app->dialog_id != kDialogTextWindow) {
            textwin_drag_end(app);
            return false;
        }
        textwin_drag(app, y);
        return true;
    }
    if (!ds->drag_active) {
        // The pointer is tested rather than calling dialog_copies(), so that moving the mouse
        // never allocates the working copies.
        if (app->dialog_id != kDialogTrueColor || !app->dialog_copies || !app->dialog_copies->truecolor.drag)
            return false;
        if (!left_held) {
            dialog_drag_release(app);
            return false;
        }
        truecolor_drag(app, x, y);
        return true;
    }
    int32_t open = app->ui.file_dialog_open ? kFileDialogSlot : app->dialog_id;
    // A drag belongs to the slot it began in. If another dialog or the file dialog has opened
    // since, it ends instead of moving the wrong frame. The range test also guards the index into
    // drag_offset.
    if (!left_held || open != ds->drag_slot || ds->drag_slot <= 0 || ds->drag_slot >= kDialogSlots) {
        dialog_drag_release(app);
        return false;
    }
    const int32_t W = app->window_width, H = app->window_height, fw = ds->frame_rect.w, fh = ds->frame_rect.h;
    int32_t cx = x - ds->drag_grab_x, cy = y - ds->drag_grab_y;
    // Keeps the frame inside the window horizontally. For a frame wider than the window the limits
    // swap roles: with W 800 and fw 900, x may run from -100 to 0, so either edge can be reached.
    cx = std::clamp(cx, std::min(0, W - fw), std::max(0, W - fw));
    // Vertically only the top 40 pixels must stay in view, so the title bar can still be grabbed
    // while the rest hangs below the window.
    cy = std::clamp(cy, std::min(0, H - 40), std::max(0, H - 40));
    // The offset is stored relative to the centred position: with W 1000, fw 600 and cx 250, the
    // centre is 200 and dx becomes 50. The frame rectangle is updated as well, so a press before
    // the next draw is tested against the new place.
    ds->drag_offset[ds->drag_slot].dx = cx - (W - fw) / 2;
    ds->drag_offset[ds->drag_slot].dy = cy - (H - fh) / 2;
    ds->frame_rect.x = cx;
    ds->frame_rect.y = cy;
    return true;
}

// Ends whichever drag is running and may be called when there is none. Mouse capture is given back
// only in the branches whose flag shows a drag that was active.
void dialog_drag_release(Application *app)
{
    DialogState *ds = &app->ui.dialog;
    textwin_drag_end(app);
    if (app->dialog_copies && app->dialog_copies->truecolor.drag) {
        app->dialog_copies->truecolor.drag = 0;
        SDL_CaptureMouse(SDL_FALSE);
    }
    if (!ds->drag_active) return;
    ds->drag_active = 0;
    SDL_CaptureMouse(SDL_FALSE);
}

// Movement is clamped, not wrapped: Page Up from row 3 with a page of 10 gives -7, which becomes
// 0. For an empty list last is -1 and the result is still 0, so the caller must check the row
// against its count, as dimdlg_select does.
int32_t dialog_list_key_row(int32_t key, int32_t current, int32_t page, int32_t last)
{
    int32_t n = current;
    switch (key) {
    case SDLK_UP: n -= 1; break;
    case SDLK_DOWN: n += 1; break;
    case SDLK_PAGEUP: n -= page; break;
    case SDLK_PAGEDOWN: n += page; break;
    case SDLK_HOME: n = 0; break;
    case SDLK_END: n = last; break;
    default: return -1;
    }
    return std::clamp(n, 0, std::max(0, last));
}
