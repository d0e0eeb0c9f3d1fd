// Conversions through the loaded library on files python3-ezdxf writes: refusals by version and
// after the temporary file exists leave the destination and the folder as they were; the
// conversions that succeed give files ezdxf reads and audits clean; the inspection report of a
// file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document/block_record.h"
#include "document/layer.h"
#include "document/layout.h"
#include "document/material.h"
#include "document/object_collections.h"
#include "document/tables.h"
#include "dxf_writer_support.h"
#include "exports/conversion_core.h"
#include "exports/temporary_file.h"
#include "exports_support.h"

namespace {

namespace fs = std::filesystem;
using namespace exports_test;

// Names in the folder (recursively) that hold ".zelpa-".
int Leftovers(const std::string &dir)
{
    int n = 0;
    for (const auto &e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().find(".zelpa-") != std::string::npos) ++n;
    return n;
}

// Drawings ezdxf writes once for the whole suite: two lines and an insert with one attribute in
// 2013 and 2018, R12 with a line and a circle, a 2018 drawing with ezdxf's standard styles,
// line types and arrow blocks and a polyline besides, a 2018 drawing whose layer WALLS and one
// line have the material Steel, a 2018 drawing with texts beyond ASCII and extended data that
// names other entities by handle, and a 2018 drawing of polylines and an insert with attributes
// that carry extended data.
const char kFixtures[] = R"PY(
import ezdxf, sys
out = sys.argv[1] if len(sys.argv) > 1 else '.'
for ver, name in [('R2013', 'r2013'), ('R2018', 'plan'), ('R12', 'r12'), ('R2018', 'full')]:
    doc = ezdxf.new(ver, setup=(name == 'full'))
    msp = doc.modelspace()
    if name == 'full':
        msp.add_polyline2d([(0, 0), (1, 2), (3, 1)])
    msp.add_line((0, 0), (10, 0))
    if ver == 'R12':
        msp.add_circle((0, 0), 5)
    else:
        b = doc.blocks.new('DOOR')
        b.add_line((0, 0), (1, 0))
        b.add_attdef('TAG', (0, 0))
        ref = msp.add_blockref('DOOR', (20, 0))
        ref.add_attrib('TAG', 'D1', (20, 0))
        msp.add_line((0, 5), (10, 5))
    doc.saveas(out + '/' + name + '.dxf')
doc = ezdxf.new('R2018')
steel = doc.materials.new('Steel')
walls = doc.layers.add('WALLS')
walls.dxf.material_handle = steel.dxf.handle
doc.modelspace().add_line((0, 0), (1, 1), dxfattribs={'layer': 'WALLS'})
doc.modelspace().add_line((0, 1), (1, 2), dxfattribs={'material_handle': steel.dxf.handle})
doc.saveas(out + '/material.dxf')
doc = ezdxf.new('R2018')
msp = doc.modelspace()
doc.appids.new('KV')
a = msp.add_line((0, 0), (1, 0))
b = msp.add_line((0, 1), (1, 1))
a.set_xdata('KV', [(1000, 'to b'), (1005, b.dxf.handle), (1005, 'FFFF')])
msp.add_text('\u00c4rger \U0001d11e')
block = doc.blocks.new('B')
block.add_attdef('T', (0, 0))
attrib = msp.add_blockref('B', (0, 0)).add_attrib('T', '\u00e9t\u00e9', (0, 0))
attrib.set_xdata('KV', [(1005, a.dxf.handle)])
doc.saveas(out + '/texts.dxf')
doc = ezdxf.new('R2018')
msp = doc.modelspace()
doc.appids.new('KV')
doc.appids.new('KW')
msp.add_polyline2d([(0, 0), (1, 2), (3, 1)]).set_xdata('KV', [(1000, 'poly'), (1070, 3)])
msp.add_polyline3d([(0, 0, 0), (1, 2, 3)]).set_xdata('KW', [(1000, 'p3d')])
ref = msp.add_blockref('B', (0, 0))
doc.blocks.new('B').add_attdef('T', (0, 0))
ref.add_attrib('T', 'v', (0, 0))
ref.set_xdata('KV', [(1000, 'ins')])
ref.set_xdata('KW', [(1040, 2.5)])
doc.saveas(out + '/composite.dxf')
for ver, name in [('R2000', 'empty2000'), ('R2018', 'empty2018')]:
    doc = ezdxf.new(ver)
    doc.layers.add('WALLS', color=3)
    doc.layers.add('DOORS')
    doc.layouts.new('Sheet 2')
    doc.saveas(out + '/' + name + '.dxf')
print('made')
)PY";

class ExportsConvert : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char dir[] = "/tmp/ostrel_convert_XXXXXX";
        if (!mkdtemp(dir)) return;
        fixtures_ = dir;
        std::string script = kFixtures;
        script.replace(script.find("sys.argv[1] if len(sys.argv) > 1 else '.'"),
                       std::strlen("sys.argv[1] if len(sys.argv) > 1 else '.'"), "'" + fixtures_ + "'");
        made_ = ostrel_test::runPython(script) == "made\n";
    }
    static void TearDownTestSuite() { fs::remove_all(fixtures_); }

    void SetUp() override
    {
        if (!made_) FAIL() << "python3-ezdxf is not available";
        char dir[] = "/tmp/ostrel_convert_out_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        convert_ = lib_.Get<ConvertOptionsFn>("kv_ostrel_convert_options");
        ASSERT_NE(convert_, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    static std::string Fixture(const char *name) { return fixtures_ + "/" + name + ".dxf"; }

    Library lib_;
    ConvertOptionsFn convert_ = nullptr;
    std::string dir_;
    static std::string fixtures_;
    static bool made_;
};

std::string ExportsConvert::fixtures_;
bool ExportsConvert::made_ = false;

} // namespace

