// Layer and styles of the selection (the property bar), MATCHPROP and the linetype reset.
#pragma once

#include <cstddef>
#include <cstdint>

struct Document;
struct Drawing;

// Property kinds of the property bar.
constexpr int32_t PROPERTY_LAYER = 0;
constexpr int32_t PROPERTY_TEXT_STYLE = 1;
constexpr int32_t PROPERTY_DIM_STYLE = 2;

// The current value of the kind with nothing selected; else the value the relevant selected
// entities share, -1 when none is relevant, -2 when they differ.
int32_t selection_common_style(Document *doc, int32_t kind);
// Gives the editable selected entities the layer or style; with nothing selected sets the current one.
bool selection_set_style(Document *doc, int32_t kind, int32_t index, char *msg, size_t msg_size);
// Every entity of the edited space and of every block gets the linetype "BYLAYER".
void drawing_reset_linetypes(Drawing *d);
// MATCHPROP: copies the source's properties to the selection (-1) or to one entity. The source is
// the Document's target_entity; option_flag marks that this run took its undo snapshot.
void matchprop_apply(Document *doc, int64_t target);
