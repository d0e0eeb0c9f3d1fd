// Module forms: showing a form as a job of its operation, the fields parsed from the module's
// map, assignment of values, the values map and change events, submit and cancel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/document.h"
#include "model/drawing.h"
#include "model/fs.h"
#include "model/memory.h"
#include "model/text_style.h"
#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/form_animation.h"
#include "modules/module_forms.h"
#include "modules/service_tables.h"
#include "modules/value.h"

namespace {

// Keeps the list of shown forms and moves values between the module that asked for a form and the
// person filling it in. form_show copies the module's map, parses it into slots that point into
// that copy, creates a job and links the form under the job's id. Values from the module, typed
// text and grid edits all end in form_assign_value, which validates a copy before replacing the
// old value and may send a change event. form_submit and form_cancel complete the job, and
// forms_release_operation unlinks and frees the form.
FormInstance *g_forms;
bool g_forms_drawn = true;

// Limit for all tile images of one form together, at 4 bytes a pixel; a single 4096 x 4096 image
// reaches it exactly and is still accepted.
constexpr uint64_t kMaxTileBytes = 67108864;
constexpr uint64_t kMaxOptionBytes = 4095;

const char *const kFieldTypes[] = {"button",  "text",    "multiline", "file",     "folder",   "layer",
                                   "style",   "font",    "choice",    "readonly", "list",     "integer",
                                   "number",  "length",  "angle",     "color",    "checkbox", "point",
                                   "entity",  "selection", "tile",    "stringgrid"};

// Four of these, file, folder, color and font, are field types as well, and parse_field can use
// such a kind as the type of the form's only field.
const char *const kKinds[] = {"form", "report", "input", "file", "folder", "color", "font", "message", "confirm"};

bool text_is(const Value *v, const char *s)
{
    size_t n = std::strlen(s);
    return v && v->kind == VALUE_STRING && v->u.string.length == n && (n == 0 || !std::memcmp(v->u.string.data, s, n));
}

// A string value copied into a C buffer; false when it is not a string or does not fit.
bool string_into(const Value *v, char *out, size_t size)
{
    // A length equal to size is refused too, since the terminator needs a byte; out is left as it
    // was on failure.
    if (!v || v->kind != VALUE_STRING || v->u.string.length >= size) return false;
    if (v->u.string.length) std::memcpy(out, v->u.string.data, v->u.string.length);
    out[v->u.string.length] = 0;
    return true;
}

bool number_of(const Value *v, double *out)
{
    if (!v) return false;
    if (v->kind == VALUE_INT) *out = double(v->u.integer);
    else if (v->kind == VALUE_REAL) *out = v->u.real;
    else return false;
    return true;
}

// An optional integral number within a range; false when present and malformed.
bool layout_int(const Value *map, const char *key, int32_t lo, int32_t hi, int32_t fallback, int32_t *out)
{
    const Value *v = form_key(map, key);
    *out = fallback;
    if (!v) return true;
    double x;
    // The floor test refuses 2.5 and NaN, while infinity equals its own floor and is caught by the
    // range. Only after both tests is the conversion to int32_t defined. A real such as 2.0 is
    // accepted.
    if (!number_of(v, &x) || x != std::floor(x) || x < lo || x > hi) return false;
    *out = int32_t(x);
    return true;
}

// Byte order with the shorter key first when one begins the other, so neither key is less exactly
// when they are identical; well_formed needs this to find duplicates.
bool keys_sorted_less(const ValueMapEntry *a, const ValueMapEntry *b)
{
    uint64_t n = std::min(a->key_length, b->key_length);
    int c = n ? std::memcmp(a->key, b->key, n) : 0;
    return c ? c < 0 : a->key_length < b->key_length;
}

// Strings without NUL; map keys non-empty, without NUL and unique in their map.
bool well_formed(const Value *v)
{
    // Checked on the form's own copy when it is shown, so that its keys and strings can later be
    // copied as C strings without losing a part after a NUL.
    switch (v->kind) {
    case VALUE_STRING: return v->u.string.length == 0 || !std::memchr(v->u.string.data, 0, v->u.string.length);
    case VALUE_ARRAY:
        for (uint64_t i = 0; i < v->u.array.count; ++i)
            if (!well_formed(&v->u.array.items[i])) return false;
        return true;
    case VALUE_MAP: {
        uint64_t n = v->u.map.count;
        const ValueMapEntry **order = static_cast<const ValueMapEntry **>(std::malloc((n ? n : 1) * sizeof(void *)));
        if (!order) return false;
        bool ok = true;
        for (uint64_t i = 0; i < n && ok; ++i) {
            const ValueMapEntry &e = v->u.map.entries[i];
            ok = e.key_length && !std::memchr(e.key, 0, e.key_length) && well_formed(&e.value);
            order[i] = &e;
        }
        if (ok) {
            std::sort(order, order + n, keys_sorted_less);
            // Equal keys are neighbours after sorting, so comparing each with the one before finds
            // every duplicate.
            for (uint64_t i = 1; i < n && ok; ++i) ok = keys_sorted_less(order[i - 1], order[i]);
        }
        std::free(order);
        return ok;
    }
    default: return true;
    }
}

bool options_valid(const Value *options)
{
    if (!options || options->kind != VALUE_ARRAY || options->u.array.count < 1 ||
        options->u.array.count > kFormMaxOptions)
        return false;
    for (uint64_t i = 0; i < options->u.array.count; ++i) {
        const Value *o = &options->u.array.items[i];
        const Value *s = o->kind == VALUE_MAP ? form_key(o, "value") : o;
        if (!s || s->kind != VALUE_STRING || s->u.string.length > kMaxOptionBytes ||
            (s->u.string.length && std::memchr(s->u.string.data, 0, s->u.string.length)))
            return false;
    }
    return true;
}

bool strings_array(const Value *v)
{
    if (!v || v->kind != VALUE_ARRAY) return false;
    for (uint64_t i = 0; i < v->u.array.count; ++i) {
        const Value *s = &v->u.array.items[i];
        if (s->kind != VALUE_STRING || s->u.string.length > kMaxOptionBytes ||
            (s->u.string.length && std::memchr(s->u.string.data, 0, s->u.string.length)))
            return false;
    }
    return true;
}

bool is_type(const char *type, const char *name)
{
    return !std::strcmp(type, name);
}

void display_text(FormFieldSlot *slot)
{
    const Value &v = slot->value;
    char *out = slot->display;
    size_t size = sizeof slot->display;
    out[0] = 0;
    switch (v.kind) {
    case VALUE_INT: std::snprintf(out, size, "%lld", (long long)v.u.integer); break;
    case VALUE_REAL:
        // The text shows the scaled number and form_set_field_text divides the scale out again:
        // with a scale of 1000 a stored 0.25 at precision 2 reads 250.00, and a typed real 250 is
        // stored as 0.25.
        std::snprintf(out, size, "%.*f", slot->precision, v.u.real * form_field_scale(slot->definition));
        break;
    case VALUE_STRING: str_copy_bounded(out, size, v.u.string.data ? v.u.string.data : ""); break;
    case VALUE_POINT:
        std::snprintf(out, size, "%.12g,%.12g,%.12g", v.u.numbers[0], v.u.numbers[1], v.u.numbers[2]);
        break;
    case VALUE_ENTITY_REF: std::snprintf(out, size, "#%llu", (unsigned long long)v.u.ref.handle); break;
    case VALUE_ENTITY_REF_LIST: {
        size_t n = size_t(std::snprintf(out, size, "%llu selected:", (unsigned long long)v.u.refs.count));
        const EntityRef *refs = static_cast<const EntityRef *>(v.u.refs.items);
        // A handle takes at most 23 bytes, made of a space, a hash, 20 digits and the terminator.
        // Stopping below 32 free bytes keeps snprintf from truncating, so n stays a true offset
        // and size - n cannot wrap.
        for (uint64_t i = 0; i < v.u.refs.count && size - n >= 32; ++i)
            n += size_t(std::snprintf(out + n, size - n, " #%llu", (unsigned long long)refs[i].handle));
        break;
    }
    default: break;
    }
}

uint64_t tile_bytes(const FormInstance *form, int32_t except)
{
    uint64_t total = 0;
    for (int32_t i = 0; i < form->field_count; ++i)
        if (i != except && form->slots[i].tile_image.pixels)
            total += uint64_t(form->slots[i].tile_image.width) * uint64_t(form->slots[i].tile_image.height) * 4;
    return total;
}

// Loads a tile field's image named relative to the module's folder.
int32_t tile_load(FormInstance *form, int32_t index, const Value *name)
{
    FormFieldSlot *slot = &form->slots[index];
    char text[2048];
    uint64_t length = 0;
    const char *localized = form_localized(name, slot->language, &length);
    if (length == 0 || length >= sizeof text) return KV_OK;
    std::memcpy(text, localized, length);
    text[length] = 0;
    ModuleListing listing;
    int32_t st = module_listing_by_id(form->module_id, &listing);
    char path[2048];
    if (st == KV_OK && !resolve_path(listing.path, text, path, sizeof path)) st = KV_E_NOT_FOUND;
    // Loads into a local image first, so that a missing file, an unreadable image or an exceeded
    // budget leaves the slot's present picture and path as they were.
    ImageBuffer image;
    std::memset(&image, 0, sizeof image);
    if (st == KV_OK && !load_image(&image, path)) st = KV_E_IO;
    if (st == KV_OK &&
        uint64_t(image.width) * uint64_t(image.height) * 4 + tile_bytes(form, index) > kMaxTileBytes) {
        image_free(&image);
        st = KV_E_OUT_OF_MEMORY;
    }
    if (st != KV_OK) {
        form_set_message(slot, "Cannot load tile image");
        return st;
    }
    image_free(&slot->tile_image);
    slot->tile_image = image;
    str_copy_bounded(slot->tile_path, sizeof slot->tile_path, path);
    return KV_OK;
}

// Validates and stores a value without touching revision, display text or events, which
// form_assign_value adds. All steps that can fail come before the old value is freed, so any error
// leaves the slot's value in place.
int32_t assign_plain(FormInstance *form, int32_t index, const Value *value)
{
    FormFieldSlot *slot = &form->slots[index];
    const Value *protected_id = form_key(slot->definition, "protected_id");
    // A grid with protected_id must keep a row whose first cell is an integer equal to it. If
    // protected_id is not an integer no row can match, so every array is refused. Values that are
    // not arrays skip this test.
    if (protected_id && value->kind == VALUE_ARRAY) {
        bool kept = false;
        for (uint64_t r = 0; r < value->u.array.count && !kept; ++r) {
            const Value *row = &value->u.array.items[r];
            kept = row->kind == VALUE_ARRAY && row->u.array.count && row->u.array.items[0].kind == VALUE_INT &&
                   protected_id->kind == VALUE_INT && row->u.array.items[0].u.integer == protected_id->u.integer;
        }
        if (!kept) {
            form_set_message(slot, "The protected record ID 1 cannot be removed or renumbered.");
            return KV_E_INVALID_ARGUMENT;
        }
    }
    // The copy must come first: sorting and row edits pass rows lent from this slot's own value,
    // which is freed further down.
    Value copy;
    int32_t st = value_copy(&copy, value);
    if (st != KV_OK) return st;
    if ((st = form_validate_field(form, slot, &copy, false)) != KV_OK) {
        value_free(&copy);
        return st;
    }
    if (is_type(slot->type, "tile") && copy.kind == VALUE_STRING && copy.u.string.length &&
        (st = tile_load(form, index, &copy)) != KV_OK) {
        value_free(&copy);
        return st;
    }
    if (is_type(slot->type, "file")) {
        bool same = slot->value.kind == VALUE_STRING && copy.kind == VALUE_STRING &&
                    slot->value.u.string.length == copy.u.string.length &&
                    (copy.u.string.length == 0 ||
                     !std::memcmp(slot->value.u.string.data, copy.u.string.data, copy.u.string.length));
        // confirmed_path is kept only while the file's text stays the same byte for byte.
        if (!same) slot->confirmed_path[0] = 0;
    }
    value_free(&slot->value);
    slot->value = copy;
    if (is_type(slot->type, "stringgrid")) {
        int32_t rows = copy.kind == VALUE_ARRAY ? int32_t(copy.u.array.count) : 0;
        // Pulls cursor, anchor and scroll back when the grid has shrunk: row 9 becomes 3 in a grid
        // of 4 rows, and 0 in an empty one.
        int32_t last = rows ? rows - 1 : 0;
        slot->grid_row = std::min(slot->grid_row, last);
        slot->anchor_row = std::min(slot->anchor_row, last);
        slot->scroll = std::min(slot->scroll, last);
    }
    return KV_OK;
}

// Takes a plain value, or a map in two cases: a choice can receive new options together with its
// value, and a number or integer its value with a readonly flag. On failure the slot's value,
// definition and flag stay as they were, and revision does not move.
int32_t form_assign_value(FormInstance *form, int32_t index, const Value *value, bool notify)
{
    FormFieldSlot *slot = &form->slots[index];
    int32_t st = KV_OK;
    if (is_type(slot->type, "choice") && value->kind == VALUE_MAP) {
        const Value *options = form_key(value, "options"), *v = form_key(value, "value");
        // Both entries are required, since a value accepted under the old options need not be
        // among the new ones.
        if (!options_valid(options) || !v) return KV_E_INVALID_ARGUMENT;
        // The old definition without options and value, plus the new ones.
        const Value *old = slot->definition;
        uint64_t n = 0;
        ValueMapEntry *entries = static_cast<ValueMapEntry *>(std::calloc(old->u.map.count + 2, sizeof(ValueMapEntry)));
        if (!entries) return KV_E_OUT_OF_MEMORY;
        for (uint64_t i = 0; i < old->u.map.count; ++i) {
            const ValueMapEntry &e = old->u.map.entries[i];
            bool replaced = (e.key_length == 7 && !std::memcmp(e.key, "options", 7)) ||
                            (e.key_length == 5 && !std::memcmp(e.key, "value", 5));
            if (!replaced) entries[n++] = e;
        }
        entries[n++] = ValueMapEntry{const_cast<char *>("options"), 7, *options};
        entries[n++] = ValueMapEntry{const_cast<char *>("value"), 5, *v};
        Value lent{};
        lent.kind = VALUE_MAP;
        lent.u.map.entries = entries;
        lent.u.map.count = n;
        Value fresh;
        // The deep copy makes fresh independent of the old definition and of the caller's map, so
        // each can be freed on its own, and only the entries array is released here.
        st = value_copy(&fresh, &lent);
        std::free(entries);
        if (st != KV_OK) return st;
        // assign_plain works through slot->definition, so the new options must be in place before
        // the value is assigned. The pointer refers to a local variable for now and has to be
        // changed before returning, on success and on failure.
        slot->definition = &fresh;
        st = assign_plain(form, index, v);
        if (st != KV_OK) {
            slot->definition = old;
            value_free(&fresh);
            return st;
        }
        // The old definition may be owned_definition itself, so it is freed only after the new
        // value was accepted and no rollback can need it.
        value_free(&slot->owned_definition);
        slot->owned_definition = fresh;
        slot->definition = &slot->owned_definition;
        slot->scroll = 0;
    } else if ((is_type(slot->type, "number") || is_type(slot->type, "integer")) && value->kind == VALUE_MAP) {
        const Value *v = form_key(value, "value"), *ro = form_key(value, "readonly");
        if (!v || (ro && ro->kind != VALUE_BOOL)) return KV_E_INVALID_ARGUMENT;
        // The value goes first, so a refused value leaves the read-only flag as it was. Without a
        // readonly entry the flag is unchanged.
        if ((st = assign_plain(form, index, v)) != KV_OK) return st;
        if (ro) slot->readonly = ro->u.boolean != 0;
    } else if ((st = assign_plain(form, index, value)) != KV_OK) {
        return st;
    }
    ++slot->revision;
    slot->message[0] = 0;
    display_text(slot);
    // Sent last, so the event carries the new value. Both the caller and the form must ask for it;
    // form_set_field, the module's own way in, passes false.
    if (notify && form->notify_changes) form_field_event(form, slot->id);
    return KV_OK;
}

// The result is lent: it points at literals or into the definition and must not be freed. Numeric,
// point, entity and selection fields start as null, so an unfilled number differs from 0.
Value default_value(const char *type, const Value *def)
{
    Value v{};
    if (is_type(type, "button") || is_type(type, "checkbox")) v.kind = VALUE_BOOL;
    else if (is_type(type, "stringgrid") || (is_type(type, "list") && form_bool(def, "multiple", false)))
        v.kind = VALUE_ARRAY;
    else if (is_type(type, "tile")) {
        const Value *image = form_key(def, "image");
        if (image) return *image;  // lent; the assignment copies it
        v.kind = VALUE_STRING;
        v.u.string.data = const_cast<char *>("");
    } else if (form_type_is_numeric(type) || is_type(type, "point") || is_type(type, "entity") ||
               is_type(type, "selection"))
        v.kind = VALUE_NULL;
    else {
        v.kind = VALUE_STRING;
        v.u.string.data = const_cast<char *>("");
    }
    return v;
}

// Fills slot i from its definition in order: id, type, layout, type-specific entries and at last
// the initial value, whose assignment uses the type and precision set before. An error leaves the
// slot partly filled, and form_show then frees the whole form.
int32_t parse_field(FormInstance *form, int32_t i, const Value *def, const char *default_id)
{
    FormFieldSlot *slot = &form->slots[i];
    if (!def || def->kind != VALUE_MAP) return KV_E_INVALID_ARGUMENT;
    // Borrowed from the form's own copy of the map, so it lives as long as the form; a choice can
    // later switch to owned_definition.
    slot->definition = def;
    std::memcpy(slot->language, form->language, sizeof slot->language);
    const Value *id = form_key(def, "id");
    if (id) {
        if (!string_into(id, slot->id, sizeof slot->id)) return KV_E_INVALID_ARGUMENT;
    } else {
        std::snprintf(slot->id, sizeof slot->id, "%s", default_id);
    }
    if (!slot->id[0]) return KV_E_INVALID_ARGUMENT;
    for (const char *p = slot->id; *p; ++p)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_'))
            return KV_E_INVALID_ARGUMENT;
    // form_set_field stops at the first matching id, so a second field with the same id could not
    // be reached.
    for (int32_t k = 0; k < i; ++k)
        if (!std::strcmp(form->slots[k].id, slot->id)) return KV_E_INVALID_ARGUMENT;
    const Value *type = form_key(def, "type");
    if (type && type->u.string.length == 0 && type->kind == VALUE_STRING) type = nullptr;
    if (type) {
        if (!string_into(type, slot->type, sizeof slot->type)) return KV_E_INVALID_ARGUMENT;
    } else if (i == 0 && !std::strcmp(default_id, "value") && strcmp(form->kind, "input")) {
        // A single-field form without a type takes it from its kind, so a form of kind file gets a
        // file field; input falls through to text.
        std::snprintf(slot->type, sizeof slot->type, "%s", form->kind);
    } else {
        std::snprintf(slot->type, sizeof slot->type, "text");
    }
    bool known = false;
    for (const char *t : kFieldTypes) known = known || !std::strcmp(t, slot->type);
    if (!known) return KV_E_INVALID_ARGUMENT;
    slot->readonly = form_bool(def, "readonly", false) || is_type(slot->type, "readonly") || is_type(slot->type, "tile");
    slot->required = form_bool(def, "required", false);
    int32_t height = is_type(slot->type, "tile") ? 160 : is_type(slot->type, "stringgrid") ? 220
                     : (is_type(slot->type, "multiline") || is_type(slot->type, "list")) ? 120 : 56;
    if (!layout_int(def, "tab", 0, 31, 0, &slot->tab) || !layout_int(def, "row", 0, 127, std::min(i, 127), &slot->row) ||
        !layout_int(def, "column", 0, 3, 0, &slot->column) || !layout_int(def, "span", 1, 4, 1, &slot->span) ||
        !layout_int(def, "height", 40, 1200, height, &slot->height) ||
        !layout_int(def, "precision", 0, 15, 6, &slot->precision))
        return KV_E_INVALID_ARGUMENT;
    // The layout has four columns: column 2 with span 2 fits, column 3 with span 2 would end at 5.
    if (slot->column + slot->span > 4) return KV_E_INVALID_ARGUMENT;
    const Value *scale = form_key(def, "display_scale");
    double f;
    // Written as a negated range so that NaN is refused as well. The scale is a divisor in
    // form_set_field_text and so must not be 0.
    if (scale && (!number_of(scale, &f) || !(f > 0 && f <= 1e12))) return KV_E_INVALID_ARGUMENT;
    if ((is_type(slot->type, "choice") || is_type(slot->type, "list")) && !options_valid(form_key(def, "options")))
        return KV_E_INVALID_ARGUMENT;
    const Value *filter = form_key(def, "filter");
    if (filter && !strings_array(filter)) return KV_E_INVALID_ARGUMENT;
    if (is_type(slot->type, "stringgrid")) {
        const Value *columns = form_key(def, "columns");
        for (int32_t c = 0; c < kGridMaxColumns; ++c) slot->column_widths[c] = 130;
        if (columns && columns->kind == VALUE_ARRAY)
            for (uint64_t c = 0; c < columns->u.array.count && c < uint64_t(kGridMaxColumns); ++c) {
                double w = 130;
                number_of(form_key(&columns->u.array.items[c], "width"), &w);
                slot->column_widths[c] = int32_t(std::clamp(w, 48.0, 600.0));
            }
    }
    const Value *initial = form_key(def, "value");
    Value fallback = default_value(slot->type, def);
    // No event, because the form has no job yet to send it to.
    return form_assign_value(form, i, initial ? initial : &fallback, false);
}

// Also used on a half-parsed form: the structure comes from calloc, so slots that were not reached
// are still zero.
void form_free(FormInstance *f)
{
    form_slots_release(f);
    value_free(&f->definition);
    value_free(&f->pick_selection);
    std::free(f);
}

void redraw(uint64_t document_id)
{
    if (DocumentRegistryRecord *r = registry_find_id(document_id)) r->redraw_requested = 1;
}

}  // namespace

