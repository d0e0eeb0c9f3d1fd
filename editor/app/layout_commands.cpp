// Layout commands: the dispatcher of the paper-space commands, LAYOUT with its options, the
// typed answers of LAYOUT, EXPORTPDF, VPSCALE and ZOOM, and switching the current space.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/command_engine.h"
#include "app/command_line.h"
#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "model/undo.h"
#include "model/views.h"
#include "view/view_commands.h"
#include "ops/edit_commit.h"
#include "model/layouts.h"
#include "output/paper_commands.h"
#include "output/viewport.h"
#include "output/viewport_undo.h"

namespace {

// Runs the paper-space commands and moves the document between model space and its layouts.
// paper_command_dispatch takes a command word with its arguments and either acts at once or opens
// a prompt; layout_name_input takes the typed answers, and for LAYOUT it builds a complete command
// line from them and executes that. Layout edits try the change on a clone where it can fail, then
// record undo, edit and commit. Switching goes through layout_show, which saves the model view,
// activates the target and sets up the view and UCS. Layout numbers are 0 for Model and index + 1
// for layouts[].
constexpr size_t kOptionSize = 40;  // option word: at most 39 characters

void set_prompt(Document *doc, const char *text) { str_copy_bounded(doc->prompt, sizeof doc->prompt, text); }

// Compares with case, unlike word_is, because command names are stored in capitals here.
bool is(const Document *doc, const char *name) { return std::strcmp(doc->command_name, name) == 0; }

// Ignores case; b is an optional second spelling, such as a one-letter short form.
bool word_is(const char *text, const char *a, const char *b = nullptr)
{
    return !strcasecmp(text, a) || (b && !strcasecmp(text, b));
}

// Opens a command that waits for an answer. For LAYOUT, EXPORTPDF and VPSCALE the answer is
// handled in layout_name_input.
void start(Document *doc, const char *word, const char *prompt)
{
    command_begin(doc, word);
    set_prompt(doc, prompt);
}

// The first blank-separated word (cut to the buffer) and the rest after its blanks.
const char *first_word(const char *text, char *out, size_t size)
{
    while (*text == ' ' || *text == '\t') ++text;
    size_t n = 0;
    while (*text && *text != ' ' && *text != '\t') {
        // A word that does not fit is cut, but its remaining characters are still skipped, so they
        // do not turn up at the start of the argument. The returned rest keeps inner blanks: NEW
        // Plan A gives NEW and Plan A.
        if (n + 1 < size) out[n++] = *text;
        ++text;
    }
    out[n] = 0;
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

// Declared early because layout_delete calls it; the definition follows in the reopened unnamed
// namespace.
void layout_show(Document *doc, int n, bool save_model_view);

// The text goes through "%s", so a percent sign in it is not read as a format.
void log_error(Document *doc, const char *text) { log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", text); }

// active_layout counts from 1 while layouts[] counts from 0: an active_layout of 2 marks
// layouts[1] as current.
void layout_list(Document *doc)
{
    const Drawing *d = &doc->drawing;
    log_printf(doc, "Model");
    for (int i = 0; i < d->layout_count; ++i)
        log_printf(doc, "%s%s", d->layouts[i].name, d->active_layout == i + 1 ? " (current)" : "");
    log_printf(doc, "LAYOUT [Set/New/Rename/Copy/Delete] name; Rename/Copy use old|new.");
}

// The "old|new" argument; false after logging why.
bool split_old_new(Document *doc, const char *option, const char *arg, char *old_name, char *new_name)
{
    const char *bar = std::strchr(arg, '|');
    // The first bar splits the names: Plan|Plan B gives Plan and Plan B. A missing bar, an empty
    // old name or one too long for the buffer gives the usage line. The new name is not judged
    // here; the callers' trial run on a clone does that.
    const size_t n = bar ? (size_t)(bar - arg) : 0;
    if (!bar || n == 0 || n >= kNameSize) {
        log_printf(doc, "LAYOUT %s old name|new name", option);
        return false;
    }
    std::memcpy(old_name, arg, n);
    old_name[n] = 0;
    str_copy_bounded(new_name, kNameSize, bar + 1);
    if (layout_find(&doc->drawing, old_name) < 0) {
        log_error(doc, "Layout not found.");
        return false;
    }
    return true;
}

void layout_new(Document *doc, const char *name)
{
    char msg[256];
    // The creation is tried on a clone first, so a refused name costs neither a change to the
    // drawing nor an undo step. The second call repeats the same input on the same state, which is
    // why its result is not tested.
    Drawing *trial = drawing_clone(&doc->drawing);
    const bool ok = layout_create(trial, name, msg, sizeof msg);
    drawing_release(trial);
    if (!ok) {
        log_printf(doc, "%s", msg);
        return;
    }
    undo_record(&doc->undo, &doc->drawing);
    layout_create(&doc->drawing, name, msg, sizeof msg);
    edit_commit(doc);
    // The new layout is the last one, so the count is also its number for layout_switch: with
    // three layouts it is layouts[2], number 3.
    layout_switch(doc, doc->drawing.layout_count);
}

void layout_rename(Document *doc, const char *arg)
{
    char old_name[kNameSize], new_name[kNameSize], msg[256];
    if (!split_old_new(doc, "RENAME", arg, old_name, new_name)) return;
    const int i = layout_find(&doc->drawing, old_name);
    // Works on a copy of the whole record with just the name replaced, since layout_update takes a
    // complete record. As in layout_new, a clone takes the trial run.
    LayoutRecord r = doc->drawing.layouts[i];
    str_copy_bounded(r.name, sizeof r.name, new_name);
    Drawing *trial = drawing_clone(&doc->drawing);
    const bool ok = layout_update(trial, i, &r, msg, sizeof msg);
    drawing_release(trial);
    if (!ok) {
        log_printf(doc, "%s", msg);
        return;
    }
    undo_record(&doc->undo, &doc->drawing);
    layout_update(&doc->drawing, i, &r, msg, sizeof msg);
    edit_commit(doc);
}

void layout_copy(Document *doc, const char *arg)
{
    char old_name[kNameSize], new_name[kNameSize], msg[256];
    if (!split_old_new(doc, "COPY", arg, old_name, new_name)) return;
    // The trial only proves that the new name can be created. It runs before pspace_enter, so a
    // refusal also leaves the current space as it was.
    Drawing *trial = drawing_clone(&doc->drawing);
    const bool ok = layout_create(trial, new_name, msg, sizeof msg);
    drawing_release(trial);
    if (!ok) {
        log_printf(doc, "%s", msg);
        return;
    }
    pspace_enter(doc);
    Drawing *d = &doc->drawing;
    undo_record(&doc->undo, d);
    const int remembered = d->active_layout;
    // The loop below reads the source's entities from its block, while a current layout's entities
    // are worked on in d->entities, as mspace_command does. Making Model active first lets a copy
    // of the current layout find them in the block.
    layout_activate(d, 0);
    layout_create(d, new_name, msg, sizeof msg);
    const int from = layout_find(d, old_name);
    LayoutRecord &to = d->layouts[d->layout_count - 1];
    // Takes over the source's whole page description, then puts back what must stay the new
    // layout's own: name, block name and tab order. The handle is cleared so that two records do
    // not claim the same one.
    LayoutRecord r = d->layouts[from];
    str_copy_bounded(r.name, sizeof r.name, to.name);
    std::memcpy(r.block_name, to.block_name, sizeof r.block_name);
    r.tab_order = to.tab_order;
    r.dxf_handle = 0;
    to = r;
    const int32_t src = block_lookup(d, d->layouts[from].block_name);
    const int32_t dst = block_lookup(d, to.block_name);
    if (src >= 0 && dst >= 0) {
        const uint64_t n = d->blocks[src].entities.count;
        for (uint64_t k = 0; k < n; ++k) {
            // Each entity is cloned, so the copy shares none with the source, and it gives up the
            // source's handle and selection mark before it joins the new block.
            EntityRecord e = entity_clone(&d->blocks[src].entities.items[k]);
            e.dxf_handle = 0;
            e.selected = 0;
            entity_list_append_new(&d->blocks[dst].entities, e);
        }
    }
    // The copy was appended at the end, so the remembered number still means the same layout.
    layout_activate(d, remembered);
    edit_commit(doc);
}

// The kept layout dictionary: the entry "ACAD_LAYOUT" of the root dictionary; -1 when none.
int64_t layout_dictionary(const Drawing *d)
{
    // Works in two passes. The first finds the dictionary entry named ACAD_LAYOUT and takes the
    // value of the group after it, a handle; the second finds the OBJECTS record whose group 5 is
    // that handle. With 3 ACAD_LAYOUT followed by 350 1A, the result is the index of the record
    // with handle 1A.
    const char *entry = nullptr;
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &k = d->kept_records[i];
        if (std::strcmp(k.section, "OBJECTS") || !k.groups.count || std::strcmp(k.groups.items[0].value, "DICTIONARY"))
            continue;
        for (uint64_t g = 0; g + 1 < k.groups.count; ++g)
            if (k.groups.items[g].code == 3 && !std::strcmp(k.groups.items[g].value, "ACAD_LAYOUT"))
                entry = k.groups.items[g + 1].value;
    }
    if (!entry) return -1;
    const uint64_t h = dxf_handle_parse(entry);
    int64_t found = -1;
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &k = d->kept_records[i];
        // Handles are compared as parsed numbers, not as text; a record without group 5 counts as
        // handle 0.
        if (!std::strcmp(k.section, "OBJECTS") && dxf_handle_parse(dxf_groups_find(&k.groups, 5, "0")) == h)
            found = (int64_t)i;
    }
    return found;
}

// The record's groups are freed before the move overwrites it. Later records shift down by one, so
// any index above i held by a caller is stale afterwards.
void kept_record_remove(Drawing *d, uint64_t i)
{
    dxf_groups_free(&drawing_kept_edit(d)[i].groups);
    std::memmove(&drawing_kept_edit(d)[i], &drawing_kept_edit(d)[i + 1], sizeof(KeptRecord) * (d->kept_count - i - 1));
    d->kept_count--;
}

// The text of the last group 1 of a kept record, or "".
const char *last_group_1(const KeptRecord &k)
{
    // A DXF LAYOUT object holds its plot settings first, with a group 1 for the page setup name,
    // and the layout's own name in a later group 1. Taking the first match would compare the wrong
    // name.
    const char *name = "";
    for (uint64_t g = 0; g < k.groups.count; ++g)
        if (k.groups.items[g].code == 1) name = k.groups.items[g].value;
    return name;
}

// Removes a layout together with what belongs to it: its block, its entry in the layout
// dictionary, its kept LAYOUT and BLOCK_RECORD records and finally its own record. The document
// ends up in Model, whichever layout was current.
void layout_delete(Document *doc, const char *name)
{
    Drawing *d = &doc->drawing;
    const int found = layout_find(d, name);
    if (found < 0) {
        log_error(doc, "Layout not found; Model cannot be deleted.");
        return;
    }
    pspace_enter(doc);
    // Read before Model is activated, because active_layout is 0 afterwards. layout_show needs to
    // know whether the live view still belongs to a sheet.
    const bool was_paper = d->active_layout > 0;
    undo_record(&doc->undo, d);
    layout_activate(d, 0);
    // Copies, because the comparisons below need both names and the layout's record is overwritten
    // at the end.
    char layout_name[kNameSize], block_name[kNameSize];
    str_copy_bounded(layout_name, sizeof layout_name, d->layouts[found].name);
    str_copy_bounded(block_name, sizeof block_name, d->layouts[found].block_name);
    const int32_t b = block_lookup(d, block_name);
    if (b >= 0) {
        entity_list_free(&d->blocks[b].entities);
        std::memmove(&d->blocks[b], &d->blocks[b + 1], sizeof(BlockDefinition) * (d->block_count - (uint64_t)b - 1));
        d->block_count--;
    }
    // Only the layout dictionary's entry goes: a group or material entry of the same name stays.
    const int64_t dict = layout_dictionary(d);
    if (dict >= 0) {
        DxfGroupList *g = &drawing_kept_edit(d)[dict].groups;
        // x stays put after an erase, since the next pair has moved into its place. An entry is a
        // group 3 name followed by a 350 or 360 handle, and both go together.
        for (uint64_t x = 0; x + 1 < g->count;) {
            const int next = g->items[x + 1].code;
            if (g->items[x].code == 3 && !str_compare_nocase(g->items[x].value, layout_name) &&
                (next == 350 || next == 360))
                dxf_groups_erase(g, x, 2);
            else
                ++x;
        }
    }
    // Runs from the end down, so a removal shifts only records already checked. The test i-- > 0
    // also ends cleanly for the unsigned index and for an empty list.
    for (uint64_t i = d->kept_count; i-- > 0;) {
        const KeptRecord &k = d->kept_records[i];
        const char *type = k.groups.count && k.groups.items[0].code == 0 ? k.groups.items[0].value : "";
        const bool layout_object = !std::strcmp(k.section, "OBJECTS") && !std::strcmp(type, "LAYOUT") &&
                                   !str_compare_nocase(last_group_1(k), layout_name);
        const bool block_record = !std::strcmp(k.section, "TABLES") && !std::strcmp(k.table, "BLOCK_RECORD") &&
                                  !std::strcmp(type, "BLOCK_RECORD") &&
                                  !str_compare_nocase(dxf_groups_find(&k.groups, 2, ""), block_name);
        if (layout_object || block_record) kept_record_remove(d, i);
    }
    std::memmove(&d->layouts[found], &d->layouts[found + 1], sizeof(LayoutRecord) * (d->layout_count - found - 1));
    d->layout_count--;
    edit_commit(doc);
    // Coming from a layout, the live pan and scale are the sheet's, so false keeps them from being
    // saved as the model view. When Model was current, its view is saved as usual.
    layout_show(doc, 0, !was_paper);
}

// The argument is everything after the option word, so layout names with blanks need no quotes
// here.
void layout_option(Document *doc, const char *args)
{
    char option[kOptionSize];
    const char *arg = first_word(args, option, sizeof option);
    if (word_is(option, "?", "LIST")) {
        layout_list(doc);
    } else if (word_is(option, "SET")) {
        // Model has no record in layouts[], so it is matched by name before layout_find is asked.
        if (!str_compare_nocase(arg, "Model")) {
            layout_switch(doc, 0);
            return;
        }
        const int i = layout_find(&doc->drawing, arg);
        if (i < 0) log_error(doc, "Layout not found.");
        else layout_switch(doc, i + 1);
    } else if (word_is(option, "NEW")) {
        layout_new(doc, arg);
    } else if (word_is(option, "RENAME")) {
        layout_rename(doc, arg);
    } else if (word_is(option, "COPY")) {
        layout_copy(doc, arg);
    } else if (word_is(option, "DELETE")) {
        layout_delete(doc, arg);
    } else {
        log_printf(doc, "LAYOUT [Set/New/Rename/Copy/Delete/List]");
    }
}

// Wants at least one character before the suffix: 2xp passes, XP alone does not. Whether the front
// part is a number is not checked here.
bool is_xp_text(const char *text)
{
    const size_t n = std::strlen(text);
    return n > 2 && !strcasecmp(text + n - 2, "XP");
}

// A plain number sets the viewport scale and a factor ending in XP goes to zoom_xp. Other text
// does nothing, which layout_name_input relies on to keep the prompt waiting.
void vpscale_text(Document *doc, const char *text)
{
    double v;
    if (parse_number(text, &v)) vpscale_set(doc, v);
    else if (is_xp_text(text)) zoom_xp(doc, text);
}

void mspace_command(Document *doc)
{
    Drawing *d = &doc->drawing;
    if (d->model_space_in_layout) return;
    if (d->active_layout <= 0) {
        log_error(doc, "MSPACE requires a layout viewport.");
        return;
    }
    // only ends up as the last usable viewport and so is meaningful just when count is 1.
    int64_t last_selected = -1, only = -1;
    uint64_t count = 0;
    for (uint64_t i = 0; i < d->entities.count; ++i) {
        const EntityRecord &e = d->entities.items[i];
        // The type test comes first because side is read as viewport data. Viewport id 1 is the
        // sheet's own view in DXF, and status 0 is one that is off; neither can be entered.
        if (e.type != ENTITY_VIEWPORT || e.side->vp_id == 1 || e.side->vp_status == 0) continue;
        ++count;
        only = (int64_t)i;
        if (e.selected) last_selected = (int64_t)i;
    }
    // A selected viewport wins, the last one if several are selected. With none selected, a single
    // usable viewport is entered directly; none or several lead to the prompt.
    if (last_selected >= 0) mspace_enter(doc, last_selected);
    else if (count == 1) mspace_enter(doc, only);
    else start(doc, "MSPACE", "Select viewport to activate:");
}

}  // namespace

