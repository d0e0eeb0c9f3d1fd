// Drawings at the limits: deep block nesting and tens of thousands of layers open, draw and save
// in well under a second.
#include <gtest/gtest.h>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "dxf_read_support.h"
#include "files/dxf_save.h"
#include "model/drawing.h"
#include "ops/table_edits.h"
#include "view/extents.h"
#include "view/render_walk.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kSlowdown = 8;  // the sanitizer trees run the same work several times slower
#else
constexpr double kSlowdown = 1;
#endif

// The bounds below are about how the work grows, so they are taken on this thread's processor
// time: a machine busy with other tests does not move them.
double cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double seconds_since(double start)
{
    return cpu_seconds() - start;
}

struct DrawingBox {
    Drawing d;
    DrawingBox() { drawing_init(&d); }
    ~DrawingBox() { drawing_free(&d); }
};

// Blocks B0..B(levels-1): B0 holds a line, each next one inserts the one below four times, and
// model space inserts the top one: 4^(levels-1) lines to draw, in a file of a few KB.
std::string nested_blocks(int levels)
{
    std::string blocks;
    for (int b = 0; b < levels; ++b) {
        blocks += "0\nBLOCK\n8\n0\n2\nB" + std::to_string(b) + "\n70\n0\n10\n0\n20\n0\n30\n0\n";
        if (b == 0)
            blocks += "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n";
        for (int k = 0; b > 0 && k < 4; ++k)
            blocks += "0\nINSERT\n8\n0\n2\nB" + std::to_string(b - 1) + "\n10\n" + std::to_string(2 * k) +
                      "\n20\n0\n30\n0\n";
        blocks += "0\nENDBLK\n8\n0\n";
    }
    return dxftest::dxf_file("", "", blocks,
                             "0\nINSERT\n8\n0\n2\nB" + std::to_string(levels - 1) + "\n10\n0\n20\n0\n30\n0\n");
}

int g_segments;
void count_segment(int32_t, uint8_t, uint64_t, void *, Vec3, Vec3)
{
    ++g_segments;
}

}  // namespace

// Twelve levels of four inserts each (4^12 lines) open, measure and draw on screen in under a
// second: each block's box is computed once, and a placement drawn once is not drawn again.
TEST(Limits, DeeplyNestedBlocksOpenMeasureAndDraw)
{
    std::string text = nested_blocks(13);
    ASSERT_LT(text.size(), 4096u);
    DrawingBox box;
    std::string msg;
    double start = cpu_seconds();
    ASSERT_TRUE(dxftest::read_text(text, &box.d, &msg)) << msg;
    Box2 exact = drawing_extents(&box.d, false);
    Box2 quick = drawing_projected_extents(&box.d, 0);
    RenderSink sink{};
    sink.on_segment = count_segment;
    sink.pixels_per_unit = 10;
    sink.cull = 1;
    sink.view_box_test = 1;
    sink.view_box[0] = -10;
    sink.view_box[1] = -10;
    sink.view_box[2] = 100;
    sink.view_box[3] = 100;
    g_segments = 0;
    render_drawing(&box.d, &sink);
    double took = seconds_since(start);
    EXPECT_LT(took, 1.0 * kSlowdown);
    // The lines reach x = 2 * 3 * 12 + 1 and y = 1 from the origin.
    ASSERT_TRUE(exact.has_point);
    EXPECT_DOUBLE_EQ(exact.xmin, 0);
    EXPECT_DOUBLE_EQ(exact.ymin, 0);
    EXPECT_DOUBLE_EQ(exact.xmax, 73);
    EXPECT_DOUBLE_EQ(exact.ymax, 1);
    EXPECT_DOUBLE_EQ(quick.xmax, 73);
    EXPECT_DOUBLE_EQ(quick.ymax, 1);
    // Every distinct line position is drawn: 37 positions of the leaf block.
    EXPECT_GE(g_segments, 37);
    EXPECT_LT(g_segments, 100000);
    // A block holding the top one nests too deep, found without walking every path.
    start = cpu_seconds();
    EXPECT_TRUE(block_references_name(&box.d, block_lookup(&box.d, "B12"), "B0", 0));
    EXPECT_FALSE(block_references_name(&box.d, block_lookup(&box.d, "B12"), "OTHER", 0));
    EXPECT_LT(seconds_since(start), 0.1 * kSlowdown);
}

