/*
 * Edits the content of a single dimension, TEXT or MTEXT entity named by its index. Each edit
 * checks the entity, its layer and the input first, and returns success without an undo step when
 * nothing would change. A real change goes in a fixed order: record undo, look the entity up
 * again, write it, then raise the revision. The document wrappers compare the revision before and
 * after the edit to decide whether modules are told of it.
 */
#include "ops/text_edit.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/document.h"
#include "files/kept_groups.h"
#include "modules/module_host.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/text_codes.h"

namespace {

// Always returns false, so a check can refuse and report in one statement. With size 0 the buffer
// is not touched.
bool fail(char *msg, size_t size, const char *text) {
    if (size) str_copy_bounded(msg, size, text);
    return false;
}

// Success leaves an empty message, so text from an earlier failure does not linger. Edits that
// change nothing end here as well.
bool done(char *msg, size_t size) {
    if (size) msg[0] = 0;
    return true;
}

// Null for a missing drawing, a negative index or one past the end. The sign is tested before the
// cast, which would turn -1 into a huge count.
EntityRecord *entity_at(const TextEditTarget &t, int64_t index) {
    if (!t.drawing || index < 0 || (uint64_t)index >= t.drawing->entities.count) return nullptr;
    return &t.drawing->entities.items[index];
}

// A layer index outside the table is judged as layer 0: index 7 with three layers takes the state
// of layer 0. A drawing without layers is editable.
bool layer_editable(const Drawing *d, const EntityRecord *e) {
    int64_t li = e->layer;
    if (li < 0 || (uint64_t)li >= d->layer_count) li = 0;
    if (d->layer_count == 0) return true;
    const LayerRecord &l = d->layers[li];
    return l.on && !l.locked;
}

// Stamps the drawing with the new revision so that the two agree. Call it once per real change,
// after the write.
void commit(const TextEditTarget &t) {
    *t.revision += 1;
    t.drawing->change_stamp = *t.revision;
}

// NaN and infinity fail the isfinite tests. The angle may be negative, the height may not be zero.
bool valid_height_angle(double height, double angle) {
    return std::isfinite(height) && height > 0 && height <= 1e15 && std::isfinite(angle) && fabs(angle) <= 1e12;
}

// DXF splits long MTEXT into chunks of code 3 with the last one under code 1, so joining both
// codes in stored order restores the whole string.
std::string mtext_content(const EntityRecord *e) {
    std::string s;
    if (!e->preserved) return s;
    const DxfGroupList &g = e->preserved->groups;
    for (uint64_t i = 0; i < g.count; i++)
        if ((g.items[i].code == 1 || g.items[i].code == 3) && g.items[i].value) s += g.items[i].value;
    return s;
}

// Order matters here: the same groups in another sequence count as different. A null value equals
// an empty one, and an entity without preserved groups equals one with an empty list.
bool same_groups(const EntityRecord *a, const EntityRecord *b) {
    const DxfGroupList *ga = a->preserved ? &a->preserved->groups : nullptr;
    const DxfGroupList *gb = b->preserved ? &b->preserved->groups : nullptr;
    uint64_t na = ga ? ga->count : 0, nb = gb ? gb->count : 0;
    if (na != nb) return false;
    for (uint64_t i = 0; i < na; i++) {
        if (ga->items[i].code != gb->items[i].code) return false;
        const char *x = ga->items[i].value ? ga->items[i].value : "";
        const char *y = gb->items[i].value ? gb->items[i].value : "";
        if (strcmp(x, y) != 0) return false;
    }
    return true;
}

}  // namespace

bool text_edit_dimension(TextEditTarget t, int64_t index, const char *text, char *msg, size_t msg_size) {
    EntityRecord *e = entity_at(t, index);
    if (!e || e->type != ENTITY_DIMENSION) return fail(msg, msg_size, "Dimension is no longer available.");
    if (!layer_editable(t.drawing, e)) return fail(msg, msg_size, "The dimension layer is hidden or locked.");
    char decoded[kEntityTextSize];
    // The raw length is checked first, then decoding must fit the same buffer, terminator
    // included.
    if (!text || strlen(text) >= kEntityTextSize || !text_decode_codes(decoded, sizeof decoded, text, false))
        return fail(msg, msg_size, "Dimension text must fit 511 UTF-8 bytes.");
    // Only an exact "<>" becomes the empty override; "<> mm" stays as text. Folding before the
    // comparison below makes "<>" on a dimension without an override a change of nothing.
    if (strcmp(decoded, "<>") == 0) decoded[0] = 0;
    if (strcmp(decoded, e->text) == 0) return done(msg, msg_size);
    undo_record(t.undo, t.drawing);
    // undo_record is handed the whole drawing, so the entity is fetched again by index instead of
    // trusting the earlier pointer.
    e = entity_at(t, index);
    entity_set_text(e, decoded);
    commit(t);
    return done(msg, msg_size);
}

