// Kept DXF groups of the SPLINE, MTEXT, RAY, XLINE and LEADER entities that commands create.
#include "files/kept_groups.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/dxf_entity_decoder.h"
#include "files/dxf_group_reader.h"
#include "files/dxf_writer.h"
#include "model/geometry.h"
#include "model/kept_records.h"
#include "model/memory.h"
#include "model/string_pool.h"
#include "model/text_codes.h"

namespace {

constexpr size_t kMtextContentLimit = 8191;
constexpr size_t kMtextPieceBytes = 250;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Fifteen significant digits keep a value such as 0.1 written as 0.1, without the stray digits of
// its binary form.
void push_real(DxfGroupList *g, int32_t code, double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.15g", v);
    dxf_groups_push(g, code, buf);
}

void push_int(DxfGroupList *g, int32_t code, long long v)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%lld", v);
    dxf_groups_push(g, code, buf);
}

// A group table viewing [first, count) of the list's texts (the list keeps ownership).
DxfGroupTable table_view(const DxfGroupList *g)
{
    DxfGroupTable t{};
    // At least one element is requested, so an empty list does not ask for a block of size zero.
    t.items = (DxfTableGroup *)mem_calloc_checked(g->count ? g->count : 1, sizeof(DxfTableGroup));
    for (uint64_t i = 0; i < g->count; ++i) {
        t.items[i].code = g->items[i].code;
        t.items[i].value = g->items[i].value;
        t.items[i].length = (uint32_t)strlen(g->items[i].value);
    }
    t.count = g->count;
    t.capacity = t.count;
    return t;
}

// Frees the array alone; the texts still belong to the list the table was made from.
void table_view_free(DxfGroupTable *t)
{
    free(t->items);
    *t = DxfGroupTable{};
}

// Every line break (LF, CR or CR LF) becomes \P; false when the result would pass the limit.
bool encode_content(const char *text, char **out)
{
    size_t n = strlen(text);
    // In the worst case each byte is a line break that turns into two bytes, plus the terminator.
    char *buf = (char *)mem_alloc_checked(2 * n + 1);
    size_t at = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            // CR LF counts as one break, so a, CR, LF, b becomes a\Pb. Looking one byte past a CR
            // stays in bounds because the last one meets the terminator.
            if (text[i] == '\r' && text[i + 1] == '\n') ++i;
            buf[at++] = '\\';
            buf[at++] = 'P';
        } else {
            buf[at++] = text[i];
        }
    }
    buf[at] = 0;
    // The limit applies to the encoded length, not the length given. On failure the buffer is
    // freed here and out is left unset, so a caller frees it only after true.
    if (at > kMtextContentLimit) {
        free(buf);
        return false;
    }
    *out = buf;
    return true;
}

// Content pieces of at most 250 bytes, never splitting a UTF-8 sequence: 3 ... 3, then 1.
void push_content(DxfGroupList *g, const char *content)
{
    size_t n = strlen(content), at = 0;
    char piece[kMtextPieceBytes + 1];
    // 600 ASCII bytes go out as two pieces of 250 under code 3 and the last 100 under code 1.
    // Content of 250 bytes or fewer, even empty, is a single group 1.
    while (n - at > kMtextPieceBytes) {
        size_t cut = at + kMtextPieceBytes;
        while (cut > at && ((unsigned char)content[cut] & 0xC0) == 0x80) --cut;
        // When the backward search finds no character start in the whole piece, it is cut at full
        // size; otherwise at would not advance and the loop would never end.
        if (cut == at) cut = at + kMtextPieceBytes;
        memcpy(piece, content + at, cut - at);
        piece[cut - at] = 0;
        dxf_groups_push(g, 3, piece);
        at = cut;
    }
    dxf_groups_push(g, 1, content + at);
}

