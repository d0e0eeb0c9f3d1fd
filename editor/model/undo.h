// Whole-drawing undo and redo snapshots within a byte budget.
#pragma once

#include <cstdint>

#include "model/drawing.h"

constexpr int32_t kUndoLimit = 32;  // snapshots per stack

// Two stacks of heap Drawing snapshots, oldest first, with the bytes each holds; all zero is
// empty with the default budget.
struct UndoHistory {
    Drawing *undo_snapshots[kUndoLimit];
    Drawing *redo_snapshots[kUndoLimit];
    int32_t undo_count;
    int32_t redo_count;
    uint64_t undo_bytes[kUndoLimit];  // drawing_shared_bytes of each undo snapshot at the last step
    uint64_t redo_bytes[kUndoLimit];
    uint64_t budget_bytes;            // bytes both stacks may hold; 0 = the default (undo_budget)
    uint8_t shortened;                // 1 when steps were dropped to stay within the budget, 2 when memory ran out
    int32_t noticed_steps;            // steps named by the last notice plus one; 0 = none yet
};

// Releases every snapshot and clears the history (the budget stays).
void undo_history_clear(UndoHistory *history);
// Empties the redo stack, then pushes a snapshot of the drawing on the undo stack: it shares the
// drawing's entity chunks, so a step costs what the edit after it stops sharing. The oldest
// steps go when the history would pass its budget (measured again at every step).
void undo_record(UndoHistory *history, const Drawing *live);
// Pushes a snapshot, dropping the oldest when the stack already holds 32.
void undo_push_capped(Drawing **stack, int32_t *count, Drawing *snapshot);
// Empties the redo stack and pushes a heap snapshot on the undo stack within the budget (what it
// shares with the live drawing, when given, costs it nothing).
void undo_push_snapshot(UndoHistory *history, Drawing *snapshot, const Drawing *live = nullptr);
// 0 when nothing to undo; else the newest undo snapshot becomes live and 1.
int undo_step(UndoHistory *history, Drawing *live);
// 0 when nothing to redo; else the newest redo snapshot becomes live and 1.
int redo_step(UndoHistory *history, Drawing *live);
// The budget in bytes: the history's own, at most half of what the process can have (physical
// memory, or its address-space limit when that is smaller), else a quarter of that.
uint64_t undo_budget(const UndoHistory *history);
// Bytes both stacks held at the last step.
uint64_t undo_history_bytes(const UndoHistory *history);
// Gives memory back after a failed allocation: drops the oldest undo step, else the farthest redo
// step, and marks the history shortened by it (the next edit says so). False when the history is empty
// or in the middle of a change of its own.
bool undo_release_oldest(UndoHistory *history);
// Post-edit hook; does nothing and answers 0.
int drawing_check_hook(Drawing *live);
// Releases a heap Drawing made by drawing_clone (drawing_free, then the record).
void drawing_release(Drawing *d);
