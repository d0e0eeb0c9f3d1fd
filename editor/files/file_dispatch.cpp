// DWG and binary DXF through the converter worker, and the save dispatcher.
#include "files/file_dispatch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unistd.h>

#include "model/fs.h"
#include "files/converter_worker.h"
#include "files/dxf_reader.h"
#include "files/dxf_save.h"
#include "files/dxf_versions.h"
#include "model/file_op_guard.h"
#include "model/drawing.h"
#include "model/image.h"
#include "model/memory.h"

namespace {

constexpr size_t kDrawingPathLimit = 2048;   // paths of this many bytes or more are refused
constexpr size_t kStagedConvertSize = 2128;  // staged name: 1 to 2127 bytes
constexpr int64_t kSaveLimitMs = 30000;

uint32_t convert_staging_counter;

void set_msg(char *msg, size_t size, const char *text)
{
    if (msg && size) str_copy_bounded(msg, size, text);
}

const char *extension_of(const char *path)
{
    const char *dot = strrchr(path, '.');
    const char *slash = strrchr(path, '/');
    return dot && (!slash || dot > slash) ? dot : "";
}

constexpr const char *kInterchangeName = "drawing.dxf";

bool interchange_file(const char *dir, char *out, char *msg, size_t msg_size)
{
    int len = snprintf(out, kWorkerPathSize, "%s/%s", dir, kInterchangeName);
    if (len < 0 || (size_t)len >= kWorkerPathSize) {
        snprintf(msg, msg_size, "Cannot create interchange temporary directory: %s", strerror(ENAMETOOLONG));
        return false;
    }
    return true;
}

struct OutputRead {
    const char *path;
    Drawing *d;
    char *msg;
    size_t msg_size;
    const char *image_base;
};

// The library writes a DXF of 2004 or older again when it checks it, so such a file, read
// before its check, would be read twice: only a newer one is read ahead. The library writes the
// header's variables in name order, so the version comes within the first kilobytes.
bool worth_reading_ahead(const char *path)
{
    char head[8192];
    FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    const size_t n = std::fread(head, 1, sizeof head - 1, f);
    std::fclose(f);
    head[n] = 0;
    const char *at = strstr(head, "\n$ACADVER");
    int version = 0;
    return !at || sscanf(at, "\n$ACADVER %*d AC%d", &version) != 1 || version > 1018;
}

bool read_output(void *ctx, const char *path)
{
    auto *r = (OutputRead *)ctx;
    if (strcmp(path, r->path) != 0 && !worth_reading_ahead(path)) return false;
    // Image references are relative to the opened file, not to the interchange folder.
    return dxf_read_file_auto(path, r->d, r->msg, r->msg_size, r->image_base);
}

void discard_output(void *ctx)
{
    auto *r = (OutputRead *)ctx;
    drawing_free(r->d);
    drawing_init(r->d);
    r->msg[0] = 0;
}

} // namespace

namespace {

// Keeps in the drawing the classes and counts of the records the library read from a DWG file
// without modelling them ("Unlisted object with DXF name NAME has been read as an UnknownEntity"
// or "... UnknownNonGraphicalObject", with " (N times)" when repeated).
void note_unknown_records(Drawing *d, const char *reply)
{
    static const char kPrefix[] = "Unlisted object with DXF name ";
    static const char kRead[] = " has been read as an Unknown";
    char *out = d->dwg_unknown_records;
    const size_t room = sizeof d->dwg_unknown_records;
    out[0] = 0;
    size_t used = 0;
    for (const char *line = reply; line && *line;) {
        const char *end = strchr(line, '\n');
        const size_t length = end ? (size_t)(end - line) : strlen(line);
        const char *read = strncmp(line, kPrefix, sizeof kPrefix - 1) == 0 ? strstr(line, kRead) : nullptr;
        if (read && read < line + length) {
            const char *name = line + sizeof kPrefix - 1;
            long count = 1;
            const char *open = (const char *)memchr(read, '(', (size_t)(line + length - read));
            if (open) count = strtol(open + 1, nullptr, 10);
            const int n = snprintf(out + used, room - used, "%s%ld %.*s", used ? ", " : "", count > 0 ? count : 1,
                                   (int)(read - name), name);
            if (n < 0 || (size_t)n >= room - used) {
                out[used] = 0;
                break;
            }
            used += (size_t)n;
        }
        line = end ? end + 1 : nullptr;
    }
}

}  // namespace

bool converter_open(const char *path, Drawing *d, int32_t expected_version, char *msg, size_t msg_size)
{
    char dir[kWorkerPathSize], output[kWorkerPathSize];
    if (!interchange_temp_dir(dir, msg, msg_size)) return false;
    bool ok = interchange_file(dir, output, msg, msg_size);
    if (ok && !converter_own_path()[0]) {
        set_msg(msg, msg_size, "Drawing converter worker has not been initialized.");
        ok = false;
    }
    // The output is read as soon as the library has written it, while it checks it and ends;
    // the worker's exit status then decides whether that read stands.
    char *read_msg = (char *)mem_calloc_checked(1, msg_size);
    OutputRead read = {output, d, read_msg, msg_size, path};
    ConverterOutputRead early = {dir, kInterchangeName, read_output, discard_output, &read, false, false};
    ok = ok && run_converter_worker(converter_own_path(), path, output, -1, 0, expected_version, msg, msg_size, &early);
    if (ok) {
        // What the conversion left out or changed follows what the read reported.
        if (!(early.ran ? early.ok : read_output(&read, output))) {
            str_copy_bounded(msg, msg_size, read_msg);
            ok = false;
        } else if (read_msg[0]) {
            const size_t used = strlen(read_msg);
            if (msg[0] && used + 1 < msg_size) snprintf(read_msg + used, msg_size - used, "\n%s", msg);
            str_copy_bounded(msg, msg_size, read_msg);
        }
    } else if (early.ran) {
        // Read before the worker failed: nothing of it is kept.
        discard_output(&read);
    }
    std::free(read_msg);
    if (ok && expected_version) d->source_version = expected_version;
    if (ok && strcasecmp(extension_of(path), ".dwg") == 0) note_unknown_records(d, msg);
    unlink(output);
    interchange_remove(dir);
    return ok;
}

