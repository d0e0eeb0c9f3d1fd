// Typed input to the running command: point modifiers, typed points, selection keywords and the
// commands that take names, files and answers.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "app/command_engine.h"
#include "app/command_line.h"
#include "app/command_state.h"
#include "app/command_steps.h"
#include "app/document.h"
#include "app/document_files.h"
#include "app/message_log.h"
#include "app/options.h"
#include "model/fs.h"
#include "files/file_dispatch.h"
#include "model/image.h"
#include "model/memory.h"
#include "ops/text_edit.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"
#include "ops/merge.h"
#include "output/paper_commands.h"
#include "view/osnap.h"

namespace {

// Routes one line of typed text to whatever the running command is waiting for. command_text_input
// tries a fixed chain of handlers; each takes the text or lets it fall through, down to plain
// points and numbers at the end. The handlers keep nothing between calls: command name, step,
// substate, prompt and stored path live in the Document, so a dialogue of several answers advances
// by changing command_step. The order of the chain matters, because one word can mean different
// things to different handlers. reject logs a message and returns false without touching the step,
// so the same question can be answered again.
bool is(const Document *doc, const char *name) { return strcmp(doc->command_name, name) == 0; }

bool word_is(const char *text, const char *word) { return str_compare_nocase(text, word) == 0; }

void set_prompt(Document *doc, const char *text) { str_copy_bounded(doc->prompt, sizeof doc->prompt, text); }

bool reject(Document *doc, const char *message)
{
    log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", message);
    return false;
}

// An entity can be picked by keyword only when its layer is on and unlocked. An index outside the
// table counts as layer 0, and a drawing without layers accepts everything.
bool layer_usable(const Drawing *d, int32_t layer)
{
    if (d->layer_count == 0) return true;
    if (layer < 0 || (uint64_t)layer >= d->layer_count) layer = 0;
    return d->layers[layer].on && !d->layers[layer].locked;
}

// Zero means the text is no modifier, so command_text_input can test the result as a condition and
// pass any other code to point_modifier_push.
int32_t modifier_kind(const char *text)
{
    if (word_is(text, "FROM")) return 1;
    if (word_is(text, "M2P") || word_is(text, "MTP")) return 2;
    if (word_is(text, ".X")) return 3;
    if (word_is(text, ".Y")) return 4;
    return 0;
}

// Keywords are tried before parse_point, and text that is neither is refused. A recognised keyword
// returns true even when it changes no entity.
bool selection_keyword(Document *doc, const char *text)
{
    EntityList *space = &doc->drawing.entities;
    // In remove mode the same keywords clear the selected flag instead of setting it, so ALL then
    // deselects.
    uint8_t flag = doc->selection_remove ? 0 : 1;
    if (word_is(text, "ALL") || word_is(text, "A")) {
        // Only records whose flag changes are written, so chunks shared with undo steps stay shared.
        const EntityList *read = space;
        for (uint64_t i = 0; i < space->count; ++i) {
            const EntityRecord &e = read->items[i];
            if (e.selected != flag && layer_usable(&doc->drawing, e.layer)) space->items[i].selected = flag;
        }
        return true;
    }
    if (word_is(text, "PREVIOUS") || word_is(text, "P")) {
        // The stored selection is a list of entity indexes, which mean something only for the
        // drawing state they were taken from. A different change stamp therefore refuses the whole
        // list.
        if (doc->previous_selection_stamp != doc->drawing.change_stamp)
            return reject(doc, "Previous selection is no longer available after this drawing change.");
        for (uint64_t k = 0; k < doc->previous_selection_count; ++k) {
            uint64_t i = doc->previous_selection[k];
            if (i < space->count && layer_usable(&doc->drawing, space->items[i].layer))
                space->items[i].selected = flag;
        }
        return true;
    }
    if (word_is(text, "LAST") || word_is(text, "L")) {
        // Counts down from the end without letting the unsigned index go below zero: with 3
        // entities it visits 2, 1, 0, and with none the body never runs. Entities on unusable
        // layers are passed over, so LAST can reach further back than the final record.
        for (uint64_t i = space->count; i-- > 0;)
            if (layer_usable(&doc->drawing, space->items[i].layer)) {
                space->items[i].selected = flag;
                break;
            }
        return true;
    }
    if (word_is(text, "REMOVE") || word_is(text, "R")) {
        doc->selection_remove = 1;
        set_prompt(doc, "Remove objects [Add/All/Last/Window/Crossing]:");
        return true;
    }
    // ADD has no one-letter form here because A is already taken by ALL above.
    if (word_is(text, "ADD")) {
        doc->selection_remove = 0;
        set_prompt(doc, "Select objects [All/Last/Window/Crossing/Remove]:");
        return true;
    }
    if (word_is(text, "W") || word_is(text, "WINDOW") || word_is(text, "C") || word_is(text, "CROSSING")) {
        // The first letter is enough, since the four accepted words start with either W or C: 1
        // stands for window and 2 for crossing.
        doc->selection_window_mode = (text[0] == 'W' || text[0] == 'w') ? 1 : 2;
        set_prompt(doc, "Specify first selection corner:");
        return true;
    }
    Vec3 p;
    if (parse_point(doc, text, &p)) {
        command_point_input(doc, p);
        return true;
    }
    return reject(doc, "Choose an object, a selection option, or Enter to finish selection.");
}

// Dimension text and text angle of the linear dimension commands; true when taken.
bool dimension_text_option(Document *doc, const char *text)
{
    // Only commands starting with DIM get these options, without DIMSTYLE and the object
    // dimensions. Up to step 1 the text is left for the point handlers.
    const char *c = doc->command_name;
    if (strncmp(c, "DIM", 3) != 0 || strcmp(c, "DIMSTYLE") == 0 || command_is_object_dimension(c)) return false;
    if (doc->command_step <= 1) return false;
    EntityRecord *dim = &doc->scratch_entity;
    // Pending answers are handled before the option words, so a dimension text of "A" or "T" is
    // stored as content and does not open another option.
    if (doc->command_substate == 10) {
        entity_set_text(dim, text);
        doc->command_substate = 0;
        set_prompt(doc, "Dimension line location:");
        return true;
    }
    if (doc->command_substate == 11) {
        char *end = nullptr;
        double a = strtod(text, &end);
        // strtod must consume the whole text: "30" passes, "30x" and an empty string do not. The
        // finite test is needed because strtod also reads "inf" and "nan". After a bad angle the
        // substate stays 11, so the next text is tried as an angle again.
        if (end != text && *end == 0 && std::isfinite(a)) {
            dim->rotation = a;
            doc->command_substate = 0;
        } else {
            log_printf(doc, "Enter a text angle.");
        }
        return true;
    }
    if (word_is(text, "T") || word_is(text, "TEXT") || word_is(text, "M") || word_is(text, "MTEXT")) {
        doc->command_substate = 10;
        set_prompt(doc, "Dimension text (<> inserts measurement):");
        return true;
    }
    if (word_is(text, "A") || word_is(text, "ANGLE")) {
        doc->command_substate = 11;
        snprintf(doc->prompt, sizeof doc->prompt, "Text angle <%.12g>:", dim->rotation);
        return true;
    }
    return false;
}

// A failed export leaves the command running, so another path can be typed. The quotes are removed
// in a local copy because the input is const.
bool export_input(Document *doc, const char *text)
{
    char path[kTypedTextSize];
    str_copy_bounded(path, sizeof path, text);
    text_unquote(path);
    bool ok = document_export(doc, path);
    if (ok) command_end(doc);
    return ok;
}

bool surftab_input(Document *doc, const char *text)
{
    bool first = is(doc, "SURFTAB1");
    int low = first ? 3 : 2;
    double v;
    // The value is tested as a double before the casts below. 6.5 fails because its floor is 6,
    // and NaN fails because it differs from everything, itself included.
    if (!parse_number(text, &v) || v != std::floor(v) || v < low || v > 256) {
        log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s requires an integer from %d to 256.", doc->command_name, low);
        return false;
    }
    if (first)
        doc->options.surftab1 = (int32_t)v;
    else
        doc->options.surftab2 = (int32_t)v;
    // With no options path the value lasts only in memory. A failed write is logged, but the new
    // setting stays in force and the command still ends.
    if (doc->options_path[0]) {
        char msg[256];
        if (!options_write(&doc->options, doc->options_path, msg, sizeof msg))
            log_printf_level(doc, KV_E_IO, "%s", msg);
    }
    log_printf(doc, "%s = %d", doc->command_name, (int)v);
    command_end(doc);
    return true;
}

bool wipeoutframe_input(Document *doc, const char *text)
{
    double v;
    if (!parse_number(text, &v) || (v != 0 && v != 1 && v != 2)) return reject(doc, "Enter 0, 1 or 2.");
    // The undo step is recorded before the assignment, so that it holds the old frame value.
    undo_record(&doc->undo, &doc->drawing);
    doc->drawing.wipeout_frame = (int32_t)v;
    edit_commit(doc);
    command_end(doc);
    return true;
}

// LENGTH, SECTIONPROPS and AREA: text height, TEXT and OBJECT; true when taken.
bool inquiry_option(Document *doc, const char *text, bool *accepted)
{
    *accepted = true;
    // At step 4 all text is an answer to the height prompt. A bad height is logged and still
    // counts as taken, so it never reaches the later handlers, and the step stays at 4.
    if (doc->command_step == 4) {
        char *end = nullptr;
        double h = strtod(text, &end);
        if (end != text && *end == 0 && std::isfinite(h) && h > 0) {
            doc->inquiry_height = h;
            inquiry_height_save(doc);
            inquiry_insert_text(doc);
        } else {
            log_printf_level(doc, KV_E_INVALID_ARGUMENT, "Text height must be positive.");
        }
        return true;
    }
    // TEXT needs a finished result to write. Without one the word falls through to the rest of the
    // chain.
    if ((word_is(text, "TEXT") || word_is(text, "T")) && doc->inquiry_result_pending) {
        doc->command_step = 3;
        set_prompt(doc, "Text insertion point:");
        return true;
    }
    if (is(doc, "AREA") && (word_is(text, "OBJECT") || word_is(text, "O"))) {
        doc->command_step = 10;
        // Switching to object mode drops the corners picked so far, so they cannot mix with the
        // object's area.
        doc->point_list_count = 0;
        set_prompt(doc, "Select closed object:");
        return true;
    }
    return false;
}

void current_folder_base(char *out, size_t size)
{
    char cwd[kPathSize];
    // The 2 bytes held back make room for the "/." added below. The longest folder getcwd can
    // return has kPathSize - 3 characters, which puts the final zero in the last byte of the
    // buffer. A folder "/work" becomes "/work/."; if getcwd fails, the base is "./.".
    if (!getcwd(cwd, sizeof cwd - 2)) str_copy_bounded(cwd, sizeof cwd, ".");
    size_t n = strlen(cwd);
    cwd[n] = '/';
    cwd[n + 1] = '.';
    cwd[n + 2] = 0;
    str_copy_bounded(out, size, cwd);
}

// Steps 0, 2 and 3 take the file, the width and the angle. At other steps taken becomes false, so
// command_text_input goes on and can read the insertion point as an ordinary point.
bool imageattach_input(Document *doc, const char *text, bool *taken)
{
    *taken = true;
    if (doc->command_step == 0) {
        char name[kTypedTextSize], base[kPathSize], resolved[kCommandTextSize];
        str_copy_bounded(name, sizeof name, text);
        text_unquote(name);
        current_folder_base(base, sizeof base);
        ImageBuffer image{};
        // The image is loaded here only to prove that it can be read and to learn its size. The
        // pixels are freed a few lines below, and the resolved path is what the later steps use.
        if (!resolve_path(base, name, resolved, sizeof resolved) || !load_image(&image, resolved))
            return reject(doc, "Cannot read image. Use PNG, JPEG or uncompressed 24/32-bit BMP (up to 16 megapixels).");
        str_copy_bounded(doc->command_text, sizeof doc->command_text, resolved);
        // This point slot carries the pixel width and height, not a position, until the last step
        // builds the entity.
        doc->step_points[1] = Vec3{(double)image.width, (double)image.height, 0};
        image_free(&image);
        doc->command_step = 1;
        set_prompt(doc, "Image insertion point (lower-left corner):");
        return true;
    }
    if (doc->command_step != 2 && doc->command_step != 3) {
        *taken = false;
        return false;
    }
    double v;
    if (!parse_number(text, &v)) return reject(doc, "Enter a positive width or a finite rotation angle.");
    if (doc->command_step == 2) {
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!(v > 1e-9 && v <= 1e12)) return reject(doc, "Enter a positive width or a finite rotation angle.");
        doc->command_value = v;
        doc->command_step = 3;
        set_prompt(doc, "Image rotation angle <0>:");
        return true;
    }
    double a = v * 3.14159265358979323846 / 180;
    double pw = doc->step_points[1].x, ph = doc->step_points[1].y;
    EntityRecord e = entity_init(ENTITY_IMAGE, doc->drawing.current_layer);
    e.p0 = doc->step_points[0];
    e.side.edit()->image_width = (int32_t)pw;
    e.side.edit()->image_height = (int32_t)ph;
    size_t n = strlen(doc->command_text) + 1;
    // The entity gets its own heap copy of the path, because command_text belongs to the document
    // and is reused by other commands.
    e.side.edit()->image_path = (char *)mem_alloc_checked(n);
    memcpy(e.side.edit()->image_path, doc->command_text, n);
    Vec3 x = doc->ucs_x_axis, y = doc->ucs_y_axis;
    double width = doc->command_value;
    // p1 and p2 are edge vectors, not corners: p1 is the width along the rotated UCS x axis, p2
    // the height at right angles to it, scaled to keep the pixel proportions. In the default UCS,
    // a 400 by 200 image of width 10 gives (10,0,0) and (0,5,0) at 0 degrees, and (0,10,0) and
    // (-5,0,0) at 90.
    e.p1 = vec3_scale(width, vec3_add(vec3_scale(std::cos(a), x), vec3_scale(std::sin(a), y)));
    e.p2 = vec3_scale(width * ph / (pw > 0 ? pw : 1),
                      vec3_sub(vec3_scale(std::cos(a), y), vec3_scale(std::sin(a), x)));
    command_add_entity(doc, true, e);
    command_end(doc);
    return true;
}

