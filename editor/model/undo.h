// Whole-drawing undo and redo snapshots.
#pragma once

#include <cstdint>

#include "model/drawing.h"

constexpr int32_t kUndoLimit = 32;  // snapshots per stack

// Two stacks of heap Drawing snapshots, oldest first; all zero is empty.
struct UndoHistory {
    Drawing *undo_snapshots[kUndoLimit];
    Drawing *redo_snapshots[kUndoLimit];
    int32_t undo_count;
    int32_t redo_count;
};

// Releases every snapshot and clears the history.
void undo_history_clear(UndoHistory *history);
// Empties the redo stack, then pushes a clone of the drawing on the undo stack.
void undo_record(UndoHistory *history, const Drawing *live);
// Pushes a snapshot, dropping the oldest when the stack already holds 32.
void undo_push_capped(Drawing **stack, int32_t *count, Drawing *snapshot);
// 0 when nothing to undo; else the newest undo snapshot becomes live and 1.
int undo_step(UndoHistory *history, Drawing *live);
// 0 when nothing to redo; else the newest redo snapshot becomes live and 1.
int redo_step(UndoHistory *history, Drawing *live);
// Post-edit hook; does nothing and answers 0.
int drawing_check_hook(Drawing *live);
// Releases a heap Drawing made by drawing_clone (drawing_free, then the record).
void drawing_release(Drawing *d);
