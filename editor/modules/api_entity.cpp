// Conversion between the interface's ApiEntity and the drawing model's EntityRecord.
#include "modules/api_entity.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "model/drawing.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/pline_fit.h"
#include "modules/host_api.h"

namespace {

// Checks entities arriving from modules and turns them into drawing records, and packs drawing
// entities into self-contained blocks for modules to read. Inward, api_entity_to_record starts
// from a fresh record or a template, applies the common properties, then hands over to kind_data
// for the geometry; the caller's output is written only after both succeed. Outward,
// api_entity_readout puts the struct, its arrays and its texts in one allocation, so one free
// releases them. Both directions rely on record_api_kind, which gives 0 for an entity that has no
// form at the interface.
constexpr double kTwoPi = 6.283185307179586;
// The slack lets a full turn that picked up a little rounding error, such as 2 pi + 1e-12, still
// pass sweep_valid.
constexpr double kMaxSweep = 6.283185307279586;  // 2 pi + 1e-10
// Caps polyline vertices, mesh vertices and mesh faces alike. It also keeps the size products
// small: a mesh of 1000000 quads becomes 2000000 triangles, or 6000000 stored vertices, far from
// overflowing 64 bits.
constexpr uint64_t kMaxVertices = 1000000;

// Indexed directly by the interface kind, so the order must follow the API_ENTITY_ numbers 1 to 9.
// Slot 0 only fills the gap, since api_entity_to_record refuses kind 0 before it looks here.
const EntityType kKindTypes[10] = {ENTITY_PROXY, ENTITY_POINT,    ENTITY_LINE,  ENTITY_CIRCLE, ENTITY_ARC,
                                   ENTITY_POLYLINE, ENTITY_TEXT,  ENTITY_3DFACE, ENTITY_MESH,  ENTITY_ELLIPSE};

bool finite3(const double v[3])
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

Vec3 vec(const double v[3])
{
    return Vec3{v[0], v[1], v[2]};
}

void put(double out[3], Vec3 v)
{
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

double length(Vec3 v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A text argument shorter than the capacity: valid UTF-8 without NUL (null only when empty).
bool text_arg(const ApiText &t, size_t capacity, char *out)
{
    return api_text_copy(out, capacity, t.data, t.length);
}

// A finite normal of length at least 1e-12, normalised.
bool normal_of(const double n[3], Vec3 *out)
{
    if (!finite3(n)) return false;
    Vec3 v = vec(n);
    double l = length(v);
    // Finite components can still give an infinite length, because squaring 1e200 overflows, so
    // the length is tested as well. The lower bound keeps the division below away from zero; a
    // normal of (0, 0, 5) comes out as (0, 0, 1).
    if (!std::isfinite(l) || l < 1e-12) return false;
    *out = vec3_scale(1.0 / l, v);
    return true;
}

// Accepts either direction of sweep, from a tiny arc to one full turn; zero is refused because it
// leaves no curve.
bool sweep_valid(double s)
{
    return std::isfinite(s) && std::fabs(s) >= 1e-12 && std::fabs(s) <= kMaxSweep;
}

// The cross product's length is twice the triangle's area, so repeated or collinear corners give
// about 0 and fail. A right triangle with legs of 1 gives 1 and passes.
bool triangle_valid(Vec3 a, Vec3 b, Vec3 c)
{
    Vec3 n = vec3_cross(vec3_sub(b, a), vec3_sub(c, a));
    double l = length(n);
    return std::isfinite(l) && l > 1e-12;
}

// Takes -1, the indices 0 to 255, or a 24-bit colour with bit 0x1000000 set, which is the form
// api_entity_readout builds from group 420.
bool colour_valid(int32_t c)
{
    return c == 0 || c == -1 || (c >= 1 && c <= 255) || (c >= 0x1000000 && c <= 0x1FFFFFF);
}

void remove_true_colour(PreservedRecord *p)
{
    // Runs backwards because each erase shifts the later groups down; going forwards would skip
    // the group that follows an erased one. An empty list ends the loop at once.
    for (uint64_t i = p->groups.count; i-- > 0;)
        if (p->groups.items[i].code == 420 || p->groups.items[i].code == 430) dxf_groups_erase(&p->groups, i, 1);
}

// Validates the whole polyline before it allocates, so the refusals above the allocation have
// nothing to free. On success the record takes ownership of the vertex array and the fit block; on
// failure the record is left as it was.
int32_t polyline_data(const ApiEntity *in, const EntityRecord *templ, EntityRecord *r)
{
    const auto &pl = in->data.polyline;
    if (pl.fit_state != 0) return KV_E_UNSUPPORTED;
    // The new fit data carries only widths and the linetype generation setting. A template with a
    // fit mode or vertex tangents is therefore refused, as replacing it would silently drop them.
    if (templ && templ->fit) {
        if (templ->fit->mode != 0) return KV_E_UNSUPPORTED;
        for (uint64_t i = 0; i < templ->fit->record_count; ++i)
            if (templ->fit->records[i].tangent_set) return KV_E_UNSUPPORTED;
    }
    // A closed polyline needs at least three vertices; with two, the closing segment would run
    // back over the first one.
    if (!pl.vertices || pl.vertex_count < 2 || pl.vertex_count > kMaxVertices || pl.closed > 1 ||
        (pl.closed && pl.vertex_count == 2))
        return KV_E_INVALID_ARGUMENT;
    Vec3 n;
    if (!normal_of(pl.normal, &n)) return KV_E_INVALID_ARGUMENT;
    bool bulged = false;
    for (uint64_t i = 0; i < pl.vertex_count; ++i) {
        const ApiVertex &v = pl.vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.bulge) ||
            !std::isfinite(v.start_width) || !std::isfinite(v.end_width) || v.start_width < 0 || v.end_width < 0)
            return KV_E_INVALID_ARGUMENT;
        bulged = bulged || v.bulge != 0;
    }
    // A bulge bends its segment into an arc in the plane of the normal, so all vertices must share
    // that plane as soon as one bulge is non-zero. Polylines with straight segments only may leave
    // it freely.
    if (bulged) {
        Vec3 f{pl.vertices[0].x, pl.vertices[0].y, pl.vertices[0].z};
        for (uint64_t i = 1; i < pl.vertex_count; ++i) {
            Vec3 d = vec3_sub(Vec3{pl.vertices[i].x, pl.vertices[i].y, pl.vertices[i].z}, f);
            double off = std::fabs(vec3_dot(d, n));
            // The tolerance grows with the distance from the first vertex but never drops below
            // 1e-8: at 100 units a vertex may lie 1e-6 off the plane, at 0.5 units still 1e-8.
            if (off > 1e-8 * std::fmax(length(d), 1.0)) return KV_E_UNSUPPORTED;
        }
    }
    Vertex4 *vs = static_cast<Vertex4 *>(std::malloc(pl.vertex_count * sizeof(Vertex4)));
    PlineFitData *fit = static_cast<PlineFitData *>(std::calloc(1, sizeof(PlineFitData)));
    PlineVertexData *records = static_cast<PlineVertexData *>(std::calloc(pl.vertex_count, sizeof(PlineVertexData)));
    // The three allocations are tested together; freeing a null pointer does nothing, so one
    // branch covers every combination of failures.
    if (!vs || !fit || !records) {
        std::free(vs);
        std::free(fit);
        std::free(records);
        return KV_E_OUT_OF_MEMORY;
    }
    for (uint64_t i = 0; i < pl.vertex_count; ++i) {
        const ApiVertex &v = pl.vertices[i];
        vs[i] = Vertex4{v.x, v.y, v.z, v.bulge};
        records[i].start_width = v.start_width;
        records[i].end_width = v.end_width;
    }
    fit->records = records;
    fit->record_count = pl.vertex_count;
    fit->mode = 0;
    fit->linetype_generation = templ && templ->fit ? templ->fit->linetype_generation : 0;
    r->vertices = vs;
    r->vertex_count = pl.vertex_count;
    r->fit = fit;
    r->closed = uint8_t(pl.closed);
    r->normal = n;
    return KV_OK;
}

// Builds a face of three or four corners, where bit i of hidden_edges hides the edge that starts
// at corner i. The bound on the mask rejects bits for edges that don't exist: a triangle takes 0
// to 7, a quad 0 to 15.
int32_t face_data(const ApiEntity *in, EntityRecord *r)
{
    const auto &f = in->data.face;
    if ((f.corner_count != 3 && f.corner_count != 4) || f.hidden_edges >= (1u << f.corner_count))
        return KV_E_INVALID_ARGUMENT;
    for (uint32_t i = 0; i < f.corner_count; ++i)
        if (!finite3(f.corners[i])) return KV_E_INVALID_ARGUMENT;
    // All four slots are read even for a triangle, but the fourth was not checked for being
    // finite, so it must stay unused when corner_count is 3.
    Vec3 c[4] = {vec(f.corners[0]), vec(f.corners[1]), vec(f.corners[2]), vec(f.corners[3])};
    // A quad is tested as the triangles 0-1-2 and 0-2-3, so both halves must have area.
    if (!triangle_valid(c[0], c[1], c[2]) || (f.corner_count == 4 && !triangle_valid(c[0], c[2], c[3])))
        return KV_E_INVALID_ARGUMENT;
    Vertex4 *vs = static_cast<Vertex4 *>(std::malloc(f.corner_count * sizeof(Vertex4)));
    if (!vs) return KV_E_OUT_OF_MEMORY;
    for (uint32_t i = 0; i < f.corner_count; ++i)
        vs[i] = Vertex4{c[i].x, c[i].y, c[i].z, (f.hidden_edges >> i) & 1u ? -1.0 : 0.0};
    r->vertices = vs;
    r->vertex_count = f.corner_count;
    return KV_OK;
}

// Flattens an indexed mesh of triangles and quads into a plain list of triangles, three vertices
// each, with no sharing. One pass validates and counts, a second one fills; the count fixes the
// allocation, so both passes must split faces in the same way.
int32_t mesh_data(const ApiEntity *in, EntityRecord *r)
{
    const auto &m = in->data.mesh;
    if (!m.vertices || !m.faces || m.vertex_count < 1 || m.vertex_count > kMaxVertices || m.face_count < 1 ||
        m.face_count > kMaxVertices)
        return KV_E_INVALID_ARGUMENT;
    for (uint64_t i = 0; i < m.vertex_count * 3; ++i)
        if (!std::isfinite(m.vertices[i])) return KV_E_INVALID_ARGUMENT;
    auto at = [&](uint64_t k) { return Vec3{m.vertices[3 * k], m.vertices[3 * k + 1], m.vertices[3 * k + 2]}; };
    uint64_t triangles = 0;
    for (uint64_t i = 0; i < m.face_count; ++i) {
        const ApiMeshFace &f = m.faces[i];
        if ((f.corner_count != 3 && f.corner_count != 4) || f.hidden_edges >= (1u << f.corner_count))
            return KV_E_INVALID_ARGUMENT;
        // The indices must be checked before the area test below, because at() reads the vertex
        // array without any bounds check.
        for (uint32_t k = 0; k < f.corner_count; ++k)
            if (f.index[k] >= m.vertex_count) return KV_E_INVALID_ARGUMENT;
        // Walks the fan around corner 0: k = 2 tests 0-1-2, and a quad adds k = 3 for 0-2-3.
        for (uint32_t k = 2; k < f.corner_count; ++k)
            if (!triangle_valid(at(f.index[0]), at(f.index[k - 1]), at(f.index[k]))) return KV_E_INVALID_ARGUMENT;
        triangles += f.corner_count - 2;
    }
    Vertex4 *vs = static_cast<Vertex4 *>(std::malloc(triangles * 3 * sizeof(Vertex4)));
    if (!vs) return KV_E_OUT_OF_MEMORY;
    uint64_t n = 0;
    // A w of -1 marks the edge that leaves this vertex as hidden, 0 as visible. The calls below
    // are joined by commas, which run left to right, so n advances in corner order.
    auto corner = [&](uint64_t index, bool hidden) {
        Vec3 p = at(index);
        vs[n++] = Vertex4{p.x, p.y, p.z, hidden ? -1.0 : 0.0};
    };
    for (uint64_t i = 0; i < m.face_count; ++i) {
        const ApiMeshFace &f = m.faces[i];
        uint32_t h = f.hidden_edges;
        if (f.corner_count == 3) {
            corner(f.index[0], h & 1), corner(f.index[1], h & 2), corner(f.index[2], h & 4);
        } else {
            // The diagonal 2-0 is an edge the caller never had, so both triangles mark it hidden.
            // With hidden_edges = 5 (edges 0 and 2) the six w values are -1, 0, -1 and -1, -1, 0.
            corner(f.index[0], h & 1), corner(f.index[1], h & 2), corner(f.index[2], true);
            corner(f.index[0], true), corner(f.index[2], h & 4), corner(f.index[3], h & 8);
        }
    }
    r->vertices = vs;
    r->vertex_count = n;
    return KV_OK;
}

// Checks and copies the geometry for one kind into a record whose type is already set. On failure
// the record may be partly filled, and the caller destroys it.
int32_t kind_data(const ApiEntity *in, const EntityRecord *templ, EntityRecord *r)
{
    const auto &k = in->data;
    switch (in->kind) {
    case API_ENTITY_POINT:
        if (!finite3(k.point.position)) return KV_E_INVALID_ARGUMENT;
        r->p0 = vec(k.point.position);
        return KV_OK;
    case API_ENTITY_LINE: {
        if (!finite3(k.line.start) || !finite3(k.line.end)) return KV_E_INVALID_ARGUMENT;
        double l = length(vec3_sub(vec(k.line.end), vec(k.line.start)));
        if (!std::isfinite(l) || l < 1e-12) return KV_E_INVALID_ARGUMENT;
        r->p0 = vec(k.line.start);
        r->p1 = vec(k.line.end);
        return KV_OK;
    }
    // Circles are read through the arc member too, which needs centre, normal and radius to sit at
    // the same place in both layouts. The angles are looked at for arcs only.
    case API_ENTITY_CIRCLE:
    case API_ENTITY_ARC: {
        Vec3 n;
        if (!finite3(k.arc.centre) || !normal_of(k.arc.normal, &n) || !std::isfinite(k.arc.radius) || k.arc.radius <= 0)
            return KV_E_INVALID_ARGUMENT;
        r->p0 = vec(k.arc.centre);
        r->normal = n;
        r->radius = k.arc.radius;
        if (in->kind == API_ENTITY_ARC) {
            if (!std::isfinite(k.arc.start_angle) || !sweep_valid(k.arc.sweep)) return KV_E_INVALID_ARGUMENT;
            r->start_angle = k.arc.start_angle;
            r->sweep = k.arc.sweep;
        }
        return KV_OK;
    }
    case API_ENTITY_POLYLINE: return polyline_data(in, templ, r);
    case API_ENTITY_TEXT: {
        Vec3 n;
        char text[kEntityTextSize];
        // The insertion, normal, rotation, height and text must all pass before the record is
        // touched. The line break test has to come after text_arg, which fills the buffer it
        // searches.
        if (!finite3(k.text.insertion) || !normal_of(k.text.normal, &n) || !std::isfinite(k.text.rotation) ||
            !std::isfinite(k.text.height) || k.text.height <= 0 || !text_arg(k.text.text, sizeof text, text) ||
            std::strpbrk(text, "\r\n"))  // the text is saved as one DXF line
            return KV_E_INVALID_ARGUMENT;
        // The interface gives radians and the record keeps degrees. fmod keeps the sign of its
        // input, so negative angles get one turn added: -pi/2 becomes 3 pi/2 and is stored as 270.
        double rot = std::fmod(k.text.rotation, kTwoPi);
        if (rot < 0) rot += kTwoPi;
        r->p0 = vec(k.text.insertion);
        r->text_height = k.text.height;
        r->rotation = rot * 180.0 / M_PI;
        entity_set_text(r, text);
        r->normal = n;
        // The text's axes are derived from the normalised normal alone; the rotation stays
        // separate in its own field.
        ocs_axes_from_normal(n, &r->p1, &r->p2);
        return KV_OK;
    }
    case API_ENTITY_3DFACE: return face_data(in, r);
    case API_ENTITY_MESH: return mesh_data(in, r);
    case API_ENTITY_ELLIPSE: {
        const auto &e = k.ellipse;
        if (!finite3(e.centre) || !finite3(e.major_axis) || !finite3(e.minor_axis)) return KV_E_INVALID_ARGUMENT;
        Vec3 ma = vec(e.major_axis), mi = vec(e.minor_axis);
        // The cross product's length catches axes that are parallel although each is long enough:
        // (1, 0, 0) with (2, 0, 0) gives 0 and is refused.
        double la = length(ma), li = length(mi), lc = length(vec3_cross(ma, mi));
        if (!std::isfinite(la) || la < 1e-12 || !std::isfinite(li) || li < 1e-12 || !std::isfinite(lc) || lc < 1e-12 ||
            !std::isfinite(e.start_parameter) || !sweep_valid(e.sweep_parameter))
            return KV_E_INVALID_ARGUMENT;
        r->p0 = vec(e.centre);
        r->p1 = ma;
        r->p2 = mi;
        r->start_angle = e.start_parameter;
        r->sweep = e.sweep_parameter;
        return KV_OK;
    }
    default: return KV_E_UNSUPPORTED;
    }
}

}  // namespace

