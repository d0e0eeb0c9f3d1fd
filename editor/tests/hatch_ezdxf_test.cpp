// Hatches and polyline fit data in files written by python3-ezdxf: the display lists built on
// reading agree with the built-in patterns, and MIRELKAN_PEDIT extended data comes back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dxf_read_support.h"
#include "model/hatch_data.h"
#include "model/pline_fit.h"
#include "ops/hatch.h"

namespace {

// Runs a Python script that writes a DXF file with ezdxf, reads the file with dxf_read_file and
// compares the entities with known geometry and with the built-in pattern generator. Each entity
// in the script has its own colour, and by_colour finds it again by type and colour, so the order
// in the file does not matter. A new entity needs a colour not yet used by its type, since the
// first match wins.
const char kScript[] = R"PY(
import sys
import ezdxf

doc = ezdxf.new('R2018')
doc.appids.new('MIRELKAN_PEDIT')
msp = doc.modelspace()
square = [(0, 0), (80, 0), (80, 80), (0, 80)]

solid = msp.add_hatch(color=1)
solid.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)

a31 = msp.add_hatch(color=2)
a31.set_pattern_fill('ANSI31', color=2, scale=1)
a31.paths.add_polyline_path(square, is_closed=True)

turned = msp.add_hatch(color=3)
turned.set_pattern_fill('ANSI31', color=3, angle=45, scale=1)
turned.paths.add_polyline_path(square, is_closed=True)

island = msp.add_hatch(color=4)
island.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True, flags=1)
island.paths.add_polyline_path([(3, 3), (7, 3), (7, 7), (3, 7)], is_closed=True, flags=0)

down = msp.add_hatch(color=6, dxfattribs={'extrusion': (0, 0, -1), 'elevation': (0, 0, 5)})
down.paths.add_polyline_path([(0, 0), (10, 0), (10, 10), (0, 10)], is_closed=True)

pl = msp.add_polyline2d([(0, 0), (1, 0.5), (2, 0), (3, 1)], dxfattribs={'color': 5})
pl.set_xdata('MIRELKAN_PEDIT', [(1000, 'META 2 1'), (1000, 'V 0 0.5 1 0.25 1'),
    (1000, 'F 0 0 0 0'), (1000, 'F 1 2 0 0'), (1000, 'F 3 2 0 0'), (1000, 'F 4 0 0 0.5')])
doc.saveas(sys.argv[1])
)PY";

// The result points into the drawing's own array, so it is valid only while that list is neither
// changed nor freed. A missing entity gives null, which the callers assert on before they read it.
const EntityRecord *by_colour(const Drawing &d, EntityType type, int32_t colour) {
  for (uint64_t i = 0; i < d.entities.count; ++i)
    if (d.entities.items[i].type == type && d.entities.items[i].colour == colour) return &d.entities.items[i];
  return nullptr;
}

}  // namespace

