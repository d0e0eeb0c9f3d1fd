// Edit Text: the text form (content, height, angle, stroke preview) and the dimension form
// (override text). The entity is found again by its handle when the edit is applied.
#include "dialogs/text_edit_dialog.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "dialogs/dialogs.h"
#include "model/cxf_font.h"
#include "model/memory.h"
#include "model/text_codes.h"
#include "model/text_style.h"
#include "ops/text_edit.h"
#include "ui/text_field.h"
#include "ui/ui_text.h"
#include "ui/widgets.h"
#include "view/canvas.h"

namespace {

// Edits drafts of one entity's text and hands them to the document only on OK or Enter.
// textdlg_command opens the form when exactly one text is selected and otherwise arms a pick;
// textdlg_open copies the entity into the EditTextState and the shared dialog fields. Keys and
// clicks then change just those drafts, and each draw previews them. textdlg_apply finds the
// entity again and closes the form on success, while a refusal leaves it open with the drafts and
// a message.
constexpr int32_t kTextW = 760, kTextH = 510, kDimW = 520, kDimH = 206;
// The limit is spelled out as a number, so this text must be kept in step with the size of the
// content buffer.
constexpr const char *kTooLong = "MTEXT exceeds the editor limit of 8191 bytes.";

EditTextState *state(Application *app) { return &dialog_copies(app)->text_edit; }

// Drawing and hit testing both start from this rectangle, so they agree after a drag. In a 1000 by
// 700 window the undragged text form sits at 120, 95.
UiRect frame_rect(const Application *app, bool dimension)
{
    const int32_t w = dimension ? kDimW : kTextW, h = dimension ? kDimH : kTextH;
    const auto &o = app->ui.dialog.drag_offset[kDialogEditText];
    return UiRect{(app->window_width - w) / 2 + o.dx, (app->window_height - h) / 2 + o.dy, w, h};
}

// A drawing without layers blocks nothing. A layer index out of range is judged as layer 0 instead
// of being refused.
bool layer_usable(const Drawing *d, const EntityRecord *e)
{
    if (d->layer_count == 0) return true;
    int32_t li = e->layer;
    if (li < 0 || (uint64_t)li >= d->layer_count) li = 0;
    return d->layers[li].on && !d->layers[li].locked;
}

// The MTEXT's content from its kept record (groups 1 and 3 in record order); false when it
// would not fit the content buffer.
bool mtext_kept_content(const EntityRecord *e, char *out, size_t size)
{
    size_t n = 0;
    out[0] = 0;
    const DxfGroupList &g = e->preserved->groups;
    for (uint64_t i = 0; i < g.count; ++i) {
        if ((g.items[i].code != 1 && g.items[i].code != 3) || !g.items[i].value) continue;
        const size_t len = strlen(g.items[i].value);
        // Equality is refused too, because the terminating zero needs a byte: with size 10 and 4
        // bytes held, 5 more fit and 6 do not.
        if (n + len >= size) return false;
        // Copying len + 1 bytes brings the terminator along, so the buffer is a valid string after
        // each piece; the next piece overwrites that zero.
        memcpy(out + n, g.items[i].value, len + 1);
        n += len;
    }
    return true;
}

// Drops the shared pointer to the content buffer along with the keyboard focus, so the next dialog
// does not inherit them. The drafts themselves stay as they are until the next opening replaces
// them.
void close(Application *app)
{
    app->dialog_id = 0;
    app->ui.dialog.long_field = nullptr;
    app->ui.dialog.long_field_size = 0;
    app->ui.dialog.typing = 0;
    ui_registries_reset(app);
    app->view_dirty = 1;
}

// Gives the keyboard to field 0 (content), 1 (height) or 2 (angle).
void focus_field(Application *app, int32_t n)
{
    EditTextState *s = state(app);
    DialogState *ds = &app->ui.dialog;
    // The dimension form has a single field, so any request there lands on the content.
    s->text_field = s->dimension_mode ? 0 : n;
    ds->typing = 1;
    if (s->text_field == 0) {
        // The content is too long for the shared fields, so it is reached through long_field, and
        // -1 says that none of ds->fields has the focus.
        ds->focused_field = -1;
        ds->long_field = s->content;
        ds->long_field_size = sizeof s->content;
        field_focus(app, s->content);
    } else {
        ds->focused_field = s->text_field;
        field_focus(app, ds->fields[s->text_field]);
    }
}

// The entity's index now: found by handle, so edits elsewhere in the list do not matter; -1
// when it is gone.
int64_t current_index(const Application *app, const EditTextState *s)
{
    const EntityList &list = app->active_document.drawing.entities;
    // Without a handle there is nothing to search for, so the stored index is the only key and is
    // just checked against the list's length.
    if (s->handle == 0) return s->entity_index < list.count ? (int64_t)s->entity_index : -1;
    // The stored position is tried first and usually saves the scan. If entity 2 is erased while
    // entity 5 is being edited, the handle no longer matches at 5 and the loop finds it at 4.
    if (s->entity_index < list.count && list.items[s->entity_index].handle == s->handle)
        return (int64_t)s->entity_index;
    for (uint64_t i = 0; i < list.count; ++i)
        if (list.items[i].handle == s->handle) return (int64_t)i;
    return -1;
}

void status(Application *app, const char *text)
{
    str_copy_bounded(app->ui.dialog.status, sizeof app->ui.dialog.status, text);
}

void draw_preview(Application *app, const EditTextState *s, const EntityRecord *e, int32_t x, int32_t y)
{
    const Drawing *d = &app->active_document.drawing;
    // This fallback stays in use when there is no entity, its style is not found, the style names
    // no font file or that font is not available.
    char font[kNameSize] = "Standard.cxf";
    double width_factor = 1;
    if (e) {
        int32_t st = style_lookup(d, e->style, false);
        if (st >= 0) {
            if (d->text_styles[st].font_file[0] && font_available(d->text_styles[st].font_file))
                str_copy_bounded(font, sizeof font, d->text_styles[st].font_file);
            if (d->text_styles[st].width_factor > 0) width_factor = d->text_styles[st].width_factor;
        }
    }
    // Static, so the large buffer is not put on the stack at every paint; each call overwrites it.
    static char decoded[kEditTextContentSize];
    text_decode_codes(decoded, sizeof decoded, s->content, s->mtext != 0);
    double height = 0;
    // While the height is being typed it may be empty or not a number. The preview then uses the
    // entity's own height, or 1 if the entity is gone.
    if (!field_parse_number(app->ui.dialog.fields[1], &height) || !(height > 0)) height = e ? e->text_height : 1;
    // The size follows the view's zoom within readable limits: height 2.5 at scale 10 gives 25
    // pixels, and height 0.5 would give 5 and is raised to 14.
    double px = std::clamp(height * app->active_document.view_scale, 14.0, 64.0);
    // A NaN passes through std::clamp, since its comparisons are all false, so it is caught here.
    if (!std::isfinite(px)) px = 14;
    Box2 box{};
    if (cxf_text_extents(font, decoded, &box, 1, width_factor)) {
        const double w = box.xmax - box.xmin;
        // The extents are measured at height 1, so w * px is the width in pixels. With w = 40 and
        // px = 25 that is 1000, and px drops to 16.75; a long text may go below the 14 used above.
        if (w * px > 670) px = 670 / w;
    }
    CanvasRect saved;
    const bool clipped = canvas_clip_get(app, &saved);
    // One pixel inside the white area that textdlg_draw fills, so strokes never touch the panel's
    // border.
    CanvasRect clip{x + 29, y + 243, 702, 150};
    canvas_clip_set(app, &clip);
    FontPreviewOrigin origin{app, (double)(x + 42), (double)(y + 330)};
    cxf_text_emit(font, decoded, font_preview_line, &origin, px, width_factor);
    canvas_clip_set(app, clipped ? &saved : nullptr);
}

}  // namespace

