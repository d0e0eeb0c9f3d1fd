// EXPLODE.
#include "ops/explode.h"

#include "app/document.h"
#include "app/message_log.h"
#include "model/drawing.h"
#include "model/entity_transform.h"
#include "model/hatch_data.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "ops/edit_commit.h"
#include "view/stroke.h"

namespace {

bool explodable(const Drawing *d, const EntityRecord *e)
{
    if (!e->selected || layer_index_locked(d, e->layer)) return false;
    return e->type == ENTITY_POLYLINE || e->type == ENTITY_INSERT || e->type == ENTITY_MESH ||
           e->type == ENTITY_HATCH;
}

// The segments of a polyline as ARCs and LINEs on its layer with its colour.
void polyline_pieces(const EntityRecord *p, EntityList *out)
{
    const uint64_t n = p->vertex_count;
    // Needed because n - 1 is unsigned and would wrap for an empty open polyline.
    if (n == 0) return;
    // Four vertices give four segments when closed, the last from vertex 3 back to vertex 0
    // through the modulo, and three when open.
    const uint64_t segments = p->closed ? n : n - 1;
    for (uint64_t i = 0; i < segments; ++i) {
        const Vertex4 a = p->vertices[i], b = p->vertices[(i + 1) % n];
        EntityRecord piece;
        // A segment that does not yield an arc is built as a line, replacing the whole record.
        if (!arc_from_bulge_ocs(&piece, a, b, p->normal)) {
            piece = entity_init(ENTITY_LINE, p->layer);
            piece.p0 = Vec3{a.x, a.y, a.z};
            piece.p1 = Vec3{b.x, b.y, b.z};
        }
        piece.layer = p->layer;
        piece.colour = p->colour;
        piece.selected = 1;
        entity_list_append_new(out, piece);
    }
}

// Recurses through nested inserts down to plain entities and appends transformed copies to out.
// The layer and colour arguments are what the enclosing insert hands down. On false, out may
// already hold some pieces, which the caller has to discard.
bool explode_into(Drawing *d, XdictionaryCloneBatch *batch, const EntityRecord *src, EntityList *out,
                  int32_t layer, int32_t colour, int32_t depth, const Xform &t)
{
    // Ends the descent for a block that contains itself, directly or through others.
    if (depth >= kExplodeMaxDepth) return false;
    if (src->type == ENTITY_INSERT) {
        int32_t b = block_lookup(d, src->name);
        if (b < 0) return false;
        const Xform place = xform_for_insert(src, &d->blocks[b]);
        // The insert's own placement applies first and the outer transform after it, so nested
        // blocks build up from the inside out.
        const Xform inner = xform_compose(&t, &place);
        const int32_t inner_colour = entity_color(d, src, colour);
        // Layer 0 inherits: an insert on layer 0 inside one on layer 3 passes on 3, while an
        // insert on layer 5 passes on 5.
        const int32_t inner_layer = src->layer != 0 ? src->layer : layer;
        // The block's list is never appended to during the walk (pieces go to out).
        const EntityList *list = &d->blocks[b].entities;
        for (uint64_t i = 0; i < list->count; ++i)
            if (!explode_into(d, batch, &list->items[i], out, inner_layer, inner_colour, depth + 1, inner))
                return false;
        return true;
    }
    // Bulges describe circular arcs, which uneven scaling or shear would not keep circular. The
    // polyline is therefore split first and each arc or line is transformed on its own.
    if (src->type == ENTITY_POLYLINE && !xform_is_similarity(t.m[0], t.m[1], t.m[2], t.m[3])) {
        EntityList pieces{};
        polyline_pieces(src, &pieces);
        bool ok = true;
        for (uint64_t i = 0; i < pieces.count && ok; ++i)
            ok = explode_into(d, batch, &pieces.items[i], out, layer, colour, depth + 1, t);
        // The temporary pieces are freed on success and on failure, as out received its own
        // copies.
        entity_list_free(&pieces);
        return ok;
    }
    EntityRecord c = entity_clone_transformed(src, t);
    xdictionary_clone_batch(batch, &c);
    if (c.layer == 0) c.layer = layer;
    // Resolved through src, which still has its own layer, because c may have just taken the
    // insert's.
    if (c.colour == kColourByLayer) c.colour = entity_color(d, src, colour);
    c.selected = 1;
    entity_list_append_new(out, c);
    return true;
}

}  // namespace

