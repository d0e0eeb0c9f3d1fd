// Outside check of the symbol-table records: tables that python3-ezdxf makes for R2000 and R2018
// go through a DWG objects section and back to DXF, and ezdxf reads the same entries with the
// same attributes from both files.
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "dwg_object_support.h"
#include "dwg/dwg_document_builder.h"

#include "ezdxf_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace ostrel;
namespace fs = std::filesystem;

namespace {

// Takes the version and the output path as arguments and saves a drawing with custom entries in
// the tables that kCompare walks. Order matters where entries name each other: the Romans style is
// made before GASLINE and Arch use it, and both line types come before the layers that name them.
// The script has no print of its own, so a good run leaves the output empty, which the test relies
// on.
const char *kMake = R"PY(
import sys, ezdxf
from ezdxf.math import Vec3
version, path = sys.argv[1], sys.argv[2]
doc = ezdxf.new(version, setup=True)
doc.styles.new('Romans', dxfattribs={'font': 'romans.shx', 'height': 2.5, 'width': 0.8,
                                     'oblique': 12.0, 'generation_flags': 2, 'last_height': 1.75})
doc.linetypes.add('DASHDOTX', [1.0, 0.5, -0.25, 0.0, -0.25])
doc.linetypes.add('GASLINE', pattern='A,.5,-.2,["GAS",Romans,S=.1,U=0.0,X=-0.1,Y=-.05],-.25',
                  description='Gas line ---- GAS ----', length=1.0)
doc.layers.add('Walls', color=1, linetype='DASHDOTX', lineweight=13)
w = doc.layers.add('Hidden', color=5, linetype='GASLINE', lineweight=50)
w.off(); w.lock(); w.dxf.plot = 0; w.freeze()
doc.layers.add('Truecolor', true_color=ezdxf.rgb2int((10, 200, 30)))
doc.appids.new('MIRELKAN')
doc.ucs.new('Tilted', dxfattribs={'origin': (1, 2, 3), 'xaxis': (0, 1, 0), 'yaxis': (0, 0, 1)})
doc.views.new('Front', dxfattribs={'height': 12, 'width': 20, 'center': (3, 4), 'direction': (0, -1, 0),
                                   'target': (1, 1, 0), 'focal_length': 35, 'view_twist': 5})
blk = doc.blocks.new('Door', base_point=(1, 2, 3))
blk.add_line((0, 0), (1, 1))
ds = doc.dimstyles.new('Arch')
ds.dxf.dimscale = 2.0; ds.dxf.dimasz = 0.25; ds.dxf.dimtxt = 0.3; ds.dxf.dimdec = 3
ds.dxf.dimclrd = 3; ds.dxf.dimtad = 1; ds.dxf.dimgap = 0.12; ds.dxf.dimpost = '<> mm'
ds.dxf.dimtxsty = 'Romans'
doc.saveas(path)
)PY";

// Prints the table entries and attributes of the first file that the second (through DWG)
// gives otherwise and the third (written straight back) does not.
const char *kCompare = R"PY(
import sys, ezdxf, math
docs = [ezdxf.readfile(p) for p in sys.argv[1:4]]
def same(x, y):
    if not isinstance(x, str) and hasattr(x, '__iter__'):
        x, y = tuple(x), tuple(y)
        return len(x) == len(y) and all(same(p, q) for p, q in zip(x, y))
    if isinstance(x, float) or isinstance(y, float):
        return math.isclose(float(x), float(y), rel_tol=1e-9, abs_tol=1e-9)
    return str(x) == str(y)
# Handles differ between files; the objects they name are checked where they are written.
def kept(key):
    return key not in ('handle', 'owner', 'layout') and not key.endswith('_handle')
def entries(doc, table):
    out = {}
    for e in getattr(doc, table):
        attribs = {k: v for k, v in e.dxfattribs().items() if kept(k)}
        if table == 'linetypes' and e.pattern_tags.tags:
            attribs['pattern'] = [t.value for t in e.pattern_tags.tags if t.code not in (340,)]
        out[e.dxf.name.upper()] = attribs
    return out
count = 0
for table in ('layers', 'linetypes', 'styles', 'views', 'ucs', 'appids', 'dimstyles', 'block_records'):
    a, b, c = (entries(d, table) for d in docs)
    for name, attribs in a.items():
        count += 1
        if name not in b:
            if name in c: print(table, name, 'missing')
            continue
        for key, value in attribs.items():
            bv, cv = b[name].get(key), c.get(name, {}).get(key)
            if (bv is None or not same(value, bv)) and cv is not None and same(value, cv):
                print(table, name, key, repr(value), repr(bv))
print('COMPARED', count)
)PY";

