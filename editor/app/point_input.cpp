// Typed points (absolute, @relative, dist<angle, in the UCS) and the point modifiers FROM, M2P,
// .X and .Y.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/command_engine.h"
#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"

namespace {

// Turns typed text into world points and runs the stack of point modifiers kept in the document.
// point_modifier_push opens a modifier and saves the prompt it replaces; point_modifier_text
// parses typed input and hands the point to point_modifier_input. That method keeps the first
// point as the reference, combines the second with it, closes the modifier and passes the result
// to the running command.
constexpr double kPi = 3.14159265358979323846;
// Largest size of a typed coordinate, checked in UCS terms after a polar entry has become x and y;
// exactly 1e15 still passes.
constexpr double kCoordinateLimit = 1e15;

// One number by strtod at p; false when nothing was read or the value is not finite.
bool read_number(const char *p, double *value, const char **end)
{
    char *e = nullptr;
    double v = strtod(p, &e);
    // An overflowing number such as 1e999 comes back from strtod as infinity, so the finite test
    // refuses it together with a typed "inf" or "nan". On failure value and end stay unset.
    if (e == p || !std::isfinite(v)) return false;
    *value = v;
    *end = e;
    return true;
}

// Exactly two finite numbers separated by a comma, nothing after them.
bool read_pair(const char *text, double *a, double *b)
{
    const char *end;
    if (!read_number(text, a, &end) || *end != ',') return false;
    if (!read_number(end + 1, b, &end)) return false;
    return *end == 0;
}

}  // namespace

// Accepts x,y[,z] or dist<angle, each with an optional leading "@", and gives the point in world
// coordinates. A lone number or trailing text is refused, and out is written only on success.
bool parse_point(const Document *doc, const char *text, Vec3 *out)
{
    const char *p = text;
    bool relative = *p == '@';
    if (relative) ++p;
    double x, y, z = 0;
    const char *end;
    if (!read_number(p, &x, &end)) return false;
    // Polar form with the angle in degrees and z left at 0: "10<90" gives x near 0 and y = 10.
    if (*end == '<') {
        double d = x, a;
        if (!read_number(end + 1, &a, &end) || *end) return false;
        x = d * std::cos(a * kPi / 180);
        y = d * std::sin(a * kPi / 180);
    } else if (*end == ',') {
        if (!read_number(end + 1, &y, &end)) return false;
        if (*end == ',' && !read_number(end + 1, &z, &end)) return false;
        if (*end) return false;
    } else {
        return false;
    }
    if (std::fabs(x) > kCoordinateLimit || std::fabs(y) > kCoordinateLimit || std::fabs(z) > kCoordinateLimit)
        return false;
    Vec3 w = ucs_to_wcs(doc, Vec3{x, y, z});
    // The conversion adds the UCS origin, which an offset must not contain, so it is taken off
    // again. With an unrotated UCS at (100,0,0) and the last point (5,5,0), "@3,0" converts to
    // (103,0,0), shrinks to (3,0,0) and ends at (8,5,0).
    if (relative) w = vec3_add(doc->step_points[4], vec3_sub(w, doc->ucs_origin));
    *out = w;
    return true;
}

void point_modifier_push(Document *doc, int32_t kind)
{
    if (doc->point_modifier_depth >= kPointModifierLimit) {
        log_printf(doc, "Point modifier nesting limit reached.");
        return;
    }
    PointModifier *m = &doc->point_modifier_stack[doc->point_modifier_depth];
    memset(m, 0, sizeof *m);
    m->kind = kind;
    // The prompt must be saved before the modifier's own text replaces it below.
    str_copy_bounded(m->saved_prompt, sizeof m->saved_prompt, doc->prompt);
    ++doc->point_modifier_depth;
    static const char *const prompts[] = {"", "From: reference point:", "Mid between two points: first point:",
                                          ".X: select X reference:", ".Y: select Y reference:"};
    str_copy_bounded(doc->prompt, sizeof doc->prompt, prompts[kind >= 1 && kind <= 4 ? kind : 0]);
}

