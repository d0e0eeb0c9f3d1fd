// Drawing-wide table edits: PURGE, block references, rename and delete, layer removal and
// layer isolation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"

struct Document;
struct Drawing;

// Removed counts of one purge.
struct PurgeResult {
    uint64_t layouts, dim_styles, text_styles, blocks, layers;
};

constexpr uint32_t kPurgeLayouts = 1, kPurgeDimStyles = 2, kPurgeTextStyles = 4, kPurgeBlocks = 8,
                   kPurgeLayers = 16, kPurgeAll = 31;

// Calls f on every entity of the list, recursing into kept sub-entities and hatch loops and
// display entities.
void entity_list_walk(EntityList *list, void (*f)(EntityRecord *, void *), void *ctx);
// Every entity list of the drawing (edited space and every block), walked as above.
void drawing_walk_entities(Drawing *d, void (*f)(EntityRecord *, void *), void *ctx);

// Removes unreferenced table entries of the flagged kinds; one undo step when anything went.
bool drawing_purge(Document *doc, uint32_t flags, PurgeResult *result);
// INSERTs naming the block (ignoring case) in the edited space and in every block.
uint64_t block_count_references(const Drawing *d, const char *name);
bool block_rename(Drawing *d, const char *old_name, const char *new_name, char *msg, size_t msg_size);
bool block_delete(Drawing *d, const char *name, char *msg, size_t msg_size);
bool doc_block_rename(Document *doc, const char *old_name, const char *new_name, char *msg, size_t msg_size);
bool doc_block_delete(Document *doc, const char *name, char *msg, size_t msg_size);
// Turns every other layer off and makes the layer current, with undo; false for a bad index.
bool doc_layer_isolate(Document *doc, int32_t layer);

// 0 unused, 1 used in the edited space, 2 used only inside blocks (sub-entities included).
int layer_usage(Drawing *d, int32_t layer);
// Removes the layer and moves every layer index above it down by one, everywhere.
void drawing_layer_remove(Drawing *d, int32_t layer);