// Walks the whole slot array, not just field_count, and clears each definition pointer because it
// may refer to the owned_definition freed here.
void form_slots_release(FormInstance *f)
{
    for (int32_t i = 0; i < kFormMaxFields; ++i) {
        value_free(&f->slots[i].value);
        value_free(&f->slots[i].owned_definition);
        image_free(&f->slots[i].tile_image);
        f->slots[i].definition = nullptr;
    }
}

// Shows a form for an operation and returns its id at once; the answer comes later through the
// job. Any error found in the map makes the call fail as a whole, without a form or job left
// behind.
int32_t form_show(uint64_t operation_id, const Value *map, uint64_t *out_form_id)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!map || map->kind != VALUE_MAP || !out_form_id) return KV_E_INVALID_ARGUMENT;
    OperationContext ctx;
    if ((st = operation_context_internal(operation_id, &ctx)) != KV_OK) return st;
    Document *doc = nullptr;
    if ((st = api_document(ctx.document_id, &doc)) != KV_OK) return st;
    if (!g_forms_drawn || !ui_available_for(ctx.document_id) || !ctx.interactive) return KV_E_UI_UNAVAILABLE;
    if (transaction_is_open(doc)) return KV_E_TRANSACTION;
    // One form per document; module_form_of_document relies on this when it returns the first
    // match.
    if (module_form_of_document(doc)) return KV_E_BUSY;
    FormInstance *f = static_cast<FormInstance *>(std::calloc(1, sizeof(FormInstance)));
    if (!f) return KV_E_OUT_OF_MEMORY;
    f->operation_id = operation_id;
    f->document_id = ctx.document_id;
    f->module_id = ctx.module_id;
    f->width = 760;
    f->height = 580;
    f->focused = -1;
    f->wheel_scroll = 1;
    // A deep copy, so the caller may free its map after the call and the slots can point into this
    // one.
    st = value_copy(&f->definition, map);
    if (st == KV_OK && !well_formed(&f->definition)) st = KV_E_INVALID_ARGUMENT;
    const Value *d = &f->definition;
    const Value *kind = form_key(d, "kind");
    if (st == KV_OK) {
        std::snprintf(f->kind, sizeof f->kind, "form");
        if (kind && !(kind->kind == VALUE_STRING && kind->u.string.length == 0)) {
            bool known = string_into(kind, f->kind, sizeof f->kind);
            bool listed = false;
            for (const char *k : kKinds) listed = listed || !std::strcmp(k, f->kind);
            if (!known || !listed) st = KV_E_INVALID_ARGUMENT;
        }
    }
    const Value *severity = form_key(d, "severity"), *buttons = form_key(d, "buttons");
    if (st == KV_OK && severity &&
        !(text_is(severity, "") || text_is(severity, "info") || text_is(severity, "warning") || text_is(severity, "error")))
        st = KV_E_INVALID_ARGUMENT;
    if (st == KV_OK && buttons && !(text_is(buttons, "") || text_is(buttons, "yes_no") || text_is(buttons, "ok_cancel")))
        st = KV_E_INVALID_ARGUMENT;
    if (st == KV_OK) {
        const Value *language = form_key(d, "language");
        if (language && !text_is(language, "")) {
            if (text_is(language, "pt") || text_is(language, "en") || text_is(language, "es"))
                string_into(language, f->language, sizeof f->language);
            else st = KV_E_INVALID_ARGUMENT;
        } else {
            const char *lang = std::getenv("LANG");
            // The first two letters of LANG decide: pt_BR.UTF-8 gives pt, es_ES gives es, and all
            // others or an unset variable give en.
            std::snprintf(f->language, sizeof f->language, "%s",
                          lang && !std::strncmp(lang, "pt", 2) ? "pt" : lang && !std::strncmp(lang, "es", 2) ? "es" : "en");
        }
    }
    if (st == KV_OK) {
        const Value *theme = form_key(d, "theme");
        std::snprintf(f->theme, sizeof f->theme, "auto");
        if (theme && !text_is(theme, "")) {
            if (text_is(theme, "auto") || text_is(theme, "dark") || text_is(theme, "light"))
                string_into(theme, f->theme, sizeof f->theme);
            else st = KV_E_INVALID_ARGUMENT;
        }
    }
    if (st == KV_OK) {
        f->notify_changes = form_bool(d, "notify_changes", false);
        f->wheel_scroll = form_bool(d, "wheel_scroll", true);
        // number_of leaves the default when the entry is missing or not a number. Infinities and
        // NaN also fall back to it before clamping, so a width of 3000 becomes 1400 but an
        // infinite one becomes 760.
        double w = 760, h = 580;
        number_of(form_key(d, "width"), &w);
        number_of(form_key(d, "height"), &h);
        f->width = int32_t(std::clamp(std::isfinite(w) ? w : 760.0, 360.0, 1400.0));
        f->height = int32_t(std::clamp(std::isfinite(h) ? h : 580.0, 240.0, 1200.0));
    }
    if (st == KV_OK) {
        if (!std::strcmp(f->kind, "form") || !std::strcmp(f->kind, "report")) {
            const Value *fields = form_key(d, "fields");
            if (fields && (fields->kind != VALUE_ARRAY || fields->u.array.count > uint64_t(kFormMaxFields)))
                st = KV_E_INVALID_ARGUMENT;
            for (uint64_t i = 0; fields && st == KV_OK && i < fields->u.array.count; ++i) {
                f->field_count = int32_t(i + 1);
                st = parse_field(f, int32_t(i), &fields->u.array.items[i], "");
            }
            if (st == KV_OK && !std::strcmp(f->kind, "report"))
                for (int32_t i = 0; i < f->field_count; ++i) f->slots[i].readonly = 1;
        } else if (std::strcmp(f->kind, "message") && std::strcmp(f->kind, "confirm")) {
            f->field_count = 1;
            // The form's map doubles as the definition of its one field, so type, options or value
            // are read from the top level. Message and confirm forms get no field at all.
            st = parse_field(f, 0, d, "value");
            const char *t = f->slots[0].type;
            if (st == KV_OK && (!std::strcmp(t, "point") || !std::strcmp(t, "entity") || !std::strcmp(t, "selection") ||
                                (!std::strcmp(t, "number") && form_bool(d, "command_line", false))))
                f->pick_state = -1;
        }
    }
    uint64_t job = 0;
    // Created last, so that no earlier error has to undo a job.
    if (st == KV_OK) st = job_create(operation_id, &job, true);
    if (st != KV_OK) {
        form_free(f);
        return st;
    }
    // The job's id serves as the form's id, which is why events, submit and cancel can pass
    // form_id to job_complete.
    f->form_id = job;
    f->next = g_forms;
    g_forms = f;
    *out_form_id = job;
    redraw(f->document_id);
    return KV_OK;
}

