// PASTECLIP and INSERTDRAWING.
#include "ops/merge.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/document.h"
#include "app/message_log.h"
#include "files/file_dispatch.h"
#include "model/drawing.h"
#include "model/entity_transform.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/text_style.h"
#include "model/undo.h"
#include "ops/block.h"
#include "ops/edit_commit.h"
#include "ops/selection_transform.h"

namespace {

// Target block name of the INSERT's source block, or null when the source defines none.
const char *mapped_block(const Drawing *source, const std::vector<std::string> &names, const char *name)
{
    // The names run parallel to the source's block table, so the index found in the source picks
    // the new name. The pointer leads into that vector and is good only while its strings stay
    // unchanged.
    int32_t b = block_lookup(source, name);
    return b < 0 ? nullptr : names[b].c_str();
}

// Turns the references of a copy from source terms into target terms. A layer index outside the
// map falls back to layer 0, and an INSERT of a block that the source does not define keeps its
// name.
void adopt_copy(EntityRecord *c, const Drawing *source, const std::vector<int32_t> &layer_map,
                const std::vector<std::string> &block_names)
{
    c->layer = c->layer >= 0 && (size_t)c->layer < layer_map.size() ? layer_map[c->layer] : 0;
    if (c->type == ENTITY_INSERT) {
        const char *name = mapped_block(source, block_names, c->name);
        if (name) entity_set_name(c, name);
    }
}

// Owned attributes of copied INSERTs name the copies' new DXF handles.
void remap_owners(EntityList *list, uint64_t first, const std::unordered_map<uint64_t, uint64_t> &owners)
{
    if (owners.empty()) return;
    // Starts at the first copy: entities the list held before may carry handles equal to source
    // handles and must not be remapped.
    for (uint64_t i = first; i < list->count; ++i) {
        EntityRecord *e = &list->items[i];
        if (!e->preserved) continue;
        uint64_t h = dxf_handle_parse(dxf_groups_find(&e->preserved->groups, 330, "0"));
        auto it = owners.find(h);
        // A matching 330 handle is not enough; entity_owned_by must also confirm the ownership
        // before the owner is rewritten.
        if (it != owners.end() && entity_owned_by(e->type, e->preserved, h))
            preserved_remap_owner(e, h, it->second);
    }
}

}  // namespace

