// Analysis overlay of the QORA module beyond the walk's hooks (view/qora_overlay.h): labels,
// load symbols and the module-host services the overlay reads.
#pragma once

#include <cstdint>

#include "model/drawing.h"
#include "view/qora_overlay.h"
#include "model/render_sink.h"

struct Value;

// The module-host calls the overlay reads its data through; the module host's by default.
struct AnalysisHost {
    bool (*display_options)(const Drawing *d, int32_t *view_mask, int32_t *load_case);
    int32_t (*read_drawing)(const Drawing *d, const char *module_namespace, const char *key, Value *out);
    double (*read_number)(const char *module_namespace, const char *key, double default_value);
};

// The host calls in force; null restores the module host's.
const AnalysisHost *analysis_host();
void analysis_host_set(const AnalysisHost *host);

constexpr int32_t kQoraDefaultViewMask = 32;  // only supports shown
constexpr int32_t kQoraProfileVertexMin = 3;
constexpr int32_t kQoraProfileVertexMax = 512;

// The analysis text height, read once per sink (user store "QORATEXTHEIGHT", default 1).
double qora_text_height(RenderSink *sink);
// The member frame of a LINE (x along it); false when it is shorter than 1e-10.
bool qora_member_frame(const EntityRecord *e, Vec3 *x, Vec3 *y, Vec3 *z, double *length);
// Hands one "$QORA" TEXT of the member's layer at the position to on_text.
void qora_draw_label(const EntityRecord *member, RenderSink *sink, const char *text, int32_t colour,
                     uint8_t selected, uint64_t index, double height, Xform x, Vec3 position);

// Colour of load case c: 8 for case 1, else 1 to 6 by the case's magnitude modulo 6.
int32_t qora_load_case_colour(int32_t load_case);
// Reads the load-case table into the sink once (store value "load_cases").
void qora_load_table_read(const Drawing *d, RenderSink *sink);
// One distributed load diagram along the member, with its label.
void qora_draw_member_load(const Drawing *d, const EntityRecord *e, RenderSink *sink, int32_t load_case,
                           int32_t global, int32_t axis, double q1, double q2, Xform x, int32_t colour,
                           uint8_t selected, uint64_t index);
// One nodal load of the analysis store: its case, component (0..5), value and node, and the
// first LINE of the edited list with an end at the node (-1 none, kQoraFirstLineUnknown not
// looked for).
constexpr int64_t kQoraFirstLineUnknown = -2;
struct QoraNodalLoad {
    int32_t load_case;
    int32_t component;
    double value;
    Vec3 node;
    int64_t first_line;
};
// The store's "nodal_loads" read once for a render pass: its well-formed entries in order.
struct QoraNodalLoads {
    QoraNodalLoad *items;
    uint64_t count;
};
// Nodal loads of the current case at the LINE's ends (each drawn by the first LINE at its node).
void qora_draw_nodal_loads(const Drawing *d, const EntityRecord *e, RenderSink *sink, int32_t load_case,
                           uint8_t selected, uint64_t index, Xform x);
// Self weight and distributed loads of the current case kept in the LINE's extended data.
void qora_draw_member_loads(const Drawing *d, const EntityRecord *e, RenderSink *sink, int32_t load_case,
                            uint8_t selected, uint64_t index, Xform x);
