// Entity defaults, deep copies and destruction, entity lists and the handle counter.
#include "model/entity.h"

#include <cstdlib>
#include <cstring>

#include "model/hatch_data.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "model/string_pool.h"

const char *const kEntityTypeNames[kEntityTypeCount] = {
    "LINE",  "CIRCLE", "ARC",   "ELLIPSE", "POLYLINE", "TEXT",     "INSERT", "POINT",
    "DIMENSION", "3DFACE", "MESH", "HATCH", "SPLINE", "MTEXT",  "ATTRIB", "ATTDEF",
    "RAY",   "XLINE",  "LEADER", "PROXY",  "VIEWPORT", "IMAGE",   "WIPEOUT",
};

uint64_t next_entity_handle = 1;

const char *entity_type_name(int32_t type)
{
    if (type < 0 || type >= kEntityTypeCount)
        return "PROXY";
    return kEntityTypeNames[type];
}

EntityRecord entity_init(EntityType type, int32_t layer)
{
    EntityRecord e;
    memset(&e, 0, sizeof e);
    e.type = type;
    e.layer = layer;
    static const char *const bylayer = str_intern("BYLAYER", kNameSize - 1);
    static const char *const standard = str_intern("STANDARD", kNameSize - 1);
    e.linetype.chars = bylayer;
    e.linetype_scale = 1.0;
    e.lineweight = -1;
    e.sweep = 6.283185307179586;
    e.text_height = 2.5;
    e.scale_x = e.scale_y = e.scale_z = 1.0;
    e.style.chars = standard;
    e.normal = Vec3{0, 0, 1};
    return e;
}

void entity_set_text(EntityRecord *e, const char *text)
{
    e->text.chars = str_intern(text, kEntityTextSize - 1);
}

void entity_set_name(EntityRecord *e, const char *name)
{
    e->name.chars = str_intern(name, kNameSize - 1);
}

void entity_set_style(EntityRecord *e, const char *style)
{
    e->style.chars = str_intern(style, kNameSize - 1);
}

void entity_set_linetype(EntityRecord *e, const char *linetype)
{
    e->linetype.chars = str_intern(linetype, kNameSize - 1);
}

namespace {

// The next free slot of the list; a record inside the list's own array is copied there
// from its place after any growth.
EntityRecord *append_copy(EntityList *list, const EntityRecord &record)
{
    const EntityRecord *src = &record;
    if (list->count == list->capacity) {
        uint64_t inside = list->items && src >= list->items && src < list->items + list->count
                              ? uint64_t(src - list->items) : UINT64_MAX;
        uint64_t cap = list->capacity == 0 ? kEntityListFirstCapacity : list->capacity * 2;
        entity_list_released(list->items);
        list->items = static_cast<EntityRecord *>(mem_realloc_checked(list->items, cap * sizeof(EntityRecord)));
        list->capacity = cap;
        if (inside != UINT64_MAX)
            src = &list->items[inside];
    }
    EntityRecord *slot = &list->items[list->count++];
    memcpy(static_cast<void *>(slot), src, sizeof *slot);
    return slot;
}

uint64_t fresh_handle()
{
    if (next_entity_handle == 0)
        abort();
    return next_entity_handle++;
}

} // namespace

EntityRecord *entity_list_append(EntityList *list, const EntityRecord &record)
{
    EntityRecord *slot = append_copy(list, record);
    if (slot->handle == 0)
        slot->handle = fresh_handle();
    return slot;
}

EntityRecord *entity_list_append_new(EntityList *list, const EntityRecord &record)
{
    EntityRecord *slot = append_copy(list, record);
    slot->handle = fresh_handle();
    return slot;
}

void (*entity_list_release_hook)(const EntityRecord *items) = nullptr;

void entity_list_released(const EntityRecord *items)
{
    if (items && entity_list_release_hook)
        entity_list_release_hook(items);
}

void entity_list_free(EntityList *list)
{
    for (uint64_t i = 0; i < list->count; ++i)
        entity_destroy(&list->items[i]);
    entity_list_released(list->items);
    free(list->items);
    list->items = nullptr;
    list->count = 0;
    list->capacity = 0;
}

void entity_destroy(EntityRecord *e)
{
    pline_fit_free(e->fit);
    e->fit = nullptr;
    free(e->image_path);
    e->image_path = nullptr;
    hatch_data_free(e->hatch);
    e->hatch = nullptr;
    preserved_free(e->preserved);
    e->preserved = nullptr;
    free(e->vertices);
    e->vertices = nullptr;
    e->vertex_count = 0;
}

EntityRecord entity_clone(const EntityRecord *e)
{
    EntityRecord c;
    memcpy(&c, e, sizeof c);
    c.image_path = mem_strdup_checked(e->image_path);
    c.vertices = nullptr;
    if (e->vertex_count > 0 && e->vertices) {
        size_t bytes = e->vertex_count * sizeof(Vertex4);
        c.vertices = static_cast<Vertex4 *>(mem_alloc_checked(bytes));
        memcpy(c.vertices, e->vertices, bytes);
    } else {
        c.vertex_count = 0;
    }
    c.fit = pline_fit_copy(e->fit);
    c.hatch = hatch_data_copy(e->hatch);
    c.preserved = preserved_clone(e->preserved);
    return c;
}

void entity_list_clone_into(EntityList *dst, const EntityList *src)
{
    // Reserve at once the capacity that appending one by one would reach.
    uint64_t need = dst->count + src->count;
    if (need > dst->capacity) {
        uint64_t cap = dst->capacity == 0 ? kEntityListFirstCapacity : dst->capacity;
        while (cap < need)
            cap *= 2;
        entity_list_released(dst->items);
        dst->items = static_cast<EntityRecord *>(mem_realloc_checked(dst->items, cap * sizeof(EntityRecord)));
        dst->capacity = cap;
    }
    for (uint64_t i = 0; i < src->count; ++i)
        entity_list_append(dst, entity_clone(&src->items[i]));
}

uint64_t entity_list_count_selected(const EntityList *list)
{
    uint64_t n = 0;
    for (uint64_t i = 0; i < list->count; ++i)
        if (list->items[i].selected)
            ++n;
    return n;
}

void entity_set_vertex_count(EntityRecord *e, uint64_t count)
{
    free(e->vertices);
    e->vertices = count ? static_cast<Vertex4 *>(mem_calloc_checked(count, sizeof(Vertex4))) : nullptr;
    e->vertex_count = count;
}
