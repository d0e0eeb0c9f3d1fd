// Opening a drawing file into a document.
#include "app/command_state.h"
#include "app/document.h"
#include "app/document_files.h"
#include "app/message_log.h"
#include "files/dxf_versions.h"
#include "files/file_dispatch.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "model/undo.h"
#include "model/views.h"
#include "modules/module_host.h"
#include "view/view_commands.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Loads a file into a document in two stages: the reader fills a separate scratch drawing, and
// once that has succeeded the document gives up its old drawing and takes over the new one. The
// registry entry is removed and added around the swap, then UCS, undo history, stamps, file
// identity and view follow from what was read. The messages of the reader come last in the log,
// after the line that names the opened file.
constexpr size_t kOpenMessageSize = 4096;

const char *extension_of(const char *path)
{
    const char *dot = std::strrchr(path, '.');
    const char *slash = std::strrchr(path, '/');
    // A dot before the last slash belongs to a folder: "/a.b/plan" gives "", "/a.b/plan.dwg" gives
    // ".dwg".
    return dot && (!slash || dot > slash) ? dot : "";
}

} // namespace

bool document_open(Document *doc, const char *path, int32_t format, int32_t version)
{
    if (document_transaction_open(doc)) {
        log_printf(doc, "Finish or cancel the API write transaction first.");
        return false;
    }
    // Reading into a scratch drawing keeps the current one whole when the file cannot be read.
    Drawing *scratch = (Drawing *)mem_calloc_checked(1, sizeof(Drawing));
    drawing_init(scratch);
    char msg[kOpenMessageSize] = "";
    if (!drawing_file_open(path, scratch, format, version, msg, sizeof msg)) {
        log_printf_level(doc, KV_E_IO, "%s", msg);
        drawing_free(scratch);
        std::free(scratch);
        return false;
    }
    bool active = document_is_active(doc);
    document_registry_remove(doc);
    drawing_free(&doc->drawing);
    // The struct copy hands the scratch drawing's contents to the document, so just the outer
    // record is freed next; drawing_free on it would release memory the document now holds.
    doc->drawing = *scratch;
    std::free(scratch);
    document_registry_add(doc);
    if (active)
        document_registry_activate(doc);
    doc->ucs_origin = doc->drawing.ucs_origin;
    doc->ucs_x_axis = doc->drawing.ucs_x_dir;
    doc->ucs_y_axis = doc->drawing.ucs_y_dir;
    doc->isolation_active = 0;
    undo_history_clear(&doc->undo);
    doc->revision++;
    doc->drawing.change_stamp = doc->revision;
    if (!module_builtin_active(doc))
        module_event_post_document(doc, 1);
    doc->saved_stamp = doc->drawing.change_stamp;
    // A binary DXF keeps its format whatever its extension, so SAVE writes it back alike.
    const char *ext = extension_of(path);
    // A format given by the caller wins over the extension, and 0 means detect.
    if (format)
        doc->file_format = format;
    else if (!strcasecmp(ext, ".dwg"))
        doc->file_format = 2;
    else
        doc->file_format = drawing_file_is_binary_dxf(path) ? 5 : 1;
    // The caller's version comes first, then the one read from the file, then 1032.
    doc->file_version = version ? version : doc->drawing.source_version ? doc->drawing.source_version : 1032;
    path_realpath(path, doc->file_path);
    recent_files_add(doc, path);
    command_state_reset_fields(doc);
    doc->command_line[0] = 0;
    if (!view_restore(doc))
        view_zoom_extents(doc);
    // An imported STL or SVG names its own kind; it saves as the drawing's DXF.
    if (!strcasecmp(ext, ".stl") || !strcasecmp(ext, ".svg"))
        log_printf(doc, "Opened %s [%s] (%zu objects, %zu blocks)", path, ext[2] == 't' || ext[2] == 'T' ? "STL" : "SVG",
                   (size_t)doc->drawing.entities.count, (size_t)doc->drawing.block_count);
    else
        log_printf(doc, "Opened %s [%s, %s / AC%d] (%zu objects, %zu blocks)", path,
                   document_format_name(doc->file_format), dxf_version_name(doc->file_version), doc->file_version,
                   (size_t)doc->drawing.entities.count, (size_t)doc->drawing.block_count);
    // What the reading left out or changed, a notice a line.
    log_lines(doc, msg);
    return true;
}

bool document_open_auto(Document *doc, const char *path)
{
    return document_open(doc, path, 0, 0);
}
