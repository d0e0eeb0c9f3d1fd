// The record loop of the section readers, the common entity and object codes, extended data
// and the entity dispatch, through the ENTITIES section reader.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/cad_document.h"
#include "document/dxf_class.h"
#include "document/extended_data.h"
#include "dxf/reader/dxf_section_readers.h"
#include "dxf_reader_support.h"
#include "entities/arc.h"
#include "entities/line.h"
#include "entities/solid.h"
#include "entities/unknown_entity.h"
#include "io/dxf_document_builder.h"

namespace {

using namespace ostrel;
using io::NotificationType;

using ostrel_test::dxfText;
using ostrel_test::Groups;

// The ENTITIES section of `body` read into a builder that records what it reports.
struct EntitiesRead : ostrel_test::SectionRead<dxf::DxfEntitiesSectionReader> {
    // Construction prepares the text, document and builder but reads nothing; run() does that. A
    // test can therefore still change the document in between, as the one for declared classes
    // does.
    explicit EntitiesRead(const Groups &body, bool failsafe = true, bool keepUnknown = false,
                          document::ACadVersion version = document::ACadVersion::AC1015)
        : SectionRead("ENTITIES", body, version, config(failsafe, keepUnknown))
    {
    }
    // Static because it is called in the initialiser of the base class, when the members of
    // EntitiesRead do not exist yet.
    static dxf::DxfReaderConfiguration config(bool failsafe, bool keepUnknown)
    {
        dxf::DxfReaderConfiguration c;
        c.Failsafe = failsafe;
        c.KeepUnknownEntities = keepUnknown;
        return c;
    }
    // Gives null both for an index past the end and for an entity of another class, so one
    // ASSERT_TRUE on the result covers the two failures.
    template <class T> std::shared_ptr<T> entity(size_t i) const
    {
        return i < builder.ModelSpaceEntities.size() ? std::dynamic_pointer_cast<T>(builder.ModelSpaceEntities[i]->CadObject)
                                                     : nullptr;
    }
};

const Groups kLine = {{0, "LINE"},  {5, "2A"},  {100, "AcDbEntity"}, {8, "Walls"}, {100, "AcDbLine"},
                      {10, "1"},    {20, "2"},  {30, "3"},           {11, "4"},    {21, "5"},
                      {31, "6"},    {62, "1"}};

TEST(DxfReaderBase, LineReadsGeometryAndEntityCodesAfterItsOwnMarker)
{
    EntitiesRead r(kLine);
    r.run();
    auto line = r.entity<entities::Line>(0);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Handle(), 0x2Au);
    EXPECT_EQ(line->StartPoint().X, 1);
    EXPECT_EQ(line->StartPoint().Z, 3);
    EXPECT_EQ(line->EndPoint().Y, 5);
    // 62 follows the AcDbLine marker but belongs to AcDbEntity.
    EXPECT_EQ(line->GetColor().Index(), 1);
    // Unhandled codes are reported with the type None, so a count of 0 means that each group of
    // the record was taken by some reader.
    EXPECT_EQ(r.count(NotificationType::None), 0u);
    EXPECT_EQ(r.reader->ValueAsString(), "ENDSEC");
}

TEST(DxfReaderBase, DispatchByExactName)
{
    // Three records, each with its own point: TRACE is read as a Solid, the lower-case name is
    // refused and its groups are passed over, and ARC takes its radius under the circle's marker
    // and its angles under its own, in degrees.
    Groups body = {{0, "TRACE"}, {8, "0"},  {10, "1"},  {20, "1"}, {0, "line"}, {8, "0"},
                   {10, "1"},    {0, "ARC"}, {100, "AcDbEntity"},  {100, "AcDbCircle"}, {40, "2"},
                   {100, "AcDbArc"}, {50, "90"}, {51, "180"}};
    EntitiesRead r(body);
    r.run();
    ASSERT_EQ(r.builder.ModelSpaceEntities.size(), 2u);
    EXPECT_TRUE(r.entity<entities::Solid>(0));
    EXPECT_TRUE(r.has(NotificationType::NotImplemented, "Entity not supported: line"));
    auto arc = r.entity<entities::Arc>(1);
    ASSERT_TRUE(arc);
    EXPECT_DOUBLE_EQ(arc->StartAngle(), M_PI / 2);
    EXPECT_DOUBLE_EQ(arc->EndAngle(), M_PI);
    EXPECT_EQ(arc->Radius(), 2);
}

