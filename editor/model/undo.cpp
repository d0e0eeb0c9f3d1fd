// Whole-drawing undo and redo stacks within a byte budget.
#include "model/undo.h"

#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

#include "model/memory.h"

void drawing_release(Drawing *d)
{
    if (!d)
        return;
    drawing_free(d);
    free(d);
}

void undo_history_clear(UndoHistory *h)
{
    for (int32_t i = 0; i < h->undo_count; ++i)
        drawing_release(h->undo_snapshots[i]);
    for (int32_t i = 0; i < h->redo_count; ++i)
        drawing_release(h->redo_snapshots[i]);
    const uint64_t budget = h->budget_bytes;
    memset(h, 0, sizeof *h);
    h->budget_bytes = budget;
}

void undo_push_capped(Drawing **stack, int32_t *count, Drawing *snapshot)
{
    if (*count >= kUndoLimit) {
        drawing_release(stack[0]);
        memmove(stack, stack + 1, (kUndoLimit - 1) * sizeof(Drawing *));
        stack[kUndoLimit - 1] = snapshot;
        *count = kUndoLimit;
        return;
    }
    stack[(*count)++] = snapshot;
}

uint64_t undo_budget(const UndoHistory *h)
{
    if (h->budget_bytes)
        return h->budget_bytes;
    // A quarter of physical memory, or of the address space the process may use when that is less.
    uint64_t usable = UINT64_MAX;
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0)
        usable = (uint64_t)pages * (uint64_t)page;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && (uint64_t)limit.rlim_cur < usable)
        usable = (uint64_t)limit.rlim_cur;
    return usable == UINT64_MAX ? UINT64_MAX : usable / 4;
}

uint64_t undo_history_bytes(const UndoHistory *h)
{
    uint64_t total = 0;
    for (int32_t i = 0; i < h->undo_count; ++i)
        total += h->undo_bytes[i];
    for (int32_t i = 0; i < h->redo_count; ++i)
        total += h->redo_bytes[i];
    return total;
}

namespace {

// Drops the oldest entry of a stack with its size.
void drop_oldest(Drawing **stack, uint64_t *bytes, int32_t *count)
{
    drawing_release(stack[0]);
    memmove(stack, stack + 1, (size_t)(*count - 1) * sizeof(Drawing *));
    memmove(bytes, bytes + 1, (size_t)(*count - 1) * sizeof(uint64_t));
    stack[--*count] = nullptr;
}

// Gives a list exactly the room its records take (a snapshot grows again only once it is live).
void list_trim(EntityList *l)
{
    if (l->capacity <= l->count)
        return;
    entity_list_released(l->items);
    if (l->count == 0) {
        free(l->items);
        l->items = nullptr;
    } else {
        l->items = static_cast<EntityRecord *>(mem_realloc_checked(l->items, l->count * sizeof(EntityRecord)));
    }
    l->capacity = l->count;
}

// Pushes a snapshot on a stack (the oldest goes at 32), then drops the oldest undo steps and
// after them the farthest redo steps until both fit the budget.
void push_within_budget(UndoHistory *h, bool on_redo, Drawing *snapshot)
{
    list_trim(&snapshot->entities);
    for (uint64_t i = 0; i < snapshot->block_count; ++i)
        list_trim(&snapshot->blocks[i].entities);
    const uint64_t size = drawing_bytes(snapshot);
    Drawing **stack = on_redo ? h->redo_snapshots : h->undo_snapshots;
    uint64_t *bytes = on_redo ? h->redo_bytes : h->undo_bytes;
    int32_t *count = on_redo ? &h->redo_count : &h->undo_count;
    if (*count >= kUndoLimit)
        drop_oldest(stack, bytes, count);
    stack[*count] = snapshot;
    bytes[(*count)++] = size;
    const uint64_t budget = undo_budget(h);
    uint64_t total = undo_history_bytes(h);
    while (total > budget && (h->undo_count > 0 || h->redo_count > 0)) {
        if (h->undo_count > 0) {
            total -= h->undo_bytes[0];
            drop_oldest(h->undo_snapshots, h->undo_bytes, &h->undo_count);
        } else {
            total -= h->redo_bytes[0];
            drop_oldest(h->redo_snapshots, h->redo_bytes, &h->redo_count);
        }
        h->shortened = 1;
    }
}

void clear_redo(UndoHistory *h)
{
    for (int32_t i = 0; i < h->redo_count; ++i) {
        drawing_release(h->redo_snapshots[i]);
        h->redo_snapshots[i] = nullptr;
    }
    h->redo_count = 0;
}

// Pushes a clone of the live drawing, or, when the drawing alone is larger than the budget,
// empties that stack instead of cloning (so an edit never runs out of memory for its undo).
void push_clone(UndoHistory *h, bool on_redo, const Drawing *live)
{
    uint64_t size = drawing_bytes(live);  // less the spare room the snapshot's lists will not keep
    size -= (live->entities.capacity - live->entities.count) * sizeof(EntityRecord);
    for (uint64_t i = 0; i < live->block_count; ++i)
        size -= (live->blocks[i].entities.capacity - live->blocks[i].entities.count) * sizeof(EntityRecord);
    if (size > undo_budget(h)) {
        Drawing **stack = on_redo ? h->redo_snapshots : h->undo_snapshots;
        int32_t *count = on_redo ? &h->redo_count : &h->undo_count;
        for (int32_t i = 0; i < *count; ++i) {
            drawing_release(stack[i]);
            stack[i] = nullptr;
        }
        *count = 0;
        h->shortened = 1;
        return;
    }
    push_within_budget(h, on_redo, drawing_clone(live));
}

}  // namespace

void undo_push_snapshot(UndoHistory *h, Drawing *snapshot)
{
    clear_redo(h);
    push_within_budget(h, false, snapshot);
}

void undo_record(UndoHistory *h, const Drawing *live)
{
    clear_redo(h);
    push_clone(h, false, live);
}

// Moves the newest snapshot of a stack into the live record, saving the live one on the other.
static int swap_in(UndoHistory *h, bool from_redo, Drawing *live)
{
    Drawing **from = from_redo ? h->redo_snapshots : h->undo_snapshots;
    uint64_t *from_bytes = from_redo ? h->redo_bytes : h->undo_bytes;
    int32_t *from_count = from_redo ? &h->redo_count : &h->undo_count;
    if (*from_count == 0)
        return 0;
    Drawing *snap = from[--*from_count];
    from[*from_count] = nullptr;
    from_bytes[*from_count] = 0;
    push_clone(h, !from_redo, live);
    drawing_free(live);
    memcpy(live, snap, sizeof *live);
    free(snap);
    return 1;
}

int undo_step(UndoHistory *h, Drawing *live)
{
    return swap_in(h, false, live);
}

int redo_step(UndoHistory *h, Drawing *live)
{
    return swap_in(h, true, live);
}

int drawing_check_hook(Drawing *)
{
    return 0;
}
