// Inserts with attributes, polylines, polyface meshes, texts and multiline texts read from
// files that python3-ezdxf writes (R12, R2000, R2018) and from files our writer makes, against
// what ezdxf reports and what was written.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/cad_utils.h"
#include "document_fixtures.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf/reader/dxf_section_readers.h"
#include "dxf_stream_support.h"
#include "dxf_writer_support.h"
#include "entities/arc.h"
#include "entities/attribute.h"
#include "entities/circle.h"
#include "entities/insert.h"
#include "entities/line.h"
#include "entities/lw_polyline.h"
#include "entities/mtext.h"
#include "entities/polyline.h"
#include "entities/text_entity.h"
#include "ezdxf_support.h"
#include "io/dxf_document_builder.h"
#include "io/stream.h"

namespace {

using namespace ostrel;
using namespace ostrel::entities;

// The sections this reader handles of a whole ASCII file; the others are skipped.
struct FileRead {
    // The builder works on this document, so the document is declared first and destroyed after
    // it. The handler set up in the constructor holds a pointer to this object, so a FileRead must
    // stay where it was constructed and not be moved.
    std::unique_ptr<document::CadDocument> doc = doc_test::NewDocument(1);
    std::unique_ptr<io::DxfDocumentBuilder> builder;
    std::vector<std::string> warnings;

    explicit FileRead(const std::string &text)
    {
        // The builder needs the version at construction, before a section is read, so the header
        // variable is searched for in the raw text. A file without $ACADVER counts as AC1009.
        document::ACadVersion version = document::ACadVersion::AC1009;
        if (auto at = text.find("$ACADVER"); at != std::string::npos) {
            // The stream starts at the variable's name, and its value is two lines further on:
            // "$ACADVER", the group code, then a name such as "AC1015". The code line is read just
            // to get past it. getline splits at the line feed, so trim also has to take off a
            // carriage return.
            std::istringstream in(text.substr(at));
            std::string name, code, value;
            std::getline(in, name);
            std::getline(in, code);
            std::getline(in, value);
            version = document::CadUtils::GetVersionFromName(ostrel_test::trim(value));
        }
        dxf::DxfReaderConfiguration config;
        config.Failsafe = false;
        builder = std::make_unique<io::DxfDocumentBuilder>(version, *doc, config);
        // The handler is attached before the first section is read, so that it hears messages from
        // reading as well as from the build.
        builder->OnNotification.Add([this](const void *, const io::NotificationEventArgs &n) {
            // Only what concerns entities: the OBJECTS section is not read here, R12 files have
            // no block records and their tables are another reader's.
            const std::string &m = n.Message();
            if (m == "The root dictionary could not be found." || m.rfind("Block record [", 0) == 0 ||
                m.find(" for Ostrel.Tables.") != std::string::npos ||
                (m.rfind("Table ", 0) == 0 && m.find(" not found in the document") != std::string::npos))
                return;
            // The comparison relies on the order of the enumerators: Warning and whatever ranks
            // above it are collected.
            if (n.GetNotificationType() >= io::NotificationType::Warning) warnings.push_back(m);
        });
        auto reader = ostrel_test::textReader(text);
        // The loop looks at the current pair and advances at its end, so one pair has to be loaded
        // beforehand. The text must contain the closing EOF pair, which is the loop's one exit.
        reader->ReadNext();
        while (!(reader->Code() == 0 && reader->ValueAsString() == "EOF")) {
            if (reader->Code() == 0 && reader->ValueAsString() == "SECTION") {
                // The pair after SECTION carries the section's name, and the section readers are
                // started while the reader stands on it. They run in the order in which the file
                // has its sections.
                reader->ReadNext();
                const std::string name = reader->ValueAsString();
                if (name == "TABLES") {
                    dxf::DxfTablesSectionReader(*reader, *builder).Read();
                } else if (name == "BLOCKS") {
                    dxf::DxfBlockSectionReader(*reader, *builder).Read();
                } else if (name == "ENTITIES") {
                    dxf::DxfEntitiesSectionReader(*reader, *builder).Read();
                } else {
                    while (!(reader->Code() == 0 && reader->ValueAsString() == "ENDSEC")) reader->ReadNext();
                }
            }
            // After a skipped section the reader stands on ENDSEC, and this step moves past it.
            // Between sections it steps over a pair that opens nothing.
            reader->ReadNext();
        }
        // References between objects are resolved here, so this has to wait until the whole file
        // has been read. An insert, for example, needs its block.
        builder->BuildDocument();
    }

