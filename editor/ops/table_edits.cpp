/*
 * Drawing-wide edits of layers, blocks, styles and layouts, and the entity walk that keeps layer
 * indexes right when the layer table shrinks. The purge is a mark and sweep on a clone of the
 * drawing: it ties kept records to the table entries they describe, marks the roots, follows
 * references through a queue until nothing new turns up, then compacts each table. Block rename
 * and delete also work on a clone, which is adopted on success and released on failure, so a
 * refused edit leaves the document as it was. Layer isolation instead edits the live drawing,
 * between recording undo and committing.
 */
#include "ops/table_edits.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "app/document.h"
#include "app/message_log.h"
#include "model/drawing.h"
#include "model/hatch_data.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/undo.h"
#include "ops/edit_commit.h"
#include "model/layouts.h"

// Depth first, parent before children. The children are reached through the record after f has
// returned, so f may change fields such as the layer but must leave the list, preserved and hatch
// valid.
void entity_list_walk(EntityList *list, void (*f)(EntityRecord *, void *), void *ctx)
{
    for (uint64_t i = 0; i < list->count; ++i) {
        EntityRecord *e = &list->items[i];
        f(e, ctx);
        if (e->preserved) entity_list_walk(&e->preserved->owned_entities, f, ctx);
        if (e->hatch) {
            for (uint64_t l = 0; l < e->hatch->loop_count; ++l) entity_list_walk(&e->hatch->loops[l].entities, f, ctx);
            entity_list_walk(&e->hatch->display, f, ctx);
        }
    }
}

void drawing_walk_entities(Drawing *d, void (*f)(EntityRecord *, void *), void *ctx)
{
    entity_list_walk(&d->entities, f, ctx);
    for (uint64_t b = 0; b < d->block_count; ++b) entity_list_walk(&d->blocks[b].entities, f, ctx);
}

namespace {

// The order matters: the table kinds come before K_KEPT, so arrays sized K_KEPT hold just those,
// and sizes[] in classify lists its counts in this same order.
enum Kind { K_LAYER, K_BLOCK, K_TEXT, K_DIM, K_LAYOUT, K_KEPT, K_COUNT };

// A bar marks a name that came from an external reference, such as "plan|walls". drawing_purge
// keeps such entries whatever the flags say.
bool name_has_bar(const char *s) { return strchr(s, '|') != nullptr; }

// Null means the code is absent; a group that is present without a value gives "", so callers can
// tell the two apart.
const char *first_group(const DxfGroupList *g, int code)
{
    for (uint64_t i = 0; i < g->count; ++i)
        if (g->items[i].code == code) return g->items[i].value ? g->items[i].value : "";
    return nullptr;
}

// Same null and "" results as first_group, but the last match wins. classify needs this for LAYOUT
// records, where a plot settings group 1 comes ahead of the group 1 holding the layout name.
const char *last_group(const DxfGroupList *g, int code)
{
    const char *r = nullptr;
    for (uint64_t i = 0; i < g->count; ++i)
        if (g->items[i].code == code) r = g->items[i].value ? g->items[i].value : "";
    return r;
}

// Group codes whose value refers to another object by handle. 330 and 350 qualify, 370 does not,
// and neither does 5, which carries a record's own handle, so a record is not taken as referring
// to itself through it.
bool is_handle_code(int c) { return (c >= 320 && c <= 369) || (c >= 390 && c <= 399) || c == 480 || c == 481 || c == 1005; }

int32_t style_find(const StyleRecord *t, int32_t n, const char *name)
{
    for (int32_t i = 0; i < n; ++i)
        if (str_compare_nocase(t[i].name, name) == 0) return i;
    return -1;
}

// Mark state of one purge. The mark vectors must have their final sizes before the first put,
// because put drops any index beyond them.
struct Purge {
    // The clone being purged; drawing_purge releases it or hands it on.
    Drawing *d;
    std::vector<uint8_t> mark[K_COUNT];
    // Entries marked so far, in order; drawing_purge reads it from the front while put appends at
    // the back.
    std::vector<std::pair<int, uint64_t>> queue;
    std::vector<int> stand_kind;           // per kept record, -1 = nothing
    // Table index that goes with stand_kind: a record with kind K_LAYER and index 4 describes
    // layer 4.
    std::vector<int64_t> stand_index;
    std::unordered_map<uint64_t, uint64_t> by_handle;
    // The reverse of the two stand arrays: for each table entry, the kept records that describe it
    // or hang below it.
    std::vector<std::vector<uint64_t>> kept_of[K_KEPT];

