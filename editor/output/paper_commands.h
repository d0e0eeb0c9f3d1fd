// The paper-space commands typed on the command line and the typed input of LAYOUT and MVIEW.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/geometry.h"
#include "model/layout_record.h"

struct Document;
struct Drawing;

// MSPACE, PSPACE, VPSCALE, EXPORTPDF, PLOTSTYLE, PAGESETUP, MVIEW, VPORTS and LAYOUT; true when
// it handled the word.
bool paper_command_dispatch(Document *doc, const char *word, const char *args);
// Typed answers of LAYOUT, EXPORTPDF, VPSCALE and ZOOM while they run; true when taken.
bool layout_name_input(Document *doc, const char *text);
// Typed options and values of MVIEW while it runs; true when taken.
bool mview_option_input(Document *doc, const char *text);
// Writes an STL or SVG export of the drawing in the view; always leaves a message.
bool export_stl_svg(const char *path, const Drawing *d, int view_code, char *msg, size_t msg_size);
// Makes layout n (1-based, 0 = model space) current and shows it.
void layout_switch(Document *doc, int n);
// EXPORTPDF of the current layout to the path; logs the result.
bool exportpdf_run(Document *doc, const char *path);
// Stores an edited page setup over the current layout with undo and re-fits the sheet; false with
// a message and the drawing unchanged.
bool page_setup_apply(Document *doc, const LayoutRecord *record, char *msg, size_t msg_size);

// MSPACE through the viewport of that index: answers true and leaves the command when entered,
// else logs why.
bool mspace_enter(Document *doc, int64_t viewport_index);
// PSPACE: back to the sheet (ends any command).
void pspace_enter(Document *doc);
// VPSCALE: paper units per model unit in the active viewport.
bool vpscale_set(Document *doc, double factor);
// MVIEW: a layout viewport from two corners; ends the command unless the rectangle is empty.
bool viewport_create(Document *doc, Vec3 first_corner, Vec3 second_corner);
// MVIEW: applies the option that the command step names to the viewport of that index, with undo.
bool viewport_apply_option(Document *doc, int64_t viewport_index);
