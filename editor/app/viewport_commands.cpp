// Viewport commands: MSPACE and PSPACE, the live view kept in step with the viewport's stored
// view, VPSCALE and ZOOM nXP, MVIEW, and undo that keeps the edited viewport.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "model/undo.h"
#include "model/views.h"
#include "view/view_commands.h"
#include "ops/edit_commit.h"
#include "model/layouts.h"
#include "output/paper_commands.h"
#include "output/viewport.h"
#include "output/viewport_undo.h"
#include "view/extents.h"

namespace {

// Converts between the view stored in a layout viewport and the live view on screen, and runs the
// commands that depend on it. mspace_enter swaps the sheet's entities with model space and saves
// the sheet's pan and scale; pspace_enter stores the viewport's view and puts the sheet back. In
// between, viewport_view_apply goes from stored to live and viewport_view_store from live to
// stored, both measured against the saved sheet view. Changes to a viewport record undo first and
// commit afterwards. Undo and redo find the edited viewport again by its id, because its index may
// have changed.
constexpr double kPi = 3.14159265358979323846;
// Bits of a viewport's vp_flags: a locked viewport keeps its stored view, and either of the next
// two keeps mspace_enter out.
constexpr int32_t kLockedBit = 0x4000;
constexpr int32_t kPerspectiveBit = 1;
constexpr int32_t kNonRectangularBit = 0x10000;
constexpr int32_t kEventUndo = 2;
constexpr int32_t kEventRedo = 4;

void set_prompt(Document *doc, const char *text) { str_copy_bounded(doc->prompt, sizeof doc->prompt, text); }

bool is(const Document *doc, const char *name) { return std::strcmp(doc->command_name, name) == 0; }

bool word_is(const char *text, const char *a, const char *b = nullptr)
{
    return !strcasecmp(text, a) || (b && !strcasecmp(text, b));
}

// Called on entering and on leaving a viewport, so coordinates typed in one space are not read in
// axes set for the other.
void ucs_world(Document *doc)
{
    doc->ucs_origin = Vec3{0, 0, 0};
    doc->ucs_x_axis = Vec3{1, 0, 0};
    doc->ucs_y_axis = Vec3{0, 1, 0};
}

// The parked paper-space list of the current layout (model space is being edited), or null.
EntityList *parked_paper_space(Drawing *d)
{
    // active_layout counts from 1 and 0 means no layout, so layout 3 is layouts[2].
    if (d->active_layout <= 0 || d->active_layout > d->layout_count || !d->model_space_in_layout) return nullptr;
    const int32_t b = block_lookup(d, d->layouts[d->active_layout - 1].block_name);
    return b >= 0 ? &d->blocks[b].entities : nullptr;
}

// Checks the index, the count and the type on each call, since an edit or undo may have changed
// the list. The pointer leads into that list, so callers fetch it again after undo_record.
EntityRecord *active_viewport(Document *doc)
{
    EntityList *paper = parked_paper_space(&doc->drawing);
    if (!paper || doc->active_viewport < 0 || (uint64_t)doc->active_viewport >= paper->count) return nullptr;
    EntityRecord *v = &paper->items[doc->active_viewport];
    return v->type == ENTITY_VIEWPORT ? v : nullptr;
}

// Tries the four built-in view codes first, so a plain plan view gets its fixed code back; other
// directions and twists are interned as custom views.
int32_t code_of_axes(Vec3 right, Vec3 up)
{
    for (int32_t code = 0; code <= 3; ++code) {
        Vec3 r, u, dir;
        view_basis(code, &r, &u, &dir);
        if (vec3_distance(r, right) <= 1e-12 && vec3_distance(u, up) <= 1e-12) return code;
    }
    return view_custom_intern(right, up);
}

// The viewport at that index of the working list may be changed by MVIEW options.
bool option_target(const Drawing *d, int64_t index)
{
    if (index < 0 || (uint64_t)index >= d->entities.count) return false;
    const EntityRecord &e = d->entities.items[index];
    // Leaves out the viewport with id 1, which stands for the sheet itself, and those on locked
    // layers.
    return e.type == ENTITY_VIEWPORT && e.side->vp_id != 1 && !layer_index_locked(d, e.layer);
}

// Entering an option step: one selected viewport is changed at once, else one is picked.
void enter_option_step(Document *doc, int32_t step)
{
    // Must be set before viewport_apply_option, which reads the step to know what to change.
    doc->command_step = step;
    const EntityList &l = doc->drawing.entities;
    int64_t only = -1;
    uint64_t selected = 0;
    for (uint64_t i = 0; i < l.count; ++i)
        if (l.items[i].type == ENTITY_VIEWPORT && l.items[i].selected) {
            only = (int64_t)i;
            ++selected;
        }
    // With none or several selected the choice is unclear, so the user is asked to pick one.
    if (selected == 1) {
        viewport_apply_option(doc, only);
        return;
    }
    set_prompt(doc, "Select viewport:");
}

}  // namespace

