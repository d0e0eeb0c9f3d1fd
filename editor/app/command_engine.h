// The command step machine: command start, typed input, Enter, point input, point modifiers,
// typed points, the drawing aids and the entity pick of a running command.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/geometry.h"

struct Document;

constexpr size_t kCommandWorkSize = 4096;  // the executor's line and alias buffers
constexpr size_t kTypedTextSize = 2048;    // typed input's copy of the text
constexpr uint32_t kSnapModesAll = 511;

// Module status codes of the entity pick (the module interface header defines them too).
#ifndef MIRELKAN_API_H
constexpr int32_t KV_OK = 0;
constexpr int32_t KV_E_UNSUPPORTED = 103;
constexpr int32_t KV_E_ENTITY_GONE = 107;
#endif

// Starts the interactive command; command_name stays empty when the start was refused.
void command_begin(Document *doc, const char *word);
// GRID, SNAP, ORTHO, OSNAP and AXES typed at any time; false when the first word is none of them.
bool command_transparent_setting(Document *doc, const char *text);
// True while the running command waits for free text (text content, dimension text, DDEDIT).
bool command_waits_free_text(const Document *doc);
// Hands typed text to the running command; false when the text was rejected.
bool command_text_input(Document *doc, const char *text);
// Enter with the checks done: the default of the step, the end of a list, or the repeat.
void command_enter(Document *doc);
// One point (world coordinates) for the document: a selection pick, a window corner, an angle or
// a point step of the running command.
void command_point_input(Document *doc, Vec3 point);
// Reads a typed point (absolute, @relative or dist<angle, in the UCS) into world coordinates.
bool parse_point(const Document *doc, const char *text, Vec3 *out);
// Starts a point modifier of the kind (1 FROM, 2 M2P, 3 .X, 4 .Y); logs the limit at 8.
void point_modifier_push(Document *doc, int32_t kind);
// A point for the innermost pending point modifier.
void point_modifier_input(Document *doc, Vec3 point);
// Typed text for the innermost pending point modifier.
void point_modifier_text(Document *doc, const char *text);
// Escape while a point modifier waits: drops the innermost one.
void point_modifier_pop(Document *doc);
// A module hands an entity to the running command's step; a module status code.
int32_t command_pick_entity(Document *doc, uint64_t handle);
// Every selected entity on an unlocked layer is removed with one undo step; false (and nothing
// changed) when no selected entity could be erased.
bool command_erase(Document *doc);