TEST_F(ExportsConvert, RefusalsLeaveTheDestinationAndNoTemporaryFile)
{
    const std::string original = "original bytes\n";
    struct Case {
        const char *name;
        const char *input;
        int version, binary, expected;
        std::string message;  // the first line
    } cases[] = {
        {"expected version differs", "r2013", 0, 0, 1018,
         "Ostrel.ArgumentException: DXF version mismatch: file is AC1027, selected AC1018. Use Auto or matching version."},
        {"expected version of R12", "r12", -1, 1, 1015,
         "Ostrel.ArgumentException: DXF version mismatch: file is AC1009, selected AC1015. Use Auto or matching version."},
        {"no such version", "r2013", 1010, 0, 0, "Ostrel.ArgumentException: Unsupported output version"},
        {"past the newest", "r2013", 1033, 1, 0, "Ostrel.ArgumentException: Unsupported output version"},
        {"negative", "r2013", -2, 0, 0, "Ostrel.ArgumentException: Unsupported output version"},
        {"R12 asked for", "r2013", 1009, 0, 0,
         "Ostrel.ArgumentException: Ostrel cannot write R12 DXF. Choose R13 or newer, or native ASCII R12."},
        {"R12 kept as read", "r12", 0, 1, 0,
         "Ostrel.ArgumentException: Ostrel cannot write R12 DXF. Choose R13 or newer, or native ASCII R12."},
        {"missing input", "missing", 0, 0, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir_ + "/keep.dxf";
        std::ofstream(out, std::ios::binary) << original;
        char reply[1024] = "";
        EXPECT_EQ(convert_(Fixture(c.input).c_str(), out.c_str(), c.version, c.binary, c.expected, reply, sizeof reply), -1);
        if (!c.message.empty())
            EXPECT_EQ(FirstLine(reply), c.message);
        else
            EXPECT_EQ(FirstLine(reply).rfind("Ostrel.", 0), 0u) << reply;
        EXPECT_EQ(Slurp(out), original);
        EXPECT_EQ(Leftovers(dir_), 0);
    }
}

TEST_F(ExportsConvert, DwgOutputMissingRecordsAndADamagedDwgAreRefused)
{
    const std::string original = "original bytes\n";
    const std::string dwgInput = dir_ + "/drawing.DWG";
    std::ofstream(dwgInput, std::ios::binary) << "AC1032 not read";
    // A drawing whose records all have writers converts to DWG, objects without one (the
    // multileader style) left out with a notice.
    for (const auto &[output, version] : {std::pair{dir_ + "/out.dwg", 0}, std::pair{dir_ + "/OUT.Dwg", 1018}}) {
        SCOPED_TRACE(output);
        char reply[1024] = "";
        EXPECT_EQ(convert_(Fixture("plan").c_str(), output.c_str(), version, 0, 0, reply, sizeof reply), 0) << reply;
        EXPECT_EQ(Slurp(output).substr(0, 6), version ? "AC1018" : "AC1032");
        EXPECT_EQ(Leftovers(dir_), 0);
        fs::remove(output);
    }
    {
        const std::string output = dir_ + "/out.dxf";
        std::ofstream(output, std::ios::binary) << original;
        char reply[1024] = "";
        EXPECT_EQ(convert_(dwgInput.c_str(), output.c_str(), 0, 0, 0, reply, sizeof reply), -1);
        EXPECT_EQ(FirstLine(reply), "Ostrel.FormatException: The DWG file is damaged: a part lies outside the file.");
        EXPECT_EQ(Slurp(output), original);
        EXPECT_EQ(Leftovers(dir_), 0);
        fs::remove(output);
    }
    auto inspect = lib_.Get<InspectFn>("kv_ostrel_inspect");
    ASSERT_NE(inspect, nullptr);
    char reply[256] = "";
    EXPECT_EQ(inspect(dwgInput.c_str(), reply, sizeof reply), -1);
    EXPECT_STREQ(reply, "FormatException: The DWG file is damaged: a part lies outside the file.");
}

TEST_F(ExportsConvert, DrawingsWithoutEntitiesGoThroughDwg)
{
    std::string script = dxfw_test::EzdxfAuditScript(
        "    layers = ','.join(sorted(l.dxf.name for l in doc.layers))\n"
        "    layouts = ','.join(sorted(doc.layouts.names()))\n",
        "doc.dxfversion, len(a.fixes), layers, layouts.replace(' ', '_')");
    struct Case {
        const char *input;
        int version;
        const char *name;
    } cases[] = {{"empty2000", 1015, "AC1015"}, {"empty2018", 1032, "AC1032"}, {"empty2018", 1018, "AC1018"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.name);
        const std::string dwg = dir_ + "/" + c.input + c.name + ".dwg";
        const std::string dxf = dir_ + "/" + c.input + c.name + ".dxf";
        char reply[1024] = "";
        ASSERT_EQ(convert_(Fixture(c.input).c_str(), dwg.c_str(), c.version, 0, 0, reply, sizeof reply), 0) << reply;
        EXPECT_EQ(Slurp(dwg).substr(0, 6), c.name);
        ASSERT_EQ(convert_(dwg.c_str(), dxf.c_str(), 0, 0, 0, reply, sizeof reply), 0) << reply;
        script += "check('" + dxf + "')\n";
    }
    const auto audit = dxfw_test::RunEzdxfAudit(script);
    ASSERT_EQ(audit.rows.size(), std::size(cases));
    for (const auto &c : cases) {
        const auto row = audit.rows.find(dir_ + "/" + c.input + c.name + ".dxf");
        ASSERT_NE(row, audit.rows.end());
        EXPECT_EQ(row->second, (std::vector<std::string>{c.name, "0", "0,DOORS,Defpoints,WALLS", "Layout1,Model,Sheet_2"}))
            << c.input << " " << c.name;
    }

    // A DWG cut short inside its objects is refused and the destination keeps its bytes.
    const std::string whole = dir_ + "/empty2018AC1032.dwg";
    const std::string bytes = Slurp(whole);
    const std::string cut = dir_ + "/cut.dwg";
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 2 / 3);
    const std::string out = dir_ + "/keep.dxf";
    std::ofstream(out, std::ios::binary) << "original bytes\n";
    char reply[1024] = "";
    EXPECT_EQ(convert_(cut.c_str(), out.c_str(), 0, 0, 0, reply, sizeof reply), -1);
    EXPECT_EQ(FirstLine(reply).rfind("Ostrel.", 0), 0u) << reply;
    EXPECT_EQ(Slurp(out), "original bytes\n");
    EXPECT_EQ(Leftovers(dir_), 0);
}

