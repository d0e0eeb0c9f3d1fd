// ERASE of the selection: entities on locked layers stay, and an erase that removes nothing
// leaves the drawing and its undo history untouched.
#include <cstdlib>
#include <cstring>

#include "app/command_engine.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/undo.h"
#include "ops/edit_commit.h"
#include "ops/selection_transform.h"

namespace {

bool layer_locked(const Drawing *d, int32_t layer)
{
    if (d->layer_count == 0) return false;
    if (layer < 0 || (uint64_t)layer >= d->layer_count) layer = 0;
    return d->layers[layer].locked != 0;
}

}  // namespace

bool command_erase(Document *doc)
{
    EntityList *space = &doc->drawing.entities;
    // Attributes and end markers follow the INSERT that owns them.
    for (uint64_t i = 0; i < space->count; ++i) {
        const EntityRecord *ins = &space->items[i];
        if (!ins->selected || ins->type != ENTITY_INSERT || !ins->preserved || layer_locked(&doc->drawing, ins->layer))
            continue;
        uint64_t owner = ins->dxf_handle;
        for (uint64_t k = 0; k < space->count; ++k) {
            EntityRecord *o = &space->items[k];
            if (o->preserved && entity_owned_by(o->type, o->preserved, owner)) o->selected = 1;
        }
    }
    uint64_t erasable = 0;
    for (uint64_t i = 0; i < space->count; ++i)
        if (space->items[i].selected && !layer_locked(&doc->drawing, space->items[i].layer)) ++erasable;
    if (erasable == 0) {
        log_printf_level(doc, KV_E_LAYER_LOCKED, "Nothing was erased: the selected objects are on locked layers.");
        return false;
    }
    undo_record(&doc->undo, &doc->drawing);
    const StoredEntityHandles stored = stored_entity_handles(doc);
    if (erasable == space->count) {
        // Everything goes: the chunks the undo step shares are let go of, not copied to be emptied.
        entity_list_free(space);
        stored_entity_indices_follow(doc, stored);
        edit_commit(doc);
        log_printf(doc, "Objects erased.");
        return true;
    }
    uint64_t kept = 0;
    for (uint64_t i = 0; i < space->count; ++i) {
        EntityRecord *e = &space->items[i];
        if (e->selected && !layer_locked(&doc->drawing, e->layer)) {
            entity_destroy(e);
            continue;
        }
        if (kept != i) space->items[kept] = *e;
        ++kept;
    }
    space->count = kept;
    stored_entity_indices_follow(doc, stored);
    edit_commit(doc);
    log_printf(doc, "Objects erased.");
    return true;
}
