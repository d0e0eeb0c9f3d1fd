// Primitives (dialog 17): a palette of the twelve 3D solid primitives with isometric previews,
// each starting its command.
#pragma once

#include <cstdint>

#include "model/entity.h"

struct Application;

constexpr int32_t kDialogPrimitives = 17;
constexpr int32_t kPrimitiveCount = 12;

// One row of the palette: the command it starts and its label.
struct PrimitiveRow {
    const char *command;
    const char *label;
};

// The twelve rows in palette order.
const PrimitiveRow *primitive_table();
// The preview solid of a row as a new MESH on layer 0 (the caller frees it).
EntityRecord primitive_preview_mesh(int32_t row);

// Opens the palette on tile 0.
void primdlg_open(Application *app);
void primdlg_draw(Application *app);
// Clicks of Primitives and of Drawing Properties (dialog 16).
void primdlg_click(Application *app, int32_t x, int32_t y);
void primdlg_key(Application *app, int32_t key, uint16_t modifiers);
