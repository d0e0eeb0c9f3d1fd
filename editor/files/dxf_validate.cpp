// Read entry points and the structural checks a drawing passes before it replaces a
// document's drawing or is written.
#include "files/dxf_reader.h"
#include "files/dxf_versions.h"
#include "files/file_dispatch.h"
#include "model/file_op_guard.h"
#include "files/parallel_run.h"
#include "model/block_name_index.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/wipeout.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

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
    BlockNameIndex blocks;
};

bool check_list(const Drawing *d, const EntityList *list, int depth, CheckMemo *memo, char *msg, size_t msg_size);

constexpr uint64_t kEntitiesPerGuardCheck = 64;

// What an entity must satisfy by itself (everything but the blocks an insert names).
bool check_alone(const EntityRecord &e, char *msg, size_t msg_size)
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
        if (!e.side->image_path || e.side->image_width <= 0 || e.side->image_height <= 0 || !std::isfinite(l1) || !std::isfinite(l2) ||
            !std::isfinite(lc) || lc < 1e-15) {
            set_msg(msg, msg_size, "Invalid raster image reference or dimensions.");
            return false;
        }
        break;
    }
    case ENTITY_VIEWPORT:
        if (!std::isfinite(e.side->vp_width) || !std::isfinite(e.side->vp_height) || !std::isfinite(e.side->view_height) ||
            !std::isfinite(e.side->view_twist) || e.side->vp_width < 0 || e.side->vp_height < 0 || e.side->view_height < 0 ||
            e.side->vp_width > 1e12 || e.side->vp_height > 1e12) {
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
    return true;
}

// The blocks an insert names, walked once per depth.
bool check_insert(const Drawing *d, const EntityRecord &e, int depth, CheckMemo *memo, char *msg, size_t msg_size)
{
    {
        int32_t b = block_name_index_lookup(&memo->blocks, d, e.name);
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

bool check_entity(const Drawing *d, const EntityRecord &e, int depth, CheckMemo *memo, char *msg, size_t msg_size)
{
    if (!check_alone(e, msg, msg_size))
        return false;
    return e.type != ENTITY_INSERT || check_insert(d, e, depth, memo, msg, msg_size);
}

// Long lists are first checked entity by entity in parts on worker threads; the inserts are then
// followed here in order up to the first entity refused alone, so the refusal is the same.
constexpr uint64_t kCheckMinEntities = 16384;
constexpr unsigned kCheckMaxThreads = 8;

struct AlonePart {
    const EntityList *list;
    uint64_t from, to;
    uint64_t failed = 0;          // first refused entity, or to
    uint64_t *inserts = nullptr;  // inserts before it, ascending
    uint64_t insert_count = 0, insert_cap = 0;
};

void alone_part(void *ctx, unsigned k)
{
    AlonePart &p = static_cast<AlonePart *>(ctx)[k];
    char msg[8];
    p.failed = p.to;
    for (uint64_t i = p.from; i < p.to; ++i) {
        const EntityRecord &e = p.list->items[i];
        if (!check_alone(e, msg, sizeof msg)) {
            p.failed = i;
            return;
        }
        if (e.type != ENTITY_INSERT)
            continue;
        if (p.insert_count == p.insert_cap) {
            p.insert_cap = p.insert_cap ? p.insert_cap * 2 : 256;
            p.inserts = (uint64_t *)mem_realloc_checked(p.inserts, p.insert_cap * sizeof(uint64_t));
        }
        p.inserts[p.insert_count++] = i;
    }
}

bool check_list(const Drawing *d, const EntityList *list, int depth, CheckMemo *memo, char *msg, size_t msg_size)
{
    if (depth >= kDxfMaxNesting) {
        set_msg(msg, msg_size, "DXF contains cyclic or excessively nested blocks.");
        return false;
    }
    unsigned parts = list->count < kCheckMinEntities ? 1 : parallel_threads(kCheckMaxThreads);
    if (parts > 1) {
        if (!file_op_check(msg, msg_size))
            return false;
        AlonePart ap[kCheckMaxThreads];
        uint64_t n = list->count;
        for (unsigned k = 0; k < parts; ++k) {
            ap[k].list = list;
            ap[k].from = n * k / parts;
            ap[k].to = n * (k + 1) / parts;
        }
        parallel_run(parts, alone_part, ap);
        bool ok = true, refused = false;
        uint64_t walked = 0;
        for (unsigned k = 0; k < parts && ok && !refused; ++k) {
            for (uint64_t j = 0; j < ap[k].insert_count && ok; ++j) {
                if (walked++ % kEntitiesPerGuardCheck == 0 && !file_op_check(msg, msg_size))
                    ok = false;
                else
                    ok = check_insert(d, list->items[ap[k].inserts[j]], depth, memo, msg, msg_size);
            }
            if (ok && ap[k].failed < ap[k].to) {
                refused = true;
                ok = check_alone(list->items[ap[k].failed], msg, msg_size);
            }
        }
        for (unsigned k = 0; k < parts; ++k)
            std::free(ap[k].inserts);
        return ok;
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
    CheckMemo memo{};
    memo.count = d->block_count;
    memo.checked_at = (int *)mem_alloc_checked((d->block_count ? d->block_count : 1) * sizeof(int));
    for (uint64_t i = 0; i < d->block_count; ++i)
        memo.checked_at[i] = -1;
    bool ok = check_list(d, list, depth, &memo, msg, msg_size);
    std::free(memo.checked_at);
    block_name_index_free(&memo.blocks);
    return ok;
}

bool dxf_read_file(const char *path, Drawing *drawing, int selected_version, char *msg, size_t msg_size,
                   const char *image_base)
{
    if (!path || !*path || !drawing || !msg || msg_size == 0)
        return false;
    if (selected_version != 0 && !dxf_version_supported(selected_version)) {
        set_msg(msg, msg_size, "Unsupported selected DXF version.");
        return false;
    }
    // On its own the read's time limit grows with the file as an open's does (inside an open the
    // open's limit stands).
    struct stat st;
    const uint64_t bytes = stat(path, &st) == 0 && S_ISREG(st.st_mode) ? (uint64_t)st.st_size : 0;
    file_op_begin("Reading DXF", drawing_open_limit_ms(bytes, 1));
    msg[0] = 0;
    bool ok = file_op_check(msg, msg_size) && check_input_file(path, msg, msg_size) &&
              dxf_load(path, drawing, selected_version, msg, msg_size, image_base);
    return file_op_end(ok, msg, msg_size);
}

bool dxf_read_file_auto(const char *path, Drawing *drawing, char *msg, size_t msg_size, const char *image_base)
{
    return dxf_read_file(path, drawing, 0, msg, msg_size, image_base);
}
