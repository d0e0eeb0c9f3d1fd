// Dimensions, hatches, meshes, images, wipeouts, solids and regions of files python3-ezdxf
// writes, read with the classes and values ezdxf reports; and the same documents written by our
// writer and read back unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf_writer_support.h"
#include "entities/dimension_kinds.h"
#include "entities/hatch.h"
#include "entities/mesh.h"
#include "entities/modeler_geometry.h"
#include "entities/multileader.h"
#include "entities/proxy_entity.h"
#include "entities/raster_image.h"
#include "entities/wipeout.h"
#include "ezdxf_support.h"
#include "io/stream.h"

namespace {

using namespace ostrel;
using namespace ostrel::entities;

// Python program that runs after a prefix that sets sys.argv to a filler, the path, the version
// and the format. It saves the document first and then prints one line per modelspace entity: the
// type, the handle and the values describe() must produce in the same order with the same
// separators. A field added here needs its counterpart there, and the other way round. SAT line
// counts are printed only below AC1027, so R2018 lines for solids and regions end after the
// handle.
const char *kScript = R"PY(
import ezdxf, sys
def f(v): return '%.6g' % v
def pt(p): return f(p[0]) + ',' + f(p[1])
path, ver, fmt = sys.argv[1], sys.argv[2], sys.argv[3]
doc = ezdxf.new(ver)
msp = doc.modelspace()
for dim in (msp.add_linear_dim(base=(3, 2), p1=(0, 0), p2=(3, 0), angle=90),
            msp.add_aligned_dim(p1=(0, 0), p2=(3, 4), distance=1),
            msp.add_radius_dim(center=(0, 0), radius=2.5, angle=45),
            msp.add_diameter_dim(center=(1, 1), radius=2, angle=30),
            msp.add_angular_dim_3p(base=(0, 5), center=(0, 0), p1=(3, 0), p2=(0, 3))):
    dim.render()
h = msp.add_hatch(color=2)
h.paths.add_polyline_path([(0, 0, 0), (4, 0, 0.5), (4, 4, 0), (0, 4, 0)], is_closed=True)
h.set_pattern_fill('ANSI31', scale=0.5)
h2 = msp.add_hatch()
ep = h2.paths.add_edge_path()
ep.add_line((0, 0), (2, 0)); ep.add_arc((2, 1), 1, 270, 90); ep.add_line((2, 2), (0, 0))
h2.set_gradient((255, 0, 0), (0, 0, 255))
h2.set_seed_points([(1, 1), (1.5, 0.5)])
m = msp.add_mesh()
with m.edit_data() as data:
    data.vertices = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 1)]
    data.faces = [(0, 1, 2), (0, 2, 3)]
    data.edges = [(0, 1), (1, 2)]
    data.edge_crease_values = [0.5, 1.5]
idef = doc.add_image_def(filename='pic.png', size_in_pixel=(640, 360))
img = msp.add_image(idef, insert=(1, 2), size_in_units=(6.4, 3.6))
img.set_boundary_path([(0, 0), (300, 0), (300, 200), (0, 200)])
msp.add_wipeout([(0, 0), (2, 0), (2, 1)])
s = msp.add_3dsolid()
s.sat = ['400 0 1 0', '16 ASM-BODY 1.0 0 ', 'End-of-ACIS-data']
r = msp.add_region()
r.sat = ['400 0 1 0', 'region body']
doc.saveas(path, fmt=fmt)
for e in msp:
    t = e.dxftype()
    out = [t, e.dxf.handle]
    if t == 'DIMENSION':
        out += [str(e.dimtype), pt(e.dxf.defpoint), pt(e.dxf.text_midpoint)]
        if e.dimtype in (0, 1): out += [pt(e.dxf.defpoint2), pt(e.dxf.defpoint3)]
        if e.dimtype == 0: out.append(f(e.dxf.angle))
        if e.dimtype in (3, 4): out += [pt(e.dxf.defpoint4)]
    elif t == 'HATCH':
        out += [e.dxf.pattern_name, str(e.dxf.solid_fill), str(len(e.paths))]
        out += [str(len(e.pattern.lines)) if e.pattern else '0']
        out += [str(len(e.seeds))]
        out += [str(2 if e.gradient else 0)]
        for p in e.paths:
            if p.type == 1: out += ['poly' + str(len(p.vertices)), f(p.vertices[1][2])]
            else: out += ['edges' + str(len(p.edges))]
    elif t == 'MESH':
        out += [str(len(e.vertices)), str(len(e.faces)), str(len(e.edges)), ','.join(f(c) for c in e.creases)]
    elif t in ('IMAGE', 'WIPEOUT'):
        # Without the closing vertex that repeats the first of a polygon.
        bp = e.boundary_path
        out += [str(len(bp) - (1 if len(bp) > 3 and bp[0] == bp[-1] else 0)), pt(e.dxf.insert)]
        if t == 'IMAGE': out.append(pt(e.boundary_path[2]))
    elif t in ('3DSOLID', 'REGION'):
        if doc.dxfversion < 'AC1027': out += [str(len(e.sat))]
    print(' '.join(out))

)PY";