namespace {

// A failure of the intermediate DXF named as a failure of the format being saved.
void name_save_failure(char *msg, size_t msg_size, const char *kind)
{
    static const char *const kPrefixes[] = {"DXF save failed: ", "Cannot create DXF: "};
    char reason[1024];
    const char *rest = msg;
    for (const char *p : kPrefixes)
        if (!strncmp(msg, p, strlen(p))) rest = msg + strlen(p);
    snprintf(reason, sizeof reason, "%s", rest[0] ? rest : strerror(EIO));
    snprintf(msg, msg_size, "%s save failed: %s", kind, reason);
}

}  // namespace

bool converter_save(const char *path, const Drawing *d, int32_t version, int32_t binary, char *msg,
                    size_t msg_size)
{
    const char *kind = binary ? "DXF" : "DWG";
    // A link keeps being a link: its target gets the drawing.
    char destination[kDrawingPathLimit];
    if (save_destination(path, destination, sizeof destination)) {
        path = destination;
    } else if (errno == ENXIO || errno == ELOOP) {
        if (errno == ENXIO)
            snprintf(msg, msg_size, "%s save failed: %s is not a regular file (a FIFO, device or socket).", kind, path);
        else
            snprintf(msg, msg_size, "%s save failed: %s", kind, strerror(errno));
        return false;
    }  // else the path as given: staging beside it says what is wrong
    char dir[kWorkerPathSize], input[kWorkerPathSize];
    if (!interchange_temp_dir(dir, msg, msg_size)) return false;
    if (!interchange_file(dir, input, msg, msg_size) || !dxf_save_file_2018(input, d, msg, msg_size)) {
        name_save_failure(msg, msg_size, kind);
        unlink(input);
        interchange_remove(dir);
        return false;
    }
    char staged[kStagedConvertSize];
    const char *ext = extension_of(path);
    ++convert_staging_counter;
    int len = snprintf(staged, sizeof staged, "%s.kv-convert-%lu-%u%s", path, (unsigned long)time(nullptr),
                       convert_staging_counter, ext[0] ? ext : ".dwg");
    bool reserved = false;
    if (len >= 1 && (size_t)len < sizeof staged) {
        FILE *f = create_exclusive(staged, true);
        if (f) {
            fclose(f);
            reserved = true;
        }
    }
    bool ok = reserved;
    if (!reserved) set_msg(msg, msg_size, "Cannot create conversion output beside destination.");
    if (ok && !converter_own_path()[0]) {
        set_msg(msg, msg_size, "Drawing converter worker has not been initialized.");
        ok = false;
    }
    ok = ok && run_converter_worker(converter_own_path(), input, staged, version, binary, 0, msg, msg_size) &&
         file_op_check(msg, msg_size);
    if (ok) keep_destination_mode(staged, path);
    if (ok && rename(staged, path) != 0) {
        snprintf(msg, msg_size, "%s save failed: %s", kind, strerror(errno));
        ok = false;
    }
    if (reserved) unlink(staged);
    unlink(input);
    interchange_remove(dir);
    // The drawing went through DXF, which holds none of the DWG records of classes nothing
    // here models.
    if (ok && !binary && d->dwg_unknown_records[0]) {
        const size_t used = strlen(msg);
        if (used + 1 < msg_size)
            snprintf(msg + used, msg_size - used, "%sDWG records of classes this program does not model are left out: %s.",
                     used ? "\n" : "", d->dwg_unknown_records);
    }
    return ok;
}

bool drawing_save_dwg(const char *path, const Drawing *d, char *msg, size_t msg_size)
{
    if (!path || !path[0] || strlen(path) >= kDrawingPathLimit || !msg || !msg_size) return false;
    file_op_begin("Saving DWG", kSaveLimitMs);
    msg[0] = 0;
    bool ok = file_op_check(msg, msg_size) && converter_save(path, d, 1032, 0, msg, msg_size);
    return file_op_end(ok, msg, msg_size);
}

bool drawing_file_save(const char *path, const Drawing *d, int32_t format, int32_t version, char *msg,
                       size_t msg_size)
{
    if (!path || !path[0] || strlen(path) > kDrawingPathLimit - 1 || !d || !msg || !msg_size) return false;
    if (format == 1) return dxf_save_file(path, d, version, msg, msg_size);
    if (format == 2) return drawing_save_dwg(path, d, msg, msg_size);
    if (format != 5) {
        set_msg(msg, msg_size, "Unsupported drawing output format.");
        return false;
    }
    if (version <= 1011 || !dxf_version_supported(version)) {
        set_msg(msg, msg_size, "Ostrel binary DXF output requires R13 or newer. Use native ASCII for R12.");
        return false;
    }
    file_op_begin("Saving binary DXF", kSaveLimitMs);
    msg[0] = 0;
    bool ok = file_op_check(msg, msg_size) && check_dxf_downgrade(d, version, msg, msg_size) &&
              converter_save(path, d, version, 1, msg, msg_size);
    return file_op_end(ok, msg, msg_size);
}
