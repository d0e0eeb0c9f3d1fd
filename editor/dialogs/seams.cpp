// Stand-ins until the Page Setup and Plot Style Manager drawing and the file dialog are built:
// the Page Setup and Plot Style Manager drawing draw nothing, and the services they open report
// that they are not available.
#include "app/document.h"
#include "app/message_log.h"
#include "dialogs/page_setup.h"
#include "dialogs/plot_style_dialog.h"
#include "model/memory.h"

void pagesetup_draw(Application *) {}

void plotstyledlg_draw(Application *) {}

void pdf_export_start(Application *app, int32_t)
{
    log_printf_level(&app->active_document, KV_E_INVALID_ARGUMENT, "Save Layout PDF is not available.");
}

bool plotstyle_file_dialog_open(Application *app, bool save)
{
    str_copy_bounded(app->ui.dialog.status, kDialogStatusSize,
                     save ? "Export Plot Style is not available." : "Import Plot Style is not available.");
    return false;
}


