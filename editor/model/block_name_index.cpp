/*
 * Keeps a table of block names in step with a drawing, catching up on appended blocks at each
 * lookup before it searches.
 */
#include "model/block_name_index.h"

#include <cstdlib>
#include <cstring>

#include "model/memory.h"
#include "model/name_slots.h"

int32_t block_name_index_lookup(BlockNameIndex *x, const Drawing *d, const char *name)
{
    // Fewer blocks than indexed mean a new index; appended ones are added, the table growing
    // at half full.
    if (x->indexed > d->block_count)
        block_name_index_free(x);
    // Seven blocks still fit 16 slots; an eighth needs 18, so the table is replaced by one of 32
    // and indexing starts again from block 0.
    if (2 * (d->block_count + 1) > x->capacity) {
        uint64_t size = 16;
        while (size < 2 * (d->block_count + 1))
            size <<= 1;
        free(x->slots);
        x->slots = static_cast<int32_t *>(mem_calloc_checked(size, sizeof(int32_t)));
        x->capacity = size;
        x->indexed = 0;
    }
    auto name_of = [d](uint64_t i) { return d->blocks[i].name; };
    for (; x->indexed < d->block_count; ++x->indexed)
        name_slots_put(x->slots, x->capacity, x->indexed, name_of);
    return name_slots_find(x->slots, x->capacity, name, name_of);
}

void block_name_index_free(BlockNameIndex *x)
{
    free(x->slots);
    memset(x, 0, sizeof *x);
}
