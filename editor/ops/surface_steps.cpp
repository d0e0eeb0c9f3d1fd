// Step machines of the surface commands EXTRUDE, REVOLVE, SWEEP, LOFT, RULESURF, TABSURF,
// REVSURF, EDGESURF, PLANESURF, SURFPATCH and 3DMESH.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/command_state.h"
#include "app/document.h"
#include "app/message_log.h"
#include "model/memory.h"
#include "model/views.h"
#include "ops/command_ops.h"
#include "ops/edit_commit.h"
#include "ops/mesh.h"
#include "ops/surface_build.h"
#include "view/pick.h"
#include "view/view_commands.h"

namespace {

// Step numbers of the command state.
constexpr int32_t kStepCurves = 0;
// Steps 1 to 3 are plain numbers in the code and mean different things per command; 4 is kept
// apart so that a pick can be recognised as the extrusion path.
constexpr int32_t kStepExtrudePath = 4;
constexpr int32_t kStepRectFirst = 10;
constexpr int32_t kStepRectSecond = 11;
constexpr size_t kSurfaceMessageSize = 256;

// The command state's points: base point, first reference point, last point.
Vec3 &base_point(Document *doc) { return doc->step_points[0]; }
Vec3 &reference_point(Document *doc) { return doc->step_points[1]; }
Vec3 &last_point(Document *doc) { return doc->step_points[4]; }

bool is(const Document *doc, const char *name) { return std::strcmp(doc->command_name, name) == 0; }

void prompt(Document *doc, const char *text) { str_copy_bounded(doc->prompt, sizeof doc->prompt, text); }

void refuse(Document *doc, const char *text) { log_printf_level(doc, KV_E_INVALID_ARGUMENT, "%s", text); }

bool keyword(const char *text, const char *word, const char *short_form)
{
    return str_compare_nocase(text, word) == 0 || str_compare_nocase(text, short_form) == 0;
}

// A decimal integer with leading blanks and a sign, nothing after it.
bool parse_integer(const char *text, long long *out)
{
    while (*text == ' ' || *text == '\t') ++text;
    if (!*text) return false;
    char *end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so an old value
    // would reject a good number.
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno || end == text || *end) return false;
    *out = v;
    return true;
}

// Where the picked curves stop collecting: 0 for the commands that take any number.
uint64_t fixed_curve_count(const Document *doc)
{
    // With 0 the picking goes on until surface_command_prompt is called from outside; with a fixed
    // count surface_pick_curve calls it itself on the last pick.
    if (is(doc, "EXTRUDE") || is(doc, "REVOLVE") || is(doc, "LOFT")) return 0;
    if (is(doc, "EDGESURF")) return 4;
    if (is(doc, "PLANESURF") || is(doc, "SURFPATCH")) return 1;
    return 2;
}

}  // namespace

// Builds from the picked curves and ends the command only on success. After a refusal the command
// state is untouched, so the user can correct the input and try again.
bool surface_create(Document *doc, const char *operation, double first, double second, Vec3 direction)
{
    // The second REVSURF pick is the axis line, already turned into the two axis points, so only
    // the first curve goes in as a profile.
    const uint64_t count = std::strcmp(operation, "REVSURF") == 0 ? 1 : doc->picked_curve_count;
    EntityRecord mesh = entity_init(ENTITY_MESH, doc->drawing.current_layer);
    char msg[kSurfaceMessageSize];
    // The base and reference points are passed as axis start and end whatever the operation is.
    if (!surface_build(&doc->drawing, operation, doc->picked_curves, count, &mesh, msg, first, second, base_point(doc),
                       reference_point(doc), direction, sizeof msg)) {
        refuse(doc, msg);
        return false;
    }
    command_add_entity(doc, true, mesh);
    command_end(doc);
    return true;
}

