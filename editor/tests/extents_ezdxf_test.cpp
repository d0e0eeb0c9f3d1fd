// Extents and window selection of a drawing that python3-ezdxf writes, checked against the
// bounding box ezdxf itself computes for the same entities.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dxf_read_support.h"
#include "files/dxf_reader.h"
#include "model/drawing.h"
#include "view/extents.h"
#include "view/select_window.h"

namespace {

const char *kScript = R"PY(
import sys, ezdxf
from ezdxf import bbox
doc = ezdxf.new("R2010")
msp = doc.modelspace()
blk = doc.blocks.new("MARK", base_point=(1, 1))
blk.add_line((1, 1), (4, 1))
blk.add_circle((2, 3), 1.5)
msp.add_line((-3, 2), (5, 7))
msp.add_circle((20, 5), 4)
msp.add_arc((0, -10), 6, 200, 330)
msp.add_ellipse((40, 0), major_axis=(6, 3), ratio=0.4, start_param=0.3, end_param=4.0)
msp.add_lwpolyline([(10, 20, 0, 0, 0.7), (18, 22, 0, 0, -1.2), (25, 15, 0, 0, 0)], format="xyseb")
msp.add_blockref("MARK", (60, 30), dxfattribs={"rotation": 30, "xscale": 2, "yscale": 1.5})
doc.saveas(sys.argv[1])
ext = bbox.extents(msp)
print("%.9f %.9f %.9f %.9f" % (ext.extmin.x, ext.extmin.y, ext.extmax.x, ext.extmax.y))
)PY";

TEST(ExtentsEzdxf, WalkBoxMatchesEzdxfBoundingBox)
{
    std::string dir = dxftest::temp_dir("extents");
    std::string path = dir + "/fixture.dxf";
    int status = 0;
    std::string out = dxftest::run_python(dir, kScript, "'" + path + "'", &status);
    ASSERT_EQ(status, 0) << out;
    double ex[4];
    ASSERT_EQ(std::sscanf(out.c_str(), "%lf %lf %lf %lf", &ex[0], &ex[1], &ex[2], &ex[3]), 4) << out;

    Drawing d;
    drawing_init(&d);
    char msg[512] = "";
    ASSERT_TRUE(dxf_read_file_auto(path.c_str(), &d, msg, sizeof msg)) << msg;
    ASSERT_EQ(d.entities.count, 6u);
    Box2 walk = drawing_extents(&d, false);
    ASSERT_TRUE(walk.has_point);
    // Chords at 1000 px per unit stay within half a pixel of ezdxf's curves.
    EXPECT_NEAR(walk.xmin, ex[0], 2e-3);
    EXPECT_NEAR(walk.ymin, ex[1], 2e-3);
    EXPECT_NEAR(walk.xmax, ex[2], 2e-3);
    EXPECT_NEAR(walk.ymax, ex[3], 2e-3);
    // The quick form boxes arcs as whole circles: it can only be larger.
    Box2 quick = drawing_projected_extents(&d, 0);
    ASSERT_TRUE(quick.has_point);
    EXPECT_LE(quick.xmin, walk.xmin + 1e-9);
    EXPECT_LE(quick.ymin, walk.ymin + 1e-9);
    EXPECT_GE(quick.xmax, walk.xmax - 1e-9);
    EXPECT_GE(quick.ymax, walk.ymax - 1e-9);

    // A window just around ezdxf's box selects everything; shrunk a little, not everything.
    selection_window_plan(&d, false, false, Vec3{ex[0] - 0.01, ex[1] - 0.01, 0}, Vec3{ex[2] + 0.01, ex[3] + 0.01, 0});
    EXPECT_EQ(entity_list_count_selected(&d.entities), 6u);
    selection_window_plan(&d, false, false, Vec3{ex[0] + 0.05, ex[1] + 0.05, 0}, Vec3{ex[2] - 0.05, ex[3] - 0.05, 0});
    EXPECT_LT(entity_list_count_selected(&d.entities), 6u);
    drawing_free(&d);
    std::remove(path.c_str());
    std::remove((dir + "/fixture.py").c_str());
    std::remove(dir.c_str());
}

}  // namespace