void point_modifier_input(Document *doc, Vec3 point)
{
    if (doc->point_modifier_depth <= 0) return;
    PointModifier *m = &doc->point_modifier_stack[doc->point_modifier_depth - 1];
    // The first point only fills in the reference; the modifier stays on the stack and asks for
    // the second.
    if (!m->has_reference) {
        m->has_reference = 1;
        m->reference = point;
        static const char *const prompts[] = {"", "From: offset (@dx,dy[,dz]) or point:",
                                              "Mid between two points: second point:", ".X: specify remaining Y/Z:",
                                              ".Y: specify remaining X/Z:"};
        str_copy_bounded(doc->prompt, sizeof doc->prompt, prompts[m->kind >= 1 && m->kind <= 4 ? m->kind : 0]);
        return;
    }
    // For kind 1 the point is already the result, since a typed offset was resolved against the
    // reference in point_modifier_text.
    Vec3 result = point;
    if (m->kind == 2) {
        result = vec3_scale(0.5, vec3_add(m->reference, point));
    } else if (m->kind == 3 || m->kind == 4) {
        // The swap is done in UCS axes: for kind 3, reference (3,9,0) and point (7,4,2) give
        // (3,4,2).
        Vec3 up = wcs_to_ucs(doc, point), ur = wcs_to_ucs(doc, m->reference);
        if (m->kind == 3)
            up.x = ur.x;
        else
            up.y = ur.y;
        result = ucs_to_wcs(doc, up);
    }
    char saved[kPromptSize];
    str_copy_bounded(saved, sizeof saved, m->saved_prompt);
    // The modifier is closed and the old prompt restored before the command gets the point, so a
    // prompt the command sets in response is not overwritten.
    --doc->point_modifier_depth;
    str_copy_bounded(doc->prompt, sizeof doc->prompt, saved);
    command_point_input(doc, result);
}

void point_modifier_text(Document *doc, const char *text)
{
    if (doc->point_modifier_depth <= 0) return;
    const PointModifier *m = &doc->point_modifier_stack[doc->point_modifier_depth - 1];
    Vec3 saved_last = doc->step_points[4];
    Vec3 point{};
    bool ok = false;
    if (m->kind == 1 && m->has_reference) {
        // parse_point measures "@" from this slot, so the reference stands in for the last point
        // during the parse; the old value goes back below whether or not the parse succeeds.
        doc->step_points[4] = m->reference;
        ok = parse_point(doc, text, &point);
    } else if ((m->kind == 3 || m->kind == 4) && m->has_reference) {
        Vec3 ur = wcs_to_ucs(doc, m->reference);
        double a, b;
        // With a kind 3 reference at UCS (3,9,2), "7" gives (3,7,2) and "7,1" gives (3,7,1). Other
        // forms are read as a full point, whose fixed axis point_modifier_input then replaces.
        if (parse_number(text, &a)) {
            point = ucs_to_wcs(doc, m->kind == 3 ? Vec3{ur.x, a, ur.z} : Vec3{a, ur.y, ur.z});
            ok = true;
        } else if (read_pair(text, &a, &b)) {
            point = ucs_to_wcs(doc, m->kind == 3 ? Vec3{ur.x, a, b} : Vec3{a, ur.y, b});
            ok = true;
        } else {
            ok = parse_point(doc, text, &point);
        }
    } else {
        ok = parse_point(doc, text, &point);
    }
    doc->step_points[4] = saved_last;
    if (!ok) {
        log_printf(doc, "Specify a valid point for the point modifier.");
        return;
    }
    point_modifier_input(doc, point);
}

void point_modifier_pop(Document *doc)
{
    if (doc->point_modifier_depth <= 0) return;
    // Lowering the depth first makes it the index of the entry being closed, whose saved prompt
    // can still be read.
    --doc->point_modifier_depth;
    str_copy_bounded(doc->prompt, sizeof doc->prompt,
                     doc->point_modifier_stack[doc->point_modifier_depth].saved_prompt);
}
