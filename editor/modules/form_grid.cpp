// String grid fields: cell texts, setting a cell, pasting a block, inserting and deleting rows,
// sorting by a column and the text of a selection.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "modules/module_forms.h"
#include "modules/value.h"

namespace {

// Edits, sorts and copies the cells of stringgrid fields, held as an array of row arrays. Each
// editing call finds its slot through editable_grid, builds a complete new grid value, either a
// deep copy with cells replaced or a lent array over the existing rows, and hands it to
// form_set_field_value, which validates, copies and swaps it in. Because nothing is written to the
// live value before that, a refused edit leaves the grid as it was. Typed text goes through
// parse_cell against the column's definition, and value_format_cell turns values back into text.
constexpr uint64_t kMaxPasteBytes = 4194304;
constexpr uint64_t kMaxCopyBytes = 16777216;
constexpr uint64_t kGridMaxRows = 1024;
// Inserting a row must respect this cap and kGridMaxRows together: with 32 columns the grid stops
// at 512 rows, as 512 * 32 = 16384, well before 1024 rows.
constexpr uint64_t kGridMaxCells = 16384;

bool is_grid(const FormFieldSlot *s)
{
    return std::strcmp(s->type, "stringgrid") == 0;
}

const Value *column_at(const FormFieldSlot *s, int32_t column)
{
    const Value *columns = form_key(s->definition, "columns");
    if (!columns || columns->kind != VALUE_ARRAY || column < 0 || uint64_t(column) >= columns->u.array.count)
        return nullptr;
    return &columns->u.array.items[column];
}

// The column's type ("string" when absent or empty).
void column_type(const Value *column, char out[kFormTypeSize])
{
    std::strcpy(out, "string");
    const Value *t = form_key(column, "type");
    // A type name that would not fit with its terminator, or is not a string, counts as absent and
    // leaves the default in place.
    if (t && t->kind == VALUE_STRING && t->u.string.length && t->u.string.length < kFormTypeSize) {
        std::memcpy(out, t->u.string.data, t->u.string.length);
        out[t->u.string.length] = 0;
    }
}

int32_t column_precision(const Value *column)
{
    const Value *p = form_key(column, "precision");
    if (p && p->kind == VALUE_INT) return int32_t(p->u.integer);
    if (p && p->kind == VALUE_REAL) return int32_t(p->u.real);
    return 6;
}

// Checks shared by the editing operations: a stringgrid that is not read-only, with columns.
FormFieldSlot *editable_grid(FormInstance *form, int32_t field)
{
    if (!form || field < 0 || field >= form->field_count) return nullptr;
    FormFieldSlot *s = &form->slots[field];
    if (!is_grid(s) || s->readonly || form_grid_columns(s) == 0) return nullptr;
    return s;
}

// Typed text of a cell to its value, validated leniently against the column; 0 or 100.
int32_t parse_cell(FormInstance *form, FormFieldSlot *s, int32_t column, const char *text, Value *out)
{
    const Value *col = column_at(s, column);
    char type[kFormTypeSize];
    column_type(col, type);
    int32_t st = form_parse_text(s, type, text, out);
    if (st != KV_OK) return st;
    st = form_validate_value(form, s, col, out, type, false);
    // The parsed value may own memory, so it is released when validation refuses it; the caller
    // owns out only on KV_OK.
    if (st != KV_OK) value_free(out);
    return st;
}

bool is_number(const Value *v)
{
    return v->kind == VALUE_INT || v->kind == VALUE_REAL;
}

double number_of(const Value *v)
{
    return v->kind == VALUE_INT ? double(v->u.integer) : v->kind == VALUE_REAL ? v->u.real : 0;
}

// Whether a row holding key must move up past an earlier row holding earlier.
bool sorts_after(const Value *earlier, const Value *key)
{
    // A number sorts against a non-number as if that were 0, and the comparison is strict, so
    // equal keys keep their order.
    if (is_number(earlier)) return number_of(earlier) > (is_number(key) ? number_of(key) : 0);
    if (earlier->kind != VALUE_STRING) return false;
    const char *k = key->kind == VALUE_STRING ? key->u.string.data : "";
    uint64_t kn = key->kind == VALUE_STRING ? key->u.string.length : 0, en = earlier->u.string.length;
    uint64_t n = en < kn ? en : kn;
    int c = n ? std::memcmp(earlier->u.string.data, k, n) : 0;
    // When the common bytes agree the longer text sorts later: with "ab" earlier and "a" as key, n
    // = 1, c = 0 and 2 > 1, so the row with "a" moves up.
    return c > 0 || (c == 0 && en > kn);
}

// An array value lent over items (owning nothing).
Value lent_array(Value *items, uint64_t count)
{
    Value v{};
    v.kind = VALUE_ARRAY;
    v.u.array.items = items;
    v.u.array.count = count;
    return v;
}

}  // namespace

