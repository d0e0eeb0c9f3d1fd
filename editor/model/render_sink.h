// The record of callbacks and settings that the render walk draws into.
// Callers zero a RenderSink, set the callbacks and settings they need and
// leave the rest zero; a null callback means "no output of that kind".
#pragma once

#include <cstddef>
#include <cstdint>

struct Vec3;
struct Xform;
struct EntityRecord;
struct MaterialRecord;
struct LinetypeRecord;
struct BlockDefinition;
struct QoraNodalLoads;

// Capacity of the analysis load-case table kept in the sink.
constexpr size_t kRenderSinkLoadCases = 128;

// A 2D box of doubles; `has_point` is set by the first point added.
struct Box2 {
  double xmin;
  double ymin;
  double xmax;
  double ymax;
  uint8_t has_point;
};

// Callback shapes. Colours are resolved colour values, `selected` is 0 or 1,
// `index` is the top-level entity's position in the walked list, and points
// are world coordinates already put through the walk's transform unless the
// callback receives the transform itself.
typedef void (*SinkSegmentFn)(int32_t colour, uint8_t selected, uint64_t index, void *user, Vec3 a, Vec3 b);
typedef void (*SinkTextFn)(const EntityRecord *entity, int32_t colour, uint8_t selected, uint64_t index,
                           void *user, Xform xform);
typedef void (*SinkTriangleFn)(int32_t colour, uint8_t selected, void *user, Vec3 a, Vec3 b, Vec3 c);
typedef void (*SinkLitTriangleFn)(int32_t colour, uint8_t selected, const MaterialRecord *material, void *user,
                                  Vec3 a, Vec3 b, Vec3 c);
typedef void (*SinkViewportBeginFn)(const EntityRecord *viewport, void *user, Xform xform);
typedef void (*SinkViewportEndFn)(void *user);
typedef void (*SinkEntityFn)(const EntityRecord *entity, int32_t colour, uint8_t selected, uint64_t index,
                             void *user, Xform xform);
typedef void (*SinkLineweightFn)(int32_t colour, void *user, double lineweight_mm);
typedef void (*SinkChainFn)(int32_t colour, uint8_t selected, uint64_t index, void *user, const Vec3 *points,
                            int32_t count);

// What the render walk draws into (screen, exports, DXF dimension blocks,
// extents, picking, snapping).
struct RenderSink {
  SinkSegmentFn on_segment;             // one straight piece of geometry
  SinkTextFn on_text;                   // one text-like entity to lay out (points untransformed)
  void *user;                           // passed to every callback
  double pixels_per_unit;               // output pixels per drawing unit
  uint8_t include_hidden_layers;        // also draw entities on layers that are off
  SinkTriangleFn on_triangle;           // one flat triangle
  uint8_t apply_linetypes;              // stroke linetype dash patterns
  const LinetypeRecord *linetype;       // walk: pattern of the entity drawn; null = solid
  double linetype_scale;                // walk: scale of that pattern
  double dash_phase;                    // walk: distance consumed in the current period
  SinkTriangleFn on_fill_triangle;      // one filled 2D triangle; preferred over on_triangle
  uint8_t cull;                         // test entities against the view
  int32_t view_code;                    // view code used when boxing entities
  double view_box[4];                   // visible xmin, ymin, xmax, ymax (projected units)
  uint8_t view_box_test;                // apply view_box (else only the minimum size)
  double min_pixel_size;                // skip unselected entities smaller than this; 0 = off
  uint8_t sub_pixel_dots;               // screen level of detail: a curve within less than a pixel is one dot
                                        // (plan view), small curves take fewer chords
  double reduce_pixel_tolerance;        // polyline simplification in pixels; 0 = 0.5
  uint64_t culled_count;                // walk: entities skipped by culling
  uint8_t plotting;                     // skip layers marked not plotted
  uint8_t shaded;                       // shaded without edges
  int32_t layer_index;                  // walk: layer of the entity drawn
  const MaterialRecord *layer_material; // walk: material of that layer
  SinkLitTriangleFn on_lit_triangle;    // triangle with its layer material
  SinkViewportBeginFn on_viewport_begin; // start clipping to a paper-space viewport
  SinkViewportEndFn on_viewport_end;    // end that clipping
  SinkEntityFn on_image;                // one IMAGE entity
  SinkEntityFn on_polygon;              // one WIPEOUT entity
  BlockDefinition **qora_profiles;      // per layer: section-profile block, or null
  uint64_t qora_profile_count;          // entries of qora_profiles
  Vec3 *qora_nodes;                     // analysis node positions
  const EntityRecord **qora_node_entities; // per node, the member LINE that made it
  uint64_t qora_node_count;             // nodes in use
  double qora_text_height;              // analysis text height; 0 = not read yet
  uint8_t qora_load_scale_ready;        // the load-case table has been read
  uint64_t qora_load_case_count;        // entries of the load-case table
  int32_t qora_load_cases[kRenderSinkLoadCases]; // load-case numbers
  double qora_load_peaks[kRenderSinkLoadCases];  // largest load magnitude per case
  double lineweight_mm;                 // walk: lineweight of the entity drawn
  SinkLineweightFn on_lineweight;       // lineweight change
  uint8_t query_only;                   // skip the analysis preparation
  uint8_t plot_viewport_borders;        // when plotting, draw viewport frames
  const QoraNodalLoads *qora_nodal_loads; // walk: the analysis nodal loads read once; null = read at each LINE
  SinkChainFn on_chain;                 // undashed chords of one curve, point to point (as on_segment each
                                        // would draw them); null = on_segment
};
