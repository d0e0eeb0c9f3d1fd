/*
 * Checks the TABLES and OBJECTS sections through the text a single section writer makes, without
 * building a whole file. A test fills a document from NewDocument, passes it to TablesOf or
 * ObjectsOf and gets the section body back as groups. RecordOf then finds the record of one object
 * by the handle that object holds, so expected handles are read from the objects and not spelled
 * out. Where the groups from a known one to the end of the record are compared whole, the check
 * fixes their order and the absence of extra groups as well as their values.
 */
#include <gtest/gtest.h>

#include "document/annotation_objects.h"
#include "document/cad_dictionary.h"
#include "document/material.h"
#include "document/mline_style.h"
#include "dxf/writer/dxf_section_writer.h"
#include "dxf_writer_support.h"

using namespace dxfw_test;
using namespace ostrel;
using document::ACadVersion;

namespace {

// The holder stays empty: what these tests expect in the tables comes from the document alone.
// Messages are gathered only when the caller passes a list.
std::vector<Group> TablesOf(document::CadDocument &doc, std::vector<std::string> *messages = nullptr,
                            const dxf::DxfWriterConfiguration &config = {})
{
    io::CadObjectHolder holder;
    return SectionBody<dxf::DxfTablesSectionWriter>(doc, holder, config, messages);
}

// The root dictionary is queued twice, as an object referred to from two places would be.
std::vector<Group> ObjectsOf(document::CadDocument &doc, std::vector<std::string> *messages = nullptr,
                             const dxf::DxfWriterConfiguration &config = {})
{
    io::CadObjectHolder holder;
    holder.Objects.push(doc.RootDictionary());
    holder.Objects.push(doc.RootDictionary());
    return SectionBody<dxf::DxfObjectsSectionWriter>(doc, holder, config, messages);
}

// Upper-case digits without prefix or leading zeros, the form handles have in the written groups:
// 0x1AB gives "1AB". The largest value takes 16 digits and the terminator, which fits the 20
// characters.
std::string hex(uint64_t h)
{
    char b[20];
    snprintf(b, sizeof b, "%llX", static_cast<unsigned long long>(h));
    return b;
}

// The record of a handle among the records of a name.
std::vector<Group> RecordOf(const std::vector<Group> &body, const std::string &name, uint64_t handle)
{
    // Matches group 5 only, so it cannot find a DIMSTYLE, whose own handle is in group 105. An
    // unknown handle gives an empty record.
    for (const auto &r : Records(body, name))
        if (std::find(r.begin(), r.end(), Group{5, hex(handle)}) != r.end()) return r;
    return {};
}

} // namespace

TEST(DxfWriterTables, LayerGroups)
{
    auto doc = NewDocument(ACadVersion::AC1018);
    auto layers = doc->GetTable<document::LayersTable>(document::DocumentTable::Layers);
    auto off = std::make_shared<document::Layer>("Off");
    // Colour index and on state share group 62: the sign carries the state, so index 5 on a layer
    // that is off is expected as -5.
    off->SetColor(document::Color(int16_t(5)));
    off->SetIsOn(false);
    auto rgb = std::make_shared<document::Layer>("Rgb");
    rgb->SetColor(document::Color(255, 0, 0));
    layers->Add(off);
    layers->Add(rgb);
    // A material of the document's material dictionary is named; one outside it is not written,
    // so naming it would leave a loose reference.
    doc->UpdateCollections(true, false);
    auto steel = std::make_shared<document::Material>("Steel");
    doc->Materials()->Add(steel);
    rgb->SetMaterial(steel);
    auto loose = std::make_shared<document::Material>("Loose");
    // The handle is set by hand to a nonzero value, so there is something to write, and the
    // missing 347 below comes from the material being outside the dictionary.
    loose->SetHandle(0x77);
    off->SetMaterial(loose);

    const auto body = TablesOf(*doc);
    auto offRecord = RecordOf(body, "LAYER", off->Handle());
    EXPECT_NE(std::find(offRecord.begin(), offRecord.end(), Group{62, "-5"}), offRecord.end());
    EXPECT_FALSE(HasCode(offRecord, 420));
    EXPECT_FALSE(HasCode(offRecord, 347));
    auto rgbRecord = RecordOf(body, "LAYER", rgb->Handle());
    const std::vector<Group> tail(std::find(rgbRecord.begin(), rgbRecord.end(), Group{62, "1"}),
                                  rgbRecord.end());
    // A true colour gives two groups: 62 with the index that stands for it, here 1 for red, and
    // 420 with the packed value, 255 * 65536 = 16711680. The layer above, with a plain index, has
    // no 420.
    const std::vector<Group> expected{{62, "1"}, {420, "16711680"}, {6, "Continuous"}, {290, "1"},
                                      {370, "-3"}, {390, "0"}, {347, hex(steel->Handle())}};
    EXPECT_EQ(tail, expected);
    // Before 2004 the layer names no material.
    doc->Header()->SetVersion(ACadVersion::AC1015);
    EXPECT_FALSE(HasCode(RecordOf(TablesOf(*doc), "LAYER", rgb->Handle()), 347));
}

