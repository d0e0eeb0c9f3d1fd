// Properties of the selection and MATCHPROP.
#include "ops/properties.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/command_state.h"
#include "app/document.h"
#include "files/kept_groups.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/text_style.h"
#include "model/undo.h"
#include "ops/edit_commit.h"

namespace {

// Reads, sets and copies the layer, the styles and other shared properties of entities in a
// drawing. The two editing commands first drop entities they may not or need not touch, take an
// undo snapshot just before the first write and commit once at the end. An entity of a text type
// whose style changes also has its kept record updated, so that the two stay in step. Selection
// flags decide what is read or written, except where one target entity is named.
bool text_like(int32_t type)
{
    return type == ENTITY_TEXT || type == ENTITY_MTEXT || type == ENTITY_ATTRIB || type == ENTITY_ATTDEF;
}

// A layer fits every entity, a text style the text types, and a dimension style dimensions alone.
// Any other kind matches nothing.
bool relevant(int32_t kind, int32_t type)
{
    return kind == PROPERTY_LAYER || (kind == PROPERTY_TEXT_STYLE && text_like(type)) ||
           (kind == PROPERTY_DIM_STYLE && type == ENTITY_DIMENSION);
}

// Compacts the array in place and keeps the order: codes 8, 420, 62, 430 without 420 and 430
// become 8, 62 with count 2. A null record is left alone.
void remove_groups(PreservedRecord *p, int32_t code_a, int32_t code_b)
{
    if (!p) return;
    uint64_t kept = 0;
    for (uint64_t i = 0; i < p->groups.count; ++i) {
        DxfGroup g = p->groups.items[i];
        if (g.code != code_a && g.code != code_b)
            p->groups.items[kept++] = g;
    }
    p->groups.count = kept;
}

}  // namespace

int32_t selection_common_style(Document *doc, int32_t kind)
{
    Drawing *d = &doc->drawing;
    if (entity_list_count_selected(&d->entities) == 0)
        return kind == PROPERTY_LAYER ? d->current_layer
               : kind == PROPERTY_TEXT_STYLE ? d->current_text_style
                                             : d->current_dim_style;
    bool found = false;
    int32_t value = -1;
    const char *name = nullptr;
    for (uint64_t i = 0; i < d->entities.count; ++i) {
        const EntityRecord *e = &d->entities.items[i];
        if (!e->selected || !relevant(kind, e->type)) continue;
        int32_t v = kind == PROPERTY_LAYER ? e->layer : style_lookup(d, e->style, kind == PROPERTY_DIM_STYLE);
        if (!found) {
            found = true;
            value = v;
            name = e->style;
            continue;
        }
        // Styles must agree in name, ignoring case, as well as in the looked-up value. The first
        // mismatch settles the answer.
        if (v != value || (kind != PROPERTY_LAYER && str_compare_nocase(name, e->style) != 0)) return -2;
    }
    return found ? value : -1;
}

bool selection_set_style(Document *doc, int32_t kind, int32_t index, char *msg, size_t msg_size)
{
    Drawing *d = &doc->drawing;
    const int64_t size = kind == PROPERTY_LAYER ? (int64_t)d->layer_count
                         : kind == PROPERTY_TEXT_STYLE ? d->text_style_count
                                                       : d->dim_style_count;
    if (kind < 0 || kind > 2 || index < 0 || index >= size) return edit_fail(msg, msg_size, "Invalid property selection.");
    if (entity_list_count_selected(&d->entities) == 0) {
        if (kind == PROPERTY_LAYER) d->current_layer = index;
        else if (kind == PROPERTY_TEXT_STYLE) d->current_text_style = index;
        else d->current_dim_style = index;
        return edit_ok(msg, msg_size);
    }
    const char *style = kind == PROPERTY_TEXT_STYLE ? d->text_styles[index].name : d->dim_styles[index].name;
    bool changed = false;
    for (uint64_t i = 0; i < d->entities.count; ++i) {
        EntityRecord *e = &d->entities.items[i];
        if (!e->selected || !layer_index_editable(d, e->layer) || !relevant(kind, e->type)) continue;
        // Entities that already have the value are passed over, so setting the same value again
        // creates no undo step.
        if (kind == PROPERTY_LAYER ? e->layer == index : str_compare_nocase(e->style, style) == 0) continue;
        if (!changed) {
            undo_record(&doc->undo, d);
            // The pointer is taken again after the snapshot, because one fetched before it may no
            // longer be the right place to write.
            e = &d->entities.items[i];
            changed = true;
        }
        if (kind == PROPERTY_LAYER) {
            e->layer = index;
        } else {
            entity_set_style(e, style);
            if (text_like(e->type)) preserved_update(d, e);
        }
        entity_set_linetype(e, "BYLAYER");
    }
    if (!changed) return edit_fail(msg, msg_size, "No editable objects with a different value.");
    edit_commit(doc);
    return edit_ok(msg, msg_size);
}

