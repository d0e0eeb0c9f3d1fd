// The editor's own DXF reader over arbitrary bytes (up to 1 MB, see fuzz_editor_dxf.args), then
// the passes every opened drawing meets: the structural check, extents and a culled screen walk.
// A refused file is fine; a crash, a leak or a hang is not.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "files/dxf_reader.h"
#include "model/drawing.h"
#include "view/extents.h"
#include "view/render_walk.h"

namespace {

void ignore_segment(int32_t, uint8_t, uint64_t, void *, Vec3, Vec3) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int fd = memfd_create("editor-dxf", 0);
    if (fd < 0)
        std::abort();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size)
        std::abort();
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    Drawing *d = (Drawing *)std::calloc(1, sizeof(Drawing));
    drawing_init(d);
    char msg[1024];
    if (dxf_load(path, d, 0, msg, sizeof msg)) {
        drawing_check_for_dxf(d, &d->entities, 0, msg, sizeof msg);
        drawing_extents(d, false);
        drawing_projected_extents(d, 0);
        RenderSink sink{};
        sink.on_segment = ignore_segment;
        sink.pixels_per_unit = 1;
        sink.cull = 1;
        sink.view_box_test = 1;
        sink.view_box[2] = sink.view_box[3] = 1000;
        sink.query_only = 1;
        render_drawing(d, &sink);
    }
    drawing_free(d);
    std::free(d);
    return 0;
}