// Lays the MTEXT's lines out from its kept groups into a new list; false when that fails.
bool mtext_layout(Drawing *d, const EntityRecord *e, EntityList *lines)
{
    DxfGroupTable t = table_view(&e->preserved->groups);
    dxf_group_index_clear();
    *lines = EntityList{};
    // Reading starts at index 1, past the group 0 that holds the entity name.
    bool ok = dxf_read_mtext(&t, 1, t.count, d, lines);
    dxf_group_index_clear();
    table_view_free(&t);
    if (!ok) {
        entity_list_free(lines);
        return false;
    }
    // The new lines take the layer of the entity itself.
    for (uint64_t i = 0; i < lines->count; ++i) lines->items[i].layer = e->layer;
    return true;
}

// Index of the first group whose code is above 999 (the XDATA), else the count.
uint64_t xdata_start(const DxfGroupList *g)
{
    for (uint64_t i = 0; i < g->count; ++i)
        if (g->items[i].code > 999) return i;
    return g->count;
}

// Inserts a group at the position (the list grows by one).
void insert_group(DxfGroupList *g, uint64_t at, int32_t code, const char *text)
{
    dxf_groups_insert(g, at, code, text);
}

// Uses the vertices as control points of a clamped spline with evenly spaced inner knots, then has
// spline_refit read the finished groups back to build the display polyline. The counts in groups
// 72 and 73 must match the number of 40 and 10 groups that follow.
bool create_spline(EntityRecord *e, DxfGroupList *g)
{
    uint64_t n = e->vertex_count;
    if (n < 2) return false;
    // The degree is at most one less than the number of points: two points give 1, three give 2,
    // four or more give 3.
    int d = n - 1 < 3 ? (int)(n - 1) : 3;
    dxf_groups_push(g, 100, "AcDbSpline");
    push_int(g, 70, 0);
    push_int(g, 71, d);
    push_int(g, 72, (long long)(n + d + 1));
    push_int(g, 73, (long long)n);
    push_int(g, 74, 0);
    for (uint64_t i = 0; i < n + d + 1; ++i) {
        // The first d + 1 knots are 0 and the last d + 1 are 1, so the curve starts and ends on
        // its outer control points. With n = 5 and d = 3 the nine knots are 0, 0, 0, 0, 0.5, 1, 1,
        // 1, 1.
        double k = i <= (uint64_t)d ? 0 : i >= n ? 1 : (double)(i - d) / (double)(n - d);
        push_real(g, 40, k);
    }
    for (uint64_t i = 0; i < n; ++i)
        dxf_group_list_push_point(g, 10, Vec3{e->vertices[i].x, e->vertices[i].y, e->vertices[i].z});
    return spline_refit(e) != 0;
}

bool create_leader(EntityRecord *e, DxfGroupList *g)
{
    dxf_groups_push(g, 100, "AcDbLeader");
    dxf_groups_push(g, 3, e->style[0] ? e->style : "STANDARD");
    push_int(g, 71, 1);
    push_int(g, 72, 0);
    push_int(g, 73, 3);
    push_int(g, 74, 0);
    push_int(g, 75, 0);
    push_real(g, 40, e->text_height);
    push_real(g, 41, 4);
    push_int(g, 76, (long long)e->vertex_count);
    for (uint64_t i = 0; i < e->vertex_count; ++i)
        dxf_group_list_push_point(g, 10, Vec3{e->vertices[i].x, e->vertices[i].y, e->vertices[i].z});
    // A leader needs at least two vertices, for which the result is tested only after the groups
    // are written.
    return e->vertex_count >= 2;
}

// Turns an angle in the plane of the normal into a 3D direction: 0 degrees gives that plane's x
// axis and 90 its y axis.
Vec3 ocs_direction(Vec3 normal, double degrees)
{
    Vec3 x, y;
    ocs_axes_from_normal(normal, &x, &y);
    double r = degrees * kDegToRad;
    return vec3_add(vec3_scale(std::cos(r), x), vec3_scale(std::sin(r), y));
}

