// Layer materials: validity and the ZELPA_MATERIAL extended-data layout.
#pragma once

#include <cstddef>

#include "model/kept_records.h"
#include "model/material_record.h"

constexpr size_t kMaterialPathPiece = 240;  // bytes of texture path per 1000 group

// True when every field holds a valid value.
bool material_validate(const MaterialRecord *material);
// Appends the ZELPA_MATERIAL groups when the material is present and valid.
void material_to_xdata(const MaterialRecord *material, DxfGroupList *groups);
// Reads the material back; on success replaces the record and sets present,
// on any fault leaves it as it was. Answers whether it was read.
bool material_from_xdata(MaterialRecord *material, const DxfGroupList *groups);
