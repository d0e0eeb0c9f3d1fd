// Drawings of other programs (../shared/faults) converted to DWG of every writable version, then
// read by the outside DWG reader (@mlightcad/libdxfrw-web, run by node, its drawing written out
// as DXF) and by ours (converted back to DXF); python3-ezdxf reads both DXF files and must find
// the values of the source: texts outside the code page, true colours reduced to indices, the
// view of an R14 viewport and the vertices of polylines.
#include "document/block_record.h"
#include "document/tables.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"
#include "entities/line.h"
#include "entities/table_entity.h"
#include "exports/conversion_core.h"
#include "outside_reader_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ostrel;
namespace fs = std::filesystem;

namespace {

using outside_test::Shell;

// One line per value the fixtures are about.
const char *kProbe = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
def r(v):
    return round(float(v), 6) + 0.0
for layout in doc.layouts:
    for e in layout:
        t = e.dxftype()
        if t == 'TEXT':
            print('TEXT', e.dxf.text)
        elif t == 'MTEXT':
            print('MTEXT', e.text)
        elif t in ('LINE', 'CIRCLE'):
            print(t, e.dxf.get('color', 256), e.dxf.get('true_color', -1) if doc.dxfversion >= 'AC1018' else -1)
        elif t == 'VIEWPORT':
            c = e.dxf.get('view_center_point', (0, 0))
            print('VIEWPORT', r(c[0]), r(c[1]), r(e.dxf.get('view_height', 0)))
        elif t == 'POLYLINE':
            print('POLYLINE', len(e.vertices), [tuple(r(x) for x in v.dxf.location) for v in e.vertices])
for layer in doc.layers:
    if layer.dxf.name.startswith('L_'):
        print('LAYER', layer.dxf.name, layer.dxf.color)
)PY";

std::set<std::string> Lines(const std::string &text)
{
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

struct Scratch {
    Scratch() : dir(fs::path(testing::TempDir()) / ("dwg_outside_fidelity_" + std::to_string(getpid())))
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "probe.py") << kProbe;
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string operator/(const std::string &name) const { return (dir / name).string(); }
    fs::path dir;
};

const std::string kRoot = OSTREL_SOURCE_DIR;
// ../shared/faults beside the project root, looked for upwards (a worktree sits deeper).
std::string FaultsDir()
{
    for (fs::path p = fs::absolute(kRoot); !p.empty(); p = p.parent_path()) {
        if (fs::is_directory(p.parent_path() / "shared" / "faults"))
            return (p.parent_path() / "shared" / "faults").string() + "/";
        if (p == p.parent_path())
            break;
    }
    return kRoot + "/../shared/faults/";
}

const std::string kFaults = FaultsDir();

// The converted file, or a failure with the reply.
::testing::AssertionResult Convert(const std::string &from, const std::string &to, int version)
{
    char reply[4096] = {};
    if (exports::Exports::ConvertCore(from.c_str(), to.c_str(), reply, sizeof reply, version, false, 0) != 0)
        return ::testing::AssertionFailure() << from << " -> " << to << ": " << reply;
    return ::testing::AssertionSuccess();
}

// What the outside reader reads in the DWG file, as the probe prints it.
std::string Outside(const Scratch &scratch, const std::string &dwg)
{
    const std::string dxf = dwg + ".outside.dxf";
    const std::string read = Shell("LIBDXFRW_WEB_DIR='" + outside_test::OutsideReaderPackage() + "' node '" +
                                   kRoot + "/bridge/tests/tools/dwg_outside_entities.mjs' '" + dwg + "' '" + dxf + "'");
    if (read.rfind("OK ", 0) != 0)
        return "node with @mlightcad/libdxfrw-web (scripts/setup installs it) refused " + dwg + ": " + read;
    return Shell("/usr/bin/python3 '" + scratch / "probe.py" + "' '" + dxf + "'");
}

// What our reader reads in the DWG file, converted back to DXF 2018.
std::string Ours(const Scratch &scratch, const std::string &dwg)
{
    const std::string dxf = dwg + ".ours.dxf";
    if (auto converted = Convert(dwg, dxf, 1032); !converted)
        return converted.message();
    return Shell("/usr/bin/python3 '" + scratch / "probe.py" + "' '" + dxf + "'");
}

