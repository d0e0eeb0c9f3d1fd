// Files written by python3-ezdxf in every version open with the entity counts and the
// layer table that ezdxf itself reads back from them.
#include <gtest/gtest.h>

#include "dxf_read_support.h"
#include "model/image.h"
#include "model/kept_records.h"
#include "model/linetypes.h"
#include "model/memory.h"
#include "model/text_style.h"

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A Python script writes one drawing per DXF version with ezdxf, reads its own file back and
// prints one line per fact, each starting with a tag: E for model space counts, P for paper
// layouts, L for layers, T for linetypes, S for text styles. parse() turns that output into an
// Expected, and the first test holds it against what dxf_read_file makes of the same file. The
// second test uses only the written file, as raw material for damaged copies. An entity that ezdxf
// refuses to build is skipped; because the counts come from the file read back, it is then missing
// on both sides.
const char kScript[] = R"PY(
import sys, math
import ezdxf
from ezdxf.math import Vec3

ver, out = sys.argv[1], sys.argv[2]
doc = ezdxf.new(ver, setup=True)
msp = doc.modelspace()
r12 = ver == 'R12'
doc.layers.add('WALLS', color=3)
doc.layers.add('OFFLAYER', color=5).off()
doc.layers.add('DOTTED', color=200, linetype='DASHED')

def guarded(f):
    try:
        f()
    except Exception as e:
        sys.stderr.write('skip %s\n' % e)

guarded(lambda: msp.add_line((0, 0), (10, 5), dxfattribs={'layer': 'WALLS', 'linetype': 'DASHED'}))
guarded(lambda: msp.add_circle((5, 5), 2))
guarded(lambda: msp.add_circle((1, 2, 3), 1, dxfattribs={'extrusion': (0, 0, -1)}))
guarded(lambda: msp.add_arc((0, 0), 3, 350, 10))
guarded(lambda: msp.add_polyline2d([(0, 0), (4, 0), (4, 4)], dxfattribs={'closed': True}))
guarded(lambda: msp.add_polyline3d([(0, 0, 0), (1, 2, 3), (4, 5, 6)]))
def polyface():
    pf = msp.add_polyface()
    pf.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    pf.append_face([(0, 0, 0), (1, 0, 0), (0, 0, 1)])
guarded(polyface)
def mesh():
    m = msp.add_polymesh((3, 3))
    for i in range(3):
        for j in range(3):
            m.set_mesh_vertex((i, j), (i, j, i * j))
guarded(mesh)
guarded(lambda: msp.add_text('Hello', dxfattribs={'height': 2.5, 'layer': 'WALLS'}).set_pos((1, 1)))
guarded(lambda: msp.add_text(u'Gr\u00fc\u00dfe \u20ac \u03a9', dxfattribs={'height': 1}))
guarded(lambda: msp.add_solid([(0, 0), (1, 0), (0, 1), (1, 1)]))
guarded(lambda: msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 1), (0, 1, 1)]))
def block():
    b = doc.blocks.new('DOOR')
    b.add_line((0, 0), (1, 0))
    b.add_attdef('TAG', (0, 0), dxfattribs={'height': 1})
    ref = msp.add_blockref('DOOR', (20, 0))
    ref.add_attrib('TAG', 'D1', (20, 0))