// A DXF as light writers make it: the space block records (a further paper space among them)
// and their blocks, a line in each space, and no LAYOUT objects.
const char kSpacesWithoutLayouts[] = R"DXF(0
SECTION
2
HEADER
9
$ACADVER
1
AC1015
9
$HANDSEED
5
100
0
ENDSEC
0
SECTION
2
TABLES
0
TABLE
2
BLOCK_RECORD
5
1
330
0
100
AcDbSymbolTable
70
3
0
BLOCK_RECORD
5
1F
330
1
100
AcDbSymbolTableRecord
100
AcDbBlockTableRecord
2
*Model_Space
0
BLOCK_RECORD
5
1B
330
1
100
AcDbSymbolTableRecord
100
AcDbBlockTableRecord
2
*Paper_Space
0
BLOCK_RECORD
5
20
330
1
100
AcDbSymbolTableRecord
100
AcDbBlockTableRecord
2
*Paper_Space0
0
ENDTAB
0
ENDSEC
0
SECTION
2
BLOCKS
0
BLOCK
5
21
330
1F
100
AcDbEntity
8
0
100
AcDbBlockBegin
2
*Model_Space
70
0
10
0.0
20
0.0
30
0.0
3
*Model_Space
0
ENDBLK
5
22
330
1F
100
AcDbEntity
8
0
100
AcDbBlockEnd
0
BLOCK
5
23
330
1B
100
AcDbEntity
67
1
8
0
100
AcDbBlockBegin
2
*Paper_Space
70
0
10
0.0
20
0.0
30
0.0
3
*Paper_Space
0
ENDBLK
5
24
330
1B
100
AcDbEntity
67
1
8
0
100
AcDbBlockEnd
0
BLOCK
5
25
330
20
100
AcDbEntity
8
0
100
AcDbBlockBegin
2
*Paper_Space0
70
0
10
0.0
20
0.0
30
0.0
3
*Paper_Space0
0
LINE
5
26
330
20
100
AcDbEntity
8
0
100
AcDbLine
10
0.0
20
0.0
30
0.0
11
3.0
21
4.0
31
0.0
0
ENDBLK
5
27
330
20
100
AcDbEntity
8
0
100
AcDbBlockEnd
0
ENDSEC
0
SECTION
2
ENTITIES
0
LINE
5
30
330
1F
100
AcDbEntity
8
0
100
AcDbLine
10
0.0
20
0.0
30
0.0
11
1.0
21
1.0
31
0.0
0
LINE
5
31
330
1B
100
AcDbEntity
67
1
8
0
100
AcDbLine
10
0.0
20
0.0
30
0.0
11
2.0
21
2.0
31
0.0
0
ENDSEC
0
SECTION
2
OBJECTS
0
DICTIONARY
5
C
330
0
100
AcDbDictionary
281
1
0
ENDSEC
0
EOF
)DXF";

TEST_F(ExportsConvert, SpaceRecordsWithoutLayoutsGetTheirLayoutsThroughDwg)
{
    const std::string source = dir_ + "/spaces.dxf";
    std::ofstream(source, std::ios::binary) << kSpacesWithoutLayouts;
    // ezdxf: each space record names a LAYOUT of the file that names it back.
    std::string script = dxfw_test::EzdxfAuditScript(
        "    linked = 0\n"
        "    for br in doc.block_records:\n"
        "        if br.dxf.name.lower().startswith(('*model_space', '*paper_space')):\n"
        "            lay = doc.entitydb.get(br.dxf.get('layout', '0'))\n"
        "            linked += bool(lay and lay.dxftype() == 'LAYOUT' and lay.dxf.block_record_handle == br.dxf.handle)\n"
        "    tabs = ','.join('%s=%d' % (l.name, l.dxf.taborder) for l in sorted(doc.layouts, key=lambda l: l.dxf.taborder))\n",
        "len(a.fixes), linked, tabs");
    const std::regex layoutRecord("\n *0\r?\nLAYOUT\r?\n");
    const std::pair<int, const char *> versions[] = {{1032, "AC1032"}, {1015, "AC1015"}};
    for (const auto &[version, name] : versions) {
        SCOPED_TRACE(name);
        const std::string dwg = dir_ + "/spaces" + name + ".dwg", dxf = dir_ + "/spaces" + name + ".dxf";
        char reply[1024] = "";
        ASSERT_EQ(convert_(source.c_str(), dwg.c_str(), version, 0, 0, reply, sizeof reply), 0) << reply;
        EXPECT_EQ(Slurp(dwg).substr(0, 6), name);

        // Read back by the library: every space record has its layout, held by the layouts.
        const auto doc = ostrel::exports::Exports::Read(dwg);
        const std::tuple<const char *, const char *, int> spaces[] = {
            {"*Model_Space", "Model", 0}, {"*Paper_Space", "Layout1", 1}, {"*Paper_Space0", "Layout2", 2}};
        for (const auto &[recordName, layoutName, tab] : spaces) {
            SCOPED_TRACE(recordName);
            std::shared_ptr<ostrel::document::BlockRecord> record;
            ASSERT_TRUE(doc->BlockRecords()->TryGetValue(recordName, record));
            const auto layout = record->GetLayout();
            ASSERT_TRUE(layout);
            EXPECT_EQ(layout->Name(), layoutName);
            EXPECT_EQ(layout->TabOrder(), tab);
            EXPECT_EQ(layout->AssociatedBlock(), record);
            EXPECT_EQ(doc->Layouts()->GetEntry(layoutName), layout);
            // Each space keeps its one line and gains nothing.
            EXPECT_EQ(record->Entities().Count(), 1u);
        }
        EXPECT_EQ(doc->Layouts()->Items().size(), 3u);

        ASSERT_EQ(convert_(dwg.c_str(), dxf.c_str(), 0, 0, 0, reply, sizeof reply), 0) << reply;
        const std::string text = Slurp(dxf);
        EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), layoutRecord), std::sregex_iterator()), 3);
        script += "check('" + dxf + "')\n";
    }
    const auto audit = dxfw_test::RunEzdxfAudit(script);
    ASSERT_EQ(audit.rows.size(), std::size(versions));
    for (const auto &[path, row] : audit.rows)
        EXPECT_EQ(row, (std::vector<std::string>{"0", "3", "Model=0,Layout1=1,Layout2=2"})) << path;
}

