// Round trips of richer ezdxf drawings: dimensions, attributes, kept entities, meshes and
// hatches come back with the same counts, names and texts, and the output passes an audit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "dxf_write_support.h"
#include "files/dxf_versions.h"
#include "ops/selection_transform.h"

using namespace dxfwrite;

namespace {

// Counts the kept records of the OBJECTS section; the comparison gives 0 or 1, which is added
// directly.
uint64_t kept_objects(const Drawing *d)
{
    uint64_t n = 0;
    for (uint64_t i = 0; i < d->kept_count; ++i)
        n += !std::strcmp(d->kept_records[i].section, "OBJECTS");
    return n;
}

// The key joins block name and entity type, so an entity that moves to another block changes the
// result even if the totals stay equal. Blocks without entities do not appear.
std::map<std::string, int> block_type_counts(const Drawing *d)
{
    std::map<std::string, int> m;
    for (uint64_t b = 0; b < d->block_count; ++b)
        for (uint64_t i = 0; i < d->blocks[b].entities.count; ++i)
            ++m[std::string(d->blocks[b].name) + ":" + entity_type_name(d->blocks[b].entities.items[i].type)];
    return m;
}

} // namespace

TEST(DxfWriteRoundTrip, RichEzdxfDrawings)
{
    std::string dir = dxftest::temp_dir("dxfrich");
    int status = 0;
    std::string out = dxftest::run_python(dir, R"PY(
import ezdxf
for ver in ['R2000', 'R2007', 'R2013', 'R2018']:
    doc = ezdxf.new(ver)
    doc.layers.add('TRUE', color=2, true_color=0x123456, lineweight=50)
    b = doc.blocks.new('TAG')
    b.add_line((0, 0), (1, 0))
    b.add_attdef('NAME', (0, 1), dxfattribs={'height': 0.5})
    m = doc.modelspace()
    ref = m.add_blockref('TAG', (5, 5))
    ref.add_attrib('NAME', 'caf\u00e9', (5, 6))
    m.add_line((0, 0), (3, 3), dxfattribs={'layer': 'TRUE', 'true_color': 0x00FF00})
    d = m.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 0))
    d.render()
    d = m.add_radius_dim(center=(20, 0), radius=3, angle=45)
    d.render()
    m.add_text('Centred', dxfattribs={'height': 1, 'halign': 1, 'insert': (0, 20), 'align_point': (0, 20), 'width': 0.8, 'oblique': 10})
    m.add_mtext('first\\Psecond', dxfattribs={'char_height': 1, 'insert': (0, 30)})
    m.add_xline((0, 0), (1, 1))
    m.add_ray((0, 0), (1, 0))
    m.add_leader([(0, 0), (2, 2), (4, 2)])
    m.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1)])
    m.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)])
    mesh = m.add_polyface()
    mesh.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0)])
    mesh.append_face([(0, 0, 0), (1, 1, 0), (0, 1, 1)])
    h = m.add_hatch(color=3)
    h.set_pattern_fill('ANSI31', scale=0.5)
    p = h.paths.add_edge_path()
    p.add_line((0, 0), (10, 0))
    p.add_arc((10, 5), 5, -90, 90)
    p.add_line((10, 10), (0, 10))
    p.add_line((0, 10), (0, 0))
    h2 = m.add_hatch(color=4)
    h2.paths.add_polyline_path([(20, 0, 0), (30, 0, 0.5), (30, 10, 0)], is_closed=True)
    m.add_ellipse((40, 0), major_axis=(5, 0), ratio=0.4, start_param=0, end_param=3)
    m.add_lwpolyline([(0, 0, 0.5, 0.5, 0), (5, 0), (5, 5)], format='xyseb')
    doc.saveas('rich_%s.dxf' % ver)