guarded(block)
guarded(lambda: msp.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 0)).render())
guarded(lambda: msp.add_point((7, 7)))
if not r12:
    guarded(lambda: msp.add_ellipse((0, 0), major_axis=(4, 0), ratio=0.5, start_param=0, end_param=math.pi))
    guarded(lambda: msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (5, 0, 0, 0, -1), (5, 5, 0, 0, 0)], format='xyseb'))
    guarded(lambda: msp.add_spline([(0, 0), (2, 3), (5, 1), (8, 4)]))
    guarded(lambda: msp.add_mtext('Line one\\Pline two', dxfattribs={'char_height': 1, 'insert': (0, 20)}))
    def hatch():
        h = msp.add_hatch(color=2)
        h.paths.add_polyline_path([(0, 0), (5, 0), (5, 5), (0, 5)], is_closed=True)
        h2 = msp.add_hatch()
        h2.set_pattern_fill('ANSI31', scale=0.5)
        ep = h2.paths.add_edge_path()
        ep.add_line((10, 0), (15, 0))
        ep.add_arc((15, 2.5), 2.5, -90, 90)
        ep.add_line((15, 5), (10, 5))
        ep.add_line((10, 5), (10, 0))
    guarded(hatch)
    guarded(lambda: msp.add_leader([(0, 0), (5, 5), (8, 5)]))
    guarded(lambda: msp.add_ray((0, 0), (1, 1)))
    guarded(lambda: msp.add_xline((0, 0), (1, 0)))
    def image():
        d = doc.add_image_def(filename='pic.png', size_in_pixel=(4, 2))
        msp.add_image(d, insert=(30, 0), size_in_units=(4, 2))
    guarded(image)
    guarded(lambda: msp.add_wipeout([(0, 0), (3, 0), (3, 3), (0, 3)]))
    def viewport():
        lay = doc.layout('Layout1')
        lay.add_viewport(center=(100, 100), size=(80, 60), view_center_point=(5, 5), view_height=30)
        lay.add_line((0, 0), (50, 0))
        sheet = doc.layouts.new('Sheet 2')
        sheet.add_circle((10, 10), 5)
    guarded(viewport)
doc.saveas(out)

back = ezdxf.readfile(out)
counts = {}
for e in back.modelspace():
    counts[e.dxftype()] = counts.get(e.dxftype(), 0) + 1
for k, v in sorted(counts.items()):
    print('E', k, v)
for name in back.layouts.names_in_taborder():
    if name == 'Model':
        continue
    print('P', name.replace(' ', '_'), len(back.layout(name)))
for l in back.layers:
    print('L', l.dxf.name, abs(l.dxf.color), 1 if l.is_on() else 0)
for lt in back.linetypes:
    if lt.dxf.name.upper() not in ('BYLAYER', 'BYBLOCK') and not lt.pattern_tags.is_complex_type():
        print('T', lt.dxf.name)
for st in back.styles:
    if st.dxf.name:
        print('S', st.dxf.name)
)PY";

struct Expected {
    std::map<std::string, int> entities;
    std::map<std::string, int> paper;
    // The map above sorts by name, so this list keeps the tab order the script printed, which the
    // test compares with layout indices.
    std::vector<std::pair<std::string, int>> paper_order;
    // Colour number and on flag. The script prints the colour without its sign, so OFFLAYER
    // arrives as {5, 0}.
    std::map<std::string, std::pair<int, int>> layers;
    std::vector<std::string> linetypes, styles;
};

// Splits the script's output into its tagged facts. Lines with another first word are passed over,
// so stray messages do no harm.
Expected parse(const std::string &out)
{
    Expected e;
    std::istringstream in(out);
    std::string kind;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string k, name;
        // Reading stops at a blank, which is why the script prints the layout "Sheet 2" as
        // Sheet_2. Layer, linetype and style names are printed as they are, so one added to the
        // script must not contain a blank.
        ls >> k >> name;
        if (k == "E") {
            int n;
            ls >> n;
            e.entities[name] = n;
        } else if (k == "P") {
            int n;
            ls >> n;
            e.paper[name] = n;
            e.paper_order.push_back({name, n});
        } else if (k == "L") {
            int c, on;
            ls >> c >> on;
            e.layers[name] = {c, on};
        } else if (k == "T") {
            e.linetypes.push_back(name);
        } else if (k == "S") {
            e.styles.push_back(name);
        }
    }
    return e;
}

