// Outside checks of the modeler records: solids, regions and bodies that python3-ezdxf makes in
// R2000 (SAT) and R2018 (SAB in the data storage) go DXF -> DWG -> DXF and ezdxf finds the same
// ACIS data; the outside DWG reader (@mlightcad/libdxfrw-web, run by node) reads our files of
// solids and lines from AC1015 to AC1032, and its lines are those ezdxf reads from our DXF.
#include "document/layout.h"
#include "document/text_style.h"
#include "document/tables.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg/dwg_writer.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "outside_reader_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace ostrel;
using document::ACadVersion;
namespace fs = std::filesystem;

namespace {

const char *kMake = R"PY(
import sys, ezdxf
version, path = sys.argv[1], sys.argv[2]
doc = ezdxf.new(version)
msp = doc.modelspace()
for i, make in enumerate((msp.add_3dsolid, msp.add_region, msp.add_body, msp.add_3dsolid)):
    e = make()
    if version >= 'R2013':
        e.sab = b'ACIS BinaryFile' + bytes(range(256)) * (i + 1) + b'End-of-ASM-data'
    else:
        e.sat = ['700 0 1 0', '@6 ezdxf @12 ACIS 700 NT @24 Mon Dec 28 10:00:00 2026',
                 '1 9.9999999999999995e-07 1e-10', 'body $-1 -1 $-1 $1 $-1 $-1 #',
                 'lump $-1 -1 $-1 $-1 $2 $0 # shape %d' % i, 'End-of-ACIS-data']
for i in range(5):
    msp.add_line((i, 0, 0), (i, 10, 1), dxfattribs={'layer': 'L%d' % (i % 2)})
doc.saveas(path)
)PY";

// Per modeler entity of each file, in model-space order: its type and its ACIS data.
const char *kAcis = R"PY(
import sys, ezdxf, hashlib
for path in sys.argv[1:]:
    doc = ezdxf.readfile(path)
    for e in doc.modelspace():
        if e.dxftype() in ('3DSOLID', 'REGION', 'BODY'):
            data = e.sab if e.has_binary_data else '\n'.join(e.sat).encode()
            print(e.dxftype(), len(data), hashlib.sha1(data).hexdigest())
    print('--')
)PY";

const char *kLines = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace().query('LINE'):
    print('LINE', e.dxf.handle.upper(), e.dxf.layer)
)PY";