int32_t form_state(uint64_t form_id, uint32_t size, FormState *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(FormState)) return KV_E_BUFFER_TOO_SMALL;
    FormInstance *f = module_form_find(form_id);
    if (!f) return KV_E_NOT_FOUND;
    Value values;
    if ((st = form_values(f, &values)) != KV_OK) return st;
    std::memset(out, 0, sizeof *out);
    api_header_fill(&out->header, sizeof *out);
    out->form_id = form_id;
    out->status = KV_PENDING;
    // The map is a deep copy that passes to the caller, who has to free it; later edits of the
    // form do not show in it.
    out->values = values;
    return KV_OK;
}

int32_t form_set_field(uint64_t form_id, const char *field, uint64_t length, const Value *value)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!field || !value || length < 1 || length > 63) return KV_E_INVALID_ARGUMENT;
    FormInstance *f = module_form_find(form_id);
    if (!f) return KV_E_NOT_FOUND;
    // The reserved name cannot clash with a field, because parse_field allows no dollar sign in an
    // id.
    if (length == 10 && !std::memcmp(field, "$animation", 10)) {
        int32_t r = form_animation_set(f, value);
        if (r == KV_OK) redraw(f->document_id);
        return r;
    }
    for (int32_t i = 0; i < f->field_count; ++i)
        if (std::strlen(f->slots[i].id) == length && !std::memcmp(f->slots[i].id, field, length)) {
            // No change event: the module made this change itself.
            int32_t r = form_assign_value(f, i, value, false);
            if (r == KV_OK) redraw(f->document_id);
            return r;
        }
    return KV_E_NOT_FOUND;
}

