// LAYERORDER: a layer's entities to the front or back, with the kept SORTENTSTABLE records rewritten.
#include "ops/draw_order.h"

#include <cstdio>
#include <cstring>

#include "app/document.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/undo.h"
#include "model/wipeout.h"
#include "modules/module_host.h"

namespace {

// Does nothing without a buffer, so callers may pass null or size 0; text that is too long is cut
// and still terminated.
void set_msg(char *msg, size_t size, const char *text)
{
    if (msg && size)
        std::snprintf(msg, size, "%s", text);
}

uint64_t entity_dxf_handle(const EntityRecord &e)
{
    return e.dxf_handle;
}

} // namespace

// Runs layer_partition twice over the model and block lists: first with false as a dry run to
// learn whether anything would move, then with true to reorder.
bool doc_layer_draw_order(Document *doc, int32_t layer, bool to_front, char *msg, size_t msg_size)
{
    Drawing *d = &doc->drawing;
    if (layer < 0 || (uint64_t)layer >= d->layer_count) {
        set_msg(msg, msg_size, "Select a valid layer.");
        return false;
    }
    bool change = layer_partition(&d->entities, layer, to_front, false);
    for (uint64_t b = 0; b < d->block_count && !change; ++b)
        change = layer_partition(&d->blocks[b].entities, layer, to_front, false);
    if (!change) {
        set_msg(msg, msg_size, "Layer objects are already in this display order, or the layer is empty.");
        return false;
    }
    // The snapshot has to come before the reordering and the handle changes below, or undo would
    // bring back the new order.
    undo_record(&doc->undo, d);
    layer_partition(&d->entities, layer, to_front, true);
    for (uint64_t b = 0; b < d->block_count; ++b)
        layer_partition(&d->blocks[b].entities, layer, to_front, true);
    // Becomes one more than the highest handle seen, and at least 0x100: a highest handle of 1A3
    // gives 1A4, a highest of 2F leaves 100.
    uint64_t next = 0x100;
    auto see = [&](uint64_t h) {
        // Handles near the top of the 64-bit range are ignored, so next++ has room to count
        // without wrapping to 0, which means no handle here.
        if (h < 0xFFFFFFFFFFFFF000ull - 1 && h + 1 > next)
            next = h + 1;
    };
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const DxfGroupList &g = d->kept_records[i].groups;
        for (uint64_t k = 0; k < g.count; ++k)
            if (g.items[k].code == 5 || g.items[k].code == 105)
                see(dxf_handle_parse(g.items[k].value));
    }
    auto scan = [&](const EntityList &l) {
        for (uint64_t i = 0; i < l.count; ++i)
            see(entity_dxf_handle(l.items[i]));
    };
    scan(d->entities);
    for (uint64_t b = 0; b < d->block_count; ++b)
        scan(d->blocks[b].entities);
    for (uint64_t r = 0; r < d->kept_count; ++r) {
        KeptRecord &k = drawing_kept_edit(d)[r];
        if (!k.groups.count || std::strcmp(k.groups.items[0].value, "SORTENTSTABLE"))
            continue;
        EntityList *list = sortents_owner_list(d, &k.groups);
        if (!list)
            continue;
        // Groups before the first 331 are kept as the head of the record; with no 331 the whole
        // record is kept and pairs are added at its end.
        uint64_t keep = k.groups.count;
        for (uint64_t i = 0; i < k.groups.count; ++i)
            if (k.groups.items[i].code == 331) {
                keep = i;
                break;
            }
        dxf_groups_erase(&k.groups, keep, k.groups.count - keep);
        // Writes one 331/5 pair per entity in list order. The third entity with handle 2A gives
        // 331 "2A" and 5 "3", so ascending sort values repeat the list order.
        for (uint64_t j = 0; j < list->count; ++j) {
            EntityRecord &e = list->items[j];
            // A 331 group needs a handle to refer to, so an entity without one gets the next free
            // number and keeps it.
            if (e.dxf_handle == 0)
                e.dxf_handle = next++;
            char buf[32];
            std::snprintf(buf, sizeof buf, "%llX", (unsigned long long)e.dxf_handle);
            dxf_groups_push(&k.groups, 331, buf);
            std::snprintf(buf, sizeof buf, "%llX", (unsigned long long)(j + 1));
            dxf_groups_push(&k.groups, 5, buf);
        }
    }
    doc->revision++;
    // Taken after the increment so that the drawing's stamp equals the document's revision, as in
    // edit_commit.
    d->change_stamp = doc->revision;
    if (!module_builtin_active(doc))
        module_event_post_document(doc, 1);
    if (msg && msg_size)
        msg[0] = 0;
    return true;
}
