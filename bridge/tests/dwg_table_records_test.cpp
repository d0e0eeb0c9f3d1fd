// The symbol-table records of the DWG objects section: every table round-trips through an
// in-memory section in each version, and the record fields that other programs rely on are
// checked bit by bit.
#include <gtest/gtest.h>

#include "document/app_id.h"
#include "document/block_record.h"
#include "document/cad_document.h"
#include "document/dimension_style.h"
#include "document/layer.h"
#include "document/line_type.h"
#include "document/tables.h"
#include "document/text_style.h"
#include "document/ucs.h"
#include "document/view.h"
#include "document/vport.h"
#include "dwg/dwg_document_builder.h"
#include "dwg/dwg_object_reader.h"
#include "dwg/dwg_object_writer.h"
#include "dwg/dwg_stream_reader.h"
#include "dwg/dwg_stream_writer.h"
#include "dwg/dwg_table_record_fields.h"
#include "dwg_object_support.h"
#include "entities/block.h"
#include "io/encoding.h"
#include "io/stream.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrel;
using namespace ostrel::document;
using ostrel::dwg::DwgObjectReader;
using ostrel::dwg::DwgObjectWriter;

// One objects section written from a document.
struct Section {
    ACadVersion version;
    std::vector<uint8_t> bytes;
    // Keyed by object handle; the probe hands the value to getEntityType to frame that object's
    // record.
    std::map<uint64_t, int64_t> map;
};

// Sets the version in the document's own header, so the document keeps the last version it was
// written in. Unlike RoundTrip, it does not add a viewport entity control; a test that wants one
// sets it first.
Section WriteSection(CadDocument &doc, ACadVersion version)
{
    doc.Header()->SetVersion(version);
    auto stream = std::make_shared<io::MemoryStream>();
    DwgObjectWriter writer(stream, doc, io::TextEncoding::Windows1252());
    writer.Write();
    // The map is taken after Write, because it describes the records that Write has put out.
    Section s{version, {}, writer.Map()};
    // Reading goes on from the current position, which writing has left behind the last record, so
    // the stream is rewound first. The buffer gets its full size before Read fills it.
    stream->SetPosition(0);
    s.bytes.resize(static_cast<size_t>(stream->Length()));
    stream->Read(s.bytes.data(), s.bytes.size());
    return s;
}

// Frames single records of a section and reads their fields one by one.
class RecordProbe : public DwgObjectReader {
public:
    // One version, readAs, goes to both the object reader and the stream handler, so framing and
    // field decoding agree. The list of start handles is empty because records are opened singly
    // through the map and Read is not called on a probe.
    RecordProbe(const Section &section, dwg::DwgDocumentBuilder &builder, const DxfClassCollection &classes,
                ACadVersion readAs)
        : DwgObjectReader(readAs, builder,
                          dwg::DwgStreamReaderBase::GetStreamHandler(
                              readAs, std::make_shared<io::MemoryStream>(section.bytes),
                              io::TextEncoding::Windows1252()),
                          {}, section.map, classes)
    {
    }

    using IDwgFields = dwg::IDwgStreamReader;

    // The record of the object, framed, with its common data read: the reader of its fields.
    IDwgFields &Open(const CadObject &object)
    {
        // Framing starts from the map, so the object must have a record in this section; at throws
        // for a handle that is not there. The type is kept for tests to check.
        type = getEntityType(_map.at(object.Handle()));
        // The common data need an object to go to; a placeholder takes them, so the source object
        // passed in serves only for its handle.
        tmpl = std::make_shared<io::CadTemplate>(std::make_shared<io::VPEntityPlaceholder>());
        // The common data lie before the record's own fields and must be consumed first, or the
        // caller's first read would land in them. The reader returned belongs to the record opened
        // last, so its fields are to be read before another Open.
        readCommonNonEntityData(*tmpl);
        return *_mergedReaders;
    }
    // The same for an entity record; its common data go to the entity template.
    io::CadEntityTemplate &OpenEntity(const CadObject &object)
    {
        type = getEntityType(_map.at(object.Handle()));
        // The tests open only block entities this way, so a Block serves as the object behind the
        // template.
        entity = std::make_shared<io::CadEntityTemplate>(std::make_shared<entities::Block>());
        readCommonEntityData(*entity);
        return *entity;
    }
    // OpenEntity returns the template rather than the reader, so this is the way on to the
    // entity's own fields.
    IDwgFields &Fields() { return *_mergedReaders; }
    // In a table record these bits lie between the entry's name and its own fields. A test that
    // reads further has to call this right after the name, or every later field is read from the
    // wrong bit.
    void XrefBits(TableEntry &entry) { readXrefDependantBit(entry); }
    // Each call takes the record's next handle reference, so the order of calls has to follow the
    // order in which the handles were written.
    uint64_t Handle() { return handleReference(); }

    ObjectType type = ObjectType::UNLISTED;
    std::shared_ptr<io::CadTemplate> tmpl;
    std::shared_ptr<io::CadEntityTemplate> entity;
};