int32_t form_grid_columns(const FormFieldSlot *s)
{
    const Value *columns = form_key(s->definition, "columns");
    return columns && columns->kind == VALUE_ARRAY ? int32_t(columns->u.array.count) : 0;
}

int32_t form_grid_rows(const FormFieldSlot *s)
{
    return s->value.kind == VALUE_ARRAY ? int32_t(s->value.u.array.count) : 0;
}

bool form_grid_column_readonly(const FormFieldSlot *s, int32_t column)
{
    return form_bool(column_at(s, column), "readonly", false);
}

void value_format_cell(const Value *cell, int32_t precision, char *out, size_t size)
{
    out[0] = 0;
    if (!cell) return;
    switch (cell->kind) {
    case VALUE_BOOL: std::snprintf(out, size, "%s", cell->u.boolean ? "true" : "false"); break;
    case VALUE_INT: std::snprintf(out, size, "%" PRId64, cell->u.integer); break;
    case VALUE_REAL: std::snprintf(out, size, "%.*f", precision, cell->u.real); break;
    case VALUE_STRING: {
        // Text that is too long is cut to size - 1 bytes and then moved back while the first
        // dropped byte is a UTF-8 continuation byte. Three two-byte characters in a 4-byte buffer
        // start at n = 3, step to 2 and keep one whole character.
        uint64_t n = cell->u.string.length < size ? cell->u.string.length : size - 1;
        while (n > 0 && n < cell->u.string.length && (uint8_t(cell->u.string.data[n]) & 0xC0) == 0x80) --n;
        std::snprintf(out, size, "%.*s", int(n), cell->u.string.data);
        break;
    }
    default: break;
    }
}

// The pointer leads into the field's own value, so it is valid only until the next assignment
// frees that value. Short rows give null for the cells they lack.
const Value *form_grid_cell(const FormFieldSlot *s, int32_t row, int32_t column)
{
    if (row < 0 || row >= form_grid_rows(s)) return nullptr;
    const Value *r = &s->value.u.array.items[row];
    if (r->kind != VALUE_ARRAY || column < 0 || uint64_t(column) >= r->u.array.count) return nullptr;
    return &r->u.array.items[column];
}

bool form_grid_cell_text(const FormFieldSlot *s, int32_t row, int32_t column, char *out, size_t size)
{
    const Value *cell = form_grid_cell(s, row, column);
    value_format_cell(cell, column_precision(column_at(s, column)), out, size);
    return cell != nullptr;
}

int32_t form_grid_set_cell(FormInstance *form, int32_t field, int32_t row, int32_t column, const char *text)
{
    FormFieldSlot *s = editable_grid(form, field);
    if (!s || row < 0 || row >= form_grid_rows(s) || column < 0 || column >= form_grid_columns(s) ||
        form_grid_column_readonly(s, column))
        return KV_E_INVALID_ARGUMENT;
    Value cell{};
    int32_t st = parse_cell(form, s, column, text, &cell);
    if (st != KV_OK) return st;
    // The edit is made on a deep copy because the assignment may still refuse the whole grid, and
    // the live cells must not change then.
    Value copy{};
    st = value_copy(&copy, &s->value);
    if (st != KV_OK) {
        value_free(&cell);
        return st;
    }
    Value *target = &copy.u.array.items[row].u.array.items[column];
    value_free(target);
    *target = cell;
    st = form_set_field_value(form, field, &copy, true);
    value_free(&copy);
    return st;
}