// Takes no undo snapshot and makes no commit; a caller that needs either has to do it around this
// call.
void drawing_reset_linetypes(Drawing *d)
{
    for (uint64_t i = 0; i < d->entities.count; ++i)
        entity_set_linetype(&d->entities.items[i], "BYLAYER");
    for (uint64_t b = 0; b < d->block_count; ++b) {
        EntityList *list = &d->blocks[b].entities;
        for (uint64_t i = 0; i < list->count; ++i) entity_set_linetype(&list->items[i], "BYLAYER");
    }
}

void matchprop_apply(Document *doc, int64_t target)
{
    Drawing *d = &doc->drawing;
    const int64_t source = doc->target_entity;
    if (doc->command_step == 0 || source < 0 || (uint64_t)source >= d->entities.count) return;
    std::vector<uint64_t> targets;
    auto eligible = [&](uint64_t i) {
        return (int64_t)i != source && layer_index_editable(d, d->entities.items[i].layer);
    };
    // The targets are gathered before the selection is cleared below, since the flags are the only
    // record of them.
    if (target < 0) {
        for (uint64_t i = 0; i < d->entities.count; ++i)
            if (d->entities.items[i].selected && eligible(i)) targets.push_back(i);
    } else if ((uint64_t)target < d->entities.count && eligible((uint64_t)target)) {
        targets.push_back((uint64_t)target);
    }
    drawing_clear_selection(d);
    // A clone keeps the source values steady while the snapshot and the writes go on. It is owned
    // here and destroyed after the loop.
    EntityRecord src = entity_clone(&d->entities.items[source]);
    if (src.preserved) {
        const char *tc = dxf_groups_find(&src.preserved->groups, 420, nullptr);
        // A kept true colour takes precedence over the plain colour field. The mask keeps 24 bits,
        // so the text 16711680 becomes the flag plus 0xFF0000.
        if (tc) src.colour = kTrueColourFlag + (int32_t)(strtoll(tc, nullptr, 10) & 0xFFFFFF);
    }
    for (uint64_t i : targets) {
        // The flag lives as long as the command run, so several picks in one run share a single
        // undo step. A call without targets takes no snapshot.
        if (!doc->option_flag) {
            undo_record(&doc->undo, d);
            doc->option_flag = 1;
        }
        EntityRecord *e = &d->entities.items[i];
        e->layer = src.layer;
        e->colour = src.colour;
        e->lineweight = src.lineweight;
        e->linetype_scale = src.linetype_scale;
        entity_set_linetype(e, "BYLAYER");
        // Style and height pass only from text to text or from dimension to dimension; other pairs
        // get just the general properties.
        const bool texts = text_like(e->type) && text_like(src.type);
        if (texts || (e->type == ENTITY_DIMENSION && src.type == ENTITY_DIMENSION)) {
            entity_set_style(e, src.style);
            e->text_height = src.text_height;
            if (texts) preserved_update(d, e);
        }
        // The colour now lives in the colour field. A leftover 420 group would win over it when
        // this entity later serves as a source.
        remove_groups(e->preserved.edit(), 420, 430);
    }
    entity_destroy(&src);
    if (!targets.empty()) edit_commit(doc);
}