// A section, a builder and a probe over it.
struct Probe {
    // Unknown as readAs means that the section is read in the version it was written in; both the
    // builder and the reader settle this in the same way.
    explicit Probe(CadDocument &doc, ACadVersion version, ACadVersion readAs = ACadVersion::Unknown)
        : section(WriteSection(doc, version)), target(false),
          builder(readAs == ACadVersion::Unknown ? version : readAs, target, {}),
          reader(section, builder, doc.Classes(), readAs == ACadVersion::Unknown ? version : readAs)
    {
    }
    // The order of these members matters, since C++ initialises them as declared: the builder
    // takes target, and the reader takes both the section and the builder. With the reader moved
    // up, it would be built from members that do not exist yet.
    Section section;
    CadDocument target;
    dwg::DwgDocumentBuilder builder;
    RecordProbe reader;
};

// The document every round trip starts from: one of each kind of entry, none at its defaults.
std::shared_ptr<CadDocument> PopulatedDocument()
{
    auto doc = std::make_shared<CadDocument>();

    // Shared by the DashText segment and the Arch dimension style, so the round trip also has to
    // bring back references between records. It is added before the entries that point at it.
    auto romans = std::make_shared<TextStyle>("Romans");
    romans->SetFilename("romans.shx");
    romans->SetBigFontFilename("bigfont.shx");
    romans->SetHeight(2.5);
    romans->SetWidth(0.8);
    romans->SetObliqueAngle(0.25);
    romans->SetLastHeight(1.75);
    romans->SetMirrorFlag(TextMirrorFlag::Backward);
    romans->SetFlags(StyleFlags::VerticalText);
    doc->TextStyles()->Add(romans);

    auto dashed = std::make_shared<LineType>("DashText");
    dashed->SetDescription("Dash __ A __");
    auto dash = std::make_shared<LineType::Segment>();
    dash->SetLength(0.5);
    auto text = std::make_shared<LineType::Segment>();
    // Negative, unlike the dash before it; the pattern length counts its size without the sign,
    // 0.5 + 0.25 = 0.75, which the round trip checks.
    text->SetLength(-0.25);
    text->SetFlags(LineTypeShapeFlags::Text);
    text->SetText("A");
    text->SetStyle(romans);
    text->SetScale(0.1);
    text->SetRotation(0.5);
    text->SetOffset({-0.1, -0.05});
    dashed->AddSegment(dash);
    dashed->AddSegment(text);
    doc->LineTypes()->Add(dashed);

    auto walls = std::make_shared<Layer>("Walls");
    walls->SetColor(Color(int16_t(1)));
    walls->SetLineType(dashed);
    walls->SetIsOn(false);
    walls->SetFlags(static_cast<LayerFlags>(4 | 2));
    walls->SetPlotFlag(false);
    walls->SetLineWeight(LineWeightType::W13);
    doc->Layers()->Add(walls);

    auto door = std::make_shared<BlockRecord>("Door");
    door->BlockEntity()->SetBasePoint({1, 2, 3});
    door->BlockEntity()->SetComments("A door");
    door->SetUnits(UnitsType::Millimeters);
    door->SetIsExplodable(true);
    // False is the telling value here: a version whose block record does not carry this setting
    // gives true back.
    door->SetCanScale(false);
    doc->BlockRecords()->Add(door);
    // The block header record of an anonymous block carries just "*U"; the 12 is found in the
    // record of its block entity. The entry shows that the full name still comes back.
    auto anonymous = std::make_shared<BlockRecord>("*U12");
    anonymous->SetIsAnonymous(true);
    doc->BlockRecords()->Add(anonymous);

    auto view = std::make_shared<View>("Front");
    view->SetHeight(12);
    view->SetWidth(20);
    view->SetCenter({3, 4});
    view->SetTarget({1, 1, 0});
    view->SetDirection({0, -1, 0});
    view->SetAngle(0.1);
    view->SetLensLength(35);
    view->SetFrontClipping(1);
    view->SetBackClipping(-1);
    // Two bits together, so that losing either one shows; the round trip expects their sum, 17.
    view->SetViewMode(static_cast<ViewModeType>(1 | 16));
    view->SetRenderMode(RenderMode::HiddenLine);
    view->SetIsUcsAssociated(true);
    view->SetUcsOrigin({5, 6, 7});
    view->SetUcsXAxis({0, 1, 0});
    view->SetUcsYAxis({-1, 0, 0});
    view->SetUcsElevation(2);
    view->SetUcsOrthographicType(OrthographicType::Front);
    view->SetIsPlottable(true);
    doc->Views()->Add(view);

    auto ucs = std::make_shared<UCS>("Tilted");
    ucs->SetOrigin({1, 2, 3});
    ucs->SetXAxis({0, 1, 0});
    ucs->SetYAxis({0, 0, 1});
    ucs->SetElevation(4);
    ucs->SetOrthographicType(OrthographicType::Left);
    ucs->SetOrthographicViewType(OrthographicType::Right);
    doc->UCSs()->Add(ucs);

    // A new document already has this viewport, so the entry is changed in place rather than
    // added.
    auto active = (*doc->VPorts())[VPort::DefaultName];
    active->SetViewHeight(4);
    // The record holds a width instead of this ratio: 4 × 1.5 = 6, from which reading gets 6 / 4 =
    // 1.5 back.
    active->SetAspectRatio(1.5);
    active->SetCenter({10, 20});
    active->SetTwistAngle(0.2);
    active->SetViewMode(static_cast<ViewModeType>(16 | 2 | 8));
    active->SetGridSpacing({2, 3});
    active->SetSnapSpacing({0.25, 0.5});
    active->SetSnapOn(true);
    active->SetCircleZoomPercent(500);
    active->SetBrightness(0.5);
    active->SetContrast(0.25);
    active->SetAmbientColor(Color(int16_t(5)));
    active->SetMinorGridLinesPerMajorGridLine(4);
    active->SetElevation(1.5);

    doc->AppIds()->Add(std::make_shared<AppId>("MYAPP"));

    auto dim = std::make_shared<DimensionStyle>("Arch");
    dim->SetScaleFactor(2);
    dim->SetArrowSize(0.25);
    dim->SetTextHeight(0.3);
    dim->SetPostFix("<> mm");
    dim->SetGenerateTolerances(true);
    dim->SetSuppressSecondExtensionLine(true);
    dim->SetDecimalPlaces(3);
    dim->SetDimensionLineColor(Color(int16_t(3)));
    dim->SetTextColor(Color(int16_t(2)));
    dim->SetAlternateUnitRounding(0.5);
    dim->SetDimensionLineWeight(LineWeightType::W25);
    // The text style, the arrow block and the line type are all entries added above, so each
    // handle in the Arch record has a record of its own to lead to.
    dim->SetStyle(romans);
    dim->SetArrowBlock(door);
    dim->SetLineType(dashed);
    dim->SetMzs("cm");
    dim->SetMzf(100);
    doc->DimensionStyles()->Add(dim);
    return doc;
}