// Fills cells rightwards at tabs and downwards at line breaks, each new line starting again at the
// given column. Pasting a, tab, b, CR LF, c, LF at row 2, column 1 sets (2,1), (2,2) and (3,1).
// The grid is not extended: one cell that is outside it, too long, read-only or unparsable refuses
// the whole paste.
int32_t form_grid_paste(FormInstance *form, int32_t field, int32_t row, int32_t column, const char *text)
{
    FormFieldSlot *s = editable_grid(form, field);
    size_t length = text ? std::strlen(text) : 0;
    if (!s || !text || length > kMaxPasteBytes) return KV_E_INVALID_ARGUMENT;
    int32_t rows = form_grid_rows(s), columns = form_grid_columns(s);
    Value copy{};
    int32_t st = value_copy(&copy, &s->value);
    if (st != KV_OK) return st;
    int32_t r = row, c = column;
    size_t p = 0;
    char cell_text[kFormTextSize];
    // Cells end at a tab, a line break or the end; a line break at the very end adds nothing.
    while (st == KV_OK) {
        size_t start = p;
        while (p < length && text[p] != '\t' && text[p] != '\n' && text[p] != '\r') ++p;
        size_t n = p - start;
        // Measured before the separator is consumed: a tab at the very end therefore still leads
        // to one more, empty cell.
        bool last = p >= length;
        bool at_end_after_break = false;
        if (r < 0 || r >= rows || c < 0 || c >= columns || n >= sizeof cell_text) {
            form_set_message(s, "Paste exceeds grid bounds");
            st = KV_E_INVALID_ARGUMENT;
            break;
        }
        if (form_grid_column_readonly(s, c)) {
            form_set_message(s, "Column is read-only");
            st = KV_E_INVALID_ARGUMENT;
            break;
        }
        std::memcpy(cell_text, text + start, n);
        cell_text[n] = 0;
        Value cell{};
        if ((st = parse_cell(form, s, c, cell_text, &cell)) != KV_OK) break;
        Value *target = &copy.u.array.items[r].u.array.items[c];
        value_free(target);
        *target = cell;
        if (last) break;
        if (text[p] == '\t') {
            ++p;
            ++c;
        } else {
            // CR LF counts as one break; without this step the LF would start an extra row.
            if (text[p] == '\r' && p + 1 < length && text[p + 1] == '\n') ++p;
            ++p;
            ++r;
            c = column;
            at_end_after_break = p >= length;
        }
        if (at_end_after_break) break;
    }
    if (st == KV_OK) st = form_set_field_value(form, field, &copy, true);
    value_free(&copy);
    return st;
}

int32_t form_grid_row_insert_delete(FormInstance *form, int32_t field, int32_t position, bool insert)
{
    FormFieldSlot *s = editable_grid(form, field);
    if (!s || !form_bool(s->definition, insert ? "allow_insert" : "allow_delete", false)) return KV_E_INVALID_ARGUMENT;
    uint64_t rows = uint64_t(form_grid_rows(s)), columns = uint64_t(form_grid_columns(s));
    if (position < 0) return KV_E_INVALID_ARGUMENT;
    uint64_t at = uint64_t(position);
    if (insert ? (rows >= kGridMaxRows || (rows + 1) * columns > kGridMaxCells || at > rows) : at >= rows)
        return KV_E_INVALID_ARGUMENT;
    uint64_t count = insert ? rows + 1 : rows - 1;
    // Deleting the only row makes count 0, and calloc of 0 may return null, which would look like
    // a failed allocation.
    Value *items = static_cast<Value *>(std::calloc(count ? count : 1, sizeof(Value)));
    Value *fresh = static_cast<Value *>(std::calloc(columns, sizeof(Value)));
    if (!items || !fresh) {
        std::free(items);
        std::free(fresh);
        return KV_E_OUT_OF_MEMORY;
    }
    // Rows and defaults are lent; the assignment copies them.
    const Value *old = rows ? s->value.u.array.items : nullptr;
    for (uint64_t i = 0, k = 0; i < rows; ++i) {
        // Leaves slot at open for the new row: inserting at 1 into three rows puts old rows 0, 1,
        // 2 in slots 0, 2, 3. An append leaves the last slot open.
        if (insert && i == at) ++k;
        if (!insert && i == at) continue;
        items[k++] = old[i];
    }
    if (insert) {
        for (uint64_t c = 0; c < columns; ++c)
            if (const Value *d = form_key(column_at(s, int32_t(c)), "default")) fresh[c] = *d;
        items[at] = lent_array(fresh, columns);
    }
    Value next = lent_array(items, count);
    // The old rows are still lent to next here, which works because the assignment copies the new
    // value before it frees the old one.
    int32_t st = form_set_field_value(form, field, &next, true);
    std::free(items);
    std::free(fresh);
    return st;
}