// Follows the same step scheme as imageattach_input: file at 0, scale at 2, angle at 3, with the
// insertion point left to the general point handling.
bool insertdrawing_input(Document *doc, const char *text, bool *taken)
{
    *taken = true;
    if (doc->command_step == 0) {
        char name[kTypedTextSize], msg[512];
        str_copy_bounded(name, sizeof name, text);
        text_unquote(name);
        // The file is read into a separate drawing, so an unreadable or empty one is released
        // without touching the document or an earlier preview.
        Drawing *tmp = (Drawing *)mem_calloc_checked(1, sizeof(Drawing));
        drawing_init(tmp);
        bool read = drawing_file_open_auto(name, tmp, msg, sizeof msg);
        bool has_entities = read && tmp->entities.count > 0;
        if (!read || !has_entities) {
            drawing_release(tmp);
            return reject(doc, !read ? msg : "Drawing has no supported model-space entities.");
        }
        // Kept for the preview until the command ends, so frames never read the file.
        drawing_release(doc->insert_preview);
        // The document now owns the drawing; document_free releases it if it is still there.
        doc->insert_preview = tmp;
        str_copy_bounded(doc->command_text, sizeof doc->command_text, name);
        doc->command_step = 1;
        set_prompt(doc, "Drawing insertion point:");
        return true;
    }
    if (doc->command_step != 2 && doc->command_step != 3) {
        *taken = false;
        return false;
    }
    double v;
    if (!parse_number(text, &v)) return reject(doc, "Enter a valid scale or angle.");
    if (doc->command_step == 2) {
        if (!(v > 0)) return reject(doc, "Enter a valid scale or angle.");
        doc->command_value = v;
        doc->command_step = 3;
        set_prompt(doc, "Insertion angle <0>:");
        return true;
    }
    char msg[512];
    // The typed angle is relative to the UCS, so the direction of its x axis is added in degrees.
    // With that axis at (0,1,0) the UCS angle is 90, and a typed 30 is passed on as 120.
    double ucs_angle = std::atan2(doc->ucs_x_axis.y, doc->ucs_x_axis.x) * 180 / 3.14159265358979323846;
    if (!doc_insert_drawing(doc, doc->command_text, msg, sizeof msg, doc->command_value, v + ucs_angle,
                            doc->step_points[0]))
        return reject(doc, msg);
    command_end(doc);
    return true;
}