    // Marks an entry and queues it once only, so entries that refer to each other cannot loop.
    // Failed lookups may be passed straight in, since a negative index is ignored.
    void put(int kind, int64_t index)
    {
        if (index < 0 || (uint64_t)index >= mark[kind].size() || mark[kind][index]) return;
        mark[kind][index] = 1;
        queue.push_back({kind, (uint64_t)index});
    }
    void layer(const char *n) { put(K_LAYER, layer_lookup(d, n)); }
    void block(const char *n) { put(K_BLOCK, block_lookup(d, n)); }
    // An unknown style name counts as a use of entry 0, so that entry survives too. With an empty
    // table, put rejects the 0. dim does the same.
    void text(const char *n)
    {
        int32_t i = style_find(d->text_styles, d->text_style_count, n);
        put(K_TEXT, i < 0 ? 0 : i);
    }
    void dim(const char *n)
    {
        int32_t i = style_find(d->dim_styles, d->dim_style_count, n);
        put(K_DIM, i < 0 ? 0 : i);
    }
    // Index of the kept record with this handle, or -1. Null text and a handle that parses to 0
    // find nothing.
    int64_t kept_by_handle(const char *text)
    {
        uint64_t h = dxf_handle_parse(text ? text : "");
        auto it = h ? by_handle.find(h) : by_handle.end();
        return it == by_handle.end() ? -1 : (int64_t)it->second;
    }

    // Marks whatever a raw group list refers to. What a code means depends on the object type in
    // the first group, which is why the loop starts at 1.
    void groups(const DxfGroupList *g)
    {
        const char *type = g->count ? (g->items[0].value ? g->items[0].value : "") : "";
        const bool dimstyle = strcmp(type, "DIMSTYLE") == 0;
        const bool dimlike = strcmp(type, "DIMENSION") == 0 || strcmp(type, "LEADER") == 0;
        const bool insertlike = strcmp(type, "INSERT") == 0 || strcmp(type, "DIMENSION") == 0;
        const bool dict = strcmp(type, "DICTIONARY") == 0 || strcmp(type, "ACDBDICTIONARYWDFLT") == 0;
        const char *var = "";
        for (uint64_t i = 1; i < g->count; ++i) {
            const int c = g->items[i].code;
            const char *v = g->items[i].value ? g->items[i].value : "";
            // In header data a group 9 names the variable that the following groups belong to. For
            // 9 "$DIMBLK1" then 1 "ARROW", var is "$DIMBLK1" when the 1 is read, so ARROW is
            // marked as a block.
            if (c == 9) { var = v; continue; }
            const bool dimblk = strcmp(var, "$DIMBLK") == 0 || strcmp(var, "$DIMBLK1") == 0 || strcmp(var, "$DIMBLK2") == 0;
            if (c == 8 || c == 1003) layer(v);
            // In a DIMSTYLE, code 7 holds an arrow block name, not a text style; the block test
            // below picks it up with 5 and 6.
            if (c == 7 && !dimstyle) text(v);
            if ((c == 3 && dimlike) || (c == 2 && strcmp(var, "$DIMSTYLE") == 0)) dim(v);
            if ((c == 2 && insertlike) || ((c == 1 || c == 2) && dimblk) || ((c >= 5 && c <= 7) && dimstyle)) block(v);
            if (is_handle_code(c)) {
                int64_t k = kept_by_handle(v);
                if (k < 0) continue;
                // A dictionary lists its layouts whether or not they are used. Following those
                // links would keep every listed layout alive and leave none to purge.
                if (dict && (c == 350 || c == 360) && stand_kind[k] == K_LAYOUT) continue;
                put(K_KEPT, k);
            }
        }
    }

    // Marks by name or index only and does not descend into an inserted block; the block is
    // queued, and its contents are read once when the queue reaches it.
    void entities(const EntityList *list)
    {
        for (uint64_t i = 0; i < list->count; ++i) {
            const EntityRecord *e = &list->items[i];
            put(K_LAYER, e->layer);
            if (e->type == ENTITY_INSERT) block(e->name);
            if (e->type == ENTITY_TEXT || e->type == ENTITY_MTEXT || e->type == ENTITY_ATTRIB || e->type == ENTITY_ATTDEF)
                text(e->style);
            if (e->type == ENTITY_DIMENSION || e->type == ENTITY_LEADER) dim(e->style);
            if (e->preserved) {
                groups(&e->preserved->groups);
                entities(&e->preserved->owned_entities);
            }
            if (e->hatch)
                for (uint64_t l = 0; l < e->hatch->loop_count; ++l) entities(&e->hatch->loops[l].entities);
        }
    }

