// Helpers of the editing-operation tests: a document, entities and kept records.
#pragma once

#include <memory>
#include <string>

#include "app/command_state.h"
#include "app/document.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"

namespace opstest {

// Owns a document for the span of one test and builds the entities that go into it, as records
// returned by value. Entities come out selected unless line() or insert() is told otherwise, so an
// operation on the selection takes them at once. keep() gives an entity its outside handle and
// owner, and owner_of() reads that owner back after the operation.
struct Doc {
    std::unique_ptr<Document> doc = std::make_unique<Document>();
    Doc() { document_init(doc.get()); }
    ~Doc() { document_free(doc.get()); }
    Drawing *d() { return &doc->drawing; }
    EntityList *space() { return &doc->drawing.entities; }
    EntityRecord &at(uint64_t i) { return doc->drawing.entities.items[i]; }
};

inline EntityRecord line(Vec3 a, Vec3 b, int32_t layer = 0, bool selected = true)
{
    EntityRecord e = entity_init(ENTITY_LINE, layer);
    e.p0 = a;
    e.p1 = b;
    e.selected = selected;
    return e;
}

inline EntityRecord polyline(std::initializer_list<Vertex4> vs, bool closed, int32_t layer = 0)
{
    EntityRecord e = entity_init(ENTITY_POLYLINE, layer);
    // The count is set first because the loop writes straight into e.vertices.
    entity_set_vertex_count(&e, vs.size());
    uint64_t i = 0;
    for (const Vertex4 &v : vs) e.vertices[i++] = v;
    e.closed = closed;
    e.selected = 1;
    return e;
}

// Gives the entity a kept DXF record with that handle and, when owner is set, group 330.
inline void keep(EntityRecord *e, const char *type, uint64_t handle, uint64_t owner = 0)
{
    e->preserved = preserved_new(type);
    e->dxf_handle = handle;
    char text[32];
    // The handle is kept twice, as a number on the entity and as upper-case hex text in group 5:
    // 26 becomes 1A.
    snprintf(text, sizeof text, "%llX", (unsigned long long)handle);
    dxf_groups_push(&e->preserved->groups, 0, type);
    dxf_groups_push(&e->preserved->groups, 5, text);
    if (owner) {
        snprintf(text, sizeof text, "%llX", (unsigned long long)owner);
        dxf_groups_push(&e->preserved->groups, 330, text);
    }
}

inline uint64_t owner_of(const EntityRecord &e)
{
    // keep() must have run on the entity, since preserved is dereferenced here. Without a group
    // 330 the text "0" is parsed instead.
    return dxf_handle_parse(dxf_groups_find(&e.preserved->groups, 330, "0"));
}

inline int32_t add_block(Drawing *d, const char *name, std::initializer_list<EntityRecord> entities)
{
    int32_t b = block_append(d, name, Vec3{0, 0, 0});
    for (const EntityRecord &e : entities) entity_list_append_new(&d->blocks[b].entities, e);
    return b;
}

inline EntityRecord insert(const char *block, Vec3 at, bool selected = true, int32_t layer = 0)
{
    EntityRecord e = entity_init(ENTITY_INSERT, layer);
    entity_set_name(&e, block);
    e.p0 = at;
    e.selected = selected;
    return e;
}

}  // namespace opstest