// A missing entry is reported as a failure without ending the test, and the result is then a null
// pointer; a caller that goes on to use the entry should check it first.
template <class T> std::shared_ptr<T> Entry(const Table<T> &table, const std::string &name)
{
    std::shared_ptr<T> entry;
    EXPECT_TRUE(table.TryGetValue(name, entry)) << name;
    return entry;
}

// A missing reference becomes the text "(none)", so one comparison covers both versions that carry
// a reference and versions that do not, and a failure shows names instead of pointers.
std::string NameOf(const std::shared_ptr<TableEntry> &entry) { return entry ? entry->Name() : "(none)"; }

// The document's objects section written in one version and read back as another into a new
// document with a header of the version read.
std::shared_ptr<CadDocument> RoundTrip(CadDocument &source, ACadVersion written, ACadVersion read,
                                       std::vector<std::string> &notes)
{
    // Changes the source document. A source used for several versions keeps the control once it
    // has one, even when it is written next as AC1018 or later.
    if (written < ACadVersion::AC1018 && !source.VEntityControl())
        source.SetVEntityControl(ViewportEntityControl::Create(source));
    auto section = dwg_test::WriteObjectsSection(source, written);
    // Assigned, not appended: whatever the caller had in notes is dropped. The builder's and the
    // reader's messages are then added behind those of the writer, so one list covers the whole
    // trip.
    notes = section.Notes;
    auto target = std::make_shared<CadDocument>(false);
    target->SetHeader(std::make_shared<CadHeader>(*target));
    target->Header()->SetVersion(read);
    dwg::DwgReaderConfiguration configuration;
    configuration.Failsafe = false;
    dwg::DwgDocumentBuilder builder(read, *target, configuration);
    dwg_test::Collect(builder.OnNotification, notes);
    // These handles would come from a file's header, which is not part of the section. They have
    // to be set before the document is built.
    builder.HeaderHandles->SetHandle("MODEL_SPACE", source.ModelSpace()->Handle());
    builder.HeaderHandles->SetHandle("PAPER_SPACE", source.PaperSpace()->Handle());
    auto reader = dwg::DwgStreamReaderBase::GetStreamHandler(
        read, std::make_shared<io::MemoryStream>(section.Stream->ToArray()), io::TextEncoding::Windows1252());
    DwgObjectReader objects(read, builder, std::move(reader), dwg_test::StartHandles(source), section.Map,
                            target->Classes());
    // Connected before Read, so that messages sent while reading are not lost.
    dwg_test::Collect(objects.OnNotification, notes);
    objects.Read();
    // Has to follow Read: a record names other objects by handle, and the links between entries,
    // such as a layer's line type, are in place only after this step.
    builder.BuildDocument();
    return target;
}

// ---- round trips ----

struct VersionCase {
    ACadVersion written;
    ACadVersion read;
};

class DwgTableRoundTrip : public ::testing::TestWithParam<VersionCase> {};

