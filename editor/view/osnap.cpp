// Object snap search: the modes, judging candidates and the order of the search.
#include "view/osnap.h"

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/drawing.h"
#include "view/spatial_index.h"

// Indexed by snap kind, so the order must follow the kSnap constants. Intersection (9) wins a tie
// against the other kinds and nearest (0) loses to them.
const int32_t OsnapPriority[kSnapKinds] = {6, 4, 5, 4, 4, 9, 7, 8, 0};

static bool finite_point(Vec3 p)
{
    // NaN fails every comparison and an infinity exceeds DBL_MAX, so both are turned away.
    return std::fabs(p.x) <= DBL_MAX && std::fabs(p.y) <= DBL_MAX && std::fabs(p.z) <= DBL_MAX;
}

void osnap_consider(OsnapSearch *s, int32_t kind, Vec3 p)
{
    if (kind < 0 || kind >= kSnapKinds || !(s->modes & (1u << kind)) || !finite_point(p)) return;
    Vec3 q = view_project(s->view_code, p);
    double dx = q.x - s->cursor.x, dy = q.y - s->cursor.y;
    if (dx * dx + dy * dy > 4 * s->aperture * s->aperture) return;  // far beyond the aperture
    double d = std::hypot(dx, dy);
    // best_distance starts at the aperture, and the 1e-9 slack lets an equally near candidate
    // through to the tie rule. The negated form also rejects a NaN distance.
    if (!(d <= s->aperture) || d > s->best_distance + 1e-9) return;
    // Priority settles only distances within 1e-9 of each other; otherwise the nearer point wins.
    // On a tie a midpoint (4) cannot displace an endpoint (6), an intersection (9) does, and
    // between equal priorities the later candidate stays.
    if (s->result.found && std::fabs(d - s->best_distance) < 1e-9 &&
        OsnapPriority[kind] < OsnapPriority[s->result.kind])
        return;
    s->result.kind = kind;
    s->result.found = 1;
    s->result.point = p;
    s->best_distance = d;
}