bool textdlg_open(Application *app, int64_t entity_index, bool dimension_mode)
{
    Document *doc = &app->active_document;
    const EntityList &list = doc->drawing.entities;
    // The refusals come before the running command is cancelled, so a failed opening leaves that
    // command and the current dialog alone.
    if (entity_index < 0 || (uint64_t)entity_index >= list.count) return false;
    const EntityRecord *e = &list.items[entity_index];
    if (dimension_mode ? e->type != ENTITY_DIMENSION : e->type != ENTITY_TEXT && e->type != ENTITY_MTEXT) return false;
    if (!layer_usable(&doc->drawing, e)) return false;
    EditTextState *s = state(app);
    // An MTEXT with a kept record is edited from the joined pieces of that record; other entities
    // use their text field.
    if (!dimension_mode && e->type == ENTITY_MTEXT && e->preserved) {
        if (!mtext_kept_content(e, s->content, sizeof s->content)) {
            // The failed join may have left the first pieces in the buffer, so they are cleared.
            s->content[0] = 0;
            log_printf(doc, "%s", kTooLong);
            return false;
        }
    } else {
        str_copy_bounded(s->content, sizeof s->content, e->text);
        // An empty override is shown as the <> mark for the measured value, so the user sees what
        // stands there and can type around it.
        if (dimension_mode && !s->content[0]) str_copy_bounded(s->content, sizeof s->content, "<>");
    }
    // The entity pointer is still read below, so command_cancel must leave the entity list where
    // it is.
    command_cancel(doc);
    app->text_edit_pick = 0;
    s->entity_index = (uint64_t)entity_index;
    s->handle = e->handle;
    s->dimension_mode = dimension_mode ? 1 : 0;
    s->mtext = e->type == ENTITY_MTEXT ? 1 : 0;
    DialogState *ds = &app->ui.dialog;
    // Fifteen significant digits keep the value precise without binary noise: 0.1 appears as 0.1,
    // not 0.10000000000000001.
    snprintf(ds->fields[1], kDialogFieldSize, "%.15g", e->text_height);
    snprintf(ds->fields[2], kDialogFieldSize, "%.15g", e->rotation);
    ds->status[0] = 0;
    ui_registries_reset(app);
    app->dialog_id = kDialogEditText;
    // focus_field reads dimension_mode, so the mode has to be stored before this call.
    focus_field(app, 0);
    app->view_dirty = 1;
    return true;
}

