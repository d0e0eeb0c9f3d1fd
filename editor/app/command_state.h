// Ending commands and the small services every command step shares.
#pragma once

#include <cstddef>

#include "model/geometry.h"

struct Document;
struct Drawing;

constexpr size_t kRealPathSize = 2048;

// Clears the command state quietly.
void command_reset(Document *doc);
// Normal end: hands the result to a waiting module, keeps the selection and the command word.
void command_end(Document *doc);
// Cancellation: a waiting module receives KV_CANCELLED.
void command_cancel(Document *doc);
// Cancellation that also clears the selection (Escape).
void command_cancel_deselect(Document *doc);
// The reset set shared by the end operations and command_begin.
void command_state_reset_fields(Document *doc);

// Clears the selected flag in the edited space and every block definition.
void drawing_clear_selection(Drawing *d);
// Takes the current selection as the previous selection (kept when nothing is selected).
void selection_indices(Document *doc);
// Appends a picked point (w = 0) to the command's point list.
void command_push_point(Document *doc, Vec3 p);
// Pushes the current UCS on the history of 10 (the oldest dropped).
void ucs_history_push(Document *doc);
// LENGTH, SECTIONPROPS, AREA.
bool command_is_inquiry(const char *name);
// The surface and mesh commands that pick curves.
bool command_is_surface(const char *name);
// The dimension commands that pick an object.
bool command_is_object_dimension(const char *name);
// Sets the SCALE/ROTATE Reference prompt from reference_step.
void reference_prompt(Document *doc);
// True when the word equals the keyword or its short form ignoring ASCII case.
bool keyword_is_either(const char *word, const char *keyword, const char *short_form);
// The canonical absolute path (2048 bytes), else the text itself.
void path_realpath(const char *path, char *out);
// Removes one pair of enclosing double quotes in place.
void text_unquote(char *text);
// Strict number: finite, magnitude at most 1e15, nothing but blanks after it.
bool parse_number(const char *text, double *out);
