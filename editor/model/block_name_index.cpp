#include "model/block_name_index.h"

#include <cstdlib>
#include <cstring>

#include "model/memory.h"

namespace {

// Puts block i in its slot unless an earlier block of that name holds one.
void block_name_index_put(BlockNameIndex *x, const Drawing *d, uint64_t i)
{
    uint64_t mask = x->capacity - 1;
    for (uint64_t k = str_hash_nocase(d->blocks[i].name) & mask;; k = (k + 1) & mask) {
        int32_t slot = x->slots[k];
        if (slot == 0) {
            x->slots[k] = int32_t(i + 1);
            return;
        }
        if (str_compare_nocase(d->blocks[slot - 1].name, d->blocks[i].name) == 0)
            return;
    }
}

}  // namespace

int32_t block_name_index_lookup(BlockNameIndex *x, const Drawing *d, const char *name)
{
    // Fewer blocks than indexed mean a new index; appended ones are added, the table growing
    // at half full.
    if (x->indexed > d->block_count)
        block_name_index_free(x);
    if (2 * (d->block_count + 1) > x->capacity) {
        uint64_t size = 16;
        while (size < 2 * (d->block_count + 1))
            size <<= 1;
        free(x->slots);
        x->slots = static_cast<int32_t *>(mem_calloc_checked(size, sizeof(int32_t)));
        x->capacity = size;
        x->indexed = 0;
    }
    for (; x->indexed < d->block_count; ++x->indexed)
        block_name_index_put(x, d, x->indexed);
    uint64_t mask = x->capacity - 1;
    for (uint64_t k = str_hash_nocase(name) & mask; x->slots[k]; k = (k + 1) & mask) {
        int32_t i = x->slots[k] - 1;
        if (str_compare_nocase(d->blocks[i].name, name) == 0)
            return i;
    }
    return -1;
}

void block_name_index_free(BlockNameIndex *x)
{
    free(x->slots);
    memset(x, 0, sizeof *x);
}