// Fields are checked against what the version can carry. Where it has the field, the value from
// PopulatedDocument must return; where it has not, the value a new entry starts with must be
// there. The UCS elevation, for example, is 4 from R2000 on and 0 for R13 and R14.
TEST_P(DwgTableRoundTrip, EveryTableComesBackEqual)
{
    const auto [written, read] = GetParam();
    auto source = PopulatedDocument();
    std::vector<std::string> notes;
    auto got = RoundTrip(*source, written, read, notes);
    ASSERT_TRUE(got);
    SCOPED_TRACE(dwg::VersionName(read));
    // The enumerators compare in order of release, so each flag means this version or later.
    // AC1018 sets only r2000, while AC1021 sets r2000 and r2007 but not r2010.
    const bool r2000 = read >= ACadVersion::AC1015, r2007 = read >= ACadVersion::AC1021,
               r2010 = read >= ACadVersion::AC1024;

    // Every entry of every table, by name.
    auto names = [](auto table) {
        std::vector<std::string> out;
        for (const auto &e : table->Entries()) out.push_back(e->Name());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(names(got->BlockRecords()), names(source->BlockRecords()));
    EXPECT_EQ(names(got->Layers()), names(source->Layers()));
    EXPECT_EQ(names(got->LineTypes()), names(source->LineTypes()));
    EXPECT_EQ(names(got->TextStyles()), names(source->TextStyles()));
    EXPECT_EQ(names(got->Views()), names(source->Views()));
    EXPECT_EQ(names(got->UCSs()), names(source->UCSs()));
    EXPECT_EQ(names(got->VPorts()), names(source->VPorts()));
    EXPECT_EQ(names(got->AppIds()), names(source->AppIds()));
    EXPECT_EQ(names(got->DimensionStyles()), names(source->DimensionStyles()));

    auto style = Entry(*got->TextStyles(), "Romans");
    ASSERT_TRUE(style);
    EXPECT_EQ(style->Filename(), "romans.shx");
    EXPECT_EQ(style->BigFontFilename().value_or(""), "bigfont.shx");
    EXPECT_EQ(style->Height(), 2.5);
    EXPECT_EQ(style->Width(), 0.8);
    EXPECT_EQ(style->ObliqueAngle(), 0.25);
    EXPECT_EQ(style->LastHeight(), 1.75);
    EXPECT_EQ(style->MirrorFlag(), TextMirrorFlag::Backward);
    EXPECT_EQ(style->Flags(), StyleFlags::VerticalText);

    auto lineType = Entry(*got->LineTypes(), "DashText");
    ASSERT_TRUE(lineType);
    EXPECT_EQ(lineType->Description().value_or(""), "Dash __ A __");
    // An ASSERT, because the lines below index both segments, which would be undefined with fewer
    // than two.
    ASSERT_EQ(lineType->Segments().size(), 2u);
    const auto &text = *lineType->Segments()[1];
    EXPECT_EQ(lineType->Segments()[0]->Length(), 0.5);
    EXPECT_EQ(text.Length(), -0.25);
    EXPECT_EQ(text.Flags(), LineTypeShapeFlags::Text);
    EXPECT_EQ(text.Text(), "A");
    EXPECT_EQ(text.Scale(), 0.1);
    EXPECT_EQ(text.Rotation(), 0.5);
    EXPECT_EQ(text.Offset().X, -0.1);
    EXPECT_EQ(text.Offset().Y, -0.05);
    EXPECT_EQ(NameOf(text.Style()), "Romans");
    EXPECT_DOUBLE_EQ(lineType->PatternLength(), 0.75);

    auto walls = Entry(*got->Layers(), "Walls");
    ASSERT_TRUE(walls);
    EXPECT_EQ(walls->GetColor().Index(), 1);
    EXPECT_FALSE(walls->IsOn());
    EXPECT_EQ(walls->Flags(), static_cast<LayerFlags>(4 | 2));
    EXPECT_EQ(NameOf(walls->GetLineType()), "DashText");
    // The source layer has its plot flag off. R13 and R14 records do not carry it, so the layer
    // comes back with the flag on, and likewise with the default line weight.
    EXPECT_EQ(walls->PlotFlag(), !r2000);
    EXPECT_EQ(walls->LineWeight(), r2000 ? LineWeightType::W13 : LineWeightType::Default);

    auto door = Entry(*got->BlockRecords(), "Door");
    ASSERT_TRUE(door);
    EXPECT_EQ(door->BlockEntity()->BasePoint().Z, 3);
    EXPECT_EQ(door->BlockEntity()->Comments().value_or(""), r2000 ? "A door" : "");
    EXPECT_EQ(door->Units(), r2007 ? UnitsType::Millimeters : UnitsType::Unitless);
    // The source holds false, so false is expected from R2007 on and the default, true, before it.
    EXPECT_EQ(door->CanScale(), !r2007);
    auto anonymous = Entry(*got->BlockRecords(), "*U12");
    ASSERT_TRUE(anonymous);
    EXPECT_TRUE(anonymous->IsAnonymous());

    auto view = Entry(*got->Views(), "Front");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Height(), 12);
    EXPECT_EQ(view->Width(), 20);
    EXPECT_EQ(view->Center().Y, 4);
    EXPECT_EQ(view->Direction().Y, -1);
    EXPECT_EQ(view->LensLength(), 35);
    EXPECT_EQ(view->BackClipping(), -1);
    EXPECT_EQ(static_cast<int>(view->ViewMode()), 17);
    EXPECT_EQ(view->GetRenderMode(), r2000 ? RenderMode::HiddenLine : RenderMode::Optimized2D);
    EXPECT_EQ(view->IsUcsAssociated(), r2000);
    EXPECT_EQ(view->UcsOrigin().Z, r2000 ? 7 : 0);
    EXPECT_EQ(view->UcsOrthographicType(), r2000 ? OrthographicType::Front : OrthographicType::None);
    EXPECT_EQ(view->IsPlottable(), r2007);

    auto ucs = Entry(*got->UCSs(), "Tilted");
    ASSERT_TRUE(ucs);
    EXPECT_EQ(ucs->Origin().Y, 2);
    EXPECT_EQ(ucs->YAxis().Z, 1);
    EXPECT_EQ(ucs->Elevation(), r2000 ? 4 : 0);
    EXPECT_EQ(ucs->GetOrthographicType(), r2000 ? OrthographicType::Left : OrthographicType::None);
    EXPECT_EQ(ucs->OrthographicViewType(), r2000 ? OrthographicType::Right : OrthographicType::None);

    auto active = Entry(*got->VPorts(), VPort::DefaultName);
    ASSERT_TRUE(active);
    EXPECT_EQ(active->ViewHeight(), 4);
    // Compared with a tolerance of a few last digits, as the ratio is worked out again from the
    // stored width and height.
    EXPECT_DOUBLE_EQ(active->AspectRatio(), 1.5);
    EXPECT_EQ(active->Center().Y, 20);
    EXPECT_EQ(static_cast<int>(active->ViewMode()), 16 | 2 | 8);
    EXPECT_EQ(active->GridSpacing().Y, 3);
    EXPECT_EQ(active->SnapSpacing().X, 0.25);
    EXPECT_TRUE(active->SnapOn());
    EXPECT_EQ(active->CircleZoomPercent(), 500);
    EXPECT_EQ(active->Brightness(), r2007 ? 0.5 : 0);
    // The values for older versions, here 250 and below 5 minor lines, are those the viewport has
    // when the record brings none.
    EXPECT_EQ(active->AmbientColor().Index(), r2007 ? 5 : 250);
    EXPECT_EQ(active->MinorGridLinesPerMajorGridLine(), r2007 ? 4 : 5);
    EXPECT_EQ(active->Elevation(), r2000 ? 1.5 : 0);

    EXPECT_TRUE(Entry(*got->AppIds(), "MYAPP"));

    auto dim = Entry(*got->DimensionStyles(), "Arch");
    ASSERT_TRUE(dim);
    EXPECT_EQ(dim->ScaleFactor(), 2);
    EXPECT_EQ(dim->ArrowSize(), 0.25);
    EXPECT_EQ(dim->TextHeight(), 0.3);
    EXPECT_EQ(dim->PostFix(), "<> mm");
    EXPECT_TRUE(dim->GenerateTolerances());
    EXPECT_TRUE(dim->SuppressSecondExtensionLine());
    EXPECT_EQ(dim->DecimalPlaces(), 3);
    EXPECT_EQ(dim->DimensionLineColor().Index(), 3);
    EXPECT_EQ(dim->TextColor().Index(), 2);
    EXPECT_EQ(dim->AlternateUnitRounding(), r2000 ? 0.5 : 0);
    EXPECT_EQ(dim->DimensionLineWeight(), r2000 ? LineWeightType::W25 : LineWeightType::ByBlock);
    // R2000 and later always carry $DIMATFIT 3.
    EXPECT_EQ(dim->DimensionFit(), r2000 ? 3 : 0);
    EXPECT_EQ(NameOf(dim->Style()), "Romans");
    EXPECT_EQ(NameOf(dim->ArrowBlock()), "Door");
    // The line type reference is expected only from R2007 on; before that the style comes back
    // without one, even though its text style and arrow block are found in each version.
    EXPECT_EQ(NameOf(dim->GetLineType()), r2007 ? "DashText" : "(none)");
    EXPECT_EQ(dim->Mzs().value_or(""), r2010 ? "cm" : "");
    EXPECT_EQ(dim->Mzf(), r2010 ? 100 : 0);
}