// A value one reader must find in the files of the versions from..to. From 2010 on the outside
// reader gives up at the model space's layout record of every file, a commercial program's too,
// and answers failure after reading the entities: it is asked up to 2004 here (2010 on below).
struct Want {
    const char *fixture;
    std::string line;
    int from = 1014, to = 1032;
    bool outside = true, ours = true;
};

const Want kWants[] = {
    {"dwg_cjk_text.dxf", "TEXT Grüße Ø 25 – 中文", 1014, 1018},
    {"dwg_cjk_text.dxf", "MTEXT MText 中文", 1014, 1018},
    {"dwg_cjk_text.dxf", "TEXT Grüße Ø 25 – 中文", 1024, 1032, false, true},
    {"dwg_cjk_text.dxf", "MTEXT MText 中文", 1024, 1032, false, true},
    // ACI 6 carried beside a true colour stays 6; (1,2,3) alone is nearest to index 250. From
    // 2004 on the files keep the true colour too, which the outside reader does not read.
    {"dwg_true_colour.dxf", "LINE 6 -1", 1014, 1015},
    {"dwg_true_colour.dxf", "CIRCLE 250 -1", 1014, 1015},
    {"dwg_true_colour.dxf", "LINE 6 -1", 1018, 1018, true, false},
    {"dwg_true_colour.dxf", "CIRCLE 250 -1", 1018, 1018, true, false},
    {"dwg_true_colour.dxf", "LINE 6 16416775", 1018, 1032, false, true},
    {"dwg_true_colour.dxf", "CIRCLE 250 66051", 1018, 1032, false, true},
    {"dwg_true_colour.dxf", "LAYER L_TRUE 3", 1014, 1015},
    {"dwg_true_colour.dxf", "LAYER L_TRUE 3", 1018, 1032, false, true},
    // The outside reader's DXF leaves paper-space viewports out.
    {"dwg_r14_viewport.dxf", "VIEWPORT 200.0 50.0 200.0", 1014, 1032, false, true},
    // The outside reader looks the vertices of a model-space polyline up among the model
    // space's entities, where no vertex record is (its debug log says "pline vertex not found"):
    // a block's polylines are its test, below.
    {"dwg_polyline_vertices.dxf", "POLYLINE 4 [(200.0, 0.0, 0.0), (210.0, 10.0, 0.0), (220.0, 0.0, 0.0), (230.0, 10.0, 0.0)]",
     1014, 1032, false, true},
    {"dwg_polyline_vertices.dxf", "POLYLINE 4 [(0.0, 0.0, 0.0), (10.0, 5.0, 3.25), (20.0, -5.0, 7.5), (30.0, 0.0, -2.125)]",
     1014, 1032, false, true},
};

const int kVersions[] = {1014, 1015, 1018, 1024, 1027, 1032};

} // namespace

TEST(DwgOutsideFidelity, FixturesComeBackFromEveryVersionInBothReaders)
{
    Scratch scratch;
    std::set<std::string> fixtures;
    for (const Want &want : kWants) fixtures.insert(want.fixture);
    for (const std::string &fixture : fixtures) {
        for (int version : kVersions) {
            SCOPED_TRACE(fixture + " " + std::to_string(version));
            const std::string dwg = scratch / (fixture + std::to_string(version) + ".dwg");
            ASSERT_TRUE(Convert(kFaults + fixture, dwg, version));
            const std::string outside = Outside(scratch, dwg), ours = Ours(scratch, dwg);
            const std::set<std::string> seenOutside = Lines(outside), seenOurs = Lines(ours);
            for (const Want &want : kWants) {
                if (want.fixture != fixture || version < want.from || version > want.to) continue;
                if (want.outside) {
                    EXPECT_TRUE(seenOutside.count(want.line)) << "outside reader lacks \"" << want.line << "\" in:\n" << outside;
                }
                if (want.ours) {
                    EXPECT_TRUE(seenOurs.count(want.line)) << "our reader lacks \"" << want.line << "\" in:\n" << ours;
                }
            }
        }
    }
}

