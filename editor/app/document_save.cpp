// Saving and exporting a document, and its list of recent files.
#include "app/command_state.h"
#include "app/document.h"
#include "app/document_files.h"
#include "app/message_log.h"
#include "files/dxf_versions.h"
#include "files/file_dispatch.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "model/views.h"
#include "modules/module_host.h"
#include "output/exchange.h"
#include "output/viewport.h"
#include "view/view_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Writes the document to disk and keeps the list of recent files. document_save picks a format and
// version from the path, the document and the options, and passes them to document_save_as, which
// prepares module data, stores the view, writes the file and then updates the document's path,
// format and saved stamp. A successful save also moves the file to the front of the recent list,
// which is written out at once to the folder remembered by recent_files_load.
constexpr size_t kSaveMessageSize = 4096;
// A path of 2042 bytes plus a four-byte extension makes 2046, which still fits kSavePathLimit.
constexpr size_t kSaveNameLimit = 2042;   // longest path SAVEAS takes as given
constexpr size_t kSavePathLimit = 2047;   // longest path after the extension is added
constexpr size_t kRecentLineLimit = 2047;

const char *extension_of(const char *path)
{
    const char *dot = strrchr(path, '.');
    const char *slash = strrchr(path, '/');
    return dot && (!slash || dot > slash) ? dot : "";
}

bool ends_with_nocase(const char *path, const char *suffix)
{
    // The length test comes first, so path + n - m cannot point before the start of a short path.
    size_t n = strlen(path), m = strlen(suffix);
    return n >= m && strcasecmp(path + n - m, suffix) == 0;
}

int32_t recent_capacity(const Document *doc)
{
    // Clamps the user's setting to 1 through kRecentFileLimit: 0 becomes 1 and 25 becomes 10, the
    // size of the array.
    int32_t limit = doc->options.recent_limit;
    if (limit < 1) limit = 1;
    return limit > kRecentFileLimit ? kRecentFileLimit : limit;
}

} // namespace

const char *document_format_name(int32_t format)
{
    return format == 2 ? "DWG" : format == 5 ? "DXF binary" : "DXF ASCII";
}

bool document_save_as(Document *doc, const char *path, int32_t format, int32_t version)
{
    if (document_transaction_open(doc)) {
        log_printf(doc, "Finish or cancel the API write transaction first.");
        return false;
    }
    if (!path || !path[0] || strlen(path) > kSaveNameLimit) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Invalid or overlong drawing filename.");
        return false;
    }
    // Runs before anything is written; a nonzero status stops the save and leaves the file on disk
    // as it was.
    int32_t prepared = module_prepare_save(doc);
    if (prepared != 0) {
        log_printf_level(doc, prepared,
                         "Project data could not be prepared for saving: %s. Check the material definitions "
                         "before retrying.",
                         status_name(prepared));
        return false;
    }
    if (doc->drawing.model_space_in_layout) viewport_view_store(doc);
    char target[kPathSize];
    str_copy_bounded(target, sizeof target, path);
    const char *ext = extension_of(path);
    // Extensions other than these two are kept and added to: "plan.v2" in format 1 is written as
    // "plan.v2.dxf".
    if (!ext[0] || (strcasecmp(ext, ".dxf") != 0 && strcasecmp(ext, ".dwg") != 0)) {
        const char *add = format == 2 ? ".dwg" : ".dxf";
        if (strlen(path) + strlen(add) <= kSavePathLimit) snprintf(target, sizeof target, "%s%s", path, add);
    }
    // The document holds the live UCS and the drawing holds the stored one, which document_open
    // reads back. They are copied over here just for layout 0.
    if (doc->drawing.active_layout == 0) {
        doc->drawing.ucs_origin = doc->ucs_origin;
        doc->drawing.ucs_x_dir = doc->ucs_x_axis;
        doc->drawing.ucs_y_dir = doc->ucs_y_axis;
        view_save(doc);
    }
    char msg[kSaveMessageSize] = "";
    // On failure the path, format and saved stamp stay as they were, so unsaved changes still show
    // as unsaved.
    if (!drawing_file_save(target, &doc->drawing, format, version, msg, sizeof msg)) {
        log_printf_level(doc, KV_E_IO, "%s", msg[0] ? msg : "Cannot save drawing.");
        return false;
    }
    path_realpath(target, doc->file_path);
    doc->file_format = format;
    // DWG is recorded as 1032 whatever version was asked for, and so is version 0.
    doc->file_version = format == 2 || version == 0 ? 1032 : version;
    doc->saved_stamp = doc->drawing.change_stamp;
    recent_files_add(doc, target);
    log_printf(doc, "Saved: %s [%s, %s / AC%d]", target, document_format_name(doc->file_format),
               dxf_version_name(doc->file_version), doc->file_version);
    // What the conversion left out or changed, a notice a line.
    log_lines(doc, msg);
    return true;
}

