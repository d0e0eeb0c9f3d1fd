// OFFSET, TRIM, EXTEND, LENGTHEN and BPOLY results saved as DXF and read back by python3-ezdxf:
// coordinates, handles and vertex counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "dxf_read_support.h"
#include "files/dxf_save.h"
#include "ops/boundary.h"
#include "ops/edit_commit.h"
#include "ops/lengthen.h"
#include "ops/offset.h"
#include "ops/trim_extend.h"
#include "ops_support.h"

using namespace opstest;

namespace {

// Prints the audit error count first, then one text line per modelspace entity, in file order. An
// old-style POLYLINE is printed under the LWPOLYLINE label, so the searches below match whichever
// form the writer used. Six significant digits hide rounding noise from the geometry code.
const char kCheck[] = R"PY(
import sys
import ezdxf
doc = ezdxf.readfile(sys.argv[1])
print('errors', len(doc.audit().errors))
msp = doc.modelspace()
for e in msp:
    t = e.dxftype()
    if t == 'LINE':
        s, f = e.dxf.start, e.dxf.end
        print('LINE %s %.6g %.6g %.6g %.6g' % (e.dxf.handle, s.x, s.y, f.x, f.y))
    elif t == 'LWPOLYLINE':
        pts = list(e.get_points('xy'))
        print('LWPOLYLINE %s %d %d %s' % (e.dxf.handle, len(pts), int(e.closed), ' '.join('%.6g,%.6g' % p for p in pts)))
    elif t == 'POLYLINE':
        pts = [v.dxf.location for v in e.vertices]
        print('LWPOLYLINE %s %d %d %s' % (e.dxf.handle, len(pts), int(e.is_closed), ' '.join('%.6g,%.6g' % (p.x, p.y) for p in pts)))
    else:
        print(t, e.dxf.handle)
)PY";

// ezdxf's listing of the drawing saved into the folder.
std::string listing(const std::string &dir, const Drawing *d)
{
    const std::string path = dir + "/out.dxf";
    char msg[512] = "";
    // A failed save or script comes back as ordinary text. The searches in the test then find
    // nothing, and the streamed output shows the reason.
    if (!dxf_save_file(path.c_str(), d, 0, msg, sizeof msg)) return std::string("save failed: ") + msg;
    int status = 0;
    const std::string out = dxftest::run_python(dir, kCheck, "'" + path + "'", &status);
    return status == 0 ? out : "ezdxf failed: " + out;
}

// The handle of the listed entity whose text after the handle starts with the rest.
std::string handle_of(const std::string &out, const std::string &type, const std::string &rest)
{
    size_t at = 0;
    while ((at = out.find(type + " ", at)) != std::string::npos) {
        const size_t h = at + type.size() + 1, sp = out.find(' ', h);
        if (out.compare(sp + 1, rest.size(), rest) == 0) return out.substr(h, sp - h);
        at = sp;
    }
    return "";
}

}  // namespace

TEST(OffsetTrimEzdxf, ResultsReadBackByEzdxf)
{
    Doc f;
    Document *doc = f.doc.get();
    Drawing *d = f.d();
    // The lines below are added unselected, so trimming and extending cannot depend on a selection
    // of edges.
    doc->trim_all_edges = 1;
    char msg[512];
    // 0: the line to trim; 1, 2: cutters; 3: the line to extend; 4: its boundary.
    for (EntityRecord e : {line({0, 0, 0}, {10, 0, 0}, 0, false), line({3, -1, 0}, {3, 1, 0}, 0, false),
                           line({7, -1, 0}, {7, 1, 0}, 0, false), line({0, 20, 0}, {5, 20, 0}, 0, false),
                           line({9, 19, 0}, {9, 21, 0}, 0, false)}) {
        e.normal = {0, 0, 1};
        entity_list_append_new(&d->entities, e);
    }
    const std::string dir = dxftest::temp_dir("offset_trim");
    // The handles are read before any edit, so that the second listing can prove that the
    // shortened and the extended line are still the same DXF entities.
    const std::string before = listing(dir, d);
    const std::string trimmed = handle_of(before, "LINE", "0 0 10 0\n");
    const std::string extended = handle_of(before, "LINE", "0 20 5 20\n");
    ASSERT_NE(trimmed, "") << before;
    ASSERT_NE(extended, "") << before;
    // The pick at x=5 lies between the cutters at x=3 and x=7, so the middle goes: entity 0
    // becomes (0,0)-(3,0) and (7,0)-(10,0) is appended.
    ASSERT_TRUE(trim_extend(doc, 0, 1, msg, sizeof msg, {5, 0, 0})) << msg;       // adds 5
    ASSERT_TRUE(trim_extend(doc, 3, 0, msg, sizeof msg, {4, 20, 0})) << msg;
    EntityRecord sq = polyline({{20, 0, 0, 0}, {30, 0, 0, 0}, {30, 10, 0, 0}, {20, 10, 0, 0}}, true);
    sq.normal = {0, 0, 1};
    sq.selected = 0;
    entity_list_append_new(&d->entities, sq);                                       // 6
    // The index counts five starting lines, the piece split off by the trim and then the square.
    // Another entity added earlier would shift it.
    doc->target_entity = 6;
    doc->offset_distance = 1;
    EntityRecord off{};
    // The pick is inside the 20..30 by 0..10 square, so a distance of 1 shrinks it to 21..29 by
    // 1..9. The result is handed back in off and enters the drawing through command_add_entity.
    ASSERT_TRUE(offset_pick(doc, &off, msg, sizeof msg, {25, 5, 0})) << msg;
    str_copy_bounded(doc->command_name, sizeof doc->command_name, "OFFSET");
    command_add_entity(doc, true, off);                                            // 7
    // The split-off piece grows from length 3 to 5; its end at x=7 stays and the other moves from
    // 10 to 12.
    lengthen_pick(doc, 5, 0, 0, 5);                                                 // (7,0)-(12,0)
    // Only the offset square and the source square remain around (25, 5) after hiding nothing.
    ASSERT_TRUE(bpoly_create(doc, msg, sizeof msg, {25, 5, 0})) << msg;            // 8
    ASSERT_EQ(d->entities.count, 9u);

    const std::string out = listing(dir, d);
    EXPECT_NE(out.find("errors 0\n"), std::string::npos) << out;
    EXPECT_EQ(handle_of(out, "LINE", "0 0 3 0\n"), trimmed) << out;
    EXPECT_EQ(handle_of(out, "LINE", "0 20 9 20\n"), extended) << out;
    const std::string added = handle_of(out, "LINE", "7 0 12 0\n");
    EXPECT_NE(added, "") << out;
    EXPECT_NE(added, trimmed);
    EXPECT_NE(handle_of(out, "LWPOLYLINE", "4 1 20,0 30,0 30,10 20,10\n"), "") << out;
    // The offset square and the BPOLY boundary around the point inside it.
    size_t inner = 0, at = 0;
    while ((at = out.find(" 4 1 21,1 29,1 29,9 21,9\n", at)) != std::string::npos) ++inner, ++at;
    // Both squares have the same coordinates, so they are counted by text; handle_of would stop at
    // the first.
    EXPECT_EQ(inner, 2u) << out;
    dxftest::remove_dir(dir);
}