// The arguments arrive as one string, separated by single spaces, and the scripts see them from
// sys.argv[1] on.
std::string RunScript(const std::string &script, const std::string &args)
{
    return ostrel_test::runPython(script, args, true);
}

} // namespace

// Three files per version: a comes from ezdxf, c is a read and written straight back, and b went
// through the objects section in between. A difference counts only where c still agrees with a, so
// a loss in the DXF reader or writer is not blamed on the records. If the Walls line weight of 13
// is something else in b, it is reported only when c still shows 13.
TEST(DwgTableRecordsEzdxf, TablesGoThroughDwgAndBack)
{
    // The process id keeps test processes that run side by side out of each other's files;
    // remove_all then clears what an earlier run with the same id may have left.
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_table_records_ezdxf_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const struct {
        const char *name;
        document::ACadVersion version;
    } versions[] = {{"R2000", document::ACadVersion::AC1015}, {"R2018", document::ACadVersion::AC1032}};
    for (const auto &[version, acad] : versions) {
        SCOPED_TRACE(version);
        const std::string a = (dir / (std::string(version) + "_a.dxf")).string();
        const std::string b = (dir / (std::string(version) + "_b.dxf")).string();
        const std::string c = (dir / (std::string(version) + "_c.dxf")).string();
        ASSERT_EQ(RunScript(kMake, std::string(version) + " " + a), "") << "python3-ezdxf";
        ASSERT_TRUE(fs::exists(a)) << "python3-ezdxf";

        dxf::DxfReaderConfiguration config;
        config.Failsafe = false;
        auto doc = dxf::DxfReader::Read(a, &config);
        // Written before the section is made, so c shows the document just as the DXF reader left
        // it.
        dxf::DxfWriter::Write(c, doc, false);
        // The objects section of the document read back into a document with its header.
        auto section = dwg_test::WriteObjectsSection(*doc, acad);
        auto back = std::make_shared<document::CadDocument>(false);
        back->SetHeader(std::make_shared<document::CadHeader>(*back));
        back->Header()->SetVersion(acad);
        dwg::DwgDocumentBuilder builder(acad, *back, {});
        // Only the objects section is read here, without a file header, so the builder has to be
        // given the handles of the two space blocks. The source's handles fit because the
        // section's map is keyed by them.
        builder.HeaderHandles->SetHandle("MODEL_SPACE", doc->ModelSpace()->Handle());
        builder.HeaderHandles->SetHandle("PAPER_SPACE", doc->PaperSpace()->Handle());
        // The reader is a temporary that lives until the end of this statement; what it read stays
        // with the builder for BuildDocument below.
        dwg::DwgObjectReader(acad, builder,
                             dwg::DwgStreamReaderBase::GetStreamHandler(
                                 acad, std::make_shared<io::MemoryStream>(section.Stream->ToArray()),
                                 io::TextEncoding::Windows1252()),
                             dwg_test::StartHandles(*doc), section.Map, back->Classes())
            .Read();
        builder.BuildDocument();
        ASSERT_TRUE(back);
        dxf::DxfWriter::Write(b, back, false);

        // The order a, b, c matters: the script takes the second file as the one under test and
        // the third as the control.
        const std::string out = RunScript(kCompare, a + " " + b + " " + c);
        // The script prints the COMPARED line last, so everything before it is difference lines,
        // and the number starts nine characters on, the length of "COMPARED " with its space. A
        // script that stopped early never prints it, and its output then becomes the failure
        // message.
        const size_t last = out.rfind("COMPARED ");
        ASSERT_NE(last, std::string::npos) << out;
        // Without entries there would be no difference lines either, and the test would pass
        // having compared nothing; the count rules that out.
        EXPECT_GT(std::stoi(out.substr(last + 9)), 30) << out;
        // Left aside: $DIMATFIT, which the record always carries as 3; the colour index that a
        // true-colour layer shows where true colours are not read, which the R2004+ colour
        // field does not carry.
        std::istringstream lines(out.substr(0, last));
        for (std::string line; std::getline(lines, line);) {
            // A line starts with table, entry and attribute, as in "layers TRUECOLOR color". The
            // script upper-cases entry names, hence the spelling tested below. For a lost entry
            // the third word is "missing", which matches neither exception, so it fails.
            std::istringstream words(line);
            std::string table, name, key;
            words >> table >> name >> key;
            // The colour exception starts at AC1018, so in the R2000 run the colour of that layer
            // still has to match.
            const bool aside = (table == "dimstyles" && key == "dimatfit") ||
                               (acad >= document::ACadVersion::AC1018 && table == "layers" && key == "color" &&
                                name == "TRUECOLOR");
            EXPECT_TRUE(aside) << line;
        }
    }
    // Reached when EXPECT checks fail too, but a failed ASSERT returns earlier and leaves the
    // files in place.
    fs::remove_all(dir);
}