// Insertion sort over shallow row copies, ascending and stable. Read-only grids can be sorted too,
// but without a change event.
void form_grid_sort(FormInstance *form, int32_t field, int32_t column)
{
    if (!form || field < 0 || field >= form->field_count) return;
    FormFieldSlot *s = &form->slots[field];
    uint64_t rows = uint64_t(form_grid_rows(s));
    if (!is_grid(s) || rows < 2 || column < 0 || column >= form_grid_columns(s)) return;
    Value *items = static_cast<Value *>(std::malloc(rows * sizeof(Value)));
    if (!items) return;
    std::memcpy(items, s->value.u.array.items, rows * sizeof(Value));
    static const Value kNull{};
    // Rows too short for the column sort by a zeroed value instead of reading past their end.
    auto key = [&](const Value &row) {
        return row.kind == VALUE_ARRAY && uint64_t(column) < row.u.array.count ? &row.u.array.items[column] : &kNull;
    };
    for (uint64_t i = 1; i < rows; ++i)
        for (uint64_t j = i; j > 0 && sorts_after(key(items[j - 1]), key(items[j])); --j) {
            Value t = items[j];
            items[j] = items[j - 1];
            items[j - 1] = t;
        }
    Value next = lent_array(items, rows);
    form_set_field_value(form, field, &next, !s->readonly);
    std::free(items);
}

// Tab- and newline-separated text of the rectangle between anchor and cursor, in a malloc buffer
// the caller must free. No line break follows the last row. Null means an empty grid, no memory or
// a text over the size cap.
char *form_grid_copy_text(const FormFieldSlot *s)
{
    int32_t rows = form_grid_rows(s), columns = form_grid_columns(s);
    if (rows == 0 || columns == 0) return nullptr;
    auto clamp = [](int32_t v, int32_t n) { return v < 0 ? 0 : v >= n ? n - 1 : v; };
    int32_t r0 = clamp(s->anchor_row, rows), r1 = clamp(s->grid_row, rows);
    int32_t c0 = clamp(s->anchor_column, columns), c1 = clamp(s->grid_column, columns);
    if (r0 > r1) std::swap(r0, r1);
    if (c0 > c1) std::swap(c0, c1);
    size_t capacity = 1024, used = 0;
    char *out = static_cast<char *>(std::malloc(capacity));
    if (!out) return nullptr;
    char cell[kFormTextSize];
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c) {
            form_grid_cell_text(s, r, c, cell, sizeof cell);
            size_t n = std::strlen(cell);
            // The 2 extra bytes hold one separator and the final terminator: with 1000 used and a
            // 23-byte cell, 1025 exceeds 1024 and the buffer doubles.
            while (used + n + 2 > capacity) {
                if (capacity * 2 > kMaxCopyBytes) {
                    std::free(out);
                    return nullptr;
                }
                char *grown = static_cast<char *>(std::realloc(out, capacity * 2));
                if (!grown) {
                    std::free(out);
                    return nullptr;
                }
                out = grown;
                capacity *= 2;
            }
            std::memcpy(out + used, cell, n);
            used += n;
            if (c < c1) out[used++] = '\t';
            else if (r < r1) out[used++] = '\n';
        }
    out[used] = 0;
    return out;
}
