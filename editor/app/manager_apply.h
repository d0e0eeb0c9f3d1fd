// Apply paths of the Dimension Styles, Text Styles and Layer Manager dialogs: validate the
// edited table, and write it into the drawing as one undo step only when something changed.
#pragma once

#include <cstddef>
#include <cstdint>

struct Document;
struct StyleRecord;
struct LayerRecord;

bool dimstyle_manager_apply(Document *doc, const StyleRecord *rows, int32_t count, char *msg, size_t msg_size);
bool textstyle_manager_apply(Document *doc, const StyleRecord *rows, int32_t count, char *msg, size_t msg_size);
bool layer_manager_apply(Document *doc, const LayerRecord *rows, uint64_t count, char *msg, size_t msg_size,
                         double ltscale);
bool dimstyle_set_current(Document *doc, int32_t index, char *msg, size_t msg_size);
bool textstyle_set_current(Document *doc, int32_t index, char *msg, size_t msg_size);