void forms_set_drawn(bool drawn)
{
    g_forms_drawn = drawn;
}

// Picks the text for a language from a plain string or a map by language. A map is tried in the
// order requested language, en, pt, es, so a pt form with only en and es texts shows en. A
// zero-length entry counts as found and ends the search. The result is borrowed from text and is
// to be read by length, not up to a terminator.
const char *form_localized(const Value *text, const char *language, uint64_t *length)
{
    *length = 0;
    if (!text) return "";
    if (text->kind == VALUE_STRING) {
        *length = text->u.string.length;
        return text->u.string.data ? text->u.string.data : "";
    }
    if (text->kind != VALUE_MAP) return "";
    for (const char *l : {language, "en", "pt", "es"}) {
        const Value *v = form_key(text, l);
        if (v && v->kind == VALUE_STRING) {
            *length = v->u.string.length;
            return v->u.string.data ? v->u.string.data : "";
        }
    }
    return "";
}

FormInstance *module_form_of_document(const Document *doc)
{
    uint64_t id = registry_document_id(doc);
    for (FormInstance *f = g_forms; f && id; f = f->next)
        if (f->document_id == id) return f;
    return nullptr;
}

FormInstance *module_form_find(uint64_t form_id)
{
    for (FormInstance *f = g_forms; f; f = f->next)
        if (f->form_id == form_id) return f;
    return nullptr;
}