// Writes the groups first and lays the lines out from them afterwards, since mtext_layout reads
// the entity's kept groups and not its fields.
bool create_mtext(Drawing *d, EntityRecord *e, DxfGroupList *g)
{
    dxf_groups_push(g, 100, "AcDbMText");
    dxf_group_list_push_point(g, 10, e->p0);
    push_real(g, 40, e->text_height);
    push_real(g, 41, 80 * e->text_height);
    push_int(g, 71, 1);
    dxf_groups_push(g, 7, e->style);
    dxf_group_list_push_point(g, 210, e->normal);
    double r = e->rotation * kDegToRad;
    // The rotation is measured from p1 towards p2, so 0 degrees gives p1 itself.
    Vec3 dir = vec3_add(vec3_scale(std::cos(r), e->p1), vec3_scale(std::sin(r), e->p2));
    // The negated test also catches a NaN length, which a plain less-than would let through. The
    // direction then comes from the normal alone.
    if (!(vec3_length(dir) >= 1e-12)) dir = ocs_direction(e->normal, e->rotation);
    dxf_group_list_push_point(g, 11, dir);
    char *content;
    if (!encode_content(e->text, &content)) return false;
    push_content(g, content);
    free(content);
    EntityList lines;
    // The old lines are freed only once the new ones exist, and the record then takes over the new
    // list.
    if (!mtext_layout(d, e, &lines)) return false;
    entity_list_free(&e->preserved->owned_entities);
    e->preserved->owned_entities = lines;
    return true;
}

bool create_ray(EntityRecord *e, DxfGroupList *g)
{
    dxf_groups_push(g, 100, e->type == ENTITY_RAY ? "AcDbRay" : "AcDbXline");
    dxf_group_list_push_point(g, 10, e->p0);
    double len = vec3_length(e->p1);
    // A direction without usable length, NaN included, cannot be normalized, and the division
    // below must not be reached.
    if (!(len >= 1e-12)) return false;
    // The unit vector is stored in the entity as well as in group 11, so the two agree: (3, 4, 0)
    // becomes (0.6, 0.8, 0).
    e->p1 = vec3_scale(1 / len, e->p1);
    dxf_group_list_push_point(g, 11, e->p1);
    return true;
}

// Copies at most size - 1 bytes, cut back to a UTF-8 character boundary.
void set_text_cut(EntityRecord *e, const char *src)
{
    size_t n = strlen(src);
    if (n > kEntityTextSize - 1) {
        // src[n] is the first byte to be dropped. While it is a continuation byte the cut would
        // fall inside a character, so it moves back to that character's lead byte and the whole
        // character goes.
        n = kEntityTextSize - 1;
        while (n > 0 && ((unsigned char)src[n] & 0xC0) == 0x80) --n;
    }
    e->text.chars = str_intern_n(src, n);
}

}  // namespace

int preserved_create(Drawing *drawing, EntityRecord *entity)
{
    if (!entity || entity->preserved) return 0;
    int32_t t = entity->type;
    if (t != ENTITY_SPLINE && t != ENTITY_MTEXT && t != ENTITY_RAY && t != ENTITY_XLINE && t != ENTITY_LEADER)
        return 0;
    const char *name = entity_type_name(entity->type);
    // The record is attached before its groups are filled, because create_spline and create_mtext
    // read it back through the entity.
    entity->preserved = preserved_new(name);
    entity->preserved->verbatim = 1;
    DxfGroupList *g = &entity->preserved->groups;
    dxf_groups_push(g, 0, name);
    switch (t) {
    case ENTITY_SPLINE: return create_spline(entity, g);
    case ENTITY_LEADER: return create_leader(entity, g);
    case ENTITY_MTEXT: return create_mtext(drawing, entity, g);
    default: return create_ray(entity, g);
    }
}