    // Index of the layout drawn in this block, or -1 for an ordinary block.
    int layout_of_block(uint64_t b) const
    {
        for (int32_t y = 0; y < d->layout_count; ++y)
            if (str_compare_nocase(d->layouts[y].block_name, d->blocks[b].name) == 0) return y;
        return -1;
    }
};

// Works out which table entry each kept record stands for, so that the two are kept or dropped
// together. Needs the clone's tables still unswept, as the indexes refer to them.
void classify(Purge *p)
{
    Drawing *d = p->d;
    p->stand_kind.assign(d->kept_count, -1);
    p->stand_index.assign(d->kept_count, -1);
    const uint64_t sizes[K_KEPT] = {d->layer_count, d->block_count, (uint64_t)d->text_style_count,
                                    (uint64_t)d->dim_style_count, (uint64_t)d->layout_count};
    for (int k = 0; k < K_KEPT; ++k) p->kept_of[k].assign(sizes[k], {});
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord *r = &d->kept_records[i];
        const DxfGroupList *g = &r->groups;
        const char *type = g->count && g->items[0].value ? g->items[0].value : "";
        const char *name = first_group(g, 2);
        int kind = -1;
        int64_t index = -1;
        if (name && strcmp(r->table, "LAYER") == 0 && strcmp(type, "LAYER") == 0) {
            kind = K_LAYER, index = layer_lookup(d, name);
        } else if (name && strcmp(r->table, "STYLE") == 0 && strcmp(type, "STYLE") == 0) {
            kind = K_TEXT, index = style_find(d->text_styles, d->text_style_count, name);
        } else if (name && strcmp(r->table, "DIMSTYLE") == 0 && strcmp(type, "DIMSTYLE") == 0) {
            kind = K_DIM, index = style_find(d->dim_styles, d->dim_style_count, name);
        } else if (name && ((strcmp(r->table, "BLOCK_RECORD") == 0 && strcmp(type, "BLOCK_RECORD") == 0) ||
                            (strcmp(r->section, "BLOCKS") == 0 && strcmp(type, "BLOCK") == 0))) {
            kind = K_BLOCK, index = block_lookup(d, name);
        } else if (strcmp(type, "LAYOUT") == 0) {
            const char *ln = last_group(g, 1);
            kind = K_LAYOUT, index = ln ? layout_find(d, ln) : -1;
        }
        // A name that is not in its table leaves the record at -1. Unless the owner pass below
        // ties it to an entry, drawing_purge then treats it as a root.
        if (index >= 0) p->stand_kind[i] = kind, p->stand_index[i] = index;
        uint64_t h = kept_record_handle(r);
        if (h) p->by_handle[h] = i;
    }
    // Records without an entry inherit that of their owner, named by group 330. An owner may come
    // later in the array, so passes repeat until one changes nothing: with C owned by B, B owned
    // by layout A, stored in that order, the first pass settles B and the second C. Each repeat
    // settles at least one record, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (uint64_t i = 0; i < d->kept_count; ++i) {
            if (p->stand_kind[i] >= 0) continue;
            int64_t o = p->kept_by_handle(first_group(&d->kept_records[i].groups, 330));
            if (o >= 0 && p->stand_kind[o] >= 0) {
                p->stand_kind[i] = p->stand_kind[o], p->stand_index[i] = p->stand_index[o];
                changed = true;
            }
        }
    }
    for (uint64_t i = 0; i < d->kept_count; ++i)
        if (p->stand_kind[i] >= 0) p->kept_of[p->stand_kind[i]][p->stand_index[i]].push_back(i);
}

// map gives the new index per old layer, -1 for a removed one. Removed and out-of-range layers
// fall back to layer 0.
void set_layer_map(EntityRecord *e, void *ctx)
{
    const std::vector<int32_t> &map = *static_cast<std::vector<int32_t> *>(ctx);
    e->layer = e->layer >= 0 && (uint64_t)e->layer < map.size() && map[e->layer] >= 0 ? map[e->layer] : 0;
}

