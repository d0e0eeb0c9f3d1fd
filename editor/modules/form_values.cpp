// Module form values: typed text to values, the lenient and strict validation of every field
// type and grid cell, the path check of file and folder fields, and the messages in English,
// Portuguese and Spanish.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "app/document.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "model/text_style.h"
#include "modules/host_api.h"
#include "modules/module_forms.h"
#include "modules/value.h"

namespace {

// Degrees per radian, 180 / pi. It serves as the display scale of angles in degrees: a stored
// angle of 0.5 radian shows as about 28.65.
constexpr double kDegrees = 57.29577951308232;
constexpr double kMaxExactInteger = 9007199254740991.0;  // 2^53 - 1
// Longest text in bytes, without the terminating NUL. form_parse_text copies up to this many bytes
// plus the NUL into an array of kFormTextSize, so raising this limit means checking that size too.
constexpr uint64_t kMaxText = 4095;

// English, Portuguese, Spanish.
const char *const kMessages[][3] = {
    {"Invalid number", "Número inválido", "Número inválido"},
    {"Invalid integer", "Inteiro inválido", "Entero inválido"},
    {"Invalid point", "Ponto inválido", "Punto inválido"},
    {"Invalid color", "Cor inválida", "Color inválido"},
    {"Expected x,y[,z] in WCS", "Informe x,y[,z] em WCS", "Introduzca x,y[,z] en WCS"},
    {"Select a matching entity", "Selecione uma entidade compatível", "Seleccione una entidad compatible"},
    {"Entity is no longer available", "A entidade não está mais disponível", "La entidad ya no está disponible"},
    {"Unknown drawing item", "Item do desenho não encontrado", "Elemento del dibujo no encontrado"},
    {"Cannot load tile image", "Não foi possível carregar a imagem", "No se pudo cargar la imagen"},
    {"Select an existing folder", "Selecione uma pasta existente", "Seleccione una carpeta existente"},
    {"Select an existing file", "Selecione um arquivo existente", "Seleccione un archivo existente"},
    {"File extension is not allowed", "Extensão de arquivo não permitida", "Extensión de archivo no permitida"},
    {"Paste exceeds grid bounds", "A colagem excede os limites da tabela", "El pegado excede los límites de la tabla"},
    {"Column is read-only", "A coluna é somente leitura", "La columna es de solo lectura"},
    {"Grid cells must be single-line", "As células devem conter uma linha", "Las celdas deben contener una línea"},
    {"Required value", "Valor obrigatório", "Valor obligatorio"},
    {"Enter a number", "Informe um número", "Introduzca un número"},
    {"Value outside allowed range", "Valor fora do intervalo permitido", "Valor fuera del intervalo permitido"},
    {"File exists. Confirm again to replace.", "Arquivo existente. Confirme novamente para substituir.",
     "Archivo existente. Confirme de nuevo para reemplazar."},
};

int language_column(const char *language)
{
    if (!std::strcmp(language, "pt")) return 1;
    if (!std::strcmp(language, "es")) return 2;
    return 0;
}

// Sets the message and returns the error in one expression, so a validator can leave with "return
// fail(...)". The text must be the English one, because form_set_message looks the translation up
// by it.
int32_t fail(FormFieldSlot *slot, const char *english)
{
    form_set_message(slot, english);
    return KV_E_INVALID_ARGUMENT;
}

// Value strings carry a length, so the length is compared first and then the bytes. An empty s
// matches without touching data.
bool text_is(const Value *v, const char *s)
{
    size_t n = std::strlen(s);
    return v && v->kind == VALUE_STRING && v->u.string.length == n && (n == 0 || !std::memcmp(v->u.string.data, s, n));
}

// Leaves out unchanged when v is missing or not a number. Callers rely on that and preset the
// default, such as minus infinity for a missing min.
bool number_of(const Value *v, double *out)
{
    if (!v) return false;
    if (v->kind == VALUE_INT) *out = double(v->u.integer);
    else if (v->kind == VALUE_REAL) *out = v->u.real;
    else return false;
    return true;
}

// strtod that must consume something and leave only blanks; finite, no range error.
bool read_number(const char *text, double *out)
{
    // strtod sets errno on a range error but does not clear it after a good parse, so an old
    // ERANGE would refuse a valid number.
    errno = 0;
    char *end = nullptr;
    double x = std::strtod(text, &end);
    // Catches text without a number, overflow as in 1e999, and the words inf and nan, which strtod
    // accepts.
    if (end == text || errno == ERANGE || !std::isfinite(x)) return false;
    while (*end == ' ') ++end;
    if (*end) return false;
    *out = x;
    return true;
}

// n numbers separated by commas with optional blanks and nothing after the last.
bool read_coordinates(const char *text, int n, double *out, bool *finite)
{
    const char *p = text;
    *finite = true;
    for (int i = 0; i < n; ++i) {
        while (*p == ' ' || *p == '\t') ++p;
        char *end = nullptr;
        double x = std::strtod(p, &end);
        if (end == p) return false;
        if (!std::isfinite(x)) *finite = false;
        out[i] = x;
        p = end;
        while (*p == ' ' || *p == '\t') ++p;
        // With n = 3 the text "10,20" stops here: after the second number comes the NUL instead of
        // a comma. form_parse_text then tries again with n = 2.
        if (i + 1 < n) {
            if (*p != ',') return false;
            ++p;
        }
    }
    return *p == 0;
}

bool string_ok(const Value *v)
{
    return v->kind == VALUE_STRING && v->u.string.length <= kMaxText &&
           (v->u.string.length == 0 || !std::memchr(v->u.string.data, 0, v->u.string.length));
}

// The option's value: the string itself or its map's value.
const Value *option_value(const Value *option)
{
    if (option->kind == VALUE_STRING) return option;
    if (option->kind == VALUE_MAP) {
        const Value *v = form_key(option, "value");
        if (v && v->kind == VALUE_STRING) return v;
    }
    return nullptr;
}

bool option_exists(const Value *options, const Value *value)
{
    for (uint64_t i = 0; i < options->u.array.count; ++i) {
        const Value *o = option_value(&options->u.array.items[i]);
        if (o && o->u.string.length == value->u.string.length &&
            (o->u.string.length == 0 || !std::memcmp(o->u.string.data, value->u.string.data, o->u.string.length)))
            return true;
    }
    return false;
}

Document *form_document(const FormInstance *form)
{
    Document *doc = nullptr;
    return form && api_document(form->document_id, &doc) == KV_OK ? doc : nullptr;
}

bool is_type(const char *type, const char *name)
{
    return !std::strcmp(type, name);
}

}  // namespace