TEST(DxfWriterTables, InvalidEntriesCountButAreLeftOut)
{
    auto doc = NewDocument(ACadVersion::AC1009);
    auto layers = doc->GetTable<document::LayersTable>(document::DocumentTable::Layers);
    // Version AC1009 limits symbol names to 31 characters, so 40 make the layer invalid there
    // while the default layer stays valid.
    const std::string longName(40, 'L');
    layers->Add(std::make_shared<document::Layer>(longName));
    std::vector<std::string> messages;
    const auto body = TablesOf(*doc, &messages);
    auto table = std::find(body.begin(), body.end(), Group{2, "LAYER"});
    ASSERT_NE(table, body.end());
    // The count in group 70 covers both layers, the default one and the one left out, although a
    // single LAYER record follows. The search starts at the table's name, so the counts of earlier
    // tables cannot satisfy it.
    EXPECT_NE(std::find(table, body.end(), Group{70, "2"}), body.end());
    EXPECT_EQ(Records(body, "LAYER").size(), 1u);
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Ostrel.Tables.Layer with name " + longName +
                            " is not valid for version AC1009."),
              messages.end());
}

TEST(DxfWriterTables, LineTypeSegmentsAndDimensionStyleHandle)
{
    auto doc = NewDocument();
    auto types = doc->GetTable<document::LineTypesTable>(document::DocumentTable::LineTypes);
    auto dashed = std::make_shared<document::LineType>("DashText");
    auto dash = std::make_shared<document::LineType::Segment>();
    dash->SetLength(0.5);
    auto text = std::make_shared<document::LineType::Segment>();
    text->SetLength(-0.2);
    text->SetFlags(document::LineTypeShapeFlags::Text);
    // Angles are held in radians and written in degrees: pi / 2 is expected as 90 in group 50.
    text->SetRotation(M_PI / 2);
    text->SetText("GAS");
    dashed->AddSegment(dash);
    dashed->AddSegment(text);
    types->Add(dashed);

    auto dimstyles = doc->GetTable<document::DimensionStylesTable>(document::DocumentTable::DimensionStyles);
    dimstyles->Entries().at(0)->SetArcLengthSymbolPosition(
        static_cast<document::ArcLengthSymbolPosition>(1));

    const auto body = TablesOf(*doc);
    const auto record = RecordOf(body, "LTYPE", dashed->Handle());
    const std::vector<Group> tail(std::find(record.begin(), record.end(), Group{49, "0.5"}),
                                  record.end());
    // The plain dash ends after its flags, 74 = 0. The text segment goes on with 75, style handle
    // 340 (0, as no style was set), scale 46, rotation 50, offsets 44 and 45, and its text in
    // group 9.
    const std::vector<Group> expected{{49, "0.5"}, {74, "0"}, {49, "-0.2"}, {74, "2"}, {75, "0"},
                                      {340, "0"}, {46, "1"}, {50, "90"}, {44, "0"}, {45, "0"},
                                      {9, "GAS"}};
    EXPECT_EQ(tail, expected);

    const auto dimstyle = Records(body, "DIMSTYLE").at(0);
    // Group 105 comes straight after group 0 and takes the place of group 5, which is why the
    // record is taken by position and not through RecordOf.
    EXPECT_EQ(dimstyle.at(1).code, 105);
    EXPECT_FALSE(HasCode(dimstyle, 90)); // written only when the position is not 1
}

