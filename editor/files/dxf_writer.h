// The native DXF writer: group lines, entities, tables, generated blocks, the 2018 finaliser,
// the version down-converter and the staged-file validator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "model/geometry.h"

struct Drawing;
struct EntityRecord;
struct EntityList;
struct DxfGroupList;
struct DxfGroupTable;
struct HatchData;

constexpr size_t kDxfRealSize = 32;           // "%.15g" of any double fits
constexpr size_t kDxfMarkerNameSize = 96;     // "*KV_MARK_%s_%u"
constexpr size_t kDxfDimBlockNameSize = 64;   // "*KV_D_%zu_%u"
constexpr size_t kDxfDimStyleNameSize = 96;   // generated "KV_DIM_" text style
constexpr size_t kDxfR12NameLimit = 31;       // symbol names of R12 files
constexpr uint64_t kDxfMeshPolyfaceLimit = 32760;

// A count written in a 16-bit group (a table's 70, its entry count): the field is a signed
// 16-bit number, so larger counts are written as 32,767 (readers take the entries as they come).
constexpr long long dxf_count16(uint64_t n)
{
    return n > 32767 ? 32767 : (long long)n;
}

// Formats v as "%.15g" into buf (kDxfRealSize bytes); answers the length.
size_t dxf_format_real(char *buf, double v);

// Group lines: "%d\n%s\n" for texts, "%d\n%.15g\n" for numbers; each asks the guard first.
void dxf_put_text(FILE *f, int code, const char *text);
void dxf_put_real(FILE *f, int code, double v);
void dxf_put_int(FILE *f, int code, long long v);
// "5\n%llX\n", written without asking the guard.
void dxf_put_handle(FILE *f, uint64_t handle);

void dxf_write_point(FILE *f, int code, Vec3 p);
void dxf_write_group_list(FILE *f, const DxfGroupList *groups);
void dxf_group_list_push_point(DxfGroupList *groups, int code, Vec3 p);
void dxf_write_common_groups(FILE *f, const Drawing *d, const EntityRecord *e);
void dxf_write_common_groups_plain(FILE *f, const Drawing *d, const EntityRecord *e);
void dxf_write_entity_xdata(FILE *f, const EntityRecord *e);
void dxf_write_entity_dispatch(FILE *f, const Drawing *d, const EntityRecord *e, uint64_t index);
void dxf_write_entity(FILE *f, const Drawing *d, const EntityRecord *e, uint64_t index);
void dxf_write_dimension_subclass(FILE *f, const char *type_name, int flags);
// BLOCKS and ENTITIES sections of the intermediate file (section head and end included).
void dxf_write_blocks_section(FILE *f, const Drawing *d);
void dxf_write_entities_section(FILE *f, const Drawing *d);

// Tables and kept sections.
void dxf_write_kept_sections(FILE *f, const Drawing *d, const char *section);
void dxf_write_vport_table(FILE *f, const Drawing *d);
void dxf_write_view_groups(FILE *f, const Drawing *d);
void dxf_write_ltype_table(FILE *f, const Drawing *d);
void dxf_write_layer_table(FILE *f, const Drawing *d);
void dxf_write_style_table(FILE *f, const Drawing *d);
void dxf_write_dimstyle_table(FILE *f, const Drawing *d);
void dxf_write_appid_table(FILE *f, const Drawing *d);
void dxf_write_kept_tables(FILE *f, const Drawing *d);
void dxf_write_kept_entity(FILE *f, const Drawing *d, const EntityRecord *e);
// Name of the text style generated for the dimension style of that name: "KV_DIM_" and the
// name, made unique against the drawing's text styles and the other generated names, and
// within 31 bytes while an R12 file is written (kDxfDimStyleNameSize buffer).
void dxf_dim_text_style_name(const Drawing *d, const char *dim_style, char *buf);
// Set while the intermediate text of an R12 save is written (generated names fit R12).
extern bool dxf_write_r12_names;