// Adds one curve to the picks, or takes it as the extrusion path, and starts the next stage once
// the command has enough. Picks are entity indices, so they hold only while the entity list keeps
// its order.
bool surface_pick_curve(Document *doc, uint64_t index)
{
    Drawing *d = &doc->drawing;
    if (index >= d->entities.count) {
        refuse(doc, "Object not found.");
        return false;
    }
    if (!layer_index_editable(d, d->entities.items[index].layer)) {
        refuse(doc, "Select a visible, unlocked object.");
        return false;
    }
    if (is(doc, "EXTRUDE") && doc->command_step == kStepExtrudePath) {
        if (doc->picked_curve_count != 1) {
            refuse(doc, "Path extrusion requires exactly one profile.");
            return false;
        }
        // The path goes into slot 1 behind the profile and the pair is built as a SWEEP, although
        // the running command is still EXTRUDE.
        doc->picked_curves[1] = index;
        doc->picked_curve_count = 2;
        if (surface_create(doc, "SWEEP", 0, 0, Vec3{0, 0, 0})) return true;
        // On failure the path is dropped but the profile and the step stay, so another path can be
        // picked.
        doc->picked_curve_count = 1;
        return false;
    }
    if (doc->picked_curve_count >= SURFACE_MAX_CURVES) {
        refuse(doc, "Maximum 32 curves per operation.");
        return false;
    }
    // A repeated curve is refused here, before it is stored; the path branch above returns earlier
    // and does not make this test.
    for (uint64_t i = 0; i < doc->picked_curve_count; ++i)
        if (doc->picked_curves[i] == index) {
            refuse(doc, "That curve is already selected.");
            return false;
        }
    doc->picked_curves[doc->picked_curve_count++] = index;
    const uint64_t fixed = fixed_curve_count(doc);
    if (!fixed) {
        prompt(doc, "Select next profile (Enter finishes selection):");
        return true;
    }
    if (doc->picked_curve_count >= fixed) {
        const uint64_t before = doc->picked_curve_count;
        if (surface_command_prompt(doc)) return true;
        // The rejected last pick is removed so that another can replace it: a fourth EDGESURF
        // curve that fails takes the count from 4 back to 3. REVSURF lowers the count itself, and
        // comparing with before prevents removing its profile as well.
        if (doc->picked_curve_count == before) doc->picked_curve_count--;
        return false;
    }
    if (is(doc, "SWEEP"))
        prompt(doc, "Select sweep path:");
    else if (is(doc, "TABSURF"))
        prompt(doc, "Select direction line:");
    else if (is(doc, "REVSURF"))
        prompt(doc, "Select revolution axis line:");
    else
        prompt(doc, "Select next boundary curve:");
    return true;
}

// Called when curve selection is complete. EXTRUDE, REVOLVE and REVSURF still need values and move
// to step 1; the other commands have all they need and are built at once.
bool surface_command_prompt(Document *doc)
{
    if (doc->picked_curve_count == 0) {
        refuse(doc, "Select a profile first.");
        return false;
    }
    if (is(doc, "EXTRUDE")) {
        doc->command_step = 1;
        prompt(doc, "Specify height or [Direction/Path]:");
        return true;
    }
    if (is(doc, "REVOLVE")) {
        doc->command_step = 1;
        prompt(doc, "Axis start point:");
        return true;
    }
    if (is(doc, "REVSURF")) {
        const EntityList *space = &doc->drawing.entities;
        // With no second pick the index is set to the entity count, which fails the range test
        // below and gives the same refusal as a bad axis.
        const uint64_t axis = doc->picked_curve_count >= 2 ? doc->picked_curves[1] : space->count;
        if (axis < space->count && space->items[axis].type == ENTITY_LINE &&
            vec3_distance(space->items[axis].p0, space->items[axis].p1) >= 1e-10) {
            // The axis ends are copied into the command state now, because surface_create reads
            // the axis from there and not from the picks.
            base_point(doc) = space->items[axis].p0;
            reference_point(doc) = space->items[axis].p1;
            doc->command_step = 1;
            prompt(doc, "Start angle <0>:");
            return true;
        }
        refuse(doc, "Axis must be a nonzero line. Select another axis:");
        // Keeps the profile and drops only the axis pick.
        doc->picked_curve_count = 1;
        return false;
    }
    return surface_create(doc, doc->command_name, 0, 0, Vec3{0, 0, 0});
}