bool ddedit_input(Document *doc, const char *text)
{
    // The entity index is kept in command_value as a double. The negated test refuses NaN as well
    // as negative values, and the count check catches an entity that has gone since it was picked.
    double index = doc->command_value;
    if (!(index >= 0) || index >= (double)doc->drawing.entities.count)
        return reject(doc, "Text entity is no longer available.");
    char msg[256];
    const EntityRecord *e = &doc->drawing.entities.items[(uint64_t)index];
    // The entity's present text height is passed back in, so that the edit changes the content and
    // not the size.
    if (!doc_text_edit_keep_angle(doc, (int64_t)index, text, msg, sizeof msg, e->text_height)) return reject(doc, msg);
    command_end(doc);
    return true;
}

bool confirm_input(Document *doc, const char *text)
{
    if (word_is(text, "CANCEL") || word_is(text, "C")) {
        command_reset(doc);
        return true;
    }
    if (word_is(text, "SAVE") || word_is(text, "S")) {
        // A drawing without a file has nowhere to be saved, so the question stays open until the
        // user discards or cancels.
        if (!doc->file_path[0]) {
            log_printf(doc, "Use Cancel then SAVEAS before continuing.");
            return false;
        }
        // A failed save stops here with the confirmation still pending, so the drawing is not
        // replaced or closed with its changes unsaved.
        if (!document_save(doc, doc->file_path)) return false;
    } else if (!(word_is(text, "DISCARD") || word_is(text, "D"))) {
        log_printf(doc, "Type Save, Discard or Cancel.");
        return false;
    }
    char word[kCommandNameSize], file[kCommandTextSize];
    // The name and path are copied out first because they live in the document and command_reset
    // comes before their use.
    str_copy_bounded(word, sizeof word, doc->command_name);
    str_copy_bounded(file, sizeof file, doc->command_text);
    command_reset(doc);
    if (strcmp(word, "CONFIRM_NEW") == 0) {
        document_new(doc);
    } else if (strcmp(word, "CONFIRM_EXIT") == 0) {
        doc->quit_requested = 1;
    } else if (file[0]) {
        // What remains is CONFIRM_OPEN: a stored path is opened straight away, while an empty one
        // starts OPEN so that the user can give a file.
        text_unquote(file);
        document_open_auto(doc, file);
    } else {
        command_begin(doc, "OPEN");
    }
    return true;
}

