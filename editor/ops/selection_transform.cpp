// MOVE, COPY, ROTATE, SCALE, MIRROR: one transform applied to the selection.
#include "ops/selection_transform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/drawing.h"
#include "model/entity_transform.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/undo.h"
#include "ops/edit_commit.h"
#include "view/render_walk.h"

// Applies one transform to the selected entities of a drawing, moving them or adding transformed
// copies. Attributes and SEQEND records name their INSERT by handle in group 330, and that link
// makes them follow it. The command path checks whether anything would change, then wraps the work
// in an undo snapshot and a commit. The clipboard and the preview run the same core on drawings of
// their own, without undo.
bool entity_owned_by(int32_t type, const PreservedRecord *preserved, uint64_t owner_handle)
{
    if (!preserved || owner_handle == 0) return false;
    if (type != ENTITY_ATTRIB && !(type == ENTITY_PROXY && strcmp(preserved->dxf_type, "SEQEND") == 0))
        return false;
    return dxf_handle_parse(dxf_groups_find(&preserved->groups, 330, "0")) == owner_handle;
}

// Entries 4, 5 and 7 hold the x, y and z shift; entry 6 belongs to the z scale.
Xform xform_translation(Vec3 v)
{
    Xform t;
    xform_identity(&t);
    t.m[4] = v.x;
    t.m[5] = v.y;
    t.m[7] = v.z;
    return t;
}

void transform_scale_about(Xform *out, double factor, Vec3 base)
{
    xform_identity(out);
    out->m[0] = out->m[3] = out->m[6] = factor;
    // The shift keeps the base fixed: with factor 3 and base x = 10 it is -20, and 3·10 - 20 is 10
    // again.
    out->m[4] = (1 - factor) * base.x;
    out->m[5] = (1 - factor) * base.y;
    out->m[7] = (1 - factor) * base.z;
}

namespace {

// Owner handle of an entity that owns attributes: an INSERT's kept DXF handle, else 0.
uint64_t owner_handle_of(const EntityRecord *e)
{
    return e->type == ENTITY_INSERT && e->preserved ? e->dxf_handle : 0;
}

// The owner an owned entity names in group 330, else 0.
uint64_t named_owner(const EntityRecord *e)
{
    if (!e->preserved) return 0;
    uint64_t h = dxf_handle_parse(dxf_groups_find(&e->preserved->groups, 330, "0"));
    return entity_owned_by(e->type, e->preserved, h) ? h : 0;
}

}  // namespace

// Returns how many entities were moved or added, attributes included. It takes no undo snapshot
// itself, so a caller editing the Document has to do so first.
uint64_t selection_transform(Drawing *d, bool copy, Xform t)
{
    EntityList *space = &d->entities;
    const EntityList *read = space;  // reads never copy a shared chunk
    // The count is fixed here so that copies appended during the loop are not transformed again.
    const uint64_t n = space->count;
    // Owner handles of the selected INSERTs, and the owned entities of each owner, found once.
    std::unordered_set<uint64_t> selected_owners;
    for (uint64_t i = 0; i < n; ++i)
        if (read->items[i].selected) {
            // INSERTs on locked layers are entered too. Their attributes are then skipped below
            // and stay with them.
            uint64_t h = owner_handle_of(&read->items[i]);
            if (h) selected_owners.insert(h);
        }
    std::unordered_map<uint64_t, std::vector<uint64_t>> owned;
    if (!selected_owners.empty())
        for (uint64_t i = 0; i < n; ++i) {
            uint64_t h = named_owner(&read->items[i]);
            if (h && selected_owners.count(h)) owned[h].push_back(i);
        }
    XdictionaryCloneBatch batch;
    xdictionary_clone_batch_begin(&batch, d, d);
    uint64_t changed = 0;
    auto apply = [&](uint64_t i, uint64_t old_owner, uint64_t new_owner) -> uint64_t {
        // A hatch goes through the clone path even when it is only moved.
        if (!copy && !read->items[i].hatch) {
            // Changed where it lies: no copy to make and free, and kept groups that hold no
            // geometry stay shared with the undo step.
            EntityRecord *r = &space->items[i];
            entity_transform_in_place(r, t);
            ++changed;
            return r->preserved ? r->dxf_handle : 0;
        }
        EntityRecord c = entity_clone_transformed(&read->items[i], t);
        if (copy) {
            xdictionary_clone_batch(&batch, &c);
            // A copied attribute must name the copied INSERT: if 2A was copied as 3F, its owner
            // changes from 2A to 3F.
            if (old_owner) preserved_remap_owner(&c, old_owner, new_owner);
            space->items[i].selected = 0;
            EntityRecord *added = entity_list_append_new(space, c);
            ++changed;
            return added->preserved ? added->dxf_handle : 0;
        }
        // The clone was made beforehand, so the old record can be freed before its slot is
        // overwritten.
        entity_destroy(&space->items[i]);
        space->items[i] = c;
        ++changed;
        return c.preserved ? c.dxf_handle : 0;
    };
    for (uint64_t i = 0; i < n; ++i) {
        const EntityRecord *e = &read->items[i];
        if (!e->selected || layer_index_locked(d, e->layer)) continue;
        uint64_t owner = named_owner(e);
        // These attributes are handled with their owner; taking them here as well would transform
        // them twice.
        if (owner && selected_owners.count(owner)) continue;
        uint64_t old_handle = owner_handle_of(e);
        uint64_t new_handle = apply(i, 0, 0);
        if (!old_handle) continue;
        auto it = owned.find(old_handle);
        if (it == owned.end()) continue;
        // Owned entities follow their INSERT whether or not they are selected themselves, and
        // whatever layer they are on.
        for (uint64_t j : it->second) apply(j, old_handle, new_handle);
    }
    xdictionary_clone_batch_end(&batch);
    if (changed) d->change_stamp++;
    return changed;
}