std::string Shell(const std::string &command)
{
    std::string out;
    if (FILE *p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

struct Scratch {
    Scratch() : dir(fs::path(testing::TempDir()) / ("dwg_modeler_outside_" + std::to_string(getpid())))
    {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Scratch() { fs::remove_all(dir); }
    std::string Script(const char *name, const char *text) const
    {
        const std::string path = (dir / name).string();
        std::ofstream(path) << text;
        return path;
    }
    std::string operator/(const std::string &name) const { return (dir / name).string(); }
    fs::path dir;
};

std::shared_ptr<document::CadDocument> ReadDxf(const std::string &path)
{
    return dxf::DxfReader::Read(path, nullptr);
}

std::shared_ptr<document::CadDocument> ReadDwg(const std::string &path)
{
    dwg::DwgReader reader(path);
    reader.Configuration().Failsafe = false;
    return reader.Read();
}

} // namespace

TEST(DwgModelerOutside, EzdxfSolidsGoThroughDwgWithTheirAcisData)
{
    Scratch scratch;
    const std::string acis = scratch.Script("acis.py", kAcis);
    const std::string make = scratch.Script("make.py", kMake);
    for (const auto &[name, version] : {std::pair{"R2000", ACadVersion::AC1015}, std::pair{"R2018", ACadVersion::AC1032}}) {
        SCOPED_TRACE(name);
        const std::string source = scratch / (std::string(name) + ".dxf");
        const std::string dwg = scratch / (std::string(name) + ".dwg");
        const std::string back = scratch / (std::string(name) + "_back.dxf");
        ASSERT_EQ(Shell("/usr/bin/python3 '" + make + "' " + name + " '" + source + "'"), "") << "python3-ezdxf";
        auto doc = ReadDxf(source);
        doc->Header()->SetVersion(version);
        dwg::DwgWriter::Write(dwg, doc);
        auto read = ReadDwg(dwg);
        read->Header()->SetVersion(version);
        dxf::DxfWriter::Write(back, read, false);
        const std::string out = Shell("/usr/bin/python3 '" + acis + "' '" + source + "' '" + back + "'");
        const size_t split = out.find("--\n");
        ASSERT_NE(split, std::string::npos) << "python3-ezdxf: " << out;
        const std::string before = out.substr(0, split), after = out.substr(split + 3);
        EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 4) << before;
        EXPECT_EQ(after, before + "--\n");
    }
}

TEST(DwgModelerOutside, OutsideReaderReadsOurFilesOfSolidsAndLines)
{
    Scratch scratch;
    const std::string make = scratch.Script("make.py", kMake);
    const std::string lines = scratch.Script("lines.py", kLines);
    const std::string package = outside_test::OutsideReaderPackage();
    const std::string tools = std::string(OSTREL_SOURCE_DIR) + "/bridge/tests/tools/";
    const std::pair<const char *, ACadVersion> versions[] = {{"R2000", ACadVersion::AC1015}, {"R2004", ACadVersion::AC1018},
                                                             {"R2010", ACadVersion::AC1024}, {"R2013", ACadVersion::AC1027},
                                                             {"R2018", ACadVersion::AC1032}};
    for (const auto &[name, version] : versions) {
        SCOPED_TRACE(name);
        const std::string source = scratch / (std::string(name) + ".dxf");
        const std::string dwg = scratch / (std::string(name) + ".dwg");
        const std::string ours = scratch / (std::string(name) + "_ours.dxf");
        ASSERT_EQ(Shell("/usr/bin/python3 '" + make + "' " + name + " '" + source + "'"), "") << "python3-ezdxf";
        auto doc = ReadDxf(source);
        doc->Header()->SetVersion(version);
        // The outside reader takes the pre-R2007 text-style fields from R2007 files too; a style
        // with a font and a last height, as other programs write it, keeps it within the record.
        if (auto standard = (*doc->TextStyles())["Standard"]) {
            standard->SetFilename("txt");
            standard->SetLastHeight(2.5);
        }
        // From R2007 the outside reader takes a layout's tab order from the text stream, so it
        // reads every later layout field one place late and its handles from where those reads
        // end; in ezdxf's layouts (no page setup name, empty extents) that runs past the record's
        // end. A page setup name gives the record the room.
        if (version > ACadVersion::AC1018)
            for (const auto &layout : doc->Layouts()->Items())
                layout->SetPageName("Outside check");
        dwg::DwgWriter::Write(dwg, doc);
        dxf::DxfWriter::Write(ours, doc, false);

        const std::string json = Shell("LIBDXFRW_WEB_DIR='" + package + "' node '" + tools + "dwg_outside_read.mjs' '" + dwg + "'");
        EXPECT_NE(json.find("\"ok\":true"), std::string::npos) << "@mlightcad/libdxfrw-web (node): " << json;
        const std::string listed =
            Shell("LIBDXFRW_WEB_DIR='" + package + "' node '" + tools + "dwg_outside_entities.mjs' '" + dwg + "'");
        ASSERT_EQ(listed.rfind("OK ", 0), 0u) << "@mlightcad/libdxfrw-web (node): " << listed;
        std::multiset<std::string> outside, ezdxf;
        std::istringstream a(listed.substr(listed.find('\n') + 1));
        for (std::string line; std::getline(a, line);)
            if (line.rfind("LINE ", 0) == 0) outside.insert(line);
        std::istringstream b(Shell("/usr/bin/python3 '" + lines + "' '" + ours + "'"));
        for (std::string line; std::getline(b, line);)
            if (!line.empty()) ezdxf.insert(line);
        EXPECT_EQ(ezdxf.size(), 5u) << "python3-ezdxf";
        EXPECT_EQ(outside, ezdxf);
    }
}
