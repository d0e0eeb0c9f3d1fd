// Whether a DXF version can hold everything in a drawing (checked before every save).
#include "files/dxf_versions.h"
#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The result is false in every case, so a check can refuse and leave in one return statement. A
// null or zero-sized buffer skips the message but not the refusal.
bool refuse(char *msg, size_t size, int version, const char *feature, const char *minimum)
{
    if (msg && size)
        std::snprintf(msg, size, "DXF %s cannot preserve %s; choose %s or newer. Destination preserved.",
                      dxf_version_name(version), feature, minimum);
    return false;
}

// Negative angle_decimals and a negative leader_arrow_kind count as unset. A leader arrow equal to
// the style's own arrow also passes, since leaving it out changes nothing.
bool plain_dim_style(const StyleRecord &s)
{
    return s.angle_unit == 0 && s.angle_decimals < 0 && !s.suppress_dimline1 && !s.suppress_dimline2 &&
           (s.leader_arrow_kind < 0 || s.leader_arrow_kind == s.arrow_kind);
}

// Stops at the first feature the version cannot hold, so msg names one obstacle even when the
// entity has several. Both the decoded fields and the preserved groups are tested, because a group
// may carry data that has no field in the record.
bool check_entity(const Drawing *d, const EntityRecord &e, int version, char *msg, size_t size)
{
    struct Need {
        EntityType type;
        int min;
        const char *feature;
    } needs[] = {
        {ENTITY_ELLIPSE, 1012, "ELLIPSE"}, {ENTITY_SPLINE, 1012, "SPLINE"},     {ENTITY_MTEXT, 1012, "MTEXT"},
        {ENTITY_RAY, 1012, "RAY/XLINE/LEADER"}, {ENTITY_XLINE, 1012, "RAY/XLINE/LEADER"},
        {ENTITY_LEADER, 1012, "RAY/XLINE/LEADER"}, {ENTITY_HATCH, 1014, "HATCH"},   {ENTITY_IMAGE, 1014, "IMAGE"},
        {ENTITY_VIEWPORT, 1015, "layout viewport"}, {ENTITY_WIPEOUT, 1015, "WIPEOUT"},
    };
    // A type passes from its minimum upward: a HATCH needs 1014, so it is refused at 1012 and goes
    // on to the later checks at 1014.
    for (const Need &n : needs)
        if (e.type == n.type && version < n.min)
            return refuse(msg, size, version, n.feature, dxf_version_name(n.min));
    // An arc-length dimension shares ENTITY_DIMENSION with the other kinds, so the table by type
    // cannot single it out.
    if (e.type == ENTITY_DIMENSION && e.side->dim_kind == 8 && version < 1018)
        return refuse(msg, size, version, "arc-length dimension", "2004");
    // An insert's closing SEQEND is structure, which every version holds.
    if (e.type == ENTITY_PROXY && !(e.preserved && !std::strcmp(e.preserved->dxf_type, "SEQEND"))) {
        // An opaque entity cannot be converted, so the version it came from is its minimum. With
        // source_version 1024, saving as 1018 is refused and 1027 passes. An unset source counts
        // as 1032, which refuses anything older.
        int src = d->source_version ? d->source_version : 1032;
        if (version < src)
            return refuse(msg, size, version, "opaque imported entity", dxf_version_name(src));
    }
    // Palette colours are small numbers; a value with bits set above the low 24 marks a true
    // colour.
    bool true_colour = e.colour > 0xFFFFFF;
    // Linetype scale is tested at 1009 alone, while colour and line weight keep their own limits
    // in later versions. A negative line weight is no explicit weight and passes.
    if (version == 1009) {
        if (e.linetype_scale > 0 && e.linetype_scale != 1)
            return refuse(msg, size, version, "per-entity linetype scale", "R13");
        if (true_colour)
            return refuse(msg, size, version, "true color", "2004");
        if (e.lineweight >= 0)
            return refuse(msg, size, version, "line weights", "2000");
    } else {
        if (true_colour && version < 1018)
            return refuse(msg, size, version, "true color", "2004");
        if (e.lineweight >= 0 && version < 1015)
            return refuse(msg, size, version, "line weights", "2000");
    }
    if (e.preserved) {
        const PreservedRecord *p = e.preserved;
        if (!std::strcmp(p->dxf_type, "LWPOLYLINE") && version < 1014)
            return refuse(msg, size, version, "original LWPOLYLINE records", "R14");
        for (uint64_t i = 0; i < p->groups.count; ++i) {
            const DxfGroup &g = p->groups.items[i];
            if ((g.code == 420 || g.code == 430 || g.code == 440) && version < 1018)
                return refuse(msg, size, version, "true color/transparency metadata", "2004");
            if (g.code == 347 && version < 1021)
                return refuse(msg, size, version, "material references", "2007");
            // A plain hatch may spell out 450 with value 0, so the value is tested and not just
            // the presence of the code.
            if (g.code == 450 && std::atoi(g.value) != 0 && version < 1018)
                return refuse(msg, size, version, "gradient hatch", "2004");
            if (g.code == 102 && std::strstr(g.value, "ACAD_XDICTIONARY") && version < 1014)
                return refuse(msg, size, version, "extension dictionaries", "R14");
        }
    }
    return true;
}

