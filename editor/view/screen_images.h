// Screen wipeouts (scanline fill in the background colour) and images (resampled pictures).
#pragma once

#include <cstdint>

#include "model/entity.h"
#include "model/geometry.h"

// on_polygon of the screen sink: fills a WIPEOUT and draws its frame (user = Application).
void screen_sink_polygon(const EntityRecord *entity, int32_t colour, uint8_t selected, uint64_t index, void *user,
                         Xform xform);
// on_image of the screen sink: the picture over its parallelogram, or a red frame with a cross.
void screen_sink_image(const EntityRecord *entity, int32_t colour, uint8_t selected, uint64_t index, void *user,
                       Xform xform);
// qsort order of doubles, ascending.
int compare_doubles(const void *a, const void *b);