TEST(DxfWriterObjects, DictionariesListWhatIsWrittenOnce)
{
    auto doc = NewDocument();
    auto root = std::dynamic_pointer_cast<document::CadDictionary>(doc->RootDictionary());
    auto groups = root->GetEntry<document::CadDictionary>(document::CadDictionary::AcadGroup);
    auto group = std::make_shared<document::Group>("*A1");
    // The leading asterisk marks an unnamed group, which the check of group 70 = 1 further down
    // relies on.
    groups->Add(group);
    auto materials = root->GetEntry<document::CadDictionary>(document::CadDictionary::AcadMaterial);
    materials->Add(std::make_shared<document::Material>("Steel"));
    auto record = std::make_shared<document::XRecord>("KV_DATA");
    // The five entries cover the ways a value can end up: the text is one group, the point spreads
    // over 10, 20 and 30, and the object reference becomes the handle of the group. The handle
    // 0xDEAD belongs to no object here and is dropped without a message, while code 2000 is
    // dropped with one.
    record->CreateEntry(1, document::DxfValue(std::string("text")));
    record->CreateEntry(10, document::DxfValue(math::XYZ{1, 2, 3}));
    record->CreateEntry(330, document::DxfValue(document::DxfObject(group)));
    record->CreateEntry(330, document::DxfValue(uint64_t(0xDEAD)));
    record->CreateEntry(2000, document::DxfValue(std::string("no kind")));
    root->Add(record);
    group->SetXDictionary(std::make_shared<document::CadDictionary>());
    auto xdict = std::dynamic_pointer_cast<document::CadDictionary>(group->XDictionary());
    xdict->Add(std::make_shared<document::XRecord>("X"));

    std::vector<std::string> messages;
    auto body = ObjectsOf(*doc, &messages);
    size_t rootRecords = 0;
    // ObjectsOf queues the root twice, so a writer that did not remember what it had written would
    // give two records with this handle.
    for (const auto &r : Records(body, "DICTIONARY"))
        rootRecords += std::find(r.begin(), r.end(), Group{5, hex(root->Handle())}) != r.end();
    EXPECT_EQ(rootRecords, 1u);
    const auto rootRecord = RecordOf(body, "DICTIONARY", root->Handle());
    std::vector<std::string> listed;
    for (const auto &g : rootRecord)
        if (g.code == 3) listed.push_back(g.value);
    // The root also has the scale and multiline style dictionaries that other tests fetch. Nothing
    // is added to them here, and they must not be listed.
    EXPECT_EQ(listed, (std::vector<std::string>{"ACAD_GROUP", "ACAD_MATERIAL", "KV_DATA"}));
    EXPECT_EQ(Records(body, "GROUP").size(), 1u);
    EXPECT_EQ(Records(body, "MATERIAL").size(), 1u);
    // The extension dictionary of the group is written after it, with its record.
    EXPECT_FALSE(RecordOf(body, "DICTIONARY", xdict->Handle()).empty());
    // One is KV_DATA from the root, the other is X from the group's extension dictionary.
    EXPECT_EQ(Records(body, "XRECORD").size(), 2u);

    const auto x = RecordOf(body, "XRECORD", record->Handle());
    const std::vector<Group> entries(std::find(x.begin(), x.end(), Group{1, "text"}), x.end());
    const std::vector<Group> expected{{1, "text"}, {10, "1"}, {20, "2"}, {30, "3"},
                                      {330, hex(group->Handle())}};
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(messages, (std::vector<std::string>{"Group code 2000 has no value type; the group is not written."}));

    const auto groupRecord = Records(body, "GROUP").at(0);
    EXPECT_NE(std::find(groupRecord.begin(), groupRecord.end(), Group{70, "1"}), groupRecord.end());

    dxf::DxfWriterConfiguration noXRecords;
    // Turning XRecords off must remove the root's entry as well as the records, or the dictionary
    // would name an object that is not in the file.
    noXRecords.WriteXRecords = false;
    body = ObjectsOf(*doc, nullptr, noXRecords);
    EXPECT_TRUE(Records(body, "XRECORD").empty());
    for (const auto &g : RecordOf(body, "DICTIONARY", root->Handle()))
        EXPECT_NE(g, (Group{3, "KV_DATA"}));
}

