// Paper-space layouts and page setups, and their LAYOUT objects in DXF files.
#pragma once
#include <cstddef>
#include <cstdint>

#include "model/layout_record.h"

struct Drawing;
struct EntityList;
struct DxfGroupList;

// A range of groups [first, end) inside a group list.
struct GroupRange {
    uint64_t first;
    uint64_t end;
};

// Fills a record with the page-setup defaults and the given name.
void layout_defaults(LayoutRecord *out, const char *name);
// 0-based index of the layout of that name ignoring case, -1 when none ("Model" never).
int layout_find(const Drawing *d, const char *name);
// The entity list that holds model space wherever it currently is.
EntityList *drawing_active_space(Drawing *d);
// Makes layout n current (1-based; 0 = model space) by swapping entity lists.
bool layout_activate(Drawing *d, int n);
// Appends a new layout with its own paper-space block.
bool layout_create(Drawing *d, const char *name, char *msg, size_t msg_size);
// Validates an edited record and stores it over layout index (block name and handle kept).
bool layout_update(Drawing *d, int index, const LayoutRecord *record, char *msg, size_t msg_size);
// Appends an empty block of that name unless one exists (ignoring case).
void block_add_empty(Drawing *d, const char *name);

// Groups after the first 100 marker equal to subclass, up to the next 100.
GroupRange subclass_groups(const DxfGroupList *list, const char *subclass);
// First group code in the range as a number, else def (also for non-finite or above 1e12).
double group_double(const DxfGroupList *list, GroupRange range, int code, double def);
// Replaces or inserts a group, optionally inside a subclass.
void group_set(DxfGroupList *list, const char *subclass, int code, const char *text);
// Appends a kept record (0 type, 5 handle) and answers its index.
uint64_t kept_record_add(Drawing *d, const char *section, const char *table, const char *type, uint64_t handle);
// Renames a block everywhere: definition, layouts, BLOCK_RECORD entries and INSERTs.
void layout_block_rename(Drawing *d, const char *old_name, const char *new_name);
// Builds the drawing's layouts from its kept LAYOUT objects after a read.
void layouts_read_objects(Drawing *d);
// Writes every layout back into kept records before a save (on a clone, model space current).
void layouts_write_objects(Drawing *d);