// Clears the record and sets the defaults that must not be zero. Kinds without a case start with
// all-zero geometry, so a default line has no length and kind_data refuses it until the caller
// fills in its ends.
int32_t api_entity_record_init(uint32_t kind, uint32_t size, ApiEntity *out)
{
    if (!out) return KV_E_INVALID_ARGUMENT;
    if (size < sizeof(ApiEntity)) return KV_E_BUFFER_TOO_SMALL;
    if (kind < 1 || kind > 9) return KV_E_UNSUPPORTED;
    std::memset(out, 0, sizeof *out);
    api_header_fill(&out->header, sizeof(ApiEntity));
    out->kind = kind;
    out->props.lineweight = -1;
    out->props.linetype_scale = 1.0;
    auto &k = out->data;
    switch (kind) {
    case API_ENTITY_CIRCLE: k.circle.normal[2] = 1; break;
    case API_ENTITY_ARC:
        k.arc.normal[2] = 1;
        k.arc.sweep = M_PI;
        break;
    case API_ENTITY_POLYLINE: k.polyline.normal[2] = 1; break;
    case API_ENTITY_TEXT:
        k.text.normal[2] = 1;
        k.text.height = 2.5;
        break;
    case API_ENTITY_ELLIPSE:
        // The default ellipse has perpendicular axes of length 1 and a full sweep, which makes it
        // a unit circle about the origin.
        k.ellipse.major_axis[0] = 1;
        k.ellipse.minor_axis[1] = 1;
        k.ellipse.sweep_parameter = kTwoPi;
        break;
    default: break;
    }
    return KV_OK;
}

