// The layer and style services of the module interface: listing, finding, adding and changing
// layers, and reading and changing text styles, dimension styles and linetypes.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "app/document.h"
#include "model/cxf_font.h"
#include "model/drawing.h"
#include "model/memory.h"
#include "model/text_style.h"
#include "modules/host_api.h"
#include "modules/host_internal.h"
#include "modules/service_tables.h"

namespace {

const Drawing *read_drawing(Document *doc)
{
    DocumentRegistryRecord *r = registry_find_id(registry_document_id(doc));
    return r && r->working_copy ? r->working_copy : &doc->drawing;
}

// Thread rule, out-pointer and document of a read.
int32_t read_start(uint64_t document_id, const void *out, const Drawing **d)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (!out) return KV_E_INVALID_ARGUMENT;
    Document *doc = nullptr;
    if ((st = api_document(document_id, &doc)) != KV_OK) return st;
    *d = read_drawing(doc);
    return KV_OK;
}

int32_t write_start(uint64_t transaction, DocumentRegistryRecord **r)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    if (transaction == 0) return KV_E_INVALID_ARGUMENT;
    *r = registry_find_transaction(transaction);
    return *r ? KV_OK : KV_E_TRANSACTION;
}

int32_t fail(DocumentRegistryRecord *r, int32_t status)
{
    transaction_end(r);
    return status;
}

bool name_arg(const char *text, uint64_t length, char out[kNameSize])
{
    return length > 0 && api_text_copy(out, kNameSize, text, length);
}

void fill_layer(const LayerRecord &l, LayerInfo *out)
{
    std::memset(out, 0, sizeof *out);
    api_header_fill(&out->header, sizeof(LayerInfo));
    str_copy_bounded(out->name, sizeof out->name, l.name);
    str_copy_bounded(out->linetype, sizeof out->linetype, l.linetype);
    out->colour = l.colour;
    out->on = l.on ? 1 : 0;
    out->locked = l.locked ? 1 : 0;
    out->plotted = l.no_plot ? 0 : 1;
}

int32_t api_layer_count(uint64_t document_id, uint64_t *out)
{
    const Drawing *d;
    int32_t st = read_start(document_id, out, &d);
    if (st == KV_OK) *out = d->layer_count;
    return st;
}

int32_t api_layer_info_at(uint64_t document_id, uint64_t index, uint32_t size, LayerInfo *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    Document *doc = nullptr;
    if ((st = api_document(document_id, &doc)) != KV_OK) return st;
    const Drawing *d = read_drawing(doc);
    if (index >= d->layer_count) return KV_E_NOT_FOUND;
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(LayerInfo)) return KV_E_BUFFER_TOO_SMALL;
    fill_layer(d->layers[index], out);
    return KV_OK;
}

int32_t api_layer_find(uint64_t document_id, const char *name, uint64_t length, uint32_t size, LayerInfo *out)
{
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    Document *doc = nullptr;
    if ((st = api_document(document_id, &doc)) != KV_OK) return st;
    char n[kNameSize];
    if (!name_arg(name, length, n)) return KV_E_INVALID_ARGUMENT;
    const Drawing *d = read_drawing(doc);
    int32_t index = layer_lookup(d, n);
    if (index < 0) return KV_E_NOT_FOUND;
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(LayerInfo)) return KV_E_BUFFER_TOO_SMALL;
    fill_layer(d->layers[index], out);
    return KV_OK;
}

bool colour_valid(int32_t c)
{
    return (c >= 1 && c <= 255) || (c >= 0x1000000 && c <= 0x1FFFFFF);
}

