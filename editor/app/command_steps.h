// The per-command handlers the command engine dispatches to: immediate commands, typed options
// and values of the drawing and editing commands, and their point steps.
#pragma once

#include <cstdint>

#include "model/geometry.h"

struct Document;

// An immediate command word with its argument text; true when the word was handled.
bool command_immediate(Document *doc, const char *word, const char *args);
// Typed option keywords and texts of the drawing and editing commands; true when taken.
bool command_option_input(Document *doc, const char *text);
// A typed strict number for the running command's step; false when refused.
bool command_number_input(Document *doc, double value);
// A point step of a command family; the point is in UCS coordinates for commands drawing in
// the UCS and in world coordinates otherwise. True when the family took the point.
bool command_point_step(Document *doc, Vec3 point);
// The LAYER command line.
void layer_command(Document *doc, const char *args);
// ISOLATE: hides every layer but the entity's; true when the layers changed.
bool doc_layer_isolate(Document *doc, int32_t layer);
bool layer_word_takes_name(const char *word);