namespace {

// layout_switch; save_model_view is false when the live view is not model space's although the
// drawing already has model space current (a deleted current layout).
void layout_show(Document *doc, int n, bool save_model_view)
{
    // Leaves a viewport's model space first, so that active_layout and the live view below refer
    // to the sheet or to Model itself.
    pspace_enter(doc);
    Drawing *d = &doc->drawing;
    // The document holds the live UCS and view. When Model is left they are stored in the drawing,
    // and the Model branch below reads them back on return.
    if (d->active_layout == 0 && save_model_view) {
        d->ucs_origin = doc->ucs_origin;
        d->ucs_x_dir = doc->ucs_x_axis;
        d->ucs_y_dir = doc->ucs_y_axis;
        view_save(doc);
    }
    command_end(doc);
    if (!layout_activate(d, n)) {
        log_error(doc, "Layout not found.");
        return;
    }
    // Every switch starts from the world UCS: a sheet keeps it, while Model replaces it with the
    // stored one.
    doc->view_code = 0;
    doc->ucs_origin = Vec3{0, 0, 0};
    doc->ucs_x_axis = Vec3{1, 0, 0};
    doc->ucs_y_axis = Vec3{0, 1, 0};
    if (n > 0) {
        const LayoutRecord &L = d->layouts[n - 1];
        // Paper sizes are in millimetres; with paper_units 0 they are divided by 25.4 to give
        // inches.
        const double k = L.paper_units == 0 ? 25.4 : 1;
        const double w = L.paper_width / k, h = L.paper_height / k;
        // Fits the sheet with 40 pixels free on each side. A 297 x 210 sheet in a 1268 x 920 view
        // gives min(840/210, 1188/297) = 4, so pan_x and pan_y are both 40. The inner fmax avoids
        // division by zero for an empty paper size, and the 1e-8 floor keeps the scale positive in
        // a view under 80 pixels.
        const double aw = doc->view_width, ah = doc->view_height;
        const double scale =
            std::fmax(std::fmin((ah - 80) / std::fmax(h, 1), (aw - 80) / std::fmax(w, 1)), 1e-8);
        doc->view_scale = scale;
        doc->pan_x = (aw - w * scale) / 2;
        doc->pan_y = (ah - h * scale) / 2;
        log_printf(doc, "Current space: %s", L.name);
    } else {
        doc->ucs_origin = d->ucs_origin;
        doc->ucs_x_axis = d->ucs_x_dir;
        doc->ucs_y_axis = d->ucs_y_dir;
        // A drawing without stored axes has zero vectors here, which cannot span a plane, so the
        // world axes take over.
        if (vec3_length(doc->ucs_x_axis) < 1e-12 || vec3_length(doc->ucs_y_axis) < 1e-12) {
            doc->ucs_x_axis = Vec3{1, 0, 0};
            doc->ucs_y_axis = Vec3{0, 1, 0};
        }
        // If view_restore has nothing to give, the whole model is fitted into the view instead.
        if (!view_restore(doc)) view_zoom_extents(doc);
        log_printf(doc, "Current space: %s", "Model");
    }
}

}  // namespace