// Decides from the entity's state and not just its type, so two entities of one type can differ. A
// 0 means the entity can be read out by its properties but not used as a template, since
// api_entity_to_record accepts only kinds 1 to 9.
uint32_t record_api_kind(const EntityRecord *e)
{
    switch (e->type) {
    case ENTITY_LINE: return API_ENTITY_LINE;
    case ENTITY_CIRCLE: return API_ENTITY_CIRCLE;
    case ENTITY_ARC: return API_ENTITY_ARC;
    case ENTITY_ELLIPSE: return API_ENTITY_ELLIPSE;
    case ENTITY_POLYLINE: return API_ENTITY_POLYLINE;
    case ENTITY_POINT: return API_ENTITY_POINT;
    case ENTITY_MESH: return API_ENTITY_MESH;
    // SOLID entities share the 3DFACE type and are told apart by name only.
    case ENTITY_3DFACE: return std::strcmp(e->name, "SOLID") == 0 ? 0 : API_ENTITY_3DFACE;
    case ENTITY_TEXT: {
        // The interface describes text by height, rotation and normal, which can't express
        // stretched or skewed axes. Both local unit vectors must therefore keep length 1 and be
        // perpendicular within 1e-8; otherwise the text has no interface kind.
        Vec3 x = vec3_sub(entity_local_to_wcs(e, 1, 0), e->p0);
        Vec3 y = vec3_sub(entity_local_to_wcs(e, 0, 1), e->p0);
        bool unit = std::fabs(length(x) - 1) <= 1e-8 && std::fabs(length(y) - 1) <= 1e-8;
        return unit && std::fabs(vec3_dot(x, y)) <= 1e-8 ? API_ENTITY_TEXT : 0;
    }
    default: return 0;
    }
}

