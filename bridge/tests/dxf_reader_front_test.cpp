// The DXF reader's front end on small files made here: versions, code pages, files without a
// header, sections it does not know, CLASSES and TABLES; and documents written by the DXF writer
// read back in every version and both forms.
#include <algorithm>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/dxf_class.h"
#include "document/layer.h"
#include "document/tables.h"
#include "dxf/reader/dxf_reader.h"
#include "dxf_writer_support.h"
#include "entities/circle.h"
#include "entities/line.h"
#include "entities/point.h"
#include "entities/solid.h"
#include "io/stream.h"

namespace {

using namespace ostrel;
using io::NotificationType;

using Groups = std::vector<std::pair<int, std::string>>;

std::string dxfText(const Groups &groups)
{
    std::string out;
    for (const auto &[code, value] : groups) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}

// Outcome of one read. After a read that throws, doc stays null and error holds the text of the
// exception, while the messages sent before the throw are kept. An empty error means the read
// finished, so tests check it before they dereference doc.
struct ReadResult {
    std::shared_ptr<document::CadDocument> doc;
    std::vector<std::pair<NotificationType, std::string>> messages;
    std::string error;

    size_t count(NotificationType type) const
    {
        size_t n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const auto &m : messages) n += m.first == type;
        return n;
    }
    // Type and text must both match exactly. Messages that end in a line number are searched by
    // prefix in the tests instead.
    bool has(NotificationType type, const std::string &text) const
    {
        for (const auto &m : messages)
            if (m.first == type && m.second == text) return true;
        return false;
    }
};

// Reads a drawing from memory and turns the outcome into data, so a test can compare an expected
// failure as a string. By default the read is strict and an error in the file ends it; with
// failsafe the reader reports the error and goes on.
ReadResult readBytes(const std::string &bytes, bool failsafe = false)
{
    ReadResult r;
    auto stream = std::make_shared<io::MemoryStream>(std::vector<uint8_t>(bytes.begin(), bytes.end()), false);
    dxf::DxfReaderConfiguration config;
    config.Failsafe = failsafe;
    // Without the two keep settings a declared but unsupported entity such as MYENT would not stay
    // in the model space, and the counts of UnknownSectionsAndClasses would change.
    config.KeepUnknownEntities = true;
    config.KeepUnknownNonGraphicalObjects = true;
    try {
        // The callback writes into r by reference, which is sound because r outlives the call to
        // Read. Messages that arrive before an exception are thus still in the result.
        r.doc = dxf::DxfReader::Read(stream, &config, [&r](const void *, const io::NotificationEventArgs &n) {
            std::string text = n.Message();
            if (n.Exception()) {
                try {
                    // The text of a stored exception can be reached only by throwing it again. It
                    // is appended in parentheses, so such a message no longer equals its plain
                    // text in has().
                    std::rethrow_exception(n.Exception());
                } catch (const std::exception &e) {
                    text += std::string(" (") + e.what() + ")";
                }
            }
            r.messages.emplace_back(n.GetNotificationType(), text);
        });
    } catch (const std::exception &e) {
        r.error = e.what();
    }
    return r;
}

// The version comes first and the extra variables follow it inside the same section. Without
// extras the header is five groups, or ten lines, long; the line number expected in
// FailsafeBlocksAndStrayTokens counts on that.
Groups header(const std::string &version, Groups more = {})
{
    Groups g = {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, version}};
    g.insert(g.end(), more.begin(), more.end());
    g.push_back({0, "ENDSEC"});
    return g;
}

// An empty body still gives a well-formed section, with its name and ENDSEC.
Groups section(const std::string &name, const Groups &body)
{
    Groups g = {{0, "SECTION"}, {2, name}};
    g.insert(g.end(), body.begin(), body.end());
    g.push_back({0, "ENDSEC"});
    return g;
}

// Joins the parts in the order given and closes them with EOF. A part need not come from
// section(): a test can pass raw groups to build a section that the helper would not write.
std::string file(std::initializer_list<Groups> parts)
{
    Groups all;
    for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
    all.push_back({0, "EOF"});
    return dxfText(all);
}

