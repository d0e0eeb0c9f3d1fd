// Outside check of the header section: headers that python3-ezdxf makes for R2000 and R2018
// go through DWG and back to DXF, and ezdxf reads the same variables from both files.
#include "document/tables.h"
#include "dwg/dwg_header_section.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"

#include "ezdxf_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace ostrel;
using namespace ostrel::dwg;
namespace fs = std::filesystem;

namespace {

const char *kMake = R"PY(
import sys, ezdxf
version, path = sys.argv[1], sys.argv[2]
doc = ezdxf.new(version)
h = doc.header
values = {
    '$LTSCALE': 2.5, '$TEXTSIZE': 3.5, '$TRACEWID': 0.25, '$FILLETRAD': 1.25, '$CHAMFERA': 0.5,
    '$CHAMFERB': 0.75, '$ANGBASE': 0.5, '$PDMODE': 3, '$PDSIZE': 0.2, '$PLINEWID': 0.1,
    '$USERI1': 11, '$USERI5': -5, '$USERR2': 2.25, '$ORTHOMODE': 1, '$MIRRTEXT': 1, '$FILLMODE': 0,
    '$LUNITS': 4, '$LUPREC': 6, '$AUNITS': 1, '$AUPREC': 3, '$INSUNITS': 4, '$MEASUREMENT': 1,
    '$EXTMIN': (-1, -2, 0), '$EXTMAX': (100, 50, 3), '$LIMMIN': (-10, -5), '$LIMMAX': (420, 297),
    '$INSBASE': (1, 2, 3), '$ELEVATION': 1.5, '$CELTSCALE': 0.5, '$SPLINESEGS': 12, '$SURFU': 9,
    '$DIMSCALE': 2.0, '$DIMASZ': 0.3, '$DIMTXT': 0.35, '$DIMEXO': 0.1, '$DIMDEC': 3, '$DIMTAD': 1,
    '$DIMGAP': 0.12, '$DIMCLRD': 3, '$DIMCLRT': 5, '$DIMLFAC': 1.5, '$DIMTOL': 1, '$DIMALTF': 10.0,
    '$CECOLOR': 4, '$CELWEIGHT': 25, '$LWDISPLAY': 1, '$PSLTSCALE': 0, '$TILEMODE': 1,
    '$MAXACTVP': 48, '$ATTMODE': 2, '$SKETCHINC': 0.5, '$CMLSCALE': 10.0, '$HALOGAP': 5,
    '$TREEDEPTH': 2020, '$SHADEDIF': 60,
}
for name, value in values.items():
    h[name] = value
if version >= 'R2007':
    h['$LATITUDE'] = 52.5
    h['$LONGITUDE'] = 13.25
    h['$STEPSPERSEC'] = 12.0
    h['$LENSLENGTH'] = 35.0
doc.saveas(path)
)PY";

// Prints the variables of the first file that the second (through DWG) gives otherwise and
// the third (written straight back) does not.
const char *kCompare = R"PY(
import sys, ezdxf, math
a, b, c = (ezdxf.readfile(p).header for p in sys.argv[1:4])
def same(x, y):
    if not isinstance(x, str) and hasattr(x, '__iter__'):
        x, y = tuple(x), tuple(y)
        return len(x) == len(y) and all(same(p, q) for p, q in zip(x, y))
    if isinstance(x, float) or isinstance(y, float):
        return math.isclose(float(x), float(y), rel_tol=1e-9, abs_tol=1e-9)
    return str(x) == str(y)
def differs(h, name):
    return name not in h or not same(a[name], h[name])
names = list(a.varnames())
print('COMPARED', len(names))
for name in sorted(names):
    if differs(b, name) and not differs(c, name):
        print(name, repr(a[name]), repr(b[name]) if name in b else 'missing')
)PY";

std::string RunScript(const std::string &script, const std::string &args)
{
    return ostrel_test::runPython(script, args, true);
}

} // namespace

TEST(DwgHeaderEzdxf, HeadersGoThroughDwgAndBack)
{
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_header_ezdxf_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char *version : {"R2000", "R2018"}) {
        SCOPED_TRACE(version);
        const std::string a = (dir / (std::string(version) + "_a.dxf")).string();
        const std::string b = (dir / (std::string(version) + "_b.dxf")).string();
        ASSERT_EQ(RunScript(kMake, std::string(version) + " " + a), "") << "python3-ezdxf";
        ASSERT_TRUE(fs::exists(a)) << "python3-ezdxf";

        const std::string c = (dir / (std::string(version) + "_c.dxf")).string();
        dxf::DxfReaderConfiguration config;
        config.Failsafe = false;
        auto doc = dxf::DxfReader::Read(a, &config);
        dxf::DxfWriterConfiguration all;
        all.WriteAllHeaderVariables = true;
        dxf::DxfWriter::Write(c, doc, false, &all);
        auto section = std::make_shared<io::MemoryStream>();
        DwgHeaderWriter(section, doc, io::TextEncoding::Windows1252()).Write();
        const auto v = doc->Header()->Version();
        auto header = std::make_shared<document::CadHeader>();
        header->SetCodePage(doc->Header()->CodePage());
        auto reader = DwgStreamReaderBase::GetStreamHandler(v, std::make_shared<io::MemoryStream>(section->ToArray()),
                                                            io::TextEncoding::Windows1252());
        std::shared_ptr<DwgHeaderHandlesCollection> handles;
        DwgHeaderReader(v, std::move(reader), *header).Read(doc->Header()->MaintenanceVersion(), handles);
        // The current objects come back by name once the objects are read; they keep theirs here.
        header->SetDocument(doc.get());
        doc->SetHeader(header);
        dxf::DxfWriter::Write(b, doc, false, &all);

        const std::string out = RunScript(kCompare, a + " " + b + " " + c);
        ASSERT_EQ(out.rfind("COMPARED ", 0), 0u) << out;
        // Left aside: the arrow blocks and dimension line types, written as handle 0; the current
        // dimension style, named through its handle once the objects are read; the required
        // versions, written as 0; the universal dates, which the section does not carry.
        std::istringstream lines(out.substr(out.find('\n') + 1));
        std::set<std::string> lost;
        for (std::string line; std::getline(lines, line);)
            lost.insert(line.substr(0, line.find(' ')));
        const std::set<std::string> aside = {"$DIMBLK1", "$DIMBLK2",  "$DIMLTYPE",          "$DIMLTEX1",
                                             "$DIMLTEX2", "$DIMSTYLE", "$REQUIREDVERSIONS", "$TDUCREATE",
                                             "$TDUUPDATE"};
        for (const auto &name : lost)
            EXPECT_TRUE(aside.count(name)) << out;
    }
    fs::remove_all(dir);
}