TEST_F(ExportsConvert, AnotherProgramsTableGoesThroughTheCheck)
{
    // A drawing by another program holding a table: the table is written and passes the check of
    // the written file, as DXF and through DWG.
    fs::path shared;
    for (fs::path at = fs::path(OSTREL_SOURCE_DIR).parent_path(); shared.empty(); at = at.parent_path()) {
        if (fs::is_directory(at / "shared" / "dxf-samples")) shared = at / "shared" / "dxf-samples";
        if (at == at.root_path()) break;
    }
    ASSERT_FALSE(shared.empty()) << "no shared/dxf-samples beside " << OSTREL_SOURCE_DIR << " or above it";
    const std::string input = (shared / "example_2000.dxf").string(), dwg = dir_ + "/example.dwg";
    const std::string direct = dir_ + "/direct.dxf", back = dir_ + "/back.dxf";
    static char reply[1 << 16];
    ASSERT_EQ(convert_(input.c_str(), direct.c_str(), 1032, 0, 0, reply, sizeof reply), 0) << reply;
    EXPECT_EQ(std::string(reply).find("Ostrel.Entities.TableEntity"), std::string::npos) << reply;
    ASSERT_EQ(convert_(input.c_str(), dwg.c_str(), 1032, 0, 0, reply, sizeof reply), 0) << reply;
    ASSERT_EQ(convert_(dwg.c_str(), back.c_str(), 1032, 0, 0, reply, sizeof reply), 0) << reply;
    const std::string counts = ostrel_test::runPython(
        "import ezdxf\n"
        "for p in ['" + direct + "', '" + back + "']:\n"
        "    msp = ezdxf.readfile(p).modelspace()\n"
        "    print(len(msp.query('ACAD_TABLE')), len(msp.query('LINE')) > 0)\n");
    EXPECT_EQ(counts, "1 True\n1 True\n");
    EXPECT_EQ(Leftovers(dir_), 0);
}

TEST_F(ExportsConvert, OutputIsWrittenUnderARandomNameBesideTheDestination)
{
    // The folder is watched while a drawing is converted over an existing DRAWING.DXF.
    const std::string out = dir_ + "/DRAWING.DXF";
    std::ofstream(out) << "old";
    const int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO | IN_OPEN), 0);
    char reply[1024] = "";
    ASSERT_EQ(convert_(Fixture("plan").c_str(), out.c_str(), 1032, 1, 0, reply, sizeof reply), 0) << reply;
    std::vector<std::string> created, movedFrom, movedTo, opened;
    alignas(inotify_event) char buf[65536];
    for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;)
        for (char *p = buf; p < buf + n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(p);
            const std::string name = e->len ? e->name : "";
            if (e->mask & IN_CREATE) created.push_back(name);
            if (e->mask & IN_MOVED_FROM) movedFrom.push_back(name);
            if (e->mask & IN_MOVED_TO) movedTo.push_back(name);
            if (e->mask & IN_OPEN) opened.push_back(name);
            p += sizeof(inotify_event) + e->len;
        }
    close(watch);
    // Every new name is ".zelpa-", 32 lower-case hexadecimal digits and the lower-cased
    // extension; the last one moved becomes the destination, which is never opened for writing.
    ASSERT_FALSE(created.empty());
    for (const auto &name : created)
        EXPECT_TRUE(std::regex_match(name, std::regex("\\.zelpa-[0-9a-f]{32}\\.dxf"))) << name;
    ASSERT_FALSE(movedFrom.empty());
    EXPECT_NE(std::find(created.begin(), created.end(), movedFrom.back()), created.end());
    EXPECT_EQ(movedTo.back(), "DRAWING.DXF");
    EXPECT_EQ(std::count(opened.begin(), opened.end(), "DRAWING.DXF"), 0);
    EXPECT_EQ(Slurp(out).rfind("AutoCAD Binary DXF\r\n\x1a", 0), 0u);
    EXPECT_EQ(Leftovers(dir_), 0);
}

// The output is closed after writing once and left as it is until it is moved into place, so a
// reader that takes it at that close (as the editor does) reads the output itself.
TEST_F(ExportsConvert, OutputIsClosedOnceAndUnchangedUntilItsMove)
{
    for (const int binary : {0, 1}) {
        SCOPED_TRACE(binary ? "binary" : "ASCII");
        const std::string out = dir_ + "/closed.dxf";
        const int watch = inotify_init1(IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM), 0);
        char reply[1024] = "";
        ASSERT_EQ(convert_(Fixture("full").c_str(), out.c_str(), -1, binary, 0, reply, sizeof reply), 0) << reply;
        std::vector<std::pair<uint32_t, std::string>> events;
        alignas(inotify_event) char buf[65536];
        for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;)
            for (char *p = buf; p < buf + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                if (e->len) events.emplace_back(e->mask, e->name);
                p += sizeof(inotify_event) + e->len;
            }
        close(watch);
        std::string moved;
        for (const auto &[mask, name] : events)
            if (mask & IN_MOVED_FROM) moved = name;
        ASSERT_FALSE(moved.empty());
        // From its first close after writing to its move, nothing happens to it.
        bool closed = false;
        int after = 0;
        for (const auto &[mask, name] : events) {
            if (name != moved || mask & IN_MOVED_FROM) continue;
            if (closed) ++after;
            if (mask & IN_CLOSE_WRITE) closed = true;
        }
        EXPECT_TRUE(closed);
        EXPECT_EQ(after, 0);
        fs::remove(out);
    }
}