// Returns null for a null or non-map value, so a lookup can be nested in another call without a
// check in between.
const Value *form_key(const Value *map, const char *key)
{
    if (!map || map->kind != VALUE_MAP) return nullptr;
    return value_map_find(map->u.map.entries, map->u.map.count, key);
}

bool form_bool(const Value *map, const char *key, bool fallback)
{
    const Value *v = form_key(map, key);
    return v && v->kind == VALUE_BOOL ? v->u.boolean != 0 : fallback;
}

// The English text is the lookup key. A message that has no row in kMessages, such as "Text too
// long", is shown in English whatever the language, and rewording one means changing its row as
// well.
void form_set_message(FormFieldSlot *slot, const char *english)
{
    const char *text = english;
    int column = language_column(slot->language);
    for (const auto &row : kMessages)
        if (!std::strcmp(row[0], english)) text = row[column];
    str_copy_bounded(slot->message, sizeof slot->message, text);
}

bool form_type_is_numeric(const char *type)
{
    return is_type(type, "integer") || is_type(type, "number") || is_type(type, "length") || is_type(type, "angle") ||
           is_type(type, "color");
}

// Degrees win over display_scale for an angle. A scale that is zero, negative, NaN, above 1e12 or
// no number falls back to 1, so the result is a positive finite factor.
double form_field_scale(const Value *definition)
{
    if (text_is(form_key(definition, "unit"), "deg") && text_is(form_key(definition, "type"), "angle")) return kDegrees;
    double f = 1;
    if (number_of(form_key(definition, "display_scale"), &f) && f > 0 && f <= 1e12) return f;
    return 1;
}

