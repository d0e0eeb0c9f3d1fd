// The DXF objects behind IMAGE and WIPEOUT entities: image dictionary, IMAGEDEF and
// reactor objects, wipeout frame variables and their CLASSES entries.
#include "model/fs.h"
#include "model/drawing.h"
#include "model/image.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/string_pool.h"
#include "model/wipeout.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Keeps the image and wipeout entities of a drawing in step with the raw DXF records in
// kept_records. Before a write, one handle counter is seeded above the handles in use, the root
// dictionary is found or made, and the missing dictionaries, definitions, reactors, variables and
// classes are added while existing ones are updated. After a read, the way is followed backwards,
// from an entity's group 340 to its IMAGEDEF and file path, and from the variable records to
// wipeout_frame. Records refer to each other by hexadecimal handle text, and adding one may move
// the list, so group lists are looked up again after additions.
constexpr uint64_t kHandleCeiling = 0xFFFFFFFFFFFFF000ull - 1; // values of 2^64 - 4097 and above are ignored

// Only a leading group 0 counts as the type; a record without one gives an empty string and so
// matches no type name.
const char *type_of(const KeptRecord &k)
{
    return k.groups.count && k.groups.items[0].code == 0 ? k.groups.items[0].value : "";
}

// Yields 0 for a record without group 5, which callers treat as having no handle.
uint64_t group5(const DxfGroupList &g)
{
    return dxf_handle_parse(dxf_groups_find(&g, 5, "0"));
}

void hex(char *buf, size_t size, uint64_t h)
{
    std::snprintf(buf, size, "%llX", (unsigned long long)h);
}

bool has_image(const EntityList &l)
{
    for (uint64_t i = 0; i < l.count; ++i)
        if (l.items[i].type == ENTITY_IMAGE)
            return true;
    return false;
}

// Finds one more than the largest handle in kept records, the entity list and the blocks. The
// result is at least 0x100; a largest handle of 0x2A3 gives 0x2A4. It reserves nothing, so a write
// calls it once and passes the counter on by pointer.
uint64_t next_handle(const Drawing *d)
{
    uint64_t next = 0x100;
    auto see = [&](uint64_t h) {
        // The ceiling keeps h + 1 from wrapping to 0 and leaves room above it for the handles
        // handed out during the write.
        if (h < kHandleCeiling && h + 1 > next)
            next = h + 1;
    };
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const DxfGroupList &g = d->kept_records[i].groups;
        // DXF puts the handle of a DIMSTYLE record in group 105 instead of 5, so both codes must
        // be seen to avoid a clash.
        for (uint64_t k = 0; k < g.count; ++k)
            if (g.items[k].code == 5 || g.items[k].code == 105)
                see(dxf_handle_parse(g.items[k].value));
    }
    auto scan = [&](const EntityList &l) {
        for (uint64_t i = 0; i < l.count; ++i)
            see(l.items[i].dxf_handle);
    };
    scan(d->entities);
    for (uint64_t b = 0; b < d->block_count; ++b)
        scan(d->blocks[b].entities);
    return next;
}

// Absolute path of an image named in a drawing file; false unless it names an existing file
// (a reference to a missing picture is kept as written, through a PROXY).
bool resolve_image_path(const char *drawing_path, const char *name, char *out, size_t size)
{
    return resolve_path(drawing_path, name, out, size) && is_regular_file(out);
}

// A class already listed under the same DXF name is left as it is, so repeated writes do not pile
// up duplicates.
void add_class(Drawing *d, const char *dxf_name, const char *cls, const char *app, int flags, int is_entity)
{
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &k = d->kept_records[i];
        if (!std::strcmp(k.section, "CLASSES") && !std::strcmp(dxf_groups_find(&k.groups, 1, ""), dxf_name))
            return;
    }
    KeptRecord k;
    std::memset(&k, 0, sizeof k);
    str_copy_bounded(k.section, sizeof k.section, "CLASSES");
    char buf[32];
    dxf_groups_push(&k.groups, 0, "CLASS");
    dxf_groups_push(&k.groups, 1, dxf_name);
    dxf_groups_push(&k.groups, 2, cls);
    dxf_groups_push(&k.groups, 3, app);
    std::snprintf(buf, sizeof buf, "%d", flags);
    dxf_groups_push(&k.groups, 90, buf);
    dxf_groups_push(&k.groups, 91, "0");
    dxf_groups_push(&k.groups, 280, "0");
    std::snprintf(buf, sizeof buf, "%d", is_entity);
    dxf_groups_push(&k.groups, 281, buf);
    drawing_append_kept(d, k);
}