TEST_F(ExportsConvert, FailureAfterTheTemporaryFileRemovesIt)
{
    // The destination is a folder that holds a file: the output is written and checked beside
    // it, and only the rename fails.
    const std::string out = dir_ + "/taken.dxf";
    ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
    std::ofstream(out + "/inside.txt") << "kept";
    char reply[1024] = "";
    EXPECT_EQ(convert_(Fixture("plan").c_str(), out.c_str(), 1015, 1, 0, reply, sizeof reply), -1);
    EXPECT_EQ(FirstLine(reply).rfind("Ostrel.InvalidOperationException: ", 0), 0u) << reply;
    EXPECT_NE(std::string(reply).find("while replacing the destination"), std::string::npos) << reply;
    EXPECT_TRUE(fs::is_directory(out));
    EXPECT_EQ(Slurp(out + "/inside.txt"), "kept");
    EXPECT_EQ(Leftovers(dir_), 0);
    // A folder the user cannot write into refuses before anything is written there.
    const std::string locked = dir_ + "/locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    if (access(locked.c_str(), W_OK) != 0) {
        EXPECT_EQ(convert_(Fixture("plan").c_str(), (locked + "/x.dxf").c_str(), 0, 0, 0, reply, sizeof reply), -1);
        EXPECT_NE(FirstLine(reply).find(".zelpa-"), std::string::npos) << reply;
        EXPECT_TRUE(fs::is_empty(locked));
    }
    chmod(locked.c_str(), 0755);
}

TEST_F(ExportsConvert, OutputsAreReadAndAuditedCleanByEzdxf)
{
    auto plain = lib_.Get<ConvertFn>("kv_ostrel_convert");
    ASSERT_NE(plain, nullptr);
    struct Case {
        const char *input, *output;
        int version, binary;
        const char *version_name;
        const char *kinds;
        const char *notice = ""; // the reply: what the conversion left out
    } cases[] = {
        {"plan", "b2000.dxf", 1015, 1, "AC1015", "INSERT=1,LINE=2"},
        {"plan", "b2018.dxf", 1032, 1, "AC1032", "INSERT=1,LINE=2"},
        {"plan", "a2004.dxf", 1018, 0, "AC1018", "INSERT=1,LINE=2"},
        {"r2013", "kept.dxf", 0, 1, "AC1027", "INSERT=1,LINE=2"},
        // -1 keeps the version unless it is R12 or older, which becomes 2018.
        {"r2013", "minus.dxf", -1, 0, "AC1027", "INSERT=1,LINE=2"},
        // The R12 dimension style's empty arrow-block names name no block: nothing to report.
        {"r12", "from12.dxf", -1, 0, "AC1032", "CIRCLE=1,LINE=1"},
        // The extension is told apart in any case; the result lands under the name given.
        {"r2013", "UPPER.DXF", 1024, 1, "AC1024", "INSERT=1,LINE=2"},
        {"full", "full.dxf", 0, 0, "AC1032", "INSERT=1,LINE=2,POLYLINE=1", "left out: 25 VISUALSTYLE objects"},
        {"full", "full2004.dxf", 1018, 1, "AC1018", "INSERT=1,LINE=2,POLYLINE=1", "left out: 25 VISUALSTYLE objects"},
    };
    std::string script = dxfw_test::EzdxfAuditScript(
        "    c = Counter(e.dxftype() for e in msp)\n"
        "    kinds = ','.join('%s=%d' % kv for kv in sorted(c.items()))\n"
        "    tags = ','.join('%s:%s' % (t.dxf.tag, t.dxf.text) for i in msp.query('INSERT') for t in i.attribs)\n",
        "doc.dxfversion, len(a.fixes), kinds, tags or '-'");
    for (const auto &c : cases) {
        const std::string out = dir_ + "/" + c.output;
        char reply[1024] = "x";
        EXPECT_EQ(convert_(Fixture(c.input).c_str(), out.c_str(), c.version, c.binary, 0, reply, sizeof reply), 0)
            << c.output << ": " << reply;
        EXPECT_STREQ(reply, c.notice) << c.output;
        EXPECT_EQ(Slurp(out).rfind("AutoCAD Binary DXF\r\n\x1a", 0) == 0, c.binary == 1) << c.output;
        script += "check('" + out + "')\n";
    }
    // The plain entry is the options entry with 0, 0, 0, and a missing reply buffer still converts.
    const std::string viaPlain = dir_ + "/plain.dxf";
    EXPECT_EQ(plain(Fixture("r2013").c_str(), viaPlain.c_str(), nullptr, 0), 0);
    script += "check('" + viaPlain + "')\n";
    EXPECT_EQ(Slurp(viaPlain).rfind("0\nSECTION\n", 0), 0u);
    EXPECT_EQ(Leftovers(dir_), 0);

    const auto audit = dxfw_test::RunEzdxfAudit(script);
    const auto &rows = audit.rows;
    ASSERT_EQ(rows.size(), std::size(cases) + 1);
    for (const auto &c : cases) {
        const auto row = rows.find(dir_ + "/" + c.output);
        ASSERT_NE(row, rows.end()) << c.output;
        EXPECT_EQ(row->second, (std::vector<std::string>{c.version_name, "0", c.kinds,
                                                         std::string(c.kinds).find("INSERT") != std::string::npos ? "TAG:D1" : "-"}))
            << c.output;
    }
    EXPECT_EQ(rows.at(viaPlain), (std::vector<std::string>{"AC1027", "0", "INSERT=1,LINE=2", "TAG:D1"}));
}