// Generated arrowhead marker blocks and dimension blocks.
void dxf_marker_block_name(const Drawing *d, int kind, char *buf);
void dxf_dimension_block_name(const Drawing *d, uint64_t index, char *buf);
void dxf_write_marker_blocks(FILE *f, const Drawing *d);
void dxf_write_dimension_block(FILE *f, const Drawing *d, const EntityRecord *dimension, uint64_t index);

// HATCH entities.
void dxf_write_hatch(FILE *f, const Drawing *d, const EntityRecord *e);
void dxf_write_hatch_boundary(FILE *f, const HatchData *h, const EntityRecord *boundary, Vec3 ax, Vec3 ay);

// The intermediate form as groups: while a capture is open, whatever is written to its stream
// (group writers and raw text alike) goes into the table as reading the text back would give it.
FILE *dxf_capture_open(DxfGroupTable *table);
// Makes room in an open capture's still empty table for about that many groups and bytes of
// text, so that a large intermediate form is filled without growing (it still grows past them).
void dxf_capture_reserve(FILE *stream, uint64_t groups, size_t bytes);
// Ends the capture and closes its stream; false with the group reader's message when the text
// would not read back (the table is the caller's to free either way).
bool dxf_capture_close(FILE *stream, char *msg, size_t msg_size);
// Stores one group when f is the capture stream (true), else does nothing (false); clean values
// are known to read back unchanged.
bool dxf_capture_group(FILE *f, int code, const char *value, size_t len, bool clean);
// Whether the printed form of a number needs no check for that code.
bool dxf_capture_real_is_clean(int code, double v);
// Ends a capture of this thread opened for part of a write; true when every group went in
// plainly (none through text cut by the group reader), so that the part may be appended.
bool dxf_capture_close_part(FILE *stream);
// Appends the groups of a part captured elsewhere as if they had been written to f, this
// thread's capture stream; false (nothing appended) when f has text pending or the limits
// would be passed, and the caller writes the part itself.
bool dxf_capture_append(FILE *f, const DxfGroupTable *part);
// True on a worker thread writing part of the entities: the group writers leave the guard to
// the main thread.
extern thread_local bool dxf_write_unguarded;
// Writes the entities of a list to f, parts of it on worker threads when f is a capture.
void dxf_write_entity_list(FILE *f, const Drawing *d, const EntityList *list);

// The whole intermediate 2018 text of a drawing (header, classes, tables, blocks, entities, objects).
void dxf_write_intermediate(FILE *f, const Drawing *d);
// Completes the intermediate text into a 2018 file.
bool dxf_finalise_2018(FILE *in, FILE *out, const Drawing *d, char *msg, size_t msg_size);
// The same from groups already read (the table stays the caller's).
bool dxf_finalise_2018_groups(const DxfGroupTable *t, FILE *out, const Drawing *d, char *msg, size_t msg_size);
// Copies a 2018 file (the intermediate text for R12) down to an older version. Object records the
// version cannot hold (from a drawing read at source_version) are left out with what names them,
// and a notice line listing them is added to notices.
bool dxf_convert_version(FILE *in, FILE *out, int version, char *msg, size_t msg_size, int source_version = 0,
                         char *notices = nullptr, size_t notices_size = 0);
bool dxf_convert_version_groups(const DxfGroupTable *t, FILE *out, int version, char *msg, size_t msg_size,
                                int source_version = 0, char *notices = nullptr, size_t notices_size = 0);
// Reads a staged file back and checks its structure.
bool dxf_validate_staged(const char *path, int version, char *msg, size_t msg_size);
// The same, reading the file into scratch (a table read before, or empty) so that its item array and
// buffer serve again; scratch stays the caller's to free.
bool dxf_validate_staged_into(const char *path, int version, DxfGroupTable *scratch, char *msg, size_t msg_size);
