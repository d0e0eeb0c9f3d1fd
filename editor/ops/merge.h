// Bringing another drawing into the live one: PASTECLIP and INSERTDRAWING.
#pragma once

#include <cstddef>

#include "model/geometry.h"

struct Document;
struct Drawing;

// Copies the source's linetypes, layers, blocks (renamed "_P%u" on a clash) and edited-space
// entities, moved by the point, into the target; exactly the copies end up selected.
void drawing_merge(Drawing *target, const Drawing *source, Vec3 point);
// INSERTDRAWING: reads the file, merges its styles and tables, turns its model space into a block
// named after the file and inserts it, as one undo step.
bool doc_insert_drawing(Document *doc, const char *path, char *msg, size_t msg_size, double scale,
                        double angle_deg, Vec3 point);
// PASTECLIP: merges the clipboard at the point as one undo step; false without clipboard entities.
bool clipboard_paste(Document *doc, Vec3 point);
// The block name INSERTDRAWING derives from a file path (before making it unique), at most 70 bytes.
void insert_drawing_block_name(const char *path, char *out, size_t out_size);