// The new dictionary is not entered in its owner; the caller has to add the named entry, except
// for the root, whose owner is 0.
uint64_t make_dictionary(Drawing *d, uint64_t owner, uint64_t *next)
{
    uint64_t h = kept_object_add(d, "DICTIONARY", owner, next);
    DxfGroupList *g = kept_object_find(d, h, "DICTIONARY");
    dxf_groups_push(g, 100, "AcDbDictionary");
    dxf_groups_push(g, 281, "1");
    return h;
}

// Brings the definition and reactor of one image entity up to date, reusing linked objects that
// still exist. An entity without a path is left untouched. image_dict must be the handle of an
// existing DICTIONARY, because new definitions are entered there.
void refresh_image(Drawing *d, EntityRecord &e, uint64_t image_dict, uint64_t *next)
{
    if (!e.side->image_path)
        return;
    if (!e.preserved)
        e.preserved = preserved_new("IMAGE");
    PreservedRecord *p = e.preserved.edit();
    p->dxf_type.chars = str_intern("IMAGE", kNameSize - 1);
    p->verbatim = 0;
    // The entity needs its handle before the reactor is handled, since the reactor names it as
    // owner and in its own group 330.
    if (e.dxf_handle == 0)
        e.dxf_handle = (*next)++;
    char buf[64];
    uint64_t def = dxf_handle_parse(dxf_groups_find(&p->groups, 340, "0"));
    // A group 340 whose target is gone counts as no link, and a new definition takes its place.
    if (!def || !kept_object_find(d, def, "IMAGEDEF")) {
        def = kept_object_add(d, "IMAGEDEF", image_dict, next);
        DxfGroupList *g = kept_object_find(d, def, "IMAGEDEF");
        dxf_groups_push(g, 100, "AcDbRasterImageDef");
        dxf_groups_push(g, 90, "0");
        dxf_groups_push(g, 11, "1");
        dxf_groups_push(g, 21, "1");
        dxf_groups_push(g, 280, "1");
        dxf_groups_push(g, 281, "0");
        hex(buf, sizeof buf, def);
        kept_groups_set(&p->groups, 340, buf);
        char name[64];
        // The handle in the name keeps dictionary entries distinct: definition 1A5 is entered as
        // ZELPA_IMAGE_1A5. buf still holds that handle text for the group 350 that follows.
        std::snprintf(name, sizeof name, "ZELPA_IMAGE_%llX", (unsigned long long)def);
        DxfGroupList *dict = kept_object_find(d, image_dict, "DICTIONARY");
        dxf_groups_push(dict, 3, name);
        dxf_groups_push(dict, 350, buf);
    }
    // Path and pixel size are written for reused definitions too, so a changed picture reaches the
    // file.
    DxfGroupList *g = kept_object_find(d, def, "IMAGEDEF");
    kept_groups_set(g, 1, e.side->image_path);
    std::snprintf(buf, sizeof buf, "%d", e.side->image_width);
    kept_groups_set(g, 10, buf);
    std::snprintf(buf, sizeof buf, "%d", e.side->image_height);
    kept_groups_set(g, 20, buf);
    uint64_t reactor = dxf_handle_parse(dxf_groups_find(&p->groups, 360, "0"));
    DxfGroupList *rg = reactor ? kept_object_find(d, reactor, "IMAGEDEF_REACTOR") : nullptr;
    // The reactor is kept only if it points back to this entity. An entity carrying another one's
    // group 360, as a duplicate might, falls through and gets its own reactor.
    if (rg && dxf_handle_parse(dxf_groups_find(rg, 330, "0")) == e.dxf_handle)
        return;
    reactor = kept_object_add(d, "IMAGEDEF_REACTOR", e.dxf_handle, next);
    rg = kept_object_find(d, reactor, "IMAGEDEF_REACTOR");
    dxf_groups_push(rg, 100, "AcDbRasterImageDefReactor");
    dxf_groups_push(rg, 90, "2");
    hex(buf, sizeof buf, e.dxf_handle);
    dxf_groups_push(rg, 330, buf);
    hex(buf, sizeof buf, reactor);
    kept_groups_set(&p->groups, 360, buf);
    // Fetched again because the reactor was appended after the earlier lookup, and that pointer
    // may no longer be valid.
    g = kept_object_find(d, def, "IMAGEDEF");
    bool in_block = false;
    for (uint64_t i = 0; i < g->count; ++i) {
        if (g->items[i].code == 102 && !std::strcmp(g->items[i].value, "{ACAD_REACTORS"))
            in_block = true;
        else if (in_block && g->items[i].code == 102 && !std::strcmp(g->items[i].value, "}")) {
            // Inserting at the index of the closing brace pushes the brace down, so the new handle
            // becomes the last one inside the group.
            dxf_groups_insert(g, i, 330, buf);
            return;
        }
    }
    // Without a reactor group, one is placed ahead of the first subclass marker (group 100), or at
    // the end if there is none.
    uint64_t at = g->count;
    for (uint64_t i = 0; i < g->count; ++i)
        if (g->items[i].code == 100) {
            at = i;
            break;
        }
    // The three groups go in at the same index in reverse, each pushing the previous one down, so
    // they read opening brace, handle, closing brace.
    dxf_groups_insert(g, at, 102, "}");
    dxf_groups_insert(g, at, 330, buf);
    dxf_groups_insert(g, at, 102, "{ACAD_REACTORS");
}

} // namespace