TEST(HatchEzdxf, ReadHatchesAndFitData) {
  const std::string dir = dxftest::temp_dir("hatch");
  const std::string path = dir + "/hatch.dxf";
  int status = 0;
  const std::string out = dxftest::run_python(dir, kScript, "'" + path + "'", &status);
  // Stops here with the script's output if Python or ezdxf fails, before a file that may not exist
  // is read.
  ASSERT_EQ(status, 0) << out;
  Drawing d;
  drawing_init(&d);
  char msg[512] = "";
  ASSERT_TRUE(dxf_read_file(path.c_str(), &d, 0, msg, sizeof msg)) << msg;

  const EntityRecord *solid = by_colour(d, ENTITY_HATCH, 1);
  ASSERT_NE(solid, nullptr);
  // The solid square is shown as a single face; its vertex 2 is the corner opposite the origin.
  ASSERT_EQ(solid->hatch->display.count, 1u);
  EXPECT_EQ(solid->hatch->display.items[0].type, ENTITY_3DFACE);
  EXPECT_NEAR(solid->hatch->display.items[0].vertices[2].x, 10, 1e-9);
  EXPECT_NEAR(solid->hatch->display.items[0].vertices[2].y, 10, 1e-9);

  // The file's own ANSI31 lines give the same lines as the built-in pattern.
  const EntityRecord *a31 = by_colour(d, ENTITY_HATCH, 2);
  ASSERT_NE(a31, nullptr);
  EntityList preview{};
  // The preview fills a square of side 80, the same as the script's, so the lines can be compared
  // one by one in order.
  ASSERT_TRUE(hatch_pattern_preview("ANSI31", &preview, 0, 1));
  ASSERT_EQ(a31->hatch->display.count, preview.count);
  for (uint64_t i = 0; i < preview.count; ++i) {
    EXPECT_NEAR(a31->hatch->display.items[i].p0.x, preview.items[i].p0.x, 1e-6) << i;
    EXPECT_NEAR(a31->hatch->display.items[i].p1.y, preview.items[i].p1.y, 1e-6) << i;
  }
  entity_list_free(&preview);
  const EntityRecord *turned = by_colour(d, ENTITY_HATCH, 3);
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->hatch->display.count, 26u);  // ANSI31 turned by 45 degrees: vertical lines
  for (uint64_t i = 0; i < turned->hatch->display.count; ++i)
    EXPECT_NEAR(turned->hatch->display.items[i].p0.x, turned->hatch->display.items[i].p1.x, 1e-6);

  const EntityRecord *island = by_colour(d, ENTITY_HATCH, 4);
  ASSERT_NE(island, nullptr);
  EXPECT_EQ(island->hatch->display.count, 4u);  // below, beside (two) and above the island

  // A hatch whose extrusion points down: OCS x runs along world -X, the elevation along -Z.
  const EntityRecord *down = by_colour(d, ENTITY_HATCH, 6);
  ASSERT_NE(down, nullptr);
  ASSERT_EQ(down->hatch->display.count, 1u);
  double xmin = 1e9, xmax = -1e9;
  for (int k = 0; k < 4; ++k) {
    const Vertex4 &v = down->hatch->display.items[0].vertices[k];
    xmin = std::fmin(xmin, v.x);
    xmax = std::fmax(xmax, v.x);
    EXPECT_NEAR(v.z, -5, 1e-9);
  }
  // OCS x from 0 to 10 becomes world 0 to -10. Only the extremes are compared, so the order of the
  // face's corners is left open.
  EXPECT_NEAR(xmin, -10, 1e-9);
  EXPECT_NEAR(xmax, 0, 1e-9);
  EXPECT_NEAR(down->normal.z, -1, 1e-12);

  const EntityRecord *pl = by_colour(d, ENTITY_POLYLINE, 5);
  ASSERT_NE(pl, nullptr);
  ASSERT_NE(pl->fit, nullptr);
  // The extended data string META 2 1 supplies this mode and the linetype generation flag below.
  EXPECT_EQ(pl->fit->mode, 2);
  EXPECT_EQ(pl->fit->linetype_generation, 1);
  ASSERT_EQ(pl->fit->control_count, 4u);
  // The last number of the fourth F string, F 4 0 0 0.5.
  EXPECT_EQ(pl->fit->control[3].w, 0.5);
  ASSERT_GE(pl->fit->record_count, 1u);
  // From the string V 0 0.5 1 0.25 1: start width 0.5, end width 1 and, at its end, the tangent
  // flag.
  EXPECT_EQ(pl->fit->records[0].start_width, 0.5);
  EXPECT_EQ(pl->fit->records[0].end_width, 1);
  EXPECT_EQ(pl->fit->records[0].tangent_set, 1);
  EXPECT_EQ(pl->vertex_count, 4u);  // the file's vertices stay as they are
  drawing_free(&d);
  std::remove(path.c_str());
  std::remove((dir + "/fixture.py").c_str());
  // A directory can be removed only when empty, so both files go first.
  std::remove(dir.c_str());
}