// Handles typed input. True means the text was used up, even if it was refused with a message;
// false leaves it for the caller to interpret.
bool surface_option(Document *doc, const char *text)
{
    if (!command_is_surface(doc->command_name)) return false;
    const int32_t step = doc->command_step;
    if (is(doc, "PLANESURF") && keyword(text, "OBJECT", "O")) {
        doc->command_step = kStepCurves;
        prompt(doc, "Select a closed planar boundary:");
        return true;
    }
    // The keywords are tested before the number parse further down, where a word such as PATH
    // would end in false.
    if (is(doc, "EXTRUDE") && step == 1) {
        if (keyword(text, "PATH", "P")) {
            doc->command_step = kStepExtrudePath;
            prompt(doc, "Select extrusion path:");
            return true;
        }
        if (keyword(text, "DIRECTION", "D")) {
            doc->command_step = 2;
            prompt(doc, "Direction start point:");
            return true;
        }
    }
    // Entities can be picked by number: #3 selects index 2. In 3DMESH these steps ask for sizes,
    // so the form is not accepted there.
    if ((step == kStepCurves || step == kStepExtrudePath) && !is(doc, "3DMESH") && text[0] == '#') {
        long long n = 0;
        if (!parse_integer(text + 1, &n) || n < 1) {
            refuse(doc, "Use # followed by a one-based entity number.");
            return true;
        }
        surface_pick_curve(doc, (uint64_t)(n - 1));
        return true;
    }
    double v = 0;
    if (!parse_number(text, &v)) return false;
    if (is(doc, "3DMESH") && (step == 0 || step == 1)) {
        // The range test is written as a negated condition so that NaN, which fails each
        // comparison, is refused too.
        if (!(v >= kMeshGridMin && v <= kMeshGridMax && v == std::floor(v))) {
            refuse(doc, "Mesh sizes must be integers from 2 to 64.");
            return true;
        }
        if (step == 0) {
            doc->mesh_m_size = (int32_t)v;
            doc->command_step = 1;
            prompt(doc, "Mesh size in N direction (2..64):");
        } else {
            doc->mesh_n_size = (int32_t)v;
            doc->command_step = 2;
            prompt(doc, "Mesh vertex (M rows, N vertices per row):");
        }
        return true;
    }
    if (is(doc, "EXTRUDE") && step == 1) {
        // The typed number is the signed height. If the build fails the step stays at 1 and
        // another height can be entered.
        surface_create(doc, "EXTRUDE", v, 0, Vec3{0, 0, 0});
        return true;
    }
    if (is(doc, "REVOLVE") && step == 3) {
        surface_create(doc, "REVOLVE", 0, v, Vec3{0, 0, 0});
        return true;
    }
    if (is(doc, "REVSURF") && step == 1) {
        // The start angle waits in command_value until the included angle arrives; the two then go
        // to surface_create as first and second.
        doc->command_value = v;
        doc->command_step = 2;
        prompt(doc, "Included angle <360>:");
        return true;
    }
    if (is(doc, "REVSURF") && step == 2) {
        surface_create(doc, "REVSURF", doc->command_value, v, Vec3{0, 0, 0});
        return true;
    }
    return false;
}