// Same conversion as the script's f(), so both sides round to six significant digits and the
// strings can be compared exactly. Values that differ beyond the sixth digit count as equal, for
// example 2.5000001 and 2.5 both give "2.5".
std::string num(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}
// Z is left out because the script's pt() prints only the first two coordinates.
std::string point(const math::XYZ &p) { return num(p.X) + "," + num(p.Y); }
std::string point(const math::XY &p) { return num(p.X) + "," + num(p.Y); }

// Maps the class to the number ezdxf reports as dimtype, so a dimension read as the wrong class
// shows up as a differing line. The linear test has to come before the aligned one: a linear
// dimension is also a DimensionAligned and would otherwise be reported as 1 instead of 0. An
// unlisted class gives -1, which matches no line of the script.
int dimensionType(const Dimension &d)
{
    if (dynamic_cast<const DimensionLinear *>(&d)) return 0;
    if (dynamic_cast<const DimensionAligned *>(&d)) return 1;
    if (dynamic_cast<const DimensionAngular2Line *>(&d)) return 2;
    if (dynamic_cast<const DimensionDiameter *>(&d)) return 3;
    if (dynamic_cast<const DimensionRadius *>(&d)) return 4;
    if (dynamic_cast<const DimensionAngular3Pt *>(&d)) return 5;
    if (dynamic_cast<const DimensionOrdinate *>(&d)) return 6;
    return -1;
}

// One line per entity in the form the script prints.
std::string describe(const Entity &e, bool withAcis)
{
    std::ostringstream out;
    std::string name = e.ObjectName();
    char handle[32];
    // ezdxf handles are uppercase hex strings without leading zeros, so 0x2f has to print as "2F".
    std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(e.Handle()));
    out << name << ' ' << handle;
    if (auto *d = dynamic_cast<const Dimension *>(&e)) {
        const int type = dimensionType(*d);
        out << ' ' << type << ' ' << point(d->DefinitionPoint()) << ' ' << point(d->TextMiddlePoint());
        // Holds for linear and aligned dimensions alike, matching the script's check for types 0
        // and 1. The order is fixed by the script: both points first, then the rotation of a
        // linear dimension.
        if (auto *a = dynamic_cast<const DimensionAligned *>(d))
            out << ' ' << point(a->FirstPoint()) << ' ' << point(a->SecondPoint());
        // Our rotation is in radians and ezdxf's angle is in degrees, so the script's angle=90 is
        // held as pi/2 and converted back before printing.
        if (auto *l = dynamic_cast<const DimensionLinear *>(d)) out << ' ' << num(l->Rotation() * 180 / std::numbers::pi);
        // Radius and diameter dimensions print one more point, compared with ezdxf's defpoint4.
        // The three-point angular dimension prints just the type and the two points common to all
        // dimensions.
        if (auto *r = dynamic_cast<const DimensionRadius *>(d)) out << ' ' << point(r->AngleVertex());
        if (auto *r = dynamic_cast<const DimensionDiameter *>(d)) out << ' ' << point(r->AngleVertex());
    } else if (auto *h = dynamic_cast<const Hatch *>(&e)) {
        // The gradient object is dereferenced for plain hatches too, so it must exist even when no
        // gradient is set. Enabled() then decides whether its colours are counted: the two-colour
        // gradient of the second hatch gives 2, the pattern hatch gives 0.
        const auto &gradient = *h->GetGradientColor();
        out << ' ' << h->Pattern()->Name() << ' ' << (h->IsSolid() ? 1 : 0) << ' ' << h->Paths().size() << ' '
            << h->Pattern()->Lines().size() << ' ' << h->SeedPoints().size() << ' '
            << (gradient.Enabled() ? gradient.Colors().size() : 0);
        for (const auto &path : h->Paths()) {
            // A polyline boundary is held as a single edge of type Polyline, so looking at the
            // first edge is enough to tell the two kinds of path apart. A path without edges takes
            // the other branch and prints "edges0".
            auto poly = path->Edges().empty()
                            ? nullptr
                            : std::dynamic_pointer_cast<HatchBoundaryPath::Polyline>(path->Edges()[0]);
            // The bulge of a polyline vertex is kept in Z. The script puts 0.5 on the second of
            // four vertices, so the expected text is "poly4 0.5". A polyline with fewer than two
            // vertices makes at() throw.
            if (poly) out << " poly" << poly->Vertices.size() << ' ' << num(poly->Vertices.at(1).Z);
            else out << " edges" << path->Edges().size();
        }
    } else if (auto *m = dynamic_cast<const Mesh *>(&e)) {
        out << ' ' << m->Vertices().size() << ' ' << m->Faces().size() << ' ' << m->Edges().size() << ' ';
        // Creases are joined with commas as in the script, here "0.5,1.5". An edge without a
        // crease prints "none", which no number from ezdxf can equal, so a lost crease fails the
        // comparison instead of passing as 0.
        for (size_t i = 0; i < m->Edges().size(); ++i)
            out << (i ? "," : "") << (m->Edges()[i].Crease ? num(*m->Edges()[i].Crease) : "none");
    } else if (auto *w = dynamic_cast<const CadWipeoutBase *>(&e)) {
        // Images and wipeouts share this branch. The vertex count excludes a closing vertex that
        // repeats the first, which the script subtracts on its side: the triangular wipeout has to
        // give 3 and the image 4.
        out << ' ' << w->ClipBoundaryVertices().size() << ' ' << point(w->InsertPoint());
        // Only images print the third clip vertex, (300, 200) in the script, which shows that the
        // boundary is read in order and in the same coordinates as ezdxf's.
        if (dynamic_cast<const RasterImage *>(w)) out << ' ' << point(w->ClipBoundaryVertices().at(2));
    } else if (auto *g = dynamic_cast<const ModelerGeometry *>(&e)) {
        // withAcis must be false exactly for the versions where the script prints no SAT count,
        // otherwise each solid and region line differs by one field.
        if (withAcis) {
            size_t lines = 0;
            if (g->AcisData() && !g->AcisData()->empty()) {
                lines = 1;
                // Counts separators and starts from one, since the last line carries no newline:
                // the three SAT lines of the solid contain two newlines and give 3. Missing or
                // empty data gives 0.
                for (uint8_t c : *g->AcisData()) lines += c == '\n';
            }
            out << ' ' << lines;
        }
    }
    return out.str();
}