TEST_F(ExportsConvert, LayerMaterialsAreWrittenWithTheObjectsTheyName)
{
    struct Case {
        const char *output;
        int version, binary;
        bool named;  // the layer names its material from 2004 on
    } cases[] = {
        {"m2018.dxf", 1032, 1, true},
        {"m2004.dxf", 1018, 0, true},
        {"m2000.dxf", 1015, 1, false},
    };
    std::string script = dxfw_test::EzdxfAuditScript(
        "    names = ','.join(sorted(name for name, _ in doc.materials))\n", "len(a.fixes), names");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.output);
        const std::string out = dir_ + "/" + c.output;
        char reply[1024] = "";
        ASSERT_EQ(convert_(Fixture("material").c_str(), out.c_str(), c.version, c.binary, 0, reply, sizeof reply), 0)
            << reply;
        script += "check('" + out + "')\n";
        // Read back by the library: the layer's material is the object named Steel.
        const auto doc = ostrel::exports::Exports::Read(out);
        const auto walls = (*doc->Layers())["WALLS"];
        const auto *material = dynamic_cast<const ostrel::document::Material *>(walls->Material().get());
        EXPECT_EQ(material ? material->Name() : "-", c.named ? "Steel" : "-");
        // So does the second line's own material.
        const auto &lines = doc->ModelSpace()->Entities();
        ASSERT_EQ(lines.Count(), 2u);
        const auto *own = dynamic_cast<const ostrel::document::Material *>(lines[1]->GetMaterial().get());
        EXPECT_EQ(own ? own->Name() : "-", c.named ? "Steel" : "-");
        EXPECT_TRUE(doc->Materials()->GetEntry("Steel"));
    }
    const auto audit = dxfw_test::RunEzdxfAudit(script);
    ASSERT_EQ(audit.rows.size(), std::size(cases));
    for (const auto &[path, row] : audit.rows)
        EXPECT_EQ(row, (std::vector<std::string>{"0", "ByBlock,ByLayer,Global,Steel"})) << path;
}

TEST_F(ExportsConvert, TextsAndExtendedDataHandlesSurviveEveryVersion)
{
    // Before 2007 the texts are written escaped, later as UTF-8; ezdxf reads the same texts
    // back once the escapes are decoded. The renumbered handles in extended data still name the
    // same entities; one that named nothing is written as 0, so it cannot name a renumbered one.
    const char *const outputs[][3] = {{"t2000.dxf", "1015", "1"}, {"t2004.dxf", "1018", "0"},
                                      {"t2013.dxf", "1027", "0"}, {"t2018.dxf", "1032", "1"}};
    std::string script = dxfw_test::EzdxfAuditScript(R"PY(    import re
    def dec(s):
        s = re.sub(r'\\U\+([0-9A-Fa-f]{4})', lambda m: chr(int(m.group(1), 16)), s)
        return s.encode('utf-16', 'surrogatepass').decode('utf-16')
    first, second = msp.query('LINE')
    att = msp.query('INSERT')[0].attribs[0]
    xa = first.get_xdata('KV')
    ok = [dec(t.dxf.text) for t in msp.query('TEXT')] == ['\u00c4rger \U0001d11e']
    ok = ok and dec(att.dxf.text) == '\u00e9t\u00e9'
    refs = xa[1].value == second.dxf.handle and xa[2].value == '0'
    refs = refs and att.get_xdata('KV')[0].value == first.dxf.handle
)PY",
                                                     "ok, refs, doc.header['$DWGCODEPAGE']");
    for (const auto &o : outputs) {
        const std::string out = dir_ + "/" + o[0];
        char reply[1024] = "";
        EXPECT_EQ(convert_(Fixture("texts").c_str(), out.c_str(), std::atoi(o[1]), std::atoi(o[2]), 0, reply, sizeof reply), 0)
            << o[0] << ": " << reply;
        script += "check('" + out + "')\n";
    }
    // The ASCII 2004 file itself holds only ASCII.
    const std::string t2004 = Slurp(dir_ + "/t2004.dxf");
    EXPECT_TRUE(std::all_of(t2004.begin(), t2004.end(), [](char c) { return (unsigned char)c < 0x80; }));
    EXPECT_NE(t2004.find("\\U+00C4rger \\U+D834\\U+DD1E"), std::string::npos);
    const auto audit = dxfw_test::RunEzdxfAudit(script);
    ASSERT_EQ(audit.rows.size(), std::size(outputs));
    for (const auto &o : outputs) {
        const std::string codePage = std::atoi(o[1]) < 1021 ? "ANSI_1252" : "UTF-8";
        EXPECT_EQ(audit.rows.at(dir_ + "/" + o[0]), (std::vector<std::string>{"True", "True", codePage})) << o[0];
    }
}