void textdlg_command(Application *app)
{
    Document *doc = &app->active_document;
    const EntityList &list = doc->drawing.entities;
    // Holds the last match, which means something only when the count is exactly 1. Selected
    // entities of other types are ignored, so one text among several circles still opens.
    int64_t only = -1;
    int32_t texts = 0;
    for (uint64_t i = 0; i < list.count; ++i) {
        const EntityRecord &e = list.items[i];
        if (e.selected && (e.type == ENTITY_TEXT || e.type == ENTITY_MTEXT)) {
            only = (int64_t)i;
            ++texts;
        }
    }
    // If the single text is refused, for example because its layer is locked, control falls
    // through to the pick, as it does for none or several.
    if (texts == 1 && textdlg_open(app, only, false)) return;
    command_cancel(doc);
    app->text_edit_pick = 1;
    log_printf(doc, "Click a visible, unlocked text to edit; Esc cancels.");
}

bool textdlg_apply(Application *app)
{
    Document *doc = &app->active_document;
    EditTextState *s = state(app);
    DialogState *ds = &app->ui.dialog;
    // Looked up at the moment of applying, since the list may have changed after opening. A
    // missing entity gives -1, which skips the document call and puts a fixed message in msg.
    const int64_t index = current_index(app, s);
    char msg[kDialogStatusSize] = "";
    bool ok;
    if (s->dimension_mode) {
        ok = index >= 0 ? doc_dim_text_edit(doc, index, s->content, msg, sizeof msg) : false;
        if (index < 0) str_copy_bounded(msg, sizeof msg, "Dimension is no longer available.");
    } else {
        double height = 0, angle = 0;
        // Only parsing is tested here; a zero or negative height goes on to doc_text_edit, and a
        // refusal there is shown through msg.
        if (!field_parse_number(ds->fields[1], &height) || !field_parse_number(ds->fields[2], &angle)) {
            status(app, "Enter a positive height and a numeric angle in degrees.");
            return false;
        }
        ok = index >= 0 ? doc_text_edit(doc, index, s->content, msg, sizeof msg, height, angle) : false;
        if (index < 0) str_copy_bounded(msg, sizeof msg, "Text entity is no longer available.");
    }
    if (!ok) {
        status(app, msg);
        return false;
    }
    close(app);
    return true;
}

void textdlg_key(Application *app, int32_t key, uint16_t modifiers)
{
    EditTextState *s = state(app);
    DialogState *ds = &app->ui.dialog;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    // Typing is switched on before the field editor sees the key, so Ctrl+A also works when no
    // field was active.
    if (key == SDLK_a && ctrl) ds->typing = 1;
    // The active field has first claim on each key; what follows handles only the keys it did not
    // take.
    if (field_edit_key(app, key, modifiers)) {
        ds->status[0] = 0;
        return;
    }
    if (key == SDLK_ESCAPE) return close(app);
    // Must stand before the plain Enter test, which would otherwise apply the edit. It inserts the
    // two characters \P, and only in the content of an MTEXT.
    if (enter && ctrl && s->mtext && !s->dimension_mode && s->text_field == 0) {
        field_insert(app, s->content, sizeof s->content, "\\P");
        ds->status[0] = 0;
        return;
    }
    if (enter) {
        textdlg_apply(app);
        return;
    }
    ds->status[0] = 0;
    // Tab runs content, height, angle and back to content: (2 + 1) % 3 = 0.
    if (key == SDLK_TAB && !s->dimension_mode) focus_field(app, (s->text_field + 1) % 3);
}