// Drops unmarked records, then clears the references to them from the survivors. Handles are
// collected first because freeing a record ends access to its groups.
void sweep_kept(Drawing *d, const std::vector<uint8_t> &keep)
{
    std::unordered_map<uint64_t, bool> removed;
    for (uint64_t i = 0; i < d->kept_count; ++i)
        if (!keep[i]) {
            uint64_t h = kept_record_handle(&d->kept_records[i]);
            if (h) removed[h] = true;
        }
    uint64_t n = 0;
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        if (!keep[i]) {
            kept_record_free(&drawing_kept_edit(d)[i]);
            continue;
        }
        drawing_kept_edit(d)[n++] = drawing_kept_edit(d)[i];
    }
    d->kept_count = n;
    if (removed.empty()) return;
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        DxfGroupList *g = &drawing_kept_edit(d)[i].groups;
        uint64_t w = 0;
        for (uint64_t r = 0; r < g->count; ++r) {
            DxfGroup gr = g->items[r];
            // Group 0 is exempt because it holds the record's type.
            if (r > 0 && is_handle_code(gr.code) && removed.count(dxf_handle_parse(gr.value ? gr.value : ""))) {
                // A dictionary entry is a name in group 3 followed by a handle. With 3 "Sheet2",
                // 350 "2F" and 2F removed, stepping w back drops the name too, so no name is left
                // without its object.
                if (w > 0 && g->items[w - 1].code == 3)
                    --w;
                continue;
            }
            g->items[w++] = gr;
        }
        g->count = w;
    }
}

}  // namespace

