// A drawing made through the editing operations (LINE, COPY, BLOCK, INSERT, ARRAY, EXPLODE,
// COPYCLIP and PASTECLIP, INSERTDRAWING), saved as DXF and checked by python3-ezdxf; one undo
// restores the previous set.
#include <gtest/gtest.h>

#include <string>

#include "dxf_read_support.h"
#include "files/dxf_save.h"
#include "model/undo.h"
#include "ops/array.h"
#include "ops/block.h"
#include "ops/edit_commit.h"
#include "ops/explode.h"
#include "ops/merge.h"
#include "ops/selection_transform.h"
#include "ops_support.h"

using namespace opstest;

namespace {

// The drawing to be inserted: two entities in a file named part.dxf, whose base name later turns
// up as the block name "part".
const char kPart[] = R"PY(
import sys
import ezdxf
doc = ezdxf.new('R2018')
doc.modelspace().add_circle((0, 0), 4)
doc.modelspace().add_line((0, 0), (4, 0))
doc.saveas(sys.argv[1])
)PY";

// Inserts and line heights are sorted, so the report does not depend on the order of entities in
// the file and can be compared as a whole. A missing block prints False and -1 instead of raising
// an exception, which the check after the undo relies on.
const char kCheck[] = R"PY(
import sys
import ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
msp = doc.modelspace()
print('errors', len(auditor.errors))
print('lines', len(msp.query('LINE')))
print('inserts', len(msp.query('INSERT')))
for name in ('PAIR', 'part'):
    print('block', name, name in doc.blocks, len(doc.blocks[name]) if name in doc.blocks else -1)
for ins in sorted(msp.query('INSERT'), key=lambda e: (e.dxf.name, e.dxf.insert.x)):
    p = ins.dxf.insert
    print('insert %s %g %g %g %g' % (ins.dxf.name, p.x, p.y, ins.dxf.xscale, ins.dxf.rotation))
ys = sorted(round(e.dxf.start.y, 6) for e in msp.query('LINE'))
print('line_y', ' '.join('%g' % y for y in ys))
)PY";

// A failed save or a failed script returns a text that cannot equal an expected report, so the
// comparison in the test fails and shows the message.
std::string check(const std::string &dir, const Drawing *d)
{
    const std::string path = dir + "/out.dxf";
    char msg[512] = "";
    if (!dxf_save_file(path.c_str(), d, 0, msg, sizeof msg)) return std::string("save failed: ") + msg;
    int status = 0;
    std::string out = dxftest::run_python(dir, kCheck, "'" + path + "'", &status);
    return status == 0 ? out : "ezdxf failed: " + out;
}

// Replaces the selection with the given positions in the entity list. They are not range checked,
// and they go stale when a block definition or an explode removes entities, so work them out anew
// after such a step.
void select_only(Drawing *d, std::initializer_list<uint64_t> indices)
{
    drawing_clear_selection(d);
    for (uint64_t i : indices) d->entities.items[i].selected = 1;
}

}  // namespace

// Every step works on the result of the one before, and the selected indices follow from that
// order. Adding or moving a step means recounting them.
TEST(EditsEzdxf, OperationsSavedAndReadBack)
{
    const std::string dir = dxftest::temp_dir("edits");
    int status = 0;
    const std::string part = dir + "/part.dxf";
    // The comma expression runs the script first and then compares the status it has just filled
    // in.
    ASSERT_EQ((dxftest::run_python(dir, kPart, "'" + part + "'", &status), status), 0);

    Doc f;
    Document *doc = f.doc.get();
    Drawing *d = f.d();
    char msg[512];
    str_copy_bounded(doc->command_name, sizeof doc->command_name, "LINE");
    command_add_entity(doc, true, line(Vec3{0, 0, 0}, Vec3{10, 0, 0}, 0, false));
    str_copy_bounded(doc->command_name, sizeof doc->command_name, "COPY");
    doc->copy_multiple = 0;
    select_only(d, {0});
    selection_apply_transform(doc, true, xform_translation(Vec3{0, 10, 0}));
    select_only(d, {0, 1});
    // Both lines move into the block and one INSERT at the origin takes their place at index 0.
    // The next insertion therefore becomes index 1, which the array step selects.
    ASSERT_TRUE(doc_block_define(doc, "PAIR", msg, sizeof msg, Vec3{0, 0, 0})) << msg;
    ASSERT_TRUE(doc_block_insert(doc, "PAIR", msg, sizeof msg, 2, 2, 90, Vec3{50, 0, 0})) << msg;
    select_only(d, {1});
    ArraySettings s{};
    s.rows = 1;
    s.columns = 3;
    // Three columns 30 apart turn the reference at x=50 into references at 50, 80 and 110; the
    // source counts as the first column.
    s.column_spacing = 30;
    s.column_direction = Vec3{1, 0, 0};
    ASSERT_TRUE(doc_array_apply(doc, &s, msg, sizeof msg)) << msg;
    select_only(d, {0});
    // The reference at the origin breaks into its two lines at y=0 and y=10, while the block
    // definition stays for the other references.
    ASSERT_TRUE(doc_explode(doc, msg, sizeof msg)) << msg;
    // The two exploded lines are selected: copy them and paste them 100 up.
    clipboard_copy_selection(doc, Vec3{0, 0, 0});
    // The base point was the origin, so the paste at (0,100) puts the copies at y=100 and y=110,
    // which makes four lines in all.
    ASSERT_TRUE(clipboard_paste(doc, Vec3{0, 100, 0}));
    ASSERT_TRUE(doc_insert_drawing(doc, part.c_str(), msg, sizeof msg, 1, 0, Vec3{200, 0, 0})) << msg;

    EXPECT_EQ(check(dir, d),
              "errors 0\n"
              "lines 4\n"
              "inserts 4\n"
              "block PAIR True 2\n"
              "block part True 2\n"
              "insert PAIR 50 0 2 90\n"
              "insert PAIR 80 0 2 90\n"
              "insert PAIR 110 0 2 90\n"
              "insert part 200 0 1 0\n"
              "line_y 0 10 100 110\n");

    // Inserting the drawing was the last operation. A single step takes back both the INSERT and
    // the block definition that came with it, and leaves the paste in place.
    ASSERT_EQ(undo_step(&doc->undo, d), 1);
    EXPECT_EQ(check(dir, d),
              "errors 0\n"
              "lines 4\n"
              "inserts 3\n"
              "block PAIR True 2\n"
              "block part False -1\n"
              "insert PAIR 50 0 2 90\n"
              "insert PAIR 80 0 2 90\n"
              "insert PAIR 110 0 2 90\n"
              "line_y 0 10 100 110\n");
    std::system(("rm -rf '" + dir + "'").c_str());
}