// Empty names for layer, linetype and style keep what the entity has. Fields are set as the checks
// proceed, so a failure can leave the entity with, say, a new layer and its old linetype;
// api_entity_to_record therefore runs this on a record it can throw away.
int32_t api_props_apply(const Drawing *d, EntityRecord *e, const ApiEntityProps *p)
{
    if (!colour_valid(p->colour) || p->lineweight < -3 || p->lineweight > 211) return KV_E_INVALID_ARGUMENT;
    if (!std::isfinite(p->linetype_scale) || p->linetype_scale <= 0) return KV_E_INVALID_ARGUMENT;
    char name[kNameSize];
    if (!text_arg(p->layer, sizeof name, name)) return KV_E_INVALID_ARGUMENT;
    int32_t layer = e->layer;
    if (name[0]) {
        layer = layer_lookup(d, name);
        if (layer < 0) return KV_E_NOT_FOUND;
    }
    // The index may come from the entity itself rather than from the lookup, so it is checked
    // before it indexes the layer table. The lock test then applies even when the layer doesn't
    // change.
    if (layer < 0 || uint64_t(layer) >= d->layer_count) return KV_E_UNSUPPORTED;
    if (d->layers[layer].locked) return KV_E_LAYER_LOCKED;
    e->layer = layer;
    if (!text_arg(p->linetype, sizeof name, name)) return KV_E_INVALID_ARGUMENT;
    if (name[0]) {
        // The two special names are matched without regard to case and stored in capitals; other
        // linetypes must exist in the drawing.
        if (strcasecmp(name, "BYLAYER") == 0) entity_set_linetype(e, "BYLAYER");
        else if (strcasecmp(name, "BYBLOCK") == 0) entity_set_linetype(e, "BYBLOCK");
        else if (linetype_lookup(d, name) >= 0) entity_set_linetype(e, name);
        else return KV_E_NOT_FOUND;
    }
    if (!text_arg(p->style, sizeof name, name)) return KV_E_INVALID_ARGUMENT;
    if (name[0]) {
        if (e->type == ENTITY_TEXT) {
            bool found = false;
            for (int32_t i = 0; i < d->text_style_count && !found; ++i)
                found = strcasecmp(d->text_styles[i].name, name) == 0;
            if (!found) return KV_E_NOT_FOUND;
            // Only text can change its style. Other kinds accept a style name only when it equals
            // the one they hold, so properties that came from a readout can be passed back
            // unchanged.
            entity_set_style(e, name);
        } else if (std::strcmp(e->style, name) != 0) {
            return KV_E_UNSUPPORTED;
        }
    }
    e->colour = p->colour;
    e->linetype_scale = p->linetype_scale;
    e->lineweight = p->lineweight;
    return KV_OK;
}