bool drawing_purge(Document *doc, uint32_t flags, PurgeResult *result)
{
    *result = PurgeResult{};
    // Accepts 1 to 31, any mix of the five flag bits. The result has already been zeroed, so a
    // refusal reports no removals.
    if (flags == 0 || flags > kPurgeAll) return false;
    Drawing *copy = drawing_clone(&doc->drawing);
    Purge p;
    p.d = copy;
    Drawing *d = copy;
    p.mark[K_LAYER].assign(d->layer_count, 0);
    p.mark[K_BLOCK].assign(d->block_count, 0);
    p.mark[K_TEXT].assign(d->text_style_count, 0);
    p.mark[K_DIM].assign(d->dim_style_count, 0);
    p.mark[K_LAYOUT].assign(d->layout_count, 0);
    p.mark[K_KEPT].assign(d->kept_count, 0);
    classify(&p);

    for (uint64_t i = 0; i < d->layer_count; ++i) {
        const char *n = d->layers[i].name;
        // Roots. A kind whose flag is clear has all its layers marked here, so the sweep below
        // needs no flag test of its own. The style loops follow the same pattern.
        if (!(flags & kPurgeLayers) || (int64_t)i == d->current_layer || strcmp(n, "0") == 0 ||
            str_compare_nocase(n, "Defpoints") == 0 || name_has_bar(n))
            p.put(K_LAYER, (int64_t)i);
    }
    for (int32_t i = 0; i < d->text_style_count; ++i) {
        const char *n = d->text_styles[i].name;
        if (!(flags & kPurgeTextStyles) || i == d->current_text_style || str_compare_nocase(n, "Standard") == 0 || name_has_bar(n))
            p.put(K_TEXT, i);
    }
    for (int32_t i = 0; i < d->dim_style_count; ++i) {
        const char *n = d->dim_styles[i].name;
        if (!(flags & kPurgeDimStyles) || i == d->current_dim_style || str_compare_nocase(n, "Standard") == 0 || name_has_bar(n))
            p.put(K_DIM, i);
    }
    for (uint64_t b = 0; b < d->block_count; ++b) {
        const char *n = d->blocks[b].name;
        // With blocks not flagged, a layout's block is still left out: marking it would mark its
        // layout in the queue loop, and a purge of layouts alone could then remove none.
        if ((!(flags & kPurgeBlocks) && p.layout_of_block(b) < 0) || str_compare_nocase(n, "*Model_Space") == 0 || name_has_bar(n))
            p.put(K_BLOCK, (int64_t)b);
    }
    for (int32_t y = 0; y < d->layout_count; ++y) {
        // active_layout counts from 1, so a value of 0 matches no layout here.
        bool root = y + 1 == d->active_layout || !(flags & kPurgeLayouts);
        if (!root) {
            int32_t b = block_lookup(d, d->layouts[y].block_name);
            if (b >= 0)
                for (uint64_t i = 0; i < d->blocks[b].entities.count && !root; ++i) {
                    const EntityRecord *e = &d->blocks[b].entities.items[i];
                    // A layout counts as empty when its block holds nothing but the viewport with
                    // id 1, which stands for the sheet itself. One other entity makes it a root.
                    // The test relies on side being set for viewports.
                    root = !(e->type == ENTITY_VIEWPORT && e->side->vp_id == 1);
                }
        }
        if (root) p.put(K_LAYOUT, y);
    }
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        // A record that stands for no table entry has nothing to decide its fate, so it is kept,
        // and what it refers to is kept with it.
        if (p.stand_kind[i] < 0) p.put(K_KEPT, (int64_t)i);
        const DxfGroupList *g = &d->kept_records[i].groups;
        const char *type = g->count && g->items[0].value ? g->items[0].value : "";
        const char *f70 = first_group(g, 70);
        // Bits 4 and 8 of a BLOCK's group 70 mark an external reference and an overlay. Flags of
        // 36 (32 + 4) masked with 12 give 4, so that block is kept even with no insert.
        if (strcmp(type, "BLOCK") == 0 && f70 && (atoi(f70) & 12)) p.put(K_KEPT, (int64_t)i);
    }
    p.entities(&d->entities);
    p.entities(drawing_active_space(d));
    if (doc->isolation_active) p.put(K_LAYER, doc->isolation_saved_current);

    // The body appends to the queue, which may move its storage. Hence the index loop with size()
    // read each time, and the copies of kind and idx instead of a reference.
    for (size_t qi = 0; qi < p.queue.size(); ++qi) {
        const int kind = p.queue[qi].first;
        const uint64_t idx = p.queue[qi].second;
        if (kind == K_KEPT) {
            // Reaching a kept record also keeps the entry it describes; line by line the reverse
            // happens below through kept_of.
            if (p.stand_kind[idx] >= 0) p.put(p.stand_kind[idx], p.stand_index[idx]);
            p.groups(&d->kept_records[idx].groups);
            continue;
        }
        for (uint64_t k : p.kept_of[kind][idx]) p.put(K_KEPT, (int64_t)k);
        if (kind == K_BLOCK) {
            // A block and its layout keep each other. For an ordinary block the index is -1 and
            // put ignores it.
            p.put(K_LAYOUT, p.layout_of_block(idx));
            p.entities(&d->blocks[idx].entities);
        } else if (kind == K_LAYOUT) {
            p.block(d->layouts[idx].block_name);
        }
    }

    // Sweep: layouts.
    {
        // Compacts in place and renumbers the 1-based active layout. With three layouts, the third
        // active and the first removed, n is 1 when the third is reached, so active becomes 2.
        int32_t n = 0, active = d->active_layout;
        for (int32_t y = 0; y < d->layout_count; ++y) {
            if (!p.mark[K_LAYOUT][y]) {
                result->layouts++;
                continue;
            }
            if (y + 1 == d->active_layout) active = n + 1;
            d->layouts[n++] = d->layouts[y];
        }
        d->layout_count = n;
        d->active_layout = active;
    }
    {
        uint64_t n = 0;
        for (uint64_t b = 0; b < d->block_count; ++b) {
            if (!p.mark[K_BLOCK][b]) {
                // The entity list is freed before a later block can be copied over this slot.
                // Survivors move as whole structs and take their lists along.
                entity_list_free(&d->blocks[b].entities);
                result->blocks++;
                continue;
            }
            d->blocks[n++] = d->blocks[b];
        }
        d->block_count = n;
    }
    {
        // Old to new index. If layers 1 and 3 of five go, map is 0, -1, 1, -1, 2, and an entity on
        // layer 4 ends up on 2. Blocks are already swept, so only surviving ones are remapped.
        std::vector<int32_t> map(d->layer_count, -1);
        int32_t n = 0;
        for (uint64_t i = 0; i < d->layer_count; ++i) {
            if (!p.mark[K_LAYER][i]) {
                result->layers++;
                continue;
            }
            map[i] = n;
            d->layers[n++] = d->layers[i];
        }
        if (result->layers) {
            d->layer_count = (uint64_t)n;
            layer_index_rebuild(d);
            if (d->current_layer >= 0 && (uint64_t)d->current_layer < map.size() && map[d->current_layer] >= 0)
                d->current_layer = map[d->current_layer];
            else
                d->current_layer = 0;
            drawing_walk_entities(d, set_layer_map, &map);
        }
    }
    // Compacts one style table and moves the current index along with its entry. Entities need no
    // remapping, as they refer to styles by name.
    auto sweep_styles = [](StyleRecord *t, int32_t *count, int32_t *current, const std::vector<uint8_t> &m, uint64_t *removed) {
        int32_t n = 0, cur = *current;
        for (int32_t i = 0; i < *count; ++i) {
            if (!m[i]) {
                (*removed)++;
                continue;
            }
            if (i == *current) cur = n;
            t[n++] = t[i];
        }
        *count = n;
        *current = cur;
    };
    sweep_styles(d->text_styles, &d->text_style_count, &d->current_text_style, p.mark[K_TEXT], &result->text_styles);
    sweep_styles(d->dim_styles, &d->dim_style_count, &d->current_dim_style, p.mark[K_DIM], &result->dim_styles);
    sweep_kept(d, p.mark[K_KEPT]);

    // Each kept record is either a root or marked along with its entry, so when no table entry
    // went, no kept record did either. The clone then has nothing to offer and is dropped, and the
    // call still succeeds.
    if (!result->layouts && !result->dim_styles && !result->text_styles && !result->blocks && !result->layers) {
        drawing_release(copy);
        return true;
    }
    document_adopt_drawing(doc, copy);
    return true;
}