// Three entities that leave groups out on purpose. The LINE has no Z, the TRACE gives one corner
// and is expected back as a Solid, and the POINT has just an X and sits on layer P, which no table
// here declares. Several tests count on the number three.
const Groups kEntities = {{0, "LINE"}, {8, "0"}, {10, "1"}, {20, "2"}, {11, "3"}, {21, "4"},
                          {0, "TRACE"}, {8, "0"}, {10, "0"}, {20, "0"}, {0, "POINT"}, {8, "P"}, {10, "5"}};

// Looks up a block record by name. The result starts as null and stays so when the document has no
// block record table, so callers test it before use.
std::shared_ptr<document::BlockRecord> record(const document::CadDocument &doc, const std::string &name)
{
    std::shared_ptr<document::BlockRecord> out;
    if (doc.BlockRecords()) doc.BlockRecords()->TryGetValue(name, out);
    return out;
}

// Entities of the model space in their stored order. A document without that record gives an empty
// list, so a size check fails cleanly instead of following a null pointer.
std::vector<std::shared_ptr<entities::Entity>> modelSpace(const document::CadDocument &doc)
{
    auto ms = record(doc, "*Model_Space");
    if (!ms) return {};
    return ms->Entities().Elements();
}

TEST(DxfReaderFront, VersionsOfTheHeader)
{
    // An empty error marks a version that must be read. The refused ones fall into two kinds:
    // names the reader does not know, and old releases it knows but does not support. For the
    // latter the message shows the name in upper case with the dot turned into an underscore, as
    // in ac1.50 to AC1_50.
    struct Case {
        const char *version;
        const char *error;
    } cases[] = {
        {"AC1001", "File version not recognized"},
        {"ac1.50", "File version not supported: AC1_50"},
        {"AC2.10", "File version not supported: AC2_10"},
        {"R2000", "File version not recognized"},
        {"AC1002", ""},
        {"AC1009", ""},
        {"AC1015", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        ReadResult r = readBytes(file({header(c.version), section("ENTITIES", kEntities)}));
        EXPECT_EQ(r.error, c.error);
        // Looks at the first character, which is the terminator when no error is expected. The
        // document is examined in that case alone, since a refused file leaves doc null.
        if (!*c.error) {
            ASSERT_TRUE(r.doc);
            EXPECT_EQ(modelSpace(*r.doc).size(), 3u);
        }
    }
}

TEST(DxfReaderFront, EntitiesWithoutHeader)
{
    ReadResult r = readBytes(file({section("ENTITIES", kEntities)}));
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.has(NotificationType::Warning, "Header section not found, using a generic reader."));
    // This second warning belongs to a header that is present but lacks $ACADVER, so it must not
    // appear when the whole section is absent.
    EXPECT_FALSE(r.has(NotificationType::Warning, "Dxf version not found, using a generic reader."));
    // The tables and dictionaries the file lacks are made as defaults without a word.
    std::string warnings;
    // Relies on the notification types being ordered by severity: whatever ranks below Warning is
    // ignored. The texts are joined so that a failure prints the unexpected ones.
    for (const auto &m : r.messages)
        if (m.first >= NotificationType::Warning) warnings += m.second + "\n";
    EXPECT_EQ(warnings, "Header section not found, using a generic reader.\n");
    // With no version in the file the document takes AC1032.
    EXPECT_EQ(r.doc->Header()->Version(), document::ACadVersion::AC1032);
    auto entities = modelSpace(*r.doc);
    ASSERT_EQ(entities.size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<entities::Line>(entities[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<entities::Solid>(entities[1]));
    // The layer is named by the entity alone; the reader still has to give the point a layer
    // called P.
    EXPECT_EQ(entities[2]->GetLayer()->Name(), "P");
}

TEST(DxfReaderFront, HeaderValuesAndSeed)
{
    // $EXTMIN has groups 10 and 20 but no 30, so its Z must stay 0. The ENTITIES section is empty,
    // which leaves the document with little more than its defaults.
    ReadResult r = readBytes(file({header("AC1015", {{9, "$HANDSEED"}, {5, "0"}, {9, "$EXTMIN"}, {10, "1"}, {20, "2"},
                                                     {9, "$LTSCALE"}, {40, "2.5"}}),
                                   section("ENTITIES", {})}));
    ASSERT_EQ(r.error, "");
    const auto &h = *r.doc->Header();
    EXPECT_EQ(h.Version(), document::ACadVersion::AC1015);
    // A seed of 0 names no handle: the next handle is the first one the document has not used.
    uint64_t largest = 0;
    // The expected seed is computed from the objects in the document rather than written down: if
    // the largest handle were 0x2A, the seed would have to be 0x2B. A fixed number would break
    // whenever the set of default objects changed.
    for (const auto &o : r.doc->Objects()) largest = std::max(largest, o->Handle());
    EXPECT_EQ(h.HandleSeed(), largest + 1);
    EXPECT_EQ(h.LineTypeScale(), 2.5);
    EXPECT_EQ(h.ModelSpaceExtMin().X, 1);
    EXPECT_EQ(h.ModelSpaceExtMin().Y, 2);
    EXPECT_EQ(h.ModelSpaceExtMin().Z, 0);
    EXPECT_FALSE(r.has(NotificationType::Warning, "Dxf version not found, using a generic reader."));

    // A header is present here but has no $ACADVER. That is a warning and not an error, so the
    // document is still read.
    ReadResult unversioned = readBytes(file({section("HEADER", {{9, "$LTSCALE"}, {40, "3"}})}));
    ASSERT_EQ(unversioned.error, "");
    EXPECT_TRUE(unversioned.has(NotificationType::Warning, "Dxf version not found, using a generic reader."));
}

// Builds a LAYER table with one entry per name. The handles count up from 0x20 in the order of the
// names, and the owner group 330 of an entry repeats the table's own handle 2.
Groups layerTable(const std::vector<std::string> &names)
{
    Groups g = {{0, "TABLE"}, {2, "LAYER"}, {5, "2"}, {330, "0"}, {100, "AcDbSymbolTable"}, {70, "2"}};
    int handle = 0x20;
    for (const auto &name : names) {
        char hex[16];
        // Handles are written in hexadecimal, so the first name gets the text "20", which reads
        // back as 0x20 and not as decimal 20.
        std::snprintf(hex, sizeof hex, "%X", handle++);
        // The negative colour does two jobs in DXF: the sign turns the layer off and the magnitude
        // is the colour, so -3 is an off layer of colour 3.
        Groups entry = {{0, "LAYER"},  {5, hex},  {330, "2"}, {100, "AcDbSymbolTableRecord"},
                        {100, "AcDbLayerTableRecord"}, {2, name}, {70, "0"}, {62, "-3"}, {6, "Continuous"}};
        g.insert(g.end(), entry.begin(), entry.end());
    }
    g.push_back({0, "ENDTAB"});
    return g;
}

TEST(DxfReaderFront, CodePageOfOldVersionsAndUtf8FromAC1021)
{
    // "При" in Windows-1251 and in UTF-8.
    const std::string cp1251 = "\xcf\xf0\xe8";
    const std::string utf8 = "\xd0\x9f\xd1\x80\xd0\xb8";
    struct Case {
        const char *version;
        std::string bytes;
    } cases[] = {{"AC1015", cp1251}, {"AC1021", utf8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        // Both files declare ANSI_1251. For AC1015 the name has to be decoded with it; for AC1021
        // the bytes are already UTF-8 and the declaration must be ignored, otherwise the three
        // letters would be decoded a second time, as six characters.
        ReadResult r = readBytes(file({header(c.version, {{9, "$DWGCODEPAGE"}, {3, "ANSI_1251"}}),
                                       section("TABLES", layerTable({c.bytes}))}));
        ASSERT_EQ(r.error, "");
        std::shared_ptr<document::Layer> layer;
        // Names are held as UTF-8 whatever the file used, so one key finds the layer in both
        // cases.
        ASSERT_TRUE(r.doc->Layers()->TryGetValue(utf8, layer));
        EXPECT_FALSE(layer->IsOn());
        EXPECT_EQ(layer->GetColor().Index(), 3);
        EXPECT_EQ(layer->Handle(), 0x20u);
    }
}

// Layer names are compared without regard to case, so "Wall" and "WALL" collide. A failsafe read
// warns and keeps the entry that came first; a strict read throws.
TEST(DxfReaderFront, DuplicateLayerNames)
{
    std::string bytes = file({header("AC1015"), section("TABLES", layerTable({"Wall", "WALL"}))});
    ReadResult safe = readBytes(bytes, true);
    ASSERT_EQ(safe.error, "");
    EXPECT_TRUE(safe.has(NotificationType::Warning, "Duplicated entry with name WALL found in LAYER"));
    std::shared_ptr<document::Layer> layer;
    ASSERT_TRUE(safe.doc->Layers()->TryGetValue("WALL", layer));
    // Asking for WALL returns the layer spelled Wall, which shows both that the lookup ignores
    // case and that the second entry did not replace the first.
    EXPECT_EQ(layer->Name(), "Wall");

    ReadResult strict = readBytes(bytes, false);
    EXPECT_NE(strict.error, "");
}

TEST(DxfReaderFront, UnknownSectionsAndClasses)
{
    // The second CLASS repeats the name MYENT with another C++ name. It must be dropped without
    // using up a number: MYENT keeps AcDbMyEnt and 500, and MYOBJ gets 501 rather than 502. Group
    // 281 tells an entity class (1) from an object class (0).
    Groups classes = {{0, "CLASS"}, {1, "MYENT"},  {2, "AcDbMyEnt"}, {3, "App"},  {90, "0"},  {280, "0"},
                      {281, "1"},   {0, "CLASS"},  {1, "MYENT"},     {2, "Other"}, {0, "CLASS"}, {1, "MYOBJ"},
                      {2, "AcDbMyObj"}, {281, "0"}};
    Groups thumbnail = {{90, "3"}, {310, "000102"}};
    Groups entities = kEntities;
    // Two unsupported entities with different fates: MYENT is declared in CLASSES and is kept as
    // an unknown entity, while NOTDECLARED is reported and dropped.
    entities.insert(entities.end(), {{0, "MYENT"}, {8, "Custom"}, {0, "NOTDECLARED"}, {8, "0"}});
    ReadResult r = readBytes(file({header("AC1015"), section("CLASSES", classes), section("THUMBNAILIMAGE", thumbnail),
                                   section("ENTITIES", entities)}));
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.has(NotificationType::NotImplemented, "Section not implemented THUMBNAILIMAGE"));
    EXPECT_TRUE(r.has(NotificationType::NotImplemented, "Entity not supported read as an UnknownEntity: MYENT"));
    EXPECT_TRUE(r.has(NotificationType::NotImplemented, "Entity not supported: NOTDECLARED"));
    const auto &cls = r.doc->Classes();
    ASSERT_EQ(cls.Count(), 2u);
    std::shared_ptr<document::DxfClass> myEnt, myObj;
    ASSERT_TRUE(cls.TryGetByName("MYENT", myEnt));
    ASSERT_TRUE(cls.TryGetByName("MYOBJ", myObj));
    EXPECT_EQ(myEnt->CppClassName, "AcDbMyEnt");
    EXPECT_EQ(myEnt->ApplicationName, "App");
    EXPECT_TRUE(myEnt->IsAnEntity());
    EXPECT_EQ(myEnt->ClassNumber, 500);
    EXPECT_EQ(myObj->ClassNumber, 501);
    EXPECT_EQ(myObj->ItemClassId(), 499);
    // Three entities from kEntities plus MYENT. The count also shows that reading went on after
    // the section that is not implemented.
    EXPECT_EQ(modelSpace(*r.doc).size(), 4u);
}

TEST(DxfReaderFront, BlocksOfR12WithoutRecords)
{
    // There is no TABLES section, so neither block has a record when the BLOCKS section is read.
    // $MODEL_SPACE is the R12 name of the model space and must lead to *Model_Space, while PART
    // needs a new record.
    Groups blocks = {{0, "BLOCK"}, {8, "0"}, {2, "$MODEL_SPACE"}, {70, "0"}, {10, "0"}, {20, "0"}, {3, "$MODEL_SPACE"},
                     {0, "ENDBLK"}, {8, "0"}, {0, "BLOCK"}, {8, "0"}, {2, "PART"}, {70, "0"}, {10, "1"},
                     {20, "2"}, {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}, {0, "POINT"},
                     {8, "0"}, {10, "3"}, {20, "3"}, {0, "ENDBLK"}, {8, "0"}};
    ReadResult r = readBytes(file({header("AC1009"), section("BLOCKS", blocks), section("ENTITIES", kEntities)}));
    ASSERT_EQ(r.error, "");
    bool warned = false;
    // A search from the end that may start no later than position 0 can match only at the
    // beginning, so this is a prefix test. The message ends in a line number, which the test
    // leaves open.
    for (const auto &m : r.messages) warned |= m.second.rfind("Block record [PART] not found at line ", 0) == 0;
    EXPECT_TRUE(warned);
    auto part = record(*r.doc, "PART");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->Entities().Count(), 2u);
    EXPECT_EQ(part->BlockEntity()->BasePoint().Y, 2);
    // The entities of the ENTITIES section go to the model space; the two inside PART are not
    // added to them.
    EXPECT_EQ(modelSpace(*r.doc).size(), 3u);
}

// Entities of an R12 ENTITIES section go to paper space by their flag 67 alone, whether or not the
// file has a paper-space block; written again, they stay there.
TEST(DxfReaderFront, PaperSpaceFlagOfR12Entities)
{
    const Groups paperBlock = {{0, "BLOCK"}, {8, "0"}, {2, "$PAPER_SPACE"}, {70, "0"}, {10, "0"},
                               {20, "0"}, {0, "ENDBLK"}, {8, "0"}};
    // Covers the three forms of the flag: the LINE has no group 67, the CIRCLE has 67 = 1 and the
    // POINT has an explicit 0. Absent and 0 both mean model space.
    const Groups entities = {{0, "LINE"},   {8, "0"},  {10, "0"}, {20, "0"},  {11, "1"},
                             {21, "1"},     {0, "CIRCLE"}, {8, "0"}, {67, "1"}, {10, "0"},
                             {20, "0"},     {40, "2"}, {0, "POINT"}, {8, "0"}, {67, "0"},
                             {10, "3"},     {20, "3"}};
    for (const bool withBlock : {true, false}) {
        SCOPED_TRACE(withBlock ? "with a paper-space block" : "without blocks");
        const std::string bytes =
            withBlock ? file({header("AC1009"), section("BLOCKS", paperBlock), section("ENTITIES", entities)})
                      : file({header("AC1009"), section("ENTITIES", entities)});
        ReadResult r = readBytes(bytes);
        ASSERT_EQ(r.error, "");
        // Lists the entity names of a space, a blank after each, so one comparison covers
        // membership and order. A missing record gives an empty string, which differs from the
        // names expected below and so fails the check.
        auto kinds = [](const std::shared_ptr<document::BlockRecord> &space) {
            std::string out;
            if (space)
                for (const auto &e : space->Entities().Elements()) out += e->ObjectName() + " ";
            return out;
        };
        EXPECT_EQ(kinds(record(*r.doc, "*Model_Space")), "LINE POINT ");
        EXPECT_EQ(kinds(record(*r.doc, "*Paper_Space")), "CIRCLE ");

        // Writes the document that was just read and reads it again, to show that the writer keeps
        // the circle in paper space too.
        const std::string again = dxfw_test::Write(r.doc).bytes;
        ReadResult back = readBytes(again);
        ASSERT_EQ(back.error, "");
        EXPECT_EQ(kinds(record(*back.doc, "*Model_Space")), "LINE POINT ");
        EXPECT_EQ(kinds(record(*back.doc, "*Paper_Space")), "CIRCLE ");
    }
}

TEST(DxfReaderFront, FailsafeBlocksAndStrayTokens)
{
    // Two faults at different depths. JUNK stands where a BLOCK should start, and the LINE inside
    // B1 names the application A twice in its extended data. The POINT after the LINE shows
    // whether reading resumes within the block.
    Groups blocks = {{0, "JUNK"}, {8, "0"}, {0, "BLOCK"}, {2, "B1"}, {10, "0"}, {20, "0"},
                     {0, "LINE"}, {8, "0"}, {1001, "A"}, {1001, "A"}, {0, "POINT"}, {8, "0"}, {0, "ENDBLK"}};
    std::string bytes = file({header("AC1009"), section("BLOCKS", blocks)});
    ReadResult safe = readBytes(bytes, true);
    ASSERT_EQ(safe.error, "");
    bool blockError = false, entityError = false;
    for (const auto &m : safe.messages) {
        // The two messages differ in their prefix: the first has no block name because the fault
        // lies outside a block, the second names B1. Neither prefix begins the other, so a message
        // sets at most one of the flags.
        blockError |= m.first == NotificationType::Error && m.second.rfind("Error while reading a block at line ", 0) == 0;
        entityError |= m.first == NotificationType::Error &&
                       m.second.rfind("Error while reading a block with name B1 at line ", 0) == 0;
    }
    EXPECT_TRUE(blockError);
    EXPECT_TRUE(entityError);
    auto b1 = record(*safe.doc, "B1");
    ASSERT_TRUE(b1);
    // One of the two entities of B1 remains: the faulty LINE costs itself and not the whole block.
    EXPECT_EQ(b1->Entities().Count(), 1u);

    ReadResult strict = readBytes(bytes, false);
    EXPECT_EQ(strict.error, "Unexpected token at the BLOCKS table: JUNK, at line 16.");
}

// A section named by a group other than 2 is read where it stands: the read never goes back
// to an earlier section.
TEST(DxfReaderFront, SectionNamedByAnotherCodeIsReadInPlace)
{
    Groups first = {{0, "BLOCK"}, {2, "B1"}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}};
    // Written by hand because section() names its section with code 2, and this one needs code 3.
    // Its block has another name than the first, so finding both B1 and B2 proves that both
    // sections were read.
    Groups second = {{0, "SECTION"}, {3, "BLOCKS"}, {0, "BLOCK"}, {2, "B2"}, {10, "0"}, {20, "0"},
                     {0, "ENDBLK"}, {0, "ENDSEC"}};
    std::string bytes = file({header("AC1009"), section("BLOCKS", first), second});
    for (bool failsafe : {false, true}) {
        ReadResult r = readBytes(bytes, failsafe);
        ASSERT_EQ(r.error, "");
        EXPECT_TRUE(record(*r.doc, "B1"));
        EXPECT_TRUE(record(*r.doc, "B2"));
    }
}

