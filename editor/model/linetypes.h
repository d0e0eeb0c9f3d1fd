// Linetype table, the standard linetypes, LIN files and the colour palette.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"

struct Drawing;

constexpr int32_t kMaxLinetypes = 128;
constexpr int32_t kMaxDashes = 32;
constexpr int32_t kStandardLinetypeCount = 29;

// A named simple dash pattern: > 0 dash, < 0 gap, 0 dot; dash_count 0 is solid.
struct LinetypeRecord {
    char name[kNameSize];
    char description[kNameSize];
    double dashes[kMaxDashes];
    int32_t dash_count;
};

// Replaces the entry of that name or appends it; false for a forbidden name or a full table.
bool linetype_set(Drawing *d, const LinetypeRecord *record);
// Index of the entry of that name ignoring ASCII case, else -1.
int32_t linetype_lookup(const Drawing *d, const char *name);
// Empties the table and stores the 29 standard linetypes.
void linetypes_standard(Drawing *d);
// Loads the simple linetypes of a LIN file; the drawing changes only on success.
bool linetype_load_lin(Drawing *d, const char *path, char *msg, size_t msg_size);
// Red, green and blue of a colour value (ByLayer and ByBlock resolved by the caller).
void aci_to_rgb(int32_t colour, uint8_t *red, uint8_t *green, uint8_t *blue);