namespace {

void count_inserts(const EntityList *l, const char *name, uint64_t *n)
{
    for (uint64_t i = 0; i < l->count; ++i)
        if (l->items[i].type == ENTITY_INSERT && str_compare_nocase(l->items[i].name, name) == 0) (*n)++;
}

void rename_inserts(EntityList *l, const char *old_name, const char *new_name)
{
    for (uint64_t i = 0; i < l->count; ++i)
        if (l->items[i].type == ENTITY_INSERT && str_compare_nocase(l->items[i].name, old_name) == 0)
            entity_set_name(&l->items[i], new_name);
}

}  // namespace

uint64_t block_count_references(const Drawing *d, const char *name)
{
    uint64_t n = 0;
    count_inserts(&d->entities, name, &n);
    for (uint64_t b = 0; b < d->block_count; ++b) count_inserts(&d->blocks[b].entities, name, &n);
    return n;
}

bool block_rename(Drawing *d, const char *old_name, const char *new_name, char *msg, size_t msg_size)
{
    const int32_t b = block_lookup(d, old_name);
    const int32_t other = block_lookup(d, new_name);
    // other == b lets a name change only in case, such as "door" to "DOOR", where both lookups
    // find the same block.
    if (b < 0 || !new_name[0] || new_name[0] == '*' || strlen(new_name) >= kNameSize || (other >= 0 && other != b))
        return edit_fail(msg, msg_size, "Choose an existing block and an unused valid name.");
    // The table entry is overwritten before the inserts are searched, and old_name might point
    // into it, so the old name is copied first.
    char old_copy[kNameSize];
    str_copy_bounded(old_copy, sizeof old_copy, d->blocks[b].name);
    str_copy_bounded(d->blocks[b].name, sizeof d->blocks[b].name, new_name);
    rename_inserts(&d->entities, old_copy, new_name);
    for (uint64_t i = 0; i < d->block_count; ++i) rename_inserts(&d->blocks[i].entities, old_copy, new_name);
    return edit_ok(msg, msg_size);
}

bool block_delete(Drawing *d, const char *name, char *msg, size_t msg_size)
{
    const int32_t b = block_lookup(d, name);
    if (b < 0) return edit_fail(msg, msg_size, "Block not found.");
    // Inserts inside other blocks count as well, so a block nested in an unused block cannot be
    // deleted until that insert is gone.
    if (block_count_references(d, d->blocks[b].name) > 0)
        return edit_fail(msg, msg_size, "Block is in use; erase or explode its references before deleting.");
    entity_list_free(&d->blocks[b].entities);
    // Closes the gap; with five blocks and b at 2, two are moved. The list had to be freed first,
    // since this overwrites the only pointer to it.
    memmove(&d->blocks[b], &d->blocks[b + 1], (d->block_count - (uint64_t)b - 1) * sizeof d->blocks[0]);
    d->block_count--;
    return edit_ok(msg, msg_size);
}

