// ARRAY: polar and rectangular copies of the selection.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/geometry.h"

struct Document;
struct Drawing;

constexpr int32_t kArrayMaxItems = 10000;        // polar items, and rectangular cells
constexpr uint64_t kArrayMaxCopies = 1000000;    // new entities of one array

// What the command line and the Array dialog fill in.
struct ArraySettings {
    uint8_t polar;             // 1 polar, 0 rectangular
    uint8_t rotate_items;      // polar: rotate each copy
    int32_t rows;              // rectangular, 1..10000
    int32_t columns;           // rectangular, 1..10000
    int32_t count;             // polar: items including the source, 2..10000
    double row_spacing;
    double column_spacing;
    double fill_angle;         // polar: degrees, sign gives the direction
    Vec3 centre;               // polar
    Vec3 column_direction;     // rectangular: the UCS X axis
    Vec3 row_direction;        // rectangular: the UCS Y axis
};

// Appends the copies (deselected, fresh handles); false with a message, the drawing unchanged.
bool selection_array(Drawing *d, const ArraySettings *settings, char *msg, size_t msg_size);
// ARRAY on the document: runs on a clone, swapped in as one undo step.
bool doc_array_apply(Document *doc, const ArraySettings *settings, char *msg, size_t msg_size);