// Both hooks are optional; as a global it starts with null pointers, and undo_redo_keep_viewport
// tests each before calling it.
ViewportUndoHooks viewport_undo_hooks;

const EntityRecord *layout_active_viewport(const Document *doc)
{
    // The cast is sound because active_viewport only reads the document.
    return active_viewport(const_cast<Document *>(doc));
}

// Turns the stored view into the live view code, scale and pan. Does nothing outside a viewport or
// when the stored height is not positive, which would otherwise divide by zero.
void viewport_view_apply(Document *doc)
{
    const EntityRecord *v = active_viewport(doc);
    if (!v || !(v->side->view_height > 0)) return;
    Vec3 X, Y;
    ocs_axes_from_normal(v->side->view_direction, &X, &Y);
    const double t = v->side->view_twist * kPi / 180.0, c = std::cos(t), s = std::sin(t);
    // Turns the axes by the twist: at 0 degrees right is X and up is Y, at 90 degrees right is Y
    // and up is -X.
    const Vec3 right = vec3_add(vec3_scale(c, X), vec3_scale(s, Y));
    const Vec3 up = vec3_sub(vec3_scale(c, Y), vec3_scale(s, X));
    doc->view_code = code_of_axes(right, up);
    // The stored centre lies in the view plane relative to the target, so it is carried back to a
    // world point before projecting.
    const Vec3 C = vec3_add(v->side->view_target, vec3_add(vec3_scale(v->side->view_centre.x, X), vec3_scale(v->side->view_centre.y, Y)));
    const Vec3 uv = view_project(doc->view_code, C);
    const double S = doc->paper_view_scale;
    // The viewport's height on screen divided by the model height it shows: a height of 200 at
    // sheet scale 3 showing 10000 units gives 0.06.
    const double live = v->side->vp_height * S / v->side->view_height;
    if (!std::isfinite(live) || live <= 0) return;
    doc->view_scale = live;
    // Chooses the pan that puts the view centre on the viewport's centre. With p0.x 100, S 3 and
    // sheet pan 20 that is 320 on screen; a centre at 5000 times 0.06 takes 300, so pan_x becomes
    // 20.
    doc->pan_x = v->p0.x * S + doc->paper_pan_x - uv.x * live;
    doc->pan_y = v->p0.y * S + doc->paper_pan_y - uv.y * live;
}