    std::vector<std::shared_ptr<Entity>> modelSpace() const
    {
        // The order of the model space is kept, since both callers compare or index by position.
        std::vector<std::shared_ptr<Entity>> out;
        for (const auto &e : builder->ModelSpaceTemplate->Typed()->Entities().Elements()) out.push_back(e);
        return out;
    }
};

// One line per model-space entity as the ezdxf script prints it: type, hex handle, details.
std::string describe(const Entity &e)
{
    std::ostringstream out;
    // ezdxf reports handles as uppercase hexadecimal text. The stream goes back to decimal right
    // after the handle, because the counts and flags that follow are decimal in the script's
    // output.
    out << e.ObjectName() << ' ' << std::uppercase << std::hex << e.Handle() << std::dec << ' ';
    if (auto *p = dynamic_cast<const PolylineBase *>(&e)) {
        size_t n = p->PolylineVertices().size();
        // ezdxf counts the face records of a polyface mesh among its vertices, while PolyfaceMesh
        // holds them separately, so they are added. The mesh in the script has 5 vertices and 2
        // faces and gives 7.
        if (auto *mesh = dynamic_cast<const PolyfaceMesh *>(&e)) n += mesh->Faces().Count();
        out << n << ' ' << static_cast<int>(p->Flags());
    } else if (auto *insert = dynamic_cast<const Insert *>(&e)) {
        bool first = true;
        for (const auto &a : insert->Attributes().Elements()) {
            // The separator goes in front of each attribute but the first, giving "W=wide H=high"
            // as the script's join does.
            out << (first ? "" : " ") << a->Tag() << '=' << a->Value();
            first = false;
        }
    } else if (auto *mtext = dynamic_cast<const MText *>(&e)) {
        // This is a length in bytes and the script prints a length in characters. They agree
        // because the text is plain ASCII.
        out << mtext->Value().size();
    } else if (auto *text = dynamic_cast<const TextEntity *>(&e)) {
        out << text->Value();
    } else if (auto *circle = dynamic_cast<const Circle *>(&e)) {
        // Arcs have no branch of their own and take their radius from this one, as the script
        // treats CIRCLE and ARC alike. The default stream format writes 3 as "3", like '%g'.
        out << circle->Radius();
    } else if (auto *lw = dynamic_cast<const LwPolyline *>(&e)) {
        out << lw->Vertices().size();
    }
    return out.str();
}

// For each version the script prints a FILE line with the path and then one line per model-space
// entity, which the test splits up again. R12 has neither MTEXT nor LWPOLYLINE, so those two are
// left out there. The 600 characters exceed the 250 that one MTEXT text group holds, so the text
// arrives in several pieces that have to be joined. The second face shares two corners with the
// first.
const char *kScript = R"PY(
import ezdxf, sys, os, tempfile
folder = tempfile.mkdtemp()
for ver in ['R12', 'R2000', 'R2018']:
    doc = ezdxf.new(ver)
    msp = doc.modelspace()
    blk = doc.blocks.new('DOOR')
    blk.add_line((0, 0), (1, 1))
    blk.add_attdef('W', (0, 0))
    ins = msp.add_blockref('DOOR', (5, 6), dxfattribs={'xscale': 2})
    ins.add_attrib('W', 'wide', (0, 0))
    ins.add_attrib('H', 'high', (0, 1))
    msp.add_polyline2d([(0, 0), (1, 0), (1, 1)], close=True)
    msp.add_polyline3d([(0, 0, 0), (1, 0, 1), (1, 1, 2)])
    pf = msp.add_polyface()
    pf.append_face([(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)])
    pf.append_face([(0, 0, 0), (1, 0, 0), (0, 0, 1)])
    msp.add_text('hello', dxfattribs={'rotation': 30})
    msp.add_circle((1, 2), 3)
    msp.add_arc((0, 0), 1, 30, 60)
    if ver != 'R12':
        msp.add_mtext('x' * 600)
        msp.add_lwpolyline([(0, 0), (2, 0), (2, 2)])
    path = os.path.join(folder, ver + '.dxf')
    doc.saveas(path)
    print('FILE', path)
    for e in msp:
        t = e.dxftype()
        extra = ''
        if t == 'POLYLINE':
            extra = '%d %d' % (len(e.vertices), e.dxf.flags)
        elif t == 'INSERT':
            extra = ' '.join(a.dxf.tag + '=' + a.dxf.text for a in e.attribs)
        elif t == 'MTEXT':
            extra = str(len(e.text))
        elif t == 'TEXT':
            extra = e.dxf.text
        elif t == 'CIRCLE' or t == 'ARC':
            extra = '%g' % e.dxf.radius
        elif t == 'LWPOLYLINE':
            extra = str(len(e))
        print(t, e.dxf.handle, extra)
)PY";

