// Stand-ins until the Page Setup and Plot Style Manager drawing are built: they draw nothing,
// and the plot-style file choice reports that it is not available.
#include "app/document.h"
#include "app/message_log.h"
#include "dialogs/page_setup.h"
#include "dialogs/plot_style_dialog.h"
#include "model/memory.h"

void pagesetup_draw(Application *) {}

void plotstyledlg_draw(Application *) {}

bool plotstyle_file_dialog_open(Application *app, bool save)
{
    str_copy_bounded(app->ui.dialog.status, kDialogStatusSize,
                     save ? "Export Plot Style is not available." : "Import Plot Style is not available.");
    return false;
}


