// Whole-drawing undo and redo stacks.
#include "model/undo.h"

#include <cstdlib>
#include <cstring>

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
    memset(h, 0, sizeof *h);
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

void undo_record(UndoHistory *h, const Drawing *live)
{
    for (int32_t i = 0; i < h->redo_count; ++i) {
        drawing_release(h->redo_snapshots[i]);
        h->redo_snapshots[i] = nullptr;
    }
    h->redo_count = 0;
    undo_push_capped(h->undo_snapshots, &h->undo_count, drawing_clone(live));
}

// Moves the newest snapshot of a stack into the live record, saving the live one on the other.
static int swap_in(Drawing **from, int32_t *from_count, Drawing **to, int32_t *to_count, Drawing *live)
{
    if (*from_count == 0)
        return 0;
    undo_push_capped(to, to_count, drawing_clone(live));
    Drawing *snap = from[--*from_count];
    from[*from_count] = nullptr;
    drawing_free(live);
    memcpy(live, snap, sizeof *live);
    free(snap);
    return 1;
}

int undo_step(UndoHistory *h, Drawing *live)
{
    return swap_in(h->undo_snapshots, &h->undo_count, h->redo_snapshots, &h->redo_count, live);
}

int redo_step(UndoHistory *h, Drawing *live)
{
    return swap_in(h->redo_snapshots, &h->redo_count, h->undo_snapshots, &h->undo_count, live);
}

int drawing_check_hook(Drawing *)
{
    return 0;
}
