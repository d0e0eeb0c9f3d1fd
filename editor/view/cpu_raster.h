// CPU surface rasterizer: z-buffered flat-lit triangles with material colours, tiled
// bilinear textures and weighted transparency into the view's 3D buffers.
#pragma once

#include <cstdint>

#include "model/geometry.h"

struct Application;
struct MaterialRecord;

// on_lit_triangle of the CPU sink (user = Application).
void cpu_raster_triangle(int32_t colour, uint8_t selected, const MaterialRecord *material, void *user, Vec3 a, Vec3 b,
                         Vec3 c);
// on_triangle of the CPU sink: a triangle without material.
void cpu_raster_triangle_flat(int32_t colour, uint8_t selected, void *user, Vec3 a, Vec3 b, Vec3 c);
// Sizes z_buffer and color_buffer to the view and clears them (depth -inf, colour 0); false
// when memory for them cannot be had.
bool cpu_raster_prepare(Application *app);
// RENDERED mode: walks the drawing again for transparent materials and blends them over the
// opaque image.
void cpu_raster_transparency_pass(Application *app);