// The last argument builds the names of the cases from both versions, joined by an underscore.
// GoogleTest requires these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Versions, DwgTableRoundTrip,
    ::testing::Values(VersionCase{ACadVersion::AC1014, ACadVersion::AC1014},
                      VersionCase{ACadVersion::AC1015, ACadVersion::AC1015},
                      VersionCase{ACadVersion::AC1018, ACadVersion::AC1018},
                      VersionCase{ACadVersion::AC1024, ACadVersion::AC1024},
                      VersionCase{ACadVersion::AC1027, ACadVersion::AC1027},
                      VersionCase{ACadVersion::AC1032, ACadVersion::AC1032},
                      // R13 and R2007 records are written by the record writer alone.
                      VersionCase{ACadVersion::AC1012, ACadVersion::AC1012},
                      VersionCase{ACadVersion::AC1021, ACadVersion::AC1021}),
    [](const auto &info) { return dwg::VersionName(info.param.written) + "_" + dwg::VersionName(info.param.read); });

// ---- record fields ----

TEST(DwgTableRecords, BlockControlListsNeitherSpaceBlock)
{
    // The count covers ordinary blocks only. The handles of model space and paper space follow the
    // counted ones, so a reader that stopped at the count would miss both. A new document gives
    // count 0, then model space, then paper space; with B1 added it gives 1, B1, model space.
    for (ACadVersion version : {ACadVersion::AC1014, ACadVersion::AC1018, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(version));
        CadDocument doc;
        Probe only(doc, version);
        auto &r = only.reader.Open(*doc.BlockRecords());
        EXPECT_EQ(only.reader.type, ObjectType::BLOCK_CONTROL_OBJ);
        EXPECT_EQ(r.ReadBitLong(), 0);
        EXPECT_EQ(only.reader.Handle(), doc.ModelSpace()->Handle());
        EXPECT_EQ(only.reader.Handle(), doc.PaperSpace()->Handle());

        doc.BlockRecords()->Add(std::make_shared<BlockRecord>("B1"));
        // A second probe is needed because the section is a copy made at construction; the first
        // one does not see the added block.
        Probe one(doc, version);
        EXPECT_EQ(one.reader.Open(*doc.BlockRecords()).ReadBitLong(), 1);
        EXPECT_EQ(one.reader.Handle(), (*doc.BlockRecords())["B1"]->Handle());
        EXPECT_EQ(one.reader.Handle(), doc.ModelSpace()->Handle());
    }
}

