// Boxes of block contents in block coordinates, computed once per block and walk, so that every
// INSERT of a block reuses them (culling, extents of large blocks, repeated placements).
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "model/geometry.h"
#include "model/render_sink.h"

// Expanded entity count above which an INSERT's extents come from its block's box.
constexpr uint64_t kBlockBoxWeightLimit = 4096;

// Box of one block: its corners in block coordinates and how many entities it expands to.
struct BlockBox {
    Vec3 lo, hi;
    uint64_t weight;  // entities drawn through it, nested INSERTs expanded (saturating)
    uint8_t state;    // 0 not computed, 1 being computed (a cycle reads it as empty), 2 done
    uint8_t has_point;
};

// Boxes per block index of one drawing, for one choice of hidden layers.
struct BlockBoxCache {
    const Drawing *drawing;
    BlockBox *boxes;  // block_count long, made on first use
    uint8_t include_hidden_layers;
};

// An empty cache over the drawing.
void block_box_cache_init(BlockBoxCache *cache, const Drawing *d, bool include_hidden_layers);
// Frees the boxes.
void block_box_cache_free(BlockBoxCache *cache);
// The box of the block at that index (computed on first use); null for a bad index.
const BlockBox *block_box_get(BlockBoxCache *cache, int32_t block_index);
// Grows the box by the block box's corners put through the transform and projected for the view.
void block_box_add_projected(const BlockBox *b, int32_t view_code, const Xform &x, Box2 *box);