int32_t form_set_field_value(FormInstance *form, int32_t index, const Value *value, bool notify)
{
    if (!form || !value || index < 0 || index >= form->field_count) return KV_E_INVALID_ARGUMENT;
    return form_assign_value(form, index, value, notify);
}

int32_t form_set_field_text(FormInstance *form, int32_t index, const char *text)
{
    if (!form || !text || index < 0 || index >= form->field_count) return KV_E_INVALID_ARGUMENT;
    FormFieldSlot *slot = &form->slots[index];
    Value v;
    int32_t st = form_parse_text(slot, slot->type, text, &v);
    if (st != KV_OK) return st;
    if (v.kind == VALUE_POINT && text_is(form_key(&form->definition, "space"), "ucs")) {
        Document *doc = nullptr;
        if (api_document(form->document_id, &doc) == KV_OK) {
            Vec3 w = ucs_to_wcs(doc, Vec3{v.u.numbers[0], v.u.numbers[1], v.u.numbers[2]});
            v.u.numbers[0] = w.x, v.u.numbers[1] = w.y, v.u.numbers[2] = w.z;
        }
    }
    // Only reals are scaled, as in display_text; a value parsed as an integer is stored as typed.
    if (v.kind == VALUE_REAL) v.u.real /= form_field_scale(slot->definition);
    st = form_assign_value(form, index, &v, true);
    value_free(&v);
    return st;
}