TEST(DxfReaderBase, UnhandledCodesAndUnknownMarkersAreReportedAndSkipped)
{
    // The unknown marker does not end the record: AcDbLine after it is recognised again and its 10
    // still reaches the line. The POINT carries no marker at all.
    Groups body = {{0, "LINE"}, {100, "AcDbEntity"}, {100, "AcDbFoo"}, {1, "junk"}, {100, "AcDbLine"},
                   {10, "7"},   {0, "POINT"},        {1, "bare"}};
    EntitiesRead r(body);
    r.run();
    EXPECT_TRUE(r.has(NotificationType::Warning, "[LINE] Unidentified subclass AcDbFoo"));
    EXPECT_TRUE(r.has(NotificationType::None, "[AcDbFoo] Unhandled dxf code 1 with value junk"));
    // Without markers the brackets stay empty: the marker of the previous record is gone.
    EXPECT_TRUE(r.has(NotificationType::None, "[] Unhandled dxf code 1 with value bare"));
    auto line = r.entity<entities::Line>(0);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->StartPoint().X, 7);
}

// Extended data is checked on the template, which the filing keeps for owner-less entities
// only through the builder; read one record directly for that.
class OneEntityReader : public dxf::DxfSectionReaderBase {
public:
    using DxfSectionReaderBase::DxfSectionReaderBase;
    void Read() override { result = readEntity(); }
    std::shared_ptr<io::CadEntityTemplate> result;
};

// Swaps the reader of r for one over this record alone and uses r's builder, so notifications
// still land in r.messages. The closing 0 EOF gives the record an end to stop at, and ReadNext
// puts the reader on its opening 0 group.
std::shared_ptr<io::CadEntityTemplate> readOne(const Groups &record, EntitiesRead &r)
{
    Groups all = record;
    all.push_back({0, "EOF"});
    r.reader = ostrel_test::textReader(dxfText(all));
    r.reader->ReadNext();
    OneEntityReader one(*r.reader, r.builder);
    one.Read();
    return one.result;
}

TEST(DxfReaderBase, ApplicationGroupsFillTheTemplate)
{
    // The section is empty and never run; r is here for its builder and its messages.
    EntitiesRead r({});
    // A 330 means a reactor inside the ACAD_REACTORS braces and the owner outside them. The first
    // reactor group is empty, and the BLKREFS group holds 331 handles that belong to neither.
    auto tmpl = readOne({{0, "LINE"},
                         {5, "10"},
                         {102, "{ACAD_REACTORS"},
                         {102, "}"},
                         {102, "{ACAD_XDICTIONARY"},
                         {360, "1F"},
                         {102, "}"},
                         {102, "{BLKREFS"},
                         {331, "A"},
                         {331, "B"},
                         {102, "}"},
                         {102, "{ACAD_REACTORS"},
                         {330, "C"},
                         {330, "D"},
                         {102, "}"},
                         {330, "1"},
                         {100, "AcDbEntity"}},
                        r);
    ASSERT_TRUE(tmpl);
    // The BLKREFS group is passed over in silence, without a notice for each 331.
    EXPECT_EQ(r.count(NotificationType::None), 0u);
    EXPECT_EQ(tmpl->XDictHandle, std::optional<uint64_t>(0x1F));
    EXPECT_EQ(tmpl->OwnerHandle, std::optional<uint64_t>(1));
    ASSERT_EQ(tmpl->ReactorsHandles.Count(), 2u);
    EXPECT_TRUE(tmpl->ReactorsHandles.Contains(0xC));
    EXPECT_FALSE(tmpl->ReactorsHandles.Contains(0xA));
}