// Handles a picked point. The meaning depends on command and step: a mesh vertex, a rectangle
// corner, a curve to find, an axis end, or a height or direction. False is returned only when no
// surface command is running.
bool surface_pick_point(Document *doc, Vec3 point)
{
    if (!command_is_surface(doc->command_name)) return false;
    const int32_t step = doc->command_step;
    Drawing *d = &doc->drawing;
    if (is(doc, "3DMESH")) {
        if (step < 2) {
            log_printf(doc, "Enter the mesh sizes first.");
            return true;
        }
        command_push_point(doc, point);
        // The mesh is built once all M by N vertices are in, taken row by row: sizes 3 and 4 need
        // 12 points.
        const uint64_t need = (uint64_t)doc->mesh_m_size * (uint64_t)doc->mesh_n_size;
        if (doc->point_list_count >= need) {
            Vec3 *pts = static_cast<Vec3 *>(mem_alloc_checked(need * sizeof(Vec3)));
            for (uint64_t i = 0; i < need; ++i) {
                const Vertex4 &v = doc->point_list_items[i];
                pts[i] = Vec3{v.x, v.y, v.z};
            }
            EntityRecord mesh = mesh_grid(pts, doc->mesh_m_size, doc->mesh_n_size, d->current_layer);
            free(pts);
            if (mesh.vertex_count == 0) {
                entity_destroy(&mesh);
                // Only the last vertex is taken back, so the user can replace it without entering
                // the whole grid again.
                doc->point_list_count--;
                refuse(doc, "Mesh has no valid faces. Specify another last vertex.");
                return true;
            }
            last_point(doc) = point;
            command_add_entity(doc, true, mesh);
            command_end(doc);
            return true;
        }
        last_point(doc) = point;
        return true;
    }
    if (is(doc, "PLANESURF") && step == kStepRectFirst) {
        // The first corner is kept in UCS coordinates, while last_point stays in world
        // coordinates. The second corner is converted in the same way before the two are compared.
        base_point(doc) = wcs_to_ucs(doc, point);
        doc->command_step = kStepRectSecond;
        last_point(doc) = point;
        prompt(doc, "Opposite corner:");
        return true;
    }
    if (is(doc, "PLANESURF") && step == kStepRectSecond) {
        const Vec3 q = wcs_to_ucs(doc, point), b = base_point(doc);
        if (std::fabs(q.x - b.x) < 1e-10 || std::fabs(q.y - b.y) < 1e-10) {
            refuse(doc, "Rectangle must have nonzero width and length.");
            return true;
        }
        // The corners are listed row by row as mesh_grid takes them, not around the outline. All
        // four use the first corner's z, so the rectangle stays parallel to the UCS XY plane even
        // if the second point lies higher.
        const Vec3 grid[4] = {ucs_to_wcs(doc, Vec3{b.x, b.y, b.z}), ucs_to_wcs(doc, Vec3{q.x, b.y, b.z}),
                              ucs_to_wcs(doc, Vec3{b.x, q.y, b.z}), ucs_to_wcs(doc, Vec3{q.x, q.y, b.z})};
        EntityRecord mesh = mesh_grid(grid, 2, 2, d->current_layer);
        last_point(doc) = point;
        command_add_entity(doc, true, mesh);
        command_end(doc);
        return true;
    }
    if (step == kStepCurves || step == kStepExtrudePath) {
        // The search works in the view plane, so the point is projected and its depth cleared
        // before the nearest entity is looked up.
        Vec3 uv = view_project(doc->view_code, point);
        uv.z = 0;
        const int64_t hit = drawing_nearest_entity(d, doc->view_code, view_pick_tolerance(doc), uv);
        if (hit < 0)
            refuse(doc, "No curve at this point.");
        else
            surface_pick_curve(doc, (uint64_t)hit);
        return true;
    }
    if (is(doc, "REVOLVE")) {
        if (step == 1) {
            base_point(doc) = point;
            doc->command_step = 2;
            last_point(doc) = point;
            prompt(doc, "Axis endpoint:");
        } else if (step == 2) {
            // A zero-length axis is refused without changing the step, so only the endpoint has to
            // be given again.
            if (vec3_distance(point, base_point(doc)) < 1e-10) {
                refuse(doc, "Axis must have nonzero length.");
            } else {
                reference_point(doc) = point;
                doc->command_step = 3;
                last_point(doc) = point;
                prompt(doc, "Angle of revolution <360>:");
            }
        }
        return true;
    }
    if (is(doc, "EXTRUDE")) {
        if (step == 1) {
            // The profile is kept as an index, so it is checked against the list again before use.
            if (doc->picked_curves[0] >= d->entities.count) return true;
            const EntityRecord *e = &d->entities.items[doc->picked_curves[0]];
            const Vec3 base = e->vertices && e->vertex_count
                                  ? Vec3{e->vertices[0].x, e->vertices[0].y, e->vertices[0].z}
                                  : e->p0;
            // The height is the point's signed distance from the profile's base along its normal.
            // With base (0,0,0) and normal Z, (3,4,5) gives 5. The point (3,4,0) gives 0, so its
            // plain distance, also 5, is used instead.
            double h = vec3_dot(vec3_sub(point, base), e->normal);
            if (std::fabs(h) < 1e-10) h = vec3_distance(point, base);
            if (surface_create(doc, "EXTRUDE", h, 0, Vec3{0, 0, 0})) last_point(doc) = point;
        } else if (step == 2) {
            base_point(doc) = point;
            doc->command_step = 3;
            last_point(doc) = point;
            prompt(doc, "Direction endpoint:");
        } else if (step == 3) {
            // The two points give both values: the vector is the extrusion direction and its
            // length the height.
            const Vec3 v = vec3_sub(point, base_point(doc));
            if (surface_create(doc, "EXTRUDE", vec3_length(v), 0, v)) last_point(doc) = point;
        }
        return true;
    }
    // Points that no step here uses still count as handled while a surface command is running.
    return true;
}
