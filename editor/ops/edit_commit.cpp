// Entity creation and the edit commit.
#include "ops/edit_commit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/command_table.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "model/undo.h"
#include "modules/module_host.h"

// The false result lets a caller report and leave in one statement, as selection_explode does.
bool edit_fail(char *msg, size_t msg_size, const char *text)
{
    if (msg && msg_size) str_copy_bounded(msg, msg_size, text);
    return false;
}

bool edit_ok(char *msg, size_t msg_size)
{
    if (msg && msg_size) msg[0] = 0;
    return true;
}

// An index outside the table counts as not locked, so an entity with a stray layer index is not
// held back.
bool layer_index_locked(const Drawing *d, int32_t layer)
{
    return layer >= 0 && (uint64_t)layer < d->layer_count && d->layers[layer].locked;
}

// Here too an index outside the table passes: the answer is true for any such index, negative ones
// included.
bool layer_index_editable(const Drawing *d, int32_t layer)
{
    if (layer < 0 || (uint64_t)layer >= d->layer_count) return true;
    return d->layers[layer].on && !d->layers[layer].locked;
}

namespace {

// Converts v as a point and takes the origin off again, which leaves only the rotation. With the
// origin at (10,0,0) and world-parallel axes, (1,0,0) becomes (11,0,0) and then (1,0,0).
Vec3 ucs_direction(const Document *doc, Vec3 v)
{
    return vec3_sub(ucs_to_wcs(doc, v), doc->ucs_origin);
}

}  // namespace

// Rewrites the entity in place, so it must run exactly once per entity; a second call would apply
// the UCS again.
void entity_ucs_to_wcs(const Document *doc, EntityRecord *e)
{
    const Vec3 x = doc->ucs_x_axis, y = doc->ucs_y_axis;
    const Vec3 z = vec3_cross(x, y);
    const bool tilted = std::fabs(x.z) > 1e-10 || std::fabs(y.z) > 1e-10;
    // An arc in a UCS whose Z points down would keep a downward normal that arcs are not drawn
    // with; it becomes an ellipse in that plane like an arc of a tilted UCS.
    if ((e->type == ENTITY_CIRCLE || e->type == ENTITY_ARC) && (tilted || z.z < 0)) {
        // The type changes before the switch, so the radius vectors set here, still in UCS terms,
        // are turned to world directions by the ellipse case. A radius of 5 gives (5,0,0) and
        // (0,5,0).
        e->type = ENTITY_ELLIPSE;
        e->p1 = Vec3{e->radius, 0, 0};
        e->p2 = Vec3{0, e->radius, 0};
    }
    switch (e->type) {
    case ENTITY_ELLIPSE:
        e->p1 = ucs_direction(doc, e->p1);
        e->p2 = ucs_direction(doc, e->p2);
        break;
    case ENTITY_LINE:
    case ENTITY_DIMENSION:
        e->p1 = ucs_to_wcs(doc, e->p1);
        e->p2 = ucs_to_wcs(doc, e->p2);
        // A zero dim_direction is left alone, so the side data is only opened for editing when
        // there is a direction to turn.
        if (e->type == ENTITY_DIMENSION && vec3_length(e->side->dim_direction) > 0) e->side.edit()->dim_direction = ucs_direction(doc, e->side->dim_direction);
        break;
    case ENTITY_TEXT:
        // Text takes the UCS axes themselves as its directions, replacing whatever p1 and p2 held.
        e->p1 = x;
        e->p2 = y;
        break;
    case ENTITY_CIRCLE:
    case ENTITY_ARC:
        // Only an upright UCS gets here, so turning the start angle by the X axis's angle is
        // enough: an X axis at 30 degrees adds 30 degrees, in radians. The sum is not wrapped.
        e->start_angle += std::atan2(x.y, x.x);
        break;
    default:
        break;
    }
    e->p0 = ucs_to_wcs(doc, e->p0);
    e->normal = z;
    for (uint64_t i = 0; i < e->vertex_count; ++i) {
        Vertex4 &v = e->vertices[i];
        Vec3 p = ucs_to_wcs(doc, Vec3{v.x, v.y, v.z});
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
    }
}

// Takes over e: it is either destroyed on refusal or passed to the drawing's list, so the caller
// must not use or free it afterwards.
void command_add_entity(Document *doc, bool record_undo, EntityRecord e)
{
    Drawing *d = &doc->drawing;
    // Checked before the undo snapshot, so a refused entity leaves no empty undo step. The lock
    // matters only while module_builtin_executing is true.
    if (module_builtin_executing() && layer_index_locked(d, e.layer)) {
        entity_destroy(&e);
        log_printf_level(doc, KV_E_LAYER_LOCKED, "Current layer is locked.");
        return;
    }
    if (record_undo) undo_record(&doc->undo, d);
    const CommandRef *ref = command_ref_find(doc->command_name);
    if (ref && (ref->flags & CMD_UCS_POINTS)) entity_ucs_to_wcs(doc, &e);
    if (e.type == ENTITY_TEXT && d->current_text_style >= 0 && d->current_text_style < d->text_style_count)
        entity_set_style(&e, d->text_styles[d->current_text_style].name);
    if (e.type == ENTITY_DIMENSION && d->current_dim_style >= 0 && d->current_dim_style < d->dim_style_count) {
        const StyleRecord *s = &d->dim_styles[d->current_dim_style];
        entity_set_style(&e, s->name);
        e.text_height = s->text_height;
    }
    entity_set_linetype(&e, "BYLAYER");
    // Noted before e goes to the list, so that nothing reads e after the append.
    const bool dimension = e.type == ENTITY_DIMENSION;
    entity_list_append_new(&d->entities, e);
    // The new entity is the last in the list; its index is what a chained dimension starts from.
    if (dimension) doc->last_dimension = (int64_t)d->entities.count - 1;
    edit_commit(doc);
}