TEST(DwgTableRecords, AnonymousBlockHeaderCarriesOnlyItsPrefix)
{
    CadDocument doc;
    auto record = std::make_shared<BlockRecord>("*U12");
    record->SetIsAnonymous(true);
    doc.BlockRecords()->Add(record);
    for (ACadVersion version : {ACadVersion::AC1015, ACadVersion::AC1024}) {
        SCOPED_TRACE(dwg::VersionName(version));
        Probe probe(doc, version);
        EXPECT_EQ(probe.reader.Open(*record).ReadVariableText(), "*U");
        // The block entity has its own record, found through its own handle, and there the name is
        // complete.
        probe.reader.OpenEntity(*record->BlockEntity());
        EXPECT_EQ(probe.reader.type, ObjectType::BLOCK);
        EXPECT_EQ(probe.reader.Fields().ReadVariableText(), "*U12");
    }
}

TEST(DwgTableRecords, LayerValuesWord)
{
    CadDocument doc;
    auto layer = std::make_shared<Layer>("L1");
    layer->SetIsOn(false);
    layer->SetFlags(LayerFlags::Locked);
    layer->SetPlotFlag(false);
    layer->SetLineWeight(CadUtils::ToValue(3));
    doc.Layers()->Add(layer);
    // Keeps its plot flag as created, and is spelled in capitals, so the check below also covers
    // the comparison of the name regardless of case.
    auto defpoints = std::make_shared<Layer>("DEFPOINTS");
    doc.Layers()->Add(defpoints);

    Probe probe(doc, ACadVersion::AC1015);
    // The name and the xref bits come first in the record, so both are read to reach the word.
    // Each call frames the record anew, which lets one probe serve several layers.
    auto word = [&](Layer &l) {
        auto &r = probe.reader.Open(l);
        r.ReadVariableText();
        probe.reader.XrefBits(l);
        return r.ReadBitShort();
    };
    // The word packs the layer's states: line weight 3 sits five bits up and gives 96, locked adds
    // 8 and off adds 2, in all 106. The plot bit, 16, is clear because the flag is off; with it
    // the word would be 122.
    EXPECT_EQ(word(*layer), 106);
    // A layer named defpoints never plots, whatever it holds.
    EXPECT_EQ(word(*defpoints) & 16, 0);
}

TEST(DwgTableRecords, LineTypeTextArea)
{
    struct Case {
        ACadVersion version;
        // Where the segment's text starts in the area. AC1014 leaves the first byte zero and
        // starts at 1; the other versions here start at 0.
        int16_t offset;
        std::vector<uint8_t> bytes; // from offset 0 of the area
        // The area has a fixed size whatever the text. From AC1021 on characters take two bytes,
        // so "X" and its terminator fill four bytes, and the area doubles from 256 to 512.
        size_t areaSize;
    } cases[] = {
        {ACadVersion::AC1018, 0, {'X', 0}, 256},
        {ACadVersion::AC1014, 1, {0, 'X', 0}, 256},
        {ACadVersion::AC1021, 0, {'X', 0, 0, 0}, 512},
        {ACadVersion::AC1032, 0, {'X', 0, 0, 0}, 512},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(dwg::VersionName(c.version));
        CadDocument doc;
        auto lineType = std::make_shared<LineType>("T1");
        auto segment = std::make_shared<LineType::Segment>();
        segment->SetLength(1);
        segment->SetFlags(LineTypeShapeFlags::Text);
        segment->SetText("X");
        lineType->AddSegment(segment);
        doc.LineTypes()->Add(lineType);

        Probe probe(doc, c.version);
        auto &r = probe.reader.Open(*lineType);
        r.ReadVariableText();
        probe.reader.XrefBits(*lineType);
        r.ReadVariableText(); // description
        // This and the next read step over the pattern length and the alignment byte to reach the
        // segment count.
        r.ReadBitDouble();
        r.ReadByte();
        // Ends the test on a wrong count, since the reads below assume exactly one segment and
        // would otherwise take other fields for its data.
        ASSERT_EQ(r.ReadByte(), 1);
        r.ReadBitDouble();
        EXPECT_EQ(r.ReadBitShort(), c.offset);
        // Skips the segment's offset, then its scale and rotation, which lie between the text's
        // position and the flags.
        r.Read2RawDouble();
        r.ReadBitDouble();
        r.ReadBitDouble();
        // The flag value for a text segment; it is also what makes the writer fill the area read
        // next.
        EXPECT_EQ(r.ReadBitShort(), 2);
        const io::Bytes area = r.ReadBytes(static_cast<int64_t>(c.areaSize));
        EXPECT_EQ(std::vector<uint8_t>(area.begin(), area.begin() + static_cast<ptrdiff_t>(c.bytes.size())), c.bytes);
        // What follows the terminator must be zero up to the end: 253 bytes for AC1014, where
        // three are used, and 508 for AC1021.
        EXPECT_TRUE(std::all_of(area.begin() + static_cast<ptrdiff_t>(c.bytes.size()), area.end(),
                                [](uint8_t b) { return b == 0; }));
    }
}