// Works in two passes: entities first offer their direct points and collect pieces, then the
// finished piece list yields the points that need a reference or a second piece.
bool osnap_find(const Drawing *d, int32_t view_code, const Vec3 *reference, uint32_t modes, OsnapResult *out,
                double aperture, Vec3 cursor)
{
    OsnapSearch s;
    // Zeroing leaves the piece list null and empty, so the free at the end is valid even if
    // nothing was collected.
    std::memset(&s, 0, sizeof s);
    s.drawing = d;
    s.cursor = vec3_set(cursor.x, cursor.y, 0);
    s.aperture = aperture;
    s.best_distance = aperture;
    s.view_code = view_code;
    s.modes = modes;
    if (reference) {
        s.has_reference = 1;
        s.reference = *reference;
    }
    xform_identity(&s.transform);
    Xform identity;
    xform_identity(&identity);
    // Only records whose boxes come within the aperture can give a point or a piece near the cursor.
    SpatialCandidates near{};
    // Slightly wider than the aperture to absorb rounding, which grows with the coordinates:
    // aperture 5 at cursor (100, 200) gives about 5.000000306.
    double reach = std::fabs(aperture) * (1 + 1e-9) + 1e-9 * (1 + std::fabs(cursor.x) + std::fabs(cursor.y));
    if (spatial_index_query_view(d, view_code, s.cursor.x, s.cursor.y, s.cursor.x, s.cursor.y, reach, &near)) {
        for (uint64_t k = 0; k < near.count; ++k) osnap_entity_candidate(&s, &d->entities.items[near.items[k]], 0, identity);
    } else {
        osnap_entity_candidates(&s, &d->entities, 0, identity);
    }
    spatial_candidates_free(&near);

    // active_layout counts from 1, hence the index less one below; 0 adds no sheet corners.
    if (d->active_layout > 0 && d->active_layout <= d->layout_count && !d->model_space_in_layout) {
        const LayoutRecord *l = &d->layouts[d->active_layout - 1];
        // Paper units 0 scale by 1/25.4, so a 297 by 210 sheet has its far corner near (11.69,
        // 8.27).
        double f = l->paper_units == 0 ? 0.03937007874015748 : 1.0;
        double w = l->paper_width * f, h = l->paper_height * f;
        Vec3 corners[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
        for (Vec3 c : corners) osnap_consider(&s, kSnapEnd, c);
    }

    for (uint64_t i = 0; i < s.piece_count; ++i) {
        const OsnapPiece *piece = &s.pieces[i];
        osnap_nearest_on_piece(&s, piece);
        if (s.has_reference) {
            if (piece->is_arc) {
                if (s.modes & OSNAP_PERP) osnap_perpendicular(&s, piece);
                if (s.modes & OSNAP_TAN) osnap_tangent(&s, piece);
            } else {
                osnap_perpendicular(&s, piece);
            }
        }
        // Starting at i + 1 tests each pair once and never a piece against itself.
        if (s.modes & OSNAP_INT)
            for (uint64_t j = i + 1; j < s.piece_count; ++j) osnap_pair_intersections(&s, piece, &s.pieces[j]);
    }
    *out = s.result;
    std::free(s.pieces);
    return s.result.found != 0;
}

bool osnap_find_view(const Drawing *d, Vec3 *out, int32_t view_code, double aperture, Vec3 cursor)
{
    // 255 sets bits 0 to 7, every mode except nearest (256).
    OsnapResult r;
    if (osnap_find(d, view_code, nullptr, 255, &r, aperture, cursor)) {
        *out = r.point;
        return true;
    }
    *out = view_unproject(view_code, vec3_set(cursor.x, cursor.y, 0));
    return false;
}

bool osnap_find_plan(const Drawing *d, Vec3 *out, double aperture, Vec3 world)
{
    return osnap_find_view(d, out, 0, aperture, view_project(0, world));
}

static bool equal_nocase(const char *a, const char *b)
{
    for (; *a && *b; ++a, ++b)
        if (std::toupper((unsigned char)*a) != std::toupper((unsigned char)*b)) return false;
    // Equal only if both strings end together, so "AL" does not match "ALL".
    return *a == *b;
}

bool osnap_parse_modes(const char *text, uint32_t *mask)
{
    static const struct {
        const char *short_name, *long_name;
    } words[kSnapKinds] = {{"END", "ENDPOINT"},  {"MID", "MIDPOINT"},     {"CEN", "CENTER"},
                           {"QUAD", "QUADRANT"}, {"INS", "INSERTION"},    {"INT", "INTERSECTION"},
                           {"PERP", "PERPENDICULAR"}, {"TAN", "TANGENT"}, {"NEAR", "NEAREST"}};
    if (!text || !text[0]) return false;
    if (equal_nocase(text, "ALL")) {
        *mask = 511;
        return true;
    }
    if (equal_nocase(text, "NONE")) {
        *mask = 0;
        return true;
    }
    uint32_t m = 0;
    int count = 0;
    const char *p = text;
    for (;;) {
        while (*p == ',' || std::isspace((unsigned char)*p)) ++p;
        if (!*p) break;
        char word[32];
        size_t n = 0;
        while (p[n] && p[n] != ',' && !std::isspace((unsigned char)p[n])) {
            // An overlong word fails the whole list rather than being cut to something that might
            // match.
            if (n >= sizeof word - 1) return false;
            word[n] = (char)std::toupper((unsigned char)p[n]);
            ++n;
        }
        word[n] = 0;
        p += n;
        int kind = -1;
        // The table index becomes the mode bit, so the rows must keep the order of the kSnap
        // constants; "end, int" gives 1 + 32 = 33.
        for (int k = 0; k < kSnapKinds && kind < 0; ++k)
            if (std::strcmp(words[k].short_name, word) == 0 || std::strcmp(words[k].long_name, word) == 0) kind = k;
        if (kind < 0 && std::strcmp(word, "PER") == 0) kind = kSnapPerp;
        if (kind < 0) return false;
        m |= 1u << kind;
        ++count;
    }
    // Text of only commas and blanks is refused, leaving the mask untouched.
    if (!count) return false;
    *mask = m;
    return true;
}