// n is 0 for Model, otherwise the layouts[] index plus 1. The live view is saved whenever Model is
// the space being left.
void layout_switch(Document *doc, int n) { layout_show(doc, n, true); }

// Returns true when the word is one of these commands, even if it then fails with a message, and
// false when it is not. The word must be in capitals, and args must point to a string, empty when
// there are no arguments.
bool paper_command_dispatch(Document *doc, const char *word, const char *args)
{
    if (!std::strcmp(word, "MSPACE")) {
        mspace_command(doc);
    } else if (!std::strcmp(word, "PSPACE")) {
        pspace_enter(doc);
    } else if (!std::strcmp(word, "VPSCALE")) {
        if (args[0]) vpscale_text(doc, args);
        else start(doc, "VPSCALE", "Paper/model scale factor or factorXP:");
    } else if (!std::strcmp(word, "EXPORTPDF")) {
        if (args[0]) exportpdf_run(doc, args);
        else start(doc, "EXPORTPDF", "PDF output filename:");
    } else if (!std::strcmp(word, "PLOTSTYLE")) {
        log_printf(doc, "Open Format > Plot Style Manager in the desktop application.");
    } else if (!std::strcmp(word, "PAGESETUP")) {
        log_printf(doc, "PAGESETUP: use File > Page Setup (Ctrl+P) in the desktop application.");
    } else if (!std::strcmp(word, "MVIEW") || !std::strcmp(word, "VPORTS")) {
        pspace_enter(doc);
        if (doc->drawing.active_layout <= 0) {
            log_error(doc, "MVIEW requires a paper-space layout. Use LAYOUT NEW name or LAYOUT SET name.");
            return true;
        }
        start(doc, "MVIEW", "Specify corner of viewport or [Fit/ON/OFF/Lock/Scale/Center/Twist/Delete]:");
        const char *rest = args;
        char w[kCommandTextSize];
        // Feeds the remaining words to the open command one by one, as if typed: MVIEW 0,0 100,50
        // answers with 0,0 and then 100,50. The loop ends when the words run out or when an answer
        // has finished MVIEW.
        while (is(doc, "MVIEW")) {
            rest = first_word(rest, w, sizeof w);
            if (!w[0]) break;
            command_text_input(doc, w);
        }
    } else if (!std::strcmp(word, "LAYOUT")) {
        if (args[0]) layout_option(doc, args);
        else start(doc, "LAYOUT", "Enter layout option [Set/New/Rename/Copy/Delete/List]:");
    } else {
        return false;
    }
    return true;
}

