// Analysis overlay of the QORA module's members: view switches, profiles, end releases and
// the member symbols the walk adds to analysis LINEs.
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "model/render_sink.h"

// The analysis view switch of that name ("QORA_V_NODES" ... "QORA_V_SUPPORTS"), else the default.
bool qora_view_switch(const Drawing *d, const char *name, uint8_t default_on);
// The section-profile block of an analysis member LINE, or null.
BlockDefinition *qora_member_profile(const Drawing *d, const EntityRecord *e);
// True with the start and end release codes (0..3) of an analysis member LINE.
bool qora_member_releases(const EntityRecord *e, int32_t *start_code, int32_t *end_code);
// True when the drawing's analysis store holds nodal loads (drawn at the nodes of any LINE).
bool qora_nodal_loads_present(const Drawing *d);
// The analysis store's nodal loads read once for a render pass (an empty table when there are
// none), each with the first LINE of the edited list at its node; the walk keeps it in its sink
// (RenderSink::qora_nodal_loads) from its first LINE on. Free it with qora_nodal_loads_free.
struct QoraNodalLoads;
QoraNodalLoads *qora_nodal_loads_read(const Drawing *d);
void qora_nodal_loads_free(QoraNodalLoads *loads);
// Sections, labels, direction arrow and loads of one analysis member LINE.
void qora_draw_member(const Drawing *d, const EntityRecord *e, RenderSink *sink, int32_t colour, uint8_t selected,
                      uint64_t index, Xform x);