// Builds the map from lent keys and values and deep-copies it once at the end, so the result is
// independent of the form and belongs to the caller. An input form with one entity field also gets
// the picked point and, if valid, a subentity map, which makes up to three entries.
int32_t form_values(const FormInstance *form, Value *out)
{
    bool pick_extras = !std::strcmp(form->kind, "input") && form->field_count == 1 &&
                       !std::strcmp(form->slots[0].type, "entity") && form->picked_valid;
    bool sub_extra = pick_extras && form->subentity_valid;
    uint64_t n = uint64_t(form->field_count) + (pick_extras ? 1 : 0) + (sub_extra ? 1 : 0);
    ValueMapEntry *e = static_cast<ValueMapEntry *>(std::calloc(n ? n : 1, sizeof(ValueMapEntry)));
    ValueMapEntry sub[2];
    std::memset(sub, 0, sizeof sub);
    if (!e) return KV_E_OUT_OF_MEMORY;
    for (int32_t i = 0; i < form->field_count; ++i) {
        e[i].key = const_cast<char *>(form->slots[i].id);
        e[i].key_length = std::strlen(form->slots[i].id);
        e[i].value = form->slots[i].value;
    }
    if (pick_extras) {
        ValueMapEntry &p = e[form->field_count];
        p.key = const_cast<char *>("point");
        p.key_length = 5;
        p.value.kind = VALUE_POINT;
        std::memcpy(p.value.u.numbers, form->picked_point, sizeof form->picked_point);
    }
    if (sub_extra) {
        ValueMapEntry &s = e[form->field_count + 1];
        sub[0].key = const_cast<char *>("kind");
        sub[0].key_length = 4;
        sub[0].value.kind = VALUE_STRING;
        sub[0].value.u.string.data = const_cast<char *>(form->subentity_kind);
        sub[0].value.u.string.length = std::strlen(form->subentity_kind);
        sub[1].key = const_cast<char *>("index");
        sub[1].key_length = 5;
        value_set_int(&sub[1].value, form->subentity_index);
        s.key = const_cast<char *>("subentity");
        s.key_length = 9;
        s.value.kind = VALUE_MAP;
        s.value.u.map.entries = sub;
        s.value.u.map.count = 2;
    }
    Value lent{};
    lent.kind = VALUE_MAP;
    lent.u.map.entries = e;
    lent.u.map.count = n;
    int32_t st = value_copy(out, &lent);
    std::free(e);
    return st;
}