print('done')
)PY",
                                          "", &status);
    ASSERT_EQ(status, 0) << out;
    for (const char *ver : {"R2000", "R2007", "R2013", "R2018"}) {
        SCOPED_TRACE(ver);
        std::string src = dir + "/rich_" + ver + ".dxf";
        TestDrawing first;
        char rmsg[256] = "";
        ASSERT_TRUE(dxf_read_file(src.c_str(), &first.d, 0, rmsg, sizeof rmsg)) << rmsg;
        // Each drawing is saved in its own version and in 1032. For R2018 both are the same, and
        // the second pass simply writes over the first file.
        for (int v : {first.d.source_version, 1032}) {
            SCOPED_TRACE(v);
            std::string dst = dir + "/rich_out_" + ver + "_" + std::to_string(v) + ".dxf";
            bool ok = false;
            std::string msg = save(&first.d, dst, v, &ok);
            ASSERT_TRUE(ok) << msg;
            TestDrawing second;
            ASSERT_TRUE(dxf_read_file(dst.c_str(), &second.d, 0, rmsg, sizeof rmsg)) << rmsg;
            EXPECT_EQ(type_counts(&second.d), type_counts(&first.d));
            EXPECT_EQ(block_type_counts(&second.d), block_type_counts(&first.d));
            // The counts are asserted, not just expected, because the loops below index both
            // drawings with the limit of the first.
            ASSERT_EQ(second.d.layer_count, first.d.layer_count);
            for (uint64_t i = 0; i < first.d.layer_count; ++i) {
                EXPECT_STREQ(second.d.layers[i].name, first.d.layers[i].name);
                EXPECT_EQ(second.d.layers[i].colour, first.d.layers[i].colour);
            }
            ASSERT_EQ(second.d.entities.count, first.d.entities.count);
            for (uint64_t i = 0; i < first.d.entities.count; ++i) {
                const EntityRecord &a = first.d.entities.items[i], &b = second.d.entities.items[i];
                EXPECT_STREQ(b.linetype, a.linetype) << i;
                EXPECT_STREQ(b.text, a.text) << i;
                EXPECT_EQ(b.colour, a.colour) << i;
            }
            // The number of kept objects is compared with the source only if the version stays the
            // same; the second save below compares it for a changed version too.
            if (v == first.d.source_version) {
                EXPECT_EQ(kept_objects(&second.d), kept_objects(&first.d));
            }
            std::string audit = ezdxf_audit(dst);
            EXPECT_NE(audit.find("OK"), std::string::npos) << audit;
            EXPECT_EQ(audit.find("ERROR"), std::string::npos) << audit;
            // A second save of what was read back gives the same structure again.
            std::string again = dir + "/rich_again.dxf";
            msg = save(&second.d, again, v, &ok);
            ASSERT_TRUE(ok) << msg;
            TestDrawing third;
            ASSERT_TRUE(dxf_read_file(again.c_str(), &third.d, 0, rmsg, sizeof rmsg)) << rmsg;
            // Saving generates blocks for markers and dimensions. If the reader kept them as
            // ordinary blocks, their number would grow with every save, and this comparison would
            // show it.
            EXPECT_EQ(third.d.block_count, second.d.block_count);
            EXPECT_EQ(kept_objects(&third.d), kept_objects(&second.d));
        }
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

// A LINE whose every group its record gives back keeps only its handle; one with anything more
// (thickness, extended data) keeps its groups. Both come back whole, the saved file passes an audit.
TEST(DxfWriteRoundTrip, PlainLinesKeepTheirHandleOnly)
{
    std::string dir = dxftest::temp_dir("dxfplain");
    int status = 0;
    std::string out = dxftest::run_python(dir, R"PY(
import ezdxf
doc = ezdxf.new('R2018')
doc.layers.add('WALLS', color=3)
doc.appids.new('APP')
m = doc.modelspace()
a = m.add_line((0, 0), (3, 4), dxfattribs={'layer': 'WALLS', 'color': 5, 'lineweight': 35})
b = m.add_line((1, 1), (2, 2), dxfattribs={'thickness': 2.5})
b.set_xdata('APP', [(1000, 'kept')])
doc.saveas('plain.dxf')
print(a.dxf.handle, b.dxf.handle)
)PY",
                                          "", &status);
    ASSERT_EQ(status, 0) << out;
    unsigned long long ha = 0, hb = 0;
    // The script prints both handles in hexadecimal, the plain line's first, which ties the
    // records read back to the lines that ezdxf made.
    ASSERT_EQ(std::sscanf(out.c_str(), "%llx %llx", &ha, &hb), 2) << out;
    TestDrawing t;
    char msg[512] = "";
    ASSERT_TRUE(dxf_read_file((dir + "/plain.dxf").c_str(), &t.d, 0, msg, sizeof msg)) << msg;
    ASSERT_EQ(t.d.entities.count, 2u);
    // Reading goes through as_const, while the lines that change a field use items directly. Both
    // references are used only before the copy below, which lengthens the list and may move its
    // items.
    const EntityRecord &a = std::as_const(t.d.entities.items)[0], &b = std::as_const(t.d.entities.items)[1];
    // The plain LINE keeps its handle in the record and no kept record at all.
    EXPECT_EQ(a.preserved, nullptr);
    EXPECT_TRUE(entity_owns_nothing(&a));
    EXPECT_EQ(a.dxf_handle, ha);
    EXPECT_EQ(b.dxf_handle, hb);
    // This must be an ASSERT, since the next line follows the pointer.
    ASSERT_NE(b.preserved, nullptr);
    EXPECT_GT(b.preserved->groups.count, 0u);
    // A moved plain LINE keeps its handle; a copy of it takes a new one.
    t.d.entities.items[0].selected = 1;
    // With false the selected entity itself is moved and the result is the number of entities
    // handled. With true, further down, the original stays and the moved copy is appended as item
    // 2.
    ASSERT_EQ(selection_transform(&t.d, false, xform_translation(Vec3{1, 0, 0})), 1u);
    EXPECT_EQ(std::as_const(t.d.entities.items)[0].dxf_handle, ha);
    ASSERT_EQ(selection_transform(&t.d, true, xform_translation(Vec3{0, 1, 0})), 1u);
    ASSERT_EQ(t.d.entities.count, 3u);
    const uint64_t hc = std::as_const(t.d.entities.items)[2].dxf_handle;
    EXPECT_NE(hc, 0u);
    EXPECT_NE(hc, ha);
    // The new handle has to differ from those of both lines, not just from that of its original.
    EXPECT_NE(hc, hb);
    t.d.entities.items[0].selected = t.d.entities.items[2].selected = 0;
    bool ok = false;
    const std::string path = dir + "/saved.dxf";
    EXPECT_EQ(save(&t.d, path, 0, &ok), "") << path;
    ASSERT_TRUE(ok);
    auto lines = records_of(read_all(path), "LINE");  // written blocks hold LINEs too: ours come last
    ASSERT_GE(lines.size(), 3u);
    lines.erase(lines.begin(), lines.end() - 3);
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llX", ha);
    EXPECT_EQ(value_of(lines[0], 5), hex);
    // The plain line went from (0, 0) to (3, 4). Moved by 1 in x it runs from (1, 0) to (4, 4),
    // and its copy, moved by 1 in y, starts at (1, 1).
    EXPECT_EQ(std::atof(value_of(lines[0], 10).c_str()), 1.0);
    std::snprintf(hex, sizeof hex, "%llX", (unsigned long long)hc);
    EXPECT_EQ(value_of(lines[2], 5), hex);
    EXPECT_EQ(std::atof(value_of(lines[2], 20).c_str()), 1.0);
    EXPECT_EQ(value_of(lines[0], 8), "WALLS");
    EXPECT_EQ(value_of(lines[0], 62), "5");
    // Layer, colour and lineweight come from the record's own fields, as this line has no kept
    // groups to supply them.
    EXPECT_EQ(value_of(lines[0], 370), "35");
    EXPECT_EQ(std::atof(value_of(lines[0], 11).c_str()), 4.0);
    EXPECT_EQ(std::atof(value_of(lines[0], 21).c_str()), 4.0);
    std::snprintf(hex, sizeof hex, "%llX", hb);
    EXPECT_EQ(value_of(lines[1], 5), hex);
    // Thickness and extended data survive through the kept groups of the second line, the reason
    // why it cannot be reduced to a handle.
    EXPECT_EQ(std::atof(value_of(lines[1], 39).c_str()), 2.5);
    EXPECT_EQ(value_of(lines[1], 1001), "APP");
    EXPECT_EQ(value_of(lines[1], 1000), "kept");
    // The whole answer is compared, so any extra line from the audit makes the test fail.
    EXPECT_EQ(ezdxf_audit(path), "OK\n");
    dxftest::remove_dir(dir);
}