// Counts a list by DXF type name, in the same map form as Expected::entities, so that the two
// compare with a single ==.
std::map<std::string, int> count_list(const EntityList &l)
{
    std::map<std::string, int> m;
    for (uint64_t i = 0; i < l.count; ++i) {
        const EntityRecord &e = l.items[i];
        // A preserved record is counted under the type name it carries from the file, other
        // records under the name of their entity type.
        std::string t = e.preserved ? e.preserved->dxf_type : entity_type_name(e.type);
        if (t == "ATTRIB" || t == "SEQEND")
            continue; // ezdxf counts these with their INSERT
        m[t]++;
    }
    return m;
}

} // namespace

TEST(DxfReadEzdxf, EveryVersionMatchesEzdxf)
{
    std::string dir = dxftest::temp_dir("ezdxf");
    // Four bytes for each of the 4 x 2 pixels, the size the script gives its image definition.
    std::vector<unsigned char> px(4 * 2 * 4, 200);
    // The image lies beside the drawings under the bare name the script refers to, and must exist
    // before the first read.
    ASSERT_TRUE(save_png((dir + "/pic.png").c_str(), 4, 2, px.data()));
    // Pairs the name ezdxf.new() takes with the code expected in source_version.
    struct Version {
        const char *ezdxf;
        int code;
    } versions[] = {{"R12", 1009},   {"R2000", 1015}, {"R2004", 1018}, {"R2007", 1021},
                    {"R2010", 1024}, {"R2013", 1027}, {"R2018", 1032}};
    for (const Version &v : versions) {
        std::string file = dir + "/" + v.ezdxf + ".dxf";
        int status = 0;
        // The script takes the version and the output path as its two arguments; the quotes keep a
        // path with blanks in one piece.
        std::string out = dxftest::run_python(dir, kScript, std::string(v.ezdxf) + " '" + file + "'", &status);
        ASSERT_EQ(status, 0) << out;
        Expected ex = parse(out);
        // With nothing parsed, the comparisons below would have nothing to hold the reader to.
        ASSERT_FALSE(ex.entities.empty()) << out;
        Drawing d;
        drawing_init(&d);
        char msg[512] = "";
        ASSERT_TRUE(dxf_read_file(file.c_str(), &d, 0, msg, sizeof msg)) << v.ezdxf << ": " << msg;
        EXPECT_EQ(d.source_version, v.code) << v.ezdxf;
        // Comparing whole maps catches a type that is missing, one that is extra and a wrong count
        // alike.
        EXPECT_EQ(count_list(d.entities), ex.entities) << v.ezdxf << "\n" << out;
        // The script leaves out Model, so the first paper layout must have index 0 in d.layouts,
        // the next one 1, and so on.
        int order = 0;
        for (const auto &[name, n] : ex.paper_order) {
            if (v.code < 1015)
                continue; // R12 has no layout objects
            int li = -1;
            for (int i = 0; i < d.layout_count; ++i) {
                // Blanks become underscores here as in the script, or "Sheet 2" would never match
                // Sheet_2.
                std::string ours = d.layouts[i].name;
                for (char &c : ours)
                    c = c == ' ' ? '_' : c;
                if (name == ours)
                    li = i;
            }
            EXPECT_EQ(li, order++) << v.ezdxf << " tab order of " << name;
            // Stops the test before -1 is used as an index below.
            ASSERT_GE(li, 0) << v.ezdxf << " layout " << name;
            // A layout's entities are held in the block it names. If there is no such block the
            // count is 0, which passes only when ezdxf found the layout empty too.
            int32_t b = block_lookup(&d, d.layouts[li].block_name);
            int have = b < 0 ? 0 : (int)d.blocks[b].entities.count;
            EXPECT_EQ(have, n) << v.ezdxf << " layout " << name;
        }
        for (const auto &[name, co] : ex.layers) {
            int32_t li = layer_lookup(&d, name.c_str());
            // A layer that was not found must end the test here, since li indexes d.layers next.
            ASSERT_GE(li, 0) << v.ezdxf << " layer " << name;
            EXPECT_EQ(d.layers[li].colour, co.first) << v.ezdxf << " layer " << name;
            EXPECT_EQ(d.layers[li].on, co.second) << v.ezdxf << " layer " << name;
        }
        // The loop below passes without checking anything when its list is empty; the styles get
        // the same guard.
        EXPECT_FALSE(ex.linetypes.empty()) << v.ezdxf;
        for (const std::string &lt : ex.linetypes)
            EXPECT_GE(linetype_lookup(&d, lt.c_str()), 0) << v.ezdxf << " linetype " << lt;
        EXPECT_FALSE(ex.styles.empty()) << v.ezdxf;
        for (const std::string &st : ex.styles)
            EXPECT_GE(style_lookup(&d, st.c_str(), false), 0) << v.ezdxf << " style " << st;
        // Text outside ASCII arrives as UTF-8 whatever the version stored.
        bool accented = false;
        // The literal is split after \x9F because the following e is a hex digit and would be
        // taken into the escape.
        for (uint64_t i = 0; i < d.entities.count; ++i)
            if (!std::strcmp(d.entities.items[i].text, "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xCE\xA9"))
                accented = true;
        EXPECT_TRUE(accented) << v.ezdxf;
        // The LINE keeps the linetype the table defines.
        bool dashed = false;
        // One match is enough. The script draws its LINE with DASHED, and the comparison ignores
        // case.
        for (uint64_t i = 0; i < d.entities.count; ++i)
            if (d.entities.items[i].type == ENTITY_LINE && !str_compare_nocase(d.entities.items[i].linetype, "DASHED"))
                dashed = true;
        EXPECT_TRUE(dashed) << v.ezdxf;
        drawing_free(&d);
    }
    dxftest::remove_dir(dir);
}

