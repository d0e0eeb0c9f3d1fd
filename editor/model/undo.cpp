// Whole-drawing undo and redo stacks within a byte budget.
#include "model/undo.h"

#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

#include "model/memory.h"

namespace {

// Raised while a history changes its stacks: memory is then not taken back from it.
int g_undo_busy = 0;

struct UndoBusy {
    UndoBusy() { ++g_undo_busy; }
    ~UndoBusy() { --g_undo_busy; }
    UndoBusy(const UndoBusy &) = delete;
    UndoBusy &operator=(const UndoBusy &) = delete;
};

} // namespace

void drawing_release(Drawing *d)
{
    if (!d)
        return;
    drawing_free(d);
    free(d);
}

void undo_history_clear(UndoHistory *h)
{
    UndoBusy busy;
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
    UndoBusy busy;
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
    // Physical memory, or the address space the process may use when that is less: a budget of
    // its own is kept to half of it, the default is a quarter.
    uint64_t usable = UINT64_MAX;
    const long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0)
        usable = (uint64_t)pages * (uint64_t)page;
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && (uint64_t)limit.rlim_cur < usable)
        usable = (uint64_t)limit.rlim_cur;
    if (h->budget_bytes)
        return usable == UINT64_MAX || h->budget_bytes < usable / 2 ? h->budget_bytes : usable / 2;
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

// Measures every snapshot again: what a snapshot holds alone grows as the live drawing stops
// sharing chunks with it.
// The newest snapshot of the stack just pushed counts wholly: the edit that follows may change
// everything it shares with the live drawing, and the history stays within its budget then too.
uint64_t measure(UndoHistory *h, const Drawing *live, const Drawing *newest)
{
    const uint64_t mark = live ? drawing_mark_chunks(live) : 0;
    uint64_t total = 0;
    for (int32_t i = 0; i < h->undo_count; ++i) {
        const Drawing *s = h->undo_snapshots[i];
        total += h->undo_bytes[i] = drawing_shared_bytes(s, s == newest ? UINT64_MAX : mark);
    }
    for (int32_t i = 0; i < h->redo_count; ++i) {
        const Drawing *s = h->redo_snapshots[i];
        total += h->redo_bytes[i] = drawing_shared_bytes(s, s == newest ? UINT64_MAX : mark);
    }
    return total;
}

// Pushes a snapshot on a stack (the oldest goes at 32), then drops the oldest undo steps and
// after them the farthest redo steps until both fit the budget; what the snapshots share with
// the live drawing (when given) costs them nothing.
void push_within_budget(UndoHistory *h, bool on_redo, Drawing *snapshot, const Drawing *live)
{
    UndoBusy busy;
    Drawing **stack = on_redo ? h->redo_snapshots : h->undo_snapshots;
    uint64_t *bytes = on_redo ? h->redo_bytes : h->undo_bytes;
    int32_t *count = on_redo ? &h->redo_count : &h->undo_count;
    if (*count >= kUndoLimit)
        drop_oldest(stack, bytes, count);
    stack[*count] = snapshot;
    bytes[(*count)++] = 0;
    const uint64_t budget = undo_budget(h);
    uint64_t total = measure(h, live, snapshot);
    while (total > budget && (h->undo_count > 0 || h->redo_count > 0)) {
        if (h->undo_count > 0) {
            drop_oldest(h->undo_snapshots, h->undo_bytes, &h->undo_count);
        } else {
            drop_oldest(h->redo_snapshots, h->redo_bytes, &h->redo_count);
        }
        // Chunks the dropped step shared with others now count wholly for them.
        total = measure(h, live, snapshot);
        h->shortened = 1;
    }
}

void clear_redo(UndoHistory *h)
{
    UndoBusy busy;
    for (int32_t i = 0; i < h->redo_count; ++i) {
        drawing_release(h->redo_snapshots[i]);
        h->redo_snapshots[i] = nullptr;
    }
    h->redo_count = 0;
}

// Pushes a snapshot of the live drawing (it shares the drawing's entity chunks, so it costs
// only what the next edits stop sharing).
void push_clone(UndoHistory *h, bool on_redo, const Drawing *live)
{
    push_within_budget(h, on_redo, drawing_clone(live), live);
}

}  // namespace

void undo_push_snapshot(UndoHistory *h, Drawing *snapshot, const Drawing *live)
{
    clear_redo(h);
    push_within_budget(h, false, snapshot, live);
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
    Drawing *old = drawing_clone(live);
    drawing_free(live);
    memcpy(live, snap, sizeof *live);
    free(snap);
    push_within_budget(h, !from_redo, old, live);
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

bool undo_release_oldest(UndoHistory *h)
{
    if (g_undo_busy || !h)
        return false;
    UndoBusy busy;
    if (h->undo_count > 0)
        drop_oldest(h->undo_snapshots, h->undo_bytes, &h->undo_count);
    else if (h->redo_count > 0)
        drop_oldest(h->redo_snapshots, h->redo_bytes, &h->redo_count);
    else
        return false;
    h->shortened = 2;
    return true;
}

int drawing_check_hook(Drawing *)
{
    return 0;
}