TEST(DxfReaderBase, ExtendedDataByApplication)
{
    EntitiesRead r({});
    // The items of APP in order: the text, one coordinate from 1010, 1020 and 1030, the three
    // control strings, and the integer. The lone 1020 and the layer NOPE give a warning each and
    // no item, hence six and not eight.
    auto tmpl = readOne({{0, "LINE"},   {1001, "APP"},  {1000, "text"}, {1010, "1"},  {1020, "2"},
                         {1030, "3"},   {1002, "{"},    {1002, "}"},    {1002, "x"},  {1020, "8"},
                         {1003, "NOPE"}, {1001, "Other"}, {1001, "app"}, {1070, "5"},   {8, "L"}},
                        r);
    ASSERT_TRUE(tmpl);
    // The group after the extended data is not lost.
    EXPECT_EQ(tmpl->LayerName, "L");
    EXPECT_EQ(r.reader->ValueAsString(), "EOF");
    // APP and Other; the third 1001 adds no entry of its own.
    ASSERT_EQ(tmpl->EDataTemplateByAppName.Count(), 2u);
    const auto *app = tmpl->EDataTemplateByAppName.Find("APP");
    ASSERT_TRUE(app);
    // "app" joins "APP": the same application in another case.
    ASSERT_EQ(app->size(), 6u);
    EXPECT_EQ((*app)[0]->Code(), document::DxfCode::ExtendedDataAsciiString);
    auto coord = std::dynamic_pointer_cast<document::ExtendedDataCoordinate>((*app)[1]);
    ASSERT_TRUE(coord);
    EXPECT_EQ(coord->Value().Y, 2);
    EXPECT_EQ(coord->Value().Z, 3);
    auto open = std::dynamic_pointer_cast<document::ExtendedDataControlString>((*app)[2]);
    auto close = std::dynamic_pointer_cast<document::ExtendedDataControlString>((*app)[3]);
    auto other = std::dynamic_pointer_cast<document::ExtendedDataControlString>((*app)[4]);
    ASSERT_TRUE(open && close && other);
    EXPECT_FALSE(open->IsClosing());
    EXPECT_TRUE(close->IsClosing());
    // Neither brace: a control string that is not "}" counts as not closing.
    EXPECT_FALSE(other->IsClosing());
    EXPECT_TRUE(r.has(NotificationType::Warning, "Unknown code for extended data: ExtendedDataYCoordinate"));
    EXPECT_TRUE(r.has(NotificationType::Warning, "[XData] Could not found the linked Layer NOPE."));
    auto i16 = std::dynamic_pointer_cast<document::ExtendedDataInteger16>((*app)[5]);
    ASSERT_TRUE(i16);
    EXPECT_EQ(i16->Value(), 5);
    // An application without any groups of its own is still listed, with an empty list.
    const auto *empty = tmpl->EDataTemplateByAppName.Find("Other");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST(DxfReaderBase, FailsafeSkipsABrokenEntityAndReadsTheNext)
{
    // The second 1001 repeats APP in the same spelling and the LINE fails there, unlike "app" in
    // the test above, which was joined to the first.
    Groups body = {{0, "LINE"}, {1001, "APP"}, {1000, "a"}, {1001, "APP"}, {1000, "b"}, {8, "X"},
                   {0, "POINT"}, {10, "5"}};
    EntitiesRead safe(body);
    safe.run();
    ASSERT_EQ(safe.count(NotificationType::Error), 1u);
    bool found = false;
    // The message continues with a position, so only its beginning is compared; rfind starting at
    // 0 can match nowhere but at the front.
    for (const auto &m : safe.messages)
        found |= m.second.rfind("Error while reading an entity at line ", 0) == 0;
    EXPECT_TRUE(found);
    // The POINT is left. What remained of the LINE, its 8 group included, was skipped up to the
    // next 0 group.
    ASSERT_EQ(safe.builder.ModelSpaceEntities.size(), 1u);

    // Construction stays outside the EXPECT_THROW, because the reading and so the exception happen
    // in run().
    EntitiesRead strict(body, false);
    EXPECT_THROW(strict.run(), CadException);
}

TEST(DxfReaderBase, UnknownNamesDeclaredInClasses)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        // MYENT gets a class declaration below and OTHER does not, which decides whether a name
        // the reader has no entity for leaves an UnknownEntity or nothing.
        EntitiesRead r({{0, "MYENT"}, {5, "40"}, {8, "Custom"}, {100, "AcDbMyEnt"}, {70, "1"}, {0, "OTHER"},
                        {8, "X"}, {0, "LINE"}},
                       true, keep);
        // The class has to be in the document before run(), as the lookup happens while the
        // section is read.
        auto cls = std::make_shared<document::DxfClass>();
        cls->DxfName = "MYENT";
        cls->CppClassName = "AcDbMyEnt";
        r.doc.Classes().Add(cls);
        r.run();
        EXPECT_TRUE(r.has(NotificationType::NotImplemented, "Entity not supported read as an UnknownEntity: MYENT"));
        EXPECT_TRUE(r.has(NotificationType::NotImplemented, "Entity not supported: OTHER"));
        ASSERT_EQ(r.builder.ModelSpaceEntities.size(), 2u);
        auto unknown = r.entity<entities::UnknownEntity>(0);
        ASSERT_TRUE(unknown);
        // An UnknownEntity is filed either way. With keep its groups are read, so the handle is
        // 40; without it they are skipped and the handle stays 0.
        EXPECT_EQ(unknown->Handle(), keep ? 0x40u : 0u);
        EXPECT_TRUE(r.entity<entities::Line>(1));
    }
}

} // namespace