TEST(DwgOutsideFidelity, RecordsTheVersionCannotHoldAreLeftOutNamedAndTheSaveGoesOn)
{
    Scratch scratch;
    // A surface (read from DWG, never written) beside a line, made by python3-ezdxf.
    const std::string source = scratch / "surface.dxf";
    ASSERT_EQ(Shell("/usr/bin/python3 -c \"import ezdxf; d = ezdxf.new('R2018'); m = d.modelspace(); "
                    "m.add_extruded_surface(); m.add_line((0, 0), (1, 1)); d.saveas('" + source + "')\""),
              "")
        << "python3-ezdxf";
    for (int version : {1015, 1032}) {
        SCOPED_TRACE(version);
        const std::string dwg = scratch / ("surface" + std::to_string(version) + ".dwg");
        char reply[4096] = {};
        ASSERT_EQ(exports::Exports::ConvertCore(source.c_str(), dwg.c_str(), reply, sizeof reply, version, false, 0), 0)
            << reply;
        EXPECT_NE(std::string(reply).find("EXTRUDEDSURFACE with handle "), std::string::npos) << reply;
        EXPECT_NE(std::string(reply).find(" is left out of the DWG AC" + std::to_string(version) + " file: "),
                  std::string::npos) << reply;
        dwg::DwgReader reader(dwg);
        reader.Configuration().Failsafe = false;
        const auto doc = reader.Read();
        ASSERT_EQ(doc->ModelSpace()->Entities().Count(), 1u);
        EXPECT_TRUE(std::dynamic_pointer_cast<entities::Line>(doc->ModelSpace()->Entities().Elements()[0]));
        if (version == 1015) {
            const std::string outside = Shell("LIBDXFRW_WEB_DIR='" + outside_test::OutsideReaderPackage() + "' node '" +
                                              kRoot + "/bridge/tests/tools/dwg_outside_entities.mjs' '" + dwg + "'");
            EXPECT_EQ(outside.rfind("OK AC1015 BAD_NONE\nLINE ", 0), 0u) << outside;
        }
    }

    // A table before 2010: left out with its own notice, the line written.
    for (auto version : {document::ACadVersion::AC1015, document::ACadVersion::AC1018}) {
        auto doc = std::make_shared<document::CadDocument>(version);
        auto cells = std::make_shared<document::BlockRecord>("*T1");
        doc->BlockRecords()->Add(cells);
        auto table = std::make_shared<entities::TableEntity>(cells);
        doc->ModelSpace()->Entities().Add(table);
        doc->ModelSpace()->Entities().Add(std::make_shared<entities::Line>(math::XYZ{0, 0, 0}, math::XYZ{1, 1, 0}));
        std::vector<std::string> notes;
        const std::string dwg = scratch / ("table" + std::to_string(static_cast<int>(version)) + ".dwg");
        dwg::DwgWriter::Write(dwg, doc, nullptr, [&](const void *, const io::NotificationEventArgs &e) { notes.push_back(e.Message()); });
        const std::string expected = "ACAD_TABLE with handle " + std::to_string(table->Handle()) + " is left out of the DWG " +
                                     (version == document::ACadVersion::AC1015 ? "AC1015" : "AC1018") +
                                     " file: Tables are written to DWG only from AC1024 on.";
        EXPECT_EQ(std::count(notes.begin(), notes.end(), expected), 1) << ::testing::PrintToString(notes);
        for (const auto &n : notes) EXPECT_EQ(n.find("Invalid entity"), std::string::npos) << n;
        dwg::DwgReader reader(dwg);
        reader.Configuration().Failsafe = false;
        const auto back = reader.Read();
        EXPECT_EQ(back->ModelSpace()->Entities().Count(), 1u);
    }
}

namespace {

// The outside reader's listing of a DWG file (dwg_outside_model.mjs) with the entities of every
// block, its drawing written as DXF into dir.
std::string OutsideListing(const std::string &dwg, const std::string &dir)
{
    return Shell("OUTSIDE_BLOCKS=1 OUTSIDE_DXF_DIR='" + dir + "' LIBDXFRW_WEB_DIR='" + outside_test::OutsideReaderPackage() +
                 "' node '" + kRoot + "/bridge/tests/tools/dwg_outside_model.mjs' '" + dwg + "'");
}

} // namespace