TEST(DwgTableRecords, ViewportWidthIsHeightTimesAspect)
{
    CadDocument doc;
    auto active = (*doc.VPorts())[VPort::DefaultName];
    active->SetViewHeight(4);
    active->SetAspectRatio(1.5);
    Probe probe(doc, ACadVersion::AC1018);
    auto &r = probe.reader.Open(*active);
    r.ReadVariableText();
    probe.reader.XrefBits(*active);
    // The height comes first and the width second, 4 × 1.5 = 6; the aspect ratio itself is not in
    // these fields.
    EXPECT_EQ(r.ReadBitDouble(), 4);
    EXPECT_EQ(r.ReadBitDouble(), 6);
}

TEST(DwgTableRecords, ContinuousLineTypeFlagsOnBlockEntities)
{
    struct Case {
        const char *name;
        uint8_t flags;
        // The short form, flag 2, stands for the line type without a handle, and it is used only
        // for the exact spelling "Continuous". In other capitals the entry needs flag 3 and its
        // handle, or its spelling would be lost.
        bool handle;
    } cases[] = {{"Continuous", 2, false}, {"CONTINUOUS", 3, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A document whose continuous line type has the name of the case.
        CadDocument doc(false);
        doc.SetHeader(std::make_shared<CadHeader>(doc));
        // The table is made and filled by hand before CreateDefaults, so that the line type of the
        // case is already there when the defaults are set up.
        LineTypesTable::Create(doc);
        auto continuous = std::make_shared<LineType>(c.name);
        doc.LineTypes()->Add(continuous);
        doc.CreateDefaults();
        auto record = std::make_shared<BlockRecord>("B1");
        doc.BlockRecords()->Add(record);
        record->BlockEntity()->SetLineType(continuous);
        for (ACadVersion version : {ACadVersion::AC1015, ACadVersion::AC1032}) {
            Probe probe(doc, version);
            auto &entity = probe.reader.OpenEntity(*record->BlockEntity());
            // The flags are two bits wide, 0 to 3, so 99 cannot be a value that was read; flags
            // left unset therefore fail the check.
            EXPECT_EQ(entity.LtypeFlags.value_or(99), c.flags);
            EXPECT_EQ(entity.LineTypeHandle.has_value() && *entity.LineTypeHandle == continuous->Handle(), c.handle);
        }
    }
}

TEST(DwgTableRecords, ViewportEntityHeadersAreNotListed)
{
    CadDocument doc;
    doc.SetVEntityControl(ViewportEntityControl::Create(doc));
    doc.VEntityControl()->Add(std::make_shared<ViewportEntityHeader>("VP1"));
    Probe probe(doc, ACadVersion::AC1015);
    // The control holds one header, yet the count written is 0, and the next check shows that the
    // header has no record in the map either. The two belong together: a listed handle without a
    // record would lead a reader nowhere.
    EXPECT_EQ(probe.reader.Open(*doc.VEntityControl()).ReadBitLong(), 0);
    EXPECT_FALSE(probe.section.map.count(doc.VEntityControl()->Entries().front()->Handle()));
}

} // namespace

