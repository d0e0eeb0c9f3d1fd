// Multileaders whose content is a block: the block, its colour, scale, rotation, connection and
// attributes, and the context's block placement and transformation survive our DXF both ways,
// ezdxf reads the same block content from our files, and we read ezdxf's.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/multileader_context.h"
#include "document/multileader_style.h"
#include "document/tables.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/writer/dxf_writer.h"
#include "entities/attribute.h"
#include "entities/circle.h"
#include "entities/multileader.h"
#include "ezdxf_support.h"

namespace {

using namespace ostrel;
using document::ACadVersion;
using document::Color;
using Context = document::MultiLeaderObjectContextData;

// Fills the fields in row order with 0.5 + i, so M00 is 0.5, M12 (i = 6) is 6.5 and M33 is 15.5.
// No two elements are equal, so a transposed, shifted or dropped value shows up in the comparison.
// Halves are exact in binary, which lets the test compare with EXPECT_EQ and lets Python print
// them without rounding.
math::Matrix4 NumberedMatrix()
{
    math::Matrix4 m;
    double *values[] = {&m.M00, &m.M01, &m.M02, &m.M03, &m.M10, &m.M11, &m.M12, &m.M13,
                        &m.M20, &m.M21, &m.M22, &m.M23, &m.M30, &m.M31, &m.M32, &m.M33};
    for (int i = 0; i < 16; ++i) *values[i] = 0.5 + i;
    return m;
}

// Builds the drawing that the first test writes. The same block content is set twice, once on the
// leader and once on its context data, because the two are checked separately after reading. Some
// pairs differ on purpose of telling them apart: rotation is 0.5 on the leader and 0.75 in the
// context, and the colour is index 3 against RGB red.
std::shared_ptr<document::CadDocument> BlockLeaderDrawing(ACadVersion version)
{
    auto doc = std::make_shared<document::CadDocument>(version);
    // The block and its attribute definition have to be part of the document, since the leader
    // refers to them and the Python script looks both up by handle in the file's entity database.
    auto tag = std::make_shared<document::BlockRecord>("TAG");
    doc->BlockRecords()->Add(tag);
    tag->Entities().Add(std::make_shared<entities::Circle>());
    auto definition = std::make_shared<entities::AttributeDefinition>();
    definition->SetTag("NO");
    definition->SetValue("1");
    tag->Entities().Add(definition);

    auto leader = std::make_shared<entities::MultiLeader>();
    doc->ModelSpace()->Entities().Add(leader);
    leader->SetContentType(document::LeaderContentType::Block);
    leader->SetBlockContent(tag);
    // The int16_t cast selects the colour index constructor; the context's colour further down
    // uses the three-component one, so both kinds of colour are exercised.
    leader->SetBlockContentColor(Color(int16_t(3)));
    leader->SetBlockContentScale({2, 3, 1});
    leader->SetBlockContentRotation(0.5);
    leader->SetBlockContentConnection(document::BlockContentConnectionType::BasePoint);
    // The fields are definition, index, width and text. The text "17" differs from the
    // definition's own value "1", so a reader that returned the default instead of the leader's
    // text would fail.
    leader->BlockAttributes().push_back({definition, 1, 2.5, "17"});
    auto &c = *leader->ContextData();
    c.SetScaleFactor(1);
    // These two flags mark the context as holding a block and no text; the block flag is checked
    // again after the read.
    c.SetHasTextContents(false);
    c.SetHasContentsBlock(true);
    c.SetBlockContent(tag);
    c.SetBlockContentNormal({0, 0, 1});
    c.SetBlockContentLocation({10, 20, 0});
    c.SetBlockContentScale({2, 3, 1});
    c.SetBlockContentRotation(0.75);
    c.SetBlockContentColor(Color(255, 0, 0));
    c.SetTransformationMatrix(NumberedMatrix());
    // One root with one line from the origin. Its connection point (9, 20) lies one unit to the
    // left of the block location (10, 20), and its direction points along +X towards the block.
    auto root = std::make_shared<Context::LeaderRoot>();
    root->ConnectionPoint = {9, 20, 0};
    root->Direction = {1, 0, 0};
    auto line = std::make_shared<Context::LeaderLine>();
    line->Points = {{0, 0, 0}};
    root->Lines.push_back(line);
    c.LeaderRoots().push_back(root);
    return doc;
}

// Returns the first multileader in model space, or null if there is none, so callers assert the
// result before using it. It does not check that there is just one.
std::shared_ptr<entities::MultiLeader> OnlyLeader(const document::CadDocument &doc)
{
    for (const auto &e : doc.ModelSpace()->Entities().Items())
        if (auto leader = std::dynamic_pointer_cast<entities::MultiLeader>(e)) return leader;
    return nullptr;
}

// Failsafe is off and the callers wrap this in ASSERT_NO_THROW, so an exception from the reader
// ends the test with a failure.
std::shared_ptr<document::CadDocument> ReadFile(const std::string &path)
{
    dxf::DxfReaderConfiguration config;
    config.Failsafe = false;
    return dxf::DxfReader::Read(path, &config);
}

// The process id in the name keeps test processes running at the same time out of each other's
// directory. The destructor also runs when an ASSERT returns early. A test must keep its instance
// alive until Python has finished with the files.
struct TempDir {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("ostrel_mleader_block_" + std::to_string(::getpid()));
    TempDir() { std::filesystem::create_directories(path); }
    ~TempDir() { std::filesystem::remove_all(path); }
};

} // namespace

