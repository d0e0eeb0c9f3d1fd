// The module interface's value trees: copying with the interface's limits, freeing and lookup.
// The node layout (Value, ValueMapEntry) is the module interface header's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "modules/mirelkan_api.h"

constexpr uint32_t kValueMaxDepth = 16;
constexpr uint32_t kValueMaxNodes = 65536;
constexpr uint64_t kValueMaxBytes = 16777216;  // 16 MiB of copied strings, arrays and lists
constexpr uint64_t kValueMaxItems = 65536;

// What one copied tree has used so far.
struct ValueBudget {
    uint64_t bytes;
    uint32_t nodes;
};

// Validated deep copy with a fresh budget: 0, 100 for a broken rule, 104; the destination is
// written only on success (without freeing what it held).
int32_t value_copy(Value *destination, const Value *source);
// The recursive worker of value_copy at a depth, charging the budget.
int32_t value_copy_bounded(Value *destination, const Value *source, uint32_t depth, ValueBudget *budget);
// Copies text into a new NUL-terminated block after the strict UTF-8 check; 0, 100 or 104.
int32_t value_string_copy(char **out, const char *text, uint64_t length, ValueBudget *budget);
// Copies count elements of a size into one new block (null for count 0); 0, 100 or 104.
int32_t value_array_copy(void **out, const void *source, uint64_t count, uint64_t element_size,
                         ValueBudget *budget);
// Frees everything the value owns (through arrays and maps) and zeroes it (VALUE_NULL).
void value_free(Value *value);
// The value of the first entry whose key has the same bytes as the key, or null.
const Value *value_map_find(const ValueMapEntry *entries, uint64_t count, const char *key);

// Host-made values: a string (copied), an integer, a map of count zeroed entries.
bool value_set_string(Value *out, const char *text, size_t length);
void value_set_int(Value *out, int64_t number);
