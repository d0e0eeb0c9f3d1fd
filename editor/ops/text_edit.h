// In-place edits of one text-like entity: a DIMENSION's override text and
// the content, height and angle of a TEXT or MTEXT.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/drawing.h"
#include "model/undo.h"

constexpr size_t kMtextContentLimit = 8191;  // bytes of MTEXT content

struct Document;

// What an edit of a document changes: its live drawing, its undo history and its revision.
struct TextEditTarget {
    Drawing *drawing;
    UndoHistory *undo;
    uint64_t *revision;
};

// Sets a DIMENSION's override text ("<>" removes the override).
bool text_edit_dimension(TextEditTarget target, int64_t index, const char *text, char *msg, size_t msg_size);
// Sets a TEXT's or MTEXT's content, height and rotation (degrees).
bool text_edit_content(TextEditTarget target, int64_t index, const char *text, char *msg, size_t msg_size,
                       double height, double angle);
// text_edit_content with the entity's current rotation.
bool text_edit_content_keep_angle(TextEditTarget target, int64_t index, const char *text, char *msg,
                                  size_t msg_size, double height);

// The document forms: edit the document's live drawing, record its undo step and bump its revision.
bool doc_dim_text_edit(Document *doc, int64_t index, const char *text, char *msg, size_t msg_size);
bool doc_text_edit(Document *doc, int64_t index, const char *text, char *msg, size_t msg_size, double height,
                   double angle);
bool doc_text_edit_keep_angle(Document *doc, int64_t index, const char *text, char *msg, size_t msg_size,
                              double height);