// The reverse of viewport_view_apply: reads the live pan, scale and view code back into the
// viewport, leaving the target where it is.
void viewport_view_store(Document *doc)
{
    EntityRecord *v = active_viewport(doc);
    const double S = doc->paper_view_scale, live = doc->view_scale;
    if (!v || !(live > 0) || !(S > 0)) return;
    // A locked viewport wins over the gesture: the live view snaps back to the stored one.
    if (v->side->vp_flags & kLockedBit) {
        viewport_view_apply(doc);
        return;
    }
    const double height = v->side->vp_height * S / live;
    // Undoes the live pan and scale for the screen point at the viewport's centre, giving the
    // model point shown there.
    const Vec3 uv{(v->p0.x * S + doc->paper_pan_x - doc->pan_x) / live,
                  (v->p0.y * S + doc->paper_pan_y - doc->pan_y) / live, 0};
    const Vec3 W = view_unproject(doc->view_code, uv);
    const Vec3 dvec = vec3_sub(W, v->side->view_target);
    Vec3 right, up, dir;
    view_basis(doc->view_code, &right, &up, &dir);
    Vec3 X, Y;
    ocs_axes_from_normal(dir, &X, &Y);
    const Vec3 centre{vec3_dot(dvec, X), vec3_dot(dvec, Y), 0};
    // Measures the angle of right in the X, Y axes, the inverse of the rotation in
    // viewport_view_apply; the result lies between -180 and 180 degrees.
    const double twist = std::atan2(vec3_dot(right, Y), vec3_dot(right, X)) * 180.0 / kPi;
    if (!std::isfinite(height) || !(height > 0) || !std::isfinite(centre.x) || !std::isfinite(centre.y) ||
        !std::isfinite(twist))
        return;
    // The trip from stored to live and back leaves rounding errors. Without these tolerances a
    // view nobody moved would count as a change and add an undo step.
    if (std::fabs(height - v->side->view_height) <= std::fmax(height, 1) * 1e-9 &&
        vec3_distance(centre, v->side->view_centre) <= vec3_length(centre) * 1e-14 + 1e-8 &&
        vec3_distance(dir, v->side->view_direction) <= 1e-9 && std::fabs(twist - v->side->view_twist) <= 1e-9)
        return;
    // One pan or zoom gesture stores every frame: consecutive stores into one viewport with no
    // other change between them share one undo step.
    Drawing *d = &doc->drawing;
    const int32_t id = v->side->vp_id;
    if (!(doc->viewport_store_stamp == d->change_stamp && doc->viewport_store_id == id && doc->undo.undo_count > 0)) {
        undo_record(&doc->undo, d);
        // Fetched again because the old pointer is not to be relied on after undo_record.
        v = active_viewport(doc);
    }
    v->side.edit()->view_centre = centre;
    v->side.edit()->view_height = height;
    v->side.edit()->view_direction = dir;
    v->side.edit()->view_twist = twist;
    edit_commit(doc);
    // Taken after edit_commit, so it matches at the next store only if nothing else has changed
    // the drawing since.
    doc->viewport_store_stamp = d->change_stamp;
    doc->viewport_store_id = id;
}

bool mspace_enter(Document *doc, int64_t index)
{
    Drawing *d = &doc->drawing;
    // Already inside a viewport: index is ignored and the active viewport stays the same.
    if (d->model_space_in_layout) return true;
    if (d->active_layout <= 0 || index < 0 || (uint64_t)index >= d->entities.count) {
        log_printf(doc, "Select an active layout viewport.");
        return false;
    }
    const EntityRecord &v = d->entities.items[index];
    if (v.type != ENTITY_VIEWPORT || v.side->vp_id == 1 || v.side->vp_status == 0 || !(v.side->view_height > 0) ||
        (v.side->vp_flags & (kPerspectiveBit | kNonRectangularBit))) {
        log_printf(doc, "Choose an enabled rectangular orthographic viewport.");
        return false;
    }
    const int32_t b = block_lookup(d, d->layouts[d->active_layout - 1].block_name);
    if (b < 0) return false;
    // Saved before viewport_view_apply overwrites the live view; it also computes from these
    // values, and pspace_enter restores them.
    doc->paper_view_scale = doc->view_scale;
    doc->paper_pan_x = doc->pan_x;
    doc->paper_pan_y = doc->pan_y;
    doc->active_viewport = index;
    // Cleared here for the sheet and again after the swap for model space, so neither list carries
    // a selection across.
    drawing_clear_selection(d);
    // The sheet and model space trade places: the sheet's list is parked in the layout's block,
    // where active_viewport looks for it.
    EntityList t = d->entities;
    d->entities = d->blocks[b].entities;
    d->blocks[b].entities = t;
    // Must be set before viewport_view_apply, because active_viewport answers null without it.
    d->model_space_in_layout = 1;
    command_end(doc);
    drawing_clear_selection(d);
    ucs_world(doc);
    viewport_view_apply(doc);
    log_printf(doc, "Model space in viewport. PSPACE returns to the sheet; ZOOM 1/50XP sets 1:50.");
    return true;
}