// Keeps the order of the model space, so comparing the result with the script's output also checks
// that entities are neither reordered, dropped nor added.
std::vector<std::string> describeModelSpace(const document::CadDocument &doc, bool withAcis)
{
    std::vector<std::string> out;
    for (const auto &e : doc.ModelSpace()->Entities().Elements()) out.push_back(describe(*e, withAcis));
    return out;
}

// Blank lines are dropped, so a script that printed nothing yields an empty vector, which the
// tests take as a sign that ezdxf could not run.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// Turns Failsafe off so that a reading problem is not passed over in a round trip. Callers wrap it
// in a try block to report the exception text as a test failure.
std::shared_ptr<document::CadDocument> readStrict(std::shared_ptr<io::Stream> stream)
{
    dxf::DxfReaderConfiguration config;
    config.Failsafe = false;
    return dxf::DxfReader::Read(std::move(stream), &config);
}

} // namespace

TEST(DxfComplexEntitiesEzdxf, ReadLikeEzdxfAndRoundTripThroughOurWriter)
{
    // The process id keeps test processes running at the same time from overwriting each other's
    // files.
    const auto dir = std::filesystem::temp_directory_path() / ("ostrel_cplx_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char *version;
        bool binary;
        bool withAcis;
    };
    // Covers text and binary DXF, and versions on both sides of the AC1027 limit in the script:
    // R2004 is AC1018 and R2010 is AC1024, both with SAT counts, while R2018 is AC1032 and goes
    // without.
    for (const Case &c : {Case{"R2004", false, true}, Case{"R2018", false, false}, Case{"R2010", true, true}}) {
        SCOPED_TRACE(c.version);
        const std::string path = (dir / (std::string(c.version) + ".dxf")).string();
        const std::string script = std::string("import sys\nsys.argv = ['x', '") + path + "', '" + c.version +
                                   "', '" + (c.binary ? "bin" : "asc") + "']\n" + kScript;
        const std::vector<std::string> expected = lines(ostrel_test::runPython(script));
        if (expected.empty()) FAIL() << "python3-ezdxf is not available";
        // Five dimensions, two hatches, and one each of mesh, image, wipeout, solid and region
        // make 12. Adding an entity to the script means raising this number.
        ASSERT_EQ(expected.size(), 12u);

        std::shared_ptr<document::CadDocument> doc;
        try {
            dxf::DxfReaderConfiguration config;
            config.Failsafe = false;
            doc = dxf::DxfReader::Read(path, &config);
        } catch (const std::exception &e) {
            FAIL() << e.what();
        }
        // Compared as whole vectors, so handles and entity order have to match as well as the
        // values.
        EXPECT_EQ(describeModelSpace(*doc, c.withAcis), expected);

        // Written by our writer and read back: the same entities and values.
        const dxfw_test::Written written = dxfw_test::Write(doc, c.binary);
        std::shared_ptr<document::CadDocument> again;
        try {
            again = readStrict(std::make_shared<io::MemoryStream>(
                std::vector<uint8_t>(written.bytes.begin(), written.bytes.end()), false));
        } catch (const std::exception &e) {
            FAIL() << e.what();
        }
        // Checked against ezdxf's lines rather than our first reading, so the writer also has to
        // keep the original handles.
        EXPECT_EQ(describeModelSpace(*again, c.withAcis), expected);
    }
    std::filesystem::remove_all(dir);
}