bool explode_entity(Drawing *d, const EntityRecord *source, EntityList *out, int32_t layer, int32_t colour,
                    int32_t depth, Xform t)
{
    XdictionaryCloneBatch batch;
    xdictionary_clone_batch_begin(&batch, d, d);
    bool ok = explode_into(d, &batch, source, out, layer, colour, depth, t);
    xdictionary_clone_batch_end(&batch);
    return ok;
}

// Builds a complete new list in out and swaps it in at the end, so d->entities stays whole on both
// failure paths.
bool selection_explode(Drawing *d, char *msg, size_t msg_size)
{
    EntityList out{};
    bool any = false;
    XdictionaryCloneBatch batch;
    xdictionary_clone_batch_begin(&batch, d, d);
    // Marks where dictionary copies start, so a failed explode can drop exactly the records added
    // after this point.
    const uint64_t kept_before = d->kept_count;
    Xform identity;
    xform_identity(&identity);
    for (uint64_t i = 0; i < d->entities.count; ++i) {
        const EntityRecord *e = &d->entities.items[i];
        if (!explodable(d, e)) {
            // Untouched entities go through the plain append, not the one for new entities, so
            // stored_entity_indices_follow can find them again by handle.
            entity_list_append(&out, entity_clone(e));
            continue;
        }
        any = true;
        switch (e->type) {
        case ENTITY_HATCH:
            if (e->hatch)
                for (uint64_t k = 0; k < e->hatch->display.count; ++k) {
                    EntityRecord piece = entity_clone(&e->hatch->display.items[k]);
                    piece.layer = e->layer;
                    piece.colour = e->colour;
                    piece.selected = 1;
                    entity_list_append_new(&out, piece);
                }
            break;
        case ENTITY_MESH:
            if (e->vertex_count > 2)
                for (uint64_t k = 0; k + 2 < e->vertex_count; k += 3) {
                    EntityRecord face = entity_init(ENTITY_3DFACE, e->layer);
                    face.colour = e->colour;
                    face.closed = 1;
                    face.selected = 1;
                    entity_set_vertex_count(&face, 3);
                    for (int v = 0; v < 3; ++v) face.vertices[v] = e->vertices[k + v];
                    entity_list_append_new(&out, face);
                }
            break;
        case ENTITY_POLYLINE:
            polyline_pieces(e, &out);
            break;
        default: {
            const int32_t c = entity_color(d, e, 0);
            // Inserts start at depth 0 with the identity, as they already stand in the drawing's
            // own coordinates.
            if (!explode_into(d, &batch, e, &out, e->layer, c, 0, identity)) {
                xdictionary_clone_batch_end(&batch);
                entity_list_free(&out);
                // Extension-dictionary copies made for the pieces go with them.
                for (uint64_t k = kept_before; k < d->kept_count; ++k) kept_record_free(&drawing_kept_edit(d)[k]);
                d->kept_count = kept_before;
                return edit_fail(msg, msg_size, "Missing or recursive block; EXPLODE cancelled.");
            }
            break;
        }
        }
    }
    xdictionary_clone_batch_end(&batch);
    // No dictionary records need dropping here, since explode_into was never called.
    if (!any) {
        entity_list_free(&out);
        return edit_fail(msg, msg_size, "Select blocks, polylines or meshes first.");
    }
    // Must wait until the loop is done, because e points into this list. Afterwards the drawing
    // owns out's storage, so out is not freed.
    entity_list_free(&d->entities);
    d->entities = out;
    d->change_stamp++;
    return edit_ok(msg, msg_size);
}

// Edits a clone, so a cancelled explode changes nothing in the live drawing and adds no undo step.
bool doc_explode(Document *doc, char *msg, size_t msg_size)
{
    Drawing *c = drawing_clone(&doc->drawing);
    if (!selection_explode(c, msg, msg_size)) {
        drawing_release(c);
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", msg && msg_size ? msg : "");
        return false;
    }
    // Exploding shifts places: if the insert at index 0 becomes four pieces, a dimension at index
    // 1 moves to 4. Its handle is noted while the old list is live and looked up after the swap.
    const StoredEntityHandles stored = stored_entity_handles(doc);
    document_adopt_drawing(doc, c);
    stored_entity_indices_follow(doc, stored);
    log_printf(doc, "Exploded.");
    return true;
}