// 45,000 layers, each with a line of its own, open in well under a second and save in a few; the saved
// file (a LAYER table count above 32,767) reads back.
TEST(Limits, FortyFiveThousandLayersOpenAndSave)
{
    const int n = 45000;
    std::string tables = "0\nTABLE\n2\nLAYER\n70\n" + std::to_string(n) + "\n";
    std::string entities;
    for (int i = 0; i < n; ++i) {
        std::string name = std::to_string(i);
        name.insert(name.begin(), 'L');
        tables += "0\nLAYER\n2\n" + name + "\n70\n0\n62\n" + std::to_string(1 + i % 255) + "\n6\nCONTINUOUS\n";
        entities += "0\nLINE\n8\n" + name + "\n10\n" + std::to_string(i) + "\n20\n0\n30\n0\n11\n" +
                    std::to_string(i) + "\n21\n1\n31\n0\n";
    }
    tables += "0\nENDTAB\n";
    DrawingBox box;
    std::string dir = dxftest::temp_dir("limits");
    std::string source = dir + "/source.dxf";
    dxftest::write_file(source, dxftest::dxf_file("", tables, "", entities));
    char open_msg[512] = "";
    double start = cpu_seconds();
    // Read without the guard's time limit: the sanitizer tree runs many times slower; the bound below
    // is what this test checks.
    ASSERT_TRUE(dxf_load(source.c_str(), &box.d, 0, open_msg, sizeof open_msg)) << open_msg;
    // About 0.4 s on an idle machine (it was 14.6 s); the bound leaves room for a busy one.
    EXPECT_LT(seconds_since(start), 3.0 * kSlowdown);
    ASSERT_EQ(box.d.layer_count, uint64_t(n) + 1);
    EXPECT_EQ(layer_lookup(&box.d, "l44999"), n);
    EXPECT_EQ(box.d.entities.items[n - 1].layer, n);
    std::string path = dir + "/layers.dxf";
    char save_msg[512] = "";
    start = cpu_seconds();
    EXPECT_TRUE(dxf_save_file_2018(path.c_str(), &box.d, save_msg, sizeof save_msg)) << save_msg;
    EXPECT_LT(seconds_since(start), 5.0 * kSlowdown);  // was cut off by the 30 s limit
    DrawingBox back;
    char read_msg[512] = "";
    // Read without the guard's time limit: the machine running the tests may be busy.
    EXPECT_TRUE(dxf_load(path.c_str(), &back.d, 0, read_msg, sizeof read_msg)) << read_msg;
    EXPECT_EQ(back.d.layer_count, uint64_t(n) + 1);
    dxftest::remove_dir(dir);
}

// A table past 16 bits (66,000 layers) saves in 2018 and R12, and the files reopen in the
// editor and in ezdxf: the table's count stays within its 16-bit field.
TEST(Limits, TablesPastSixteenBitsSaveAndReopen)
{
    const int layers = 66000;
    DrawingBox box;
    char name[32];
    for (int i = 0; i < layers; ++i) {
        std::snprintf(name, sizeof name, "L%d", i);
        layer_ensure(&box.d, name, 1 + i % 255);
    }
    EntityRecord e = entity_init(ENTITY_LINE, layers);
    e.p1 = Vec3{1, 1, 0};
    entity_list_append(&box.d.entities, e);
    std::string dir = dxftest::temp_dir("limits16");
    std::string files;
    for (int version : {1032, 1009}) {
        std::string path = dir + "/t" + std::to_string(version) + ".dxf";
        char msg[512] = "";
        ASSERT_TRUE(dxf_save_file(path.c_str(), &box.d, version, msg, sizeof msg)) << version << ": " << msg;
        DrawingBox back;
        ASSERT_TRUE(dxf_load(path.c_str(), &back.d, 0, msg, sizeof msg)) << version << ": " << msg;
        EXPECT_EQ(back.d.layer_count, uint64_t(layers) + 1);
        EXPECT_EQ(back.d.entities.count, 1u);
        files += " " + path;
    }
    int status = 0;
    std::string out = dxftest::run_python(dir,
                                          "import sys, ezdxf\n"
                                          "for p in sys.argv[1:]:\n"
                                          "    d = ezdxf.readfile(p)\n"
                                          "    print('L65999' in d.layers, len(d.layers) >= 66001,"
                                          " [e.dxf.layer for e in d.modelspace()], len(d.audit().errors))\n",
                                          files, &status);
    EXPECT_EQ(out, "True True ['L65999'] 0\nTrue True ['L65999'] 0\n") << out;
    // ezdxf writes the table's count as it is (70,002 layers): the editor opens it.
    std::string ezdxf_file = dir + "/ezdxf.dxf";
    out = dxftest::run_python(dir,
                              "import sys, ezdxf\n"
                              "d = ezdxf.new('R2018')\n"
                              "for i in range(70000): d.layers.add('E%d' % i)\n"
                              "d.modelspace().add_line((0, 0), (1, 1), dxfattribs={'layer': 'E69999'})\n"
                              "d.saveas(sys.argv[1])\n",
                              ezdxf_file, &status);
    ASSERT_EQ(status, 0) << out;
    DrawingBox from_ezdxf;
    char msg[512] = "";
    ASSERT_TRUE(dxf_load(ezdxf_file.c_str(), &from_ezdxf.d, 0, msg, sizeof msg)) << msg;
    EXPECT_EQ(layer_lookup(&from_ezdxf.d, "E69999"), std::as_const(from_ezdxf.d.entities).items[0].layer);
    dxftest::remove_dir(dir);
}

// Renames and removals keep the layer hash answering for the names the layers now have.
TEST(Limits, LayerLookupFollowsRenamesAndRemovals)
{
    DrawingBox box;
    char name[16];
    for (int i = 0; i < 40; ++i) {
        std::snprintf(name, sizeof name, "L%d", i);
        layer_ensure(&box.d, name, 1);
    }
    Drawing *copy = drawing_clone(&box.d);
    EXPECT_EQ(layer_lookup(copy, "L39"), 40);
    drawing_free(copy);
    std::free(copy);
    drawing_layer_remove(&box.d, 1);
    EXPECT_EQ(layer_lookup(&box.d, "L0"), -1);
    EXPECT_EQ(layer_lookup(&box.d, "L39"), 39);
    std::snprintf(box.d.layers[5].name, kNameSize, "RENAMED");
    layer_index_rebuild(&box.d);
    EXPECT_EQ(layer_lookup(&box.d, "renamed"), 5);
    EXPECT_EQ(layer_lookup(&box.d, "L5"), -1);
    EXPECT_EQ(layer_ensure(&box.d, "L5", 3), 40);
}