// With a template the new record inherits layer, properties, selection and handle, so it can take
// the old entity's place. Without one it starts on the current layer, and text gets the current
// text style if that index is valid.
int32_t api_entity_to_record(const Drawing *d, const ApiEntity *in, const EntityRecord *templ, EntityRecord *out)
{
    if (!in) return KV_E_INVALID_ARGUMENT;
    int32_t st = api_header_check(&in->header, sizeof(ApiEntity));
    if (st != KV_OK) return st;
    if (in->screen_text != 0) return KV_E_INVALID_ARGUMENT;
    if (in->kind < 1 || in->kind > 9) return KV_E_UNSUPPORTED;
    EntityRecord r;
    if (templ) {
        // Replacing can't change the kind. A template that has no interface kind yields 0 and is
        // refused here as well.
        if (record_api_kind(templ) != in->kind) return KV_E_UNSUPPORTED;
        r = entity_init(kKindTypes[in->kind], templ->layer);
        r.colour = templ->colour;
        r.linetype_scale = templ->linetype_scale;
        r.lineweight = templ->lineweight;
        entity_set_linetype(&r, templ->linetype);
        entity_set_style(&r, templ->style);
        r.selected = templ->selected;
        r.handle = templ->handle;
    } else {
        r = entity_init(kKindTypes[in->kind], d->current_layer);
        if (in->kind == API_ENTITY_TEXT && d->current_text_style >= 0 && d->current_text_style < d->text_style_count)
            entity_set_style(&r, d->text_styles[d->current_text_style].name);
    }
    st = api_props_apply(d, &r, &in->props);
    if (st == KV_OK) st = kind_data(in, templ, &r);
    if (st != KV_OK) {
        // The record may already own vertices or fit data, so it is destroyed before the status
        // goes back; the caller's output stays untouched.
        entity_destroy(&r);
        return st;
    }
    // The kept record is cloned last, when nothing can fail any more. Its old true colour groups
    // must go, because api_entity_readout lets group 420 override the colour field and would
    // report the old colour instead of the new one.
    if (templ && templ->preserved) {
        r.preserved = preserved_clone(templ->preserved);
        r.preserved->verbatim = 0;
        remove_true_colour(r.preserved.edit());
    }
    *out = r;
    return KV_OK;
}