// Takes a typed answer for the command in progress and returns true when it was dealt with here.
// LAYOUT goes through command_step: 0 asks for the option, 1 for the name, 2 for the new name of
// RENAME and COPY.
bool layout_name_input(Document *doc, const char *text)
{
    if (is(doc, "EXPORTPDF")) {
        char path[kCommandTextSize];
        str_copy_bounded(path, sizeof path, text);
        // A failed export leaves the command open, so another file name can be typed.
        if (exportpdf_run(doc, path)) command_end(doc);
        return true;
    }
    if (is(doc, "VPSCALE")) {
        // Setting a scale always commits; other text leaves the prompt waiting.
        const uint64_t before = doc->revision;
        vpscale_text(doc, text);
        // The command name is checked again because the scale change may already have ended
        // VPSCALE.
        if (doc->revision != before && is(doc, "VPSCALE")) command_end(doc);
        return true;
    }
    if (is(doc, "ZOOM")) {
        // Only an XP factor is taken here; false leaves other ZOOM answers to the caller.
        if (!is_xp_text(text)) return false;
        zoom_xp(doc, text);
        command_end(doc);
        return true;
    }
    if (!is(doc, "LAYOUT")) return false;
    if (doc->command_step == 0) {
        const char *option = nullptr;
        // Listing does not advance the step, so the option prompt stays open.
        if (word_is(text, "LIST", "?")) {
            layout_list(doc);
            return true;
        }
        if (word_is(text, "N", "NEW")) option = "NEW";
        else if (word_is(text, "S", "SET")) option = "SET";
        else if (word_is(text, "R", "RENAME")) option = "RENAME";
        else if (word_is(text, "C", "COPY")) option = "COPY";
        else if (word_is(text, "D", "DELETE")) option = "DELETE";
        if (!option) {
            log_printf(doc, "Choose Set, New, Rename, Copy, Delete or List.");
            return true;
        }
        str_copy_bounded(doc->command_text, sizeof doc->command_text, option);
        doc->command_step = 1;
        set_prompt(doc, "Enter layout name:");
        return true;
    }
    char line[kCommandTextSize + kNameSize + 16];
    if (doc->command_step == 1) {
        if (std::strlen(text) >= kNameSize) {
            log_printf(doc, "Layout name is too long.");
            return true;
        }
        if (!std::strcmp(doc->command_text, "RENAME") || !std::strcmp(doc->command_text, "COPY")) {
            char kept[kCommandTextSize];
            // Parks the half-finished argument, bar included: RENAME and Plan A become "RENAME
            // Plan A|". The precisions bound both parts.
            std::snprintf(kept, sizeof kept, "%.39s %.95s|", doc->command_text, text);
            str_copy_bounded(doc->command_text, sizeof doc->command_text, kept);
            doc->command_step = 2;
            set_prompt(doc, "Enter new layout name:");
            return true;
        }
        std::snprintf(line, sizeof line, "LAYOUT %s %s", doc->command_text, text);
    } else {
        // No blank before the last part, since the parked text ends with the bar: Plan B completes
        // LAYOUT RENAME Plan A|Plan B.
        std::snprintf(line, sizeof line, "LAYOUT %s%s", doc->command_text, text);
    }
    // The line is a local copy, so ending the prompt cannot disturb it. Executing it as a command
    // line gives the prompted form the same checks as the one typed in full.
    command_end(doc);
    command_line_execute(doc, line);
    return true;
}