TEST(DxfWriterObjects, HardOwnerAndDefaultEntry)
{
    auto doc = NewDocument();
    auto root = std::dynamic_pointer_cast<document::CadDictionary>(doc->RootDictionary());
    auto scales = root->GetEntry<document::CadDictionary>(document::CadDictionary::AcadScaleList);
    // The flag decides the code of the entry handles: a hard owner writes them as 360, where a
    // soft one uses 350.
    scales->SetHardOwnerFlag(true);
    auto scale = std::make_shared<document::Scale>("1:2", 1, 2, false);
    scales->Add(scale);
    // The dictionary starts without a default. The default is set later to the same object that is
    // listed as "Normal", so group 340 must repeat that entry's handle.
    auto styles = std::make_shared<document::CadDictionaryWithDefault>("ACAD_PLOTSTYLENAME", nullptr);
    auto normal = std::make_shared<document::AcdbPlaceHolder>();
    styles->Add("Normal", normal);
    root->Add(styles);
    styles->SetDefaultEntry(normal);

    const auto body = ObjectsOf(*doc);
    const auto list = RecordOf(body, "DICTIONARY", scales->Handle());
    EXPECT_NE(std::find(list.begin(), list.end(), Group{360, hex(scale->Handle())}), list.end());
    const std::vector<Group> scaleGroups{{100, "AcDbScale"}, {70, "0"}, {300, "1:2"},
                                         {140, "1"}, {141, "2"}, {290, "0"}};
    const auto s = RecordOf(body, "SCALE", scale->Handle());
    EXPECT_EQ(std::vector<Group>(std::find(s.begin(), s.end(), Group{100, "AcDbScale"}), s.end()),
              scaleGroups);
    const auto withDefault = RecordOf(body, "ACDBDICTIONARYWDFLT", styles->Handle());
    ASSERT_GE(withDefault.size(), 2u);
    EXPECT_EQ(withDefault[withDefault.size() - 2], (Group{100, "AcDbDictionaryWithDefault"}));
    EXPECT_EQ(withDefault.back(), (Group{340, hex(normal->Handle())}));
    // Three groups are the whole record: a placeholder has no data and no subclass marker of its
    // own.
    EXPECT_EQ(RecordOf(body, "ACDBPLACEHOLDER", normal->Handle()).size(), 3u);
}

TEST(DxfWriterObjects, MultilineStyleRecord)
{
    auto doc = NewDocument();
    auto root = std::dynamic_pointer_cast<document::CadDictionary>(doc->RootDictionary());
    auto styles = root->GetEntry<document::CadDictionary>(document::CadDictionary::AcadMLineStyle);
    auto style = std::make_shared<document::MLineStyle>("Wall");
    style->SetFillColor(document::Color(255, 0, 0));
    style->SetStartAngle(M_PI / 2);
    style->SetEndAngle(M_PI / 2);
    // One element has an index colour and the other a true colour, because the two are written
    // differently in group 62.
    for (const auto &[offset, color] : {std::pair{0.5, document::Color(int16_t(3))},
                                        std::pair{-0.5, document::Color(0, 0, 255)}}) {
        auto element = std::make_shared<document::MLineStyle::Element>();
        element->SetOffset(offset);
        element->SetColor(color);
        style->AddElement(element);
    }
    styles->Add(style);

    const auto body = ObjectsOf(*doc);
    const auto record = RecordOf(body, "MLINESTYLE", style->Handle());
    const std::vector<Group> tail(std::find(record.begin(), record.end(), Group{100, "AcDbMlineStyle"}),
                                  record.end());
    // The fill colour is approximated; an element's true colour is written as -1.
    const std::vector<Group> expected{{100, "AcDbMlineStyle"}, {2, "Wall"}, {70, "0"}, {62, "1"},
                                      {51, "90"}, {52, "90"}, {71, "2"}, {49, "0.5"}, {62, "3"},
                                      {6, "ByLayer"}, {49, "-0.5"}, {62, "-1"}, {6, "ByLayer"}};
    EXPECT_EQ(tail, expected);
}
