// Entities as they cross the module interface: conversion between ApiEntity and EntityRecord,
// and the equality tests that tell a write that changes nothing.
#pragma once

#include <cstdint>

#include "modules/mirelkan_api.h"

struct Drawing;
struct EntityRecord;
struct EntityList;

// A defaulted record of a kind: 0, 100 for null out, 102, 103 for a kind outside 1..9.
int32_t api_entity_record_init(uint32_t kind, uint32_t size, ApiEntity *out);
// The interface kind of an entity, 0 when it has none.
uint32_t record_api_kind(const EntityRecord *e);
// Applies the common properties to the entity in place; 0 or the first failure.
int32_t api_props_apply(const Drawing *d, EntityRecord *e, const ApiEntityProps *props);
// A new entity record from an ApiEntity (with a template when replacing); 0 or a failure status.
int32_t api_entity_to_record(const Drawing *d, const ApiEntity *in, const EntityRecord *templ, EntityRecord *out);
// The interface form of an entity as a readout block (freed with api_entity_readout_free).
int32_t api_entity_readout(const Drawing *d, uint64_t document_id, const EntityRecord *e, EntityReadout **out);
void api_entity_readout_free(EntityReadout *readout);

// Whole-record equality: every field, the owned arrays and kept records; sub-entities of hatches and
// kept records are compared without their handles (copies give those fresh ones).
bool entity_records_equal(const EntityRecord *a, const EntityRecord *b, bool compare_handles = true);
bool entity_lists_equal(const EntityList *a, const EntityList *b, bool compare_handles = true);
// The whole drawing: settings, tables, kept records, model space and every block.
bool drawings_equal(const Drawing *a, const Drawing *b);