// Only the first group with the code changes; later ones with the same code stay, which matters
// for codes that repeat within a record.
void kept_groups_set(DxfGroupList *groups, int code, const char *text)
{
    for (uint64_t i = 0; i < groups->count; ++i)
        if (groups->items[i].code == code) {
            dxf_groups_set(groups, i, text);
            return;
        }
    dxf_groups_push(groups, code, text);
}

// Takes the next handle from the shared counter and advances it. The record is only appended, so
// the caller must add its subclass groups and any dictionary entry or link leading to it.
uint64_t kept_object_add(Drawing *d, const char *type, uint64_t owner, uint64_t *next_handle)
{
    uint64_t h = (*next_handle)++;
    KeptRecord k;
    std::memset(&k, 0, sizeof k);
    str_copy_bounded(k.section, sizeof k.section, "OBJECTS");
    char buf[32];
    dxf_groups_push(&k.groups, 0, type);
    hex(buf, sizeof buf, h);
    dxf_groups_push(&k.groups, 5, buf);
    hex(buf, sizeof buf, owner);
    dxf_groups_push(&k.groups, 330, buf);
    drawing_append_kept(d, k);
    return h;
}

// The result points into the drawing's record list, so it should not be held across an added
// record. Callers test for handle 0 beforehand, as 0 would match a record of that type lacking a
// handle.
DxfGroupList *kept_object_find(Drawing *d, uint64_t handle, const char *type)
{
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        KeptRecord &k = drawing_kept_edit(d)[i];
        if (!std::strcmp(k.section, "OBJECTS") && !std::strcmp(type_of(k), type) && group5(k.groups) == handle)
            return &k.groups;
    }
    return nullptr;
}

// The handle must directly follow the name. The first matching name settles the result, even when
// the group after it is neither 350 nor 360 and 0 is returned.
uint64_t dict_entry_handle(const DxfGroupList *groups, const char *name)
{
    for (uint64_t i = 0; i + 1 < groups->count; ++i)
        if (groups->items[i].code == 3 && !std::strcmp(groups->items[i].value, name)) {
            const DxfGroup &n = groups->items[i + 1];
            return n.code == 350 || n.code == 360 ? dxf_handle_parse(n.value) : 0;
        }
    return 0;
}

// An existing entry gets a new value in place and keeps its group code; a new one is appended as a
// 3 and 350 pair. Nothing happens when the dictionary does not exist.
void dict_set_entry(Drawing *d, uint64_t dict_handle, const char *name, uint64_t handle)
{
    DxfGroupList *g = kept_object_find(d, dict_handle, "DICTIONARY");
    if (!g)
        return;
    char buf[32];
    hex(buf, sizeof buf, handle);
    for (uint64_t i = 0; i + 1 < g->count; ++i)
        if (g->items[i].code == 3 && !std::strcmp(g->items[i].value, name)) {
            dxf_groups_set(g, i + 1, buf);
            return;
        }
    dxf_groups_push(g, 3, name);
    dxf_groups_push(g, 350, buf);
}