// Clears the shortened flag first, so each shortening is handled once. The value 2 means memory
// ran out and is logged even at a depth already announced; other nonzero values mean the budget
// was reached.
void undo_budget_notice(Document *doc)
{
    if (!doc->undo.shortened) return;
    const bool ran_out = doc->undo.shortened == 2;
    doc->undo.shortened = 0;
    if (ran_out) {
        doc->undo.noticed_steps = doc->undo.undo_count + 1;
        log_printf(doc, "Memory ran out: the undo history was shortened to %d steps.", (int)doc->undo.undo_count);
        return;
    }
    // Once per depth: a history that stays at its shortened depth is not announced again.
    if (doc->undo.noticed_steps == doc->undo.undo_count + 1) return;
    // The depth is stored plus one, so 12 steps are kept as 13 and a depth of 0 differs from a
    // field that is still zero.
    doc->undo.noticed_steps = doc->undo.undo_count + 1;
    log_printf(doc, "Undo history shortened to %d steps to stay within memory.", (int)doc->undo.undo_count);
}

// Call it after the drawing has its final content: modules are told last, when the revision and
// stamp already agree.
void edit_commit(Document *doc)
{
    undo_budget_notice(doc);
    drawing_check_hook(&doc->drawing);
    doc->revision++;
    doc->drawing.change_stamp = doc->revision;
    if (!module_builtin_active(doc)) module_event_post_document(doc, MODULE_EVENT_CHANGED);
}

void document_push_undo(Document *doc, Drawing *snapshot)
{
    undo_push_snapshot(&doc->undo, snapshot, &doc->drawing);
}

// The clone must be a heap record and is invalid after the call.
void document_adopt_drawing(Document *doc, Drawing *clone)
{
    Drawing *old = static_cast<Drawing *>(mem_alloc_checked(sizeof(Drawing)));
    // The byte copies move ownership of the lists rather than duplicating them: old holds the
    // previous contents, the live record those of the clone. That is why only the clone's shell is
    // freed.
    memcpy(old, &doc->drawing, sizeof *old);
    memcpy(&doc->drawing, clone, sizeof *clone);
    free(clone);
    document_push_undo(doc, old);
    edit_commit(doc);
}

namespace {

uint64_t handle_at(const Drawing *d, int64_t index)
{
    return index >= 0 && (uint64_t)index < d->entities.count ? d->entities.items[index].handle : 0;
}

// A handle of 0 means the index named no entity before the edit: a negative index is kept as it
// was, and one past the end becomes -1.
int64_t index_of(const Drawing *d, uint64_t handle, int64_t old_index)
{
    if (!handle) return old_index < 0 ? old_index : -1;
    for (uint64_t i = 0; i < d->entities.count; ++i)
        if (d->entities.items[i].handle == handle) return (int64_t)i;
    return -1;
}

}  // namespace

StoredEntityHandles stored_entity_handles(const Document *doc)
{
    // pedit_target is unsigned and uses the largest value for none; anything beyond the signed
    // range is turned into -1, for which handle_at gives 0.
    const int64_t pedit = doc->pedit_target <= (uint64_t)INT64_MAX ? (int64_t)doc->pedit_target : -1;
    return StoredEntityHandles{handle_at(&doc->drawing, doc->last_dimension),
                               handle_at(&doc->drawing, doc->target_entity), handle_at(&doc->drawing, pedit),
                               handle_at(&doc->drawing, doc->inquiry_entity)};
}

// Relies on surviving entities keeping their handles through the edit. Call it once the edited
// drawing is live, with handles noted before the swap.
void stored_entity_indices_follow(Document *doc, StoredEntityHandles saved)
{
    doc->last_dimension = index_of(&doc->drawing, saved.chain_base, doc->last_dimension);
    doc->target_entity = index_of(&doc->drawing, saved.matchprop_source, doc->target_entity);
    doc->inquiry_entity = index_of(&doc->drawing, saved.inquiry_entity, doc->inquiry_entity);
    // Without a noted handle the target stays as it is. The 0 passed below is only a filler, since
    // index_of reads the old index just for a zero handle.
    if (saved.pedit_target) {
        const int64_t at = index_of(&doc->drawing, saved.pedit_target, 0);
        doc->pedit_target = at < 0 ? (uint64_t)-1 : (uint64_t)at;
    }
}
