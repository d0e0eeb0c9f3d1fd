// Read entry points and the structural checks a drawing passes before it replaces a
// document's drawing or is written.
#include "files/dxf_reader.h"
#include "files/dxf_versions.h"
#include "files/file_op_guard.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/wipeout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void set_msg(char *msg, size_t size, const char *text)
{
    if (msg && size)
        std::snprintf(msg, size, "%s", text);
}

bool finite3(Vec3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Per block: the deepest depth from which its whole tree has passed (-1 = never), so blocks
// shared by many inserts are walked at most once per depth.
struct CheckMemo {
    int *checked_at;
    uint64_t count;
};

bool check_list(const Drawing *d, const EntityList *list, int depth, CheckMemo *memo, char *msg, size_t msg_size);

constexpr uint64_t kEntitiesPerGuardCheck = 64;

bool check_entity(const Drawing *d, const EntityRecord &e, int depth, CheckMemo *memo, char *msg, size_t msg_size)
{
    switch (e.type) {
    case ENTITY_WIPEOUT: {
        EntityRecord w;
        if (!wipeout_from_boundary(e.vertices, e.vertex_count, e.layer, &w, msg, msg_size))
            return false;
        entity_destroy(&w);
        break;
    }
    case ENTITY_IMAGE: {
        Vec3 c = vec3_cross(e.p1, e.p2);
        double l1 = vec3_length(e.p1), l2 = vec3_length(e.p2), lc = vec3_length(c);
        if (!e.image_path || e.image_width <= 0 || e.image_height <= 0 || !std::isfinite(l1) || !std::isfinite(l2) ||
            !std::isfinite(lc) || lc < 1e-15) {
            set_msg(msg, msg_size, "Invalid raster image reference or dimensions.");
            return false;
        }
        break;
    }
    case ENTITY_VIEWPORT:
        if (!std::isfinite(e.vp_width) || !std::isfinite(e.vp_height) || !std::isfinite(e.view_height) ||
            !std::isfinite(e.view_twist) || e.vp_width < 0 || e.vp_height < 0 || e.view_height < 0 ||
            e.vp_width > 1e12 || e.vp_height > 1e12) {
            set_msg(msg, msg_size, "Invalid viewport dimensions.");
            return false;
        }
        break;
    default:
        break;
    }
    bool needs_preserved = e.type == ENTITY_SPLINE || e.type == ENTITY_MTEXT || e.type == ENTITY_ATTRIB ||
                           e.type == ENTITY_ATTDEF || e.type == ENTITY_RAY || e.type == ENTITY_XLINE ||
                           e.type == ENTITY_LEADER || e.type == ENTITY_PROXY;
    if ((e.type == ENTITY_HATCH && !e.hatch) || (needs_preserved && !e.preserved)) {
        set_msg(msg, msg_size, "Native entity is missing its geometry/exchange data.");
        return false;
    }
    // x and y of p0 are bounded; every coordinate of the points and vertices must be finite.
    bool ok = finite3(e.p0) && finite3(e.p1) && finite3(e.p2) && std::fabs(e.p0.x) <= 1e15 &&
              std::fabs(e.p0.y) <= 1e15;
    for (uint64_t i = 0; ok && i < e.vertex_count; ++i)
        ok = std::isfinite(e.vertices[i].x) && std::isfinite(e.vertices[i].y) && std::isfinite(e.vertices[i].z);
    if (!ok) {
        set_msg(msg, msg_size, "DXF coordinates outside the supported range.");
        return false;
    }
    if (e.type == ENTITY_INSERT) {
        int32_t b = block_lookup(d, e.name);
        if (b < 0) {
            if (msg && msg_size)
                std::snprintf(msg, msg_size, "DXF references an undefined block: %s", (const char *)e.name);
            return false;
        }
        // A tree that passed from some depth also passes from any shallower one.
        if (memo->checked_at[b] >= depth + 1)
            return true;
        if (!check_list(d, &d->blocks[b].entities, depth + 1, memo, msg, msg_size))
            return false;
        memo->checked_at[b] = depth + 1;
    }
    return true;
}

bool check_list(const Drawing *d, const EntityList *list, int depth, CheckMemo *memo, char *msg, size_t msg_size)
{
    if (depth >= kDxfMaxNesting) {
        set_msg(msg, msg_size, "DXF contains cyclic or excessively nested blocks.");
        return false;
    }
    for (uint64_t i = 0; i < list->count; ++i) {
        if (i % kEntitiesPerGuardCheck == 0 && !file_op_check(msg, msg_size))
            return false;
        if (!check_entity(d, list->items[i], depth, memo, msg, msg_size))
            return false;
    }
    return true;
}

} // namespace

bool drawing_check_for_dxf(const Drawing *d, const EntityList *list, int depth, char *msg, size_t msg_size)
{
    CheckMemo memo;
    memo.count = d->block_count;
    memo.checked_at = (int *)mem_alloc_checked((d->block_count ? d->block_count : 1) * sizeof(int));
    for (uint64_t i = 0; i < d->block_count; ++i)
        memo.checked_at[i] = -1;
    bool ok = check_list(d, list, depth, &memo, msg, msg_size);
    std::free(memo.checked_at);
    return ok;
}

bool dxf_read_file(const char *path, Drawing *drawing, int selected_version, char *msg, size_t msg_size)
{
    if (!path || !*path || !drawing || !msg || msg_size == 0)
        return false;
    if (selected_version != 0 && !dxf_version_supported(selected_version)) {
        set_msg(msg, msg_size, "Unsupported selected DXF version.");
        return false;
    }
    file_op_begin("Reading DXF", kDxfReadLimitMs);
    msg[0] = 0;
    bool ok = file_op_check(msg, msg_size) && check_input_file(path, msg, msg_size) &&
              dxf_load(path, drawing, selected_version, msg, msg_size);
    return file_op_end(ok, msg, msg_size);
}

bool dxf_read_file_auto(const char *path, Drawing *drawing, char *msg, size_t msg_size)
{
    return dxf_read_file(path, drawing, 0, msg, msg_size);
}