bool check_list(const Drawing *d, const EntityList &l, int version, char *msg, size_t size)
{
    for (uint64_t i = 0; i < l.count; ++i)
        if (!check_entity(d, l.items[i], version, msg, size))
            return false;
    return true;
}

} // namespace

// Returns 1014 when an XRECORD in the OBJECTS section carries the store marker in group 1,
// otherwise 0 for no minimum. strcmp gives nonzero on a difference, so the first test skips
// records of another section or type.
int dxf_store_min_version(const Drawing *d)
{
    for (uint64_t i = 0; i < d->kept_count; ++i) {
        const KeptRecord &k = d->kept_records[i];
        if (std::strcmp(k.section, "OBJECTS") || std::strcmp(dxf_groups_find(&k.groups, 0, ""), "XRECORD"))
            continue;
        if (!std::strcmp(dxf_groups_find(&k.groups, 1, ""), "MIRELKAN_STORE_V1"))
            return 1014;
    }
    return 0;
}

// Runs from the whole drawing down to single entities and leaves at the first refusal. The version
// is validated first because the later checks compare against it and name it in their messages.
bool check_dxf_downgrade(const Drawing *d, int version, char *msg, size_t msg_size)
{
    if (!dxf_version_supported(version)) {
        if (msg && msg_size)
            std::snprintf(msg, msg_size, "Unsupported DXF output version.");
        return false;
    }
    if (dxf_store_min_version(d) == 1014 && version < 1014)
        return refuse(msg, msg_size, version, "project module data (Qoralis sections, materials and loads)", "R14");
    // Names are restricted at 1009 alone. The flag passed to dxf_check_r12_name is true for blocks
    // and false for layers and styles.
    if (version == 1009) {
        for (uint64_t i = 0; i < d->layer_count; ++i)
            if (!dxf_check_r12_name(d->layers[i].name, false, msg, msg_size))
                return false;
        for (uint64_t i = 0; i < d->block_count; ++i)
            if (!dxf_check_r12_name(d->blocks[i].name, true, msg, msg_size))
                return false;
        for (int i = 0; i < d->text_style_count; ++i)
            if (!dxf_check_r12_name(d->text_styles[i].name, false, msg, msg_size))
                return false;
        for (int i = 0; i < d->dim_style_count; ++i)
            if (!dxf_check_r12_name(d->dim_styles[i].name, false, msg, msg_size))
                return false;
    }
    // Layouts, settings and kept records the version cannot hold are left out with a notice
    // (dxf_downgrade_notices and the down-converter), never refused.
    if (!check_list(d, d->entities, version, msg, msg_size))
        return false;
    // Block contents are checked whether or not an insert uses the block, so an entity in an
    // unused block can refuse the save.
    for (uint64_t b = 0; b < d->block_count; ++b)
        if (!check_list(d, d->blocks[b].entities, version, msg, msg_size))
            return false;
    // Success clears the buffer, so text left from an earlier call is not taken for a refusal.
    if (msg && msg_size)
        msg[0] = 0;
    return true;
}

// Appends to what notices already holds, so the buffer must be a terminated string on entry.
// Nothing is refused here; the losses are merely listed.
void dxf_downgrade_notices(const Drawing *d, int version, char *notices, size_t size)
{
    if (!notices || !size)
        return;
    bool non_plot = false, advanced = false, arc_symbols = false;
    // Defpoints is never plotted in any version, so its flag loses nothing.
    for (uint64_t i = 0; version <= 1014 && i < d->layer_count; ++i)
        non_plot = non_plot || (d->layers[i].no_plot && str_compare_nocase(d->layers[i].name, "DEFPOINTS") != 0);
    for (int i = 0; i < d->dim_style_count; ++i) {
        advanced = advanced || (version <= 1014 && !plain_dim_style(d->dim_styles[i]));
        arc_symbols = arc_symbols || (version < 1018 && d->dim_styles[i].arc_symbol != 0);
    }
    struct Item {
        bool on;
        const char *what;
    } const items[] = {{non_plot, "non-plot layer flags"},
                       {advanced, "advanced dimension style settings"},
                       {arc_symbols, "dimension arc symbols"}};
    for (const Item &it : items) {
        if (!it.on)
            continue;
        // The length is measured again for each item because the previous one may have grown the
        // text. A newline goes in front only when there is text already, and a full buffer is left
        // as it is.
        size_t n = std::strlen(notices);
        if (n + 1 < size)
            std::snprintf(notices + n, size - n, "%sDXF %s cannot hold %s; left out.", n ? "\n" : "",
                          dxf_version_name(version), it.what);
    }
}