// Passes the changed field and all current values to the job with status KV_PENDING, where submit
// uses KV_OK and cancel KV_CANCELLED. If the values cannot be copied, the event is dropped and the
// change itself stands.
void form_field_event(FormInstance *form, const char *field_id)
{
    Value values;
    if (form_values(form, &values) != KV_OK) return;
    int64_t row = -1;
    for (int32_t i = 0; i < form->field_count; ++i)
        if (!std::strcmp(form->slots[i].id, field_id)) row = form->slots[i].grid_row;
    ValueMapEntry e[4];
    std::memset(e, 0, sizeof e);
    e[0] = ValueMapEntry{const_cast<char *>("event"), 5, Value{}};
    e[0].value.kind = VALUE_STRING;
    e[0].value.u.string.data = const_cast<char *>("change");
    e[0].value.u.string.length = 6;
    e[1] = ValueMapEntry{const_cast<char *>("field"), 5, Value{}};
    e[1].value.kind = VALUE_STRING;
    e[1].value.u.string.data = const_cast<char *>(field_id);
    e[1].value.u.string.length = std::strlen(field_id);
    e[2] = ValueMapEntry{const_cast<char *>("values"), 6, values};
    e[3] = ValueMapEntry{const_cast<char *>("row"), 3, Value{}};
    value_set_int(&e[3].value, row);
    Value event{};
    event.kind = VALUE_MAP;
    event.u.map.entries = e;
    event.u.map.count = 4;
    job_complete(form->form_id, KV_PENDING, &event);
    // The event map merely lends values, so this one call frees all that was allocated.
    value_free(&values);
}

// Checks the fields in order and stops at the first that fails, giving it the focus and opening
// its tab; the job is then not completed. When all pass, the job is completed and the form is not
// touched again here.
int32_t form_submit(FormInstance *form, bool accept)
{
    for (int32_t i = 0; i < form->field_count; ++i) {
        FormFieldSlot *slot = &form->slots[i];
        // Submitting passes true where assignments pass false, so a value accepted while editing
        // can still be refused here.
        int32_t st = form_validate_field(form, slot, &slot->value, true);
        if (st == KV_OK && (!std::strcmp(slot->type, "file") || !std::strcmp(slot->type, "folder")) &&
            !form_check_path(form, slot))
            st = KV_E_INVALID_ARGUMENT;
        if (st == KV_OK && (slot->value.kind == VALUE_ENTITY_REF || slot->value.kind == VALUE_ENTITY_REF_LIST)) {
            const EntityRef *refs = slot->value.kind == VALUE_ENTITY_REF
                                        ? reinterpret_cast<const EntityRef *>(&slot->value.u.ref)
                                        : static_cast<const EntityRef *>(slot->value.u.refs.items);
            uint64_t count = slot->value.kind == VALUE_ENTITY_REF ? 1 : slot->value.u.refs.count;
            for (uint64_t k = 0; k < count && st == KV_OK; ++k) {
                int exists = 0;
                if (kEntityApi.entity_exists(refs[k].document_id, refs[k].handle, &exists) != KV_OK || !exists) {
                    form_set_message(slot, "Entity is no longer available");
                    st = KV_E_INVALID_ARGUMENT;
                }
            }
        }
        if (st != KV_OK) {
            form->focused = i;
            form->active_tab = slot->tab;
            form->report_scroll = 0;
            redraw(form->document_id);
            return KV_E_INVALID_ARGUMENT;
        }
    }
    Value result{};
    int32_t st = KV_OK;
    // A confirm form answers with accept itself; for other kinds accept is ignored and the result
    // is the values map, empty for a message.
    if (!std::strcmp(form->kind, "confirm")) {
        result.kind = VALUE_BOOL;
        result.u.boolean = accept;
    } else if ((st = form_values(form, &result)) != KV_OK) {
        return st;
    }
    st = job_complete(form->form_id, KV_OK, &result);
    value_free(&result);
    return st;
}

void form_cancel(FormInstance *form)
{
    Value null_value{};
    job_complete(form->form_id, KV_CANCELLED, &null_value);
}