// Turns text into a value of the field's type without looking at required, min, max or options;
// those belong to form_validate_value. Empty text of a numeric field leaves out zeroed and
// succeeds, so a cleared number is not a parse error.
int32_t form_parse_text(FormFieldSlot *slot, const char *type, const char *text, Value *out)
{
    std::memset(out, 0, sizeof *out);
    size_t n = std::strlen(text);
    if (form_type_is_numeric(type)) {
        if (n == 0) return KV_OK;
        if (n > kMaxText) return fail(slot, "Text too long");
        char copy[kFormTextSize];
        std::memcpy(copy, text, n + 1);
        const char *comma = std::strchr(copy, ',');
        // A single comma serves as decimal sign when the text has no point: "1,5" becomes "1.5".
        // "1,2,3" and "1.234,5" stay as typed, and read_number refuses them at the comma.
        if (!std::strchr(copy, '.') && comma && !std::strchr(comma + 1, ',')) copy[comma - copy] = '.';
        if (is_type(type, "color") && n == 7 && copy[0] == '#') {
            uint32_t rgb = 0;
            for (int i = 1; i < 7; ++i) {
                if (!std::isxdigit(static_cast<unsigned char>(copy[i]))) return fail(slot, "Invalid color");
                char c = copy[i];
                rgb = rgb * 16 + uint32_t(c <= '9' ? c - '0' : (c | 32) - 'a' + 10);
            }
            // Adding 0x1000000 keeps RGB values apart from the small colour numbers -1 to 255.
            // "#FF8000" is 16744448 and is stored as 33521664.
            value_set_int(out, 0x1000000 + int64_t(rgb));
            return KV_OK;
        }
        double x;
        if (!read_number(copy, &x)) return fail(slot, "Invalid number");
        if (is_type(type, "integer")) {
            // "12.0" and "1e3" pass as integers, "2.5" does not. Beyond 2^53 - 1 a double cannot
            // hold each integer exactly, so the typed digits might change without notice.
            if (x != std::floor(x) || std::fabs(x) > kMaxExactInteger) return fail(slot, "Invalid integer");
            value_set_int(out, int64_t(x));
        } else {
            out->kind = VALUE_REAL;
            out->u.real = x;
        }
        return KV_OK;
    }
    if (is_type(type, "point")) {
        double c[3] = {0, 0, 0};
        bool finite = true;
        // Three numbers are tried before two, so "10,20,5" keeps its z and "10,20" ends as 10, 20,
        // 0.
        if (!read_coordinates(text, 3, c, &finite)) {
            c[2] = 0;
            if (!read_coordinates(text, 2, c, &finite)) return fail(slot, "Expected x,y[,z] in WCS");
        }
        if (!finite) return fail(slot, "Invalid point");
        out->kind = VALUE_POINT;
        std::memcpy(out->u.numbers, c, sizeof c);
        return KV_OK;
    }
    return value_set_string(out, text, n) ? KV_OK : KV_E_OUT_OF_MEMORY;
}