// Documents of the writer read back: the entities, layers and handles come back in every
// version and in both forms.
TEST(DxfReaderFront, WriterRoundTrip)
{
    using document::ACadVersion;
    for (ACadVersion version : {ACadVersion::AC1015, ACadVersion::AC1018, ACadVersion::AC1021, ACadVersion::AC1024,
                                ACadVersion::AC1027, ACadVersion::AC1032}) {
        for (bool binary : {false, true}) {
            SCOPED_TRACE(std::to_string(int(version)) + (binary ? " binary" : " ascii"));
            auto doc = dxfw_test::NewDocument(version);
            auto walls = std::make_shared<document::Layer>("Walls");
            walls->SetColor(document::Color(int16_t(5)));
            doc->Layers()->Add(walls);
            auto ms = record(*doc, "*Model_Space");
            auto line = std::make_shared<entities::Line>();
            line->SetStartPoint({1, 2, 3});
            line->SetEndPoint({4, 5, 6});
            // The order of adding matters to the checks: the line, the circle and the point are
            // expected back at indexes 0, 1 and 2.
            ms->Entities().Add(line);
            line->SetLayer(walls);
            auto circle = std::make_shared<entities::Circle>();
            circle->SetRadius(2.5);
            circle->SetCenter({7, 8, 0});
            ms->Entities().Add(circle);
            auto point = std::make_shared<entities::Point>();
            ms->Entities().Add(point);
            auto block = std::make_shared<document::BlockRecord>("PART");
            doc->BlockRecords()->Add(block);
            // A line inside PART, which must come back there and not in the model space, where
            // exactly three entities are expected.
            block->Entities().Add(std::make_shared<entities::Line>());

            auto written = dxfw_test::Write(doc, binary);
            ReadResult r = readBytes(written.bytes);
            ASSERT_EQ(r.error, "");
            EXPECT_EQ(r.doc->Header()->Version(), version);
            auto entities = modelSpace(*r.doc);
            ASSERT_EQ(entities.size(), 3u);
            auto readLine = std::dynamic_pointer_cast<entities::Line>(entities[0]);
            ASSERT_TRUE(readLine);
            // Handles are compared with those of the objects in memory, so a reader that
            // renumbered entities would fail here even with the geometry intact.
            EXPECT_EQ(readLine->Handle(), line->Handle());
            EXPECT_EQ(readLine->EndPoint().Z, 6);
            EXPECT_EQ(readLine->GetLayer()->Name(), "Walls");
            auto readCircle = std::dynamic_pointer_cast<entities::Circle>(entities[1]);
            ASSERT_TRUE(readCircle);
            EXPECT_EQ(readCircle->Radius(), 2.5);
            EXPECT_EQ(readCircle->Center().Y, 8);
            std::shared_ptr<document::Layer> layer;
            ASSERT_TRUE(r.doc->Layers()->TryGetValue("Walls", layer));
            EXPECT_EQ(layer->Handle(), walls->Handle());
            EXPECT_EQ(layer->GetColor().Index(), 5);
            auto part = record(*r.doc, "PART");
            ASSERT_TRUE(part);
            EXPECT_EQ(part->Handle(), block->Handle());
            EXPECT_EQ(part->Entities().Count(), 1u);
            // Equal counts show that the defaults a reader adds to incomplete files do not double
            // the entries that the writer has already put in the tables.
            EXPECT_EQ(r.doc->LineTypes()->Count(), doc->LineTypes()->Count());
            EXPECT_EQ(r.doc->TextStyles()->Count(), doc->TextStyles()->Count());
            EXPECT_EQ(r.doc->DimensionStyles()->Count(), doc->DimensionStyles()->Count());
            EXPECT_EQ(r.doc->AppIds()->Count(), doc->AppIds()->Count());
            // Errors alone are ruled out; warnings and lesser reports are allowed.
            EXPECT_EQ(r.count(NotificationType::Error), 0u);
        }
    }
}

} // namespace

