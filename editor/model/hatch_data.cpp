// Deep copy and release of hatch records.
#include "model/hatch_data.h"

#include <cstdlib>
#include <cstring>

#include "model/memory.h"

namespace {

// Copying builds a new HatchData whose scalar fields come over in one memcpy and whose loop, line
// and dash arrays are allocated afresh. Both public copy functions run through copy_hatch;
// share_lists decides only whether the loop and display lists are cloned entity by entity or
// shared through entity_list_share. Either result is a separate record that goes to
// hatch_data_free once, which releases the nested lists and dash arrays before the arrays that
// hold them.
HatchData *copy_hatch(const HatchData *hatch, bool share_lists)
{
    if (!hatch)
        return nullptr;
    HatchData *c = static_cast<HatchData *>(mem_calloc_checked(1, sizeof(HatchData)));
    memcpy(c, hatch, sizeof *c);
    // After the memcpy these members still refer to the source's storage, so they are cleared
    // before the copy gets its own.
    c->loops = nullptr;
    c->lines = nullptr;
    c->display = EntityList{};
    if (hatch->loop_count > 0) {
        c->loops = static_cast<HatchLoop *>(mem_calloc_checked(hatch->loop_count, sizeof(HatchLoop)));
        for (uint64_t i = 0; i < hatch->loop_count; ++i) {
            const HatchLoop *src = &hatch->loops[i];
            c->loops[i].flag = src->flag;
            if (share_lists)
                c->loops[i].entities = entity_list_share(&src->entities);
            else
                for (uint64_t k = 0; k < src->entities.count; ++k)
                    entity_list_append_new(&c->loops[i].entities, entity_clone(&src->entities.items[k]));
        }
    } else {
        c->loop_count = 0;
    }
    if (hatch->line_count > 0) {
        c->lines = static_cast<HatchPatternLine *>(
            mem_calloc_checked(hatch->line_count, sizeof(HatchPatternLine)));
        for (uint64_t i = 0; i < hatch->line_count; ++i) {
            const HatchPatternLine *src = &hatch->lines[i];
            c->lines[i] = *src;
            c->lines[i].dashes = nullptr;
            // A positive dash_count without a dash array becomes 0, so a count of 4 with null
            // dashes turns into a continuous line.
            if (src->dash_count > 0 && src->dashes) {
                c->lines[i].dashes = static_cast<double *>(mem_alloc_checked(src->dash_count * sizeof(double)));
                memcpy(c->lines[i].dashes, src->dashes, src->dash_count * sizeof(double));
            } else {
                c->lines[i].dash_count = 0;
            }
        }
    } else {
        c->line_count = 0;
    }
    if (share_lists)
        c->display = entity_list_share(&hatch->display);
    else
        for (uint64_t k = 0; k < hatch->display.count; ++k)
            entity_list_append_new(&c->display, entity_clone(&hatch->display.items[k]));
    return c;
}

}  // namespace

HatchData *hatch_data_copy(const HatchData *hatch)
{
    return copy_hatch(hatch, false);
}

HatchData *hatch_data_share(const HatchData *hatch)
{
    return copy_hatch(hatch, true);
}

void hatch_data_free(HatchData *hatch)
{
    if (!hatch)
        return;
    // The counts drive these loops, so a null array must come with a count of 0.
    for (uint64_t i = 0; i < hatch->loop_count; ++i)
        entity_list_free(&hatch->loops[i].entities);
    free(hatch->loops);
    for (uint64_t i = 0; i < hatch->line_count; ++i)
        free(hatch->lines[i].dashes);
    free(hatch->lines);
    entity_list_free(&hatch->display);
    free(hatch);
}