std::string readFile(const std::string &path)
{
    // The file is opened in binary mode so that line ends arrive as they were written. A file that
    // cannot be opened yields an empty string.
    std::string out;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

} // namespace

TEST(DxfReaderEntitiesEzdxf, CountsAndValuesEqualWhatEzdxfReports)
{
    std::istringstream lines(ostrel_test::runPython(kScript));
    std::map<std::string, std::vector<std::string>> expected;
    std::string line, file;
    // A FILE line switches the key for the lines after it. Output ahead of the first FILE line
    // belongs to no file and is dropped.
    while (std::getline(lines, line)) {
        if (line.rfind("FILE ", 0) == 0)
            file = line.substr(5);
        else if (!file.empty())
            expected[file].push_back(ostrel_test::trim(line));
    }
    // Without this check a missing Python or ezdxf would leave the map empty, and the loop below
    // would pass without comparing anything.
    ASSERT_EQ(expected.size(), 3u) << "python3-ezdxf did not run";
    for (const auto &[path, entities] : expected) {
        FileRead read(readFile(path));
        // The contents are already in memory, so the file is removed before the checks; an
        // assertion that ends the test early then leaves no drawing behind for this path.
        std::remove(path.c_str());
        std::vector<std::string> ours;
        // Both sides are trimmed, because an entity without details ends in a blank on either
        // side. The comparison covers order and handles as well as the values.
        for (const auto &e : read.modelSpace()) ours.push_back(ostrel_test::trim(describe(*e)));
        EXPECT_EQ(ours, entities) << path;
        EXPECT_TRUE(read.warnings.empty()) << path << ": " << (read.warnings.empty() ? "" : read.warnings[0]);

        // The polyface mesh keeps its faces apart from its vertices in every version.
        for (const auto &e : read.modelSpace())
            if (auto mesh = std::dynamic_pointer_cast<PolyfaceMesh>(e)) {
                // The faces have 4 + 3 corners, but (0,0,0) and (1,0,0) occur in both, which
                // leaves 5 vertices. Indexes into them count from 1, so the fourth corner of the
                // first face is 4.
                EXPECT_EQ(mesh->Vertices().Count(), 5u) << path;
                ASSERT_EQ(mesh->Faces().Count(), 2u) << path;
                EXPECT_EQ(mesh->Faces().Elements()[0]->Index4(), 4) << path;
            }
    }
}