TEST(DxfReadEzdxf, DamagedCopiesFailCleanly)
{
    std::string dir = dxftest::temp_dir("damaged");
    std::string file = dir + "/R2018.dxf";
    int status = 0;
    std::string out = dxftest::run_python(dir, kScript, "R2018 '" + file + "'", &status);
    ASSERT_EQ(status, 0) << out;
    // Binary mode keeps the bytes as written, so the offsets used below are offsets in the file.
    FILE *f = std::fopen(file.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    // Cut at many places and overwrite single lines: every read ends cleanly, and a
    // failed one leaves the drawing as it was.
    for (int k = 1; k < 60; ++k) {
        size_t cut = text.size() * k / 60;
        // The first variant ends at the cut; the second keeps its full length and gets one byte
        // changed. In a text of 60000 bytes, k = 1 cuts at 1000.
        std::string variants[2] = {text.substr(0, cut), text};
        // The damage goes to the first byte after the next line break, so it hits the start of a
        // line, be it a group code or a value. If that line is empty, its line ending is
        // overwritten instead.
        size_t at = variants[1].find('\n', cut);
        // Without a line break after the cut, or with nothing behind it, the second variant stays
        // the undamaged text.
        if (at != std::string::npos && at + 1 < variants[1].size())
            variants[1].replace(at + 1, 1, k % 2 ? "X" : "9");
        for (const std::string &v : variants) {
            Drawing d;
            drawing_init(&d);
            // A marker put in before the read: if a failed read cleared or replaced the drawing,
            // this layer would be gone.
            layer_ensure(&d, "KEEP", 1);
            std::string msg;
            bool ok = dxftest::read_text(v, &d, &msg);
            // Success is allowed, since a changed byte can still leave a valid file, for example
            // one inside a text. Only a failure has duties: the marker is still there and a
            // message says why.
            if (!ok) {
                EXPECT_GE(layer_lookup(&d, "KEEP"), 0) << k;
                EXPECT_FALSE(msg.empty()) << k;
            }
            // Runs after failed reads as well, as the drawing still owns the marker layer.
            drawing_free(&d);
        }
    }
    dxftest::remove_dir(dir);
}