void textdlg_click(Application *app, int32_t x, int32_t y)
{
    EditTextState *s = state(app);
    const UiRect f = frame_rect(app, s->dimension_mode != 0);
    // From here on, positions are relative to the frame. The limits mirror the rectangles in
    // textdlg_draw: OK is drawn at 508 with width 108, so it answers to 508 through 615. Moving a
    // control means changing both places.
    const int32_t rx = x - f.x, ry = y - f.y;
    // The single field of this form always has the focus, so a click on it needs no handling.
    if (s->dimension_mode) {
        if (rx > 475 && rx <= 509 && ry > 4 && ry <= 34) return close(app);
        if (ry > 159 && ry <= 189) {
            if (rx > 271 && rx <= 379) textdlg_apply(app);
            else if (rx > 391 && rx <= 499) close(app);
        }
        return;
    }
    if (rx > 715 && rx <= 749 && ry > 4 && ry <= 34) return close(app);
    if (rx > 23 && rx <= 735 && ry > 89 && ry <= 119) return focus_field(app, 0);
    if (rx > 95 && rx <= 245 && ry > 159 && ry <= 187) return focus_field(app, 1);
    if (rx > 335 && rx <= 485 && ry > 159 && ry <= 187) return focus_field(app, 2);
    if (ry > 461 && ry <= 491) {
        if (rx > 507 && rx <= 615) textdlg_apply(app);
        else if (rx > 627 && rx <= 735) close(app);
    }
}

void textdlg_draw(Application *app)
{
    EditTextState *s = state(app);
    DialogState *ds = &app->ui.dialog;
    const bool dim = s->dimension_mode != 0;
    const UiRect f = frame_rect(app, dim);
    const int32_t x = f.x, y = f.y;
    const int64_t index = current_index(app, s);
    // The entity can disappear while the form is open. The pointer is then null, the drafts remain
    // on screen and the preview uses its fallbacks.
    const EntityRecord *e = index >= 0 ? &app->active_document.drawing.entities.items[index] : nullptr;
    if (dim) {
        ui_dialog_frame(app, x, y, kDimW, kDimH, "Edit Dimension Text");
        ui_text(app, x + 20, y + 52, "Text:", 0);
        ui_field_box(app, x + 20, y + 78, 480, 28, s->content, true);
        if (ds->status[0]) ui_text_clip(app, x + 20, y + 118, ds->status, 1, 62);
        else ui_text_clip(app, x + 20, y + 118, "<> = measured value; empty text restores automatic value.", 0, 62);
        ui_button(app, x + 272, y + 160, 108, "OK");
        ui_button(app, x + 392, y + 160, 108, "Cancel");
        return;
    }
    ui_dialog_frame(app, x, y, kTextW, kTextH, s->mtext ? "Edit MText" : "Edit Text");
    ui_group_box(app, x + 16, y + 44, 728, 88, "Content");
    ui_field_box(app, x + 24, y + 90, 712, 30, s->content, s->text_field == 0 && ds->typing);
    ui_group_box(app, x + 16, y + 142, 728, 58, "Appearance");
    ui_text(app, x + 24, y + 166, "Height:", 0);
    ui_field_box(app, x + 96, y + 160, 150, 28, ds->fields[1], s->text_field == 1 && ds->typing);
    ui_text(app, x + 276, y + 166, "Angle:", 0);
    ui_field_box(app, x + 336, y + 160, 150, 28, ds->fields[2], s->text_field == 2 && ds->typing);
    ui_text(app, x + 496, y + 166, "degrees", 0);
    ui_text(app, x + 24, y + 210, "Preview", 0);
    ui_panel(app, x + 22, y + 236, 716, 164, false);
    ui_rect_fill(app, x + 28, y + 242, 704, 152, 7);
    draw_preview(app, s, e, x, y);
    // A message takes the place of the hint line, and the hint returns once an edit or another key
    // clears the status.
    if (ds->status[0]) ui_text_clip(app, x + 24, y + 432, ds->status, 1, 88);
    else if (s->mtext)
        ui_text_clip(app, x + 24, y + 432, "Ctrl+Enter inserts \\P (paragraph). Tab changes field. Esc cancels.", 0, 88);
    else
        ui_text_clip(app, x + 24, y + 432, "Tab changes field; Ctrl+A selects all. Esc cancels without changing the text.",
                     0, 88);
    ui_button(app, x + 508, y + 462, 108, "OK");
    ui_button(app, x + 628, y + 462, 108, "Cancel");
}
