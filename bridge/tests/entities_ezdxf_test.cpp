// Arcs and ellipses carried by rotations, reflections and scales, checked against python3-ezdxf
// run as an outside reference: the world end points of the carried curves must agree (as a
// pair: a reflection may run the curve the other way).
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "entities/arc.h"
#include "entities/ellipse.h"
#include "ezdxf_support.h"

using namespace ostrel;
using entities::Arc;
using entities::Ellipse;
using math::Matrix4;
using math::Transform;
using math::XYZ;

namespace {

constexpr double kPi = 3.141592653589793;

// The tolerance is absolute and holds per component; a NaN in either point makes the comparison
// false, so it cannot pass as agreement.
bool close(const XYZ &a, const XYZ &b)
{
    return std::fabs(a.X - b.X) < 1e-9 && std::fabs(a.Y - b.Y) < 1e-9 &&
           std::fabs(a.Z - b.Z) < 1e-9;
}

} // namespace

TEST(EntitiesEzdxf, CarriedEndPointsAgree)
{
    struct Case {
        const char *name;
        Matrix4 matrix;
    };
    const Case cases[] = {
        {"about X", Matrix4::CreateFromAxisAngle(XYZ::AxisX, 0.8)},
        {"about Y", Matrix4::CreateFromAxisAngle(XYZ::AxisY, -1.3)},
        {"mirror X", Matrix4::CreateScale(XYZ(-1, 1, 1))},
        {"mirror and turn about Y",
         Matrix4::CreateFromAxisAngle(XYZ::AxisY, 0.5) * Matrix4::CreateScale(XYZ(1, -1, 1))},
        {"scale and move", Matrix4::CreateTranslation(XYZ(3, -2, 1)) * Matrix4::CreateScale(2.5)},
        {"non-uniform scale", Matrix4::CreateScale(XYZ(1, 3, 0.5))},
    };
    // Of unit length (0.36 + 0.64 = 1). The script below writes the same three numbers as text, so
    // both must change together.
    const XYZ normal(0.6, 0, 0.8);

    std::ostringstream py;
    // Seventeen significant digits carry a double through text without loss.
    py.precision(17);
    py << "import ezdxf\nfrom ezdxf.math import Matrix44\n"
          "doc = ezdxf.new()\nmsp = doc.modelspace()\n"
          "def show(p): print(repr(p.x), repr(p.y), repr(p.z))\n";
    for (const Case &c : cases) {
        py << "m = Matrix44([";
        // Matrix44 takes sixteen values in one flat list with the translation in the last four, so
        // the index order of our matrix has to give that same layout.
        for (int k = 0; k < 16; ++k) py << (k ? "," : "") << c.matrix[k];
        py << "])\n";
        // A non-uniform scale can turn a circle into an ellipse, which an arc cannot hold, so that
        // case checks the ellipse alone. The case is picked by its name, here and in the loop
        // below.
        bool uniform = std::string(c.name) != "non-uniform scale";
        if (uniform)
            py << "a = msp.add_arc((1, 2, 0.5), 1.5, 20, 130, dxfattribs={'extrusion': (0.6, 0, "
                  "0.8)})\na.transform(m)\nshow(a.start_point)\nshow(a.end_point)\n";
        py << "e = msp.add_ellipse((1, 2, 3), (0, 3, 0), 0.4, 0.3, 4, dxfattribs={'extrusion': "
              "(0.6, 0, 0.8)})\n"
              "e.transform(m)\nshow(e.start_point)\nshow(e.end_point)\n";
    }
    // One run answers for every case: five cases print four points and the last prints two, 22
    // points in all, read back in the order they were written.
    std::istringstream out(ostrel_test::runPython(py.str()));
    auto next = [&out](XYZ &p) { return static_cast<bool>(out >> p.X >> p.Y >> p.Z); };

    for (const Case &c : cases) {
        const Transform t(c.matrix);
        std::vector<std::pair<XYZ, XYZ>> ours;
        // Arc first, then ellipse, as in the script; another order would compare one curve with
        // the other's answer.
        if (std::string(c.name) != "non-uniform scale") {
            // The same arc: its centre in object coordinates of the normal, as in DXF.
            Arc arc({1, 2, 0.5}, 1.5, 20 * kPi / 180, 130 * kPi / 180);
            arc.SetNormal(normal);
            arc.ApplyTransform(t);
            XYZ s, e;
            arc.GetEndVertices(s, e);
            ours.emplace_back(s, e);
        }
        Ellipse el;
        el.SetCenter({1, 2, 3});
        el.SetMajorAxisEndPoint({0, 3, 0});
        el.SetNormal(normal);
        el.SetRadiusRatio(0.4);
        el.SetStartParameter(0.3);
        el.SetEndParameter(4);
        el.ApplyTransform(t);
        XYZ s, e;
        el.GetEndVertices(s, e);
        ours.emplace_back(s, e);

        for (const auto &[s1, e1] : ours) {
            XYZ s2, e2;
            // Fatal, because after a short or failed output no later point could be matched to its
            // curve.
            ASSERT_TRUE(next(s2) && next(e2)) << "ezdxf gave no answer for " << c.name;
            // Both ends must match in one and the same order; a single shared end is not enough.
            const bool same = close(s1, s2) && close(e1, e2);
            const bool reversed = close(s1, e2) && close(e1, s2);
            EXPECT_TRUE(same || reversed) << c.name << ": " << s1.ToString() << " / "
                                          << e1.ToString() << " vs " << s2.ToString() << " / "
                                          << e2.ToString();
        }
    }
}