// Written by our writer, read back: the same polylines with their vertices and faces, and the
// long multiline text whole.
TEST(DxfReaderEntitiesEzdxf, RoundTripThroughTheWriter)
{
    for (auto version : {document::ACadVersion::AC1009, document::ACadVersion::AC1015, document::ACadVersion::AC1032}) {
        auto doc = dxfw_test::NewDocument(version);
        auto model = doc->ModelSpace();
        auto polyline = std::make_shared<Polyline2D>(
            std::vector<std::shared_ptr<Vertex2D>>{std::make_shared<Vertex2D>(math::XYZ{0, 0, 0}),
                                                   std::make_shared<Vertex2D>(math::XYZ{2, 0, 0}),
                                                   std::make_shared<Vertex2D>(math::XYZ{2, 3, 0})},
            true);
        // The bulge sits on the middle vertex, so a value that slipped to a neighbour while
        // writing or reading would be noticed.
        polyline->Vertices().Elements()[1]->SetBulge(0.5);
        model->Entities().Add(polyline);
        model->Entities().Add(std::make_shared<Polyline3D>(std::vector<math::XYZ>{{0, 0, 0}, {1, 1, 1}}));
        auto mesh = std::make_shared<PolyfaceMesh>();
        for (const math::XYZ &p : {math::XYZ{0, 0, 0}, math::XYZ{1, 0, 0}, math::XYZ{1, 1, 0}})
            mesh->Vertices().Add(std::make_shared<VertexFaceMesh>(p));
        auto face = std::make_shared<VertexFaceRecord>();
        face->SetIndex1(1);
        face->SetIndex2(2);
        // In a polyface mesh a negative index still names vertex 3 and marks the edge starting
        // there as invisible, so the sign has to survive the round trip. The fourth index is not
        // set, which makes the face a triangle.
        face->SetIndex3(-3);
        mesh->Faces().Add(face);
        model->Entities().Add(mesh);
        auto mtext = std::make_shared<MText>();
        // 700 characters do not fit into one text group of 250, so the writer has to split the
        // text and the reader has to join it again.
        mtext->SetValue(std::string(700, 'm'));
        model->Entities().Add(mtext);

        FileRead read(dxfw_test::Write(doc).bytes);
        auto entities = read.modelSpace();
        // Three entities are enough here because AC1009 has no MTEXT; the other versions are held
        // to exactly four further down. The assertion also guards the indexing that follows.
        ASSERT_GE(entities.size(), 3u) << int(version);
        auto readPolyline = std::dynamic_pointer_cast<Polyline2D>(entities[0]);
        ASSERT_NE(readPolyline, nullptr) << int(version);
        EXPECT_TRUE(readPolyline->IsClosed());
        ASSERT_EQ(readPolyline->Vertices().Count(), 3u);
        EXPECT_EQ(readPolyline->Vertices().Elements()[1]->Bulge(), 0.5);
        EXPECT_EQ(readPolyline->Vertices().Elements()[2]->Location().Y, 3);
        auto read3d = std::dynamic_pointer_cast<Polyline3D>(entities[1]);
        ASSERT_NE(read3d, nullptr) << int(version);
        ASSERT_EQ(read3d->Vertices().Count(), 2u);
        EXPECT_EQ(read3d->Vertices().Elements()[1]->Location().Z, 1);
        auto readMesh = std::dynamic_pointer_cast<PolyfaceMesh>(entities[2]);
        ASSERT_NE(readMesh, nullptr) << int(version);
        EXPECT_EQ(readMesh->Vertices().Count(), 3u);
        ASSERT_EQ(readMesh->Faces().Count(), 1u);
        EXPECT_EQ(readMesh->Faces().Elements()[0]->Index3(), -3);
        if (version != document::ACadVersion::AC1009) {
            ASSERT_EQ(entities.size(), 4u);
            auto readMText = std::dynamic_pointer_cast<MText>(entities[3]);
            ASSERT_NE(readMText, nullptr);
            EXPECT_EQ(readMText->Value(), std::string(700, 'm'));
        }
        EXPECT_TRUE(read.warnings.empty()) << int(version) << ": " << (read.warnings.empty() ? "" : read.warnings[0]);
    }
}