// Applies a layer record from a module to the layer at target (-1: a new layer).
int32_t layer_spec_apply(DocumentRegistryRecord *r, int32_t target, const LayerSpec *input)
{
    if (!input) return KV_E_INVALID_ARGUMENT;
    int32_t st = api_header_check(&input->header, sizeof(LayerSpec));
    if (st != KV_OK) return st;
    char name[kNameSize], linetype[kNameSize];
    if (!name_arg(input->name.data, input->name.length, name) ||
        !api_text_copy(linetype, sizeof linetype, input->linetype.data, input->linetype.length))
        return KV_E_INVALID_ARGUMENT;
    // The forbidden characters, and CR or LF, which would break the saved file's lines.
    if (std::strpbrk(name, "<>/\\\":;?*|=,[]\r\n")) return KV_E_INVALID_ARGUMENT;
    if (!colour_valid(input->colour) || input->on > 1 || input->locked > 1 || input->plotted > 1)
        return KV_E_INVALID_ARGUMENT;
    Drawing *d = r->working_copy;
    if (target == 0 && std::strcmp(name, "0") != 0) return KV_E_INVALID_ARGUMENT;
    int32_t same = layer_lookup(d, name);
    if (same >= 0 && same != target) return KV_E_ALREADY_EXISTS;
    if (!linetype[0]) str_copy_bounded(linetype, sizeof linetype, target < 0 ? "CONTINUOUS" : d->layers[target].linetype);
    if (linetype_lookup(d, linetype) < 0) return KV_E_NOT_FOUND;
    bool fresh = target < 0;
    if (fresh) target = layer_ensure(d, name, input->colour >= 1 && input->colour <= 255 ? input->colour : 7);
    LayerRecord l = d->layers[target];
    str_copy_bounded(l.name, sizeof l.name, name);
    str_copy_bounded(l.linetype, sizeof l.linetype, linetype);
    l.colour = input->colour;
    l.on = uint8_t(input->on);
    l.locked = uint8_t(input->locked);
    l.no_plot = input->plotted ? 0 : 1;
    const LayerRecord &old = d->layers[target];
    bool changed = fresh || std::strcmp(l.name, old.name) || std::strcmp(l.linetype, old.linetype) ||
                   l.colour != old.colour || l.on != old.on || l.locked != old.locked || l.no_plot != old.no_plot;
    if (changed) {
        d->layers[target] = l;
        r->modified = 1;
    }
    return KV_OK;
}

int32_t api_layer_add(uint64_t transaction, const LayerSpec *input)
{
    DocumentRegistryRecord *r;
    int32_t st = write_start(transaction, &r);
    if (st != KV_OK) return st;
    st = layer_spec_apply(r, -1, input);
    return st == KV_OK ? st : fail(r, st);
}

int32_t api_layer_modify(uint64_t transaction, const char *name, uint64_t length, const LayerSpec *input)
{
    DocumentRegistryRecord *r;
    int32_t st = write_start(transaction, &r);
    if (st != KV_OK) return st;
    char n[kNameSize];
    if (!name_arg(name, length, n)) return fail(r, KV_E_INVALID_ARGUMENT);
    int32_t index = layer_lookup(r->working_copy, n);
    if (index < 0) return fail(r, KV_E_NOT_FOUND);
    st = layer_spec_apply(r, index, input);
    return st == KV_OK ? st : fail(r, st);
}

// Styles.

int32_t info_start(uint64_t document_id, const void *out, uint32_t size, uint32_t needed, const Drawing **d)
{
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < needed) return KV_E_BUFFER_TOO_SMALL;
    int32_t st = api_thread_check();
    if (st != KV_OK) return st;
    Document *doc = nullptr;
    if ((st = api_document(document_id, &doc)) != KV_OK) return st;
    *d = read_drawing(doc);
    return KV_OK;
}

int32_t api_text_style_count(uint64_t document_id, uint64_t *out)
{
    const Drawing *d;
    int32_t st = read_start(document_id, out, &d);
    if (st == KV_OK) *out = uint64_t(d->text_style_count);
    return st;
}

int32_t api_dim_style_count(uint64_t document_id, uint64_t *out)
{
    const Drawing *d;
    int32_t st = read_start(document_id, out, &d);
    if (st == KV_OK) *out = uint64_t(d->dim_style_count);
    return st;
}

int32_t api_linetype_count(uint64_t document_id, uint64_t *out)
{
    const Drawing *d;
    int32_t st = read_start(document_id, out, &d);
    if (st == KV_OK) *out = uint64_t(d->linetype_count);
    return st;
}

int32_t api_text_style_info_at(uint64_t document_id, uint64_t index, uint32_t size, TextStyleInfo *out)
{
    const Drawing *d;
    int32_t st = info_start(document_id, out, size, sizeof(TextStyleInfo), &d);
    if (st != KV_OK) return st;
    if (index >= uint64_t(d->text_style_count)) return KV_E_NOT_FOUND;
    const StyleRecord &s = d->text_styles[index];
    std::memset(out, 0, sizeof *out);
    api_header_fill(&out->header, sizeof(TextStyleInfo));
    str_copy_bounded(out->name, sizeof out->name, s.name);
    str_copy_bounded(out->font, sizeof out->font, s.font_file);
    out->height = s.text_height;
    out->width_factor = s.width_factor;
    out->current = int64_t(index) == d->current_text_style ? 1 : 0;
    return KV_OK;
}

