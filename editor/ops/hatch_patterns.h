// The built-in hatch pattern table: 172 patterns in byte order of their names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/hatch_data.h"
#include "model/memory.h"

constexpr uint32_t kHatchPatternCount = 172;

// One row of the table: a pattern name and its line families (pattern units, scale 1).
struct HatchPatternRow {
  const char *name;
  const HatchPatternLine *lines;
  uint64_t line_count;
};

// The table itself, indexed as the Boundary Hatch dialog lists it.
extern const HatchPatternRow kHatchPatternTable[kHatchPatternCount];

// Number of built-in patterns (172).
uint32_t hatch_pattern_count();
// Name of the pattern at an index; "" for an index outside the table.
const char *hatch_pattern_name(uint32_t index);
// The first row whose name equals the given one without regard to ASCII case; null when none.
const HatchPatternRow *hatch_pattern_find(const char *name);
