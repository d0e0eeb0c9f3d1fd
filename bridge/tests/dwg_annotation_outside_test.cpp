// Outside checks of the multileader records: multileaders and a style that python3-ezdxf makes
// in an R2018 DXF go through whole DWG files and back to DXF, ezdxf audits the result and reads
// the same multileaders, and the outside DWG reader (@mlightcad/libdxfrw-web) reads our files.
#include "document/layout.h"
#include "dwg/dwg_reader.h"
#include "dwg/dwg_writer.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "entities/multileader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace ostrel;
namespace fs = std::filesystem;

namespace {

const char *kMake = R"PY(
import sys, ezdxf
from ezdxf.math import Vec2
from ezdxf.render import mleader
doc = ezdxf.new('R2018', setup=True)
style = doc.mleader_styles.duplicate_entry('Standard', 'Callout')
style.dxf.char_height = 0.5
style.dxf.landing_gap_size = 0.2
style.dxf.arrow_head_size = 0.4
msp = doc.modelspace()
for i in range(3):
    ml = msp.add_multileader_mtext('Callout')
    ml.set_content(f'Note {i}\\PSecond line', char_height=0.5)
    ml.add_leader_line(mleader.ConnectionSide.left, [Vec2(i * 10 - 4, -4)])
    ml.add_leader_line(mleader.ConnectionSide.right, [Vec2(i * 10 + 6, -3)])
    ml.build(insert=Vec2(i * 10, 0))
blk = doc.blocks.new('MARK')
blk.add_circle((0, 0), 1)
blk.add_attdef('NO', (0, 0), dxfattribs={'height': 0.5})
mb = msp.add_multileader_block('Standard')
mb.set_content(name='MARK', scale=2)
mb.set_attribute('NO', '12')
mb.add_leader_line(mleader.ConnectionSide.left, [Vec2(40, -5)])
mb.build(insert=Vec2(45, 0))
msp.add_line((0, 0), (5, 5))
msp.add_circle((3, 3), 2)
doc.saveas(sys.argv[1])
)PY";

// Audits the file, then prints one line per multileader (sorted) and one count per entity kind.
const char *kRead = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
for e in auditor.errors:
    print('AUDIT', e.code, e.message)
def r(v):
    return round(float(v), 6) + 0.0
def p(v):
    return tuple(r(c) for c in v)
lines, counts = [], {}
for e in doc.modelspace():
    counts[e.dxftype()] = counts.get(e.dxftype(), 0) + 1
    if e.dxftype() != 'MULTILEADER':
        continue
    c = e.context
    style = doc.entitydb.get(e.dxf.style_handle)
    leaders = [(p(l.last_leader_point), p(l.dogleg_vector), r(l.dogleg_length), [[p(v) for v in ln.vertices] for ln in l.lines]) for l in c.leaders]
    text = c.mtext.default_content if c.mtext else None
    block = None
    if c.block:
        record = doc.entitydb.get(c.block.block_record_handle)
        block = (record.dxf.name if record else None, p(c.block.insert), p(c.block.scale), tuple(r(x) for x in c.block._matrix))
    attribs = [a.text for a in e.block_attribs]
    lines.append(repr((style.dxf.name if style else None, text, block, attribs, leaders, r(c.char_height),
                       r(c.arrow_head_size), r(c.landing_gap_size), p(c.base_point))))
for line in sorted(lines):
    print('ML', line)
styles = sorted((n, r(s.dxf.char_height), r(s.dxf.arrow_head_size), r(s.dxf.landing_gap_size)) for n, s in doc.mleader_styles)
print('STYLES', styles)
for k in sorted(counts):
    print('COUNT', k, counts[k])
)PY";

std::string RunCommand(const std::string &command)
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

std::string Lines(const std::string &out, const std::string &prefix)
{
    std::istringstream in(out);
    std::string all;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) all += line + "\n";
    return all;
}

} // namespace

