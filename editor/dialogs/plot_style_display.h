// The display plot-style table of the active layout, as the drawing view shows it.
#pragma once

struct Application;

// Refreshes the display PlotStyleTable of the active layout and its two flags (table loaded,
// plot-style colours shown).
void layout_plotstyle_load(Application *app);
