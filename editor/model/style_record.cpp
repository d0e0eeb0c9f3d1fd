// Defaults of the style record.
#include "model/style_record.h"

#include <cstring>

#include "model/memory.h"

void style_defaults(StyleRecord *s)
{
    // Must come first: it switches off the flags not set below, such as tolerances and limits, and
    // empties both templates.
    memset(s, 0, sizeof *s);
    str_copy_bounded(s->name, sizeof s->name, "STANDARD");
    str_copy_bounded(s->font_file, sizeof s->font_file, "Standard.cxf");
    s->text_height = 2.5;
    s->width_factor = 1.0;
    s->size = 2.5;
    s->decimals = 2;
    s->arrow_kind = DIM_ARROW_TICK;
    s->text_ratio = 1.0;
    s->ext_offset = 1.0;
    s->ext_beyond = 1.5;
    s->baseline_spacing = 7.0;
    s->text_gap = 1.0;
    s->overall_scale = 1.0;
    s->measure_scale = 1.0;
    s->alt_factor = 25.4;
    s->tol_text_factor = 0.65;
    s->angle_decimals = -1;
    // Zero would mean DIM_ARROW_OPEN, so "none set" needs a value outside DimArrowKind. Likewise,
    // zero angle_decimals would be a real count.
    s->leader_arrow_kind = -1;
    s->linear_unit = 2;
    s->alt_decimals = 2;
    s->dimline_colour = 256;
    s->extline_colour = 256;
    s->text_colour = 256;
    s->text_above = 1;
    s->force_line_inside = 1;
}