TEST(DwgAnnotationOutside, EzdxfMultileadersGoThroughDwgAndBack)
{
    const fs::path dir = fs::path(testing::TempDir()) / ("dwg_annotation_outside_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string make = (dir / "make.py").string(), read = (dir / "read.py").string();
    std::ofstream(make) << kMake;
    std::ofstream(read) << kRead;
    const std::string source = (dir / "source.dxf").string();
    ASSERT_EQ(RunCommand("/usr/bin/python3 '" + make + "' '" + source + "'"), "") << "python3-ezdxf";
    const std::string original = RunCommand("/usr/bin/python3 '" + read + "' '" + source + "'");
    ASSERT_NE(original.find("COUNT MULTILEADER 4"), std::string::npos) << "python3-ezdxf: " << original;

    // Our DXF path alone, the reference of what the DWG files must keep.
    dxf::DxfReaderConfiguration config;
    config.Failsafe = false;
    const std::string direct = (dir / "direct.dxf").string();
    dxf::DxfWriter::Write(direct, dxf::DxfReader::Read(source, &config), false);
    const std::string reference = RunCommand("/usr/bin/python3 '" + read + "' '" + direct + "'");
    // The text multileaders come through our DXF path as ezdxf wrote them.
    std::istringstream texts(Lines(original, "ML ('Callout'"));
    for (std::string line; std::getline(texts, line);)
        EXPECT_NE(reference.find(line), std::string::npos) << line;
    const std::string package = std::string(OSTREL_SOURCE_DIR) + "/build/node_modules/@mlightcad/libdxfrw-web";
    for (document::ACadVersion version : {document::ACadVersion::AC1018, document::ACadVersion::AC1024,
                                          document::ACadVersion::AC1027, document::ACadVersion::AC1032}) {
        const std::string name = dwg::VersionName(version);
        SCOPED_TRACE(name);
        dxf::DxfReaderConfiguration config;
        config.Failsafe = false;
        auto doc = dxf::DxfReader::Read(source, &config);
        doc->Header()->SetVersion(version);
        // From R2007 the outside reader takes a layout's tab order from the text stream, so it
        // reads every later layout field one place late and its handles from where those reads
        // end; in ezdxf's layouts (no page setup name, empty extents) that runs past the record's
        // end. A page setup name gives the record the room.
        if (version > document::ACadVersion::AC1018)
            for (const auto &layout : doc->Layouts()->Items())
                layout->SetPageName("Outside check");
        const std::string dwgPath = (dir / (name + ".dwg")).string();
        std::vector<std::string> notes;
        dwg::DwgWriter::Write(dwgPath, doc, nullptr,
                              [&](const void *, const io::NotificationEventArgs &n) { notes.push_back(n.Message()); });
        for (const auto &n : notes)
            EXPECT_EQ(n.find("MultiLeader"), std::string::npos) << n;
        auto blockLeader = [](const document::CadDocument &d) -> std::shared_ptr<entities::MultiLeader> {
            for (const auto &e : d.ModelSpace()->Entities().Elements())
                if (auto m = std::dynamic_pointer_cast<entities::MultiLeader>(e);
                    m && m->ContentType() == document::LeaderContentType::Block)
                    return m;
            return nullptr;
        };

        dwg::DwgReader reader(dwgPath);
        reader.Configuration().Failsafe = false;
        auto back = reader.Read();
        // The block multileader keeps in DWG what the DXF reader gave it.
        auto before = blockLeader(*doc), after = blockLeader(*back);
        ASSERT_TRUE(before && after);
        const auto &bc = *before->ContextData(), &ac = *after->ContextData();
        EXPECT_EQ(ac.HasContentsBlock(), bc.HasContentsBlock());
        EXPECT_EQ(!!ac.BlockContent(), !!bc.BlockContent());
        if (ac.BlockContent() && bc.BlockContent()) {
            EXPECT_EQ(ac.BlockContent()->Name(), bc.BlockContent()->Name());
        }
        EXPECT_EQ(ac.BlockContentLocation(), bc.BlockContentLocation());
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(ac.TransformationMatrix()[k], bc.TransformationMatrix()[k]);
        ASSERT_EQ(after->BlockAttributes().size(), before->BlockAttributes().size());
        for (size_t i = 0; i < after->BlockAttributes().size(); ++i)
            EXPECT_EQ(after->BlockAttributes()[i].Text, before->BlockAttributes()[i].Text);
        const std::string dxfPath = (dir / (name + ".dxf")).string();
        back->Header()->SetVersion(document::ACadVersion::AC1032);
        dxf::DxfWriter::Write(dxfPath, back, false);
        const std::string ours = RunCommand("/usr/bin/python3 '" + read + "' '" + dxfPath + "'");
        EXPECT_EQ(Lines(ours, "AUDIT"), "") << "python3-ezdxf audit";
        EXPECT_EQ(Lines(ours, "ML"), Lines(reference, "ML"));
        EXPECT_EQ(Lines(ours, "STYLES"), Lines(original, "STYLES"));
        EXPECT_EQ(Lines(ours, "COUNT"), Lines(original, "COUNT"));

        // The outside reader takes the file; its entity counts are ezdxf's less the kinds it
        // does not read.
        const std::string outside = RunCommand("LIBDXFRW_WEB_DIR='" + package + "' node '" + OSTREL_SOURCE_DIR +
                                        "/bridge/tests/tools/dwg_outside_read.mjs' '" + dwgPath + "'");
        EXPECT_NE(outside.find("\"ok\":true"), std::string::npos) << "@mlightcad/libdxfrw-web (node): " << outside;
        if (outside.find("\"ok\":true") == std::string::npos)
            continue;
        std::map<std::string, int> expected;
        std::istringstream counts(Lines(ours, "COUNT"));
        for (std::string line; std::getline(counts, line);) {
            std::istringstream words(line.substr(6));
            std::string kind;
            int n = 0;
            words >> kind >> n;
            if (kind != "MULTILEADER") expected[kind] = n;
        }
        std::string json = "\"counts\":{";
        bool first = true;
        for (const auto &[kind, n] : expected) {
            json += (first ? "\"" : ",\"") + kind + "\":" + std::to_string(n);
            first = false;
        }
        EXPECT_NE(outside.find(json + "}"), std::string::npos) << outside << "\nexpected " << json;
    }
    fs::remove_all(dir);
}