void pspace_enter(Document *doc)
{
    Drawing *d = &doc->drawing;
    if (d->model_space_in_layout) {
        // The view has to be stored while the viewport is still active; layout_activate then
        // returns to the sheet. Outside a viewport just the running command ends.
        viewport_view_store(doc);
        layout_activate(d, d->active_layout);
        doc->view_scale = doc->paper_view_scale;
        doc->pan_x = doc->paper_pan_x;
        doc->pan_y = doc->paper_pan_y;
        doc->view_code = 0;
        ucs_world(doc);
    }
    command_end(doc);
}

// factor is paper size over model size: 0.02 on a viewport 200 high shows 10000 units, which is
// 1:50. The view centre stays where it was.
bool vpscale_set(Document *doc, double factor)
{
    EntityRecord *v = active_viewport(doc);
    if (!v) {
        log_printf(doc, "Enter a layout viewport with MSPACE before using XP.");
        return false;
    }
    if (!std::isfinite(factor) || factor < 1e-8 || factor > 1e8) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Invalid paper/model scale.");
        return false;
    }
    if (v->side->vp_flags & kLockedBit) {
        log_printf(doc, "Viewport is locked; use PSPACE, then MVIEW Lock Off.");
        return false;
    }
    undo_record(&doc->undo, &doc->drawing);
    v = active_viewport(doc);
    v->side.edit()->view_height = v->side->vp_height / factor;
    edit_commit(doc);
    viewport_view_apply(doc);
    return true;
}

// True means the text was an XP factor and has been dealt with, even if it was refused with a
// message; false leaves it for other input. "1/50XP" gives 1 / 50 = 0.02.
bool zoom_xp(Document *doc, const char *text)
{
    const size_t n = std::strlen(text);
    if (n <= 2 || strcasecmp(text + n - 2, "XP") != 0) return false;
    // At 129 characters the number part is 127, which fits num with its terminator.
    if (n > 129) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Invalid XP factor.");
        return true;
    }
    char num[130];
    std::memcpy(num, text, n - 2);
    num[n - 2] = 0;
    double a = 0, b = 1;
    char *slash = std::strchr(num, '/');
    if (slash) {
        *slash = 0;
        // Written as a negated test so that a NaN is refused along with zero and negative values.
        if (!parse_number(slash + 1, &b) || !(b > 0)) {
            log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Invalid XP denominator.");
            return true;
        }
    }
    if (!parse_number(num, &a) || !(a > 0)) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Invalid XP factor.");
        return true;
    }
    vpscale_set(doc, a / b);
    return true;
}

