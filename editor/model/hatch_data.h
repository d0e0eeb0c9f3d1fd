// Hatch record owned by a HATCH entity: pattern, plane, boundary loops and display entities.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"

// One boundary loop: plane-local boundary entities and the DXF boundary path flags.
struct HatchLoop {
    EntityList entities;
    int32_t flag;  // 1 external, 16 outermost, 0 other
};

// One line family of a hatch pattern, in pattern units.
struct HatchPatternLine {
    double angle;              // degrees, relative to the hatch angle
    double origin_x, origin_y; // a point every line of the family passes through
    double delta_x, delta_y;   // offset from one line to the next (DXF 45, 46)
    double *dashes;            // owned: > 0 dash, < 0 gap, 0 dot
    uint64_t dash_count;       // 0 = continuous
};

// The hatch of a HATCH entity; owns its loops, line families with dashes and display list.
struct HatchData {
    char name[kNameSize];      // pattern name
    double angle;              // degrees
    double scale;
    int32_t style;             // island style 0 normal, 1 outer, 2 ignore (DXF 75)
    int32_t pattern_type;      // DXF 76
    uint8_t solid;             // 1 solid fill (DXF 70)
    Vec3 origin;               // world origin of the hatch plane
    Vec3 x_axis;               // world u axis of the plane
    Vec3 y_axis;               // world v axis of the plane
    HatchLoop *loops;
    uint64_t loop_count;
    HatchPatternLine *lines;
    uint64_t line_count;
    EntityList display;        // generated display entities, world coordinates
};

// Deep copy (loop and display entities with fresh handles); null for null.
HatchData *hatch_data_copy(const HatchData *hatch);
// The same sharing the loop and display lists (their handles kept), as a chunk copy does.
HatchData *hatch_data_share(const HatchData *hatch);
// Frees loops, dashes, line array, display list and the record; null does nothing.
void hatch_data_free(HatchData *hatch);

// The regenerate entry points that readers and transforms call on a hatch record; the pattern
// generator behind them lives with the hatching operations (ops/hatch.cpp).
// Rebuilds the display list of a HATCH from its loops; the old list stays on failure.
bool hatch_regenerate(EntityRecord *entity, char *msg, size_t msg_size);
// Sets a built-in pattern (name, angle in degrees, scale) and regenerates.
bool hatch_set_pattern(EntityRecord *entity, const char *pattern_name, char *msg, size_t msg_size, double angle,
                       double scale);
