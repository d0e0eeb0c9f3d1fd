// The picture cache of textures and IMAGE files: eight slots keyed by path, file time and size.
#pragma once

#include <cstdint>

#include "model/image.h"

struct Application;

constexpr int32_t kMaterialImageSlots = 8;
// Decoded bytes the cache keeps at most; older slots are emptied beyond it.
constexpr int64_t kMaterialImageBudget = 256ll * 1024 * 1024;

// The picture of a texture or image path: an absolute path as it stands, a relative one
// beside the drawing, in the user's textures folder, in the program's materials folder and in
// "materials/". Only regular files are opened; null when none is found or readable.
const ImageBuffer *material_image_get(Application *app, const char *path);
// Empties every slot.
void material_image_cache_free();
