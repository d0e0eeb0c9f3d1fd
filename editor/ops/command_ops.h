// Operations of the drafting and editing commands that the command engine hands input to:
// typed options, point and entity picks, prompts and the finishing steps of several commands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/geometry.h"

struct Document;
struct SectionProperties;

// Typed options; true when the text was for the command (and was then handled).
bool lengthen_option(Document *doc, const char *text);
bool pedit_option(Document *doc, const char *text);
bool fillet_option(Document *doc, const char *text);
bool surface_option(Document *doc, const char *text);
bool leader_option(Document *doc, const char *text);
bool rotate3d_option(Document *doc, const char *text);
bool reference_option(Document *doc, const char *text);

// Point picks; true when the point was taken.
bool pedit_apply(Document *doc, Vec3 point);
bool reference_pick(Document *doc, Vec3 point);
bool fillet_pick(Document *doc, Vec3 point);
bool surface_pick_point(Document *doc, Vec3 point);
bool dimension_pick_point(Document *doc, Vec3 point);
bool rotate3d_pick_axis(Document *doc, Vec3 point);

// Command starts and prompts.
bool pedit_target_valid(Document *doc, uint64_t index);
void pedit_convert(Document *doc, bool convert_now);
void pedit_prompt(Document *doc);
void pedit_fit(Document *doc, int32_t mode, double value);
void pedit_join_finish(Document *doc);
void fillet_first_prompt(Document *doc);
bool surface_command_prompt(Document *doc);
bool surface_pick_curve(Document *doc, uint64_t index);
// Builds the named surface from the picked curves and adds it (one undo step, command ended);
// a failure is logged and the command stays at its step.
bool surface_create(Document *doc, const char *operation, double first, double second, Vec3 direction);
bool dimension_chain_base(Document *doc, bool from_selection);
void rotate_prompt(Document *doc);

// Finishing steps.
void inquiry_keep_result(Document *doc, const SectionProperties *section);
void inquiry_insert_text(Document *doc);
void leader_create(Document *doc, const char *annotation);
void wipeout_from_polygon(Document *doc, bool erase_source);
// Draws the kept section's centroid (and distinct principal) axes as LINEs with TEXT labels, one
// undo step; false when no measurement is kept.
bool section_axes_draw(Document *doc);
