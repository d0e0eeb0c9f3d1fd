// Block indices by name for code that looks up many block names in one drawing.
#pragma once

#include <cstdint>

#include "model/drawing.h"

// Block indices by name ignoring ASCII case, for code that looks up many names while it renames
// and removes no block: blocks appended since are indexed as they are met (zeroed = empty).
struct BlockNameIndex {
    int32_t *slots;     // block index + 1, 0 = free
    uint64_t capacity;  // power of two, 0 = none
    uint64_t indexed;   // blocks [0, indexed) are in the slots
};

// block_lookup through the index.
int32_t block_name_index_lookup(BlockNameIndex *x, const Drawing *d, const char *name);
void block_name_index_free(BlockNameIndex *x);
