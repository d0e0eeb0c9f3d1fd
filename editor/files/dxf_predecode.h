// Decoding ahead: the plain entity records of the ENTITIES section are decoded on worker
// threads a window at a time, and the reader's main pass takes them in file order.
#pragma once

#include <cstdint>

#include "files/dxf_group_reader.h"
#include "files/parallel_run.h"
#include "model/entity.h"

struct Drawing;

constexpr uint64_t kPredecodeWindow = 32768;     // records decoded ahead at a time (each window waits for its slowest thread)
constexpr uint64_t kPredecodeMinRecords = 8192;  // below this the main pass decodes alone
constexpr unsigned kPredecodeMaxThreads = 8;

struct DxfPredecode;

// Records decoded ahead into one buffer: [begin, end) of the records taken.
struct DxfPredecodeWindow {
    uint64_t begin, end;
    EntityRecord *slots;
    uint8_t *state;      // per slot: kAhead* in the source
    size_t released;     // bytes of slots behind the cursor given back since the window was filled
    uint64_t swept;      // slots before this one hold nothing (taken, failed or destroyed)
};

// One worker's share of a window.
struct DxfPredecodeShare {
    DxfPredecode *p;
    DxfPredecodeWindow *w;
    uint64_t from, to;   // record indexes
};

// The records decoded ahead: the window being taken and the next one, decoded on worker threads
// while the main pass takes the first (the decoders read only the group table and the text pool).
struct DxfPredecode {
    const DxfGroupTable *table;
    Drawing *drawing;
    const uint64_t *starts;  // every record's group 0, as given to dxf_predecode_start
    uint64_t records;
    uint32_t *taken;     // the records decoded ahead, ascending indexes into starts
    size_t taken_released;  // bytes of taken given back (those before the cursor)
    uint64_t count;
    DxfPredecodeWindow now, next;
    bool next_running;   // the next window's job has started and not been waited for
    ParallelJob job;
    DxfPredecodeShare shares[kPredecodeMaxThreads];
    uint64_t cursor;     // next record the main pass may take
    unsigned threads;
};

// Finds the records to decode ahead among the records starting at starts[0 .. records - 1] (every
// group 0 of the table, ascending); false (nothing to free) when there are too few or only one
// processor or more records than 32-bit indexes reach. The table and starts must not change
// until dxf_predecode_free.
bool dxf_predecode_start(DxfPredecode *p, const DxfGroupTable *t, Drawing *d, const uint64_t *starts,
                         uint64_t records);
// The record starting at group index first when it was decoded ahead: *out is the entity (its
// layer still to be set through dxf_entity_layer) and *decoded tells whether decoding succeeded.
bool dxf_predecode_take(DxfPredecode *p, uint64_t first, EntityRecord *out, bool *decoded);
// Waits for the workers and releases what was decoded and not taken.
void dxf_predecode_free(DxfPredecode *p);
