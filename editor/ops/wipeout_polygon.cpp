// WIPEOUT from the picked polygon or a picked polyline's vertices, optionally erasing the
// polyline, as one undo step.
#include <cstdlib>
#include <cstring>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "model/undo.h"
#include "model/wipeout.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"

void wipeout_from_polygon(Document *doc, bool erase_source)
{
    const uint64_t n = doc->point_list_count;
    Vertex4 *world = n ? (Vertex4 *)mem_calloc_checked(n, sizeof(Vertex4)) : nullptr;
    for (uint64_t i = 0; i < n; ++i) {
        const Vertex4 &v = doc->point_list_items[i];
        Vec3 p = ucs_to_wcs(doc, Vec3{v.x, v.y, v.z});
        world[i] = Vertex4{p.x, p.y, p.z, 0};
    }
    Drawing *d = &doc->drawing;
    EntityRecord wipeout;
    char msg[256];
    bool ok = wipeout_from_boundary(world, n, d->current_layer, &wipeout, msg, sizeof msg);
    free(world);
    if (!ok) {
        log_printf(doc, "%s", msg);
        return;
    }
    undo_record(&doc->undo, d);
    EntityList *l = &d->entities;
    if (erase_source && doc->target_entity >= 0 && (uint64_t)doc->target_entity < l->count) {
        // Stored indices of other entities must keep naming them once the list closes up.
        const uint64_t source = (uint64_t)doc->target_entity;
        doc->target_entity = -1;
        const StoredEntityHandles stored = stored_entity_handles(doc);
        entity_list_erase(l, source, 1);
        stored_entity_indices_follow(doc, stored);
    }
    entity_list_append_new(l, wipeout);
    edit_commit(doc);
    command_end(doc);
}