// The corners may come in any order; sizes are taken as absolute values and the centre as the
// midpoint.
bool viewport_create(Document *doc, Vec3 a, Vec3 b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    if (!(std::fabs(dx) >= 1e-8) || !(std::fabs(dy) >= 1e-8)) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Viewport must have positive width and height.");
        return false;
    }
    Drawing *d = &doc->drawing;
    EntityRecord v = entity_init(ENTITY_VIEWPORT, d->current_layer);
    v.p0 = Vec3{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
    v.side.edit()->vp_width = std::fabs(dx);
    v.side.edit()->vp_height = std::fabs(dy);
    v.side.edit()->vp_status = 1;
    v.side.edit()->view_direction = Vec3{0, 0, 1};
    // The new id is one above the highest in use and at least 2: ids 1, 2 and 5 give 6, and an
    // empty sheet gives 2.
    int32_t id = 1;
    for (uint64_t i = 0; i < d->entities.count; ++i)
        if (d->entities.items[i].type == ENTITY_VIEWPORT && d->entities.items[i].side->vp_id > id)
            id = d->entities.items[i].side->vp_id;
    v.side.edit()->vp_id = id + 1 < 2 ? 2 : id + 1;
    // Fit model space: its plan extents on a drawing record whose working list is model space.
    Drawing *model = static_cast<Drawing *>(mem_alloc_checked(sizeof(Drawing)));
    // A shallow copy that shares its lists with the drawing, so only the record itself is freed
    // afterwards.
    std::memcpy(model, d, sizeof *model);
    model->entities = *drawing_active_space(d);
    model->active_layout = 0;
    model->model_space_in_layout = 0;
    const Box2 box = drawing_extents_view(model, false, 0);
    std::free(model);
    // With an empty model the view keeps a scale of 1:1.
    v.side.edit()->view_height = v.side->vp_height;
    if (box.has_point) {
        v.side.edit()->view_centre = Vec3{(box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2, 0};
        // Takes the height that fits both directions plus 5 percent: a 200 by 100 viewport on a
        // 1000 by 300 model needs max(500, 300) * 1.05 = 525.
        const double h = std::fmax(v.side->vp_height * (box.xmax - box.xmin) / v.side->vp_width, box.ymax - box.ymin) * 1.05;
        if (std::isfinite(h) && h >= 1e-8) v.side.edit()->view_height = h;
    }
    command_add_entity(doc, true, v);
    command_end(doc);
    return true;
}

// Applies the option chosen by command_step to one viewport as a single undo step and ends the
// command. False leaves the command running, so another viewport can be picked.
bool viewport_apply_option(Document *doc, int64_t index)
{
    Drawing *d = &doc->drawing;
    if (!option_target(d, index)) return false;
    const int32_t step = doc->command_step;
    const EntityRecord &cur = d->entities.items[index];
    // The lock guards the view (scale, centre and twist); switching on or off, unlocking and
    // deleting still work.
    if ((cur.side->vp_flags & kLockedBit) && (step == 14 || step == 15 || step == 16)) {
        log_printf(doc, "Viewport is locked; use MVIEW Lock Off first.");
        return false;
    }
    undo_record(&doc->undo, d);
    // Taken after undo_record, for the same reason as elsewhere: the earlier reference is not used
    // again.
    EntityRecord &v = d->entities.items[index];
    switch (step) {
    case 10: v.side.edit()->vp_status = 1; break;
    case 11: v.side.edit()->vp_status = 0; break;
    case 12: v.side.edit()->vp_flags |= kLockedBit; break;
    case 13: v.side.edit()->vp_flags &= ~kLockedBit; break;
    case 14: v.side.edit()->view_height = v.side->vp_height / doc->command_value; break;
    case 15: v.side.edit()->view_centre = Vec3{doc->step_points[0].x, doc->step_points[0].y, 0}; break;
    case 16: v.side.edit()->view_twist = doc->command_value; break;
    case 17: {
        // Erasing shifts the indices behind it, so the entities that stored indices point to are
        // noted by handle first and the indices are corrected afterwards.
        StoredEntityHandles kept = stored_entity_handles(doc);
        entity_list_erase(&d->entities, (uint64_t)index, 1);
        stored_entity_indices_follow(doc, kept);
        break;
    }
    default: break;
    }
    edit_commit(doc);
    command_end(doc);
    return true;
}

// Handles typed words and numbers of MVIEW by step: 0 picks the option, 2 is the lock, 3 the scale
// and 4 the twist. False means the text is not meant for this function, as at step 5, which wants
// a point.
bool mview_option_input(Document *doc, const char *text)
{
    if (!is(doc, "MVIEW")) return false;
    const int32_t step = doc->command_step;
    double value;
    if (step == 0) {
        if (word_is(text, "FIT", "F")) {
            const Drawing *d = &doc->drawing;
            if (d->active_layout <= 0) return true;
            const LayoutRecord &L = d->layouts[d->active_layout - 1];
            // Margins and paper size are divided by 25.4 when the layout's units are inches: 297
            // wide with a right margin of 10 puts the right edge at 287 / 25.4, about 11.3.
            const double k = L.paper_units == 0 ? 25.4 : 1;
            viewport_create(doc, Vec3{L.margin_left / k, L.margin_bottom / k, 0},
                            Vec3{(L.paper_width - L.margin_right) / k, (L.paper_height - L.margin_top) / k, 0});
        } else if (word_is(text, "ON")) {
            enter_option_step(doc, 10);
        } else if (word_is(text, "OFF")) {
            enter_option_step(doc, 11);
        } else if (word_is(text, "LOCK", "L")) {
            doc->command_step = 2;
            set_prompt(doc, "Viewport display locked [On/Off]:");
        } else if (word_is(text, "SCALE", "S")) {
            doc->command_step = 3;
            set_prompt(doc, "Paper/model scale (e.g. 0.02 = 1:50):");
        } else if (word_is(text, "CENTER", "C")) {
            doc->command_step = 5;
            set_prompt(doc, "Model view center x,y:");
        } else if (word_is(text, "TWIST", "T")) {
            doc->command_step = 4;
            set_prompt(doc, "View twist in degrees:");
        } else if (word_is(text, "DELETE", "D")) {
            enter_option_step(doc, 17);
        } else {
            return false;
        }
        return true;
    }
    if (step == 2) {
        if (word_is(text, "ON")) enter_option_step(doc, 12);
        else if (word_is(text, "OFF")) enter_option_step(doc, 13);
        else log_printf(doc, "Enter On or Off.");
        return true;
    }
    if (step == 3) {
        if (parse_number(text, &value) && value > 0) {
            // Kept for viewport_apply_option, which may run at once or after a pick. Refused input
            // leaves the step unchanged, so the user can type again.
            doc->command_value = value;
            enter_option_step(doc, 14);
        } else {
            log_printf(doc, "Enter a valid %s.", "positive paper/model scale");
        }
        return true;
    }
    if (step == 4) {
        if (parse_number(text, &value)) {
            doc->command_value = value;
            enter_option_step(doc, 16);
        } else {
            log_printf(doc, "Enter a valid %s.", "twist angle");
        }
        return true;
    }
    return false;
}

bool undo_redo_keep_viewport(Document *doc, int redo)
{
    // Refused while a transaction is open or a command is running, since both may hold state that
    // an undo would pull away.
    if ((viewport_undo_hooks.transaction_open && viewport_undo_hooks.transaction_open(doc)) || doc->command_name[0])
        return false;
    const EntityRecord *v = active_viewport(doc);
    // The id is read before the step because undo may add or remove entities and so shift the
    // viewport's index.
    const int32_t id = v ? v->side->vp_id : 0;
    const int done = redo ? redo_step(&doc->undo, &doc->drawing) : undo_step(&doc->undo, &doc->drawing);
    if (!done) return false;
    if (doc->drawing.model_space_in_layout) {
        EntityList *paper = parked_paper_space(&doc->drawing);
        if (id > 0 && paper)
            for (uint64_t i = 0; i < paper->count; ++i)
                if (paper->items[i].type == ENTITY_VIEWPORT && paper->items[i].side->vp_id == id) {
                    doc->active_viewport = (int64_t)i;
                    break;
                }
        // Shows the restored view. Without this the live view would still be the undone one, and
        // the next viewport_view_store would write it back.
        viewport_view_apply(doc);
    }
    if (viewport_undo_hooks.post_event) viewport_undo_hooks.post_event(doc, redo ? kEventRedo : kEventUndo);
    return true;
}