TEST(DxfMultiLeaderBlockContent, BlockContentComesBackAndEzdxfReadsIt)
{
    TempDir dir;
    // Collects one Python call per written file, so that a single interpreter run after the loops
    // covers them all. Each path goes into a single-quoted Python literal.
    std::string checks;
    for (const ACadVersion version : {ACadVersion::AC1018, ACadVersion::AC1032}) {
        for (const bool binary : {false, true}) {
            // The version number plus "a" or "b" gives each of the four combinations its own file;
            // a repeated name would overwrite an earlier one before Python reads it.
            const std::string path =
                (dir.path / (std::to_string(int(version)) + (binary ? "b" : "a") + ".dxf")).string();
            SCOPED_TRACE(path);
            dxf::DxfWriter::Write(path, BlockLeaderDrawing(version), binary);
            checks += "check('" + path + "')\n";
            std::shared_ptr<document::CadDocument> doc;
            ASSERT_NO_THROW(doc = ReadFile(path));
            const auto leader = OnlyLeader(*doc);
            ASSERT_TRUE(leader);
            // ASSERT is used wherever a later line dereferences the value, EXPECT elsewhere, so
            // one wrong property does not hide the others.
            ASSERT_TRUE(leader->BlockContent());
            EXPECT_EQ(leader->BlockContent()->Name(), "TAG");
            EXPECT_EQ(leader->BlockContentColor(), Color(int16_t(3)));
            EXPECT_EQ(leader->BlockContentScale(), math::XYZ(2, 3, 1));
            EXPECT_DOUBLE_EQ(leader->BlockContentRotation(), 0.5);
            EXPECT_EQ(leader->BlockContentConnection(), document::BlockContentConnectionType::BasePoint);
            ASSERT_EQ(leader->BlockAttributes().size(), 1u);
            const auto &attribute = leader->BlockAttributes()[0];
            ASSERT_TRUE(attribute.AttributeDefinition);
            EXPECT_EQ(attribute.AttributeDefinition->Tag(), "NO");
            // The definition must be the one owned by the block that was read, not a detached
            // object that merely carries the same tag.
            EXPECT_EQ(attribute.AttributeDefinition->Owner(), leader->BlockContent().get());
            EXPECT_EQ(attribute.Index, 1);
            EXPECT_EQ(attribute.Width, 2.5);
            EXPECT_EQ(attribute.Text, "17");
            const auto &c = *leader->ContextData();
            EXPECT_TRUE(c.HasContentsBlock());
            ASSERT_TRUE(c.BlockContent());
            EXPECT_EQ(c.BlockContent()->Name(), "TAG");
            EXPECT_EQ(c.BlockContentNormal(), math::XYZ(0, 0, 1));
            EXPECT_EQ(c.BlockContentLocation(), math::XYZ(10, 20, 0));
            EXPECT_EQ(c.BlockContentScale(), math::XYZ(2, 3, 1));
            EXPECT_DOUBLE_EQ(c.BlockContentRotation(), 0.75);
            EXPECT_EQ(c.BlockContentColor(), Color(255, 0, 0));
            EXPECT_EQ(c.TransformationMatrix(), NumberedMatrix());
        }
    }

    // ezdxf's view: the block by name, the packed colours, scale, rotations in radians, the
    // attribute by its definition's tag and the matrix, row by row (M00, M01, ...).
    const std::string out = ostrel_test::runPython(R"PY(
import ezdxf
def r(x): return '%g' % x
def v(p): return ','.join(r(x) for x in p)
def check(path):
    doc = ezdxf.readfile(path)
    a = doc.audit()
    ml = doc.modelspace().query('MULTILEADER')[0]
    b = ml.context.block
    name = lambda h: doc.entitydb[h].dxf.name
    row = [path, str(len(a.errors)), name(ml.dxf.block_record_handle), str(ml.dxf.block_color),
           v(ml.dxf.block_scale_vector), r(ml.dxf.block_rotation), str(ml.dxf.block_connection_type)]
    row += ['%s:%d:%s:%s' % (doc.entitydb[x.handle].dxf.tag, x.index, r(x.width), x.text) for x in ml.block_attribs]
    row += [name(b.block_record_handle), v(b.extrusion), v(b.insert), v(b.scale), r(b.rotation), str(b.color),
            v(x for rw in b.matrix44.rows() for x in rw)]
    print(' '.join(row))
)PY" + checks);
    if (out.empty()) FAIL() << "python3-ezdxf is not available";
    std::istringstream lines(out);
    size_t rows = 0;
    for (std::string line; std::getline(lines, line); ++rows) {
        // Drops the path, which differs per file, by cutting at the first blank; the path itself
        // must therefore contain none. With no blank at all, npos + 1 wraps to 0 and the whole
        // line is compared.
        const auto blank = line.find(' ');
        // The leading 0 means no audit errors. Seen as unsigned 32-bit values, the colours are
        // 0xC1000003, with index 3 in the low byte, and 0xC2FF0000, with red 255 in the third
        // byte.
        EXPECT_EQ(line.substr(blank + 1),
                  "0 TAG -1056964605 2,3,1 0.5 1 NO:1:2.5:17 TAG 0,0,1 10,20,0 2,3,1 0.75 -1023475712 "
                  "0.5,1.5,2.5,3.5,4.5,5.5,6.5,7.5,8.5,9.5,10.5,11.5,12.5,13.5,14.5,15.5")
            << line;
    }
    // Two versions times two encodings. Without this count, a script that stopped after the first
    // file would still pass the loop.
    EXPECT_EQ(rows, 4u);
}