TEST(DxfComplexEntitiesEzdxf, PaperSpaceProxyStaysInPaperSpace)
{
    auto doc = dxfw_test::NewDocument(document::ACadVersion::AC1018);
    auto proxy = std::make_shared<ProxyEntity>();
    doc->PaperSpace()->Entities().Add(proxy);
    // The handle identifies the proxy after the round trip, so it is taken once the entity belongs
    // to the document and before writing.
    const uint64_t handle = proxy->Handle();
    const dxfw_test::Written written = dxfw_test::Write(doc);
    std::shared_ptr<document::CadDocument> again;
    try {
        again = readStrict(std::make_shared<io::MemoryStream>(
            std::vector<uint8_t>(written.bytes.begin(), written.bytes.end()), false));
    } catch (const std::exception &e) {
        FAIL() << e.what();
    }
    size_t inPaper = 0, inModel = 0;
    // Adds 1 for a match that is still a ProxyEntity. A proxy read back as another class gives 0
    // and a duplicate gives 2; both fail.
    for (const auto &e : again->PaperSpace()->Entities().Elements())
        inPaper += e->Handle() == handle && dynamic_cast<const ProxyEntity *>(e.get());
    // Compares the handle alone, so the entity counts as misplaced here whatever class it was read
    // as.
    for (const auto &e : again->ModelSpace()->Entities().Elements()) inModel += e->Handle() == handle;
    EXPECT_EQ(inPaper, 1u);
    EXPECT_EQ(inModel, 0u);
}

TEST(DxfComplexEntitiesEzdxf, MultiLeaderRootsLinesAndText)
{
    const auto path = std::filesystem::temp_directory_path() / ("ostrel_mleader_" + std::to_string(::getpid()) + ".dxf");
    const std::string script = std::string("import sys\npath = '") + path.string() + R"PY('
import ezdxf
from ezdxf.math import Vec2
from ezdxf.render import mleader
doc = ezdxf.new('R2018')
msp = doc.modelspace()
ml = msp.add_multileader_mtext('Standard')
ml.set_content('Hello')
ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(-5, 2), Vec2(-3, 1)])
ml.add_leader_line(mleader.ConnectionSide.right, [Vec2(8, 2)])
ml.build(insert=Vec2(0, 0))
e = ml.multileader
doc.saveas(path)
print(e.dxf.handle, e.context.mtext.default_content, len(e.context.leaders),
      ' '.join(str(len(ln.vertices)) + ':' + '%g' % ln.vertices[0].x for l in e.context.leaders for ln in l.lines))
)PY";
    const std::vector<std::string> printed = lines(ostrel_test::runPython(script));
    if (printed.empty()) FAIL() << "python3-ezdxf is not available";
    // The script prints a single line: handle, text, number of leaders, then for each leader line
    // its vertex count and the X of its first vertex, as in "2:-5". Python's %g defaults to six
    // digits, which agrees with num().
    const std::string expected = printed[0];
    dxf::DxfReaderConfiguration config;
    config.Failsafe = false;
    std::shared_ptr<document::CadDocument> doc;
    try {
        doc = dxf::DxfReader::Read(path.string(), &config);
    } catch (const std::exception &e) {
        FAIL() << e.what();
    }
    std::filesystem::remove(path);
    std::shared_ptr<MultiLeader> leader;
    // Keeps the last match, which is unambiguous because the script adds one multileader.
    for (const auto &e : doc->ModelSpace()->Entities().Elements())
        if (auto m = std::dynamic_pointer_cast<MultiLeader>(e)) leader = m;
    ASSERT_NE(leader, nullptr);
    const auto &data = *leader->ContextData();
    char handle[32];
    std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(leader->Handle()));
    std::ostringstream out;
    out << handle << ' ' << data.TextLabel().value_or("") << ' ' << data.LeaderRoots().size() << ' ';
    // The flag spans all roots, not one root at a time, because the script joins the lines of all
    // leaders into one space-separated list.
    bool first = true;
    for (const auto &root : data.LeaderRoots())
        for (const auto &line : root->Lines) {
            out << (first ? "" : " ") << line->Points.size() << ':' << num(line->Points.at(0).X);
            first = false;
        }
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(leader->Style()->Name(), "Standard");
}