// Heavy polylines in a block, each followed by another entity: the outside reader finds every
// vertex with its values, and the block's chain goes on after each polyline and after an insert
// with attributes (before R2004 it walks on from the last child's link).
TEST(DwgOutsideFidelity, BlockPolylinesComeWithTheirVerticesFromR14To2004)
{
    Scratch scratch;
    const std::string source = scratch / "block_polylines.dxf";
    ASSERT_EQ(Shell("/usr/bin/python3 -c \"import ezdxf; d = ezdxf.new('R2000'); b = d.blocks.new('B1'); "
                    "b.add_polyline2d([(0, 0, 0, 0.5, 0.25), (1, 0, 0.5, 0.5, 0.5), (1, 1, 0, 0, 0)], format='xyseb'); "
                    "b.add_circle((0, 0), 1); "
                    "b.add_polyline3d([(0, 0, 1), (1, 0, 2), (1.5, 1, 3)]); "
                    "b.add_point((5, 5)); "
                    "f = b.add_polyface(); f.append_faces([[(0, 0, 0), (1, 0, 0), (1, 1, 0)], [(0, 0, 0), (1, 1, 0), (0, 1, 1)]]); "
                    "b.add_line((7, 7), (8, 8)); "
                    "a = d.blocks.new('A'); a.add_attdef('TAG', (0, 0)); "
                    "b.add_blockref('A', (0, 0)).add_attrib('TAG', 'v', (0, 0)); "
                    "b.add_circle((3, 3), 2); "
                    "d.modelspace().add_blockref('B1', (0, 0)); d.saveas('" + source + "')\""),
              "")
        << "python3-ezdxf";
    std::ofstream(scratch / "block.py") << R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
r = lambda v: round(float(v), 9) + 0.0
for e in doc.blocks.get('B1'):
    if e.dxftype() == 'POLYLINE':
        print('POLYLINE', e.get_mode(), [(tuple(r(x) for x in v.dxf.location), r(v.dxf.get('bulge', 0)),
              r(v.dxf.get('start_width', 0)), r(v.dxf.get('end_width', 0))) for v in e.vertices if not v.is_face_record])
    else:
        print(e.dxftype())
)PY";
    // The outside reader's DXF writer gives a polyface mesh's face records as vertices at the
    // origin, and leaves inserts in blocks out: both are left to the listing.
    std::string values = Shell("/usr/bin/python3 '" + scratch / "block.py" + "' '" + source + "'");
    ASSERT_NE(values.find("AcDbPolyFaceMesh"), std::string::npos) << values;
    const std::string outDir = scratch / "outside";
    fs::create_directories(outDir);
    // The polyface mesh's 4 vertices and 2 face records.
    const std::vector<std::string> listed = {"IN B1 POLYLINE 3", "IN B1 CIRCLE", "IN B1 POLYLINE 3", "IN B1 POINT",
                                             "IN B1 POLYLINE 6", "IN B1 LINE",   "IN B1 INSERT",     "IN B1 CIRCLE"};
    for (int version : {1014, 1015, 1018}) {
        SCOPED_TRACE(version);
        const std::string name = "block" + std::to_string(version);
        const std::string dwg = scratch / (name + ".dwg");
        ASSERT_TRUE(Convert(source, dwg, version));
        const std::string listing = OutsideListing(dwg, outDir);
        ASSERT_NE(listing.find("\nOK AC" + std::to_string(version) + " "), std::string::npos)
            << "node with @mlightcad/libdxfrw-web (scripts/setup installs it) refused " << dwg << ":\n" << listing;
        std::vector<std::string> inB1;
        std::istringstream in(listing);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("IN B1 ", 0) == 0) inB1.push_back(line);
        EXPECT_EQ(inB1, listed) << listing;
        // Vertex values through the outside reader's DXF, and through ours.
        std::string outside = Shell("/usr/bin/python3 '" + scratch / "block.py" + "' '" + outDir + "/" + name + ".dxf'");
        for (const std::string &line : Lines(values)) {
            if (line == "INSERT") continue;
            if (line.find("AcDbPolyFaceMesh") != std::string::npos) {
                EXPECT_NE(outside.find(line.substr(0, line.size() - 1)), std::string::npos) << line << "\n" << outside;
                continue;
            }
            EXPECT_TRUE(Lines(outside).count(line)) << line << "\n" << outside;
        }
        const std::string ours = dwg + ".ours.dxf";
        ASSERT_TRUE(Convert(dwg, ours, 1032));
        EXPECT_EQ(Shell("/usr/bin/python3 '" + scratch / "block.py" + "' '" + ours + "'"), values);
    }
}