// Works in dependency order: tables first, then empty blocks, then block contents, then the loose
// entities, so that each copy finds its layer and block name already mapped. Text and dimension
// styles are not merged here; doc_insert_drawing does that beforehand.
void drawing_merge(Drawing *target, const Drawing *source, Vec3 point)
{
    for (int32_t i = 0; i < source->linetype_count; ++i) {
        // On a name clash the target's own linetype wins. Once the table is full, further new
        // linetypes are left out.
        if (linetype_lookup(target, source->linetypes[i].name) >= 0) continue;
        if (target->linetype_count >= kMaxLinetypes) continue;
        target->linetypes[target->linetype_count++] = source->linetypes[i];
    }
    std::vector<int32_t> layer_map(source->layer_count);
    for (uint64_t i = 0; i < source->layer_count; ++i) {
        const LayerRecord *l = &source->layers[i];
        int32_t found = layer_lookup(target, l->name);
        if (found < 0) {
            found = layer_ensure(target, l->name, l->colour);
            // Copying the whole source record also overwrites the name, so the one layer_ensure
            // stored is saved first and put back afterwards. A layer that already exists keeps the
            // target's properties.
            char name[kNameSize];
            str_copy_bounded(name, sizeof name, target->layers[found].name);
            target->layers[found] = *l;
            str_copy_bounded(target->layers[found].name, sizeof name, name);
        }
        layer_map[i] = found;
    }
    std::vector<std::string> block_names(source->block_count);
    std::vector<int32_t> block_index(source->block_count);
    for (uint64_t b = 0; b < source->block_count; ++b) {
        char candidate[kNameSize];
        str_copy_bounded(candidate, sizeof candidate, source->blocks[b].name);
        // Tries DOOR, then DOOR_P1, DOOR_P2 and so on until the name is free. Earlier source
        // blocks are already in the target, so the search avoids their new names too.
        for (unsigned k = 1; block_lookup(target, candidate) >= 0; ++k)
            snprintf(candidate, sizeof candidate, "%.70s_P%u", source->blocks[b].name, k);
        block_names[b] = candidate;
        // All blocks are appended before any is filled, because an INSERT inside one block may
        // name a block further down the table. Indices are kept rather than pointers, since
        // appending may move the block array.
        block_index[b] = block_append(target, candidate, source->blocks[b].base_point);
    }
    // One batch spans block contents and loose entities, and it must be ended after the last copy.
    XdictionaryCloneBatch batch;
    xdictionary_clone_batch_begin(&batch, target, source);
    for (uint64_t b = 0; b < source->block_count; ++b) {
        const EntityList *list = &source->blocks[b].entities;
        EntityList *dst = &target->blocks[block_index[b]].entities;
        const uint64_t first = dst->count;
        std::unordered_map<uint64_t, uint64_t> owners;
        for (uint64_t i = 0; i < list->count; ++i) {
            EntityRecord c = entity_clone(&list->items[i]);
            // The handle must be read before the batch call, since the value read from the same
            // field afterwards is taken as the copy's new handle. Zero means there is nothing to
            // remap.
            const uint64_t old = c.type == ENTITY_INSERT && c.preserved ? c.dxf_handle : 0;
            xdictionary_clone_batch(&batch, &c);
            if (old) owners[old] = c.dxf_handle;
            c.selected = 0;
            adopt_copy(&c, source, layer_map, block_names);
            entity_list_append_new(dst, c);
        }
        // Runs only after the whole list is copied, so an attribute may stand before the INSERT
        // that owns it. The map is per list: owners are looked for among the INSERTs of the same
        // list.
        remap_owners(dst, first, owners);
    }
    // Clearing the old selection first leaves exactly the pasted entities selected.
    for (uint64_t i = 0; i < target->entities.count; ++i) target->entities.items[i].selected = 0;
    // Only loose entities are moved. Block contents stay in block coordinates, and their INSERTs
    // carry the displacement.
    const Xform move = xform_translation(point);
    const uint64_t first = target->entities.count;
    std::unordered_map<uint64_t, uint64_t> owners;
    for (uint64_t i = 0; i < source->entities.count; ++i) {
        EntityRecord c = entity_clone_transformed(&source->entities.items[i], move);
        const uint64_t old = c.type == ENTITY_INSERT && c.preserved ? c.dxf_handle : 0;
        xdictionary_clone_batch(&batch, &c);
        if (old) owners[old] = c.dxf_handle;
        adopt_copy(&c, source, layer_map, block_names);
        c.selected = 1;
        entity_list_append_new(&target->entities, c);
    }
    remap_owners(&target->entities, first, owners);
    xdictionary_clone_batch_end(&batch);
    target->change_stamp++;
}

bool clipboard_paste(Document *doc, Vec3 point)
{
    // An empty clipboard pastes nothing: no undo step, no change.
    if (!doc->clipboard || doc->clipboard->entities.count == 0) return false;
    // Recorded before the merge, so that undo returns to the drawing without the copies.
    undo_record(&doc->undo, &doc->drawing);
    drawing_merge(&doc->drawing, doc->clipboard, point);
    edit_commit(doc);
    return true;
}