// strict adds just the checks that a required value is filled in; kind, range and option checks
// run in both modes. Checking stops at the first failure, whose message stays in the slot. v may
// be null, which counts as no value.
int32_t form_validate_value(const FormInstance *form, FormFieldSlot *slot, const Value *d, const Value *v,
                            const char *type, bool strict)
{
    bool required = form_bool(d, "required", false);
    if (!v || v->kind == VALUE_NULL) return strict && required ? fail(slot, "Required value") : KV_OK;
    if (form_type_is_numeric(type)) {
        double c;
        if (!number_of(v, &c)) return fail(slot, "Enter a number");
        // min and max are compared with the stored number, not the displayed one. The scale f
        // matters here for one test, that the displayed number f * c is still finite.
        double f = form_field_scale(d), lo = -INFINITY, hi = INFINITY;
        number_of(form_key(d, "min"), &lo);
        number_of(form_key(d, "max"), &hi);
        bool ok = std::isfinite(c) && std::isfinite(f * c) && c >= lo && c <= hi;
        if (ok && form_bool(d, "min_exclusive", false) && !(c > lo)) ok = false;
        if (ok && form_bool(d, "max_exclusive", false) && !(c < hi)) ok = false;
        if (ok && is_type(type, "integer") && (c != std::floor(c) || std::fabs(c) > kMaxExactInteger)) ok = false;
        if (!ok) return fail(slot, "Value outside allowed range");
        // Two ranges are valid: whole numbers from -1 to 255, and 16777216 to 33554431, which is
        // 0x1000000 plus an RGB value as form_parse_text makes it. So 256 is refused.
        if (is_type(type, "color") &&
            !(c == std::floor(c) && ((c >= -1 && c <= 255) || (c >= 16777216 && c <= 33554431))))
            return fail(slot, "Invalid color");
        return KV_OK;
    }
    if (is_type(type, "button") || is_type(type, "checkbox"))
        return v->kind == VALUE_BOOL ? KV_OK : fail(slot, "Expected boolean");
    if (is_type(type, "point")) return v->kind == VALUE_POINT ? KV_OK : fail(slot, "Expected WCS point");
    if (is_type(type, "entity"))
        return v->kind == VALUE_ENTITY_REF && form && v->u.ref.document_id == form->document_id
                   ? KV_OK
                   : fail(slot, "Expected entity in this document");
    if (is_type(type, "selection")) {
        if (v->kind != VALUE_ENTITY_REF_LIST) return fail(slot, "Expected selection");
        const EntityRef *refs = static_cast<const EntityRef *>(v->u.refs.items);
        for (uint64_t i = 0; i < v->u.refs.count; ++i)
            if (!form || refs[i].document_id != form->document_id) return fail(slot, "Expected entities in this document");
        if (v->u.refs.count == 0 && strict && required) return fail(slot, "Select an entity");
        return KV_OK;
    }
    const Value *options = form_key(d, "options");
    if (is_type(type, "list") && form_bool(d, "multiple", false)) {
        if (v->kind != VALUE_ARRAY) return fail(slot, "Expected array");
        if (!options || options->kind != VALUE_ARRAY) return fail(slot, "Missing options");
        for (uint64_t i = 0; i < v->u.array.count; ++i) {
            const Value *s = &v->u.array.items[i];
            if (!string_ok(s)) return fail(slot, "Expected string option");
            if (!option_exists(options, s)) return fail(slot, "Unknown option");
        }
        return KV_OK;
    }
    if (v->kind != VALUE_STRING || v->u.string.length > kMaxText) return fail(slot, "Expected bounded UTF-8 text");
    uint64_t n = v->u.string.length;
    const char *s = v->u.string.data;
    // An embedded NUL would cut the text short where it is used as a C string, as in layer_lookup
    // and style_lookup below.
    if (n && std::memchr(s, 0, n)) return fail(slot, "Expected bounded UTF-8 text");
    if (n && is_type(type, "string") && (std::memchr(s, '\t', n) || std::memchr(s, '\r', n) || std::memchr(s, '\n', n)))
        return fail(slot, "Grid cells must be single-line");
    // An empty name skips the lookup and is left to the required check. "style" and "font" both
    // search the drawing's text styles.
    if (n && (is_type(type, "layer") || is_type(type, "style") || is_type(type, "font"))) {
        Document *doc = form_document(form);
        if (!doc) return fail(slot, "Document closed");
        bool found = is_type(type, "layer") ? layer_lookup(&doc->drawing, s) >= 0 : style_lookup(&doc->drawing, s, false) >= 0;
        if (!found) return fail(slot, "Unknown drawing item");
    }
    if (n == 0 && strict && required) return fail(slot, "Required value");
    double max_length = double(kMaxText);
    number_of(form_key(d, "max_length"), &max_length);
    // Counted in bytes, not characters: "ção" has 5 bytes and fails a max_length of 4. A larger
    // max_length cannot lift kMaxText, which was checked above.
    if (double(n) > max_length) return fail(slot, "Text too long");
    if (is_type(type, "choice") || is_type(type, "list")) {
        if (!options || options->kind != VALUE_ARRAY) return fail(slot, "Missing options");
        if (n && !option_exists(options, v)) return fail(slot, "Unknown option");
    }
    return KV_OK;
}