int32_t api_dim_style_info_at(uint64_t document_id, uint64_t index, uint32_t size, DimStyleInfo *out)
{
    const Drawing *d;
    int32_t st = info_start(document_id, out, size, 320, &d);
    if (st != KV_OK) return st;
    if (index >= uint64_t(d->dim_style_count)) return KV_E_NOT_FOUND;
    const StyleRecord &s = d->dim_styles[index];
    DimStyleInfo info;
    std::memset(&info, 0, sizeof info);
    api_header_fill(&info.header, sizeof(DimStyleInfo));
    str_copy_bounded(info.name, sizeof info.name, s.name);
    str_copy_bounded(info.font, sizeof info.font, s.font_file);
    info.text_height = s.text_height;
    info.width_factor = s.width_factor;
    info.dimasz = s.size;
    info.text_ratio = s.text_ratio;
    info.dimexo = s.ext_offset;
    info.dimexe = s.ext_beyond;
    info.dimdli = s.baseline_spacing;
    info.dimgap = s.text_gap;
    info.dimscale = s.overall_scale;
    info.dimlfac = s.measure_scale;
    info.dimdec = s.decimals;
    info.dimblk = s.arrow_kind;
    info.dimunit = s.linear_unit;
    info.dimzin = s.zero_suppress;
    info.current = int64_t(index) == d->current_dim_style ? 1 : 0;
    info.dimtad = s.text_above;
    info.dimtih = s.text_inside_horizontal;
    info.dimtoh = s.text_outside_horizontal;
    info.dimcen = s.centre_mark;
    std::memcpy(out, &info, size < sizeof info ? size : sizeof info);
    return KV_OK;
}

int32_t api_linetype_info_at(uint64_t document_id, uint64_t index, uint32_t size, LinetypeInfo *out)
{
    const Drawing *d;
    int32_t st = info_start(document_id, out, size, sizeof(LinetypeInfo), &d);
    if (st != KV_OK) return st;
    if (index >= uint64_t(d->linetype_count)) return KV_E_NOT_FOUND;
    const LinetypeRecord &l = d->linetypes[index];
    if (l.dash_count > 32 || l.dash_count < 0) return KV_E_INTERNAL;
    std::memset(out, 0, sizeof *out);
    api_header_fill(&out->header, sizeof(LinetypeInfo));
    str_copy_bounded(out->name, sizeof out->name, l.name);
    str_copy_bounded(out->description, sizeof out->description, l.description);
    for (int32_t i = 0; i < l.dash_count; ++i) out->elements[i] = l.dashes[i];
    out->element_count = l.dash_count;
    return KV_OK;
}

bool font_lays_out(const char *font)
{
    Box2 box{};
    return font_available(font) && cxf_text_extents(font, "Aa0", &box, 1, 1);
}

int32_t api_text_style_set(uint64_t transaction, const char *name, uint64_t length, const TextStyleSpec *input)
{
    DocumentRegistryRecord *r;
    int32_t st = write_start(transaction, &r);
    if (st != KV_OK) return st;
    if (!input) return fail(r, KV_E_INVALID_ARGUMENT);
    if ((st = api_header_check(&input->header, sizeof(TextStyleSpec))) != KV_OK) return fail(r, st);
    char n[kNameSize], font[kNameSize];
    if (!name_arg(name, length, n) || !name_arg(input->font.data, input->font.length, font)) return fail(r, KV_E_INVALID_ARGUMENT);
    if (!std::isfinite(input->height) || input->height <= 0 || !std::isfinite(input->width_factor) || input->width_factor <= 0)
        return fail(r, KV_E_INVALID_ARGUMENT);
    int32_t index = style_lookup(r->working_copy, n, false);
    if (index < 0) return fail(r, KV_E_NOT_FOUND);
    if (!font_lays_out(font)) return fail(r, KV_E_INVALID_ARGUMENT);
    StyleRecord &s = r->working_copy->text_styles[index];
    if (std::strcmp(s.font_file, font) == 0 && s.text_height == input->height && s.width_factor == input->width_factor)
        return KV_OK;
    str_copy_bounded(s.font_file, sizeof s.font_file, font);
    s.text_height = input->height;
    s.width_factor = input->width_factor;
    r->modified = 1;
    return KV_OK;
}