void selection_apply_transform(Document *doc, bool copy, Xform t)
{
    Drawing *d = &doc->drawing;
    EntityList *space = &d->entities;
    const EntityList *read = space;
    // Nothing selected on an unlocked layer moves nothing: no undo step, the redo stack stays.
    bool any = false;
    for (uint64_t i = 0; i < space->count && !any; ++i)
        any = read->items[i].selected && !layer_index_locked(d, read->items[i].layer);
    // Neither does a move, rotation or scale that leaves every point where it is.
    Xform identity;
    xform_identity(&identity);
    bool unchanged = !copy;
    // The comparison is exact, so even a tiny shift counts as a change. Copies skip this test,
    // because a copy in place still adds entities.
    for (int k = 0; k < 12 && unchanged; ++k) unchanged = identity.m[k] == t.m[k];
    if (unchanged) any = false;
    const bool multiple = copy && doc->copy_multiple && str_compare_nocase(doc->command_name, "COPY") == 0;
    if (multiple) {
        if (any) {
            const uint64_t n = space->count;
            // Copying clears the selection of the originals, so their flags are saved for the next
            // placement.
            std::vector<uint8_t> flags(n);
            for (uint64_t i = 0; i < n; ++i) flags[i] = read->items[i].selected;
            undo_record(&doc->undo, d);
            selection_transform(d, true, t);
            edit_commit(doc);
            // Restores the originals and deselects the new copies. With 5 entities, 2 of them
            // selected, the copies at 5 and 6 get 0, and the next point again copies the same two.
            for (uint64_t i = 0; i < space->count; ++i) space->items[i].selected = i < n ? flags[i] : 0;
        }
        str_copy_bounded(doc->prompt, sizeof doc->prompt, "Specify second point or [Undo/Exit] <Exit>:");
        return;
    }
    if (any) {
        undo_record(&doc->undo, d);
        selection_transform(d, copy, t);
        edit_commit(doc);
    }
    // The command ends even if nothing moved.
    command_end(doc);
}

void clipboard_copy_selection(Document *doc, Vec3 base)
{
    Drawing *c = drawing_clone(&doc->drawing);
    EntityList *space = &c->entities;
    uint64_t kept = 0;
    // Packs the selected entities to the front of the cloned drawing and frees the others. Since
    // kept never exceeds i, no unread slot is overwritten.
    for (uint64_t i = 0; i < space->count; ++i) {
        if (space->items[i].selected)
            space->items[kept++] = space->items[i];
        else
            entity_destroy(&space->items[i]);
    }
    space->count = kept;
    std::vector<uint8_t> locked(c->layer_count);
    for (uint64_t i = 0; i < c->layer_count; ++i) {
        locked[i] = c->layers[i].locked;
        // Locked layers would be skipped by the transform, leaving their objects unshifted. The
        // locks are lifted for the call and put back afterwards.
        c->layers[i].locked = 0;
    }
    // Moves the base point to the origin: with base (10,5), a point at (12,5) is stored as (2,0).
    selection_transform(c, false, xform_translation(vec3_scale(-1, base)));
    for (uint64_t i = 0; i < c->layer_count; ++i) c->layers[i].locked = locked[i];
    drawing_release(doc->clipboard);
    doc->clipboard = c;
    log_printf(doc, "%zu objects copied to internal clipboard.", (size_t)kept);
}

void selection_draw_preview(const Drawing *d, RenderSink *sink, Xform t)
{
    Drawing scratch;
    memcpy(&scratch, d, sizeof scratch);
    // The scratch drawing borrows the other data from d and owns only this new list, so the list
    // alone is freed at the end.
    scratch.entities = EntityList{};
    auto visible = [&](int32_t layer) {
        return layer < 0 || (uint64_t)layer >= d->layer_count || d->layers[layer].on;
    };
    std::unordered_set<uint64_t> owners;
    const EntityList *space = &d->entities;
    for (uint64_t i = 0; i < space->count; ++i) {
        const EntityRecord *e = &space->items[i];
        if (e->selected && visible(e->layer) && !layer_index_locked(d, e->layer)) {
            uint64_t h = owner_handle_of(e);
            if (h) owners.insert(h);
        }
    }
    for (uint64_t i = 0; i < space->count; ++i) {
        const EntityRecord *e = &space->items[i];
        if (!visible(e->layer)) continue;
        bool take = e->selected && !layer_index_locked(d, e->layer);
        // An unselected attribute is drawn along with its INSERT if that one is selected, visible
        // and unlocked.
        if (!take && e->type == ENTITY_ATTRIB && !owners.empty()) take = owners.count(named_owner(e)) > 0;
        if (take) entity_list_append_new(&scratch.entities, entity_clone(e));
    }
    // The clones are transformed directly, so the real entities never change during the preview.
    selection_transform(&scratch, false, t);
    render_drawing(&scratch, sink);
    entity_list_free(&scratch.entities);
}
