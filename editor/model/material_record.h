// A layer's material: colour, opacity and optional texture with its tiling.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"

constexpr size_t kMaterialPathSize = 2048;

// The material of a layer (LayerRecord::material); only present materials are written.
struct MaterialRecord {
    char name[kNameSize];
    char texture_path[kMaterialPathSize];  // empty = no texture
    double scale_u;
    double scale_v;
    double offset_u;
    double offset_v;
    double rotation;                       // degrees
    double opacity;                        // 0..1
    int32_t colour;                        // 0xRRGGBB
    int32_t mapping_mode;                  // 0..3
    uint8_t present;                       // the layer has a material of its own
};

// The default material: "Default", no texture, tiles 1000, opacity 1, white, mode 0, not present.
MaterialRecord material_default();
