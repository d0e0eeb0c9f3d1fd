// The whole drawing in one record: entities, tables, blocks, layouts and kept DXF records.
#pragma once

#include <cstdint>

#include "model/entity.h"
#include "model/kept_records.h"
#include "model/layout_record.h"
#include "model/linetypes.h"
#include "model/material_record.h"
#include "model/style_record.h"

// One layer; its own colour is always an ACI index 1..255.
struct LayerRecord {
    char name[kNameSize];
    MaterialRecord material;
    int32_t colour;             // 1..255, default 7
    uint8_t on;                 // 1 = visible
    uint8_t locked;
    uint8_t no_plot;            // 1 = not plotted
    char linetype[kNameSize];   // default "CONTINUOUS"
    uint8_t frozen;             // as read: frozen (not shown); written again while on is unchanged
    uint8_t off;                // as read: off (a negative colour); likewise
};

// A named block: base point and its entities; a name starting with "*" is anonymous.
struct BlockDefinition {
    char name[kNameSize];
    Vec3 base_point;
    EntityList entities;
};

// The view a drawing carries: target at the view centre, axes, height and aspect.
struct SavedView {
    Vec3 target;
    Vec3 right;
    Vec3 up;
    double height;   // drawing units over the view's height
    double aspect;   // width over height
    uint8_t valid;
};

// The drawing; owns every entity list and the layer, block and kept-record arrays.
struct Drawing {
    EntityList entities;                      // the space being edited
    LinetypeRecord linetypes[kMaxLinetypes];
    int32_t linetype_count;
    double ltscale;
    double ambient;
    double diffuse;
    Vec3 light_direction;
    int32_t wipeout_frame;                    // 0, 1 or 2
    LayerRecord *layers;                      // exactly layer_count long
    uint64_t layer_count;
    BlockDefinition *blocks;                  // exactly block_count long
    uint64_t block_count;
    int32_t current_layer;
    StyleRecord text_styles[kMaxStyles];
    StyleRecord dim_styles[kMaxStyles];
    int32_t text_style_count, dim_style_count;
    int32_t current_text_style, current_dim_style;
    Vec3 ucs_origin;                          // $UCSORG
    Vec3 ucs_x_dir;                           // $UCSXDIR
    Vec3 ucs_y_dir;                           // $UCSYDIR
    Vec3 insertion_base;                      // $INSBASE
    SavedView saved_view;
    LayoutRecord layouts[kMaxLayouts];
    int32_t layout_count;
    int32_t active_layout;                    // 1-based, 0 = model space
    uint8_t model_space_in_layout;            // model space entered through a viewport
    int32_t source_version;                   // DXF version code read from, 0 = never read
    // "17 ACDBASSOCDEPENDENCY, 2 ACDBASSOCNETWORK": records of classes nothing here models,
    // in the DWG file the drawing was read from; a DWG save names them as left out
    char dwg_unknown_records[512];
    uint64_t change_stamp;                    // the Document's revision after the last edit
    const KeptRecord *kept_records;           // kept_count long, shared by clones: change through drawing_kept_edit
    uint64_t kept_count;
    // Hash of layer names (layer index + 1 per slot, 0 empty), owned; it answers only while it
    // was built over these layers and this count, else lookups scan.
    int32_t *layer_slots;
    uint64_t layer_slot_count;                // power of two, 0 = none
    const LayerRecord *layer_slots_of;
    uint64_t layer_slots_indexed;
};

// Counts shown by the Drawing Properties dialog.
struct DrawingStatistics {
    uint64_t entity_count;       // records in entities
    uint64_t insert_count;       // INSERTs among them
    uint64_t named_block_count;  // blocks whose name does not start with "*"
};

// Levels of INSERT nesting a drawing may hold (as DXF files are read and written); a block
// whose tree would put a new block holding it deeper counts as a self-reference.
constexpr int kBlockNestingLimit = 24;

// Clears the whole record and sets the new-drawing defaults.
void drawing_init(Drawing *d);
// Frees everything the drawing owns and clears the record (its storage is the caller's).
void drawing_free(Drawing *d);
// Heap bytes the drawing holds (entity lists with what their records own, tables, blocks,
// kept records), as a clone of it would.
uint64_t drawing_bytes(const Drawing *d);
// Marks the entity chunks of a drawing (the live one) for drawing_shared_bytes; answers the mark.
uint64_t drawing_mark_chunks(const Drawing *d);
// Heap bytes the drawing holds with its share of the entity chunks it holds with other drawings
// (a chunk's bytes divided among its holders; chunks bearing the mark, those of the live
// drawing, count nothing; UINT64_MAX counts every chunk wholly), as the undo budget counts a
// snapshot.
uint64_t drawing_shared_bytes(const Drawing *d, uint64_t live_mark);
// A new heap Drawing equal to d (handles kept): entity chunks are shared with d, so either copies
// a chunk only when it changes it; the other tables are copied.
Drawing *drawing_clone(const Drawing *d);
// Index of the first layer of that name ignoring ASCII case, else -1.
int32_t layer_lookup(const Drawing *d, const char *name);
// Index of the layer of that name, else of a new layer appended (colour 1..255 else 7).
int32_t layer_ensure(Drawing *d, const char *name, int32_t colour);
// Rebuilds the layer-name hash after layers were renamed, removed or reordered in place.
void layer_index_rebuild(Drawing *d);
// Index of the first block of that name ignoring ASCII case, else -1.
int32_t block_lookup(const Drawing *d, const char *name);
// Appends an empty block definition and answers its index (the caller checks the name).
int32_t block_append(Drawing *d, const char *name, Vec3 base_point);
// True when the block, directly or through nested INSERTs, inserts a block of that name.
bool block_references_name(const Drawing *d, int32_t block_index, const char *name, int depth);
// Entity, INSERT and named-block counts.
DrawingStatistics drawing_statistics(const Drawing *d);
// Appends a kept record (ownership of its groups moves in).
void drawing_append_kept(Drawing *d, KeptRecord record);
// The kept records to change: the table is shared with clones and undo snapshots until then, and
// is copied here first when it is (the answer stays valid until the table grows or is freed).
KeptRecord *drawing_kept_edit(Drawing *d);
// Replaces the kept table by count records of a heap array (ownership moves in; null for none).
void drawing_kept_adopt(Drawing *d, KeptRecord *records, uint64_t count);