bool text_edit_content(TextEditTarget t, int64_t index, const char *text, char *msg, size_t msg_size, double height,
                       double angle) {
    EntityRecord *e = entity_at(t, index);
    if (!e || (e->type != ENTITY_TEXT && e->type != ENTITY_MTEXT))
        return fail(msg, msg_size, "Select a TEXT or MTEXT entity.");
    if (!layer_editable(t.drawing, e)) return fail(msg, msg_size, "The text layer is hidden or locked.");
    if (e->type == ENTITY_TEXT) {
        if (!text || strlen(text) >= kEntityTextSize || !valid_height_angle(height, angle))
            return fail(msg, msg_size,
                        "Text must fit 511 UTF-8 bytes; height and angle must be finite, with positive height.");
        char decoded[kEntityTextSize];
        if (!text_decode_codes(decoded, sizeof decoded, text, false))
            return fail(msg, msg_size, "Converted text exceeds 511 UTF-8 bytes.");
        // Compares the decoded text, since that is the form stored. Height and angle must match
        // exactly.
        if (strcmp(decoded, e->text) == 0 && height == e->text_height && angle == e->rotation)
            return done(msg, msg_size);
        undo_record(t.undo, t.drawing);
        e = entity_at(t, index);
        entity_set_text(e, decoded);
        e->text_height = height;
        e->rotation = angle;
        commit(t);
        return done(msg, msg_size);
    }
    if (!text || strlen(text) > kMtextContentLimit || !valid_height_angle(height, angle))
        return fail(msg, msg_size, "MTEXT must fit 8191 bytes, with positive height and a finite angle.");
    // Decides whether equal content is enough to skip the edit; a new height or angle alone still
    // has to be written.
    const bool same_frame = height == e->text_height && angle == e->rotation;
    if (same_frame && mtext_content(e) == text) return done(msg, msg_size);
    // The new content is built on a clone, so a failure leaves the live entity and the undo
    // history as they were.
    EntityRecord copy = entity_clone(e);
    if (!mtext_set_content(t.drawing, &copy, text, height, angle)) {
        entity_destroy(&copy);
        return fail(msg, msg_size, "Cannot update MTEXT content.");
    }
    // Catches input that differs from the stored string yet produces identical groups, which the
    // plain comparison above lets through.
    if (same_frame && same_groups(&copy, e)) {
        entity_destroy(&copy);
        return done(msg, msg_size);
    }
    undo_record(t.undo, t.drawing);
    e = entity_at(t, index);
    // The old record is released only after undo has been recorded. The assignment then hands the
    // clone's allocations to the list, so the clone must not be destroyed after it.
    entity_destroy(e);
    *e = copy;
    commit(t);
    return done(msg, msg_size);
}

bool text_edit_content_keep_angle(TextEditTarget t, int64_t index, const char *text, char *msg, size_t msg_size,
                                  double height) {
    EntityRecord *e = entity_at(t, index);
    // Only existence is checked here, because the rotation is read next; type and layer are left
    // to text_edit_content.
    if (!e) return fail(msg, msg_size, "Text entity is no longer available.");
    return text_edit_content(t, index, text, msg, msg_size, height, e->rotation);
}

namespace {

TextEditTarget document_target(Document *doc) { return {&doc->drawing, &doc->undo, &doc->revision}; }

// Modules hear of a changed drawing as after any other edit; a module-run command posts its own event.
bool notify_if_changed(Document *doc, uint64_t revision_before, bool ok) {
    // An edit that succeeded without changing anything leaves the revision equal and posts no
    // event.
    if (ok && doc->revision != revision_before && !module_builtin_active(doc)) module_event_post_document(doc, 1);
    return ok;
}

}  // namespace

bool doc_dim_text_edit(Document *doc, int64_t index, const char *text, char *msg, size_t msg_size) {
    // Read in its own statement: as an argument beside the edit call it could be evaluated after
    // the edit, and the change would go unnoticed.
    const uint64_t before = doc->revision;
    return notify_if_changed(doc, before, text_edit_dimension(document_target(doc), index, text, msg, msg_size));
}

bool doc_text_edit(Document *doc, int64_t index, const char *text, char *msg, size_t msg_size, double height,
                   double angle) {
    const uint64_t before = doc->revision;
    return notify_if_changed(doc, before,
                             text_edit_content(document_target(doc), index, text, msg, msg_size, height, angle));
}

bool doc_text_edit_keep_angle(Document *doc, int64_t index, const char *text, char *msg, size_t msg_size,
                              double height) {
    const uint64_t before = doc->revision;
    return notify_if_changed(doc, before,
                             text_edit_content_keep_angle(document_target(doc), index, text, msg, msg_size, height));
}