namespace {

// The fuzz seeds (ASCII and binary twins, 16-bit and 8-bit codes) read without error and give
// the same entities in both forms.
TEST(DxfReaderFront, SeedFilesInBothForms)
{
    const std::string dir = std::string(OSTREL_SOURCE_DIR) + "/fuzz/corpus/dxf_reader/";
    // Returns the whole file as bytes, and an empty string when it cannot be opened. A missing
    // seed then shows up in the checks below instead of crashing the test.
    auto slurp = [](const std::string &path) {
        FILE *f = std::fopen(path.c_str(), "rb");
        std::string out;
        if (!f) return out;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
        return out;
    };
    for (const char *version : {"r2000", "r12"}) {
        SCOPED_TRACE(version);
        ReadResult ascii = readBytes(slurp(dir + "ascii_" + version));
        ReadResult binary = readBytes(slurp(dir + "binary_" + version));
        ASSERT_EQ(ascii.error, "");
        // The same reports; positions count lines in one form and bytes in the other.
        auto withoutNumbers = [](std::vector<std::pair<NotificationType, std::string>> messages) {
            for (auto &m : messages) {
                std::string text;
                for (char c : m.second)
                    if (c < '0' || c > '9') text += c;
                m.second = text;
            }
            return messages;
        };
        EXPECT_EQ(withoutNumbers(ascii.messages), withoutNumbers(binary.messages));
        EXPECT_FALSE(ascii.has(NotificationType::Error, "An error occurred while reading the ACDSDATA"));
        // Must come before the document of the binary read is used, since that is null after a
        // failed read.
        ASSERT_EQ(binary.error, "");
        auto a = modelSpace(*ascii.doc), b = modelSpace(*binary.doc);
        ASSERT_EQ(a.size(), b.size());
        // Two empty drawings would also have equal sizes, so a lower bound is needed to make the
        // comparison mean something.
        EXPECT_GE(a.size(), 2u);
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i]->ObjectName(), b[i]->ObjectName());
            EXPECT_EQ(a[i]->Handle(), b[i]->Handle());
        }
        auto part = record(*binary.doc, "PART");
        ASSERT_TRUE(part);
        EXPECT_EQ(part->Entities().Count(), 1u);
    }
}

} // namespace
