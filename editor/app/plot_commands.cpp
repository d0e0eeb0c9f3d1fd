// EXPORTPDF and applying an edited page setup to the current layout.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/document.h"
#include "app/message_log.h"
#include "model/layouts.h"
#include "model/memory.h"
#include "model/undo.h"
#include "ops/edit_commit.h"
#include "output/paper_commands.h"
#include "output/pdf_plot.h"
#include "output/plot_style.h"
#include "output/viewport.h"

namespace {

// Exports the active layout as PDF and applies an edited page setup to it; active_layout counts
// layouts from 1, so 0 or less means that none is active. The export picks its plot styles first,
// either the defaults or a checked file from the document's plot-style folder, and logs the reason
// for a refusal. A page setup is tried on a clone first, so a refused record leaves the drawing
// and its undo history as they were.
constexpr size_t kPlotStylePathLimit = 2048;

// A .kvplot name as a layout may name it: no folder part, no "..", the extension in any case.
bool plot_style_name_ok(const char *name)
{
    const size_t n = std::strlen(name);
    // The length test comes first because name + n - 7 would point before a shorter string. For
    // "mono.kvplot", n is 11 and the comparison starts at index 4.
    return n >= 7 && !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..") &&
           !strcasecmp(name + n - 7, ".kvplot");
}

}  // namespace

bool exportpdf_run(Document *doc, const char *path)
{
    Drawing *d = &doc->drawing;
    if (d->model_space_in_layout) viewport_view_store(doc);
    if (d->active_layout <= 0) {
        log_printf(doc, "Select a layout before exporting PDF.");
        return false;
    }
    PlotStyleTable styles;
    plot_style_defaults(&styles, 0);
    const LayoutRecord &L = d->layouts[d->active_layout - 1];
    // Without a table name, or with bit 32 clear, the export keeps the defaults filled in above.
    if (L.plot_style_table[0] && (L.plot_flags & 32)) {
        if (!plot_style_name_ok(L.plot_style_table)) {
            log_printf(doc, "Select a .kvplot style from the plot-style manager.");
            return false;
        }
        char style_path[kPlotStylePathLimit];
        const int n = std::snprintf(style_path, sizeof style_path, "%s/%s", doc->plotstyles_folder, L.plot_style_table);
        if (n < 0 || (size_t)n >= sizeof style_path) {
            log_printf(doc, "Plot-style path is too long.");
            return false;
        }
        char msg[256];
        if (!plot_style_read(&styles, style_path, msg, sizeof msg)) {
            log_printf(doc, "%s", msg);
            return false;
        }
    }
    if (std::strlen(path) >= kPdfPathLimit) {
        log_printf(doc, "PDF file name is too long.");
        return false;
    }
    char msg[512];
    // Stays empty unless pdf_export writes a reason, and an empty message selects the fallback
    // text below.
    msg[0] = 0;
    if (!pdf_export(path, d, d->active_layout, &styles, msg, sizeof msg)) {
        log_printf(doc, "%s", msg[0] ? msg : "Select a paper-space layout and a PDF filename.");
        return false;
    }
    log_printf(doc, "PDF created: %s", path);
    return true;
}

bool page_setup_apply(Document *doc, const LayoutRecord *record, char *msg, size_t msg_size)
{
    const int n = doc->drawing.active_layout;
    if (n <= 0) {
        str_copy_bounded(msg, msg_size, "Invalid or duplicate layout name.");
        return false;
    }
    Drawing *trial = drawing_clone(&doc->drawing);
    const bool ok = layout_update(trial, n - 1, record, msg, msg_size);
    drawing_release(trial);
    if (!ok) return false;
    // Recorded before the real update, so that undo leads back to the old setup.
    undo_record(&doc->undo, &doc->drawing);
    layout_update(&doc->drawing, n - 1, record, msg, msg_size);
    edit_commit(doc);
    layout_switch(doc, n);
    if (msg && msg_size) msg[0] = 0;
    return true;
}
