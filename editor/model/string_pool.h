// Interned texts: one immutable copy of each distinct text for the whole process.
#pragma once

#include <cstddef>

// The pooled copy of the first max_bytes bytes of text (null gives ""). Equal texts give the same
// pointer; the copy never moves and lives to the end of the process. Safe from any thread.
const char *str_intern(const char *text, size_t max_bytes);
// As str_intern, for exactly len bytes (no zero needed inside them).
const char *str_intern_n(const char *text, size_t len);
// Bytes held by the pool (texts and table), for diagnostics.
size_t str_pool_bytes();
