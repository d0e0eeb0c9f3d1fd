// Stand-in for the page-setup service until the dialogs are built: no plot-style table is
// loaded for display, so both flags stay clear.
#include "app/document.h"
#include "dialogs/plot_style_display.h"

void layout_plotstyle_load(Application *app)
{
    app->screen.plot_style_loaded = 0;
    app->screen.plot_style_colours = 0;
}