bool confirm_saveas_input(Document *doc, const char *text)
{
    if (word_is(text, "YES") || word_is(text, "Y")) {
        char path[kCommandTextSize];
        str_copy_bounded(path, sizeof path, doc->command_text);
        // After a failed save the question stays up, so Yes can be tried again or No can leave the
        // command.
        if (document_save(doc, path)) command_end(doc);
        return true;
    }
    if (word_is(text, "NO") || word_is(text, "N")) {
        command_end(doc);
        return true;
    }
    log_printf(doc, "Type Yes or No.");
    return true;
}

bool has_drawing_extension(const char *name)
{
    const char *slash = strrchr(name, '/');
    const char *dot = strrchr(name, '.');
    // A dot before the last slash belongs to a folder name: "plans.dxf/north" has no extension,
    // while "plans/north.DXF" has one.
    if (!dot || (slash && dot < slash)) return false;
    return str_compare_nocase(dot, ".dxf") == 0 || str_compare_nocase(dot, ".dwg") == 0;
}

bool ends_with_dwg(const char *name)
{
    size_t n = strlen(name);
    return n >= 4 && str_compare_nocase(name + n - 4, ".dwg") == 0;
}

bool open_saveas_input(Document *doc, const char *text)
{
    char name[kTypedTextSize];
    str_copy_bounded(name, sizeof name, text);
    text_unquote(name);
    if (is(doc, "OPEN")) {
        // A failed open still returns true, but the command keeps running and takes another name.
        if (document_open_auto(doc, name)) command_end(doc);
        return true;
    }
    // "plan" becomes "plan.dxf" and "plan.v2" becomes "plan.v2.dxf". The length test keeps room
    // for four characters and the final zero; a name too long for that goes on unchanged.
    if (!has_drawing_extension(name) && strlen(name) + 4 <= kTypedTextSize - 1) strcat(name, ".dxf");
    // An existing file is not written yet. The command renames itself to CONFIRM_SAVEAS and keeps
    // the path in command_text, so the next typed text goes to confirm_saveas_input.
    if (access(name, F_OK) == 0) {
        str_copy_bounded(doc->command_text, sizeof doc->command_text, name);
        str_copy_bounded(doc->command_name, sizeof doc->command_name, "CONFIRM_SAVEAS");
        set_prompt(doc, ends_with_dwg(name) ? "Replace existing DWG? Yes / No:" : "Replace existing DXF? Yes / No:");
        return true;
    }
    if (document_save(doc, name)) command_end(doc);
    return true;
}

}  // namespace

