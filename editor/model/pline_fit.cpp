// Copy, release and transform of polyline fit records.
#include "model/pline_fit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/entity.h"
#include "model/memory.h"

// Copies, frees and transforms the fit record that a polyline entity owns through its fit pointer.
// A copy has arrays of its own, so it and the original are freed independently. The transform
// works in place on the record and does not touch the entity's own vertices.
PlineFitData *pline_fit_copy(const PlineFitData *fit)
{
    if (!fit)
        return nullptr;
    PlineFitData *c = static_cast<PlineFitData *>(mem_calloc_checked(1, sizeof(PlineFitData)));
    *c = *fit;
    c->records = nullptr;
    c->control = nullptr;
    if (fit->record_count > 0 && fit->records) {
        c->records = static_cast<PlineVertexData *>(mem_alloc_checked(fit->record_count * sizeof(PlineVertexData)));
        memcpy(c->records, fit->records, fit->record_count * sizeof(PlineVertexData));
    } else {
        // The count is cleared with the missing array, so loops over it never follow a null
        // pointer.
        c->record_count = 0;
    }
    if (fit->control_count > 0 && fit->control) {
        c->control = static_cast<Vertex4 *>(mem_alloc_checked(fit->control_count * sizeof(Vertex4)));
        memcpy(c->control, fit->control, fit->control_count * sizeof(Vertex4));
    } else {
        c->control_count = 0;
    }
    return c;
}

void pline_fit_free(PlineFitData *fit)
{
    if (!fit)
        return;
    free(fit->records);
    free(fit->control);
    free(fit);
}

void pline_fit_transform(EntityRecord *e, const Xform *t)
{
    PlineFitData *fit = e->fit;
    if (!fit)
        return;
    Vec3 origin = xform_apply(t, Vec3{0, 0, 0});
    // Subtracting the moved origin removes the translation. The length left of the X unit vector
    // is the scale, so doubling turns a width of 3 into 6.
    double s = vec3_length(vec3_sub(xform_apply(t, Vec3{1, 0, 0}), origin));
    for (uint64_t i = 0; i < fit->record_count; ++i) {
        PlineVertexData *r = &fit->records[i];
        r->start_width *= s;
        r->end_width *= s;
        // The angle is turned as a unit vector: after a quarter turn, angle 0 becomes (0, 1) and
        // reads back as half of pi.
        Vec3 d = vec3_sub(xform_apply(t, Vec3{std::cos(r->tangent_angle), std::sin(r->tangent_angle), 0}), origin);
        r->tangent_angle = std::atan2(d.y, d.x);
    }
    // Mirroring in the plane reverses the turning direction of arcs, so the bulge in w must change
    // sign.
    bool mirror = t->m[0] * t->m[3] - t->m[1] * t->m[2] < 0 && t->tilts_plane == 0;
    for (uint64_t i = 0; i < fit->control_count; ++i) {
        Vertex4 *v = &fit->control[i];
        Vec3 p = xform_apply(t, Vec3{v->x, v->y, v->z});
        v->x = p.x;
        v->y = p.y;
        v->z = p.z;
        if (mirror)
            v->w = -v->w;
    }
}
