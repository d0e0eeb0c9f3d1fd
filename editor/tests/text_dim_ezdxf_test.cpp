// Measurements cross-checked against python3-ezdxf, run as an outside reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "model/dim_geometry.h"

namespace {

// Prints one line per dimension: the type, the defining points and, last, the measurement, in the
// order the sscanf calls below expect. The fixed seed repeats the same 40 dimensions on every run,
// ten of each of the four kinds. repr and %r write floats with enough digits to read back the same
// value. The mask 7 strips the flag bits that DXF stores in the same number as the type.
const char kScript[] = R"PY(
import math, random, ezdxf
random.seed(7)
doc = ezdxf.new('R2018')
msp = doc.modelspace()
def pt(v):
    return '%r %r' % (v[0], v[1])
for i in range(40):
    kind = i % 4
    if kind == 0:
        p1 = (random.uniform(-50, 50), random.uniform(-50, 50))
        p2 = (random.uniform(-50, 50), random.uniform(-50, 50))
        ang = random.uniform(0, 180)
        d = msp.add_linear_dim(base=(0, 60), p1=p1, p2=p2, angle=ang).dimension
    elif kind == 1:
        p1 = (random.uniform(-50, 50), random.uniform(-50, 50))
        p2 = (p1[0] + random.uniform(1, 40), p1[1] + random.uniform(-40, 40))
        d = msp.add_aligned_dim(p1=p1, p2=p2, distance=random.uniform(-5, 5)).dimension
    elif kind == 2:
        c = (random.uniform(-20, 20), random.uniform(-20, 20))
        a1 = random.uniform(0, 360)
        a2 = a1 + random.uniform(5, 350)
        r = random.uniform(1, 9)
        p1 = (c[0] + r * math.cos(math.radians(a1)), c[1] + r * math.sin(math.radians(a1)))
        p2 = (c[0] + 2 * r * math.cos(math.radians(a2)), c[1] + 2 * r * math.sin(math.radians(a2)))
        am = math.radians((a1 + a2) / 2)
        base = (c[0] + 3 * r * math.cos(am), c[1] + 3 * r * math.sin(am))
        d = msp.add_angular_dim_3p(base=base, center=c, p1=p1, p2=p2).dimension
    else:
        c = (random.uniform(-20, 20), random.uniform(-20, 20))
        d = msp.add_radius_dim(center=c, radius=random.uniform(0.5, 30), angle=random.uniform(0, 360)).dimension
    x = d.dxf
    t = x.dimtype & 7
    if t in (0, 1):
        print(t, pt(x.defpoint2), pt(x.defpoint3), pt(x.defpoint), x.get('angle', 0.0) if t == 0 else 0.0,
              repr(d.get_measurement()))
    elif t == 5:
        print(5, pt(x.defpoint4), pt(x.defpoint2), pt(x.defpoint3), pt(x.defpoint), repr(d.get_measurement()))
    else:
        print(4, pt(x.defpoint), pt(x.defpoint4), repr(d.get_measurement()))
)PY";

TEST(DimGeometryReference, MeasurementsMatchEzdxf) {
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's script.
    std::string path = "/tmp/mirelkan-dim-ref-" + std::to_string(getpid()) + ".py";
    FILE *f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(kScript, f);
    fclose(f);
    FILE *p = popen(("/usr/bin/python3 " + path).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[1024];
    int checked = 0;
    while (fgets(line, sizeof line, p)) {
        int t;
        // Lines that do not start with a number are skipped; the count of 40 at the end catches a
        // result lost that way.
        if (sscanf(line, "%d", &t) != 1) continue;
        EntityRecord e = entity_init(ENTITY_DIMENSION, 0);
        double a, b, c, d, g, h, k, m, want;
        if (t == 0 || t == 1) {
            ASSERT_EQ(sscanf(line, "%d %lf %lf %lf %lf %lf %lf %lf %lf", &t, &a, &b, &c, &d, &g, &h, &k, &want), 9)
                << line;
            // Rotated (0) and aligned (1) dimensions share kind 0.
            e.side.edit()->dim_kind = 0;
            e.p0 = {a, b, 0};
            e.p1 = {c, d, 0};
            e.p2 = {g, h, 0};
            // A rotated dimension measures along this unit vector made from the angle in degrees.
            // An aligned one leaves the direction unset and measures straight between its points,
            // so an offset of 3 by 4 gives 5.
            if (t == 0) e.side.edit()->dim_direction = {cos(k * M_PI / 180), sin(k * M_PI / 180), 0};
        } else if (t == 5) {
            ASSERT_EQ(sscanf(line, "%d %lf %lf %lf %lf %lf %lf %lf %lf %lf", &t, &a, &b, &c, &d, &g, &h, &k, &m,
                             &want), 10)
                << line;
            e.side.edit()->dim_kind = 5;
            e.p0 = {a, b, 0};
            e.p1 = {c, d, 0};
            e.p2 = {g, h, 0};
            // The point on the arc decides which of the two angles between the arms is meant. The
            // script puts it in the middle of the sweep, which can reach 350 degrees, so angles
            // above 180 are covered too.
            e.side.edit()->def_point1 = {k, m, 0};
        } else {
            ASSERT_EQ(sscanf(line, "%d %lf %lf %lf %lf %lf", &t, &a, &b, &c, &d, &want), 6) << line;
            e.side.edit()->dim_kind = 4;
            e.p0 = {a, b, 0};
            e.p1 = {c, d, 0};
            // The script prints no text position, so the point on the circle is used for it.
            e.p2 = e.p1;
        }
        DimensionGeometry geo;
        // A measurement needs no drawing, so null is passed for it.
        ASSERT_TRUE(dim_geometry(nullptr, &e, &geo)) << line;
        // The tolerance is relative above 1 and absolute below: 5e-5 for a length of 50, 1e-6 for
        // 0.5. The reference may carry a sign, the measurement here does not.
        EXPECT_NEAR(geo.measurement, fabs(want), 1e-6 * fmax(1, fabs(want))) << line;
        entity_destroy(&e);
        checked++;
    }
    // pclose waits for Python and returns its status, so a missing interpreter or ezdxf fails the
    // test. The script is removed before the status is asserted, because a failing ASSERT returns
    // at once.
    int rc = pclose(p);
    remove(path.c_str());
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(checked, 40);
}

}  // namespace