namespace {

// The order fixes the indices used in the test: 0 is a line, 1 the polyline, 2 the text and 3 the
// line with an extension dictionary.
const char kRead[] = R"PY(
import sys
import ezdxf
doc = ezdxf.new('R2018')
msp = doc.modelspace()
msp.add_line((0, 0), (10, 0))
msp.add_lwpolyline([(0, 0), (5, 5), (10, 0)])
msp.add_text('KEEP', dxfattribs={'height': 2})
msp.add_line((0, 20), (10, 20)).new_extension_dict().add_xrecord('DATA')
doc.saveas(sys.argv[1])
)PY";

// Fixes are counted beside errors because ezdxf repairs some faults during the audit, and these
// would not show up in the error count. The types are sorted to make the report independent of
// entity order.
const char kAudit[] = R"PY(
import sys
import ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
msp = doc.modelspace()
print('errors', len(auditor.errors), 'fixes', len(auditor.fixes))
print('model', ' '.join(sorted(e.dxftype() for e in msp)))
for name in ('GROUPED',):
    print('block', ' '.join(sorted(e.dxftype() for e in doc.blocks[name])))
print('xdicts', sum(1 for e in msp if e.has_extension_dict))
)PY";

}  // namespace

// Entities read from a file (kept DXF records, an extension dictionary) copied, arrayed and moved
// into a block are written so that ezdxf audits the file clean.
TEST(EditsEzdxf, ReadEntitiesEditedAndAudited)
{
    const std::string dir = dxftest::temp_dir("edits-read");
    int status = 0;
    const std::string in = dir + "/in.dxf", out = dir + "/out.dxf";
    ASSERT_EQ((dxftest::run_python(dir, kRead, "'" + in + "'", &status), status), 0);
    Doc f;
    Document *doc = f.doc.get();
    Drawing *d = f.d();
    char msg[512] = "";
    ASSERT_TRUE(dxf_read_file(in.c_str(), d, 0, msg, sizeof msg)) << msg;
    ASSERT_EQ(f.space()->count, 4u);
    select_only(d, {3});
    str_copy_bounded(doc->command_name, sizeof doc->command_name, "COPY");
    doc->copy_multiple = 0;
    selection_apply_transform(doc, true, xform_translation(Vec3{0, 10, 0}));
    // The single copy moved the selection to the new line, so the source at index 3 is selected
    // again for the array. One copy and two further columns bring the lines with a dictionary to
    // four, the number after "xdicts".
    select_only(d, {3});
    ArraySettings s{};
    s.rows = 1;
    s.columns = 3;
    s.column_spacing = 30;
    ASSERT_TRUE(doc_array_apply(doc, &s, msg, sizeof msg)) << msg;
    // Entities 0 to 2 leave the modelspace for the block and one INSERT replaces them, so the
    // report shows that INSERT and the four lines.
    select_only(d, {0, 1, 2});
    ASSERT_TRUE(doc_block_define(doc, "GROUPED", msg, sizeof msg, Vec3{0, 0, 0})) << msg;
    ASSERT_TRUE(dxf_save_file(out.c_str(), d, 0, msg, sizeof msg)) << msg;
    const std::string report = dxftest::run_python(dir, kAudit, "'" + out + "'", &status);
    ASSERT_EQ(status, 0) << report;
    EXPECT_EQ(report,
              "errors 0 fixes 0\n"
              "model INSERT LINE LINE LINE LINE\n"
              "block LINE LWPOLYLINE TEXT\n"
              "xdicts 4\n");

    // EXPLODE a reference scaled 2 x 1: the polyline splits into LINEs; the file still audits clean.
    ASSERT_TRUE(doc_block_insert(doc, "GROUPED", msg, sizeof msg, 2, 1, 0, Vec3{100, 0, 0})) << msg;
    // The new reference was appended last, so its index is taken from the count.
    select_only(d, {f.space()->count - 1});
    ASSERT_TRUE(doc_explode(doc, msg, sizeof msg)) << msg;
    ASSERT_TRUE(dxf_save_file(out.c_str(), d, 0, msg, sizeof msg)) << msg;
    // The explode adds one line, two lines from the three-vertex polyline and the text: 4 + 3 = 7
    // LINEs and one TEXT. The INSERT from the block definition remains, the block keeps its
    // polyline, and the number of dictionaries does not change.
    EXPECT_EQ(dxftest::run_python(dir, kAudit, "'" + out + "'", &status),
              "errors 0 fixes 0\n"
              "model INSERT LINE LINE LINE LINE LINE LINE LINE TEXT\n"
              "block LINE LWPOLYLINE TEXT\n"
              "xdicts 4\n");
    std::system(("rm -rf '" + dir + "'").c_str());
}