bool command_text_input(Document *doc, const char *text)
{
    bool running = doc->command_name[0] != 0;
    // At these steps the user is typing content, so words such as "FROM" or "M2P" must stay text
    // and not start a point modifier.
    bool free_text = (is(doc, "TEXT") || is(doc, "MTEXT")) ? doc->command_step == 3
                                                            : (is(doc, "QLEADER") && doc->command_step == 2);
    int32_t kind = modifier_kind(text);
    if (kind && running && !doc->selecting_objects && !free_text) {
        point_modifier_push(doc, kind);
        return true;
    }
    // While a modifier is open it receives all further text, ahead of every command handler below.
    if (doc->point_modifier_depth > 0) {
        point_modifier_text(doc, text);
        return true;
    }
    if (is(doc, "EXPORT")) return export_input(doc, text);
    if (is(doc, "VIEW") || is(doc, "VPOINT")) {
        char word[kCommandNameSize];
        // The name is copied because the command is ended before the name is used to run it again
        // as an immediate command.
        str_copy_bounded(word, sizeof word, doc->command_name);
        command_end(doc);
        return command_immediate(doc, word, text);
    }

    char buf[kTypedTextSize];
    str_copy_bounded(buf, sizeof buf, text);
    Vec3 p;
    CommandReference ref;
    // When the command has a reference, text that reads as a point is delivered before the option
    // handlers see it. ROTATE is left out, so its text passes through those handlers first.
    if (!is(doc, "ROTATE") && command_reference(doc, &ref) && parse_point(doc, buf, &p)) {
        command_point_input(doc, p);
        return true;
    }
    if (is(doc, "SURFTAB1") || is(doc, "SURFTAB2")) return surftab_input(doc, buf);
    if (layout_name_input(doc, buf) || mview_option_input(doc, buf)) return true;
    // Repeats the current prompt. The handlers above come first, so a layout name prompt, for
    // example, sees the "?" before this does.
    if (strcmp(buf, "?") == 0) {
        log_printf(doc, "%s", doc->prompt);
        return true;
    }
    if (dimension_text_option(doc, buf)) return true;
    if (is(doc, "DIST") && (word_is(buf, "MULTIPLE") || word_is(buf, "M"))) {
        doc->dist_multiple = 1;
        // The running total starts again from zero, while a first point already given is kept,
        // which is why the prompt depends on the step.
        doc->dist_accumulated = 0;
        set_prompt(doc, doc->command_step == 0 ? "First distance point:" : "Next point or Enter to finish:");
        return true;
    }
    if (is(doc, "WIPEOUTFRAME")) return wipeoutframe_input(doc, buf);
    if (is(doc, "WIPEOUT") && command_option_input(doc, buf)) return true;
    if (lengthen_option(doc, buf) || pedit_option(doc, buf)) return true;
    if (command_is_inquiry(doc->command_name)) {
        bool accepted;
        if (inquiry_option(doc, buf, &accepted)) return accepted;
    }
    if (fillet_option(doc, buf) || surface_option(doc, buf) || leader_option(doc, buf)) return true;
    // During selection nothing below is reached. The command options above come first, so a word
    // they take is not read as a selection keyword.
    if (doc->selecting_objects) return selection_keyword(doc, buf);
    if (command_option_input(doc, buf)) return true;
    if (is(doc, "ZOOM") || is(doc, "ARRAY")) {
        char line[kCommandWorkSize];
        // The answer is joined to the command name and run as one line: "E" typed at ZOOM runs as
        // "ZOOM E". The line must be built before command_reset, since it uses the stored name.
        snprintf(line, sizeof line, "%s %s", doc->command_name, buf);
        command_reset(doc);
        command_line_execute(doc, line);
        return true;
    }
    bool taken;
    if (is(doc, "IMAGEATTACH")) {
        bool ok = imageattach_input(doc, buf, &taken);
        if (taken) return ok;
    }
    if (is(doc, "INSERTDRAWING")) {
        bool ok = insertdrawing_input(doc, buf, &taken);
        if (taken) return ok;
    }
    if (is(doc, "DDEDIT")) return ddedit_input(doc, buf);
    if (is(doc, "CONFIRM_NEW") || is(doc, "CONFIRM_EXIT") || is(doc, "CONFIRM_OPEN")) return confirm_input(doc, buf);
    if (is(doc, "CONFIRM_SAVEAS")) return confirm_saveas_input(doc, buf);
    if (is(doc, "OPEN") || is(doc, "SAVEAS")) return open_saveas_input(doc, buf);
    if (is(doc, "LAYER")) {
        layer_command(doc, buf);
        command_end(doc);
        return true;
    }
    double v;
    // The scale and angle prompts of INSERT take numbers only.
    if (is(doc, "INSERT") && doc->command_step >= 2 && doc->command_step <= 4 && !parse_number(buf, &v))
        return reject(doc, "Invalid insertion scale or angle.");
    // Points are tried before numbers, so text that both parsers accept goes to the point handler.
    if (parse_point(doc, buf, &p)) {
        command_point_input(doc, p);
        return true;
    }
    if (parse_number(buf, &v)) return command_number_input(doc, v);
    return reject(doc, "Enter a valid point or numeric value. Esc cancels.");
}