bool drawing_has_image(const Drawing *d)
{
    if (has_image(d->entities))
        return true;
    for (uint64_t b = 0; b < d->block_count; ++b)
        if (has_image(d->blocks[b].entities))
            return true;
    return false;
}

void drawing_write_image_objects(Drawing *d)
{
    bool image = drawing_has_image(d), wipeout = drawing_has_wipeout(d);
    // A frame setting of 1 is what a reader assumes when none is stored, so a drawing with neither
    // entity kind and that setting gains no objects.
    if (!image && !wipeout && d->wipeout_frame == 1)
        return;
    uint64_t next = next_handle(d);
    uint64_t root = 0;
    for (uint64_t i = 0; i < d->kept_count && !root; ++i) {
        const KeptRecord &k = d->kept_records[i];
        // The root is recognised as a DICTIONARY whose owner handle is 0 or absent.
        if (!std::strcmp(k.section, "OBJECTS") && !std::strcmp(type_of(k), "DICTIONARY") &&
            dxf_handle_parse(dxf_groups_find(&k.groups, 330, "0")) == 0)
            root = group5(k.groups);
        if (!std::strcmp(k.section, "OBJECTS") && !std::strcmp(type_of(k), "DICTIONARY") &&
            dxf_handle_parse(dxf_groups_find(&k.groups, 330, "0")) == 0)
            break;
    }
    if (!root)
        root = make_dictionary(d, 0, &next);
    char buf[32];
    // The frame setting is stored twice, as group 70 of WIPEOUTVARIABLES and as the WIPEOUTFRAME
    // variable. Both take their text from buf, so buf must not be reused before the second is
    // written.
    if (wipeout || d->wipeout_frame != 1) {
        std::snprintf(buf, sizeof buf, "%d", d->wipeout_frame);
        uint64_t vars = 0;
        for (uint64_t i = 0; i < d->kept_count && !vars; ++i)
            if (!std::strcmp(d->kept_records[i].section, "OBJECTS") &&
                !std::strcmp(type_of(d->kept_records[i]), "WIPEOUTVARIABLES"))
                vars = group5(d->kept_records[i].groups);
        if (!vars) {
            vars = kept_object_add(d, "WIPEOUTVARIABLES", root, &next);
            DxfGroupList *g = kept_object_find(d, vars, "WIPEOUTVARIABLES");
            dxf_groups_push(g, 100, "AcDbWipeoutVariables");
            dxf_groups_push(g, 90, "0");
            dict_set_entry(d, root, "ACAD_WIPEOUT_VARS", vars);
        }
        kept_groups_set(kept_object_find(d, vars, "WIPEOUTVARIABLES"), 70, buf);
        uint64_t vdict = dict_entry_handle(kept_object_find(d, root, "DICTIONARY"), "AcDbVariableDictionary");
        // An entry that leads to no existing dictionary is treated like a missing one, and
        // dict_set_entry then redirects it to the new dictionary.
        if (!vdict || !kept_object_find(d, vdict, "DICTIONARY")) {
            vdict = make_dictionary(d, root, &next);
            dict_set_entry(d, root, "AcDbVariableDictionary", vdict);
        }
        uint64_t var = dict_entry_handle(kept_object_find(d, vdict, "DICTIONARY"), "WIPEOUTFRAME");
        if (!var || !kept_object_find(d, var, "DICTIONARYVAR")) {
            var = kept_object_add(d, "DICTIONARYVAR", vdict, &next);
            DxfGroupList *g = kept_object_find(d, var, "DICTIONARYVAR");
            dxf_groups_push(g, 100, "DictionaryVariables");
            dxf_groups_push(g, 280, "0");
            dict_set_entry(d, vdict, "WIPEOUTFRAME", var);
        }
        kept_groups_set(kept_object_find(d, var, "DICTIONARYVAR"), 1, buf);
    }
    if (image) {
        // The image dictionary must exist before the entities are visited, because refresh_image
        // enters new definitions in it without checking.
        uint64_t idict = dict_entry_handle(kept_object_find(d, root, "DICTIONARY"), "ACAD_IMAGE_DICT");
        if (!idict || !kept_object_find(d, idict, "DICTIONARY")) {
            idict = make_dictionary(d, root, &next);
            DxfGroupList *rg = kept_object_find(d, root, "DICTIONARY");
            hex(buf, sizeof buf, idict);
            dxf_groups_push(rg, 3, "ACAD_IMAGE_DICT");
            dxf_groups_push(rg, 350, buf);
        }
        for (uint64_t i = 0; i < d->entities.count; ++i)
            if (d->entities.items[i].type == ENTITY_IMAGE)
                refresh_image(d, d->entities.items[i], idict, &next);
        // Images inside block definitions need the same objects as those in the entity list, and
        // share the dictionary and handle counter.
        for (uint64_t b = 0; b < d->block_count; ++b)
            for (uint64_t i = 0; i < d->blocks[b].entities.count; ++i)
                if (d->blocks[b].entities.items[i].type == ENTITY_IMAGE)
                    refresh_image(d, d->blocks[b].entities.items[i], idict, &next);
        add_class(d, "IMAGE", "AcDbRasterImage", "ISM", 2175, 1);
        add_class(d, "IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, 0);
        add_class(d, "IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, 0);
    }
    if (wipeout)
        add_class(d, "WIPEOUT", "AcDbWipeout", "WipeOut", 127, 1);
    // Same condition as for the variable objects above, so their classes are declared exactly when
    // those objects are written.
    if (wipeout || d->wipeout_frame != 1) {
        add_class(d, "WIPEOUTVARIABLES", "AcDbWipeoutVariables", "WipeOut", 0, 0);
        add_class(d, "DICTIONARYVAR", "AcDbDictionaryVar", "ObjectDBX Classes", 0, 0);
    }
}

void drawing_read_image_objects(Drawing *d, const char *drawing_path)
{
    // Follows group 340 to the IMAGEDEF and its group 1. A broken link at any step leaves an empty
    // name, which takes the same path as a picture that cannot be found.
    auto resolve = [&](EntityRecord &e) {
        if (e.type != ENTITY_IMAGE || !e.preserved)
            return;
        uint64_t def = dxf_handle_parse(dxf_groups_find(&e.preserved->groups, 340, "0"));
        DxfGroupList *g = def ? kept_object_find(d, def, "IMAGEDEF") : nullptr;
        const char *name = g ? dxf_groups_find(g, 1, "") : "";
        char path[kImagePathSize];
        if (resolve_image_path(drawing_path, name, path, sizeof path)) {
            EntitySide *side = e.side.edit();
            // The side record owns its path string, so the old one is freed before the copy is
            // stored.
            std::free(side->image_path);
            side->image_path = mem_strdup_checked(path);
        } else {
            // The type changes to PROXY and verbatim is set, the opposite of refresh_image, which
            // clears it for images it rewrites.
            e.type = ENTITY_PROXY;
            e.preserved->verbatim = 1;
        }
    };
    // Records other than images are passed over without a changeable access.
    auto resolve_list = [&](EntityList &l) {
        for (uint64_t i = 0; i < l.count; ++i)
            if (std::as_const(l).items[i].type == ENTITY_IMAGE)
                resolve(l.items[i]);
    };
    resolve_list(d->entities);
    for (uint64_t b = 0; b < d->block_count; ++b)
        resolve_list(d->blocks[b].entities);
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &k = d->kept_records[i];
        if (std::strcmp(type_of(k), "WIPEOUTVARIABLES"))
            continue;
        // A missing group 70 reads as 1. Values outside 0 to 2 are ignored and leave the current
        // setting alone.
        int f = std::atoi(dxf_groups_find(&k.groups, 70, "1"));
        if (f >= 0 && f <= 2)
            d->wipeout_frame = f;
    }
    // Runs after the WIPEOUTVARIABLES pass, so a valid WIPEOUTFRAME variable wins when the two
    // disagree. Each record is tried as the holder of the variable dictionary entry, with no need
    // to identify the root.
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        uint64_t vdict = dict_entry_handle(&d->kept_records[i].groups, "AcDbVariableDictionary");
        DxfGroupList *vg = vdict ? kept_object_find(d, vdict, "DICTIONARY") : nullptr;
        uint64_t var = vg ? dict_entry_handle(vg, "WIPEOUTFRAME") : 0;
        DxfGroupList *g = var ? kept_object_find(d, var, "DICTIONARYVAR") : nullptr;
        const char *v = g ? dxf_groups_find(g, 1, "") : "";
        // Accepts exactly one character: "2" sets the frame to 2, while "02", "3" and an empty
        // text change nothing.
        if ((v[0] == '0' || v[0] == '1' || v[0] == '2') && !v[1])
            d->wipeout_frame = v[0] - '0';
    }
}
