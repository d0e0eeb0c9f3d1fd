// BLOCK and INSERT.
#include "ops/block.h"

#include <cmath>
#include <cstring>

#include "app/document.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "model/undo.h"
#include "ops/edit_commit.h"

namespace {

// Returns false in every case, so a check can report and leave in one statement. A null buffer or
// a zero size just drops the text.
bool fail(char *msg, size_t msg_size, const char *text)
{
    if (msg && msg_size) str_copy_bounded(msg, msg_size, text);
    return false;
}

// The length must be 1 to kNameSize - 1, which leaves room for the terminator. A space or a listed
// punctuation mark rejects the name: DOOR_1 passes, DOOR 1 does not.
bool valid_block_name(const char *name)
{
    size_t n = strlen(name);
    if (n == 0 || n > kNameSize - 1) return false;
    return strpbrk(name, " <>/\\\";:*?|=,") == nullptr;
}

}  // namespace

// Every refusal comes before block_append, so a false return leaves the drawing as it was. Keep
// new checks above that call.
bool block_define(Drawing *d, const char *name, char *msg, size_t msg_size, Vec3 base_point)
{
    if (!name || !valid_block_name(name)) return fail(msg, msg_size, "Invalid block name.");
    if (block_lookup(d, name) >= 0) return fail(msg, msg_size, "Block already exists; choose another name.");
    EntityList *space = &d->entities;
    bool any = false;
    // One selected entity on a locked layer refuses the whole command. A layer index outside the
    // table counts as unlocked.
    for (uint64_t i = 0; i < space->count; ++i) {
        const EntityRecord *e = &space->items[i];
        if (!e->selected) continue;
        any = true;
        if (e->layer >= 0 && (uint64_t)e->layer < d->layer_count && d->layers[e->layer].locked)
            return fail(msg, msg_size, "Selected objects are on a locked layer.");
    }
    if (!any) return fail(msg, msg_size, "Select objects before BLOCK.");
    // A selected INSERT ends up inside the new block. It is refused when it carries the new name
    // or when its own block reaches that name through nested inserts, because expanding such a
    // block would never end.
    for (uint64_t i = 0; i < space->count; ++i) {
        const EntityRecord *e = &space->items[i];
        if (!e->selected || e->type != ENTITY_INSERT) continue;
        if (str_compare_nocase(e->name, name) == 0)
            return fail(msg, msg_size, "Recursive block definition rejected.");
        int32_t inner = block_lookup(d, e->name);
        if (inner >= 0 && block_references_name(d, inner, name, 0))
            return fail(msg, msg_size, "Recursive block definition rejected.");
    }
    int32_t index = block_append(d, name, base_point);
    EntityList *block = &d->blocks[index].entities;
    uint64_t kept = 0;
    // Selected records go to the block and the others slide down over the gaps in their old order.
    // With A, B, C, D and B, D selected, A and C end at 0 and 1, the block gets B and D, and kept
    // is 2.
    for (uint64_t i = 0; i < space->count; ++i) {
        EntityRecord e = space->items[i];
        if (e.selected) {
            e.selected = 0;
            entity_list_append_new(block, e);
        } else {
            space->items[kept++] = e;
        }
    }
    space->count = kept;
    EntityRecord insert = entity_init(ENTITY_INSERT, d->current_layer);
    entity_set_name(&insert, name);
    // Insertion at the block's own base point with rotation 0 keeps the moved geometry where it
    // was.
    insert.p0 = base_point;
    insert.rotation = 0;
    insert.selected = 1;
    entity_list_append_new(space, insert);
    d->change_stamp++;
    return true;
}

bool block_insert(Drawing *d, const char *name, char *msg, size_t msg_size, double scale_x, double scale_y,
                  double rotation_deg, Vec3 point)
{
    if (!name || block_lookup(d, name) < 0)
        return fail(msg, msg_size, "Unknown block. Use BLOCK or open a DXF containing blocks.");
    // The limit is on the magnitude, so a negative scale passes, while one near zero would flatten
    // the block.
    if (!std::isfinite(scale_x) || !std::isfinite(scale_y) || std::fabs(scale_x) < 1e-12 ||
        std::fabs(scale_y) < 1e-12 || !std::isfinite(rotation_deg))
        return fail(msg, msg_size, "Invalid insertion scale or angle.");
    EntityRecord insert = entity_init(ENTITY_INSERT, d->current_layer);
    entity_set_name(&insert, name);
    insert.p0 = point;
    insert.rotation = rotation_deg;
    entity_set_scales(&insert, scale_x, scale_y, 1);
    insert.selected = 0;
    entity_list_append_new(&d->entities, insert);
    d->change_stamp++;
    return true;
}

bool doc_block_define(Document *doc, const char *name, char *msg, size_t msg_size, Vec3 base_point)
{
    Drawing *d = &doc->drawing;
    // block_define edits the live drawing, so the undo clone and the handles behind the stored
    // indices must both be taken before it runs.
    Drawing *snapshot = drawing_clone(d);
    const StoredEntityHandles stored = stored_entity_handles(doc);
    if (!block_define(d, name, msg, msg_size, base_point)) {
        drawing_release(snapshot);
        return false;
    }
    // Entities moved into the block leave the edited space: stored indices follow by handle.
    stored_entity_indices_follow(doc, stored);
    document_push_undo(doc, snapshot);
    edit_commit(doc);
    if (msg && msg_size) msg[0] = 0;
    return true;
}

bool doc_block_insert(Document *doc, const char *name, char *msg, size_t msg_size, double scale_x,
                      double scale_y, double rotation_deg, Vec3 point)
{
    Drawing *d = &doc->drawing;
    // Appending shifts no existing entity, so unlike BLOCK no stored index has to be remapped
    // here.
    Drawing *snapshot = drawing_clone(d);
    if (!block_insert(d, name, msg, msg_size, scale_x, scale_y, rotation_deg, point)) {
        drawing_release(snapshot);
        return false;
    }
    document_push_undo(doc, snapshot);
    edit_commit(doc);
    if (msg && msg_size) msg[0] = 0;
    return true;
}