namespace {

// Names are not compared, since the caller has already matched them. Numbers must be exactly
// equal; the font file ignores case.
bool same_text_style(const StyleRecord *a, const StyleRecord *b)
{
    return str_compare_nocase(a->font_file, b->font_file) == 0 && a->text_height == b->text_height &&
           a->width_factor == b->width_factor;
}

bool same_dim_style(const StyleRecord *a, const StyleRecord *b)
{
    if (!same_text_style(a, b)) return false;
// Each field listed here decides whether two styles may share one name. A StyleRecord field left
// out of the list would let styles that differ in it count as equal, and the target's value would
// apply to the inserted dimensions.
#define SAME(f) (a->f == b->f)
    return SAME(size) && SAME(decimals) && SAME(arrow_kind) && SAME(text_ratio) && SAME(ext_offset) &&
           SAME(ext_beyond) && SAME(baseline_spacing) && SAME(text_gap) && SAME(overall_scale) &&
           SAME(measure_scale) && SAME(dimline_extension) && SAME(round_off) && SAME(alt_factor) &&
           SAME(tol_plus) && SAME(tol_minus) && SAME(tol_text_factor) && SAME(angle_unit) &&
           SAME(angle_decimals) && SAME(arc_symbol) && SAME(leader_arrow_kind) && SAME(centre_mark) &&
           SAME(linear_unit) && SAME(zero_suppress) && SAME(alt_decimals) && SAME(dimline_colour) &&
           SAME(extline_colour) && SAME(text_colour) && SAME(text_above) && SAME(text_inside_horizontal) &&
           SAME(text_outside_horizontal) && SAME(suppress_dimline1) && SAME(suppress_dimline2) &&
           SAME(suppress_extline1) && SAME(suppress_extline2) && SAME(force_line_inside) && SAME(alt_units) &&
           SAME(tolerances) && SAME(limits) && strcmp(a->post_template, b->post_template) == 0 &&
           strcmp(a->alt_post_template, b->alt_post_template) == 0;
#undef SAME
}

// Maps each style of the source table into the target's table; false when it would overflow.
bool merge_styles(Drawing *target, const Drawing *source, bool dimension, std::vector<std::string> *finals)
{
    const StyleRecord *styles = dimension ? source->dim_styles : source->text_styles;
    const int32_t count = dimension ? source->dim_style_count : source->text_style_count;
    StyleRecord *table = dimension ? target->dim_styles : target->text_styles;
    int32_t *table_count = dimension ? &target->dim_style_count : &target->text_style_count;
    finals->assign(count, std::string());
    for (int32_t i = 0; i < count; ++i) {
        const StyleRecord *s = &styles[i];
        char candidate[kNameSize];
        str_copy_bounded(candidate, sizeof candidate, s->name);
        // Three outcomes for a candidate: a free name takes a copy of the style, an equal
        // definition is reused, and a different one leads to the next name. If STANDARD differs in
        // the target, STANDARD_DXF1 is tried; a second insert of the same file finds that style
        // equal and adds nothing.
        for (unsigned k = 1;; ++k) {
            int32_t found = style_lookup(target, candidate, dimension);
            if (found < 0) {
                // Styles added before the overflow stay in the target, so the caller must pass a
                // drawing it can throw away.
                if (*table_count >= kMaxStyles) return false;
                table[*table_count] = *s;
                str_copy_bounded(table[*table_count].name, kNameSize, candidate);
                ++*table_count;
                break;
            }
            if (dimension ? same_dim_style(&table[found], s) : same_text_style(&table[found], s)) break;
            snprintf(candidate, sizeof candidate, "%.70s_DXF%u", s->name, k);
        }
        (*finals)[i] = candidate;
    }
    return true;
}

void rename_styles(EntityList *list, const Drawing *source, bool dimension, const std::vector<std::string> &finals)
{
    const StyleRecord *styles = dimension ? source->dim_styles : source->text_styles;
    const EntityType type = dimension ? ENTITY_DIMENSION : ENTITY_TEXT;
    for (uint64_t i = 0; i < list->count; ++i) {
        EntityRecord *e = &list->items[i];
        if (e->type != type) continue;
        for (size_t s = 0; s < finals.size(); ++s)
            if (str_compare_nocase(e->style, styles[s].name) == 0) {
                // Stopping at the first match matters: if A became A_DXF1 and the source also has
                // a style A_DXF1, going on would rename the entity a second time.
                entity_set_style(e, finals[s].c_str());
                break;
            }
    }
}

// Works on single bytes and keeps ASCII only, so a two-byte UTF-8 letter turns into two
// underscores.
bool name_char_kept(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

void insert_drawing_block_name(const char *path, char *out, size_t out_size)
{
    const char *base = path;
    for (const char *p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    // A path ending in a separator, or a file name that starts with a dot, leaves no usable stem.
    if (!*base || *base == '.') {
        str_copy_bounded(out, out_size, "DRAWING");
        return;
    }
    size_t n = 0;
    // Stops at the first dot, not the last: "plans/ground floor.v2.dxf" gives "ground_floor". The
    // second bound keeps a byte for the terminator, and with out_size 0 nothing is written.
    for (const char *p = base; *p && *p != '.' && n < 70 && n + 1 < out_size; ++p) out[n++] = name_char_kept(*p) ? *p : '_';
    if (out_size) out[n < out_size ? n : out_size - 1] = 0;
}

// Builds the result on a clone and hands it to the document only at the end, so every failure path
// leaves the drawing as it was and just has to free the scratch drawing and the clone.
bool doc_insert_drawing(Document *doc, const char *path, char *msg, size_t msg_size, double scale,
                        double angle_deg, Vec3 point)
{
    if (!std::isfinite(scale) || !(scale > 0) || !std::isfinite(angle_deg) || !std::isfinite(point.x) ||
        !std::isfinite(point.y) || !std::isfinite(point.z))
        return edit_fail(msg, msg_size, "Invalid drawing insertion point, scale or angle.");
    Drawing scratch;
    drawing_init(&scratch);
    char reader[512] = "";
    if (!drawing_file_open_auto(path, &scratch, reader, sizeof reader)) {
        drawing_free(&scratch);
        return edit_fail(msg, msg_size, reader);
    }
    if (scratch.entities.count == 0) {
        drawing_free(&scratch);
        return edit_fail(msg, msg_size, "The drawing contains no supported model-space entities.");
    }
    Drawing *clone = drawing_clone(&doc->drawing);
    std::vector<std::string> text_finals, dim_finals;
    if (!merge_styles(clone, &scratch, false, &text_finals) || !merge_styles(clone, &scratch, true, &dim_finals)) {
        drawing_release(clone);
        drawing_free(&scratch);
        return edit_fail(msg, msg_size, "Too many styles to insert this drawing without losing definitions.");
    }
    // Must come before drawing_merge, which copies the entities with whatever style names they
    // carry. The scratch style table keeps its old names, so it still serves as the lookup key.
    for (int pass = 0; pass < 2; ++pass) {
        const bool dimension = pass == 1;
        const std::vector<std::string> &finals = dimension ? dim_finals : text_finals;
        rename_styles(&scratch.entities, &scratch, dimension, finals);
        for (uint64_t b = 0; b < scratch.block_count; ++b)
            rename_styles(&scratch.blocks[b].entities, &scratch, dimension, finals);
    }
    // The merge appends to the end of the entity list, so everything from this index on came from
    // the file.
    const uint64_t before = clone->entities.count;
    drawing_merge(clone, &scratch, Vec3{0, 0, 0});
    char base[kNameSize];
    insert_drawing_block_name(path, base, sizeof base);
    char name[kNameSize];
    str_copy_bounded(name, sizeof name, base);
    // Searched after the merge, so that the name also avoids the blocks the file brought along: a
    // second "plan" becomes "plan_1".
    for (unsigned k = 1; block_lookup(clone, name) >= 0; ++k) snprintf(name, sizeof name, "%.70s_%u", base, k);
    // The file's insertion base becomes the block's base point, which is the point that lands on
    // the requested position.
    int32_t b = block_append(clone, name, scratch.insertion_base);
    EntityList *block = &clone->blocks[b].entities;
    for (uint64_t i = before; i < clone->entities.count; ++i) {
        EntityRecord e = clone->entities.items[i];
        e.selected = 0;
        entity_list_append_new(block, e);
    }
    // The records were moved, not cloned: the block now owns their data. Cutting the count without
    // freeing them prevents two owners of the same memory.
    clone->entities.count = before;
    drawing_free(&scratch);
    if (!block_insert(clone, name, msg, msg_size, scale, scale, angle_deg, point)) {
        drawing_release(clone);
        return false;
    }
    EntityRecord &placed = clone->entities.items[clone->entities.count - 1];
    // block_insert is given only two scale factors; the third is set here to the same value, so
    // the block scales uniformly.
    entity_set_scales(&placed, placed.side->scale_x, placed.side->scale_y, scale);
    for (uint64_t i = 0; i < clone->entities.count; ++i) clone->entities.items[i].selected = 0;
    document_adopt_drawing(doc, clone);
    // The reader's text can be filled on success as well, and is then passed on to the log.
    if (reader[0]) log_printf(doc, "%s", reader);
    log_printf(doc, "Inserted drawing as block: %s", name);
    return edit_ok(msg, msg_size);
}
