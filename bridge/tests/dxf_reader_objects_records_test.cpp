// The OBJECTS section reader on small sections: the records of dictionaries, extended records,
// layouts, draw-order tables, geographic data, proxies, styles and filters, unknown objects and
// the recovery from a broken object.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/annotation_objects.h"
#include "document/cad_dictionary.h"
#include "document/cad_document.h"
#include "document/dxf_class.h"
#include "document/layout.h"
#include "document/material.h"
#include "document/mline_style.h"
#include "document/raster_objects.h"
#include "dxf/reader/dxf_objects_reader.h"
#include "dxf_reader_support.h"
#include "io/cad_exception.h"
#include "io/dxf_document_builder.h"
#include "io/templates/cad_dictionary_template.h"
#include "io/templates/layout_templates.h"
#include "io/templates/object_templates.h"
#include "io/templates/xrecord_template.h"

namespace {

using namespace ostrel;
using io::NotificationType;
using math::XY;
using math::XYZ;

using ostrel_test::Groups;

// The OBJECTS section of `body` read into a builder that records what it reports.
struct ObjectsRead : ostrel_test::SectionRead<dxf::DxfObjectsSectionReader> {
    // The defaults are the strict setting, where a broken object ends the read with an exception,
    // and keeping unknown objects. A test passes arguments only where it needs something else.
    explicit ObjectsRead(const Groups &body, bool failsafe = false, bool keepUnknown = true)
        : SectionRead("OBJECTS", body, document::ACadVersion::AC1032, config(failsafe, keepUnknown))
    {
    }
    // Static because the constructor calls it for an argument of the base class, at a time when no
    // part of this object has been initialised.
    static dxf::DxfReaderConfiguration config(bool failsafe, bool keepUnknown)
    {
        dxf::DxfReaderConfiguration c;
        c.Failsafe = failsafe;
        c.KeepUnknownNonGraphicalObjects = keepUnknown;
        return c;
    }
    // The section read; the reader stops on its ENDSEC.
    void run()
    {
        // The qualification is needed: this run hides the one of the base, and a plain call would
        // call itself without end.
        SectionRead::run();
        // Checks that the reader consumed the objects up to the section's end and stopped there. A
        // failed ASSERT returns from this function only, so the calling test would go on.
        ASSERT_EQ(reader->ValueAsString(), "ENDSEC");
    }
    template <class T> std::shared_ptr<T> get(uint64_t handle) const
    {
        // Null when no such template is stored under the handle. Tests use this both to fetch a
        // template and to show that an object was dropped.
        return builder.GetObjectTemplate<T>(handle);
    }
};

// The class that the proxy test finds by its number 500 and the unknown-object test by its DXF
// name. It has to be added to the document before the read, as it stands in for an entry of the
// CLASSES section.
std::shared_ptr<document::DxfClass> customClass()
{
    auto c = std::make_shared<document::DxfClass>();
    c->DxfName = "ACDBCUSTOM";
    c->CppClassName = "AcDbCustom";
    c->ClassNumber = 500;
    return c;
}

// True only when the read throws. A failed check inside run is recorded by the test framework and
// does not count as a failed read here.
bool readFails(ObjectsRead &read)
{
    try {
        read.run();
    } catch (const std::exception &) {
        return true;
    }
    return false;
}

std::vector<std::pair<std::string, std::optional<uint64_t>>> entriesOf(const io::CadDictionaryTemplate &t)
{
    // Copied into a vector of pairs, so one comparison covers the names, the handles, their order
    // and entries that have no handle.
    return {t.Entries.begin(), t.Entries.end()};
}

TEST(DxfReaderObjects, DictionaryEntriesKeepFileOrder)
{
    using Entries = std::vector<std::pair<std::string, std::optional<uint64_t>>>;
    // A 3 names an entry and the next 350 or 360 gives its handle. In the second dictionary "A" is
    // followed by another name, so it stays as an entry without a handle instead of being lost or
    // taking the handle of "B".
    ObjectsRead read({{0, "DICTIONARY"}, {5, "C"}, {330, "0"}, {100, "AcDbDictionary"}, {280, "1"}, {281, "1"},
                      {3, "A"}, {350, "1A"}, {3, "B"}, {360, "2B"},
                      {0, "DICTIONARY"}, {5, "D"}, {100, "AcDbDictionary"}, {3, "A"}, {3, "B"}, {350, "3C"},
                      {0, "ACDBDICTIONARYWDFLT"}, {5, "E"}, {100, "AcDbDictionary"}, {3, "Normal"}, {350, "4D"},
                      {100, "AcDbDictionaryWithDefault"}, {340, "4D"}});
    read.run();
    auto first = read.get<io::CadDictionaryTemplate>(0xC);
    ASSERT_TRUE(first);
    EXPECT_EQ(entriesOf(*first), (Entries{{"A", 0x1A}, {"B", 0x2B}}));
    EXPECT_EQ(first->OwnerHandle, std::optional<uint64_t>(0));
    auto &dict = static_cast<document::CadDictionary &>(*first->CadObject);
    EXPECT_TRUE(dict.HardOwnerFlag());
    EXPECT_EQ(static_cast<int>(dict.ClonningFlags()), 1);

    EXPECT_EQ(entriesOf(*read.get<io::CadDictionaryTemplate>(0xD)),
              (Entries{{"A", std::nullopt}, {"B", 0x3C}}));

    auto withDefault = read.get<io::CadDictionaryWithDefaultTemplate>(0xE);
    ASSERT_TRUE(withDefault);
    // The 340 after the second marker is the default entry. It is kept apart from the entries,
    // although it is the same handle as that of "Normal".
    EXPECT_EQ(withDefault->DefaultEntryHandle, std::optional<uint64_t>(0x4D));
    EXPECT_EQ(entriesOf(*withDefault), (Entries{{"Normal", 0x4D}}));
}

// A broken object fails the read without Failsafe; with it the object is dropped, the failure
// is reported with its line and the next object is read.
TEST(DxfReaderObjects, BrokenObjectsFailOrAreDropped)
{
    // Every object has handle C and breaks in its own way. The point has its 10 and 20 but no 30,
    // and the matrix has two of its sixteen values.
    const struct {
        const char *name;
        Groups object;
    } cases[] = {
        {"repeated entry name", {{0, "DICTIONARY"}, {5, "C"}, {100, "AcDbDictionary"}, {3, "A"}, {350, "1"},
                                 {3, "A"}, {350, "2"}}},
        {"entry handle without a name", {{0, "DICTIONARY"}, {5, "C"}, {100, "AcDbDictionary"}, {350, "1"}}},
        {"marker the class does not know", {{0, "IMAGEDEF"}, {5, "C"}, {100, "AcDbWhatever"}, {90, "0"}}},
        {"boundary Y without its X", {{0, "SPATIAL_FILTER"}, {5, "C"}, {100, "AcDbFilter"},
                                      {100, "AcDbSpatialFilter"}, {70, "1"}, {20, "2"}}},
        {"point entry cut short", {{0, "XRECORD"}, {5, "C"}, {100, "AcDbXrecord"}, {10, "1"}, {20, "2"}}},
        {"matrix cut short", {{0, "MATERIAL"}, {5, "C"}, {100, "AcDbMaterial"}, {43, "1"}, {43, "0"}}},
    };
    // In the two cases that are cut short, the group found in place of the missing one is the 0
    // that opens this SCALE. Recovery must not skip past it, or this object would be lost too.
    const Groups next = {{0, "SCALE"}, {5, "F"}, {100, "AcDbScale"}, {300, "1:2"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Groups body = c.object;
        body.insert(body.end(), next.begin(), next.end());

        ObjectsRead strict(body, false);
        EXPECT_TRUE(readFails(strict));

        ObjectsRead lenient(body, true);
        lenient.run();
        // Asked for under the base type, so a template of any kind left behind for the broken
        // object would be found.
        EXPECT_EQ(lenient.get<io::CadTemplate>(0xC), nullptr);
        // Only the beginning of the message is compared, since the line number differs from case
        // to case.
        size_t errors = 0;
        for (const auto &[type, message] : lenient.messages)
            if (type == NotificationType::Error &&
                message.rfind("Error while reading an object at line ", 0) == 0)
                ++errors;
        EXPECT_EQ(errors, 1u);
        auto scale = lenient.get<io::CadTemplate>(0xF);
        ASSERT_TRUE(scale);
        EXPECT_EQ(scale->CadObject->ObjectName(), "SCALE");
    }
    // Each group takes two lines. Two groups open the section and the second {3, "A"} is the sixth
    // group of the object, so its value stands on line (2 + 6) * 2 = 16. The report names the line
    // where the read failed, not the one where the object began.
    ObjectsRead repeated(cases[0].object, true);
    repeated.run();
    EXPECT_TRUE(repeated.has(NotificationType::Error, "Error while reading an object at line 16"));
}

} // namespace

namespace {

// Three uses of 330 in one record: inside the {ACAD_REACTORS braces it is a reactor, between them
// and the marker the owner, and after the marker an ordinary entry.
TEST(DxfReaderObjects, ExtendedRecordEntries)
{
    ObjectsRead read({{0, "XRECORD"}, {5, "C"}, {102, "{ACAD_REACTORS"}, {330, "B"}, {102, "}"}, {330, "B"},
                      {100, "AcDbXrecord"}, {280, "1"}, {1, "text"}, {10, "1"}, {20, "2"}, {30, "3"},
                      {40, "1.5"}, {330, "2F"},
                      {0, "XRECORD"}, {5, "D"}, {100, "AcDbXrecord"}, {70, "7"}, {102, "{X"}, {1001, "APP"}});
    read.run();
    auto tmpl = read.get<io::CadXRecordTemplate>(0xC);
    ASSERT_TRUE(tmpl);
    EXPECT_EQ(tmpl->OwnerHandle, std::optional<uint64_t>(0xB));
    EXPECT_TRUE(tmpl->ReactorsHandles.Contains(0xB));
    const auto &record = static_cast<const document::XRecord &>(*tmpl->CadObject);
    EXPECT_EQ(static_cast<int>(record.CloningFlags()), 1);
    // Seven groups follow the marker but four entries are expected: 280 goes to the cloning flags,
    // and 10, 20 and 30 make one point. An entry keeps the code of its first group.
    ASSERT_EQ(record.Entries().size(), 4u);
    EXPECT_EQ(record.Entries()[0]->Code(), 1);
    EXPECT_EQ(record.Entries()[0]->Value(), document::DxfValue(std::string("text")));
    EXPECT_EQ(record.Entries()[1]->Value(), document::DxfValue(XYZ{1, 2, 3}));
    EXPECT_EQ(record.Entries()[2]->Value(), document::DxfValue(1.5));
    EXPECT_EQ(record.Entries()[3]->Code(), 330);
    // A handle entry holds the number and not the text, so "2F" from the file compares as 0x2F.
    EXPECT_EQ(record.Entries()[3]->Value(), document::DxfValue(uint64_t(0x2F)));

    // Without 280 the flags keep their default; 102 and 1001 after the marker are entries too.
    const auto &other = static_cast<const document::XRecord &>(*read.get<io::CadXRecordTemplate>(0xD)->CadObject);
    // Compared with a new record instead of a fixed number, so the test holds whatever the default
    // is.
    EXPECT_EQ(other.CloningFlags(), document::XRecord().CloningFlags());
    ASSERT_EQ(other.Entries().size(), 3u);
    EXPECT_EQ(other.Entries()[0]->Code(), 70);
    EXPECT_EQ(other.Entries()[1]->Code(), 102);
    EXPECT_EQ(other.Entries()[2]->Code(), 1001);
}

// The first 330 is the owner, the second the layout's block; the plot-settings part keeps its
// page name, flags and shade mode apart from the layout's name, flags and UCS kind.
TEST(DxfReaderObjects, LayoutOwnerBlockAndPlotSettings)
{
    ObjectsRead read({{0, "LAYOUT"}, {5, "C"}, {330, "1A"}, {100, "AcDbPlotSettings"}, {1, "Page A"},
                      {4, "ISO_A4"}, {44, "297"}, {70, "688"}, {76, "2"}, {142, "1"}, {143, "50"},
                      {100, "AcDbLayout"}, {1, "Sheet 1"}, {70, "3"}, {71, "2"}, {10, "-1"}, {20, "-2"},
                      {76, "1"}, {330, "1E"}, {331, "2A"}, {345, "3A"}, {346, "3B"}});
    // The codes 1, 70 and 76 appear in both parts with different values, so a group that goes to
    // the wrong part is noticed: 70 is 688 among the plot settings and 3 in the layout.
    read.run();
    auto tmpl = read.get<io::CadLayoutTemplate>(0xC);
    ASSERT_TRUE(tmpl);
    EXPECT_EQ(tmpl->OwnerHandle, std::optional<uint64_t>(0x1A));
    EXPECT_EQ(tmpl->PaperSpaceBlockHandle, std::optional<uint64_t>(0x1E));
    EXPECT_EQ(tmpl->LasActiveViewportHandle, std::optional<uint64_t>(0x2A));
    EXPECT_EQ(tmpl->NamesUcsHandle, std::optional<uint64_t>(0x3A));
    EXPECT_EQ(tmpl->BaseUcsHandle, std::optional<uint64_t>(0x3B));
    const auto &layout = *tmpl->Typed();
    EXPECT_EQ(layout.Name(), "Sheet 1");
    EXPECT_EQ(layout.PageName(), "Page A");
    EXPECT_EQ(layout.PaperSize(), "ISO_A4");
    EXPECT_EQ(layout.PaperWidth(), 297);
    EXPECT_EQ(static_cast<int>(layout.Flags()), 688);
    EXPECT_EQ(static_cast<int>(layout.GetShadePlotMode()), 2);
    EXPECT_EQ(layout.DenominatorScale(), 50);
    EXPECT_EQ(static_cast<int>(layout.GetLayoutFlags()), 3);
    EXPECT_EQ(layout.TabOrder(), 2);
    // 10 and 20 arrive as separate groups and have to end up in one point.
    EXPECT_EQ(layout.MinLimits(), XY(-1, -2));
}

// A sort handle in 5 and an entity handle in 331 make a pair, whichever comes first. The expected
// pairs hold the sort handle first and the entity second.
TEST(DxfReaderObjects, SortTablePairsEitherOrder)
{
    using Pairs = std::vector<std::pair<std::optional<uint64_t>, std::optional<uint64_t>>>;
    const struct {
        const char *name;
        Groups pairs;
        Pairs expected;
    } cases[] = {
        {"entity first", {{331, "E1"}, {5, "51"}, {331, "E2"}, {5, "52"}}, {{0x51, 0xE1}, {0x52, 0xE2}}},
        {"a sort handle replaced before its entity", {{5, "51"}, {5, "52"}, {331, "E1"}}, {{0x52, 0xE1}}},
        {"owner only", {}, {}},
    };
    // The 5 before the marker is the table's own handle; after it a 5 is a sort handle. In the
    // second case 52 takes the place of 51 before an entity has come, so 51 appears in no pair.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Here 330 has three meanings by position: B in the braces is a reactor, B after them the
        // owner, and 1F after the marker the block whose entities are sorted.
        Groups body = {{0, "SORTENTSTABLE"}, {5, "C"}, {102, "{ACAD_REACTORS"}, {330, "B"}, {102, "}"},
                       {330, "B"}, {100, "AcDbSortentsTable"}, {330, "1F"}};
        body.insert(body.end(), c.pairs.begin(), c.pairs.end());
        // Added to every case, so it also comes right after a finished pair and right after the
        // block owner.
        body.push_back({1001, "APP"});
        ObjectsRead read(body);
        read.run();
        auto tmpl = read.get<io::CadSortensTableTemplate>(0xC);
        ASSERT_TRUE(tmpl);
        // With no pairs in the file the list is empty, and the handles checked below are still
        // set.
        EXPECT_EQ(tmpl->Values, c.expected);
        EXPECT_EQ(tmpl->OwnerHandle, std::optional<uint64_t>(0xB));
        EXPECT_EQ(tmpl->BlockOwnerHandle, std::optional<uint64_t>(0x1F));
        // Extended data after the marker is not read, only reported.
        EXPECT_TRUE(read.has(NotificationType::None,
                             "Group Code not handled ExtendedDataString for Ostrel.Objects.SortEntitiesTable, "
                             "code : 1001 | value : APP"));
    }
}

TEST(DxfReaderObjects, GeographicDataByVersion)
{
    // Different letters, so that pieces joined in the wrong order would not compare equal.
    const std::string piece1(250, 'a'), piece2(250, 'b');
    ObjectsRead read({{0, "GEODATA"}, {5, "C"}, {100, "AcDbGeoData"}, {90, "1"}, {70, "2"}, {40, "10"},
                      {41, "20"}, {42, "30"}, {46, "2.5"}, {52, "90"}, {93, "2"}, {13, "1"}, {23, "2"}, {14, "3"},
                      {24, "4"}, {13, "5"}, {23, "6"}, {14, "7"}, {24, "8"}, {96, "1"}, {97, "0"}, {97, "1"},
                      {97, "2"}, {303, piece1}, {303, piece2}, {301, "end"}, {302, "tag"},
                      {0, "GEODATA"}, {5, "D"}, {100, "AcDbGeoData"}, {90, "3"}, {40, "10"}, {41, "20"},
                      {52, "0"}, {301, "short"}});
    read.run();
    const auto &v1 = *read.get<io::CadGeoDataTemplate>(0xC)->Typed();
    // In version 1 the groups 40, 41 and 42 are the reference point with its first two coordinates
    // exchanged: 10, 20, 30 is read as (20, 10, 30).
    EXPECT_EQ(v1.ReferencePoint(), XYZ(20, 10, 30));
    EXPECT_EQ(v1.HorizontalUnitScale(), 2.5);
    // 52 is an angle in degrees that becomes a direction. 90 gives (1, 0) here, while the 0 of the
    // second record gives (0, 1). The tolerance is there because sine and cosine of a converted
    // angle are not exact.
    EXPECT_NEAR(v1.NorthDirection().X, 1, 1e-12);
    EXPECT_NEAR(v1.NorthDirection().Y, 0, 1e-12);
    // A mesh point takes four groups: 13 and 23 for its source, 14 and 24 for its destination. The
    // values 1 to 8 are all different, so the second point shows whether groups slip from one
    // point into the other.
    ASSERT_EQ(v1.Points().size(), 2u);
    EXPECT_EQ(v1.Points()[1].Source, XY(5, 6));
    EXPECT_EQ(v1.Points()[1].Destination, XY(7, 8));
    // Three groups of code 97 make one face, filled in file order, so the last index is 2.
    ASSERT_EQ(v1.Faces().size(), 1u);
    EXPECT_EQ(v1.Faces()[0].Index3, 2);
    // Pieces written before their main group are read back whole.
    EXPECT_EQ(v1.CoordinateSystemDefinition(), piece1 + piece2 + "end");
    EXPECT_EQ(v1.GeoRssTag(), "tag");

    const auto &v3 = *read.get<io::CadGeoDataTemplate>(0xD)->Typed();
    // In version 3 the same codes 40 and 41 mean the vertical and horizontal unit scale. The
    // version in 90 therefore has to be known before they are read, and the reference point stays
    // at the origin.
    EXPECT_EQ(v3.ReferencePoint(), XYZ(0, 0, 0));
    EXPECT_EQ(v3.VerticalUnitScale(), 10);
    EXPECT_EQ(v3.HorizontalUnitScale(), 20);
    EXPECT_EQ(v3.NorthDirection(), XY(0, 1));
    EXPECT_EQ(v3.CoordinateSystemDefinition(), "short");
}

TEST(DxfReaderObjects, ProxyObjectVersionDataAndHandles)
{
    ObjectsRead read({{0, "ACAD_PROXY_OBJECT"}, {5, "C"}, {330, "1A"}, {100, "AcDbProxyObject"}, {90, "499"},
                      {91, "500"}, {95, "65567"}, {70, "1"}, {92, "3"}, {310, "0102"}, {310, "03"},
                      {311, "FF"}, {340, "2B"}, {360, "3C"}, {330, "4D"}});
    // Added before the read, because the proxy looks up its class by the 500 in group 91.
    read.doc.Classes().AddOrUpdate(customClass());
    read.run();
    auto tmpl = read.get<io::CadProxyObjectTemplate>(0xC);
    ASSERT_TRUE(tmpl);
    const auto &proxy = *tmpl->Typed();
    // 95 packs two numbers: 65567 is 1 * 65536 + 31, so the low 16 bits give version 31 and the
    // high ones maintenance version 1.
    EXPECT_EQ(static_cast<int>(proxy.Version()), 31);
    EXPECT_EQ(proxy.MaintenanceVersion(), 1);
    EXPECT_TRUE(proxy.OriginalDataFormatDxf());
    // The 310 groups are hexadecimal text and are joined in file order: "0102" and "03" give the
    // bytes 1, 2, 3. 311 goes to a separate block of data.
    EXPECT_EQ(proxy.BinaryData(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(proxy.Data(), (std::vector<uint8_t>{0xFF}));
    ASSERT_TRUE(proxy.GetDxfClass());
    EXPECT_EQ(proxy.GetDxfClass()->DxfName, "ACDBCUSTOM");
    // Every 330, the first included, is a referenced handle: the proxy has no owner.
    EXPECT_EQ(tmpl->Entries, (std::vector<uint64_t>{0x1A, 0x2B, 0x3C, 0x4D}));
    EXPECT_FALSE(tmpl->OwnerHandle);
}

// Checks only what ties the style to the rest of the drawing: that a template exists under its
// handle, with its object name and its owner.
TEST(DxfReaderObjects, VisualStyleKeepsItsHandleAndOwner)
{
    ObjectsRead read({{0, "VISUALSTYLE"}, {5, "2A"}, {330, "1F"}, {100, "AcDbVisualStyle"}, {2, "Conceptual"},
                      {70, "4"}, {177, "3"}, {291, "1"}});
    read.run();
    auto tmpl = read.get<io::CadTemplate>(0x2A);
    ASSERT_TRUE(tmpl);
    EXPECT_EQ(tmpl->CadObject->ObjectName(), "VISUALSTYLE");
    EXPECT_EQ(tmpl->OwnerHandle, std::optional<uint64_t>(0x1F));
}

// A name of the CLASSES section gives an unknown object that is kept with its handle and owner
// when the setting asks for it; other names (case counts) give no template.
TEST(DxfReaderObjects, UnknownObjectsByClassAndSetting)
{
    const Groups body = {{0, "ACDBCUSTOM"}, {5, "C"}, {330, "1A"}, {100, "AcDbCustom"}, {90, "7"},
                         {0, "dictionary"}, {5, "D"}, {100, "AcDbDictionary"}, {3, "A"}, {350, "1"},
                         {0, "SCALE"}, {5, "E"}, {100, "AcDbScale"}, {300, "1:1"}};
    // The same section is read with both settings, as the reports must be the same in both and
    // only the kept template may differ.
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "dropped");
        ObjectsRead read(body, false, keep);
        // The reader gets a new document in each pass, so the class has to be added each time.
        read.doc.Classes().AddOrUpdate(customClass());
        read.run();
        EXPECT_TRUE(read.has(NotificationType::NotImplemented,
                             "NonGraphicalObject not supported read as an UnknownNonGraphicalObject: ACDBCUSTOM"));
        EXPECT_TRUE(read.has(NotificationType::NotImplemented, "UnknownNonGraphicalObject not supported: dictionary"));
        auto unknown = read.get<io::CadTemplate>(0xC);
        // The setting decides only whether the object is stored. The notice above is given either
        // way, so a dropped object is still reported.
        EXPECT_EQ(unknown != nullptr, keep);
        if (unknown) {
            EXPECT_EQ(unknown->CadObject->ObjectName(), "ACDBCUSTOM");
            EXPECT_EQ(unknown->OwnerHandle, std::optional<uint64_t>(0x1A));
        }
        // The lower-case name matches neither a known object nor a class, so nothing is kept even
        // when the setting asks for unknown objects.
        EXPECT_EQ(read.get<io::CadTemplate>(0xD), nullptr);
        // An object that is not supported is passed over without disturbing the next one.
        EXPECT_TRUE(read.get<io::CadTemplate>(0xE));
    }
}

TEST(DxfReaderObjects, GroupsScalesColoursAndMapObjects)
{
    ObjectsRead read({{0, "GROUP"}, {5, "C"}, {100, "AcDbGroup"}, {300, "doors"}, {70, "1"}, {71, "0"},
                      {340, "2A"}, {340, "2B"}, {340, "2A"},
                      {0, "SCALE"}, {5, "D"}, {100, "AcDbScale"}, {70, "0"}, {300, "1:50"}, {140, "1"},
                      {141, "50"}, {290, "0"},
                      {0, "DBCOLOR"}, {5, "E"}, {100, "AcDbColor"}, {62, "3"}, {430, "RAL CLASSIC$RAL 1000"},
                      {0, "DBCOLOR"}, {5, "F"}, {100, "AcDbColor"}, {430, "plain"},
                      {0, "IMAGEDEF"}, {5, "10"}, {100, "AcDbRasterImageDef"}, {90, "0"}, {1, "photo.png"},
                      {10, "640"}, {20, "480"}, {280, "1"}});
    read.run();
    auto group = read.get<io::CadGroupTemplate>(0xC);
    ASSERT_TRUE(group);
    // The handle 2A is listed twice but belongs to the group once, at the place where it came
    // first.
    EXPECT_EQ(std::vector<uint64_t>(group->Handles.begin(), group->Handles.end()),
              (std::vector<uint64_t>{0x2A, 0x2B}));
    EXPECT_EQ(group->Typed()->Description(), "doors");
    EXPECT_FALSE(group->Typed()->Selectable());

    const auto &scale = static_cast<const document::Scale &>(*read.get<io::CadTemplate>(0xD)->CadObject);
    EXPECT_EQ(scale.Name(), "1:50");
    EXPECT_EQ(scale.DrawingUnits(), 50);

    const auto &book = static_cast<const document::BookColor &>(*read.get<io::CadTemplate>(0xE)->CadObject);
    // The text of 430 is split at the "$": the book comes before it and the colour after it.
    // Name() puts both together again.
    EXPECT_EQ(book.BookName, "RAL CLASSIC");
    EXPECT_EQ(book.ColorName, "RAL 1000");
    EXPECT_EQ(book.Name(), "RAL CLASSIC$RAL 1000");
    EXPECT_EQ(book.GetColor(), document::Color(int16_t(3)));
    const auto &plain = static_cast<const document::BookColor &>(*read.get<io::CadTemplate>(0xF)->CadObject);
    // Without a "$" the whole text is the colour name and the book stays empty.
    EXPECT_EQ(plain.ColorName, "plain");
    EXPECT_EQ(plain.BookName, "");

    const auto &image = static_cast<const document::ImageDefinition &>(*read.get<io::CadTemplate>(0x10)->CadObject);
    EXPECT_EQ(image.FileName(), std::optional<std::string>("photo.png"));
    EXPECT_EQ(image.GetSize(), XY(640, 480));
    EXPECT_TRUE(image.IsLoaded());
}

// Until the first 49, the groups 62 and 6 concern the style as a whole; from then on each 49 opens
// an element and they concern that element.
TEST(DxfReaderObjects, MultilineStyleElements)
{
    ObjectsRead read({{0, "MLINESTYLE"}, {5, "C"}, {100, "AcDbMlineStyle"}, {2, "Twin"}, {70, "0"}, {6, "lost"},
                      {62, "4"}, {51, "90"}, {52, "45"}, {71, "2"}, {49, "0.5"}, {62, "1"}, {6, "DASHED"},
                      {49, "-0.5"}, {62, "5"}, {6, "HIDDEN"}});
    read.run();
    auto tmpl = read.get<io::CadMLineStyleTemplate>(0xC);
    ASSERT_TRUE(tmpl);
    const auto &style = *tmpl->Typed();
    EXPECT_EQ(style.Name(), "Twin");
    // 62 is read three times: 4 is the fill colour, while 1 and 5 go to the two elements and must
    // not overwrite it.
    EXPECT_EQ(style.FillColor(), document::Color(int16_t(4)));
    // Angles are in degrees in the file and in radians in the object: 45 becomes pi / 4.
    EXPECT_NEAR(style.EndAngle(), M_PI / 4, 1e-12);
    ASSERT_EQ(style.Elements().size(), 2u);
    // Elements and their templates have to match one to one, since template i holds the line type
    // name for element i. The name "lost" came before any element, so it must not add a template
    // or show up in one.
    ASSERT_EQ(tmpl->ElementTemplates.size(), 2u);
    EXPECT_EQ(style.Elements()[0]->Offset(), 0.5);
    EXPECT_EQ(style.Elements()[1]->Offset(), -0.5);
    EXPECT_EQ(style.Elements()[0]->GetColor(), document::Color(int16_t(1)));
    EXPECT_EQ(style.Elements()[1]->GetColor(), document::Color(int16_t(5)));
    EXPECT_EQ(tmpl->ElementTemplates[0].LineTypeName, "DASHED");
    EXPECT_EQ(tmpl->ElementTemplates[1].LineTypeName, "HIDDEN");
}

// Gives count groups of one code with rising numbers: values(43, 0, 16) holds "0" to "15". As each
// number is also its position, a matrix element tells which group filled it.
Groups values(int code, int first, int count)
{
    Groups out;
    for (int i = 0; i < count; ++i) out.push_back({code, std::to_string(first + i)});
    return out;
}

// Matrices come column by column: element (r, c) is value 4c + r.
TEST(DxfReaderObjects, MaterialAndFilterMatrices)
{
    // The second matrix starts at 100, so values that go to the wrong matrix are seen at once.
    Groups material = {{0, "MATERIAL"}, {5, "C"}, {100, "AcDbMaterial"}, {1, "Steel"}};
    for (auto g : values(43, 0, 16)) material.push_back(g);
    for (auto g : values(47, 100, 16)) material.push_back(g);
    material.push_back({140, "0.5"});

    // 40 is used for the front distance and for both matrices. As 72 is 1, the first 40 is the
    // distance 7; 73 is 0, so no back distance follows and the next 40 already starts a matrix.
    Groups filter = {{0, "SPATIAL_FILTER"}, {5, "D"}, {100, "AcDbFilter"}, {100, "AcDbSpatialFilter"},
                     {70, "2"}, {10, "1"}, {20, "2"}, {10, "3"}, {20, "4"}, {72, "1"}, {40, "7"}, {73, "0"}};
    for (auto g : values(40, 0, 12)) filter.push_back(g);
    for (auto g : values(40, 20, 12)) filter.push_back(g);
    // With 72 at 0 there is no front distance, and the first 40 belongs to the matrix. Only twelve
    // values follow, enough for one of the two matrices.
    Groups noFront = {{0, "SPATIAL_FILTER"}, {5, "E"}, {100, "AcDbSpatialFilter"}, {72, "0"}};
    for (auto g : values(40, 0, 12)) noFront.push_back(g);

    Groups body = material;
    body.insert(body.end(), filter.begin(), filter.end());
    body.insert(body.end(), noFront.begin(), noFront.end());
    ObjectsRead read(body);
    read.run();

    const auto &steel = static_cast<const document::Material &>(*read.get<io::CadTemplate>(0xC)->CadObject);
    EXPECT_EQ(steel.Name(), "Steel");
    EXPECT_EQ(steel.DiffuseMatrix()(1, 0), 1);
    EXPECT_EQ(steel.DiffuseMatrix()(0, 1), 4);
    // Row 2, column 3 is value 4 * 3 + 2 = 14. The last element of the other matrix is 100 + 15 =
    // 115.
    EXPECT_EQ(steel.DiffuseMatrix()(2, 3), 14);
    EXPECT_EQ(steel.SpecularMatrix()(3, 3), 115);
    EXPECT_EQ(steel.Opacity(), 0.5);

    const auto &clip = static_cast<const document::SpatialFilter &>(*read.get<io::CadTemplate>(0xD)->CadObject);
    EXPECT_EQ(clip.BoundaryPoints(), (std::vector<XY>{{1, 2}, {3, 4}}));
    EXPECT_TRUE(clip.ClipFrontPlane());
    EXPECT_EQ(clip.FrontDistance(), 7);
    EXPECT_EQ(clip.InverseInsertTransform()(1, 0), 1);
    // The filter's twelve values fill the first three columns, four to each: (0, 2) is value 4 * 2
    // + 0 = 8.
    EXPECT_EQ(clip.InverseInsertTransform()(0, 2), 8);
    // No value from the file reaches the last column, so its 1 comes from the identity matrix.
    EXPECT_EQ(clip.InverseInsertTransform()(3, 3), 1);
    // The second run starts at 20, so (2, 2) is 20 + 10 = 30 and (3, 0) is 20 + 3 = 23.
    EXPECT_EQ(clip.InsertTransform()(2, 2), 30);
    EXPECT_EQ(clip.InsertTransform()(3, 0), 23);

    const auto &open = static_cast<const document::SpatialFilter &>(*read.get<io::CadTemplate>(0xE)->CadObject);
    EXPECT_EQ(open.FrontDistance(), 0);
    // Had the first 40 been taken as a distance, every value would have moved up by one and this
    // element would be 5.
    EXPECT_EQ(open.InverseInsertTransform()(0, 1), 4);
    // The second matrix has no values in the file and stays the identity.
    EXPECT_EQ(open.InsertTransform(), math::Matrix4::Identity);
}

// A section that holds nothing but its end is valid: run still checks that the reader stops on
// ENDSEC, and nothing may be reported.
TEST(DxfReaderObjects, EmptySectionAddsNothing)
{
    ObjectsRead read({});
    read.run();
    EXPECT_TRUE(read.messages.empty());
}

} // namespace