// Files are written in the form the check leaves them in (before 2007 ASCII with escapes, the
// extended data of polylines and inserts on their own records): each conversion writes its file
// once, and ezdxf audits it clean with the texts and extended data of the source.
TEST_F(ExportsConvert, EveryVersionIsWrittenOnce)
{
    std::string script = dxfw_test::EzdxfAuditScript(R"PY(    import re
    def dec(s):
        s = re.sub(r'\\U\+([0-9A-Fa-f]{4})', lambda m: chr(int(m.group(1), 16)), s)
        return s.encode('utf-16', 'surrogatepass').decode('utf-16')
    texts = ','.join(dec(t.dxf.text) for t in msp.query('TEXT')) == '\u00c4rger \U0001d11e'
    data = ';'.join(e.dxftype() + ':' + ','.join(sorted(e.xdata.data)) for e in msp if e.xdata) or '-'
)PY",
                                                     "doc.loaded_dxfversion, doc.header['$DWGCODEPAGE'], texts, data");
    struct Case {
        const char *input;
        int version;
        const char *name, *texts, *data;
    } cases[] = {
        {"texts", 1012, "AC1012", "True", "LINE:KV"},
        {"texts", 1014, "AC1014", "True", "LINE:KV"},
        {"texts", 1015, "AC1015", "True", "LINE:KV"},
        {"texts", 1018, "AC1018", "True", "LINE:KV"},
        {"composite", 1012, "AC1012", "False", "POLYLINE:KV;POLYLINE:KW;INSERT:KV,KW"},
        {"composite", 1015, "AC1015", "False", "POLYLINE:KV;POLYLINE:KW;INSERT:KV,KW"},
        {"full", 1014, "AC1014", "False", "-"},
        {"full", 1018, "AC1018", "False", "-"},
        {"texts", 1027, "AC1027", "True", "LINE:KV"},
        {"composite", 1032, "AC1032", "False", "POLYLINE:KV;POLYLINE:KW;INSERT:KV,KW"},
    };
    std::vector<std::string> outputs;
    for (const auto &c : cases)
        for (const int binary : {0, 1}) {
            const std::string out =
                dir_ + "/" + c.input + std::to_string(c.version) + (binary ? "b" : "a") + ".dxf";
            const int watch = inotify_init1(IN_NONBLOCK);
            ASSERT_GE(watch, 0);
            // Opens are watched too: two closes after writing in a row would read as one.
            ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_OPEN | IN_CLOSE_WRITE), 0);
            char reply[1024] = "";
            EXPECT_EQ(convert_(Fixture(c.input).c_str(), out.c_str(), c.version, binary, 0, reply, sizeof reply), 0)
                << out << ": " << reply;
            int writes = 0;
            alignas(inotify_event) char buf[8192];
            for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;)
                for (char *p = buf; p < buf + n;) {
                    const auto *e = reinterpret_cast<const inotify_event *>(p);
                    if ((e->mask & IN_CLOSE_WRITE) && e->len && std::string(e->name).rfind(".zelpa-", 0) == 0)
                        ++writes;
                    p += sizeof(inotify_event) + e->len;
                }
            close(watch);
            EXPECT_EQ(writes, 1) << out;
            if (!binary && c.version < 1021) {
                const std::string bytes = Slurp(out);
                EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](char b) { return (unsigned char)b < 0x80; }))
                    << out;
            }
            script += "check('" + out + "')\n";
            outputs.push_back(out);
        }
    const auto audit = dxfw_test::RunEzdxfAudit(script);
    ASSERT_EQ(audit.rows.size(), outputs.size());
    size_t k = 0;
    for (const auto &c : cases)
        for (int binary = 0; binary < 2; ++binary, ++k) {
            const auto row = audit.rows.find(outputs[k]);
            ASSERT_NE(row, audit.rows.end()) << outputs[k];
            const char *codePage = c.version < 1021 ? "ANSI_1252" : "UTF-8";
            EXPECT_EQ(row->second, (std::vector<std::string>{c.name, codePage, c.texts, c.data})) << outputs[k];
        }
}

TEST_F(ExportsConvert, CompositeEntitiesKeepTheirExtendedData)
{
    // The written polylines and inserts pass the check of their extended data, and ezdxf finds
    // each application's data on its entity, not on the SEQEND.
    std::string script = dxfw_test::EzdxfAuditScript(
        "    data = ';'.join(e.dxftype() + ':' + ','.join(app + '=' + '/'.join(str(t.value) for t in e.get_xdata(app))\n"
        "                    for app in sorted(e.xdata.data)) for e in msp if e.xdata)\n",
        "data");
    const char *const outputs[][3] = {{"c2000.dxf", "1015", "1"}, {"c2004.dxf", "1018", "0"}, {"c2018.dxf", "1032", "1"}};
    for (const auto &o : outputs) {
        const std::string out = dir_ + "/" + o[0];
        char reply[1024] = "";
        EXPECT_EQ(convert_(Fixture("composite").c_str(), out.c_str(), std::atoi(o[1]), std::atoi(o[2]), 0, reply,
                           sizeof reply),
                  0)
            << o[0] << ": " << reply;
        script += "check('" + out + "')\n";
    }
    const auto audit = dxfw_test::RunEzdxfAudit(script);
    ASSERT_EQ(audit.rows.size(), std::size(outputs));
    for (const auto &[path, row] : audit.rows)
        EXPECT_EQ(row, std::vector<std::string>{"POLYLINE:KV=poly/3;POLYLINE:KW=p3d;INSERT:KV=ins,KW=2.5"}) << path;
}