namespace {

// Appends a NUL-terminated copy at *cursor and points the text at it.
void readout_text(char **cursor, const char *text, ApiText *out)
{
    size_t n = std::strlen(text);
    std::memcpy(*cursor, text, n + 1);
    out->data = *cursor;
    out->length = n;
    *cursor += n + 1;
}

}  // namespace

// Lays out one block as the struct, then the vertex and face arrays, then the texts. Pointers
// inside it refer to the block itself, so it stays valid when the entity changes, but copying the
// struct alone doesn't copy what it points to.
int32_t api_entity_readout(const Drawing *d, uint64_t document_id, const EntityRecord *e, EntityReadout **out)
{
    uint32_t kind = record_api_kind(e);
    if (e->layer < 0 || uint64_t(e->layer) >= d->layer_count) return KV_E_UNSUPPORTED;
    // The mesh is read out three vertices per face, and the 3DFACE check below keeps the corner
    // loop within four corners.
    if (kind == API_ENTITY_MESH && e->vertex_count % 3) return KV_E_UNSUPPORTED;
    if (kind == API_ENTITY_3DFACE && e->vertex_count != 3 && e->vertex_count != 4) return KV_E_UNSUPPORTED;
    uint64_t arrays = 0;
    if (kind == API_ENTITY_POLYLINE) {
        // Keeps the product below from wrapping and leaves 2048 bytes spare for the sizes added to
        // it.
        if (uint64_t(e->vertex_count) > (UINT64_MAX - 2048) / sizeof(ApiVertex)) return KV_E_OUT_OF_MEMORY;
        arrays = e->vertex_count * sizeof(ApiVertex);
    } else if (kind == API_ENTITY_MESH) {
        arrays = e->vertex_count * 3 * sizeof(double) + (e->vertex_count / 3) * sizeof(ApiMeshFace);
    }
    // The last 896 bytes hold up to five texts with their terminators: layer, linetype, style,
    // type name and, for text, its content. readout_text doesn't check for space, so adding
    // another text means enlarging this number to match.
    const size_t size = sizeof(EntityReadout) + arrays + 896;
    EntityReadout *ro = static_cast<EntityReadout *>(std::calloc(1, size));
    if (!ro) return KV_E_OUT_OF_MEMORY;
    api_header_fill(&ro->header, sizeof(EntityReadout));
    ro->document_id = document_id;
    ro->handle = e->handle;
    ro->selected = e->selected ? 1 : 0;
    ApiEntity &a = ro->entity;
    // An entity without an interface kind borrows the point defaults and then has its kind set
    // back to 0. It still reports properties and a type name, with no geometry filled in.
    api_entity_record_init(kind ? kind : API_ENTITY_POINT, sizeof a, &a);
    a.kind = kind;
    a.props.colour = e->colour;
    if (e->preserved) {
        const char *tc = dxf_groups_find(&e->preserved->groups, 420, nullptr);
        // Group 420 holds the colour as decimal text, so "255" becomes 0x10000FF. It takes
        // precedence over the entity's own colour.
        if (tc) a.props.colour = int32_t(0x1000000 | (std::strtol(tc, nullptr, 10) & 0xFFFFFF));
    }
    a.props.lineweight = e->lineweight;
    a.props.linetype_scale = e->linetype_scale;
    uint8_t *arr = reinterpret_cast<uint8_t *>(ro) + sizeof(EntityReadout);
    char *cursor = reinterpret_cast<char *>(arr + arrays);
    auto &k = a.data;
    switch (kind) {
    case API_ENTITY_POINT: put(k.point.position, e->p0); break;
    case API_ENTITY_LINE:
        put(k.line.start, e->p0);
        put(k.line.end, e->p1);
        break;
    case API_ENTITY_CIRCLE:
    case API_ENTITY_ARC:
        put(k.arc.centre, e->p0);
        put(k.arc.normal, e->normal);
        k.arc.radius = e->radius;
        if (kind == API_ENTITY_ARC) {
            k.arc.start_angle = e->start_angle;
            k.arc.sweep = e->sweep;
        } else {
            k.arc.start_angle = 0;
            k.arc.sweep = 0;
        }
        break;
    case API_ENTITY_POLYLINE: {
        ApiVertex *vs = reinterpret_cast<ApiVertex *>(arr);
        bool tangent = false;
        for (uint64_t i = 0; i < e->vertex_count; ++i) {
            const Vertex4 &v = e->vertices[i];
            vs[i] = ApiVertex{v.x, v.y, v.z, v.w, 0, 0};
            // Fit records may be fewer than the vertices; the remaining vertices keep widths of 0.
            if (e->fit && i < e->fit->record_count) {
                vs[i].start_width = e->fit->records[i].start_width;
                vs[i].end_width = e->fit->records[i].end_width;
                tangent = tangent || e->fit->records[i].tangent_set;
            }
        }
        k.polyline.vertices = vs;
        k.polyline.vertex_count = e->vertex_count;
        put(k.polyline.normal, e->normal);
        k.polyline.closed = e->closed ? 1 : 0;
        int32_t mode = e->fit ? e->fit->mode : 0;
        // A fit mode is reported as it stands, and 3 stands for tangents without a mode.
        // polyline_data accepts only 0, so either case is refused if it is written back.
        k.polyline.fit_state = mode ? uint32_t(mode) : tangent ? 3u : 0u;
        break;
    }
    case API_ENTITY_TEXT: {
        put(k.text.insertion, e->p0);
        put(k.text.normal, e->normal);
        k.text.height = e->text_height;
        Vec3 ox, oy;
        ocs_axes_from_normal(e->normal, &ox, &oy);
        // The rotation is measured from the direction of the local x axis against the normal's own
        // axes. It comes back in radians between -pi and pi, unlike the positive degrees in the
        // record.
        Vec3 dir = vec3_sub(entity_local_to_wcs(e, 1, 0), e->p0);
        k.text.rotation = std::atan2(vec3_dot(dir, oy), vec3_dot(dir, ox));
        break;
    }
    case API_ENTITY_3DFACE:
        k.face.corner_count = uint32_t(e->vertex_count);
        for (uint64_t i = 0; i < e->vertex_count; ++i) {
            put(k.face.corners[i], Vec3{e->vertices[i].x, e->vertices[i].y, e->vertices[i].z});
            if (e->vertices[i].w < 0) k.face.hidden_edges |= 1u << i;
        }
        break;
    case API_ENTITY_MESH: {
        double *vs = reinterpret_cast<double *>(arr);
        ApiMeshFace *fs = reinterpret_cast<ApiMeshFace *>(arr + e->vertex_count * 3 * sizeof(double));
        for (uint64_t i = 0; i < e->vertex_count; ++i) {
            vs[3 * i] = e->vertices[i].x, vs[3 * i + 1] = e->vertices[i].y, vs[3 * i + 2] = e->vertices[i].z;
        }
        for (uint64_t t = 0; t < e->vertex_count / 3; ++t) {
            // Vertices are not shared, so triangle t uses 3t to 3t + 2. A quad written through
            // mesh_data therefore reads back as faces 0-1-2 and 3-4-5, with the diagonal hidden by
            // bit 2 of the first and bit 0 of the second.
            fs[t] = ApiMeshFace{{3 * t, 3 * t + 1, 3 * t + 2, 0}, 3, 0};
            for (uint32_t c = 0; c < 3; ++c)
                if (e->vertices[3 * t + c].w < 0) fs[t].hidden_edges |= 1u << c;
        }
        k.mesh.vertices = vs;
        k.mesh.vertex_count = e->vertex_count;
        k.mesh.faces = fs;
        k.mesh.face_count = e->vertex_count / 3;
        break;
    }
    case API_ENTITY_ELLIPSE:
        put(k.ellipse.centre, e->p0);
        put(k.ellipse.major_axis, e->p1);
        put(k.ellipse.minor_axis, e->p2);
        k.ellipse.start_parameter = e->start_angle;
        k.ellipse.sweep_parameter = e->sweep;
        break;
    default: break;
    }
    readout_text(&cursor, d->layers[e->layer].name, &a.props.layer);
    readout_text(&cursor, e->linetype, &a.props.linetype);
    readout_text(&cursor, e->style, &a.props.style);
    readout_text(&cursor, api_entity_type_name(e), &ro->type_name);
    if (kind == API_ENTITY_TEXT) readout_text(&cursor, e->text, &k.text.text);
    *out = ro;
    return KV_OK;
}

// One free is enough because the arrays and texts live in the same block; every pointer taken from
// the readout ends with it.
void api_entity_readout_free(EntityReadout *readout)
{
    std::free(readout);
}