// A drawing of python3-ezdxf's making (lines, texts, a dimension, a second layout with a
// viewport) written from 2010 on: the outside reader reads it as far as it reads a commercial
// program's file of the version, and finds every entity and value; so does ours.
TEST(DwgOutsideFidelity, EzdxfDrawingFrom2010OnIsReadWholeByTheOutsideReader)
{
    Scratch scratch;
    const std::string source = scratch / "ezdxf_layouts.dxf";
    ASSERT_EQ(Shell("/usr/bin/python3 -c \"import ezdxf; d = ezdxf.new('R2018', setup=True); m = d.modelspace(); "
                    "m.add_line((0, 0), (10, 10)); m.add_line((2.5, 3), (4, 5.25)); "
                    "m.add_text('Hello', dxfattribs={'height': 2.5}).set_placement((1, 1)); "
                    "m.add_mtext('Multi line', dxfattribs={'char_height': 2}).set_location((5, 5)); "
                    "m.add_linear_dim(base=(0, 5), p1=(0, 0), p2=(10, 0)).render(); "
                    "s = d.layouts.new('Sheet1'); "
                    "s.add_viewport(center=(100, 100), size=(150, 100), view_center_point=(5, 5), view_height=20); "
                    "d.saveas('" + source + "')\""),
              "")
        << "python3-ezdxf";
    // Model-space values, one line each.
    std::ofstream(scratch / "values.py") << R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
r = lambda p: tuple(round(float(x), 9) + 0.0 for x in p)
for e in doc.modelspace():
    t = e.dxftype()
    if t == 'LINE':
        print('LINE', r(e.dxf.start), r(e.dxf.end))
    elif t == 'TEXT':
        print('TEXT', e.dxf.text, r(e.dxf.insert), e.dxf.height)
    elif t == 'MTEXT':
        print('MTEXT', e.text, r(e.dxf.insert))
)PY";
    const std::string values = Shell("/usr/bin/python3 '" + scratch / "values.py" + "' '" + source + "'");
    ASSERT_EQ(Lines(values).size(), 4u) << values;

    const std::string outDir = scratch / "outside";
    fs::create_directories(outDir);
    auto statusOf = [](const std::string &listing) {
        std::istringstream in(listing);
        std::string line;
        std::getline(in, line); // FILE
        std::getline(in, line);
        return line;
    };
    const std::multiset<std::string> model = {"LINE 0", "LINE 0", "TEXT 0", "MTEXT 0", "DIMENSION 0"};
    const struct {
        int version;
        const char *sample;
    } kCases[] = {{1024, "line_2010.dwg"}, {1027, "line_2013.dwg"}, {1032, "line_2018.dwg"}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.version);
        const std::string name = "ezdxf" + std::to_string(c.version);
        const std::string dwg = scratch / (name + ".dwg");
        ASSERT_TRUE(Convert(source, dwg, c.version));
        const std::string listing = OutsideListing(dwg, outDir);
        const std::string sample = OutsideListing(kFaults + "../dwg-samples/" + c.sample, outDir);
        const std::string ac = " AC" + std::to_string(c.version) + " ";
        ASSERT_TRUE(listing.find("\nOK" + ac) != std::string::npos || listing.find("\nPARTIAL" + ac) != std::string::npos)
            << "node with @mlightcad/libdxfrw-web (scripts/setup installs it) refused " << dwg << ":\n" << listing;
        EXPECT_EQ(statusOf(listing), statusOf(sample)) << listing << sample;
        std::multiset<std::string> seen, inBlocks;
        std::istringstream in(listing);
        std::string line;
        std::getline(in, line);
        std::getline(in, line);
        while (std::getline(in, line)) (line.rfind("IN ", 0) == 0 ? inBlocks : seen).insert(line);
        EXPECT_EQ(seen, model) << listing;
        EXPECT_EQ(inBlocks.count("IN *Paper_Space0 VIEWPORT"), 1u) << listing;
        // The dimension's block with its lines, arrows and text.
        EXPECT_GE(inBlocks.count("IN *D1 LINE"), 2u) << listing;
        EXPECT_EQ(inBlocks.count("IN *D1 MTEXT"), 1u) << listing;
        // The outside reader lists the model space last entity first.
        EXPECT_EQ(Lines(Shell("/usr/bin/python3 '" + scratch / "values.py" + "' '" + outDir + "/" + name + ".dxf'")),
                  Lines(values));
        const std::string ours = dwg + ".ours.dxf";
        ASSERT_TRUE(Convert(dwg, ours, 1032));
        EXPECT_EQ(Shell("/usr/bin/python3 '" + scratch / "values.py" + "' '" + ours + "'"), values);
    }
}
