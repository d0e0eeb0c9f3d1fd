// Accessors of the built-in hatch pattern table.
#include "ops/hatch_patterns.h"

// Reads the fixed pattern table by checked index or by a linear name scan, answering a miss with
// an empty name or a null row.
uint32_t hatch_pattern_count() { return kHatchPatternCount; }

const char *hatch_pattern_name(uint32_t index) {
  return index < kHatchPatternCount ? kHatchPatternTable[index].name : "";
}

const HatchPatternRow *hatch_pattern_find(const char *name) {
  if (name == nullptr) return nullptr;
  for (uint32_t i = 0; i < kHatchPatternCount; ++i)
    if (str_compare_nocase(kHatchPatternTable[i].name, name) == 0) return &kHatchPatternTable[i];
  return nullptr;
}
