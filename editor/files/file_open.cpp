// Opening a drawing file by its route: ASCII DXF through the native reader, DWG and
// binary DXF through the converter worker, STL and SVG through the importer.
#include "files/dxf_reader.h"
#include "files/dxf_versions.h"
#include "files/file_dispatch.h"
#include "model/file_op_guard.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "output/exchange.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <strings.h>

namespace {

// The limit counts the terminating NUL, so the longest path accepted has 2,047 bytes.
constexpr size_t kOpenPathSize = 2048;
constexpr long long kOpenLimitMs = 15000;
constexpr size_t kSentinelRead = 21;

void set_msg(char *msg, size_t size, const char *text)
{
    if (msg && size)
        std::snprintf(msg, size, "%s", text);
}

} // namespace

bool drawing_file_is_binary_dxf(const char *path)
{
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return false;
    char head[kSentinelRead];
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // The length is tested first, so a file shorter than 18 bytes answers false without comparing
    // bytes that fread never filled.
    return n >= 18 && std::memcmp(head, "AutoCAD Binary DXF", 18) == 0;
}

long long drawing_open_limit_ms(uint64_t file_bytes, int route)
{
    const uint64_t unit = route == 2 || route == 5 ? uint64_t(16) << 20 : uint64_t(256) << 20;
    const uint64_t steps = file_bytes / unit;
    // A 40 MiB DWG makes 40 / 16 = 2 whole steps and gets 45,000 ms; an ASCII DXF of that size
    // makes 0 steps and gets 15,000. The steps are capped at 1,000 before the cast and product, so
    // a huge size cannot overflow them.
    return kOpenLimitMs * (long long)(1 + (steps < 1000 ? steps : 1000));
}

// Reads into a scratch drawing and replaces target only after the guard has ended with success, so
// each failure leaves target as it was.
bool drawing_file_open(const char *path, Drawing *target, int32_t format, int32_t version, char *msg,
                       size_t msg_size)
{
    if (!msg || !msg_size)
        return false;
    if (!path || !*path || std::strlen(path) >= kOpenPathSize || !target) {
        set_msg(msg, msg_size, "Invalid or overlong drawing path.");
        return false;
    }
    if ((format != 0 && format != 1 && format != 2 && format != 5) || (version != 0 && !dxf_version_supported(version))) {
        set_msg(msg, msg_size, "Invalid file format/version selection.");
        return false;
    }
    const char *dot = std::strrchr(path, '.');
    const char *slash = std::strrchr(path, '/');
    // A dot counts only after the last slash: "v1.2/plan" has no extension.
    const char *ext = dot && (!slash || dot > slash) ? dot : "";
    struct stat st;
    // Only a regular file is probed for the sentinel, since opening a FIFO for reading could block
    // here, before the guard has begun.
    const bool regular = stat(path, &st) == 0 && S_ISREG(st.st_mode);
    const bool binary = regular && drawing_file_is_binary_dxf(path);
    int route; // 1 ASCII, 2 DWG, 5 binary DXF, 9 STL/SVG
    // The extension wins over the content: a ".dwg" file takes route 2 even when it starts with
    // the binary DXF sentinel.
    if (!strcasecmp(ext, ".stl") || !strcasecmp(ext, ".svg"))
        route = 9;
    else if (!strcasecmp(ext, ".dwg"))
        route = 2;
    else if (binary)
        route = 5;
    else
        route = 1;
    const uint64_t bytes = regular ? (uint64_t)st.st_size : 0;
    // The route must be known by now because it sets the time limit. From here on there is no
    // early return, so file_op_end is always reached.
    file_op_begin("Opening drawing", drawing_open_limit_ms(bytes, route));
    msg[0] = 0;
    Drawing *scratch = (Drawing *)mem_calloc_checked(1, sizeof(Drawing));
    drawing_init(scratch);
    bool ok = file_op_check(msg, msg_size) && check_input_file(path, msg, msg_size);
    if (ok) {
        if (route == 9) {
            if (format || version) {
                set_msg(msg, msg_size, "DXF read options cannot be applied to STL/SVG.");
                ok = false;
            } else {
                ok = import_stl_svg(path, scratch, msg, msg_size);
            }
        } else if (format != 0 && format != route) {
            set_msg(msg, msg_size,
                    "Selected file type does not match the file. Choose Auto, native ASCII DXF, binary DXF or DWG as appropriate.");
            ok = false;
        } else if (route != 1) {
            ok = converter_open(path, scratch, version, msg, msg_size);
        } else {
            ok = dxf_read_file(path, scratch, version, msg, msg_size);
        }
    }
    ok = ok && file_op_check(msg, msg_size);
    // The guard's answer replaces ok, so it must come before target is touched.
    ok = file_op_end(ok, msg, msg_size);
    if (ok) {
        // Nothing of the drawing read is written again until an edit: caches of its chunks (the
        // spatial index, undo measures, window selection) then look only at what the edit wrote.
        entity_list_settle(&scratch->entities);
        for (uint64_t b = 0; b < scratch->block_count; b++)
            entity_list_settle(&scratch->blocks[b].entities);
        // The old content is freed first, then the struct copy hands scratch's allocations to
        // target. After that only the scratch struct itself may be freed; drawing_free on it would
        // release what target now owns.
        drawing_free(target);
        *target = *scratch;
    } else {
        drawing_free(scratch);
        // A more specific message set earlier is kept.
        if (!msg[0])
            set_msg(msg, msg_size, "Cannot open drawing: unreadable or unsupported file.");
    }
    std::free(scratch);
    return ok;
}

bool drawing_file_open_auto(const char *path, Drawing *target, char *msg, size_t msg_size)
{
    return drawing_file_open(path, target, 0, 0, msg, msg_size);
}