// A block reference with attributes between two lines, written in ASCII and binary and read
// back by the whole reader: the insert keeps its place and takes its attributes, and the
// SEQEND that closes them is no model-space entity of its own.
TEST(DxfReaderEntitiesEzdxf, InsertWithAttributesSurvivesTheWholeReader)
{
    for (auto version : {document::ACadVersion::AC1009, document::ACadVersion::AC1015, document::ACadVersion::AC1032}) {
        for (bool binary : {false, true}) {
            // The trace names the version and format of the pass, which a failure inside the two
            // loops would otherwise not show.
            SCOPED_TRACE(std::to_string(int(version)) + (binary ? " binary" : " ASCII"));
            auto doc = dxfw_test::NewDocument(version);
            auto block = std::make_shared<document::BlockRecord>("DOOR");
            doc->BlockRecords()->Add(block);
            // The block has a line of its own. If block contents leaked into the model space, the
            // list of kinds below would have one LINE too many.
            block->Entities().Add(std::make_shared<Line>(math::XYZ{0, 0, 0}, math::XYZ{1, 0, 0}));
            auto model = doc->ModelSpace();
            model->Entities().Add(std::make_shared<Line>(math::XYZ{0, 0, 0}, math::XYZ{0, 1, 0}));
            auto insert = std::make_shared<Insert>(block);
            insert->SetInsertPoint({5, 6, 0});
            for (const char *tag : {"WIDTH", "MAKER"}) {
                auto attribute = std::make_shared<AttributeEntity>();
                attribute->SetTag(tag);
                attribute->SetValue(std::string(tag) + "-value");
                insert->Attributes().Add(attribute);
            }
            model->Entities().Add(insert);
            // This line shows that reading goes on properly after the insert's attributes. It ends
            // at Y 2 and the first line at Y 1, so the two cannot be confused.
            model->Entities().Add(std::make_shared<Line>(math::XYZ{0, 0, 0}, math::XYZ{0, 2, 0}));

            const std::string bytes = dxfw_test::Write(doc, binary).bytes;
            // The bytes are copied by range, since binary DXF contains zero bytes that would cut
            // off a C string.
            auto stream = std::make_shared<io::MemoryStream>(std::vector<uint8_t>(bytes.begin(), bytes.end()), false);
            dxf::DxfReaderConfiguration config;
            config.Failsafe = false;
            auto read = dxf::DxfReader::Read(stream, &config);
            const auto &entities = read->ModelSpace()->Entities().Elements();
            std::vector<std::string> kinds;
            for (const auto &e : entities) kinds.push_back(e->ObjectName());
            // An attribute or a SEQEND taken for an entity would show up here as an extra name.
            // The check has to be an assertion, because positions 1 and 2 are used below.
            ASSERT_EQ(kinds, (std::vector<std::string>{"LINE", "INSERT", "LINE"}));
            auto readInsert = std::dynamic_pointer_cast<Insert>(entities[1]);
            ASSERT_NE(readInsert, nullptr);
            // The insert refers to its block by name or handle in the file, so a block found here
            // shows that the build resolved the reference.
            ASSERT_NE(readInsert->GetBlock(), nullptr);
            EXPECT_EQ(readInsert->GetBlock()->Name(), "DOOR");
            EXPECT_EQ(readInsert->InsertPoint(), (math::XYZ{5, 6, 0}));
            ASSERT_EQ(readInsert->Attributes().Count(), 2u);
            // The tag of the first attribute and the value of the second are checked, which covers
            // both fields and the order of the two.
            EXPECT_EQ(readInsert->Attributes().Elements()[0]->Tag(), "WIDTH");
            EXPECT_EQ(readInsert->Attributes().Elements()[1]->Value(), "MAKER-value");
            EXPECT_EQ(std::dynamic_pointer_cast<Line>(entities[2])->EndPoint().Y, 2);
        }
    }
}