bool doc_block_rename(Document *doc, const char *old_name, const char *new_name, char *msg, size_t msg_size)
{
    if (block_lookup(&doc->drawing, old_name) < 0) return edit_fail(msg, msg_size, "Block not found.");
    if (strcmp(old_name, new_name) == 0) return edit_ok(msg, msg_size);
    // Stricter than block_rename, which refuses a star only in first place. Checking here also
    // avoids cloning for a name that would be refused.
    if (!new_name[0] || strpbrk(new_name, " <>/\\\";:*?|=,"))
        return edit_fail(msg, msg_size, "Enter a valid, unused block name.");
    Drawing *copy = drawing_clone(&doc->drawing);
    if (!block_rename(copy, old_name, new_name, msg, msg_size)) {
        drawing_release(copy);
        return false;
    }
    document_adopt_drawing(doc, copy);
    return true;
}

bool doc_block_delete(Document *doc, const char *name, char *msg, size_t msg_size)
{
    Drawing *copy = drawing_clone(&doc->drawing);
    if (!block_delete(copy, name, msg, msg_size)) {
        drawing_release(copy);
        return false;
    }
    document_adopt_drawing(doc, copy);
    return true;
}

// The index is checked before undo is recorded, so a refused call leaves no undo step behind.
bool doc_layer_isolate(Document *doc, int32_t layer)
{
    Drawing *d = &doc->drawing;
    if (layer < 0 || (uint64_t)layer >= d->layer_count) return false;
    undo_record(&doc->undo, d);
    // Saved only on the first isolation. Isolating another layer while one is active keeps the
    // state from before the first; saving again would store the isolated view in its place.
    if (!doc->isolation_active) {
        free(doc->isolation_saved_names);
        free(doc->isolation_saved_on);
        const uint64_t n = d->layer_count;
        doc->isolation_saved_names = static_cast<char (*)[kNameSize]>(mem_alloc_checked((n ? n : 1) * kNameSize));
        doc->isolation_saved_on = static_cast<uint8_t *>(mem_alloc_checked(n ? n : 1));
        for (uint64_t i = 0; i < n; ++i) {
            str_copy_bounded(doc->isolation_saved_names[i], kNameSize, d->layers[i].name);
            doc->isolation_saved_on[i] = d->layers[i].on;
        }
        doc->isolation_saved_count = n;
        doc->isolation_saved_current = d->current_layer;
        doc->isolation_active = 1;
    }
    for (uint64_t i = 0; i < d->layer_count; ++i) d->layers[i].on = (int32_t)i == layer ? 1 : 0;
    d->current_layer = layer;
    edit_commit(doc);
    log_printf(doc, "Isolated layer: %s", d->layers[layer].name);
    return true;
}

namespace {

struct Usage {
    int32_t layer;
    bool found;
};

// The walk cannot be stopped early, so found is only ever set, never cleared.
void usage_probe(EntityRecord *e, void *ctx)
{
    Usage *u = static_cast<Usage *>(ctx);
    if (e->layer == u->layer) u->found = true;
}

// With layer 3 removed, 5 becomes 4, 3 becomes 0 and 2 stays.
void layer_shift(EntityRecord *e, void *ctx)
{
    const int32_t removed = *static_cast<int32_t *>(ctx);
    if (e->layer > removed) e->layer--;
    else if (e->layer == removed) e->layer = 0;
}

}  // namespace

// The edited space is tested first, so a layer used both there and in blocks gives 1.
int layer_usage(Drawing *d, int32_t layer)
{
    Usage u{layer, false};
    entity_list_walk(&d->entities, usage_probe, &u);
    if (u.found) return 1;
    for (uint64_t b = 0; b < d->block_count && !u.found; ++b) entity_list_walk(&d->blocks[b].entities, usage_probe, &u);
    return u.found ? 2 : 0;
}

void drawing_layer_remove(Drawing *d, int32_t layer)
{
    if (layer < 0 || (uint64_t)layer >= d->layer_count) return;
    memmove(&d->layers[layer], &d->layers[layer + 1], (d->layer_count - (uint64_t)layer - 1) * sizeof d->layers[0]);
    d->layer_count--;
    // The removal has moved later layers to new positions, so the lookup index must be rebuilt
    // before the next lookup by name.
    layer_index_rebuild(d);
    if (d->current_layer > layer) d->current_layer--;
    if (d->current_layer < 0 || (uint64_t)d->current_layer >= d->layer_count) d->current_layer = 0;
    drawing_walk_entities(d, layer_shift, &layer);
}
