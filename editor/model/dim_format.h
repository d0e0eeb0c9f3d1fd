// Dimension text: number formatting in the style's units, measurement text,
// prefix/suffix templates, override text and arrowhead names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/entity.h"
#include "model/style_record.h"

constexpr size_t kDimNumberSize = 160;   // one formatted number
constexpr size_t kDimTextSize = 512;     // the final dimension text
constexpr int32_t kDimArrowKindCount = 6;

// One number in the style's linear unit with the given precision; "?" when not finite or beyond 1e18.
void dim_format_number(const StyleRecord *style, int32_t precision, char *out, size_t size, double value);
// The measurement text of a linear, diameter, radius, ordinate or arc-length dimension.
void dim_format_measurement(const StyleRecord *style, char *out, size_t size, double measured);
// The text of an angle given in degrees, in the style's angle unit.
void dim_format_angle(const StyleRecord *style, char *out, size_t size, double degrees);
// Applies a prefix/suffix template: "<>" stands for the text; without it the template is a suffix.
void dim_apply_template(const char *templ, const char *text, char *out, size_t size);
// Replaces the buffer by the entity's override text, each "<>" standing for the buffer's text.
void dim_text_override(const EntityRecord *entity, char *text, size_t size);
// Name of an arrowhead kind; "OPEN" outside 0..5.
const char *dim_arrow_name(int32_t kind);
// Kind of an arrowhead name (ASCII case-insensitive); -1 when none.
int32_t dim_arrow_lookup(const char *name);