int spline_refit(EntityRecord *entity)
{
    if (!entity || !entity->preserved || entity->type != ENTITY_SPLINE) return 0;
    const DxfGroupList *g = &entity->preserved->groups;
    // The curve is read into a separate polyline, so the one on display is replaced only after a
    // successful read.
    EntityRecord poly = entity_init(ENTITY_POLYLINE, entity->layer);
    poly.colour = -1;
    poly.closed = entity->closed;
    DxfGroupTable t = table_view(g);
    dxf_group_index_clear();
    int degree = 3;
    uint64_t at = dxf_group_find(&t, 1, t.count, 71);
    // Without a group 71 the degree stays 3.
    if (at < t.count) degree = atoi(t.items[at].value);
    bool ok = t.count > 1 && dxf_read_spline(&t, 1, t.count, &poly, degree, 41);
    dxf_group_index_clear();
    table_view_free(&t);
    if (!ok) {
        // On failure the scratch polyline is still owned here; on success it passes to the
        // record's list.
        entity_destroy(&poly);
        return 0;
    }
    entity_list_free(&entity->preserved->owned_entities);
    entity_list_append_new(&entity->preserved->owned_entities, poly);
    return 1;
}

int preserved_update(Drawing *drawing, EntityRecord *entity)
{
    if (!entity || !entity->preserved || entity->preserved->groups.count == 0) return 0;
    DxfGroupList *g = &entity->preserved->groups;
    char height[64];
    snprintf(height, sizeof height, "%.15g", entity->text_height);
    const struct {
        int32_t code;
        const char *text;
    } rounds[] = {{7, entity->style}, {40, height}};
    for (const auto &r : rounds) {
        bool found = false;
        for (uint64_t i = 0; i < g->count; ++i)
            if (g->items[i].code == r.code) {
                dxf_groups_set(g, i, r.text);
                found = true;
            }
        // The group goes in ahead of the extended data, which has to stay at the end of the list.
        if (!found) insert_group(g, xdata_start(g), r.code, r.text);
    }
    if (entity->type == ENTITY_MTEXT) {
        EntityList lines;
        // If the layout fails, the lines from before stay in place.
        if (mtext_layout(drawing, entity, &lines)) {
            entity_list_free(&entity->preserved->owned_entities);
            entity->preserved->owned_entities = lines;
        }
    }
    return 1;
}

int mtext_set_content(Drawing *drawing, EntityRecord *entity, const char *content, double height, double rotation)
{
    if (!entity || entity->type != ENTITY_MTEXT || !entity->preserved || entity->preserved->groups.count == 0 ||
        !content)
        return 0;
    char *encoded;
    // Encoding comes first, so content that is too long is refused before anything in the entity
    // changes.
    if (!encode_content(content, &encoded)) return 0;
    DxfGroupList *old = &entity->preserved->groups;
    DxfGroupList fresh{};
    uint64_t insert_at = xdata_start(old);
    // Runs exactly once: in the loop when extended data is reached, or after it when there is
    // none.
    auto push_new = [&]() {
        push_content(&fresh, encoded);
        dxf_group_list_push_point(&fresh, 11, ocs_direction(entity->normal, rotation));
    };
    for (uint64_t i = 0; i < old->count; ++i) {
        if (i == insert_at) push_new();
        int32_t c = old->items[i].code;
        // The old content (1, 3), direction (11, 21, 31) and rotation (50) are left out, as
        // push_new writes the content and a direction that already carries the rotation.
        if (c == 1 || c == 3 || c == 11 || c == 21 || c == 31 || c == 50) continue;
        dxf_groups_push(&fresh, c, old->items[i].value);
    }
    if (insert_at == old->count) push_new();
    dxf_groups_free(old);
    *old = fresh;
    // The height must be set before preserved_update runs, which copies it from the entity into
    // group 40 and then lays the lines out again.
    entity->text_height = height;
    entity->rotation = rotation;
    size_t plain_size = strlen(encoded) * 4 + 1;
    char *plain = (char *)mem_alloc_checked(plain_size);
    text_decode_codes(plain, plain_size, encoded, true);
    free(encoded);
    set_text_cut(entity, plain);
    free(plain);
    preserved_update(drawing, entity);
    return 1;
}