bool document_save(Document *doc, const char *path)
{
    // A local copy, because document_save_as overwrites file_path while path is still in use by
    // the callers above it.
    char own[kPathSize];
    if (!path || !path[0]) {
        // No name given: the document's own file.
        str_copy_bounded(own, sizeof own, doc->file_path);
        path = own;
    }
    // The document's own file however it is named (file_path is stored resolved).
    char resolved[kPathSize];
    path_realpath(path, resolved);
    int32_t format, version;
    // Saving over its own file keeps the document's format and version; a different name takes
    // them from the options.
    if (path[0] && doc->file_path[0] && (strcmp(path, doc->file_path) == 0 || strcmp(resolved, doc->file_path) == 0)) {
        format = doc->file_format ? doc->file_format : doc->options.save_format;
        version = doc->file_version ? doc->file_version : doc->options.save_dxf_version;
    } else {
        format = doc->options.save_format;
        version = doc->options.save_dxf_version;
    }
    // The extension overrides the chosen format: "a.dwg" becomes 2 even when the options say DXF.
    // For ".dxf" just format 2 is changed, so binary DXF (5) stays binary.
    if (ends_with_nocase(path, ".dwg")) return document_save_as(doc, path, 2, version ? version : 1032);
    if (ends_with_nocase(path, ".dxf") && format == 2) format = 1;
    if (version == 0 || format == 2) return document_save_as(doc, path, format, version ? version : 1032);
    // A version too old for the drawing's data is raised. If the minimum were 1021, a request for
    // 1015 would be saved as 1032.
    if (version >= dxf_store_min_version(&doc->drawing)) return document_save_as(doc, path, format, version);
    if (!document_save_as(doc, path, format, 1032)) return false;
    log_printf(doc, "DXF upgraded to 2018 to preserve project data (Qoralis sections, materials and loads).");
    return true;
}

bool document_export(Document *doc, const char *path)
{
    if (doc->drawing.model_space_in_layout) viewport_view_store(doc);
    char msg[kSaveMessageSize] = "";
    bool ok = export_stl_svg(path, &doc->drawing, doc->view_code, msg, sizeof msg);
    // A success is a plain line, so a module running EXPORT is not told it failed.
    if (ok)
        log_printf(doc, "%s", msg);
    else
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", msg[0] ? msg : "Export failed.");
    return ok;
}

void recent_files_load(Document *doc, const char *config_folder)
{
    // Kept in the document because recent_files_save builds its file name from it later.
    str_copy_bounded(doc->config_folder, sizeof doc->config_folder, config_folder ? config_folder : "");
    // Cleared before the early returns, so a missing recent.txt gives an empty list.
    doc->recent_count = 0;
    char name[kPathSize + 16];
    int len = snprintf(name, sizeof name, "%s/recent.txt", doc->config_folder);
    if (!doc->config_folder[0] || len < 0 || (size_t)len >= sizeof name) return;
    FILE *f = fopen(name, "re");
    if (!f) return;
    char *line = nullptr;
    size_t cap = 0;
    int32_t limit = recent_capacity(doc);
    while (doc->recent_count < limit) {
        ssize_t n = getline(&line, &cap, f);
        if (n < 0) break;
        // Cuts at the first CR or LF, which handles both line ending styles.
        line[strcspn(line, "\r\n")] = 0;
        // An overlong line cannot name a drawing the editor can open.
        if (!line[0] || strlen(line) > kRecentLineLimit) continue;
        bool listed = false;
        for (int32_t i = 0; i < doc->recent_count && !listed; ++i) listed = strcmp(doc->recent_files[i], line) == 0;
        if (!listed) str_copy_bounded(doc->recent_files[doc->recent_count++], kPathSize, line);
    }
    free(line);
    fclose(f);
}

void recent_files_save(Document *doc)
{
    if (!doc->config_folder[0]) return;
    char name[kPathSize + 16];
    int len = snprintf(name, sizeof name, "%s/recent.txt", doc->config_folder);
    if (len < 0 || (size_t)len >= sizeof name) return;
    FILE *f = fopen(name, "we");
    if (!f) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Cannot save recent-file settings: %s", strerror(errno));
        return;
    }
    for (int32_t i = 0; i < doc->recent_count; ++i) fprintf(f, "%s\n", doc->recent_files[i]);
    fclose(f);
}

// Resolves the path into a local buffer before the list moves, so path may itself point at an
// entry of the list.
void recent_files_add(Document *doc, const char *path)
{
    if (!path || !path[0]) return;
    char resolved[kPathSize];
    path_realpath(path, resolved);
    int32_t limit = recent_capacity(doc);
    if (doc->recent_count > limit) doc->recent_count = limit;
    int32_t at = -1;
    for (int32_t i = 0; i < doc->recent_count && at < 0; ++i)
        if (strcmp(doc->recent_files[i], resolved) == 0) at = i;
    if (at < 0) {
        // When the list is full the last slot is reused and its entry drops off. With a limit of 4
        // and four entries, at is 3, entries 0 to 2 move to 1 to 3, and the new path goes to 0.
        at = doc->recent_count < limit ? doc->recent_count++ : limit - 1;
    }
    // Runs from the high end down so that an entry is copied before it is overwritten. For a path
    // already listed, the entries behind it stay in place.
    for (int32_t i = at; i > 0; --i) memcpy(doc->recent_files[i], doc->recent_files[i - 1], kPathSize);
    str_copy_bounded(doc->recent_files[0], kPathSize, resolved);
    recent_files_save(doc);
}