namespace {

TEST(DwgTableRecords, OutOfRangeValuesStayReadable)
{
    // The segment count is one byte: a longer pattern keeps its first 255 segments, reported;
    // a viewport without height keeps a ratio that is a number.
    CadDocument doc;
    // With 256 segments the pattern is one longer than a byte can count; cut down to a byte, 256
    // would become 0 and the whole pattern would seem empty.
    auto lineType = std::make_shared<LineType>("Long");
    for (int i = 0; i < 256; ++i) {
        auto segment = std::make_shared<LineType::Segment>();
        segment->SetLength(i % 2 ? -0.5 : 1.0);
        lineType->AddSegment(segment);
    }
    doc.LineTypes()->Add(lineType);
    (*doc.VPorts())[VPort::DefaultName]->SetViewHeight(0);
    for (ACadVersion version : {ACadVersion::AC1014, ACadVersion::AC1032}) {
        SCOPED_TRACE(dwg::VersionName(version));
        // Looked up by its full text, so the message in the writer and the one here have to change
        // together.
        std::vector<std::string> notes;
        auto got = RoundTrip(doc, version, version, notes);
        EXPECT_EQ(Entry(*got->LineTypes(), "Long")->Segments().size(), 255u);
        EXPECT_NE(std::find(notes.begin(), notes.end(),
                            "Line type Long has 256 segments; only the first 255 are written."),
                  notes.end());
        // With height 0 the stored width is 0 as well, and plainly dividing 0 by 0 on reading
        // would give NaN.
        EXPECT_TRUE(std::isfinite(Entry(*got->VPorts(), VPort::DefaultName)->AspectRatio()));
    }
}

TEST(DwgTableRecords, RefusedFieldValuesTakeTheNearestAccepted)
{
    // A style field the setter refuses does not end the read: the value inside the range
    // nearest to the file's is kept and named; values on the bounds pass as they stand.
    constexpr double kPi = 3.141592653589793;
    using Setter = void (*)(dwg::fields::FieldReader &, DimensionStyle &);
    using Getter = double (*)(const DimensionStyle &);
    // Each lambda passes the getter and the setter of the same property to the field reader. None
    // of them captures anything, which is what lets them convert to the plain function pointers in
    // the table of cases.
    const Setter jogSet = [](dwg::fields::FieldReader &f, DimensionStyle &s) {
        f.BD(s, &DimensionStyle::JoggedRadiusDimensionTransverseSegmentAngle, &DimensionStyle::SetJoggedRadiusDimensionTransverseSegmentAngle);
    };
    const Getter jogGet = [](const DimensionStyle &s) { return s.JoggedRadiusDimensionTransverseSegmentAngle(); };
    const Setter scaleSet = [](dwg::fields::FieldReader &f, DimensionStyle &s) {
        f.BD(s, &DimensionStyle::ScaleFactor, &DimensionStyle::SetScaleFactor);
    };
    const Getter scaleGet = [](const DimensionStyle &s) { return s.ScaleFactor(); };
    const Setter heightSet = [](dwg::fields::FieldReader &f, DimensionStyle &s) {
        f.BD(s, &DimensionStyle::TextHeight, &DimensionStyle::SetTextHeight);
    };
    const Getter heightGet = [](const DimensionStyle &s) { return s.TextHeight(); };
    struct Case {
        const char *name;
        Setter set;
        Getter get;
        double stored, wanted;
        bool noted;
    } cases[] = {
        {"jog pi/2", jogSet, jogGet, kPi / 2, kPi / 2, false},
        {"jog 5 degrees", jogSet, jogGet, 5 * kPi / 180, 5 * kPi / 180, false},
        {"jog 2.0", jogSet, jogGet, 2.0, kPi / 2, true},
        {"jog 0.01", jogSet, jogGet, 0.01, 5 * kPi / 180, true},
        {"jog NaN", jogSet, jogGet, std::nan(""), DimensionStyle().JoggedRadiusDimensionTransverseSegmentAngle(), true},
        {"scale -2", scaleSet, scaleGet, -2.0, 0.0, true},
        {"text height 0", heightSet, heightGet, 0.0, 1.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = std::make_shared<io::MemoryStream>();
        auto writer = dwg::DwgStreamWriterBase::GetStreamWriter(ACadVersion::AC1032, stream,
                                                               io::TextEncoding::Windows1252());
        writer->WriteBitDouble(c.stored);
        // A marker behind the field under test: if reading the first value took too many or too
        // few bits, 7.5 would not come back at the end.
        writer->WriteBitDouble(7.5);
        // Bit doubles do not end on byte boundaries; two full ones take 2 × 66 = 132 bits, or 16
        // bytes and 4 bits. The last partial byte has to be completed before the stream's bytes
        // are taken.
        writer->WriteSpearShift();
        auto reader = dwg::DwgStreamReaderBase::GetStreamHandler(
            ACadVersion::AC1032, std::make_shared<io::MemoryStream>(stream->ToArray()), io::TextEncoding::Windows1252());
        std::vector<std::string> notes;
        dwg::fields::FieldReader f{*reader, [&](const std::string &m) { notes.push_back(m); }};
        DimensionStyle style("Probe");
        c.set(f, style);
        // The tolerance leaves room for a kept value that lies just inside a bound instead of
        // exactly on it.
        EXPECT_NEAR(c.get(style), c.wanted, 1e-6);
        // An ASSERT because notes[0] is read next. It also holds the accepted values to silence:
        // with pi/2 stored, no message may appear.
        ASSERT_EQ(notes.size(), c.noted ? 1u : 0u);
        if (c.noted) {
            // The style was never added to a document, so the message names it by handle 0.
            EXPECT_NE(notes[0].find("DIMSTYLE with handle 0: value "), std::string::npos) << notes[0];
        }
        // The next field is read where it lies.
        EXPECT_EQ(reader->ReadBitDouble(), 7.5);
    }
}

} // namespace
