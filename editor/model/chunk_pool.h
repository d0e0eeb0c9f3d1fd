// Storage of full-size entity chunks (kEntityChunkSize records), shared by every entity list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"

// Bytes of one block: a chunk header and its records.
constexpr size_t kChunkPoolBlockBytes = sizeof(EntityChunk) + kEntityChunkSize * sizeof(EntityRecord);

// A block of kChunkPoolBlockBytes (never null; exhausted memory ends the program); safe from any
// thread.
void *chunk_pool_take();
// Gives a block of chunk_pool_take back; null does nothing.
void chunk_pool_give(void *block);
// Bytes the pool holds from the system (blocks in use, free blocks and empty slabs kept), which
// the heap's own statistics do not count.
uint64_t chunk_pool_bytes();
