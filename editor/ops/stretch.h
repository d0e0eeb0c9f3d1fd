// STRETCH and the window-selection step that remembers its crossing window.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/geometry.h"

struct Document;
struct Drawing;
struct EntityRecord;

// Moves the vertices of the selected entities that lie inside the window (projected for the view
// code, edges included), or whole entities without a window; answers the number changed.
uint64_t selection_stretch(Drawing *d, const double *window, int32_t view_code, Vec3 displacement);
// One entity of such a stretch; true when it moved.
bool entity_stretch(EntityRecord *e, const double *window, int32_t view_code, Vec3 displacement);
// STRETCH on the document with the remembered crossing window, as one undo step.
bool doc_stretch(Document *doc, char *msg, size_t msg_size, Vec3 displacement);
// A window or crossing drag of the current command: changes the selection and remembers the window.
void doc_select_window(Document *doc, bool crossing, bool add, Vec3 first_corner, Vec3 second_corner);