TEST(DxfMultiLeaderBlockContent, EzdxfBlockLeaderIsRead)
{
    TempDir dir;
    const std::string path = (dir.path / "ezdxf.dxf").string();
    // The script prints a word once the file is saved, because empty output is taken to mean that
    // ezdxf is missing.
    const std::string out = ostrel_test::runPython(R"PY(
import ezdxf
from ezdxf.math import Vec2
from ezdxf.render import mleader
doc = ezdxf.new('R2018', setup=True)
blk = doc.blocks.new('MARK')
blk.add_circle((0, 0), 1)
blk.add_attdef('TAG', (0, 0))
b = doc.modelspace().add_multileader_block(style='Standard')
b.set_content(name='MARK', color=1, scale=2.0)
b.set_attribute('TAG', 'hello', width=3.0)
b.add_leader_line(mleader.ConnectionSide.left, [Vec2(-5, -5)])
b.build(insert=Vec2(10, 20), rotation=30)
doc.saveas(')PY" + path + R"PY(')
print('made')
)PY");
    if (out.empty()) FAIL() << "python3-ezdxf is not available";
    std::shared_ptr<document::CadDocument> doc;
    ASSERT_NO_THROW(doc = ReadFile(path));
    const auto leader = OnlyLeader(*doc);
    ASSERT_TRUE(leader);
    ASSERT_TRUE(leader->BlockContent());
    EXPECT_EQ(leader->BlockContent()->Name(), "MARK");
    EXPECT_EQ(leader->BlockContentColor(), Color(int16_t(1)));
    // The script passes the single factor 2.0, which has to arrive as the same scale on all three
    // axes.
    EXPECT_EQ(leader->BlockContentScale(), math::XYZ(2, 2, 2));
    ASSERT_EQ(leader->BlockAttributes().size(), 1u);
    ASSERT_TRUE(leader->BlockAttributes()[0].AttributeDefinition);
    EXPECT_EQ(leader->BlockAttributes()[0].AttributeDefinition->Tag(), "TAG");
    EXPECT_EQ(leader->BlockAttributes()[0].Text, "hello");
    EXPECT_EQ(leader->BlockAttributes()[0].Width, 3.0);
    const auto &c = *leader->ContextData();
    ASSERT_TRUE(c.BlockContent());
    EXPECT_EQ(c.BlockContent()->Name(), "MARK");
    EXPECT_EQ(c.BlockContentLocation(), math::XYZ(10, 20, 0));
    // The script gives 30 degrees while our model holds radians, about 0.5236. The converted value
    // need not match to the last bit, hence the tolerance.
    EXPECT_NEAR(c.BlockContentRotation(), 30 * M_PI / 180, 1e-12);
}