int32_t form_list_table_count(const FormInstance *form, const FormFieldSlot *slot)
{
    Document *doc = nullptr;
    bool have = form && api_document(form->document_id, &doc) == KV_OK;
    if (is_type(slot->type, "layer")) return have ? int32_t(doc->drawing.layer_count) : 0;
    if (is_type(slot->type, "style") || is_type(slot->type, "font")) return have ? int32_t(doc->drawing.text_style_count) : 0;
    // ByBlock, ByLayer and the ACI colours 1 to 255 make 257 entries.
    if (is_type(slot->type, "color")) return 257;
    const Value *options = form_key(slot->definition, "options");
    return options && options->kind == VALUE_ARRAY ? int32_t(options->u.array.count) : 0;
}

bool form_list_option(Value *out, const FormInstance *form, const FormFieldSlot *slot, int32_t n, char label[128])
{
    std::memset(out, 0, sizeof *out);
    label[0] = 0;
    // For a choice or list, passing this test also proves that options is an array with an item n,
    // so it is used below without a further check.
    if (n < 0 || n >= form_list_table_count(form, slot)) return false;
    Document *doc = nullptr;
    if (is_type(slot->type, "layer") || is_type(slot->type, "style") || is_type(slot->type, "font")) {
        if (api_document(form->document_id, &doc) != KV_OK) return false;
        const char *name = is_type(slot->type, "layer") ? doc->drawing.layers[n].name : doc->drawing.text_styles[n].name;
        str_copy_bounded(label, 128, name);
        return value_set_string(out, name, std::strlen(name));
    }
    if (is_type(slot->type, "color")) {
        // Entries 0 and 1 are -1 and 0; from there the number is n - 1, so entry 2 is colour 1 and
        // entry 256 is colour 255.
        int64_t v = n == 0 ? -1 : n == 1 ? 0 : n - 1;
        std::snprintf(label, 128, "%s %lld", n == 0 ? "ByBlock" : n == 1 ? "ByLayer" : "ACI", (long long)v);
        value_set_int(out, v);
        return true;
    }
    const Value *o = &form_key(slot->definition, "options")->u.array.items[n];
    const Value *v = o->kind == VALUE_MAP ? form_key(o, "value") : o;
    if (!v || v->kind != VALUE_STRING) return false;
    uint64_t length = 0;
    const char *title = o->kind == VALUE_MAP ? form_localized(form_key(o, "title"), slot->language, &length) : "";
    // An option without a title, or with one of length 0, is labelled by its value.
    if (!length) title = v->u.string.data, length = v->u.string.length;
    uint64_t cut = length > 127 ? 127 : length;
    while (cut > 0 && cut < length && (uint8_t(title[cut]) & 0xC0) == 0x80) --cut;  // between characters
    std::snprintf(label, 128, "%.*s", int(cut), title);
    return value_copy(out, v) == KV_OK;
}

bool form_option_selected(const FormFieldSlot *slot, const Value *option)
{
    const Value &v = slot->value;
    if (!option || option->kind != VALUE_STRING) return false;
    auto same = [&](const Value *s) {
        return s->kind == VALUE_STRING && s->u.string.length == option->u.string.length &&
               (!s->u.string.length || !std::memcmp(s->u.string.data, option->u.string.data, s->u.string.length));
    };
    if (v.kind == VALUE_STRING) return same(&v);
    if (v.kind == VALUE_ARRAY)
        for (uint64_t i = 0; i < v.u.array.count; ++i)
            if (same(&v.u.array.items[i])) return true;
    return false;
}

bool form_is_radio_choice(const FormFieldSlot *slot)
{
    return is_type(slot->type, "choice") && text_is(form_key(slot->definition, "presentation"), "radio");
}

bool form_field_enabled(const FormInstance *form, const FormFieldSlot *slot)
{
    if (slot->readonly && (is_type(slot->type, "number") || is_type(slot->type, "integer"))) return false;
    const Value *rule = form_key(slot->definition, "enabled_when");
    if (!rule) return true;
    const Value *field = form_key(rule, "field"), *equals = form_key(rule, "equals");
    char id[kFormIdSize];
    if (!string_into(field, id, sizeof id)) return false;
    for (int32_t i = 0; i < form->field_count; ++i) {
        if (std::strcmp(form->slots[i].id, id)) continue;
        const Value &v = form->slots[i].value;
        const char *s = v.kind == VALUE_STRING && v.u.string.data ? v.u.string.data : "";
        uint64_t n = v.kind == VALUE_STRING ? v.u.string.length : 0;
        uint64_t m = equals && equals->kind == VALUE_STRING ? equals->u.string.length : 0;
        const char *e = m ? equals->u.string.data : "";
        // Both sides must agree as strings, byte for byte. A controlling value that is not a
        // string has length 0 here, so a checkbox cannot be matched by the text true.
        return equals && equals->kind == VALUE_STRING && n == m && (!n || !std::memcmp(s, e, n));
    }
    return false;
}

bool form_report_text(const FormInstance *form, const char **text, uint64_t *length)
{
    *text = "";
    *length = 0;
    // Reports may have text besides fields, other forms only when they have no fields. Text and
    // length are borrowed from the form's definition.
    if (std::strcmp(form->kind, "report") && form->field_count) return false;
    *text = form_localized(form_key(&form->definition, "text"), form->language, length);
    return *length != 0;
}

// The id may name a form or an operation. Walking by link makes the first form no special case,
// and after a removal link is not advanced because it already leads to the next form.
void forms_release_operation(uint64_t id)
{
    FormInstance **link = &g_forms;
    while (*link) {
        FormInstance *f = *link;
        if (f->form_id == id || f->operation_id == id) {
            *link = f->next;
            redraw(f->document_id);
            form_free(f);
        } else {
            link = &f->next;
        }
    }
}

// Unlinks each form before freeing it, so g_forms does not point to freed memory at any time. Jobs
// are not completed and no redraw is asked for.
void forms_free_all()
{
    while (g_forms) {
        FormInstance *f = g_forms;
        g_forms = f->next;
        form_free(f);
    }
}
