// Validity and lookup of text and dimension styles.
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "model/style_record.h"

// True when every field of a dimension style lies in its valid range.
bool style_validate(const StyleRecord *style);
// Index of the style of that name (ASCII case-insensitive) in the dimension
// table when `dimension` is set, else in the text table; -1 when absent.
int32_t style_lookup(const Drawing *drawing, const char *name, bool dimension);
