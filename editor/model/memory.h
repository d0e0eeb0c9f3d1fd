// Memory, bounded strings and UTF-8: the primitives every part of the editor uses.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes "MIRELKAN: out of memory" to standard error and aborts; never returns.
[[noreturn]] void mem_oom_abort();
// Asked when an allocation fails, before the program ends: answers true when it gave memory back,
// and the allocation is tried again. Set once at start-up (operator new asks it too); null: none.
using MemReleaseHook = bool (*)();
void mem_release_hook_set(MemReleaseHook hook);
// Resizes a block; size 0 frees it and answers null; exhausted memory ends the program.
void *mem_realloc_checked(void *block, size_t size);
// Allocates size bytes (at least one); exhausted memory ends the program.
void *mem_alloc_checked(size_t size);
// Allocates count zero-filled elements (at least one byte); exhausted memory ends the program.
void *mem_calloc_checked(size_t count, size_t size);
// Asks for huge pages behind a block of at least kHugeHintMin bytes that is about to be filled at
// once: far fewer page faults. Only for blocks allocated at their final size (moving or growing
// them splits the pages again). Blocks this large get a mapping of their own from the allocator, so
// the hint does not split its shared heap.
constexpr size_t kHugeHintMin = size_t(32) << 20;
void mem_hint_huge(void *block, size_t size);
// A heap copy of a zero-terminated text (null gives null).
char *mem_strdup_checked(const char *text);

// Copies at most size - 1 bytes and always terminates; size 0 writes nothing; may overlap.
void str_copy_bounded(char *dst, size_t size, const char *src);
// 0 when equal ignoring ASCII case, else the difference of the upper-cased bytes at the mismatch.
int str_compare_nocase(const char *a, const char *b);
// Hash of a text that ignores ASCII case (FNV-1a over the lower-cased bytes).
uint64_t str_hash_nocase(const char *text);

// The next code point under the cursor, advancing past it; 0 at the terminator (cursor kept).
uint32_t utf8_decode_next(const char **cursor);
// Number of code points as utf8_decode_next counts them.
size_t utf8_length(const char *text);
// Removes the last character in place (the last non-continuation byte and what follows).
void utf8_drop_last(char *text);