// A drawing of more entities than one thread looks through: handle references in extended data
// follow their entities through the renumbering wherever the entities lie, and the ASCII file
// takes no more room on disk than its bytes.
TEST_F(ExportsConvert, ManyEntitiesKeepTheirReferencesAndTheFileNoSpareRoom)
{
    const std::string input = dir_ + "/many.dxf";
    const std::string made = ostrel_test::runPython(R"PY(
import ezdxf, sys
doc = ezdxf.new('R2018')
doc.appids.new('KV')
msp = doc.modelspace()
points = []
for i in range(70000):
    points.append(msp.add_point((i, i % 7)))
    doc.entitydb.handles.next()  # a gap, so that the handles are renumbered
n = len(points)
for i in range(0, n, 997):
    points[i].set_xdata('KV', [(1000, str(i)), (1005, points[(i + n // 2 + 13) % n].dxf.handle)])
doc.saveas(sys.argv[1])
print('made')
)PY", input);
    ASSERT_EQ(made, "made\n");
    const std::string out = dir_ + "/many-out.dxf";
    char reply[1024] = "";
    ASSERT_EQ(convert_(input.c_str(), out.c_str(), -1, 0, 0, reply, sizeof reply), 0) << reply;
    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_LT(uint64_t(st.st_blocks) * 512, uint64_t(st.st_size) + (1u << 20));
    const std::string checked = ostrel_test::runPython(R"PY(
import ezdxf, sys
doc = ezdxf.readfile(sys.argv[1])
points = list(doc.modelspace().query('POINT'))
n = len(points)
index = {p.dxf.handle: k for k, p in enumerate(points)}
bad = 0
refs = 0
for k, p in enumerate(points):
    if not p.has_xdata('KV'): continue
    tags = p.get_xdata('KV')
    i = int(tags[0].value)
    refs += 1
    if i != k or index.get(tags[1].value) != (i + n // 2 + 13) % n: bad += 1
print(n, refs, bad)
)PY", out);
    EXPECT_EQ(checked, "70000 71 0\n");
}

TEST_F(ExportsConvert, InspectionReportOfAFile)
{
    auto inspect = lib_.Get<InspectFn>("kv_ostrel_inspect");
    ASSERT_NE(inspect, nullptr);
    char reply[512] = "";
    EXPECT_EQ(inspect(Fixture("plan").c_str(), reply, sizeof reply), 0) << reply;
    EXPECT_STREQ(reply, "version=AC1032; entities=3; attributes=1; xdata_entities=0; extension_dictionaries=0; INSERT=1, LINE=2");
    EXPECT_EQ(inspect(Fixture("r12").c_str(), reply, sizeof reply), 0) << reply;
    EXPECT_STREQ(reply, "version=AC1009; entities=2; attributes=0; xdata_entities=0; extension_dictionaries=0; CIRCLE=1, LINE=1");
    // The report of a converted file is the report of its source under the new version.
    const std::string out = dir_ + "/b.dxf";
    ASSERT_EQ(convert_(Fixture("plan").c_str(), out.c_str(), 1018, 1, 0, reply, sizeof reply), 0) << reply;
    EXPECT_EQ(inspect(out.c_str(), reply, sizeof reply), 0) << reply;
    EXPECT_STREQ(reply, "version=AC1018; entities=3; attributes=1; xdata_entities=0; extension_dictionaries=0; INSERT=1, LINE=2");
    // A missing file: the kind's short name and the message.
    EXPECT_EQ(inspect((dir_ + "/none.dxf").c_str(), reply, sizeof reply), -1);
    EXPECT_TRUE(std::regex_match(reply, std::regex("[A-Za-z]+Exception: .+"))) << reply;
    EXPECT_EQ(std::string(reply).rfind("Ostrel.", 0), std::string::npos);
}

// A source whose header holds no extents gets those of its model space, through DXF and through
// DWG: a large space is boxed in parts, and the kinds whose box reads their block (an insert) or
// their boundary (a hatch) count as the lines do, wherever they stand among them.
TEST_F(ExportsConvert, ExtentsOfALargeModelSpaceComeFromEveryKind)
{
    const std::string source = dir_ + "/many.dxf";
    const std::string made = ostrel_test::runPython(
        "import ezdxf\n"
        "doc = ezdxf.new('R2018')\n"
        "msp = doc.modelspace()\n"
        "doc.blocks.new('FAR').add_line((-500, -7), (-499, -7))\n"
        "for i in range(70000):\n"
        "    x, y = i % 100, (i // 100) % 100\n"
        "    msp.add_line((x, y), (x + 0.5, y + 1))\n"
        "    if i == 20000: msp.add_circle((1000, 0), 5)\n"
        "    if i == 40000: msp.add_arc((0, -300), 10, 0, 180)\n"
        "    if i == 60000: msp.add_blockref('FAR', (0, 0))\n"
        "    if i == 69000: msp.add_hatch().paths.add_polyline_path([(0, 0), (0, 400), (1, 400)])\n"
        "doc.saveas('" + source + "')\n"
        // ezdxf writes its marks for no extents; both corners at zero say so too.
        "t = open('" + source + "').read()\n"
        "h = t.index('ENDSEC')\n"
        "open('" + source + "', 'w').write(t[:h].replace('-1e+20', '0').replace('1e+20', '0') + t[h:])\n"
        "print('made')\n");
    ASSERT_EQ(made, "made\n");
    const std::string dwg = dir_ + "/many.dwg", direct = dir_ + "/direct.dxf", back = dir_ + "/back.dxf";
    char reply[1024] = "";
    ASSERT_EQ(convert_(source.c_str(), direct.c_str(), 0, 0, 0, reply, sizeof reply), 0) << reply;
    ASSERT_EQ(convert_(source.c_str(), dwg.c_str(), 0, 0, 0, reply, sizeof reply), 0) << reply;
    ASSERT_EQ(convert_(dwg.c_str(), back.c_str(), 0, 0, 0, reply, sizeof reply), 0) << reply;
    // The header's group pairs alone, as any reader takes them.
    const std::string extents = ostrel_test::runPython(
        "for path in ['" + direct + "', '" + back + "']:\n"
        "    lines = [l.strip() for l in open(path).read().splitlines()]\n"
        "    pairs = list(zip(lines[0::2], lines[1::2]))\n"
        "    def corner(name):\n"
        "        at = pairs.index(('9', name))\n"
        "        return [round(float(v), 6) for _, v in pairs[at + 1:at + 4]]\n"
        "    print(corner('$EXTMIN'), corner('$EXTMAX'))\n");
    EXPECT_EQ(extents, "[-500.0, -300.0, 0.0] [1005.0, 400.0, 0.0]\n[-500.0, -300.0, 0.0] [1005.0, 400.0, 0.0]\n");
}

TEST(ExportsTemporaryName, RandomNameBesideTheDestination)
{
    using ostrel::exports::TemporaryPathBeside;
    const std::regex name("/work/plans/\\.zelpa-[0-9a-f]{32}\\.dxf");
    const std::string a = TemporaryPathBeside("/work/plans/Drawing.DXF", ".dxf");
    const std::string b = TemporaryPathBeside("/work/plans/Drawing.DXF", ".dxf");
    EXPECT_TRUE(std::regex_match(a, name)) << a;
    EXPECT_TRUE(std::regex_match(b, name)) << b;
    EXPECT_NE(a, b);
    EXPECT_EQ(ostrel::exports::LowerExtension("/work/plans/Drawing.DXF"), ".dxf");
    EXPECT_TRUE(std::regex_match(TemporaryPathBeside("/a/b.Dwg", ostrel::exports::LowerExtension("/a/b.Dwg")),
                                 std::regex("/a/\\.zelpa-[0-9a-f]{32}\\.dwg")));
}
