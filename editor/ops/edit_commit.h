// The two ends of every drawing command: a new entity, and the commit of an edited drawing.
#pragma once

#include "model/entity.h"

struct Document;
struct Drawing;

// Adds a command-made entity: lock guard of module runs, optional undo snapshot, UCS to world
// for commands that draw in the UCS, style and linetype defaults, fresh handle, commit.
void command_add_entity(Document *doc, bool record_undo, EntityRecord e);
// Logs "Undo history shortened to N steps to stay within memory." after the history dropped
// steps for its budget, once for each depth it is shortened to.
void undo_budget_notice(Document *doc);
// Marks the document changed after an edit of its live drawing and tells the modules.
void edit_commit(Document *doc);
// Swaps an edited heap clone in for the live drawing: the old drawing becomes the undo snapshot
// (the redo stack is emptied), the clone's record is freed, then edit_commit.
void document_adopt_drawing(Document *doc, Drawing *clone);
// Pushes a heap snapshot of the drawing as it was on the undo stack (the redo stack is emptied).
void document_push_undo(Document *doc, Drawing *snapshot);
// Handles of the entities that the document's stored indices name (chain base, MATCHPROP source,
// PEDIT target, measured section).
struct StoredEntityHandles {
    uint64_t chain_base;
    uint64_t matchprop_source;
    uint64_t pedit_target;
    uint64_t inquiry_entity;
};
// Notes the handles before an edit that removes or reorders entities of the edited space.
StoredEntityHandles stored_entity_handles(const Document *doc);
// Points the stored indices at the entities' new places, -1 for those that left the edited space.
void stored_entity_indices_follow(Document *doc, StoredEntityHandles saved);
// Converts an entity given in the document's UCS to world coordinates.
void entity_ucs_to_wcs(const Document *doc, EntityRecord *e);
// Copies a message into the caller's buffer (bounded, size 0 writes nothing) and answers false.
bool edit_fail(char *msg, size_t msg_size, const char *text);
// Empties the caller's buffer and answers true.
bool edit_ok(char *msg, size_t msg_size);
// True when the layer index names a locked layer of the drawing.
bool layer_index_locked(const Drawing *d, int32_t layer);
// True when the layer index names a layer that is on and not locked (index 0 counts when the
// table is empty).
bool layer_index_editable(const Drawing *d, int32_t layer);