int32_t form_validate_field(const FormInstance *form, FormFieldSlot *slot, const Value *v, bool strict)
{
    slot->message[0] = 0;
    if (!is_type(slot->type, "stringgrid"))
        return form_validate_value(form, slot, slot->definition, v, slot->type, strict);
    const Value *columns = form_key(slot->definition, "columns");
    if (!columns || columns->kind != VALUE_ARRAY || columns->u.array.count < 1 ||
        columns->u.array.count > uint64_t(kGridMaxColumns))
        return fail(slot, "Grid needs 1..64 columns");
    uint64_t ncol = columns->u.array.count;
    // The columns are checked even when there is no value, so a bad definition shows at once. The
    // row loop below relies on a present column type being a string by then.
    for (uint64_t c = 0; c < ncol; ++c) {
        const Value *col = &columns->u.array.items[c];
        if (col->kind != VALUE_MAP) return fail(slot, "Invalid grid column format");
        const Value *t = form_key(col, "type");
        if (t && !(text_is(t, "") || text_is(t, "string") || text_is(t, "integer") || text_is(t, "number")))
            return fail(slot, "Invalid grid column format");
        double precision = 6, width = 130;
        const Value *p = form_key(col, "precision"), *w = form_key(col, "width");
        if ((p && !number_of(p, &precision)) || (w && !number_of(w, &width)) || precision != std::floor(precision) ||
            precision < 0 || precision > 15 || width < 48 || width > 600)
            return fail(slot, "Invalid grid column format");
    }
    if (!v || v->kind == VALUE_NULL) return KV_OK;
    // The row limit is tested first, which keeps the product small. With 16 columns 1024 rows fit,
    // with 64 columns 256.
    if (v->kind != VALUE_ARRAY || v->u.array.count > 1024 || v->u.array.count * ncol > 16384)
        return fail(slot, "Grid exceeds 1024 rows / 16384 cells");
    for (uint64_t r = 0; r < v->u.array.count; ++r) {
        const Value *row = &v->u.array.items[r];
        if (row->kind != VALUE_ARRAY || row->u.array.count != ncol) return fail(slot, "Grid row width mismatch");
        for (uint64_t c = 0; c < ncol; ++c) {
            const Value *col = &columns->u.array.items[c];
            const Value *t = form_key(col, "type");
            char type[kFormTypeSize] = "string";
            if (t && t->u.string.length && t->u.string.length < sizeof type) {
                std::memcpy(type, t->u.string.data, t->u.string.length);
                type[t->u.string.length] = 0;
            }
            // The column map serves as the definition of its cells, so required, min, max and
            // max_length work per column. The first bad cell ends the check, and its message goes
            // to the grid's slot.
            int32_t st = form_validate_value(form, slot, col, &row->u.array.items[c], type, strict);
            if (st != KV_OK) return st;
        }
    }
    return KV_OK;
}

bool form_check_path(const FormInstance *, FormFieldSlot *slot)
{
    slot->message[0] = 0;
    char path[2048] = "";
    // A value that is no string or is too long for the buffer leaves path empty, which then counts
    // as not existing.
    if (slot->value.kind == VALUE_STRING && slot->value.u.string.length < sizeof path) {
        std::memcpy(path, slot->value.u.string.data, slot->value.u.string.length);
        path[slot->value.u.string.length] = 0;
    }
    struct stat st;
    bool exists = path[0] && ::stat(path, &st) == 0;
    if (is_type(slot->type, "folder")) {
        if (exists && S_ISDIR(st.st_mode)) return true;
        fail(slot, "Select an existing folder");
        return false;
    }
    const Value *extensions = form_key(slot->definition, "extensions");
    if (extensions && extensions->kind == VALUE_ARRAY && extensions->u.array.count) {
        // The entries in extensions include the dot: ".txt" matches "PLAN.TXT" because case is
        // ignored. A path without a dot matches none.
        const char *dot = std::strrchr(path, '.');
        bool match = false;
        for (uint64_t i = 0; dot && i < extensions->u.array.count && !match; ++i) {
            const Value *e = &extensions->u.array.items[i];
            if (e->kind != VALUE_STRING || e->u.string.length != std::strlen(dot)) continue;
            match = true;
            for (uint64_t k = 0; k < e->u.string.length && match; ++k)
                match = std::tolower(static_cast<unsigned char>(e->u.string.data[k])) ==
                        std::tolower(static_cast<unsigned char>(dot[k]));
        }
        if (!match) {
            fail(slot, "File extension is not allowed");
            return false;
        }
    }
    if (form_bool(slot->definition, "save", false)) {
        // Replacing a file takes two checks. The first finds the file, stores the path and
        // refuses; the next one with the same path passes. Another existing path is refused until
        // it has been confirmed itself.
        if (!exists || !std::strcmp(slot->confirmed_path, path)) return true;
        str_copy_bounded(slot->confirmed_path, sizeof slot->confirmed_path, path);
        fail(slot, "File exists. Confirm again to replace.");
        return false;
    }
    if (exists && S_ISREG(st.st_mode)) return true;
    fail(slot, "Select an existing file");
    return false;
}

// A bad index and a refused path give the same code; for a refused path the reason is in the
// slot's message.
int32_t form_field_check_path(FormInstance *form, int32_t index)
{
    if (!form || index < 0 || index >= form->field_count) return KV_E_INVALID_ARGUMENT;
    return form_check_path(form, &form->slots[index]) ? KV_OK : KV_E_INVALID_ARGUMENT;
}