int32_t api_dim_style_set(uint64_t transaction, const char *name, uint64_t length, const DimStyleSpec *input)
{
    DocumentRegistryRecord *r;
    int32_t st = write_start(transaction, &r);
    if (st != KV_OK) return st;
    if (!input) return fail(r, KV_E_INVALID_ARGUMENT);
    if ((st = api_header_check(&input->header, sizeof(DimStyleSpec))) != KV_OK) return fail(r, st);
    char n[kNameSize], font[kNameSize];
    if (!name_arg(name, length, n) || !name_arg(input->font.data, input->font.length, font)) return fail(r, KV_E_INVALID_ARGUMENT);
    if (input->dimtad > 1 || input->dimtih > 1 || input->dimtoh > 1 || !std::isfinite(input->text_height) ||
        input->text_height <= 0 || !std::isfinite(input->width_factor))
        return fail(r, KV_E_INVALID_ARGUMENT);
    int32_t index = style_lookup(r->working_copy, n, true);
    if (index < 0) return fail(r, KV_E_NOT_FOUND);
    StyleRecord &stored = r->working_copy->dim_styles[index];
    StyleRecord s = stored;
    str_copy_bounded(s.font_file, sizeof s.font_file, font);
    s.text_height = input->text_height;
    s.width_factor = input->width_factor;
    s.size = input->dimasz;
    s.text_ratio = input->text_ratio;
    s.ext_offset = input->dimexo;
    s.ext_beyond = input->dimexe;
    s.baseline_spacing = input->dimdli;
    s.text_gap = input->dimgap;
    s.overall_scale = input->dimscale;
    s.measure_scale = input->dimlfac;
    s.decimals = input->dimdec;
    s.arrow_kind = input->dimblk;
    s.linear_unit = input->dimunit;
    s.zero_suppress = input->dimzin;
    s.text_above = uint8_t(input->dimtad);
    s.text_inside_horizontal = uint8_t(input->dimtih);
    s.text_outside_horizontal = uint8_t(input->dimtoh);
    double text = s.size * s.text_ratio;
    if (!style_validate(&s) || !std::isfinite(text) || text <= 0) return fail(r, KV_E_INVALID_ARGUMENT);
    if (std::strcmp(font, stored.font_file) != 0 && !font_available(font)) return fail(r, KV_E_INVALID_ARGUMENT);
    if (std::memcmp(&s, &stored, sizeof s) == 0) return KV_OK;
    stored = s;
    r->modified = 1;
    return KV_OK;
}

int32_t api_linetype_set(uint64_t transaction, const char *name, uint64_t length, const LinetypeSpec *input)
{
    DocumentRegistryRecord *r;
    int32_t st = write_start(transaction, &r);
    if (st != KV_OK) return st;
    if (!input) return fail(r, KV_E_INVALID_ARGUMENT);
    if ((st = api_header_check(&input->header, sizeof(LinetypeSpec))) != KV_OK) return fail(r, st);
    char n[kNameSize], description[kNameSize];
    if (!name_arg(name, length, n) ||
        !api_text_copy(description, sizeof description, input->description.data, input->description.length) ||
        std::strpbrk(description, "\r\n"))
        return fail(r, KV_E_INVALID_ARGUMENT);
    if (input->element_count > 32 || input->reserved != 0) return fail(r, KV_E_INVALID_ARGUMENT);
    int32_t index = linetype_lookup(r->working_copy, n);
    if (index < 0) return fail(r, KV_E_NOT_FOUND);
    double sum = 0;
    for (uint32_t i = 0; i < input->element_count; ++i) {
        double e = input->elements[i];
        if (!std::isfinite(e) || std::fabs(e) > 1e12) return fail(r, KV_E_INVALID_ARGUMENT);
        sum += std::fabs(e);
    }
    if (input->element_count && (!std::isfinite(sum) || sum <= 0)) return fail(r, KV_E_INVALID_ARGUMENT);
    LinetypeRecord &stored = r->working_copy->linetypes[index];
    bool same = std::strcmp(stored.description, description) == 0 && stored.dash_count == int32_t(input->element_count);
    for (uint32_t i = 0; same && i < input->element_count; ++i) same = stored.dashes[i] == input->elements[i];
    if (same) return KV_OK;
    str_copy_bounded(stored.description, sizeof stored.description, description);
    std::memset(stored.dashes, 0, sizeof stored.dashes);
    for (uint32_t i = 0; i < input->element_count; ++i) stored.dashes[i] = input->elements[i];
    stored.dash_count = int32_t(input->element_count);
    r->modified = 1;
    return KV_OK;
}

constexpr ApiHeader table(uint32_t entries)
{
    return ApiHeader{16 + 8 * entries, KV_ABI_MAJOR, KV_ABI_MINOR, 0};
}

}  // namespace

const LayerApi kLayerApi = {table(5), api_layer_count, api_layer_info_at, api_layer_find, api_layer_add, api_layer_modify};

const StyleApi kStyleApi = {table(9),           api_text_style_count, api_text_style_info_at, api_dim_style_count,
                            api_dim_style_info_at, api_linetype_count, api_linetype_info_at,   api_text_style_set,
                            api_dim_style_set,     api_linetype_set};
