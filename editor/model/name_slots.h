// Open-addressing slots of table records by name, ignoring ASCII case: each slot holds a record
// index + 1 (0 = free), the capacity is a power of two and name_of(i) gives record i's name.
#pragma once

#include <cstdint>

#include "model/memory.h"

// Puts record i in its slot unless an earlier record of that name holds one.
template <class NameOf>
void name_slots_put(int32_t *slots, uint64_t capacity, uint64_t i, NameOf name_of)
{
    uint64_t mask = capacity - 1;
    const char *name = name_of(i);
    for (uint64_t k = str_hash_nocase(name) & mask;; k = (k + 1) & mask) {
        int32_t slot = slots[k];
        if (slot == 0) {
            slots[k] = int32_t(i + 1);
            return;
        }
        if (str_compare_nocase(name_of(uint64_t(slot - 1)), name) == 0)
            return;
    }
}

// The record of that name, or -1.
template <class NameOf>
int32_t name_slots_find(const int32_t *slots, uint64_t capacity, const char *name, NameOf name_of)
{
    uint64_t mask = capacity - 1;
    for (uint64_t k = str_hash_nocase(name) & mask; slots[k]; k = (k + 1) & mask) {
        int32_t i = slots[k] - 1;
        if (str_compare_nocase(name_of(uint64_t(i)), name) == 0)
            return i;
    }
    return -1;
}
