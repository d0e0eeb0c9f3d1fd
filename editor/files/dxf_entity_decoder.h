// DXF entity decoder: one entity record of a group table into one EntityRecord.
#pragma once
#include <cstdint>

#include "files/dxf_group_reader.h"
#include "model/entity.h"
#include "model/kept_records.h"

struct Drawing;

constexpr int kSplineMaxDegree = 16;
constexpr uint64_t kSplineMaxPoints = 10000;
constexpr int kSplineSamplesPerSpan = 24;
constexpr uint64_t kWipeoutMaxClipVertices = 1025;
constexpr size_t kMtextLineBytes = 511;

// Decodes one entity record; false (entity released) for an unusable SPLINE or WIPEOUT.
bool dxf_read_entity(const DxfGroupTable *t, uint64_t first, uint64_t end, Drawing *d, EntityRecord *out);
// True for the kinds whose decoding reads the drawing only through the layer table, so that
// dxf_read_entity may run on worker threads with layers deferred.
bool dxf_entity_decodes_alone(const char *type);
// On this thread, dxf_read_entity leaves the layer table alone and gives layer 0.
void dxf_decoder_defer_layers(bool on);
// The layer of the record (group 8, created when missing) as dxf_read_entity sets it.
int32_t dxf_entity_layer(const DxfGroupTable *t, uint64_t first, uint64_t end, Drawing *d);
// A fresh entity of that type with the common properties (style from group 7 only).
void dxf_read_common_props(const DxfGroupTable *t, uint64_t first, uint64_t end, Drawing *d,
                           EntityRecord *out, EntityType type);
// Lays an MTEXT out into TEXT entities appended to lines.
bool dxf_read_mtext(const DxfGroupTable *t, uint64_t first, uint64_t end, Drawing *d, EntityList *lines);
// Samples a NURBS curve, else a fit-point curve, into target's vertices; true with 2 or more.
bool dxf_read_spline(const DxfGroupTable *t, uint64_t first, uint64_t end, EntityRecord *target,
                     int degree, int weight_code);
// Appends one vertex per group 10 of the range (20 and 30 complete it).
void dxf_read_vertex_list(EntityRecord *e, const DxfGroupTable *t, uint64_t first, uint64_t end);
// Appends one vertex; the array grows by exactly one.
void entity_append_vertex(EntityRecord *e, Vec3 p, double w);
// The groups of [first, end) as a kept list: one array and one text block.
DxfGroupList dxf_groups_from_table(const DxfGroupTable *t, uint64_t first, uint64_t end);
// Creates the entity's PreservedRecord from the whole range.
void preserved_from_groups(EntityRecord *e, const DxfGroupTable *t, uint64_t first, uint64_t end,
                           bool verbatim);
// Point from groups code, code + 10, code + 20 (each default 0).
Vec3 dxf_group_point(const DxfGroupTable *t, uint64_t first, uint64_t end, int code);
