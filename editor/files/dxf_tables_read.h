// DXF symbol tables on reading: the active view, linetypes, layers, text and dimension styles.
#pragma once
#include <cstddef>
#include <cstdint>

#include "files/dxf_group_reader.h"

struct Drawing;

constexpr size_t kDxfFontNameSize = 96;
constexpr int kDxfFontMapCount = 14;
constexpr int kDxfFontListCapacity = 128;

// Applies one VPORT, LTYPE, LAYER, STYLE or DIMSTYLE entry to the drawing; never fails.
void dxf_read_table_entry(const DxfGroupTable *t, uint64_t first, uint64_t end, const char *type,
                          int version, Drawing *d);
// Stroke font to use for a font named in a DXF file.
void dxf_resolve_font(const char *name, char out[kDxfFontNameSize]);
// Arrowhead kind (DimArrowKind) of a DIMSTYLE entry for code 342 or 341; a handle is looked up
// among the drawing's kept block records.
int dxf_arrowhead_kind(const DxfGroupTable *t, uint64_t first, uint64_t end, int code, const Drawing *d);
