// LAYERORDER on a document.
#pragma once

#include <cstddef>
#include <cstdint>

struct Document;

// LAYERORDER: moves a layer's entities to the front or back everywhere and rewrites the
// kept SORTENTSTABLE records; false with a message when nothing would change.
bool doc_layer_draw_order(Document *doc, int32_t layer, bool to_front, char *msg, size_t msg_size);
